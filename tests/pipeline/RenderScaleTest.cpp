// The reduced render size: the pooled target the main pass draws into, the
// resolution it sees, the blit back to the host's size, and the pool shared
// between instances.
#include <cmath>
#include <vector>

#include "core/RenderTargetPool.h"
#include "pipeline/PipelineRig.h"

namespace {

using kyxtest::PipelineTest;
using kyxtest::Rig;

// A smooth opaque picture, so enlarging a reduced render changes little.
kyxhost::Image Gradient(int w, int h) {
  // Red rises from 40 to 200 across the picture and green from 30 to 210 down it, with blue fixed.
  // The divisions by w - 1 and h - 1 need both sides to be at least 2.
  kyxhost::Image image(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      std::uint8_t* p = image.Pixel(x, y);
      p[0] = std::uint8_t(40 + 160 * x / (w - 1));
      p[1] = std::uint8_t(30 + 180 * y / (h - 1));
      p[2] = 90;
      p[3] = 255;
    }
  return image;
}

// Speed 0 keeps each frame identical to the one before, so pictures from different frames or rigs
// can be compared byte for byte.
void Freeze(Rig& rig) {
  rig.Set("Speed", 0.0f);
  rig.Set("Outside", 1.0f);
}

struct ScaleCase {
  const char* name;
  int width, height;
  float option;  // Render_Scale: 2 "75%", 3 "50%"
  // The size expected for the pooled target and for the main program's resolution uniform.
  int renderWidth, renderHeight;
};

TEST_F(PipelineTest, ReducedScaleDrawsIntoAPooledTargetOfTheRenderSize) {
  // 54 × 0.75 = 40.5 gives 41. 20 × 0.5 = 10 is raised to the lower bound 16. The 96 × 20 case
  // shows that the bound applies to each side separately: 48 × 16.
  const std::vector<ScaleCase> cases = {
      {"50%", 96, 54, 3.0f, 48, 27},
      {"75%, half rounded away", 96, 54, 2.0f, 72, 41},
      {"50%, both sides at the lower bound", 20, 20, 3.0f, 16, 16},
      {"50%, height at the lower bound", 96, 20, 3.0f, 48, 16},
  };
  for (const ScaleCase& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig(c.width, c.height, Gradient(c.width, c.height));
    Freeze(rig);
    rig.Set("Render_Scale", c.option);
    // Magenta differs from any expected value by far more than the tolerance of 1, so a pixel the
    // blit misses fails the check.
    rig.target.Clear(1.0f, 0.0f, 1.0f, 1.0f);
    ASSERT_TRUE(rig.Frames(2));
    const kyx::FrameStages& fx = rig.Stages();
    EXPECT_EQ(fx.scaled.Size().width, c.renderWidth);
    EXPECT_EQ(fx.scaled.Size().height, c.renderHeight);
    ASSERT_TRUE(fx.scaled.Held());
    const ffglex::FFGLFBO& pooled = *fx.scaled.Target();
    EXPECT_EQ(pooled.GetWidth(), c.renderWidth);
    EXPECT_EQ(pooled.GetHeight(), c.renderHeight);
    EXPECT_EQ(pooled.GetInternalFormat(), GLenum(GL_RGBA8));
    float resolution[2];
    kyxtest::MainUniform(rig, "resolution", resolution);
    EXPECT_EQ(resolution[0], float(c.renderWidth));
    EXPECT_EQ(resolution[1], float(c.renderHeight));
    // The stabilised input is no larger than the render size either.
    EXPECT_EQ(fx.stab.Stabilised().Newest().GetWidth(), std::min(c.width, c.renderWidth));
    EXPECT_EQ(fx.stab.Stabilised().Newest().GetHeight(), std::min(c.height, c.renderHeight));

    // The host framebuffer holds the pooled picture enlarged by linear
    // filtering over the whole viewport.
    const kyxhost::FloatImage small = kyxtest::ReadTexture(pooled);
    const kyxhost::Image out = rig.target.ReadImage();
    int worst = 0;
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x) {
        float expected[4];
        // The sample is taken at pixel centres in 0 to 1 coordinates and scaled to 0 to 255,
        // matching what GL_LINEAR gives when the pooled texture is stretched over the viewport.
        kyxtest::Bilinear(small, (x + 0.5) / c.width, (y + 0.5) / c.height, expected);
        for (int k = 0; k < 4; ++k)
          worst = std::max(worst, int(std::lround(std::fabs(out.Pixel(x, y)[k] - expected[k] * 255.0))));
      }
    EXPECT_LE(worst, 1);
  }
}

