/*
 * Wraps a GL texture together with the FFGL record that describes it to a plugin. A constructor
 * allocates the texture at the hardware size filled with opaque magenta, then uploads the picture
 * into its lower-left corner. Upload later replaces the picture when the kind and size match.
 * ScopedUnpackState surrounds every GL step so that bindings and unpack state return to what they
 * were. A handle of 0 in the record means there is no texture, which is what a moved-from object
 * holds.
 */
#include "tools/kyxhost/lib/InputTexture.h"

#include "ffgl/GlApi.h"

#include <utility>
#include <vector>

namespace kyxhost {
namespace {

// Host helpers run between plugin calls, where the context must look exactly
// as the plugin left it, so every binding touched here is put back.
class ScopedUnpackState {
 public:
  // Switches to unit 0 before reading the 2D binding, so the binding saved and later restored is
  // unit 0's. The destructor undoes the steps in reverse order.
  ScopedUnpackState() {
    glGetIntegerv(GL_ACTIVE_TEXTURE, &activeUnit_);
    glActiveTexture(GL_TEXTURE0);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture_);
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment_);
    glGetIntegerv(GL_UNPACK_ROW_LENGTH, &rowLength_);
    glGetIntegerv(GL_PIXEL_UNPACK_BUFFER_BINDING, &unpackBuffer_);
    // Alignment 1 and row length 0 read the source rows tightly packed: width 3 is 12 bytes per
    // row. Unbinding the unpack buffer makes the data pointer client memory.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
  }
  ~ScopedUnpackState() {
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, static_cast<GLuint>(unpackBuffer_));
    glPixelStorei(GL_UNPACK_ROW_LENGTH, rowLength_);
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment_);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture_));
    glActiveTexture(static_cast<GLenum>(activeUnit_));
  }

 private:
  GLint activeUnit_ = GL_TEXTURE0, texture_ = 0, alignment_ = 4, rowLength_ = 0, unpackBuffer_ = 0;
};

}  // namespace

InputTexture::InputTexture(const Image& picture, int hardwareWidth, int hardwareHeight) {
  // The picture size equals the record's size here, so this Upload passes its checks.
  Allocate(false, picture.width, picture.height, hardwareWidth, hardwareHeight);
  Upload(picture);
}

InputTexture::InputTexture(const FloatImage& picture, int hardwareWidth, int hardwareHeight) {
  Allocate(true, picture.width, picture.height, hardwareWidth, hardwareHeight);
  Upload(picture);
}

InputTexture::~InputTexture() {
  // glDeleteTextures takes a pointer, so the handle is copied into a GLuint first.
  if (record_.Handle) {
    GLuint name = record_.Handle;
    glDeleteTextures(1, &name);
  }
}

// exchange leaves other with an all-zero record, so its destructor deletes nothing.
InputTexture::InputTexture(InputTexture&& other) noexcept
    : record_(std::exchange(other.record_, ffgl::FFGLTextureStruct{})), isFloat_(other.isFloat_) {}

InputTexture& InputTexture::operator=(InputTexture&& other) noexcept {
  if (this != &other) {
    // Swapping gives this object's old texture to other, whose destructor frees it.
    std::swap(record_, other.record_);
    std::swap(isFloat_, other.isFloat_);
  }
  return *this;
}

void InputTexture::Allocate(bool isFloat, int width, int height, int hardwareWidth, int hardwareHeight) {
  isFloat_ = isFloat;
  // A hardware size of 0, or one smaller than the picture, becomes the picture's size. A 640x480
  // picture in 1024x512 gives a maxUV of 0.625 by 0.9375.
  if (hardwareWidth < width) hardwareWidth = width;
  if (hardwareHeight < height) hardwareHeight = height;
  ScopedUnpackState unpack;
  GLuint name = 0;
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  // The fill covers the whole allocated size, so every texel outside the picture is magenta.
  std::size_t texels = static_cast<std::size_t>(hardwareWidth) * hardwareHeight;
  if (isFloat) {
    std::vector<float> fill(texels * 4);
    for (std::size_t i = 0; i < texels; ++i) {
      fill[i * 4 + 0] = 1.0f, fill[i * 4 + 1] = 0.0f, fill[i * 4 + 2] = 1.0f, fill[i * 4 + 3] = 1.0f;
    }
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, hardwareWidth, hardwareHeight, 0, GL_RGBA, GL_FLOAT, fill.data());
  } else {
    std::vector<std::uint8_t> fill(texels * 4);
    for (std::size_t i = 0; i < texels; ++i) {
      fill[i * 4 + 0] = 255, fill[i * 4 + 1] = 0, fill[i * 4 + 2] = 255, fill[i * 4 + 3] = 255;
    }
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, hardwareWidth, hardwareHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 fill.data());
  }
  // Width and Height keep the picture's size, and the hardware fields keep the allocated size;
  // their ratio is the maxUV a plugin sees.
  record_.Width = static_cast<ffgl::FFUInt32>(width);
  record_.Height = static_cast<ffgl::FFUInt32>(height);
  record_.HardwareWidth = static_cast<ffgl::FFUInt32>(hardwareWidth);
  record_.HardwareHeight = static_cast<ffgl::FFUInt32>(hardwareHeight);
  record_.Handle = name;
}

bool InputTexture::Upload(const Image& picture) {
  // A missing texture, a float texture or a size other than the picture's leaves the texture
  // unchanged and returns false.
  if (!record_.Handle || isFloat_ || picture.width != Width() || picture.height != Height()) return false;
  ScopedUnpackState unpack;
  glBindTexture(GL_TEXTURE_2D, record_.Handle);
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, picture.width, picture.height, GL_RGBA, GL_UNSIGNED_BYTE,
                  picture.rgba.data());
  return true;
}

bool InputTexture::Upload(const FloatImage& picture) {
  // The float overload accepts only a float texture of the same size.
  if (!record_.Handle || !isFloat_ || picture.width != Width() || picture.height != Height()) return false;
  ScopedUnpackState unpack;
  glBindTexture(GL_TEXTURE_2D, record_.Handle);
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, picture.width, picture.height, GL_RGBA, GL_FLOAT, picture.rgba.data());
  return true;
}

void UploadPicture(std::unique_ptr<InputTexture>& texture, const Image& picture) {
  // A new texture is made at the picture's size when there is none or the size differs; otherwise
  // the existing one is refilled.
  if (!texture || texture->Width() != picture.width || texture->Height() != picture.height)
    texture = std::make_unique<InputTexture>(picture);
  else
    texture->Upload(picture);
}

}  // namespace kyxhost
