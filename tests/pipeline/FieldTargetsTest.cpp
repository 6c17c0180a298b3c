// Field targets across viewport changes: a new field height remakes and
// clears them and restarts every warm-up; a height the driver cannot make
// fails the frame without drawing, and a sane size recovers.
#include <vector>

#include "pipeline/PipelineRig.h"

namespace {

using kyxtest::PipelineTest;
using kyxtest::Rig;

constexpr int kW = 96;
constexpr int kH = 54;  // field 480 × 270

std::vector<const ffglex::FFGLFBO*> FieldTargets(const kyx::FrameStages& fx) {
  return {&fx.mask.Work(0),           &fx.mask.Work(1),           &fx.mask.Field().target[0],   &fx.mask.Field().target[1],
          &fx.motion.Field().target[0], &fx.motion.Field().target[1], &fx.physics.Body().target[0], &fx.physics.Body().target[1],
          &fx.physics.Spring(0),     &fx.physics.Spring(1),     &fx.inertia.Target(),          &fx.physics.Prep(),
          &fx.physics.Spread()};
}

// Black and white in turn: full motion everywhere once warmed up.
void Flicker(Rig& rig, int frames) {
  for (int i = 0; i < frames; ++i) {
    const int v = (rig.instance.Effect().Clock().Frame() % 2) ? 255 : 0;
    rig.Show(kyxtest::Uniform(kW, kH, v, v, v, 255));
    ASSERT_EQ(rig.Frame(), ffgl::kSuccess);
  }
}

TEST_F(PipelineTest, ResizeChangingTheFieldHeightRemakesTheFieldsAndRestartsEveryWarmUp) {
  Rig rig(kW, kH, kyxtest::Uniform(kW, kH, 0, 0, 0, 255));
  Flicker(rig, 5);
  const kyx::FrameStages& fx = rig.Stages();
  ASSERT_EQ(fx.mask.Warm(), 0);
  ASSERT_EQ(fx.motion.Warm(), 0);
  ASSERT_EQ(fx.physics.Warm(), 0);
  ASSERT_GT(kyxtest::MaxAbs(kyxtest::ReadTexture(fx.motion.Field().Newest()), 0), 0.9f);

  rig.Resize(kW, kW);  // field 480 × 480
  ASSERT_EQ(rig.Frame(0.05), ffgl::kSuccess);
  for (const ffglex::FFGLFBO* target : FieldTargets(fx)) {
    EXPECT_EQ(target->GetWidth(), 480);
    EXPECT_EQ(target->GetHeight(), 480);
  }
  EXPECT_EQ(fx.mask.Size().height, 480);
  EXPECT_EQ(fx.mask.Warm(), 1);
  EXPECT_EQ(fx.motion.Warm(), 1);
  EXPECT_EQ(fx.physics.Warm(), 1);
  EXPECT_NEAR(fx.steps.Step(), 1.0f / 60.0f, 1e-7f) << "the field clock restarted";
  // The flicker goes on, but the new history starts from nothing.
  const kyxhost::FloatImage motion = kyxtest::ReadTexture(fx.motion.Field().Newest());
  EXPECT_EQ(kyxtest::MaxAbs(motion, 0), 0.0f);
  EXPECT_EQ(kyxtest::MaxAbs(motion, 1), 0.0f);
  const kyxhost::FloatImage physics = kyxtest::ReadTexture(fx.physics.Body().Newest());
  for (int c = 0; c < 4; ++c) EXPECT_EQ(kyxtest::MaxAbs(physics, c), 0.0f) << c;

  Flicker(rig, 1);
  EXPECT_EQ(fx.mask.Warm(), 0);
  EXPECT_EQ(fx.motion.Warm(), 0);
  EXPECT_EQ(fx.physics.Warm(), 0);
  EXPECT_NEAR(fx.steps.Step(), 1.0f / 60.0f, 1e-6f);
  Flicker(rig, 1);
  EXPECT_GT(kyxtest::MaxAbs(kyxtest::ReadTexture(fx.motion.Field().Newest()), 0), 0.9f) << "motion again after the warm-up";
}

TEST_F(PipelineTest, ResizeKeepingTheFieldHeightKeepsTheFields) {
  Rig rig(kW, kH, kyxtest::Uniform(kW, kH, 0, 0, 0, 255));
  Flicker(rig, 4);
  const kyx::FrameStages& fx = rig.Stages();
  std::vector<GLuint> textures;
  for (const ffglex::FFGLFBO* target : FieldTargets(fx)) textures.push_back(target->GetTextureId());
  rig.Resize(2 * kW, 2 * kH);
  ASSERT_EQ(rig.Frame(0.02), ffgl::kSuccess);
  std::vector<GLuint> after;
  for (const ffglex::FFGLFBO* target : FieldTargets(fx)) after.push_back(target->GetTextureId());
  EXPECT_EQ(after, textures);
  EXPECT_EQ(fx.mask.Warm(), 0);
  EXPECT_EQ(fx.physics.Warm(), 0);
  EXPECT_NEAR(fx.steps.Step(), 0.02f, 1e-6f);
}

// A viewport so tall that its field would have more rows than the context can
// make: the rows are capped there, the frame draws, and no GL error is left
// pending for the host.
TEST_F(PipelineTest, AFieldTallerThanTheLargestTextureIsCappedThere) {
  GLint maxSize = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
  ASSERT_GT(maxSize, 0);
  // A viewport tall enough that the field height exceeds the largest texture.
  const int tallHeight = maxSize / 480 + 1;
  ASSERT_GT(480 * tallHeight, maxSize);

  Rig rig(kW, kH, kyxtest::Uniform(kW, kH, 200, 100, 50, 255));
  ASSERT_TRUE(rig.Frames(3));
  rig.Resize(1, tallHeight);
  EXPECT_EQ(rig.Frame(), ffgl::kSuccess);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
  for (const ffglex::FFGLFBO* target : FieldTargets(rig.Stages())) {
    EXPECT_EQ(target->GetWidth(), 480);
    EXPECT_EQ(target->GetHeight(), maxSize);
  }

  rig.Resize(kW, kH);
  rig.target.Clear(0.25f, 0.5f, 0.75f, 1.0f);
  ASSERT_EQ(rig.Frame(), ffgl::kSuccess);
  EXPECT_NE(rig.target.ReadImage().Pixel(kW / 2, kH / 2)[1], 128) << "the orb is drawn again";
  const kyx::FrameStages& fx = rig.Stages();
  for (const ffglex::FFGLFBO* target : FieldTargets(fx)) {
    EXPECT_EQ(target->GetWidth(), 480);
    EXPECT_EQ(target->GetHeight(), 270);
  }
  EXPECT_EQ(fx.mask.Warm(), 1);
  EXPECT_EQ(fx.physics.Warm(), 1);
  EXPECT_EQ(fx.motion.Warm(), 1);
  EXPECT_NEAR(fx.steps.Step(), 1.0f / 60.0f, 1e-7f);
}

}  // namespace