TEST_F(PipelineTest, HalfScaleOutputIsTheFullScalePictureEnlarged) {
  constexpr int kW = 96, kH = 54;
  Rig rig(kW, kH, Gradient(kW, kH));
  Freeze(rig);
  // Option 1 draws at full size, as the resolution check below shows.
  rig.Set("Render_Scale", 1.0f);
  ASSERT_TRUE(rig.Frames(2));
  const kyxhost::Image full = rig.target.ReadImage();
  float resolution[2];
  kyxtest::MainUniform(rig, "resolution", resolution);
  EXPECT_EQ(resolution[0], float(kW));
  EXPECT_EQ(resolution[1], float(kH));

  rig.Set("Render_Scale", 3.0f);
  rig.target.Clear(1.0f, 0.0f, 1.0f, 1.0f);
  ASSERT_TRUE(rig.Frames(1));
  const kyxhost::Image half = rig.target.ReadImage();
  double sum = 0.0;
  for (std::size_t i = 0; i < full.rgba.size(); ++i) sum += std::abs(int(full.rgba[i]) - int(half.rgba[i]));
  // A mean absolute difference under 6 of 255 per channel allows the smoothing of the enlargement.
  // The point checks below allow up to 24 away from the orb's rim.
  EXPECT_LT(sum / double(full.rgba.size()), 6.0);
  // Inside the orb and outside it, away from its rim.
  for (auto [x, y] : {std::pair{kW / 2, kH / 2}, {3, 3}, {kW - 4, kH - 4}, {kW - 4, 3}})
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(half.Pixel(x, y)[k], full.Pixel(x, y)[k], 24) << x << "," << y;

  // Back to full size: drawn directly, nothing blitted.
  rig.Set("Render_Scale", 1.0f);
  ASSERT_TRUE(rig.Frames(1));
  kyxtest::MainUniform(rig, "resolution", resolution);
  EXPECT_EQ(resolution[0], float(kW));
  EXPECT_EQ(rig.Stages().scaled.Size().width, 0) << "no scaled size while drawing directly";
  EXPECT_EQ(rig.Stages().scaled.Size().height, 0);
  // Byte equality holds because Freeze keeps every frame the same, and drawing directly involves
  // no resampling.
  EXPECT_EQ(rig.target.ReadImage().rgba, full.rgba);
}

TEST_F(PipelineTest, InstancesAtOneRenderSizeShareOnePoolEntry) {
  constexpr int kW = 96, kH = 54;
  // The pool is shared across the whole process, so counts are taken relative to what earlier
  // tests left behind.
  const std::size_t entriesBefore = kyx::SharedPoolEntryCount();
  Rig first(kW, kH, Gradient(kW, kH));
  Rig second(kW, kH, Gradient(kW, kH));
  for (Rig* rig : {&first, &second}) {
    Freeze(*rig);
    rig->Set("Render_Scale", 3.0f);
    ASSERT_TRUE(rig->Frames(2));
  }
  const kyx::PoolEntry* shared = first.Stages().scaled.Pooled().entry;
  ASSERT_NE(shared, nullptr);
  EXPECT_EQ(second.Stages().scaled.Pooled().entry, shared);
  // count is the number of instances holding the entry.
  EXPECT_EQ(shared->count, 2);
  EXPECT_EQ(kyx::SharedPoolEntryCount(), entriesBefore + 1);

  // Another render size gets its own entry.
  Rig third(kW, kH, Gradient(kW, kH));
  Freeze(third);
  third.Set("Render_Scale", 2.0f);
  ASSERT_TRUE(third.Frames(1));
  EXPECT_NE(third.Stages().scaled.Pooled().entry, shared);
  EXPECT_EQ(kyx::SharedPoolEntryCount(), entriesBefore + 2);
  third.instance.Effect().DeInitGL();
  // DeInitGL of the only holder removes the entry at once.
  EXPECT_EQ(kyx::SharedPoolEntryCount(), entriesBefore + 1);

  const kyxhost::Image before = second.target.ReadImage();
  // Releasing one of two holders lowers count to 1 and keeps the entry for the other holder.
  first.instance.Effect().DeInitGL();
  EXPECT_FALSE(first.Stages().scaled.Held());
  EXPECT_EQ(second.Stages().scaled.Pooled().entry, shared);
  EXPECT_EQ(shared->count, 1);
  EXPECT_EQ(kyx::SharedPoolEntryCount(), entriesBefore + 1);
  // Clearing to transparent black forces the next frame to redraw every pixel before the
  // comparison.
  second.target.Clear(0.0f, 0.0f, 0.0f, 0.0f);
  ASSERT_TRUE(second.Frames(1));
  EXPECT_EQ(second.target.ReadImage().rgba, before.rgba) << "the remaining instance renders as before";

  second.instance.Effect().DeInitGL();
  EXPECT_EQ(kyx::SharedPoolEntryCount(), entriesBefore);
}

