// The framebuffer a host renders a plugin into: a framebuffer object (never
// name 0) with one colour texture. Needs the owning GL context current for
// every call, construction and destruction included.
#pragma once

#include <cstdint>

#include "tools/kyxhost/lib/Image.h"

namespace kyxhost {

class HostFramebuffer {
 public:
  // Hosts hand plugins RGBA8; `internalFormat` (a GL enum such as GL_RGBA16F)
  // is there for tests that want more range or precision.
  HostFramebuffer(int width, int height, std::uint32_t internalFormat = 0x8058 /* GL_RGBA8 */);
  ~HostFramebuffer();
  HostFramebuffer(HostFramebuffer&& other) noexcept;
  HostFramebuffer& operator=(HostFramebuffer&& other) noexcept;
  HostFramebuffer(const HostFramebuffer&) = delete;
  HostFramebuffer& operator=(const HostFramebuffer&) = delete;

  bool Complete() const;  // the framebuffer object is complete
  std::uint32_t Name() const { return framebuffer_; }
  std::uint32_t ColorTexture() const { return texture_; }
  int Width() const { return width_; }
  int Height() const { return height_; }

  // Binds the framebuffer for drawing and reading and sets the viewport to
  // all of it, as a host does before a process call. Not restored.
  void Bind() const;
  // Fills it with one colour (components 0..1); every other binding and the
  // viewport are restored, the clear colour is not.
  void Clear(float r, float g, float b, float a) const;
  // Reads the colour texture back; bindings and pack state are restored.
  Image ReadImage() const;
  // The same into *out, reusing its buffer when it is large enough.
  void ReadImage(Image* out) const;
  FloatImage ReadFloatImage() const;

 private:
  void ReadPixels(std::uint32_t type, void* out) const;

  std::uint32_t framebuffer_ = 0;
  std::uint32_t texture_ = 0;
  int width_ = 0;
  int height_ = 0;
};

}  // namespace kyxhost
