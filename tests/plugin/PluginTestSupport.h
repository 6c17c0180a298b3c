// Shared set-up for tests that drive a plugin library through plugMain in a
// headless GL context.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "tools/kyxhost/lib/ContextState.h"
#include "tools/kyxhost/lib/GlContext.h"
#include "tools/kyxhost/lib/HostFramebuffer.h"
#include "tools/kyxhost/lib/Image.h"
#include "tools/kyxhost/lib/InputTexture.h"
#include "tools/kyxhost/lib/PluginInstance.h"
#include "tools/kyxhost/lib/PluginLibrary.h"

namespace kyxtest {

// One context and one loaded library for the whole test suite.
class PluginTest : public ::testing::Test {
 protected:
  // Creates the context before loading the library, and release() hands both to the raw statics
  // that TearDownTestSuite deletes. ASSERT_NE only returns from this function, so a failed context
  // leaves library_ null and no library is loaded.
  static void SetUpTestSuite() {
    std::string error;
    context_ = kyxhost::GlContext::Create(&error).release();
    ASSERT_NE(context_, nullptr) << error;
    library_ = kyxhost::PluginLibrary::Load(KYX_MOONPEARL_PLUGIN, &error).release();
    ASSERT_NE(library_, nullptr) << error;
  }
  // Deletes in reverse order of creation, the library before the context, and nulls both so a
  // later suite starts from nothing.
  static void TearDownTestSuite() {
    delete library_;
    library_ = nullptr;
    delete context_;
    context_ = nullptr;
  }
  // Each test makes the shared context current first, because GL calls act on whichever context is
  // current on the thread.
  void SetUp() override { context_->MakeCurrent(); }

  // The viewport starts at the origin and spans width x height. EXPECT_NE is used because a
  // function returning a value cannot use ASSERT, so on failure the caller receives null and must
  // check it.
  static std::unique_ptr<kyxhost::PluginInstance> Instantiate(int width, int height) {
    std::string error;
    auto instance = kyxhost::PluginInstance::Create(
        *library_, ffgl::FFGLViewportStruct{0, 0, static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)},
        &error);
    EXPECT_NE(instance, nullptr) << error;
    return instance;
  }

  static kyxhost::GlContext* context_;
  static kyxhost::PluginLibrary* library_;
};

// Every pixel gets the same four bytes, stored in the order r, g, b, a.
inline kyxhost::Image Uniform(int w, int h, std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
  kyxhost::Image image(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      std::uint8_t* p = image.Pixel(x, y);
      p[0] = r;
      p[1] = g;
      p[2] = b;
      p[3] = a;
    }
  return image;
}

// An opaque picture with structure in every direction, so refraction and swirl
// show.
inline kyxhost::Image Pattern(int w, int h) {
  kyxhost::Image image(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      std::uint8_t* p = image.Pixel(x, y);
      // Red runs from 0 at x = 0 to 255 at x = w-1, and green does the same along y. For example,
      // w = 256 and x = 128 give 255*128/255 = 128. Both w and h must be at least 2. Blue is a
      // checkerboard of 6x6 cells alternating 220 and 40.
      p[0] = static_cast<std::uint8_t>(255 * x / (w - 1));
      p[1] = static_cast<std::uint8_t>(255 * y / (h - 1));
      p[2] = ((x / 6 + y / 6) % 2) ? 220 : 40;
      p[3] = 255;
    }
  return image;
}

// Returns the largest absolute difference over all four channels in the half-open box [x0,x1) x
// [y0,y1), or 0 when the box is empty.
inline int MaxChannelDifference(const kyxhost::Image& a, const kyxhost::Image& b, int x0, int y0, int x1, int y1) {
  int worst = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x)
      for (int c = 0; c < 4; ++c) {
        const int d = std::abs(int(a.Pixel(x, y)[c]) - int(b.Pixel(x, y)[c]));
        worst = std::max(worst, d);
      }
  return worst;
}

}  // namespace kyxtest
