// The debris composite as the host receives it: a valid premultiplied frame,
// the effect enlarged from a reduced render size without a blit, and the
// context handed back as the host left it.
#include <GL/glew.h>

#include <cmath>
#include <vector>

#include "debris_pipeline/DebrisPipelineRig.h"
#include "core/RenderTargetPool.h"

namespace {

using kyxtest::PerformerRig;
using kyxtest::PipelineTest;
namespace material = kyxtest::material;

constexpr int kW = 96;
constexpr int kH = 54;

struct LookCase {
  const char* name;
  float material;
};

TEST_F(PipelineTest, TheCompositeIsAValidPremultipliedFrameWithPiecesInIt) {
  // Glowing, additive, rising, clear and blocky looks.
  const std::vector<LookCase> cases = {
      {"Light", material::kLight},   {"Sparks", material::kSparks},   {"Gas Fire", material::kGasFire},
      {"Water", material::kWater},   {"Digital", material::kDigital},
  };
  for (const LookCase& c : cases) {
    SCOPED_TRACE(c.name);
    PerformerRig rig(kW, kH);
    rig.Set("Material", c.material);
    rig.Set("Debris", 1.0f);
    // A float host framebuffer keeps whatever the composite writes.
    kyxhost::HostFramebuffer out(kW, kH, GL_RGBA32F);
    for (int frame = 0; frame < 10; ++frame) {
      rig.Show(kyxtest::Dancer(kW, kH, rig.time + 1.0 / 60.0));
      ASSERT_EQ(rig.FrameInto(out), ffgl::kSuccess);
    }
    const kyxhost::FloatImage picture = out.ReadFloatImage();
    const kyxhost::FloatImage effect = kyxtest::ReadTexture(*rig.Stages().debris.State().debrisTarget.Target());
    int invalid = 0, changed = 0;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        const float* p = picture.Pixel(x, y);
        const float* e = effect.Pixel(x, y);
        bool valid = p[3] >= 0.0f && p[3] <= 1.0f;
        for (int k = 0; k < 3; ++k) valid = valid && p[k] >= 0.0f && p[k] <= p[3];
        invalid += !valid;
        float difference = 0.0f;
        for (int k = 0; k < 4; ++k) difference = std::max(difference, std::fabs(p[k] - e[k]));
        changed += difference > 2.0f / 255.0f;
      }
    EXPECT_EQ(invalid, 0);
    EXPECT_GT(changed, 0) << "no piece shows";
  }
}

struct ScaleCase {
  const char* name;
  float option;  // Render_Scale
  int renderWidth, renderHeight;
};

TEST_F(PipelineTest, TheCompositeEnlargesAReducedRenderToTheHostViewportWithoutABlit) {
  const std::vector<ScaleCase> cases = {
      {"Full", 1.0f, kW, kH},
      {"50%", 3.0f, kW / 2, kH / 2},
  };
  for (const ScaleCase& c : cases) {
    SCOPED_TRACE(c.name);
    PerformerRig rig(kW, kH);
    rig.Set("Material", material::kSolid);
    rig.Set("Render_Scale", c.option);
    rig.target.Clear(1.0f, 0.0f, 1.0f, 1.0f);
    // The first debris frame has no live piece: the composite is the
    // effect's picture alone, read with linear filtering over the viewport.
    ASSERT_EQ(rig.DanceFrame(), ffgl::kSuccess);
    const kyx::FrameStages& fx = rig.Stages();
    ASSERT_EQ(kyxtest::CountAlive(kyxtest::CurrentPieces(rig)), 0);
    EXPECT_EQ(fx.scaled.Size(), kyx::Size2{});
    EXPECT_FALSE(fx.scaled.Held()) << "a blit target was taken";
    const ffglex::FFGLFBO& drawn = *fx.debris.State().debrisTarget.Target();
    ASSERT_EQ(drawn.GetWidth(), c.renderWidth);
    ASSERT_EQ(drawn.GetHeight(), c.renderHeight);
    float resolution[2];
    kyxtest::MainUniform(rig, "resolution", resolution);
    EXPECT_EQ(resolution[0], float(c.renderWidth));
    EXPECT_EQ(resolution[1], float(c.renderHeight));

    const kyxhost::FloatImage small = kyxtest::ReadTexture(drawn);
    ASSERT_GT(kyxtest::MaxAbs(small, 3), 0.5f) << "the effect drew nothing";
    const kyxhost::Image out = rig.target.ReadImage();
    int worst = 0;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        float expected[4];
        kyxtest::Bilinear(small, (x + 0.5) / kW, (y + 0.5) / kH, expected);
        for (int k = 0; k < 4; ++k)
          worst = std::max(worst, int(std::lround(std::fabs(out.Pixel(x, y)[k] - expected[k] * 255.0))));
      }
    EXPECT_LE(worst, 1);
  }
}

