// The built-in performer: a keyed figure with a hard alpha and a thin
// anti-aliased edge, premultiplied, moving over time.
#include <gtest/gtest.h>

#include <set>

#include "tools/kyxhost/lib/Performer.h"

namespace {

using kyxhost::Image;

// Negative `seconds` makes Render call RenderPerformerStill instead of RenderPerformer, and `what`
// labels the instantiated test.
struct Frame {
  const char* what;
  int width, height;
  double seconds;  // negative: the still pose
};

// gtest uses PrintTo to show a Frame in failure messages by name and size instead of as raw bytes.
void PrintTo(const Frame& f, std::ostream* os) { *os << f.what << " " << f.width << "x" << f.height; }

class KyxhostPerformer : public ::testing::TestWithParam<Frame> {};

Image Render(const Frame& f, const kyxhost::PerformerPlacement& placement = {}) {
  Image image;
  if (f.seconds < 0)
    kyxhost::RenderPerformerStill(image, f.width, f.height, placement);
  else
    kyxhost::RenderPerformer(image, f.width, f.height, f.seconds, placement);
  return image;
}

TEST_P(KyxhostPerformer, OpaqueBodyClearSurroundThinEdge) {
  const Frame& f = GetParam();
  Image image = Render(f);
  ASSERT_EQ(image.width, f.width);
  ASSERT_EQ(image.height, f.height);
  int opaque = 0, clear = 0, partial = 0;
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      const std::uint8_t* p = image.Pixel(x, y);
      // Premultiplied alpha means no colour channel may exceed alpha.
      ASSERT_LE(p[0], p[3]) << x << "," << y;
      ASSERT_LE(p[1], p[3]) << x << "," << y;
      ASSERT_LE(p[2], p[3]) << x << "," << y;
      bool border = x == 0 || y == 0 || x == image.width - 1 || y == image.height - 1;
      if (border) {
        ASSERT_EQ(p[3], 0) << "the figure touches the frame at " << x << "," << y;
      }
      if (p[3] == 255) ++opaque;
      else if (p[3] == 0) ++clear;
      else {
        ++partial;
        // An edge pixel touches the body or the surround: no soft ramp.
        bool touches = false;
        // Border pixels were asserted clear, so any partial pixel lies inside the image, which
        // keeps these neighbour reads in bounds.
        for (int dy = -1; dy <= 1 && !touches; ++dy)
          for (int dx = -1; dx <= 1 && !touches; ++dx) {
            std::uint8_t a = image.Pixel(x + dx, y + dy)[3];
            touches = a == 0 || a == 255;
          }
        ASSERT_TRUE(touches) << "partial alpha away from the edge at " << x << "," << y;
      }
    }
  }
  EXPECT_GT(opaque, 0);
  EXPECT_GT(clear, 0);
  EXPECT_GT(partial, 0) << "the edge is not anti-aliased";

  // The torso is solid.
  int cx = f.width / 2, cy = static_cast<int>((0.05 + 0.55) * f.height);
  EXPECT_EQ(image.Pixel(cx, cy)[3], 255);
}

INSTANTIATE_TEST_SUITE_P(Frames, KyxhostPerformer,
                         ::testing::Values(Frame{"wide", 320, 180, 0.0}, Frame{"odd size", 241, 137, 0.37},
                                           Frame{"square", 200, 200, 1.5}, Frame{"late", 320, 180, 123.456},
                                           Frame{"still", 320, 180, -1.0}),
                         [](const ::testing::TestParamInfo<Frame>& info) {
                           // Spaces become underscores because gtest parameter names may hold only
                           // letters, digits and underscores.
                           std::string name = info.param.what;
                           for (char& c : name)
                             if (c == ' ') c = '_';
                           return name;
                         });

TEST(KyxhostPerformerMotion, MovesAndLoops) {
  Image a, b, c, again;
  kyxhost::RenderPerformer(a, 160, 90, 0.0);
  kyxhost::RenderPerformer(b, 160, 90, 0.5);
  // The frame at kPerformerLoopSeconds must equal the one at 0 byte for byte. Rendering time 0
  // twice must also match, so the output depends on time alone.
  kyxhost::RenderPerformer(c, 160, 90, kyxhost::kPerformerLoopSeconds);
  kyxhost::RenderPerformer(again, 160, 90, 0.0);
  EXPECT_NE(a.rgba, b.rgba);
  EXPECT_EQ(a.rgba, again.rgba);
  EXPECT_EQ(a.rgba, c.rgba);
}

TEST(KyxhostPerformerMotion, BodyIsTexturedNotFlat) {
  Image image;
  kyxhost::RenderPerformerStill(image, 320, 180);
  std::set<std::uint32_t> colours;
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) {
      const std::uint8_t* p = image.Pixel(x, y);
      // Packs RGB into one 24-bit key, and more than 50 distinct opaque colours shows that the
      // body is not a flat fill.
      if (p[3] == 255) colours.insert(p[0] << 16 | p[1] << 8 | p[2]);
    }
  EXPECT_GT(colours.size(), 50u);
}

TEST(KyxhostPerformerMotion, PlacementMovesTheFigure) {
  auto centroid = [](const Image& image) {
    double sum = 0, weight = 0;
    for (int y = 0; y < image.height; ++y)
      for (int x = 0; x < image.width; ++x) {
        sum += x * image.Pixel(x, y)[3];
        weight += image.Pixel(x, y)[3];
      }
    // Returns the alpha-weighted mean x divided by the width, a horizontal position from 0 to 1.
    return sum / weight / image.width;
  };
  Image centre, left;
  kyxhost::RenderPerformerStill(centre, 320, 180);
  // Only the first placement field is checked: it moves the centroid from about 0.5 of the width
  // to about 0.3.
  kyxhost::RenderPerformerStill(left, 320, 180, {0.3, 0.05, 0.8});
  EXPECT_NEAR(centroid(centre), 0.5, 0.02);
  EXPECT_NEAR(centroid(left), 0.3, 0.02);
}

TEST(KyxhostPerformerMotion, DegenerateSizesAreHarmless) {
  Image image;
  // The same image is reused through all three calls, so a 1x1 render replaces an empty image and
  // a negative width then leaves it empty again.
  kyxhost::RenderPerformer(image, 0, 0, 0.0);
  EXPECT_TRUE(image.Empty());
  kyxhost::RenderPerformer(image, 1, 1, 0.0);
  EXPECT_EQ(image.rgba.size(), 4u);
  kyxhost::RenderPerformer(image, -5, 10, 0.0);
  EXPECT_TRUE(image.Empty());
}

}  // namespace
