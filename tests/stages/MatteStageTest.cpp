// The person matte run alone on one frame of a tiny photograph: the passes
// give the host's framebuffer and viewport back, the matte is a coverage in
// 0 … 1, and the cut-out is the input times that matte, drawn over the
// host's target or into a texture of the input's size.
#include <algorithm>
#include <fstream>
#include <string>

#include "ffgl/ffglex/FFGLFBO.h"
#include "matte/MatteStage.h"
#include "stages/StageRig.h"

namespace stagetest {
namespace {

constexpr int kW = 64, kH = 64;

// scikit-image's photograph of a man at a tripod, 64×64 grey, opaque; rows bottom-up.
Picture Cameraman() {
  std::ifstream file(std::string(KYX_SOURCE_DIR) + "/tests/models/cameraman64.pgm", std::ios::binary);
  std::string magic;
  int w = 0, h = 0, depth = 0;
  file >> magic >> w >> h >> depth;
  file.get();
  std::string grey(static_cast<std::size_t>(w) * h, '\0');
  file.read(grey.data(), static_cast<std::streamsize>(grey.size()));
  EXPECT_TRUE(file && magic == "P5" && w == kW && h == kH);
  Picture p = Picture::Filled(kW, kH, Rgba{});
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const float v = static_cast<unsigned char>(grey[static_cast<std::size_t>(kH - 1 - y) * kW + x]) / 255.0f;
      p.at(x, y) = {v, 0.5f * v, 0.25f, 1.0f};
    }
  return p;
}

using MatteStages = StageTest;

TEST_F(MatteStages, TheCutOutIsTheInputTimesTheMatte) {
  kyx::MatteStage matte;
  matte.Init();
  ASSERT_TRUE(matte.Available());
  const Picture picture = Cameraman();
  const Texture input(picture, GL_RGBA8);
  ffglex::FFGLFBO host, other;
  ASSERT_TRUE(host.Initialise(kW, kH, GL_RGBA32F));
  ASSERT_TRUE(other.Initialise(kW, kH, GL_RGBA32F));
  const kyx::FrameContext f = Frame(kW, kH, input.id(), {kW, kH}, host.GetGLID());

  glBindFramebuffer(GL_FRAMEBUFFER, other.GetGLID());
  glViewport(1, 2, 3, 4);
  ASSERT_TRUE(matte.Run(f, kyx::MatteFraming::WholePicture));
  GLint draw = 0, read = 0, viewport[4] = {};
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw);
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
  glGetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ(static_cast<GLuint>(draw), host.GetGLID()) << "the host's framebuffers come back";
  EXPECT_EQ(static_cast<GLuint>(read), host.GetGLID());
  EXPECT_TRUE(std::equal(viewport, viewport + 4, f.viewport)) << "the host's viewport comes back";

  matte.Draw(f, kyx::MatteView::Matte);
  const Picture grey = ReadTarget(host);
  glBindFramebuffer(GL_FRAMEBUFFER, other.GetGLID());
  matte.Draw(f, kyx::MatteView::CutOut);
  const Picture cut = ReadTarget(other);
  const GLuint sameSize = matte.CutOutTexture(f);
  ASSERT_NE(sameSize, 0u);
  const Picture cutTexture = ReadTexture(sameSize, kW, kH);
  const Picture in = ReadTexture(input.id(), kW, kH);

  float lowest = 1.0f, highest = 0.0f;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      SCOPED_TRACE(testing::Message() << "pixel " << x << ", " << y);
      const float m = grey.at(x, y)[0];
      lowest = std::min(lowest, m);
      highest = std::max(highest, m);
      ASSERT_GE(m, 0.0f);
      ASSERT_LE(m, 1.0f);
      EXPECT_EQ(grey.at(x, y)[1], m);
      EXPECT_EQ(grey.at(x, y)[2], m);
      EXPECT_EQ(grey.at(x, y)[3], 1.0f) << "the matte view is opaque";
      for (int c = 0; c < 4; ++c) {
        const float want = in.at(x, y)[c] * m;
        EXPECT_NEAR(cut.at(x, y)[c], want, 1e-5f) << "channel " << c;
        // An 8-bit target: half a step of rounding.
        EXPECT_NEAR(cutTexture.at(x, y)[c], want, 0.5f / 255.0f + 1e-5f) << "channel " << c << ", same size";
      }
    }
  EXPECT_GT(highest - lowest, 0.5f) << "the man is kept and the sky cut away";
  host.Release();
  other.Release();
  matte.Release();
}

}  // namespace
}  // namespace stagetest