TEST_F(PipelineTest, PoolEntriesAreNeverLentToAnotherContext) {
  constexpr int kW = 96, kH = 54;
  const std::size_t entriesBefore = kyx::SharedPoolEntryCount();
  std::string error;
  auto other = kyxhost::GlContext::Create(&error);
  ASSERT_NE(other, nullptr) << error;
  // Makes the fixture's context current again before any rig is built, whatever Create left
  // current.
  context_->MakeCurrent();
  {
    Rig here(kW, kH, Gradient(kW, kH));
    Freeze(here);
    here.Set("Render_Scale", 3.0f);
    ASSERT_TRUE(here.Frames(1));
    const kyxhost::Image picture = here.target.ReadImage();
    {
      other->MakeCurrent();
      Rig there(kW, kH, Gradient(kW, kH));
      Freeze(there);
      there.Set("Render_Scale", 3.0f);
      ASSERT_TRUE(there.Frames(1));
      // The size is the same as here's, yet there gets a separate entry with count 1, so entries
      // are kept per context.
      EXPECT_NE(there.Stages().scaled.Pooled().entry, here.Stages().scaled.Pooled().entry);
      EXPECT_EQ(there.Stages().scaled.Pooled().entry->count, 1);
      EXPECT_EQ(kyx::SharedPoolEntryCount(), entriesBefore + 2);
      EXPECT_EQ(there.target.ReadImage().rgba, picture.rgba) << "the same picture in either context";
      there.instance.Effect().DeInitGL();
      EXPECT_EQ(kyx::SharedPoolEntryCount(), entriesBefore + 1);
    }
    // here's entry must be used in its own context, so that context is made current before the
    // check and the frame.
    context_->MakeCurrent();
    EXPECT_EQ(here.Stages().scaled.Pooled().entry->count, 1);
    ASSERT_TRUE(here.Frames(1));
    EXPECT_EQ(here.target.ReadImage().rgba, picture.rgba);
  }
  // The count is back at entriesBefore, so leaving the scope, which destroys here, released its
  // entry.
  EXPECT_EQ(kyx::SharedPoolEntryCount(), entriesBefore);
}

// A blit program that failed to compile keeps scaled drawing off until Clean:
// the frame is drawn directly at full size instead, only slower.
TEST_F(PipelineTest, WithoutABlitProgramReducedFramesRenderDirectly) {
  constexpr int kW = 64, kH = 36;
  Rig rig(kW, kH, Gradient(kW, kH));
  Freeze(rig);
  rig.Set("Render_Scale", 1.0f);
  ASSERT_TRUE(rig.Frames(3));
  const kyxhost::Image full = rig.target.ReadImage();

  kyx::ScaledOutputStage& scaled = rig.instance.Effect().Stages().scaled;
  // Configure takes the blit program file name. A missing file makes the next reduced frame fail
  // to compile the program, yet that frame still succeeds.
  scaled.Configure({"no_such_blit_program.glsl"});
  rig.Set("Render_Scale", 3.0f);
  ASSERT_TRUE(rig.Frames(1));
  ASSERT_TRUE(scaled.BlitFailed());
  // The program could compile now; a failed one must not be tried again.
  scaled.Configure(kyx::ScaledOutputSetup{});
  ASSERT_TRUE(rig.Frames(1));
  EXPECT_FALSE(scaled.BlitReady()) << "compiled again after a failure";
  EXPECT_FALSE(scaled.Held());
  // Size 0 means the frame was drawn directly, the same state as with Render_Scale at full size.
  EXPECT_EQ(scaled.Size().width, 0);
  // The stabilised input still follows the reduced size; the picture is the
  // full-size one up to that.
  const kyxhost::Image direct = rig.target.ReadImage();
  double sum = 0.0;
  for (std::size_t i = 0; i < full.rgba.size(); ++i) sum += std::abs(int(full.rgba[i]) - int(direct.rgba[i]));
  // This is the same mean-difference bound as the half-scale test, since the direct frame still
  // uses the reduced stabilised input.
  EXPECT_LT(sum / double(full.rgba.size()), 6.0);

  // Clean clears the failure; the next set-up and frame draw scaled again.
  kyx::FXBase& effect = rig.instance.Effect();
  effect.DeInitGL();
  EXPECT_FALSE(scaled.BlitFailed());
  // InitGL gets the rig's viewport, the size the host reports.
  ASSERT_EQ(effect.InitGL(&rig.viewport), ffgl::kSuccess);
  ASSERT_TRUE(rig.Frames(1));
  EXPECT_TRUE(scaled.BlitReady());
  // 64 / 2 = 32, the 50% render size. This shows the blit was compiled again after DeInitGL
  // cleared the failure.
  EXPECT_EQ(scaled.Size().width, kW / 2);
}

}  // namespace
