// The headless GL context: version, and several contexts in one process.
#include <EGL/egl.h>
#include <GL/glew.h>
#include <gtest/gtest.h>

#include "tools/kyxhost/lib/GlContext.h"

namespace {

using kyxhost::GlContext;

TEST(KyxhostGlContext, IsCurrentCoreProfileOfAtLeast41) {
  std::string error;
  // Create leaves the new context current. The version is compared as major*10+minor, e.g. 4.6
  // gives 46, which is at least 41.
  auto context = GlContext::Create(&error);
  ASSERT_TRUE(context) << error;
  EXPECT_EQ(eglGetCurrentContext(), context->NativeHandle());
  GLint major = 0, minor = 0, profile = 0;
  glGetIntegerv(GL_MAJOR_VERSION, &major);
  glGetIntegerv(GL_MINOR_VERSION, &minor);
  glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &profile);
  EXPECT_GE(major * 10 + minor, 41);
  EXPECT_TRUE(profile & GL_CONTEXT_CORE_PROFILE_BIT);
  // A non-null entry point shows that GLEW's functions were loaded for this context.
  EXPECT_NE(glGenFramebuffers, nullptr);
}

TEST(KyxhostGlContext, ObjectsBelongToTheirContextUnlessShared) {
  std::string error;
  auto first = GlContext::Create(&error);
  ASSERT_TRUE(first) << error;
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glBindTexture(GL_TEXTURE_2D, 0);
  ASSERT_TRUE(glIsTexture(texture));

  auto separate = GlContext::Create(&error);
  ASSERT_TRUE(separate) << error;
  // Passing first makes the new context share its objects; separate was created without it and
  // shares nothing.
  auto shared = GlContext::Create(&error, first.get());
  ASSERT_TRUE(shared) << error;
  EXPECT_NE(separate->NativeHandle(), first->NativeHandle());

  separate->MakeCurrent();
  EXPECT_EQ(eglGetCurrentContext(), separate->NativeHandle());
  EXPECT_FALSE(glIsTexture(texture));
  shared->MakeCurrent();
  EXPECT_TRUE(glIsTexture(texture));
  first->MakeCurrent();
  EXPECT_TRUE(glIsTexture(texture));
  glDeleteTextures(1, &texture);
}

TEST(KyxhostGlContext, DestroyingTheCurrentContextLeavesNoneCurrent) {
  std::string error;
  auto other = GlContext::Create(&error);
  ASSERT_TRUE(other) << error;
  auto context = GlContext::Create(&error);
  ASSERT_TRUE(context) << error;
  // Destroying the current context must leave no context current, and other must still work once
  // it is made current.
  context.reset();
  EXPECT_EQ(eglGetCurrentContext(), EGL_NO_CONTEXT);
  other->MakeCurrent();
  EXPECT_EQ(eglGetCurrentContext(), other->NativeHandle());
}

}  // namespace
