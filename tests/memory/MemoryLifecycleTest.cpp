// Effect memory across Clean and GL set-up, and the GL state a frame with
// every memory service leaves behind.
#include "memory/MemoryRig.h"

namespace {

using kyxtest::MemoryGlTest;
using kyxtest::MemoryRig;
using kyxtest::Numbered;

using MemoryLifecycleTest = MemoryGlTest;

TEST_F(MemoryLifecycleTest, CleanDropsAllMemoryAndTheNextFrameStartsAfresh) {
  MemoryRig rig(64, 36);
  ASSERT_TRUE(rig.Valid());
  // Three frames move writeIndex to 2, so its return to 0 below shows a reset.
  for (int k = 0; k < 3; ++k) ASSERT_EQ(rig.Frame(1.0 + k * 0.25, Numbered(k)), ffgl::kSuccess);
  const kyx::EffectMemoryStage& memory = rig.Memory();
  ASSERT_NE(memory.History().writeIndex, 0);
  // Kept to check that Clean leaves the ping-pong index alone.
  const int stateIndex = memory.State().T.index;

  rig.Effect().DeInitGL();
  // -1 is the "never run" mark for the state clock and, below, the last capture.
  EXPECT_EQ(memory.State().clock, -1.0);
  EXPECT_EQ(memory.State().size, (kyx::Size2{}));
  EXPECT_FALSE(memory.State().T.target[0].Exists());
  EXPECT_FALSE(memory.State().T.target[1].Exists());
  EXPECT_FALSE(memory.State().program.IsReady());
  EXPECT_EQ(memory.State().T.index, stateIndex) << "Clean keeps the index";
  EXPECT_EQ(memory.History().size, (kyx::Size2{}));
  EXPECT_EQ(memory.History().lastCapture, -1.0);
  EXPECT_EQ(memory.History().writeIndex, 0);
  for (const auto& frame : memory.History().H) EXPECT_FALSE(frame.Exists());
  EXPECT_FALSE(memory.History().copyProgram.IsReady());
  EXPECT_EQ(memory.Pre().size, (kyx::Size2{}));
  EXPECT_FALSE(memory.Pre().target.Exists());
  EXPECT_FALSE(memory.Pre().program.IsReady());

  ffgl::FFGLViewportStruct viewport{0, 0, 64, 36};
  // InitGL with the same viewport makes the programs again, but the sizes stay empty until a frame
  // arrives.
  ASSERT_EQ(rig.Effect().InitGL(&viewport), ffgl::kSuccess);
  EXPECT_TRUE(memory.State().program.IsReady());
  EXPECT_TRUE(memory.Pre().program.IsReady());
  EXPECT_TRUE(memory.History().copyProgram.IsReady());
  // An ordinary 0.3 s step after 1.5, yet the emptied history is refilled.
  ASSERT_EQ(rig.Frame(1.8, Numbered(6)), ffgl::kSuccess);
  EXPECT_NEAR(kyxtest::CentreOf(memory.State().T.Newest())[0], 1.0f, 1e-3f) << "state restarted";
  // The first frame after the restart uses a step of 1/60, not the 0.3 s since the last frame
  // before Clean.
  EXPECT_FLOAT_EQ(memory.State().dt, 1.0f / 60.0f);
  for (int i = 0; i < memory.History().count; ++i) {
    EXPECT_EQ(memory.History().captureTimes[i], 1.8) << "history refilled";
    EXPECT_TRUE(kyxtest::RgbaNear(kyxtest::CentreOf(memory.History().H[i]), Numbered(6).AsFloat(), 1.5f / 255.0f));
  }
  EXPECT_EQ(memory.Pre().size, (kyx::Size2{64, 36}));
}

TEST_F(MemoryLifecycleTest, AFrameLeavesNoProgramNoTextureAndTheHostsViewport) {
  MemoryRig rig(64, 36);
  ASSERT_TRUE(rig.Valid());
  ASSERT_EQ(rig.Frame(1.0), ffgl::kSuccess);
  ASSERT_EQ(rig.Frame(1.5), ffgl::kSuccess);  // a regular capture as well

  // Initialised to -1 so a query that writes nothing cannot pass as 0.
  GLint program = -1, draw = -1, read = -1, viewport[4] = {-1, -1, -1, -1};
  glGetIntegerv(GL_CURRENT_PROGRAM, &program);
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw);
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
  glGetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ(program, 0);
  // Both draw and read bindings must be back on the host framebuffer that Frame bound.
  EXPECT_EQ(GLuint(draw), rig.Target().Name());
  EXPECT_EQ(GLuint(read), rig.Target().Name());
  EXPECT_EQ(viewport[0], 0);
  EXPECT_EQ(viewport[1], 0);
  EXPECT_EQ(viewport[2], 64);
  EXPECT_EQ(viewport[3], 36);
  // Saved and restored around the loop so this check itself leaves the active unit unchanged.
  GLint active = 0;
  glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
  for (GLuint unit = 0; unit < 16; ++unit) {
    glActiveTexture(GL_TEXTURE0 + unit);
    GLint bound = -1;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(bound, 0) << "unit " << unit;
  }
  glActiveTexture(GLenum(active));
}

}  // namespace
