// Values the framework works out on the CPU each frame, read back from the
// programs that received them after frames through the real plugin. The
// expected numbers are worked out by hand from the parameter values and the
// host's frame step.
#include <cmath>

#include "debris/DebrisFrameBlock.h"
#include "debris/DebrisMaterials.h"
#include "debris/DebrisStage.h"
#include "pipeline/PipelineRig.h"

namespace {

using kyxtest::PipelineTest;
using kyxtest::Rig;

float ProgramUniform(const ffglex::FFGLShader& program, const char* name, int component = 0) {
  const GLint location = glGetUniformLocation(program.GetGLID(), name);
  EXPECT_GE(location, 0) << name;
  float value[4] = {};
  glGetUniformfv(program.GetGLID(), location, value);
  return value[component];
}

struct FrameUniformCase {
  const char* label;
  double step;  // host seconds between frames
  float edgeSmooth, motionSens, motionDecay;
  // Expected, with the frame step of the previous frame:
  float amin;         // 1 - (0.9 x Edge_Smooth)^(60 x step)
  float revealThr;    // 0.14 - 0.11 x Motion_Sens
  float decay;        // Motion_Decay^(60 x step), reveal and motion passes alike
};

TEST_F(PipelineTest, PassUniformsArriveAsTheFramesParametersAndStepGiveThem) {
  constexpr int kW = 96, kH = 54;  // field 480 x 270
  const FrameUniformCase cases[] = {
      {"defaults at 60 fps", 1.0 / 60, 0.8f, 0.6f, 0.92f, 0.28f, 0.074f, 0.92f},
      {"30 fps", 1.0 / 30, 0.5f, 0.2f, 0.8f, 0.7975f, 0.118f, 0.64f},
      {"120 fps, everything at the top", 1.0 / 120, 1.0f, 1.0f, 0.99f, 0.05131670f, 0.03f, 0.99498744f},
      {"10 fps counts as 15", 1.0 / 10, 0.8f, 0.0f, 0.92f, 0.73126144f, 0.14f, 0.71639296f},
  };
  // One instance for all cases: two frames at a case's step make it the
  // stored frame step of the previous frame.
  Rig rig(kW, kH, kyxtest::Uniform(kW, kH, 120, 60, 30, 255));
  rig.Set("Motion_Mode", 1.0f);
  rig.Set("Motion", 1.0f);
  for (const FrameUniformCase& c : cases) {
    SCOPED_TRACE(c.label);
    rig.Set("Edge_Smooth", c.edgeSmooth);
    rig.Set("Motion_Sens", c.motionSens);
    rig.Set("Motion_Decay", c.motionDecay);
    ASSERT_TRUE(rig.Frames(2, c.step));
    const kyx::FrameStages& fx = rig.Stages();
    // The input has its allocated size: the stab pass runs its same-size program.
    EXPECT_NEAR(ProgramUniform(fx.stab.SameSizeProgram(), "amin"), c.amin, 2e-6f);
    EXPECT_NEAR(ProgramUniform(fx.stab.RevealProgram(), "thr"), c.revealThr, 1e-6f);
    EXPECT_NEAR(ProgramUniform(fx.stab.RevealProgram(), "decay"), c.decay, 2e-6f);
    EXPECT_NEAR(ProgramUniform(fx.stab.RevealProgram(), "texel", 0), 1.0f / kW, 1e-7f);
    EXPECT_NEAR(ProgramUniform(fx.stab.RevealProgram(), "texel", 1), 1.0f / kH, 1e-7f);
    EXPECT_EQ(ProgramUniform(fx.mask.Program(), "sens"), c.motionSens);
    EXPECT_NEAR(ProgramUniform(fx.mask.Program(), "decay"), c.decay, 2e-6f);
    EXPECT_EQ(ProgramUniform(fx.mask.Program(), "fieldTexel", 0), 1.0f / 480);
    EXPECT_EQ(ProgramUniform(fx.mask.Program(), "fieldTexel", 1), 1.0f / 270);
    EXPECT_EQ(ProgramUniform(fx.mask.Program(), "maxUV", 0), 1.0f);
    EXPECT_EQ(ProgramUniform(fx.mask.Program(), "maxUV", 1), 1.0f);
  }
}

TEST_F(PipelineTest, DebrisUniformsArriveAsTheFrameGivesThem) {
  constexpr int kW = 80, kH = 50;
  Rig rig(kW, kH, kyxtest::Uniform(kW, kH, 120, 60, 30, 255));
  rig.Set("Material", 3.0f);  // "Solid", row 1: mG 4.9, mTau 2.5, collideScale 1
  rig.Set("Debris", 0.7f);
  rig.Set("Collide", 0.5f);
  rig.Set("Ground", 0.0f);
  rig.Set("Inertia", 1.5f);
  const double step = 1.0 / 30;
  ASSERT_TRUE(rig.Frames(3, step));  // frame steps 1/60 (no earlier frame), 1/30, 1/30
  kyx::DebrisFrameBlock block{};
  const kyx::DebrisState& debris = rig.Stages().debris.State();
  glBindBuffer(GL_UNIFORM_BUFFER, debris.frameBlock.GetGLID());
  glGetBufferSubData(GL_UNIFORM_BUFFER, 0, sizeof block, &block);
  glBindBuffer(GL_UNIFORM_BUFFER, 0);
  EXPECT_FLOAT_EQ(block.seed, 2.85409f);  // third debris frame
  EXPECT_EQ(block.aspect, 1.6f);
  EXPECT_EQ(block.dt, static_cast<float>(step));
  EXPECT_EQ(block.amount, 0.7f);
  EXPECT_EQ(block.inertia, 1.5f);
  EXPECT_EQ(block.mCollide, 0.5f);
  EXPECT_EQ(block.mFloor, 0.0f);
  EXPECT_EQ(block.useMotion, 1.0f);
  EXPECT_EQ(block.material.mG, 4.9f);
  EXPECT_EQ(block.material.mTau, 2.5f);
  EXPECT_EQ(block.material.mLife, 2.2f);
  EXPECT_EQ(block.viewSize[0], static_cast<float>(kW));
  EXPECT_EQ(block.viewSize[1], static_cast<float>(kH));
}

}  // namespace
