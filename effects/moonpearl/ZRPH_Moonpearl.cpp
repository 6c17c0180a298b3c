/*
 * Declares the orb's eleven host parameters, each a range whose default lies inside its bounds,
 * then hands the moonpearl shader source to the framework's Setup, which draws the effect from
 * these values.
 */
#include "effects/moonpearl/ZRPH_Moonpearl.h"

#include "shaders/ShaderResources.h"

using ffglqs::ParamRange;

ZRPH_Moonpearl::ZRPH_Moonpearl() {
  // AddParam appends, so this order is the index order the host sees; only Speed ranges past 1, up
  // to 3.
  AddParam(ParamRange::Create("Orb_X", 0.5f, {0.0f, 1.0f}));
  AddParam(ParamRange::Create("Orb_Y", 0.5f, {0.0f, 1.0f}));
  AddParam(ParamRange::Create("Radius", 0.48f, {0.05f, 0.8f}));
  AddParam(ParamRange::Create("Refraction", 0.6f, {0.0f, 1.0f}));
  AddParam(ParamRange::Create("Liquid", 0.85f, {0.0f, 1.0f}));
  AddParam(ParamRange::Create("Speed", 0.5f, {0.0f, 3.0f}));
  AddParam(ParamRange::Create("Rim", 0.7f, {0.0f, 1.0f}));
  AddParam(ParamRange::Create("Hue", 0.6f, {0.0f, 1.0f}));
  AddParam(ParamRange::Create("Outside", 0.0f, {0.0f, 1.0f}));
  AddParam(ParamRange::Create("Volume_3D", 0.0f, {0.0f, 1.0f}));
  AddParam(ParamRange::Create("Mix", 1.0f, {0.0f, 1.0f}));
  Setup(std::string(kyx::ShaderSource("moonpearl.glsl")), 0, 3, 0);
}

ZRPH_Moonpearl::~ZRPH_Moonpearl() = default;
