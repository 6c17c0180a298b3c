// Drives the memory fixture effect through the real plugMain in-process: one
// instance, a float host framebuffer to read the main program's output
// exactly, and a solid-colour input that each frame may change.
#pragma once

#include <GL/glew.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "ffgl/FFGL.h"
#include "fixtures/MemoryEffect.h"
#include "framework/FXBase.h"
#include "support/FrameworkGl.h"
#include "tools/kyxhost/lib/GlContext.h"
#include "tools/kyxhost/lib/HostFramebuffer.h"
#include "tools/kyxhost/lib/Image.h"
#include "tools/kyxhost/lib/InputTexture.h"

extern "C" ffgl::FFMixed plugMain(ffgl::FFUInt32 functionCode, ffgl::FFMixed inputValue, void* instanceID);

namespace kyxtest {

using Rgba = std::array<float, 4>;

// An 8-bit opaque colour, as the input texture holds it.
struct Colour8 {
  std::uint8_t r, g, b;
  Rgba AsFloat() const { return {r / 255.0f, g / 255.0f, b / 255.0f, 1.0f}; }
};

inline kyxhost::Image Solid(int w, int h, Colour8 c) {
  kyxhost::Image image(w, h);
  for (std::size_t i = 0; i < image.rgba.size(); i += 4) {
    image.rgba[i] = c.r;
    image.rgba[i + 1] = c.g;
    image.rgba[i + 2] = c.b;
    image.rgba[i + 3] = 255;
  }
  return image;
}

// A distinct colour per index, so a frame's capture can be recognised.
inline Colour8 Numbered(int i) {
  return {std::uint8_t(20 + 23 * i), std::uint8_t(200 - 17 * i), std::uint8_t(60 + 41 * (i % 5))};
}

inline Rgba CentreOf(const kyxhost::FloatImage& image) {
  const float* p = image.Pixel(image.width / 2, image.height / 2);
  return {p[0], p[1], p[2], p[3]};
}


inline Rgba CentreOf(const ffglex::FFGLFBO& target) { return CentreOf(ReadTexture(target)); }

// True when every texel of the target holds the same value.
inline bool AllTexelsEqual(const kyxhost::FloatImage& image) {
  for (std::size_t i = 4; i < image.rgba.size(); ++i)
    if (image.rgba[i] != image.rgba[i % 4]) return false;
  return true;
}

// All four channels within `tolerance`; use as EXPECT_TRUE(RgbaNear(...)).
inline ::testing::AssertionResult RgbaNear(const Rgba& actual, const Rgba& expected, float tolerance) {
  for (int c = 0; c < 4; ++c)
    if (!(std::fabs(actual[c] - expected[c]) <= tolerance))
      return ::testing::AssertionFailure() << "(" << actual[0] << ", " << actual[1] << ", " << actual[2] << ", "
                                           << actual[3] << ") differs from (" << expected[0] << ", " << expected[1]
                                           << ", " << expected[2] << ", " << expected[3] << ") in channel " << c;
  return ::testing::AssertionSuccess();
}

class MemoryRig {
 public:
  // Instantiates the fixture with the options in MemoryEffectSettings().
  MemoryRig(int width, int height)
      : viewport_{0, 0, std::uint32_t(width), std::uint32_t(height)},
        target_(std::make_unique<kyxhost::HostFramebuffer>(width, height, GL_RGBA32F)),
        input_(std::make_unique<kyxhost::InputTexture>(Solid(width, height, {0, 0, 0}))) {
    handle_ = plugMain(ffgl::FF_INSTANTIATE_GL, ffgl::MixedPointer(&viewport_), nullptr).PointerValue;
  }
  ~MemoryRig() {
    if (Valid()) plugMain(ffgl::FF_DEINSTANTIATE_GL, ffgl::MixedUInt(0), handle_);
  }
  MemoryRig(const MemoryRig&) = delete;
  MemoryRig& operator=(const MemoryRig&) = delete;

