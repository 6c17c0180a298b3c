/*
 * Makes test pictures into GL textures, reads textures back as floats, and builds frame contexts
 * for a stage run alone. SetUp must find the suite's headless context and make it current before
 * it initialises the screen quad. Each Frame call points its sources at the fixture's input_ and
 * quad_, then moves the fixture's clock on by a sixtieth of a second.
 */
#include "stages/StageRig.h"

#include "framework/FrameContextMaker.h"

namespace stagetest {

Picture Picture::Filled(int w, int h, Rgba value) {
  Picture p;
  p.width = w;
  p.height = h;
  p.pixels.assign(static_cast<std::size_t>(w) * h, value);
  return p;
}

Texture::Texture(const Picture& picture, GLenum format) {
  glGenTextures(1, &id_);
  glBindTexture(GL_TEXTURE_2D, id_);
  std::vector<unsigned char> bytes;
  const void* data = picture.pixels.data();
  GLenum type = GL_FLOAT;
  // For GL_RGBA8 each channel is clamped to 0..1, scaled to 255 and rounded, so 0.5 becomes 128;
  // other formats upload the floats unchanged.
  if (format == GL_RGBA8) {
    for (const Rgba& p : picture.pixels)
      for (float v : p) bytes.push_back(static_cast<unsigned char>(std::min(std::max(v, 0.0f), 1.0f) * 255.0f + 0.5f));
    data = bytes.data();
    type = GL_UNSIGNED_BYTE;
  }
  // Rows are read tightly packed, with no padding to a 4-byte boundary.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format), picture.width, picture.height, 0, GL_RGBA, type, data);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glBindTexture(GL_TEXTURE_2D, 0);
}

Texture::~Texture() { glDeleteTextures(1, &id_); }

Picture ReadTexture(GLuint texture, int width, int height) {
  GLuint fbo = 0;
  glGenFramebuffers(1, &fbo);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
  // glReadPixels reads from a framebuffer, so the texture is attached to a temporary one as its
  // colour attachment.
  glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
  Picture p = Picture::Filled(width, height, Rgba{});
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_FLOAT, p.pixels.data());
  // Read framebuffer 0 is bound afterwards, not whatever was bound before the call.
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  glDeleteFramebuffers(1, &fbo);
  return p;
}

Picture ReadTarget(const ffglex::FFGLFBO& target) {
  return ReadTexture(target.GetTextureId(), target.GetWidth(), target.GetHeight());
}

void StageTest::SetUp() {
  ASSERT_TRUE(context_) << "no headless GL context: " << contextError_;
  context_->MakeCurrent();
  ASSERT_TRUE(quad_.Initialise());
}

void StageTest::TearDown() { quad_.Release(); }

kyx::FrameContext StageTest::Frame(int w, int h, GLuint input, kyx::Size2 field, GLuint host) {
  input_ = {static_cast<ffgl::FFUInt32>(w), static_cast<ffgl::FFUInt32>(h), static_cast<ffgl::FFUInt32>(w),
            static_cast<ffgl::FFUInt32>(h), input};
  kyx::FrameContextSources s;
  s.input = &input_;
  s.quad = &quad_;
  s.field = field;
  s.hostTime = time_;
  // The first frame's host time is 1.0 and the next one's is 1.0 plus 1/60.
  time_ += 1.0 / 60.0;
  s.viewport[2] = w;
  s.viewport[3] = h;
  s.hostSize = {w, h};
  s.hostDraw = s.hostRead = host;
  const kyx::FrameParameterSet defaults;
  return kyx::MakeFrameContext(s, defaults, steps_, bars_);
}

}  // namespace stagetest
