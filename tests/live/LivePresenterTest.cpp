// The picture in the live window: the plugin's premultiplied output over a
// checkerboard, fitted into the window. Drawn into a framebuffer object here,
// compared with a model of the composite.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "support/FrameworkGl.h"
#include "tools/kyxhost/lib/HostFramebuffer.h"
#include "tools/kyxhost/lib/InputTexture.h"
#include "tools/kyxhost/live/LivePresenter.h"

namespace {

using kyxhost::FitPicture;
using kyxhost::Image;
using kyxhost::PictureRect;

TEST(FitPicture, KeepsTheAspectAndCentres) {
  const struct {
    int pw, ph, tw, th;
    PictureRect expected;
  } cases[] = {
      {160, 90, 160, 90, {0, 0, 160, 90}},    // pixel for pixel
      {160, 90, 320, 180, {0, 0, 320, 180}},  // scaled up
      {160, 90, 320, 90, {80, 0, 160, 90}},   // bars left and right
      {160, 90, 160, 200, {0, 55, 160, 90}},  // bars above and below
      {90, 160, 101, 100, {0 + 22, 0, 56, 100}},
      {160, 90, 0, 0, {0, 0, 0, 0}},          // a minimised window
  };
  for (const auto& c : cases) {
    PictureRect r = FitPicture(c.pw, c.ph, c.tw, c.th);
    EXPECT_EQ((std::vector<int>{r.x, r.y, r.width, r.height}),
              (std::vector<int>{c.expected.x, c.expected.y, c.expected.width, c.expected.height}))
        << c.pw << "x" << c.ph << " in " << c.tw << "x" << c.th;
  }
}

// A premultiplied picture with every kind of alpha: clear, partial, opaque.
Image TestPicture(int width, int height) {
  Image picture(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      std::uint8_t* p = picture.Pixel(x, y);
      int alpha = (x * 37 + y * 11) % 256;
      p[0] = static_cast<std::uint8_t>(alpha * x / width);
      p[1] = static_cast<std::uint8_t>(alpha / 2);
      p[2] = static_cast<std::uint8_t>(alpha * y / height);
      p[3] = static_cast<std::uint8_t>(alpha);
    }
  return picture;
}

// What the window should show at target pixel (x, y): 16-pixel squares of
// light grey (0.8) and mid grey (0.6) counted from the picture's lower-left
// corner, light first, under the premultiplied picture; a 0.1 grey outside it.
void ExpectComposite(const Image& shown, const Image& picture, int originX, int originY) {
  int mismatches = 0;
  for (int y = 0; y < shown.height; ++y)
    for (int x = 0; x < shown.width; ++x) {
      int px = x - originX, py = y - originY;
      float expected[3];
      if (px < 0 || py < 0 || px >= picture.width || py >= picture.height) {
        expected[0] = expected[1] = expected[2] = 0.1f;
      } else {
        float grey = ((px / 16 + py / 16) % 2 == 0) ? 0.8f : 0.6f;
        const std::uint8_t* p = picture.Pixel(px, py);
        for (int c = 0; c < 3; ++c) expected[c] = p[c] / 255.0f + (1.0f - p[3] / 255.0f) * grey;
      }
      const std::uint8_t* s = shown.Pixel(x, y);
      bool ok = s[3] == 255;
      for (int c = 0; c < 3; ++c) ok &= std::abs(s[c] - std::lround(expected[c] * 255.0f)) <= 1;
      if (!ok && ++mismatches <= 5)
        ADD_FAILURE() << "pixel (" << x << ", " << y << ") shows " << int(s[0]) << " " << int(s[1]) << " "
                      << int(s[2]) << " " << int(s[3]) << ", expected " << expected[0] * 255.0f << " "
                      << expected[1] * 255.0f << " " << expected[2] * 255.0f << " 255";
    }
  EXPECT_EQ(mismatches, 0);
}

class LivePresenterTest : public kyxtest::GlContextTest {};

TEST_F(LivePresenterTest, ShowsThePictureOverACheckerboardInsideItsBars) {
  const Image picture = TestPicture(40, 36);
  kyxhost::InputTexture texture(picture);
  kyxhost::LivePresenter presenter;
  std::string error;
  ASSERT_TRUE(presenter.Build(&error)) << error;
  const struct {
    int width, height, originX, originY;
  } targets[] = {{40, 36, 0, 0}, {72, 36, 16, 0}, {40, 50, 0, 7}};
  for (const auto& t : targets) {
    SCOPED_TRACE(std::to_string(t.width) + "x" + std::to_string(t.height));
    kyxhost::HostFramebuffer window(t.width, t.height);
    ASSERT_TRUE(window.Complete());
    window.Bind();
    presenter.Draw(texture.Name(), picture.width, picture.height, t.width, t.height);
    ExpectComposite(window.ReadImage(), picture, t.originX, t.originY);

    GLint program = -1, vertexArray = -1, boundTexture = -1, viewport[4] = {};
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &vertexArray);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &boundTexture);
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(program, 0);
    EXPECT_EQ(vertexArray, 0);
    EXPECT_EQ(boundTexture, 0);
    EXPECT_EQ((std::vector<int>(viewport, viewport + 4)), (std::vector<int>{0, 0, t.width, t.height}));
  }
}

}  // namespace