  bool Valid() const {
    return handle_ != nullptr && handle_ != reinterpret_cast<void*>(std::uintptr_t(0xFFFFFFFFu));
  }
  kyx::FXBase& Effect() const { return *static_cast<kyx::FXBase*>(static_cast<CFFGLPlugin*>(handle_)); }
  const kyx::EffectMemoryStage& Memory() const { return Effect().Stages().memory; }

  // Sets a parameter found by name in this instance's own list.
  void Set(const char* name, float value) {
    const std::uint32_t count = plugMain(ffgl::FF_GET_NUM_PARAMETERS, ffgl::MixedUInt(0), handle_).UIntValue;
    for (std::uint32_t i = 0; i < count; ++i) {
      auto* text = static_cast<const char*>(plugMain(ffgl::FF_GET_PARAMETER_NAME, ffgl::MixedUInt(i), handle_).PointerValue);
      if (text && std::strcmp(text, name) == 0) {
        std::uint32_t bits;
        std::memcpy(&bits, &value, 4);
        ffgl::SetParameterStruct request{i, ffgl::MixedUInt(bits)};
        plugMain(ffgl::FF_SET_PARAMETER, ffgl::MixedPointer(&request), handle_);
        return;
      }
    }
    ADD_FAILURE() << "no parameter " << name;
  }

  void SetBeatInfo(float bpm, float barPhase) {
    ffgl::SetBeatinfoStruct beat{bpm, barPhase};
    plugMain(ffgl::FF_SET_BEAT_INFO, ffgl::MixedPointer(&beat), handle_);
  }

  // The host resizes: new viewport, new host framebuffer and input.
  void Resize(int width, int height) {
    viewport_ = {0, 0, std::uint32_t(width), std::uint32_t(height)};
    plugMain(ffgl::FF_RESIZE, ffgl::MixedPointer(&viewport_), handle_);
    target_ = std::make_unique<kyxhost::HostFramebuffer>(width, height, GL_RGBA32F);
    input_ = std::make_unique<kyxhost::InputTexture>(Solid(width, height, {0, 0, 0}));
  }

  // One frame at host time `seconds` with a solid input of colour `c`.
  ffgl::FFResult Frame(double seconds, Colour8 c = {0, 0, 0}) {
    input_->Upload(Solid(int(viewport_.width), int(viewport_.height), c));
    plugMain(ffgl::FF_SET_TIME, ffgl::MixedPointer(&seconds), handle_);
    target_->Bind();
    glViewport(0, 0, GLsizei(viewport_.width), GLsizei(viewport_.height));
    ffgl::FFGLTextureStruct texture = *input_->Record();
    ffgl::FFGLTextureStruct* list[1] = {&texture};
    ffgl::ProcessOpenGLStruct record{1, list, target_->Name()};
    return plugMain(ffgl::FF_PROCESS_OPENGL, ffgl::MixedPointer(&record), handle_).UIntValue;
  }

  // The main program's output at the centre after a frame that shows `show`.
  Rgba Shown(int show, double seconds, Colour8 c = {0, 0, 0}) {
    Set("Show", float(show));
    EXPECT_EQ(Frame(seconds, c), ffgl::kSuccess);
    return CentreOf(target_->ReadFloatImage());
  }

  const kyxhost::HostFramebuffer& Target() const { return *target_; }

 private:
  ffgl::FFGLViewportStruct viewport_;
  std::unique_ptr<kyxhost::HostFramebuffer> target_;
  std::unique_ptr<kyxhost::InputTexture> input_;
  void* handle_ = nullptr;
};

// Every GL test: its own context and default fixture options.
class MemoryGlTest : public GlContextTest {
 protected:
  void SetUp() override {
    GlContextTest::SetUp();
    MemoryEffectSettings() = MemoryEffectOptions{};
  }
  void TearDown() override { MemoryEffectSettings() = MemoryEffectOptions{}; }
};

}  // namespace kyxtest
