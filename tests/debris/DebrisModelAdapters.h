// Moves fixtures and states between the debris test rig and the CPU models,
// so a test can run one frame on both and compare.
#pragma once

#include "DebrisRig.h"
#include "models/DebrisSimulationModel.h"
#include "models/SampledTexture.h"

namespace kyxtest {

kyxmodel::SampledTexture AsTexture(const Picture& picture, kyxmodel::Storage storage);
kyxmodel::DebrisPlanes ToModel(const DebrisState& state);
DebrisState FromModel(const kyxmodel::DebrisPlanes& planes);

// The simulation's material uniforms as the frame pipeline forms them.
kyxmodel::SimulationMaterial SimulationMaterialOf(const kyx::DebrisMaterial& m, const FrameInputs& in);

// Loads `state` into the rig as debris frame `frame` - 1 and runs one frame
// (frame counter, four stage passes, atlas, flip); returns the new state.
DebrisState RunOneFrame(DebrisRig& rig, const DebrisState& state, unsigned frame, const FrameInputs& in);

}  // namespace kyxtest
