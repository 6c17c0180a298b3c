/*
 * Builds a headless GL context with a 128x128 RGBA8 texture attached to a framebuffer that stays
 * bound afterwards. Work's clears therefore land in that texture and give each timed stage real
 * GPU work. The destructor makes the context current again before deleting the texture and
 * framebuffer.
 */
#include "GlScratch.h"

namespace kyxtest {

std::unique_ptr<GlScratch> GlScratch::Create(std::string* error) {
  std::unique_ptr<GlScratch> scratch(new GlScratch());
  scratch->context_ = kyxhost::GlContext::Create(error);
  // On failure the half-built object is destroyed with a null context, and the destructor returns
  // early for that case.
  if (!scratch->context_) return nullptr;
  glGenTextures(1, &scratch->texture_);
  glBindTexture(GL_TEXTURE_2D, scratch->texture_);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 128, 128, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glBindTexture(GL_TEXTURE_2D, 0);
  glGenFramebuffers(1, &scratch->framebuffer_);
  glBindFramebuffer(GL_FRAMEBUFFER, scratch->framebuffer_);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, scratch->texture_, 0);
  glViewport(0, 0, 128, 128);
  return scratch;
}

GlScratch::~GlScratch() {
  if (!context_) return;
  context_->MakeCurrent();
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glDeleteFramebuffers(1, &framebuffer_);
  glDeleteTextures(1, &texture_);
}

void GlScratch::Work() {
  for (int i = 0; i < 3; ++i) {
    glClearColor(0.1f * i, 0.2f, 0.3f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
  }
}

}  // namespace kyxtest
