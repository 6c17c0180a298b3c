// Outputs above four million render pixels: the inertia displacement is
// low-passed once per frame into the inertia field instead of in every
// output pixel, with practically the same result. The physics is driven at
// a small viewport of the same aspect (same field size), then one frame is
// drawn at 2560 × 1600, since the software rasteriser is slow at that size.
#include <cmath>
#include <vector>

#include "pipeline/InertiaShift.h"
#include "pipeline/PipelineRig.h"

namespace {

using kyxtest::PipelineTest;
using kyxtest::Rig;

constexpr int kSmallW = 160, kSmallH = 100;  // field 480 × 300, like 2560 × 1600
constexpr int kBigW = 2560, kBigH = 1600;
constexpr float kInertia = 2.0f;

// A 40 × 40 opaque block with a picture-fixed ramp: red = picture x.
kyxhost::FloatImage RampBlock(double x0) {
  kyxhost::FloatImage image = kyxtest::Block(kSmallW, kSmallH, x0, 30, 40, 40);
  for (int y = 0; y < kSmallH; ++y)
    for (int x = 0; x < kSmallW; ++x) {
      float* p = image.Pixel(x, y);
      p[0] = p[3] * (x + 0.5f) / kSmallW;
      p[1] = p[3] * (y + 0.5f) / kSmallH;
      p[2] = p[3] * 0.3f;
    }
  return image;
}

double BlockX(int frame) { return 40.0 + std::clamp(frame - 3, 0, 100); }

// A rectangle of a float framebuffer, rows bottom-up.
kyxhost::FloatImage ReadRegion(const kyxhost::HostFramebuffer& framebuffer, int x, int y, int w, int h) {
  kyxhost::FloatImage image(w, h);
  GLint previous = 0;
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previous);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer.Name());
  glReadPixels(x, y, w, h, GL_RGBA, GL_FLOAT, image.rgba.data());
  glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(previous));
  return image;
}

std::unique_ptr<Rig> DrivenRig(float renderScaleOption, int frames) {
  auto rig = std::make_unique<Rig>(kSmallW, kSmallH, RampBlock(BlockX(0)));
  rig->Set("Render_Scale", renderScaleOption);
  rig->Set("Edge_Smooth", 0.0f);
  rig->Set("Inertia", kInertia);
  rig->Set("Outside", 1.0f);
  rig->Set("Orb_X", 0.0f);
  rig->Set("Orb_Y", 0.0f);
  rig->Set("Radius", 0.05f);
  rig->Set("Speed", 0.0f);
  for (int f = 0; f < frames; ++f) {
    rig->Show(RampBlock(BlockX(f)));
    EXPECT_EQ(rig->Frame(), ffgl::kSuccess);
  }
  return rig;
}

