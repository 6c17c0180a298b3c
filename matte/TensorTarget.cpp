/*
 * Makes an RGBA32F 2D array texture of one to four layers and a framebuffer that attaches each
 * layer as its own colour attachment, then puts back the caller's texture and framebuffer
 * bindings. Release deletes both objects and zeroes the sizes.
 */
#include "matte/TensorTarget.h"

namespace kyx {

bool TensorTarget::Initialise(GLsizei width, GLsizei height, GLsizei layers) {
  // A second Initialise while the framebuffer exists is refused, and so is any layer count beyond
  // the four entries `buffers` holds.
  if (fbo_ != 0 || width <= 0 || height <= 0 || layers < 1 || layers > 4) return false;
  GLint previousTexture = 0, previousDraw = 0, previousRead = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D_ARRAY, &previousTexture);
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &previousDraw);
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previousRead);

  glGenTextures(1, &texture_);
  glBindTexture(GL_TEXTURE_2D_ARRAY, texture_);
  glTexImage3D(GL_TEXTURE_2D_ARRAY, 0, GL_RGBA32F, width, height, layers, 0, GL_RGBA, GL_FLOAT, nullptr);
  // Passes read texels exactly; the 2× upsamples use the bilinear filter.
  glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // Base and max level 0 tie the texture to the single level that glTexImage3D allocated.
  glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_BASE_LEVEL, 0);
  glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MAX_LEVEL, 0);
  glBindTexture(GL_TEXTURE_2D_ARRAY, static_cast<GLuint>(previousTexture));

  glGenFramebuffers(1, &fbo_);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
  // Attachments past `layers` stay GL_NONE, so glDrawBuffers always gets four entries: with 2
  // layers it gets {ATTACHMENT0, ATTACHMENT1, NONE, NONE}.
  GLenum buffers[4] = {GL_NONE, GL_NONE, GL_NONE, GL_NONE};
  for (GLsizei layer = 0; layer < layers; ++layer) {
    glFramebufferTextureLayer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + layer, texture_, 0, layer);
    buffers[layer] = GL_COLOR_ATTACHMENT0 + layer;
  }
  glDrawBuffers(4, buffers);
  const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  // Both bindings are put back one by one, because binding GL_FRAMEBUFFER above replaced the draw
  // and the read binding together.
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(previousDraw));
  glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previousRead));
  width_ = width;
  height_ = height;
  // Release deletes whatever was made and undoes the sizes just stored, so a failed call leaves
  // the target as it was before.
  if (!complete || texture_ == 0) {
    Release();
    return false;
  }
  return true;
}

void TensorTarget::Release() {
  if (fbo_ != 0) glDeleteFramebuffers(1, &fbo_);
  if (texture_ != 0) glDeleteTextures(1, &texture_);
  fbo_ = 0;
  texture_ = 0;
  width_ = height_ = 0;
}

}  // namespace kyx
