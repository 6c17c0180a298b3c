// Pictures and states the debris tests feed to the rig: a performer as a disc
// in the mask field, uniform body velocity and motion, flat effect outputs,
// and hand-made pieces.
#pragma once

#include "DebrisRig.h"
#include "tests/support/MaterialRows.h"

namespace kyxtest {

constexpr int kFxWidth = 160;
constexpr int kFxHeight = 90;
constexpr float kAspect = static_cast<float>(kFxWidth) / kFxHeight;

// The performer: a disc of `radius` frame heights around the frame centre.
// r is the coverage, g a narrow and b a wide blur of it, both 0.5 on the edge
// and rising inwards (b over +-0.1 frame heights, g over +-0.02).
struct Disc {
  float radius = 0.3f;
  // Signed distance to the edge in frame heights, positive inside.
  float Depth(float u, float v) const;
  Picture MaskField(int w, int h) const;
};

// A mask field with the same values everywhere (e.g. all deep inside).
Picture FlatField(int w, int h, Rgba value);

// Premultiplied effect output of one straight colour and alpha everywhere.
Picture FlatEffect(int w, int h, float r, float g, float b, float a);

// Texture coordinates of the centre of texel (x, y) in a w x h picture.
inline float TexelU(int x, int w) { return (x + 0.5f) / w; }

// A live piece at rest at (x, y), depth 0, life scale 1, middle of the
// material's size range; callers adjust the rest.
PieceState LivePiece(const kyx::DebrisMaterial& m, float x, float y);

// Material rows by their option label.
using Row = int;
inline constexpr Row kFragment = RowLabelled("Fragment"), kSolid = RowLabelled("Solid"),
                     kLeafPaper = RowLabelled("Leaf Paper"), kWater = RowLabelled("Water"),
                     kViscous = RowLabelled("Viscous"), kGasFire = RowLabelled("Gas Fire"),
                     kLight = RowLabelled("Light"), kSparks = RowLabelled("Sparks"),
                     kSandDust = RowLabelled("Sand Dust"), kDigital = RowLabelled("Digital");
static_assert(kFragment >= 0 && kSolid >= 0 && kLeafPaper >= 0 && kWater >= 0 && kViscous >= 0 && kGasFire >= 0 &&
                  kLight >= 0 && kSparks >= 0 && kSandDust >= 0 && kDigital >= 0,
              "a label the table does not have");
const kyx::DebrisMaterial& Material(Row row);
const char* RowName(Row row);

}  // namespace kyxtest
