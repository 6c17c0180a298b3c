// A host's input texture: the picture a host hands to a plugin's process call,
// with the FFGL texture record that describes it. Needs the owning GL context
// current for construction, Upload and destruction.
#pragma once

#include <cstdint>
#include <memory>

#include "ffgl/FFGL.h"
#include "tools/kyxhost/lib/Image.h"

namespace kyxhost {

class InputTexture {
 public:
  // RGBA8 texture holding `picture` (bottom-up rows, normally premultiplied)
  // in its lower-left corner. The hardware (allocated) size defaults to the
  // picture's; a larger one makes maxUV = picture / hardware < 1 for the
  // plugin, and the texels outside the picture are opaque magenta
  // (255, 0, 255, 255) so that any read past maxUV shows.
  explicit InputTexture(const Image& picture, int hardwareWidth = 0, int hardwareHeight = 0);
  // The same with an RGBA32F texture, for inputs finer than 8 bits.
  explicit InputTexture(const FloatImage& picture, int hardwareWidth = 0, int hardwareHeight = 0);
  ~InputTexture();
  InputTexture(InputTexture&& other) noexcept;
  InputTexture& operator=(InputTexture&& other) noexcept;
  InputTexture(const InputTexture&) = delete;
  InputTexture& operator=(const InputTexture&) = delete;

  // Replaces the picture; it must have the size and kind (8-bit or float) the
  // texture was made with, else nothing happens and the answer is false.
  bool Upload(const Image& picture);
  bool Upload(const FloatImage& picture);

  std::uint32_t Name() const { return record_.Handle; }
  int Width() const { return static_cast<int>(record_.Width); }
  int Height() const { return static_cast<int>(record_.Height); }
  // The record a host puts in ProcessOpenGLStruct::inputTextures. It is the
  // texture's own, so the pointer stays valid as long as the texture lives.
  ffgl::FFGLTextureStruct* Record() { return &record_; }
  const ffgl::FFGLTextureStruct* Record() const { return &record_; }

 private:
  void Allocate(bool isFloat, int width, int height, int hardwareWidth, int hardwareHeight);

  ffgl::FFGLTextureStruct record_{};
  bool isFloat_ = false;
};

// A stream of pictures into one texture: `picture` is uploaded into
// `texture`, which is made anew only when there is none yet or the size changed.
void UploadPicture(std::unique_ptr<InputTexture>& texture, const Image& picture);

}  // namespace kyxhost
