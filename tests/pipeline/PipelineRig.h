// An instance of the real plugin driven frame by frame the way a host drives
// it, with the host time advancing by a chosen step, plus the small pictures
// and field read-outs the pipeline tests share.
#pragma once

#include <gtest/gtest.h>

#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

#include "plugin/InProcessPlugin.h"
#include "tools/kyxhost/lib/ContextState.h"
#include "tools/kyxhost/lib/GlContext.h"
#include "tools/kyxhost/lib/HostFramebuffer.h"
#include "tools/kyxhost/lib/Image.h"
#include "tools/kyxhost/lib/InputTexture.h"

namespace kyxtest {

// A fresh headless context for every test.
using PipelineTest = GlContextTest;

// One instance with its own host framebuffer and input texture.
class Rig {
 public:
  template <typename Picture>
  Rig(int width, int height, const Picture& first)
      : instance(width, height), target(width, height), input(first), viewport{0, 0, std::uint32_t(width), std::uint32_t(height)} {}

  // One frame `step` seconds of host time after the previous one.
  ffgl::FFResult Frame(double step = 1.0 / 60.0) { return FrameInto(target, step); }
  ffgl::FFResult FrameInto(const kyxhost::HostFramebuffer& into, double step = 1.0 / 60.0) {
    return FrameAt(time + step, into);
  }
  // One frame at host time `seconds`.
  ffgl::FFResult FrameAt(double seconds) { return FrameAt(seconds, target); }
  // Every call, failed or not, must hand the context back as the host gave it.
  ffgl::FFResult FrameAt(double seconds, const kyxhost::HostFramebuffer& into) {
    time = seconds;
    instance.SetTime(time);
    const ffgl::FFResult result = instance.Process(into, input);
    const auto deviations = kyxhost::CheckContextState(kyxhost::HostStateFor(into, viewport));
    EXPECT_TRUE(deviations.empty()) << kyxhost::JoinDeviations(deviations);
    return result;
  }
  // FF_RESIZE: the viewport the host reports and draws with from now on.
  void Resize(int width, int height) {
    viewport = {0, 0, std::uint32_t(width), std::uint32_t(height)};
    instance.Resize(width, height);
  }
  // `count` frames at the same step; false when any of them failed.
  bool Frames(int count, double step = 1.0 / 60.0) {
    bool ok = true;
    for (int i = 0; i < count; ++i) ok = Frame(step) == ffgl::kSuccess && ok;
    return ok;
  }

  template <typename Picture>
  void Show(const Picture& picture) {
    ASSERT_TRUE(input.Upload(picture));
  }

  const kyx::FrameStages& Stages() const { return instance.Stages(); }
  void Set(const char* name, float value) {
    ASSERT_GE(InProcessInstance::IndexOf(name), 0) << name;
    instance.Set(name, value);
  }

  InProcessInstance instance;
  kyxhost::HostFramebuffer target;
  kyxhost::InputTexture input;
  ffgl::FFGLViewportStruct viewport;
  double time = 0.0;
};

// A float uniform of the main program as the last frame left it.
inline void MainUniform(const Rig& rig, const char* name, float* out) {
  ffglex::FFGLShader& main = rig.instance.Effect().MainShader();
  const GLint location = glGetUniformLocation(main.GetGLID(), name);
  ASSERT_GE(location, 0) << name;
  glGetUniformfv(main.GetGLID(), location, out);
}

// Premultiplied 8-bit pictures.
inline kyxhost::Image Uniform(int w, int h, int r, int g, int b, int a) {
  kyxhost::Image image(w, h);
  for (std::size_t i = 0; i < image.rgba.size(); i += 4) {
    image.rgba[i] = std::uint8_t(r);
    image.rgba[i + 1] = std::uint8_t(g);
    image.rgba[i + 2] = std::uint8_t(b);
    image.rgba[i + 3] = std::uint8_t(a);
  }
  return image;
}

// A uniform grey of the given alpha: colour at half the alpha, so the
// straight colour is 0.5 whatever the alpha.
inline kyxhost::Image GreyOfAlpha(int w, int h, int alpha) { return Uniform(w, h, alpha / 2, alpha / 2, alpha / 2, alpha); }

// An opaque grey block on transparent black; its sides may fall between
// pixels (coverage-weighted), so it can move by fractions of a pixel.
inline kyxhost::FloatImage Block(int w, int h, double x0, double y0, double bw, double bh, float grey = 0.6f) {
  kyxhost::FloatImage image(w, h);
  auto cover = [](double p, double lo, double hi) { return std::clamp(std::min(p + 1.0, hi) - std::max(p, lo), 0.0, 1.0); };
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const float a = float(cover(x, x0, x0 + bw) * cover(y, y0, y0 + bh));
      float* p = image.Pixel(x, y);
      p[0] = p[1] = p[2] = grey * a;
      p[3] = a;
    }
  return image;
}

// The premultiplied luma the mask pass stores in a.
inline double PremultipliedLuma(int r, int g, int b) { return (0.299 * r + 0.587 * g + 0.114 * b) / 255.0; }

// Largest |channel| over a float image.
inline float MaxAbs(const kyxhost::FloatImage& image, int channel) {
  float worst = 0.0f;
  for (std::size_t i = channel; i < image.rgba.size(); i += 4) worst = std::max(worst, std::fabs(image.rgba[i]));
  return worst;
}

// Mean of a channel over a rectangle [x0, x1) × [y0, y1).
inline double Mean(const kyxhost::FloatImage& image, int channel, int x0, int y0, int x1, int y1) {
  double sum = 0.0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) sum += image.Pixel(x, y)[channel];
  return sum / double((x1 - x0) * (y1 - y0));
}

// Bilinear sample of a texture read back as floats, with edge clamping, at
// texture coordinate (u, v): what GL_LINEAR gives.
inline void Bilinear(const kyxhost::FloatImage& image, double u, double v, float out[4]) {
  const double x = u * image.width - 0.5, y = v * image.height - 0.5;
  const int x0 = int(std::floor(x)), y0 = int(std::floor(y));
  const double fx = x - x0, fy = y - y0;
  auto at = [&](int xi, int yi) {
    return image.Pixel(std::clamp(xi, 0, image.width - 1), std::clamp(yi, 0, image.height - 1));
  };
  for (int c = 0; c < 4; ++c)
    out[c] = float((1 - fy) * ((1 - fx) * at(x0, y0)[c] + fx * at(x0 + 1, y0)[c]) +
                   fy * ((1 - fx) * at(x0, y0 + 1)[c] + fx * at(x0 + 1, y0 + 1)[c]));
}

}  // namespace kyxtest
