// Processor model of the Moonpearl main program: the generic inertia shift,
// the orb, the finish with volume relighting and the motion reveal, written
// from the effect's description.
#pragma once

#include "models/LibraryModel.h"

namespace model {

struct MoonpearlParameters {
  double orbX = 0.5, orbY = 0.5, radius = 0.48, refraction = 0.6, liquid = 0.85, speed = 0.5, rim = 0.7,
         hue = 0.6, outside = 0.0, volume3D = 0.0, mix = 1.0;
  double inertia = 1.0, motionMode = 0.0, motion = 1.0;
};

struct MoonpearlScene {
  LibraryScene library;             // input, mask and physics fields, resolution, time
  const Grid* reveal = nullptr;     // revealField, read at input-texture coordinates
  MoonpearlParameters params;
};

// What the generic inertia block subtracts from the picture coordinate uv0
// (the nine-tap low-pass computed in place, limited, faded out at rest,
// times Inertia).
V2 GenericInertiaShift(const LibraryScene& s, V2 uv0, double inertia);

// The premultiplied colour of output pixel (x, y) (pixel centres; the output
// is library.resolution in size).
V4 MoonpearlPixel(const MoonpearlScene& scene, int x, int y);

}  // namespace model
