// The main stage run alone: a tiny effect program of the test's own over an
// input texture, drawn into the host's framebuffer or at the render size.
#include "core/FrameworkProgram.h"
#include "core/PassTarget.h"
#include "framework/FXBase.h"
#include "output/MainStage.h"
#include "stages/StageRig.h"

namespace stagetest {
namespace {

// An effect set up like any other, for its program texts only.
class ProbeEffect : public kyx::FXBase {
 public:
  explicit ProbeEffect(const char* text) { Setup(text, 0, 3, 0); }
};

class NoHooks final : public kyx::MainPassHooks {
 public:
  void BrandPrepare(GLuint) override {}
  void PreDraw() override {}
  void PostDraw() override {}
  void BrandFinish() override {}
};

// Its input's red, and the size it was told it draws at.
constexpr const char* kEffect =
    "void main() { fragColor = vec4( srcPM( i_uv ).r, resolution.x / 256.0, resolution.y / 256.0, 1.0 ); }\n";

struct DrawCase {
  const char* name;
  bool atRenderSize;
  float width, height;  // the resolution the program must see
};

using MainStageAlone = StageTest;

TEST_F(MainStageAlone, DrawsTheEffectOverItsInputAndTellsItTheSizeItDrawsAt) {
  constexpr int kW = 64, kH = 32;
  ffglex::FFGLShader program;
  const ProbeEffect effect(kEffect);
  ASSERT_TRUE(kyx::CompileEffectProgram(program, effect.FragmentPreamble(), effect.FragmentText()));
  const Texture input(Picture::Filled(kW, kH, Rgba{0.75f, 0.0f, 0.0f, 1.0f}), GL_RGBA8);
  const Texture empty(Picture::Filled(kW, kH, Rgba{}), GL_RGBA16F);
  NoHooks hooks;
  kyx::MainStage main;
  const DrawCase cases[] = {
      {"into the host's framebuffer", false, kW, kH},
      {"into a target of the render size", true, kW / 2, kH / 2},
  };
  for (const DrawCase& c : cases) {
    SCOPED_TRACE(c.name);
    ffglex::FFGLFBO host;
    ASSERT_TRUE(host.Initialise(kW, kH, GL_RGBA32F));
    kyx::FrameContext f = Frame(kW, kH, input.id(), {kW, kH}, host.GetGLID());
    f.render.width = kW / 2;
    f.render.height = kH / 2;
    kyx::MainInputs in;
    in.program = &program;
    in.frameInput = input.id();
    in.fields.mask = empty.id();
    in.fields.physics = empty.id();
    in.atRenderSize = c.atRenderSize;
    in.hooks = &hooks;
    kyx::BindHost(f);
    main.Run(f, in);
    const Picture out = ReadTarget(host);
    for (const Rgba& p : out.pixels) {
      EXPECT_NEAR(p[0], 0.75f, 1.0f / 255.0f);
      EXPECT_EQ(p[1], c.width / 256.0f);
      EXPECT_EQ(p[2], c.height / 256.0f);
    }
    host.Release();
  }
  program.FreeGLResources();
}

}  // namespace
}  // namespace stagetest
