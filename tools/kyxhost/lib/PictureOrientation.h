// How a stored picture is turned and mirrored to be shown: one of the eight
// quarter turns and mirror images a video's display matrix can ask for.
#pragma once

#include <string>

namespace kyxhost {

class PictureOrientation {
 public:
  // As stored.
  PictureOrientation() = default;
  // `clockwiseQuarterTurns` (any integer) and then, if `mirrored`, a mirror
  // image left to right.
  static PictureOrientation Turned(int clockwiseQuarterTurns, bool mirrored);
  // From where a stored pixel (x, y), rows counted from the top, lands on
  // screen: x' = xx * x + yx * y, y' = xy * x + yy * y (plus a shift), with
  // each factor -1, 0 or 1 and either xx, yy or xy, yx both nonzero. False
  // for any other combination.
  static bool FromAxes(int xx, int xy, int yx, int yy, PictureOrientation* orientation);

  bool Upright() const { return xx_ == 1 && yy_ == 1; }
  // Whether the shown picture is as wide as the stored one is high.
  bool SwapsSides() const { return xx_ == 0; }
  // What is done, e.g. "rotated 90° clockwise" or "mirrored left to right";
  // empty when upright.
  std::string Describe() const;
  // The factors of FromAxes.
  int Xx() const { return xx_; }
  int Xy() const { return xy_; }
  int Yx() const { return yx_; }
  int Yy() const { return yy_; }

  bool operator==(const PictureOrientation& o) const {
    return xx_ == o.xx_ && xy_ == o.xy_ && yx_ == o.yx_ && yy_ == o.yy_;
  }

 private:
  PictureOrientation(int xx, int xy, int yx, int yy) : xx_(xx), xy_(xy), yx_(yx), yy_(yy) {}
  // Stored to shown in top-down coordinates, as FromAxes describes.
  int xx_ = 1, xy_ = 0, yx_ = 0, yy_ = 1;
};

}  // namespace kyxhost
