// The liquid sphere: a refractive orb over the picture, with everything else
// (fields, inertia, motion reveal, debris, render scale) from the framework.
#pragma once

#include "framework/FXBase.h"

class ZRPH_Moonpearl : public kyx::FXBase {
 public:
  ZRPH_Moonpearl();
  ~ZRPH_Moonpearl() override;
};
