/*
 * Owns a framebuffer object with one colour texture attached at the requested size. Every member
 * that touches GL state saves it and puts it back, mostly through ScopedFramebufferBindings, so
 * the plugin finds the context as it left it; Bind alone changes the bindings on purpose. Moves
 * hand the two names over, and a name of 0 tells the destructor there is nothing to delete.
 */
#include "tools/kyxhost/lib/HostFramebuffer.h"

#include "ffgl/GlApi.h"

#include <utility>

namespace kyxhost {
namespace {

// Records the draw and read framebuffer bindings and the viewport when made, and restores all
// three when it goes out of scope.
class ScopedFramebufferBindings {
 public:
  ScopedFramebufferBindings() {
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw_);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read_);
    glGetIntegerv(GL_VIEWPORT, viewport_);
  }
  ~ScopedFramebufferBindings() {
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(draw_));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(read_));
    glViewport(viewport_[0], viewport_[1], viewport_[2], viewport_[3]);
  }

 private:
  GLint draw_ = 0, read_ = 0;
  GLint viewport_[4] = {0, 0, 0, 0};
};

}  // namespace

HostFramebuffer::HostFramebuffer(int width, int height, std::uint32_t internalFormat)
    : width_(width), height_(height) {
  // The texture is bound on unit 0, so both the active unit and unit 0's 2D binding are saved
  // first and restored after.
  GLint activeUnit = GL_TEXTURE0, previousTexture = 0;
  glGetIntegerv(GL_ACTIVE_TEXTURE, &activeUnit);
  glActiveTexture(GL_TEXTURE0);
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &previousTexture);
  glGenTextures(1, &texture_);
  glBindTexture(GL_TEXTURE_2D, texture_);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  // Null data leaves the contents undefined; GL_RGBA and GL_FLOAT only describe the absent source.
  glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(internalFormat), width, height, 0, GL_RGBA, GL_FLOAT, nullptr);
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previousTexture));
  glActiveTexture(static_cast<GLenum>(activeUnit));

  // The attachment needs the framebuffer bound; keep restores the caller's bindings when the
  // constructor returns.
  ScopedFramebufferBindings keep;
  glGenFramebuffers(1, &framebuffer_);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture_, 0);
}

HostFramebuffer::~HostFramebuffer() {
  if (framebuffer_) glDeleteFramebuffers(1, &framebuffer_);
  if (texture_) glDeleteTextures(1, &texture_);
}

HostFramebuffer::HostFramebuffer(HostFramebuffer&& other) noexcept
    : framebuffer_(std::exchange(other.framebuffer_, 0u)),
      texture_(std::exchange(other.texture_, 0u)),
      width_(other.width_),
      height_(other.height_) {}

// Swapping hands this object's old names to other, whose destructor then deletes them.
HostFramebuffer& HostFramebuffer::operator=(HostFramebuffer&& other) noexcept {
  if (this != &other) {
    std::swap(framebuffer_, other.framebuffer_);
    std::swap(texture_, other.texture_);
    std::swap(width_, other.width_);
    std::swap(height_, other.height_);
  }
  return *this;
}

// The status is queried on the bound framebuffer, so it is bound temporarily.
bool HostFramebuffer::Complete() const {
  if (!framebuffer_) return false;
  ScopedFramebufferBindings keep;
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

void HostFramebuffer::Bind() const {
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  glViewport(0, 0, width_, height_);
}

void HostFramebuffer::Clear(float r, float g, float b, float a) const {
  ScopedFramebufferBindings keep;
  // An enabled scissor test or a partial colour mask would limit glClear, so both are saved,
  // opened fully and put back after the clear.
  GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
  GLboolean mask[4] = {GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE};
  glGetBooleanv(GL_COLOR_WRITEMASK, mask);
  glDisable(GL_SCISSOR_TEST);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer_);
  glClearColor(r, g, b, a);
  glClear(GL_COLOR_BUFFER_BIT);
  glColorMask(mask[0], mask[1], mask[2], mask[3]);
  if (scissor) glEnable(GL_SCISSOR_TEST);
}

void HostFramebuffer::ReadPixels(std::uint32_t type, void* out) const {
  ScopedFramebufferBindings keep;
  GLint alignment = 4, packBuffer = 0, rowLength = 0;
  glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
  glGetIntegerv(GL_PACK_ROW_LENGTH, &rowLength);
  glGetIntegerv(GL_PIXEL_PACK_BUFFER_BINDING, &packBuffer);
  // Alignment 1 and row length 0 make the rows tightly packed: width 3 gives 12 bytes per row with
  // no padding. Unbinding the pack buffer makes out an address in client memory, not a buffer
  // offset.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glPixelStorei(GL_PACK_ROW_LENGTH, 0);
  glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
  glReadBuffer(GL_COLOR_ATTACHMENT0);
  glReadPixels(0, 0, width_, height_, GL_RGBA, type, out);
  glBindBuffer(GL_PIXEL_PACK_BUFFER, static_cast<GLuint>(packBuffer));
  glPixelStorei(GL_PACK_ROW_LENGTH, rowLength);
  glPixelStorei(GL_PACK_ALIGNMENT, alignment);
}

Image HostFramebuffer::ReadImage() const {
  Image image(width_, height_);
  // Image(w, h) holds exactly w * h * 4 bytes, which matches an RGBA read of GL_UNSIGNED_BYTE.
  ReadPixels(GL_UNSIGNED_BYTE, image.rgba.data());
  return image;
}

void HostFramebuffer::ReadImage(Image* out) const {
  out->width = width_;
  out->height = height_;
  // resize keeps the existing capacity, so reading the same size every frame does not reallocate.
  out->rgba.resize(static_cast<std::size_t>(width_) * height_ * 4);
  ReadPixels(GL_UNSIGNED_BYTE, out->rgba.data());
}

FloatImage HostFramebuffer::ReadFloatImage() const {
  FloatImage image(width_, height_);
  // FloatImage holds four floats per pixel, which matches a GL_FLOAT read.
  ReadPixels(GL_FLOAT, image.rgba.data());
  return image;
}

}  // namespace kyxhost
