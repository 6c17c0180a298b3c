/*
 * Builds orientations by repeated quarter turns of the stored-to-shown axis factors, with an
 * optional mirror. It names an orientation by matching it against all eight turn-and-mirror
 * combinations.
 */
#include "tools/kyxhost/lib/PictureOrientation.h"

namespace kyxhost {

PictureOrientation PictureOrientation::Turned(int clockwiseQuarterTurns, bool mirrored) {
  // A clockwise quarter turn on a screen whose y grows downwards sends
  // (x, y) to (-y, x); the mirror then negates x'.
  int xx = 1, xy = 0, yx = 0, yy = 1;
  // The double modulo also maps negative counts into 0..3, for example -1 to 3.
  for (int turns = ((clockwiseQuarterTurns % 4) + 4) % 4; turns > 0; --turns) {
    // One turn applies the (x, y) to (-y, x) rule to the factors. For example, the identity
    // (1,0,0,1) becomes (0,1,-1,0), and four turns return to the identity.
    const int nxx = -xy, nxy = xx, nyx = -yy, nyy = yx;
    xx = nxx, xy = nxy, yx = nyx, yy = nyy;
  }
  if (mirrored) xx = -xx, yx = -yx;
  return PictureOrientation(xx, xy, yx, yy);
}

bool PictureOrientation::FromAxes(int xx, int xy, int yx, int yy, PictureOrientation* orientation) {
  auto unit = [](int v) { return v == 1 || v == -1; };
  const bool straight = unit(xx) && unit(yy) && xy == 0 && yx == 0;
  const bool crossed = unit(xy) && unit(yx) && xx == 0 && yy == 0;
  if (!straight && !crossed) return false;
  *orientation = PictureOrientation(xx, xy, yx, yy);
  return true;
}

std::string PictureOrientation::Describe() const {
  static const char* const kTurns[4] = {"", "rotated 90° clockwise", "rotated 180°", "rotated 90° counterclockwise"};
  for (int turns = 0; turns < 4; ++turns) {
    if (Turned(turns, false) == *this) return kTurns[turns];
    // A half turn followed by a mirror gives (1,0,0,-1), which keeps x and negates y. That is why
    // it is named as a top-to-bottom flip.
    if (Turned(turns, true) == *this) {
      if (turns == 0) return "mirrored left to right";
      if (turns == 2) return "mirrored top to bottom";
      return std::string(kTurns[turns]) + " and then mirrored left to right";
    }
  }
  return "";
}

}  // namespace kyxhost
