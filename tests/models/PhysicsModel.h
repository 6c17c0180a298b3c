// Processor model of one step of the body-physics pass: flow of the tracking
// signal, confidence, neighbour spread, persistence and the inertial spring.
// Written from the definition of the formulas, independently of the GLSL.
#pragma once

#include "models/Vec.h"

namespace model {

struct PhysicsInputs {
  Grid field;   // mask field of this frame: g small blur, a luma
  Grid phys;    // physics field of the previous frame: rg velocity, ba displacement
  Grid spring;  // spring field of the previous frame: rg spring velocity, b and a the old signal
  V2 texel;     // fieldTexel
  double dt = 1.0 / 60.0;
  double warm = 1.0;
  double inertia = 1.0;
};

struct PhysicsOutputs {
  Grid spring;  // what stage 0 writes
  Grid phys;    // what stage 1 writes
};

PhysicsOutputs PhysicsStep(const PhysicsInputs& in);

}  // namespace model
