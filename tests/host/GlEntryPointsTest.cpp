#include <gtest/gtest.h>

#include "ffgl/GlEntryPoints.h"

namespace {

TEST(GlewAnswer, NoGlxDisplayCountsAsLoadedOnlyFromOpenGl41) {
  const struct {
    unsigned glew;
    int major, minor;
    bool loaded;
  } cases[] = {
      {0, 3, 3, true},   // GLEW_OK: whatever the version, GLEW itself loaded
      {4, 4, 5, true},   // no GLX display under EGL, core entry points loaded
      {4, 4, 1, true},
      {4, 4, 0, false},  // too old for the framework's programs
      {4, 3, 3, false},
      {1, 4, 5, false},  // missing GL version
      {2, 4, 5, false},  // version too old for GLEW
      {3, 4, 5, false},
      {8, 4, 5, false},  // any other failure
  };
  for (const auto& c : cases)
    EXPECT_EQ(ffgl::AcceptGlewResult(c.glew, c.major, c.minor), c.loaded)
        << c.glew << " at " << c.major << "." << c.minor;
}

}  // namespace
