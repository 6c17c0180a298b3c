#include "tools/kyxhost/lib/PictureOrientation.h"

#include <cstdint>
#include <cstring>

namespace kyxhost {

PictureOrientation PictureOrientation::Turned(int clockwiseQuarterTurns, bool mirrored) {
  // A clockwise quarter turn on a screen whose y grows downwards sends
  // (x, y) to (-y, x); the mirror then negates x'.
  int xx = 1, xy = 0, yx = 0, yy = 1;
  for (int turns = ((clockwiseQuarterTurns % 4) + 4) % 4; turns > 0; --turns) {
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
    if (Turned(turns, true) == *this) {
      if (turns == 0) return "mirrored left to right";
      if (turns == 2) return "mirrored top to bottom";
      return std::string(kTurns[turns]) + " and then mirrored left to right";
    }
  }
  return "";
}

void PictureOrientation::Apply(const Image& stored, Image* shown) const {
  const int w = stored.width, h = stored.height;
  const int outW = SwapsSides() ? h : w, outH = SwapsSides() ? w : h;
  shown->width = outW;
  shown->height = outH;
  shown->rgba.resize(static_cast<std::size_t>(outW) * outH * 4);
  // For each shown pixel (top-down X, Y) the stored pixel (top-down x, y)
  // that lands there, by inverting x' = xx x + yx y, y' = xy x + yy y.
  for (int Y = 0; Y < outH; ++Y) {
    std::uint8_t* row = shown->Pixel(0, outH - 1 - Y);
    for (int X = 0; X < outW; ++X) {
      int x, y;
      if (!SwapsSides()) {
        x = xx_ > 0 ? X : w - 1 - X;
        y = yy_ > 0 ? Y : h - 1 - Y;
      } else {
        y = yx_ > 0 ? X : h - 1 - X;
        x = xy_ > 0 ? Y : w - 1 - Y;
      }
      std::memcpy(row + X * 4, stored.Pixel(x, h - 1 - y), 4);
    }
  }
}

}  // namespace kyxhost