TEST_F(PipelineTest, DebrisFramesHandTheContextBackAsTheHostLeftIt) {
  PerformerRig rig(kW, kH);
  rig.Set("Material", material::kSparks);
  rig.Set("Debris", 1.0f);
  const kyxhost::HostGlState host = kyxhost::HostStateFor(rig.target, ffgl::FFGLViewportStruct{0, 0, kW, kH});
  // Full size, reduced size, off and on again.
  const std::vector<std::pair<const char*, float>> changes = {
      {"Render_Scale", 1.0f}, {"Render_Scale", 3.0f}, {"Material", material::kNone}, {"Material", material::kSparks}};
  for (const auto& [name, value] : changes) {
    SCOPED_TRACE(name);
    rig.Set(name, value);
    for (int frame = 0; frame < 3; ++frame) {
      ASSERT_EQ(rig.DanceFrame(), ffgl::kSuccess);
      const auto deviations = kyxhost::CheckContextState(host);
      EXPECT_TRUE(deviations.empty()) << kyxhost::JoinDeviations(deviations);
    }
  }
}

// The composite visits only the pieces its tile's reach list names; the
// picture must be the one visiting all 96 gives, bit for bit.
TEST_F(PipelineTest, TheReachListLeavesThePictureUnchanged) {
  // Drifting, stretched, expanding, snapped and plain pieces, each with its own reach.
  // Solid runs long enough for pieces to reach the floor and cast shadows.
  const struct {
    LookCase look;
    int frames;
  } cases[] = {
      {{"Leaf Paper", material::kLeafPaper}, 14}, {{"Sparks", material::kSparks}, 14},
      {{"Gas Fire", material::kGasFire}, 14},     {{"Digital", material::kDigital}, 14},
      {{"Solid", material::kSolid}, 40},
  };
  constexpr int w = 112, h = 63;  // tiles that do not divide the viewport
  for (const auto& [c, frames] : cases) {
    SCOPED_TRACE(c.name);
    PerformerRig listed(w, h), reference(w, h);
    kyx::DebrisSetup withoutList;
    withoutList.useReachList = false;
    kyxtest::ConfigureDebris(reference, withoutList);
    kyxhost::HostFramebuffer outListed(w, h, GL_RGBA32F), outReference(w, h, GL_RGBA32F);
    for (PerformerRig* rig : {&listed, &reference}) {
      rig->Set("Material", c.material);
      rig->Set("Debris", 1.0f);
      rig->Set("Outside", 1.0f);
      rig->Set("Radius", 0.25f);
      rig->Set("Speed", 0.0f);  // the swirl runs on the wall clock, which differs between the two
    }
    for (int frame = 0; frame < frames; ++frame) {
      const kyxhost::Image dancer = kyxtest::Dancer(w, h, listed.time + 1.0 / 60.0);
      listed.Show(dancer);
      reference.Show(dancer);
      ASSERT_EQ(listed.FrameInto(outListed), ffgl::kSuccess);
      ASSERT_EQ(reference.FrameInto(outReference), ffgl::kSuccess);
    }
    ASSERT_TRUE(listed.Stages().debris.State().reachList.Exists());
    ASSERT_FALSE(reference.Stages().debris.State().reachList.Exists());
    ASSERT_GT(kyxtest::CountAlive(kyxtest::CurrentPieces(listed)), 0);
    const kyxhost::FloatImage a = outListed.ReadFloatImage();
    const kyxhost::FloatImage b = outReference.ReadFloatImage();
    int different = 0;
    for (std::size_t i = 0; i < a.rgba.size(); ++i) different += a.rgba[i] != b.rgba[i];
    EXPECT_EQ(different, 0);
  }
}

}  // namespace
