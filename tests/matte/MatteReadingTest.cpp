// Kyx Matte's matte view through its real library, against a processor reading
// of the whole path written from its definition: the picture resized to 256×256
// by area averaging, the network evaluated from its file, the probability
// enlarged bilinearly (half-pixel centres, clamped at the edges) to the
// picture. "Whole Picture" is compared pixel for pixel; "Follow Person" must
// look closer at a small person than the whole picture does, and so see them
// more surely.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "models/SelfieNetReference.h"
#include "tools/kyxhost/lib/GlContext.h"
#include "tools/kyxhost/lib/HostFramebuffer.h"
#include "tools/kyxhost/lib/Image.h"
#include "tools/kyxhost/lib/InputTexture.h"
#include "tools/kyxhost/lib/PluginInstance.h"
#include "tools/kyxhost/lib/PluginLibrary.h"

namespace {

using kyxmodel::kSelfieNetSize;

// An opaque picture, rows bottom-up as GL stores them: a warm figure (a head
// over a body) of `size` pixels high with its centre at (cx, cy) from the
// top-left, over a cool graded backdrop.
kyxhost::Image FigurePicture(int w, int h, double cx, double cy, double size) {
  kyxhost::Image image(w, h);
  for (int row = 0; row < h; ++row)
    for (int x = 0; x < w; ++x) {
      const double y = row;  // from the top
      const double hx = (x - cx) / (0.22 * size), hy = (y - (cy - 0.45 * size)) / (0.27 * size);
      const double bx = (x - cx) / (0.55 * size), by = (y - (cy + 0.5 * size)) / (0.63 * size);
      const bool person = hx * hx + hy * hy < 1.0 || (bx * bx + by * by < 1.0 && y > cy - 0.2 * size);
      std::uint8_t* p = image.Pixel(x, h - 1 - row);
      p[0] = person ? 217 : std::uint8_t(40 + 60 * x / w);
      p[1] = person ? 153 : 90;
      p[2] = person ? 115 : std::uint8_t(120 + 80 * row / h);
      p[3] = 255;
    }
  return image;
}

// Area averaging to 256×256, straight colour in 0..1, row 0 at the top.
std::vector<float> AreaAverage(const kyxhost::Image& picture) {
  const int w = picture.width, h = picture.height;
  std::vector<float> out(kSelfieNetSize * kSelfieNetSize * 3);
  for (int oy = 0; oy < kSelfieNetSize; ++oy)
    for (int ox = 0; ox < kSelfieNetSize; ++ox) {
      // The output pixel's box in picture pixels, y from the top.
      const double x0 = double(ox) * w / kSelfieNetSize, x1 = double(ox + 1) * w / kSelfieNetSize;
      const double y0 = double(oy) * h / kSelfieNetSize, y1 = double(oy + 1) * h / kSelfieNetSize;
      double sum[4] = {0, 0, 0, 0};
      for (int y = int(std::floor(y0)); y < y1; ++y) {
        const double wy = std::min(y1, y + 1.0) - std::max(y0, double(y));
        for (int x = int(std::floor(x0)); x < x1; ++x) {
          const double wx = std::min(x1, x + 1.0) - std::max(x0, double(x));
          const std::uint8_t* p = picture.Pixel(x, h - 1 - y);
          for (int k = 0; k < 4; ++k) sum[k] += wx * wy * p[k] / 255.0;
        }
      }
      for (int k = 0; k < 3; ++k) out[(oy * kSelfieNetSize + ox) * 3 + k] = float(sum[k] / sum[3]);
    }
  return out;
}

// The 256×256 probability (row 0 at the top) enlarged to w × h, rows bottom-up.
std::vector<float> Enlarge(const std::vector<float>& matte, int w, int h) {
  std::vector<float> out(std::size_t(w) * h);
  auto at = [&](int x, int y) {
    x = std::clamp(x, 0, kSelfieNetSize - 1);
    y = std::clamp(y, 0, kSelfieNetSize - 1);
    return matte[std::size_t(y) * kSelfieNetSize + x];
  };
  for (int row = 0; row < h; ++row)
    for (int x = 0; x < w; ++x) {
      const double u = (x + 0.5) / w * kSelfieNetSize - 0.5;
      const double v = (h - 1 - row + 0.5) / h * kSelfieNetSize - 0.5;  // from the top
      const int x0 = int(std::floor(u)), y0 = int(std::floor(v));
      const double fx = u - x0, fy = v - y0;
      out[std::size_t(row) * w + x] =
          float((at(x0, y0) * (1 - fx) + at(x0 + 1, y0) * fx) * (1 - fy) +
                (at(x0, y0 + 1) * (1 - fx) + at(x0 + 1, y0 + 1) * fx) * fy);
    }
  return out;
}

class MatteReadingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    context_ = kyxhost::GlContext::Create(&error);
    ASSERT_NE(context_, nullptr) << error;
    library_ = kyxhost::PluginLibrary::Load(KYX_MATTE_PLUGIN, &error);
    ASSERT_NE(library_, nullptr) << error;
    std::ifstream in(KYX_SELFIE_MODEL_PATH, std::ios::binary);
    model_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    ASSERT_FALSE(model_.empty());
  }

  // The matte view of `frames` frames at 30 per second; the last frame's grey, rows bottom-up.
  std::vector<float> MatteView(const kyxhost::Image& picture, float framing, int frames) {
    const int w = picture.width, h = picture.height;
    std::string error;
    auto instance = kyxhost::PluginInstance::Create(*library_, {0, 0, std::uint32_t(w), std::uint32_t(h)}, &error);
    EXPECT_NE(instance, nullptr) << error;
    if (!instance) return {};
    EXPECT_EQ(instance->SetParameter("Framing", framing), ffgl::kSuccess);
    EXPECT_EQ(instance->SetParameter("View", 1.0f), ffgl::kSuccess);
    kyxhost::HostFramebuffer target(w, h);
    kyxhost::InputTexture input(picture);
    for (int i = 0; i < frames; ++i) {
      instance->SetTime(i / 30.0);
      EXPECT_EQ(instance->Process(target, input), ffgl::kSuccess);
    }
    const kyxhost::Image out = target.ReadImage();
    std::vector<float> grey(std::size_t(w) * h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const std::uint8_t* p = out.Pixel(x, y);
        EXPECT_EQ(p[3], 255) << "the matte view is opaque";
        grey[std::size_t(y) * w + x] = p[0] / 255.0f;
      }
    return grey;
  }

  std::unique_ptr<kyxhost::GlContext> context_;
  std::unique_ptr<kyxhost::PluginLibrary> library_;
  std::vector<uint8_t> model_;
};

