// Processor models of the shared shader library's hashes, noises and
// relighting functions, written from their descriptions. Hashes and noises
// run in single precision like the programs, since fract() of large products
// depends on every rounding step.
#pragma once

#include "models/Vec.h"

namespace model {

float Hash11(float p);
float Hash21(float x, float y);
void Hash22(float x, float y, float out[2]);
void Hash32(float x, float y, float out[3]);
float ValueNoise(float x, float y);
float Snoise(float x, float y, float z);
float Fbm2(float x, float y);
float Fbm3(float x, float y, float z);

// The textures and uniforms the library's field and input readers see.
struct LibraryScene {
  const Grid* input = nullptr;  // inputTexture (premultiplied)
  V2 maxUV{1, 1};
  const Grid* mask = nullptr;  // maskField
  V2 fieldTexel;
  const Grid* phys = nullptr;  // physField
  V2 resolution{1, 1};
  double time = 0;

  V4 SrcPM(V2 p) const;
  V3 SrcRGB(V2 p) const;
  V4 Field(V2 p) const;
  V2 BodyVel(V2 p) const;
  V2 InertiaD(V2 p) const;
  double Aspect() const { return resolution.x / std::max(resolution.y, 1.0); }
};

double Luma(V3 c);
V4 SafePM(V4 c);
V4 Over(V4 top, V4 under);

V2 FieldGrad(const LibraryScene& s, V2 p, int channel);
V3 Vol3D(const LibraryScene& s, V3 col, V2 uv, double amt);
// Un-premultiplies (black at alpha 1e-4 or less), relights, re-multiplies.
V4 Vol3DPM(const LibraryScene& s, V4 pm, V2 uv, double amt);
// lumpShift is added to the fbm2 value of the tube's lumps; a test uses it to
// see how far the noise's own rounding can move the result.
V4 RimTube3(const LibraryScene& s, V2 uv, double width, V3 c0, V3 c1, V3 hi, double gloss, double inset,
            double lumpy, double lumpShift = 0.0);
V4 Make3DPM(const LibraryScene& s, V4 fx, V2 uv, double relief, double edge, double shadow,
            double lumpShift = 0.0);

}  // namespace model
