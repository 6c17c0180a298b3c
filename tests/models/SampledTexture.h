// A CPU stand-in for a GL texture as the passes read it: texel values
// quantised to their storage format, bilinear filtering between texel centres
// and clamp-to-edge, as every framework target is made.
#pragma once

#include <vector>

namespace kyxmodel {

struct Vec4 {
  float x = 0, y = 0, z = 0, w = 0;
};

enum class Storage { kFloat32, kHalf, kUnorm8 };

// The value a float becomes when stored in the given format and read back.
float Stored(float value, Storage storage);

class SampledTexture {
 public:
  SampledTexture() = default;
  // texels: width * height RGBA values, rows from the bottom.
  SampledTexture(int width, int height, const std::vector<Vec4>& texels, Storage storage);

  Vec4 Sample(float u, float v) const;  // normalised coordinates, linear filtering
  Vec4 Fetch(int x, int y) const;       // exact texel, no filtering
  int width() const { return width_; }
  int height() const { return height_; }

 private:
  int width_ = 0;
  int height_ = 0;
  std::vector<Vec4> texels_;
};

}  // namespace kyxmodel