TEST_F(PipelineTest, BigOutputUsesTheInertiaFieldAndShiftsLikeTheInPlaceLowPass) {
  constexpr int kDriven = 16;
  auto full = DrivenRig(1.0f, kDriven);     // 2560 × 1600: 4,096,000 render pixels
  auto reduced = DrivenRig(2.0f, kDriven);  // 75 %: 1920 × 1200, 2,304,000
  const double x0 = BlockX(kDriven);
  // Inside the block, where the output's red tells which picture x the
  // effect read.
  const int rx = int((x0 + 12) * 16), ry = 40 * 16, rw = 16 * 16, rh = 20 * 16;
  kyxhost::HostFramebuffer big(kBigW, kBigH, GL_RGBA32F);
  kyxhost::FloatImage fullOut, reducedOut;
  for (Rig* rig : {full.get(), reduced.get()}) {
    rig->Resize(kBigW, kBigH);
    rig->Show(RampBlock(x0));
    ASSERT_EQ(rig->FrameInto(big), ffgl::kSuccess);
    ASSERT_EQ(rig->Stages().mask.Size().height, 300) << "the field was kept";
    (rig == full.get() ? fullOut : reducedOut) = ReadRegion(big, rx, ry, rw, rh);
    // Both instances share one main program: read it before the next frame.
    float pre = -1.0f;
    kyxtest::MainUniform(*rig, "fxInertiaPre", &pre);
    EXPECT_EQ(pre, rig == full.get() ? 1.0f : 0.0f);
  }

  const kyxhost::FloatImage P = kyxtest::ReadTexture(full->Stages().physics.Body().Newest());
  ASSERT_EQ(P.rgba, kyxtest::ReadTexture(reduced->Stages().physics.Body().Newest()).rgba) << "both saw the same physics";
  ASSERT_GT(kyxtest::MaxAbs(P, 2), 0.01f) << "the drive left a displacement to show";

  // The inertia field holds the nine-tap low-pass of this frame's physics.
  const double aspYX = double(kBigH) / kBigW;
  const kyxhost::FloatImage I = kyxtest::ReadTexture(full->Stages().inertia.Target());
  ASSERT_EQ(I.width, 480);
  ASSERT_EQ(I.height, 300);
  double worstField = 0.0;
  for (int y = 0; y < I.height; y += 3)
    for (int x = 0; x < I.width; x += 3) {
      double expected[2];
      kyxtest::NineTapDisplacement(P, (x + 0.5) / I.width, (y + 0.5) / I.height, aspYX, expected);
      worstField = std::max({worstField, std::fabs(I.Pixel(x, y)[0] - expected[0]),
                             std::fabs(I.Pixel(x, y)[1] - expected[1])});
      ASSERT_EQ(I.Pixel(x, y)[2], 0.0f);
      ASSERT_EQ(I.Pixel(x, y)[3], 1.0f);
    }
  EXPECT_LT(worstField, 2e-4);

  // Both read where their low-pass points; the two low-passes agree.
  double largest = 0.0, worstFull = 0.0, worstReduced = 0.0, worstApart = 0.0;
  double sumApart = 0.0, sumMeasured = 0.0;
  int count = 0;
  for (int y = 0; y < rh; y += 8)
    for (int x = 0; x < rw; x += 8) {
      const double u = (rx + x + 0.5) / kBigW, v = (ry + y + 0.5) / kBigH;
      float sampled[4];
      kyxtest::Bilinear(I, u, v, sampled);
      double fromField[2] = {sampled[0], sampled[1]};
      kyxtest::LimitDisplacement(fromField);
      double inPlace[2];
      kyxtest::ExpectedShift(P, u, v, aspYX, inPlace);
      const double fullShift = fullOut.Pixel(x, y)[0] - u;
      const double reducedShift = reducedOut.Pixel(x, y)[0] - u;
      worstFull = std::max(worstFull, std::fabs(fullShift + fromField[0] * kInertia));
      worstReduced = std::max(worstReduced, std::fabs(reducedShift + inPlace[0] * kInertia));
      worstApart = std::max(worstApart, std::fabs(fromField[0] - inPlace[0]) * kInertia);
      sumApart += std::fabs(fromField[0] - inPlace[0]) * kInertia;
      sumMeasured += std::fabs(fullShift - reducedShift);
      ++count;
      largest = std::max(largest, std::fabs(fullShift));
    }
  EXPECT_GT(largest, 0.01) << "no shift to compare";
  EXPECT_LT(worstFull, 1e-3);
  EXPECT_LT(worstReduced, 2.0 / 255.0) << "8-bit scaled target";
  // Interpolating the field between its texels differs a little from the
  // low-pass taken at the pixel itself, most where a tap crosses a sharp
  // ridge of the physics field.
  EXPECT_LT(sumApart / count, 1e-3) << "the inertia field and the in-place low-pass disagree";
  EXPECT_LT(worstApart, 0.01);
  EXPECT_LT(sumMeasured / count, 2.5e-3);

  // With Inertia 0 the inertia field is left as it is.
  full->Set("Inertia", 0.0f);
  ASSERT_EQ(full->FrameInto(big), ffgl::kSuccess);
  EXPECT_NE(kyxtest::ReadTexture(full->Stages().physics.Body().Newest()).rgba, P.rgba) << "the spring still moves";
  EXPECT_EQ(kyxtest::ReadTexture(full->Stages().inertia.Target()).rgba, I.rgba);
  // Any Inertia above 0, however small, filters the field again.
  full->Set("Inertia", 0.001f);
  ASSERT_EQ(full->FrameInto(big), ffgl::kSuccess);
  EXPECT_NE(kyxtest::ReadTexture(full->Stages().inertia.Target()).rgba, I.rgba);
}

}  // namespace
