// Every stage of an effect object's frame, owned by the effect object and
// run in order by the frame pipeline, with the two clocks they share.
#pragma once

#include "core/BarCounter.h"
#include "core/FrameStepClock.h"
#include "debris/DebrisStage.h"
#include "fields/InertiaStage.h"
#include "fields/MaskStage.h"
#include "fields/MotionStage.h"
#include "fields/PhysicsStage.h"
#include "fields/StabStage.h"
#include "matte/MatteStage.h"
#include "memory/EffectMemoryStage.h"
#include "output/MainStage.h"
#include "output/ScaledOutputStage.h"

namespace kyx {

struct FrameStages {
  MatteStage matte;
  StabStage stab;
  MaskStage mask;
  MotionStage motion;
  PhysicsStage physics;
  InertiaStage inertia;
  EffectMemoryStage memory;
  MainStage main;
  ScaledOutputStage scaled;
  DebrisStage debris;
  FrameStepClock steps;  // restarted with the field targets
  BarCounter bars;
};

}  // namespace kyx