TEST_F(MatteReadingTest, WholePictureIsTheNetworkOnTheAreaAveragedPicture) {
  struct Case {
    const char* name;
    int w, h;
    double cx, cy, size;
  };
  // Wider than high, higher than wide, and smaller than the network's input.
  const Case cases[] = {{"landscape", 320, 180, 170, 80, 110},
                        {"portrait", 150, 270, 70, 140, 180},
                        {"small", 120, 96, 60, 45, 70}};
  double highestOfAll = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const kyxhost::Image picture = FigurePicture(c.w, c.h, c.cx, c.cy, c.size);
    std::vector<float> probability;
    std::string error;
    ASSERT_TRUE(kyxmodel::RunSelfieReference(model_, AreaAverage(picture), probability, error)) << error;
    const std::vector<float> expected = Enlarge(probability, c.w, c.h);
    const std::vector<float> got = MatteView(picture, 0.0f, 2);
    ASSERT_EQ(got.size(), expected.size());
    double worst = 0, sum = 0, highest = 0;
    for (std::size_t i = 0; i < got.size(); ++i) {
      const double d = std::fabs(got[i] - expected[i]);
      worst = std::max(worst, d);
      sum += d;
      highest = std::max(highest, double(expected[i]));
    }
    // 8-bit output (half a step) plus the network's float error and the
    // texture filter's weights.
    EXPECT_LT(worst, 1.5 / 255.0);
    EXPECT_LT(sum / got.size(), 0.35 / 255.0);
    highestOfAll = std::max(highestOfAll, highest);
  }
  EXPECT_GT(highestOfAll, 0.9) << "the fixtures show somebody";
}

