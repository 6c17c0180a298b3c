/*
 * Gives a processor-side model of a GPU texture read. The constructor passes every channel of
 * every texel through Stored once, so all later reads see values already rounded to their storage
 * format. Fetch reads one texel with coordinates clamped to the edges. Sample blends the four
 * texels around a normalised position using Fetch, so the clamp also decides what the border
 * blends with.
 */
#include "SampledTexture.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace kyxmodel {

namespace {

// IEEE binary16, round to nearest even, then back to float.
float ThroughHalf(float value) {
  if (!std::isfinite(value)) return value;
  const float magnitude = std::fabs(value);
  if (magnitude >= 65520.0f) return std::copysign(INFINITY, value);
  int exponent = 0;
  std::frexp(magnitude, &exponent);  // magnitude = f * 2^exponent, f in [0.5, 1)
  // 11 significant bits for normals; subnormals share the step 2^-24.
  const int step = std::max(exponent - 11, -24);
  const float quantum = std::ldexp(1.0f, step);
  return std::copysign(std::nearbyint(magnitude / quantum) * quantum, value);
}

float ThroughUnorm8(float value) {
  const float clamped = std::clamp(value, 0.0f, 1.0f);
  // Adding 0.5 before the floor rounds halves upward, so 0.5 becomes 127.5 + 0.5, floors to 128,
  // and is stored as 128/255.
  return std::floor(clamped * 255.0f + 0.5f) / 255.0f;
}

float Lerp(float a, float b, float t) { return a + (b - a) * t; }

Vec4 Lerp(const Vec4& a, const Vec4& b, float t) {
  return {Lerp(a.x, b.x, t), Lerp(a.y, b.y, t), Lerp(a.z, b.z, t), Lerp(a.w, b.w, t)};
}

}  // namespace

float Stored(float value, Storage storage) {
  switch (storage) {
    case Storage::kHalf: return ThroughHalf(value);
    case Storage::kUnorm8: return ThroughUnorm8(value);
    case Storage::kFloat32: break;
  }
  return value;
}

SampledTexture::SampledTexture(int width, int height, const std::vector<Vec4>& texels, Storage storage)
    : width_(width), height_(height), texels_(texels) {
  for (Vec4& t : texels_) {
    t.x = Stored(t.x, storage);
    t.y = Stored(t.y, storage);
    t.z = Stored(t.z, storage);
    t.w = Stored(t.w, storage);
  }
}

Vec4 SampledTexture::Fetch(int x, int y) const {
  x = std::clamp(x, 0, width_ - 1);
  y = std::clamp(y, 0, height_ - 1);
  return texels_[static_cast<size_t>(y) * width_ + x];
}

Vec4 SampledTexture::Sample(float u, float v) const {
  // Subtracting half a texel puts texel centres at whole numbers, so u = 0.5 / width lands on
  // texel 0 with fx = 0 and no blending.
  const float x = u * width_ - 0.5f;
  const float y = v * height_ - 0.5f;
  const float x0 = std::floor(x);
  const float y0 = std::floor(y);
  const float fx = x - x0;
  const float fy = y - y0;
  const int ix = static_cast<int>(x0);
  const int iy = static_cast<int>(y0);
  const Vec4 bottom = Lerp(Fetch(ix, iy), Fetch(ix + 1, iy), fx);
  const Vec4 top = Lerp(Fetch(ix, iy + 1), Fetch(ix + 1, iy + 1), fx);
  return Lerp(bottom, top, fy);
}

}  // namespace kyxmodel
