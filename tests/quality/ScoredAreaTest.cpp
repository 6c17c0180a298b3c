// Where the figures are counted: inside the border, off the background that
// does not hold still.
#include <gtest/gtest.h>

#include "tests/quality/MaskText.h"
#include "tests/quality/ScoredArea.h"

namespace {

using Rows = std::vector<std::string>;

// Bytes are laid out as RGBA, so every fourth byte (i % 4 == 3) is alpha and is set opaque, while
// the colour channels get `value`.
kyxhost::Image Grey(int width, int height, std::uint8_t value) {
  kyxhost::Image picture(width, height);
  for (std::size_t i = 0; i < picture.rgba.size(); ++i) picture.rgba[i] = (i % 4 == 3) ? 255 : value;
  return picture;
}

TEST(ScoredAreaTest, UnsteadyPixelsDifferInMoreThanTheShareOfPictures) {
  const kyxhost::Image plate = Grey(3, 1, 100);
  std::vector<kyxhost::Image> pictures(5, plate);
  pictures[0].Pixel(0, 0)[0] = 150;  // once in five: a passer-by
  pictures[1].Pixel(1, 0)[1] = 150;  // twice in five
  pictures[2].Pixel(1, 0)[2] = 50;
  for (kyxhost::Image& picture : pictures) picture.Pixel(2, 0)[0] = 120;  // always, but by the threshold only
  // Pixel 0 differs once: 1 is not above 0.2 × 5 = 1.0, so it is off. Pixel 1 differs twice, so it
  // is on. Pixel 2 differs by exactly the threshold of 20, so it never counts.
  EXPECT_EQ(kyx_quality::RowsOf(kyx_quality::UnsteadyMask(pictures, plate, 20, 0.2)), Rows({".#."}));
}

TEST(ScoredAreaTest, LeavesOutTheBorderAndTheUnsteadyPixelsWidenedByTheClosingRadius) {
  const kyxhost::Image plate = Grey(9, 7, 100);
  std::vector<kyxhost::Image> pictures(3, plate);
  for (kyxhost::Image& picture : pictures) picture.Pixel(5, 3)[1] = 200;
  kyx_quality::ReferenceSettings settings;
  settings.differenceThreshold = 20;
  settings.unsteadyShare = 0.5;
  settings.closeRadius = 1;
  settings.border = 1;
  // Pixel (5,3) differs in all three pictures, and 3 > 0.5 × 3. Dilated by radius 1, it clears
  // columns 4 to 6 of rows 2 to 4, and the border of 1 leaves the outer ring unset.
  EXPECT_EQ(kyx_quality::RowsOf(kyx_quality::ScoredArea(pictures, plate, settings)), Rows({
                                                                                         ".........",
                                                                                         ".#######.",
                                                                                         ".###...#.",
                                                                                         ".###...#.",
                                                                                         ".###...#.",
                                                                                         ".#######.",
                                                                                         ".........",
                                                                                     }));
}

}  // namespace
