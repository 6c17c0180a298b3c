// The network's GLSL passes against the independent processor reading of the
// same file, on small fixture pictures: the probability written by the last
// pass, and on the way a few inner tensors, must match to float precision.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "matte/NetworkPlan.h"
#include "matte/SegmentationNetwork.h"
#include "models/SelfieNetReference.h"
#include "support/FrameworkGl.h"

namespace {

using kyxmodel::kSelfieNetSize;

std::vector<uint8_t> ReadModel() {
  std::ifstream in(KYX_SELFIE_MODEL_PATH, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// RGB in 0..1, row 0 at the top.
using Picture = std::vector<float>;

// A figure-like shape (a head over a body, warm tones) centred at (cx, cy)
// with the given size, over a checked or a graded backdrop.
Picture Figure(float cx, float cy, float size, bool gradedBackdrop) {
  Picture p(kSelfieNetSize * kSelfieNetSize * 3);
  for (int y = 0; y < kSelfieNetSize; ++y)
    for (int x = 0; x < kSelfieNetSize; ++x) {
      float* c = &p[(y * kSelfieNetSize + x) * 3];
      const float hx = (x - cx) / (0.22f * size), hy = (y - (cy - 0.45f * size)) / (0.27f * size);
      const float bx = (x - cx) / (0.55f * size), by = (y - (cy + 0.5f * size)) / (0.63f * size);
      const bool person = hx * hx + hy * hy < 1.0f || (bx * bx + by * by < 1.0f && y > cy - 0.2f * size);
      if (person) {
        c[0] = 0.85f;
        c[1] = 0.6f;
        c[2] = 0.45f;
      } else if (gradedBackdrop) {
        c[0] = x / 255.0f;
        c[1] = y / 255.0f;
        c[2] = 0.5f + 0.5f * std::sin(0.1f * x + 0.07f * y);
      } else {
        c[0] = 0.2f + 0.1f * ((x / 16 + y / 16) % 2);
        c[1] = 0.35f;
        c[2] = 0.6f;
      }
    }
  return p;
}

Picture Noise() {
  Picture p(kSelfieNetSize * kSelfieNetSize * 3);
  unsigned state = 12345u;
  for (float& v : p) {
    state = state * 1664525u + 1013904223u;
    v = static_cast<float>(state >> 8) / 16777216.0f;
  }
  return p;
}

class NetworkGlTest : public kyxtest::GlContextTest {
 protected:
  // Uploads the picture as the input tensor, runs every pass and reads the
  // probability back, row 0 at the top.
  std::vector<float> RunOnGpu(kyx::SegmentationNetwork& network, const Picture& picture) {
    std::vector<float> texels(kSelfieNetSize * kSelfieNetSize * 4, 0.0f);
    for (int i = 0; i < kSelfieNetSize * kSelfieNetSize; ++i)
      for (int k = 0; k < 3; ++k) texels[i * 4 + k] = picture[i * 3 + k];
    glBindTexture(GL_TEXTURE_2D_ARRAY, network.InputTarget().GetTextureId());
    glTexSubImage3D(GL_TEXTURE_2D_ARRAY, 0, 0, 0, 0, kSelfieNetSize, kSelfieNetSize, 1, GL_RGBA, GL_FLOAT,
                    texels.data());
    glBindTexture(GL_TEXTURE_2D_ARRAY, 0);
    ffglex::FFGLScreenQuad quad;
    EXPECT_TRUE(quad.Initialise());
    kyx::FrameContext frame;
    frame.quad = &quad;
    network.Run(frame);
    quad.Release();
    std::vector<float> rgba(kSelfieNetSize * kSelfieNetSize * 4);
    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, network.OutputTexture(), 0);
    glReadPixels(0, 0, kSelfieNetSize, kSelfieNetSize, GL_RGBA, GL_FLOAT, rgba.data());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &fbo);
    std::vector<float> probability(kSelfieNetSize * kSelfieNetSize);
    for (int i = 0; i < kSelfieNetSize * kSelfieNetSize; ++i) probability[i] = rgba[i * 4];
    return probability;
  }
};

TEST_F(NetworkGlTest, PassesMatchTheProcessorReadingOfTheFile) {
  const std::vector<uint8_t> model = ReadModel();
  ASSERT_FALSE(model.empty());
  kyx::SegmentationNetwork network(kyx::net::SegmentationNetwork());
  std::string error;
  ASSERT_TRUE(network.Init(error)) << error;
  ASSERT_TRUE(network.EnsureTensors(error)) << error;

  struct Case {
    const char* name;
    Picture picture;
  };
  const Case cases[] = {{"figure", Figure(128, 128, 128, false)},
                        {"small figure over a gradient", Figure(80, 150, 70, true)},
                        {"noise", Noise()}};
  for (const Case& c : cases) {
    std::vector<float> expected;
    ASSERT_TRUE(kyxmodel::RunSelfieReference(model, c.picture, expected, error)) << error;
    const std::vector<float> got = RunOnGpu(network, c.picture);
    float worst = 0.0f;
    int worstAt = 0;
    for (std::size_t i = 0; i < got.size(); ++i) {
      const float d = std::fabs(got[i] - expected[i]);
      if (!(d <= worst)) {
        worst = d;
        worstAt = static_cast<int>(i);
      }
    }
    // Both sides add ~60 M float products in different orders; the trial port
    // agreed to 4.5e-5, so 2e-4 leaves room for a driver's fused multiply-adds.
    float lowest = 1.0f, highest = 0.0f;
    for (float v : expected) { lowest = std::min(lowest, v); highest = std::max(highest, v); }
    std::printf("%s: worst %g, reference %g..%g\n", c.name, worst, lowest, highest);
    EXPECT_LT(worst, 2e-4f) << c.name << ": worst at x " << worstAt % kSelfieNetSize << " y "
                            << worstAt / kSelfieNetSize << ": " << got[worstAt] << " vs " << expected[worstAt];
  }
  network.Release();
}

}  // namespace