TEST_F(MatteReadingTest, FollowPersonSeesASmallPersonMoreSurelyThanTheWholePicture) {
  // A person a fifth of the picture's height in a wide shot.
  const int w = 640, h = 360;
  const double cx = 470, cy = 230, size = 72;
  const kyxhost::Image picture = FigurePicture(w, h, cx, cy, size);
  const std::vector<float> whole = MatteView(picture, 0.0f, 2);
  const std::vector<float> follow = MatteView(picture, 1.0f, 12);
  ASSERT_EQ(whole.size(), follow.size());
  // The mean probability inside the figure's core and far from it.
  auto inside = [&](const std::vector<float>& m) {
    double sum = 0;
    int n = 0;
    for (int y = int(cy - 0.1 * size); y < int(cy + 0.6 * size); ++y)
      for (int x = int(cx - 0.2 * size); x < int(cx + 0.2 * size); ++x, ++n) sum += m[std::size_t(h - 1 - y) * w + x];
    return sum / n;
  };
  auto far = [&](const std::vector<float>& m) {
    double sum = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < 200; ++x) sum += m[std::size_t(y) * w + x];
    return sum / (200.0 * h);
  };
  std::printf("inside: whole %.3f, follow %.3f; far: whole %.3f, follow %.3f\n", inside(whole), inside(follow),
              far(whole), far(follow));
  EXPECT_GT(inside(follow), inside(whole) + 0.2);
  EXPECT_LT(far(follow), 0.02);
}

// Cut Out is the picture premultiplied by the matte the Matte view shows, with
// the picture's texel under each pixel, wherever the host puts its viewport and
// however large it allocated the input texture.
TEST_F(MatteReadingTest, TheCutOutIsThePictureTimesItsMatteWhereverTheHostPutsIt) {
  struct Case {
    const char* name;
    int hardwareWidth, hardwareHeight;  // 0: the picture's
    int viewportX, viewportY;           // inside a framebuffer larger by twice this
  };
  const Case cases[] = {{"texture of the picture's size", 0, 0, 0, 0},
                        {"texture allocated larger than the picture", 320 + 24, 180 + 10, 0, 0},
                        {"viewport inside a larger framebuffer", 0, 0, 9, 5}};
  const int w = 320, h = 180;
  const kyxhost::Image picture = FigurePicture(w, h, 170, 80, 110);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    auto instance = kyxhost::PluginInstance::Create(
        *library_, {std::uint32_t(c.viewportX), std::uint32_t(c.viewportY), std::uint32_t(w), std::uint32_t(h)},
        &error);
    ASSERT_NE(instance, nullptr) << error;
    ASSERT_EQ(instance->SetParameter("Framing", 0.0f), ffgl::kSuccess);
    kyxhost::InputTexture input(picture, c.hardwareWidth, c.hardwareHeight);
    kyxhost::HostFramebuffer target(w + 2 * c.viewportX, h + 2 * c.viewportY);
    ASSERT_EQ(instance->SetParameter("View", 1.0f), ffgl::kSuccess);
    ASSERT_EQ(instance->Process(target, input), ffgl::kSuccess);
    const kyxhost::Image matte = target.ReadImage();
    ASSERT_EQ(instance->SetParameter("View", 0.0f), ffgl::kSuccess);
    ASSERT_EQ(instance->Process(target, input), ffgl::kSuccess);
    const kyxhost::Image cut = target.ReadImage();
    int wrong = 0, person = 0, backdrop = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const double m = matte.Pixel(x + c.viewportX, y + c.viewportY)[0] / 255.0;
        person += m > 0.5;
        backdrop += m < 0.1;
        const std::uint8_t* in = picture.Pixel(x, y);
        const std::uint8_t* got = cut.Pixel(x + c.viewportX, y + c.viewportY);
        // The matte view is rounded to 8 bits: half a step of m, then the cut's own rounding.
        for (int k = 0; k < 4; ++k)
          if (std::fabs(got[k] - in[k] * m) > in[k] * 0.5 / 255.0 + 0.51) {
            ++wrong;
            break;
          }
      }
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(person, w * h / 100) << "the figure is found";
    EXPECT_GT(backdrop, w * h / 4) << "the backdrop is cut away";
  }
}

}  // namespace
