// The output stages, each run alone: the scaled output's blit and a debris
// frame, drawing into a host framebuffer of the test's making.
#include "core/PassTarget.h"
#include "core/StageOutputs.h"
#include "debris/DebrisStage.h"
#include "output/ScaledOutputStage.h"
#include "stages/StageRig.h"

namespace stagetest {
namespace {

using OutputStages = StageTest;

// Clears the whole target to `colour`, then binds framebuffer 0 so no test is left drawing into
// it.
void Fill(const ffglex::FFGLFBO& target, Rgba colour) {
  glBindFramebuffer(GL_FRAMEBUFFER, target.GetGLID());
  glViewport(0, 0, target.GetWidth(), target.GetHeight());
  glClearColor(colour[0], colour[1], colour[2], colour[3]);
  glClear(GL_COLOR_BUFFER_BIT);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

TEST_F(OutputStages, ScaledOutputAloneFillsTheHostViewportFromItsTarget) {
  constexpr int kW = 40, kH = 24;
  ffglex::FFGLFBO host;
  ASSERT_TRUE(host.Initialise(kW, kH, GL_RGBA32F));
  kyx::ScaledOutputStage scaled;
  const kyx::FrameContext f = Frame(kW, kH, 0, {kW, kH}, host.GetGLID());
  // Returns the target at the render size, or nullptr if it could not be made.
  ffglex::FFGLFBO* target = scaled.Ensure({f.render.width, f.render.height});
  ASSERT_NE(target, nullptr);
  Fill(*target, {0.25f, 0.5f, 0.75f, 1.0f});
  kyx::BindHost(f);
  // The host is bound first. The blit must spread the target's flat colour over every host pixel,
  // within one 8-bit step.
  scaled.Run(f);
  const Picture out = ReadTarget(host);
  for (const Rgba& p : out.pixels) {
    EXPECT_NEAR(p[0], 0.25f, 1.0f / 255.0f);
    EXPECT_NEAR(p[2], 0.75f, 1.0f / 255.0f);
  }
  scaled.Release();
  host.Release();
}

TEST_F(OutputStages, DebrisStageAloneWithNothingBornShowsTheEffectsOutput) {
  constexpr int kW = 48, kH = 27;
  ffglex::FFGLFBO host;
  ASSERT_TRUE(host.Initialise(kW, kH, GL_RGBA32F));
  // All-zero mask and physics fields, so no debris is born.
  const Texture mask(Picture::Filled(kW, kH, Rgba{}), GL_RGBA16F);
  const Texture physics(Picture::Filled(kW, kH, Rgba{}), GL_RGBA16F);
  kyx::DebrisStage debris;
  ASSERT_TRUE(debris.EnsureDebris({kW, kH}));
  // The colour stands in for the effect's output. With nothing born, RenderDebris must show it
  // unchanged in the host, including alpha 1.
  Fill(*debris.Target(), {0.2f, 0.4f, 0.6f, 1.0f});
  const kyx::FrameContext f = Frame(kW, kH, 0, {kW, kH}, host.GetGLID());
  kyx::FieldTextures fields;
  fields.mask = mask.id();
  fields.physics = physics.id();
  kyx::BindHost(f);
  debris.RenderDebris(f, fields);
  const Picture out = ReadTarget(host);
  for (const Rgba& p : out.pixels) {
    EXPECT_NEAR(p[0], 0.2f, 1.0f / 255.0f);
    EXPECT_NEAR(p[1], 0.4f, 1.0f / 255.0f);
    EXPECT_NEAR(p[3], 1.0f, 1.0f / 255.0f);
  }
  debris.Release();
  host.Release();
}

}  // namespace
}  // namespace stagetest
