// The clean plate: each channel's median over the pictures.
#include <gtest/gtest.h>

#include "tests/quality/CleanPlate.h"

namespace {

// Returns a 2x1 opaque picture whose two pixels share one colour.
kyxhost::Image Picture(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  kyxhost::Image picture(2, 1);
  for (int x = 0; x < 2; ++x) {
    picture.Pixel(x, 0)[0] = r;
    picture.Pixel(x, 0)[1] = g;
    picture.Pixel(x, 0)[2] = b;
    picture.Pixel(x, 0)[3] = 255;
  }
  return picture;
}

TEST(CleanPlateTest, EachChannelIsItsOwnMedian) {
  // Background (10, 20, 30); two passers-by cover the first pixel.
  std::vector<kyxhost::Image> pictures = {Picture(10, 20, 30), Picture(200, 0, 90), Picture(11, 19, 31),
                                          Picture(9, 250, 29), Picture(10, 21, 30)};
  // This restores the second picture's pixel 1 to the background, so that only pixel 0 is covered
  // there.
  pictures[1].Pixel(1, 0)[0] = 10;
  pictures[1].Pixel(1, 0)[1] = 20;
  pictures[1].Pixel(1, 0)[2] = 30;
  // Pixel 0 red: 10, 200, 11, 9, 10 sort to 9, 10, 10, 11, 200, and the middle value is 10. Green:
  // 0, 19, 20, 21, 250 gives 20. Blue: 29, 30, 30, 31, 90 gives 30.
  const kyxhost::Image plate = kyx_quality::MedianPlate(pictures);
  for (int x = 0; x < 2; ++x) {
    SCOPED_TRACE(x);
    EXPECT_EQ(plate.Pixel(x, 0)[0], 10);
    EXPECT_EQ(plate.Pixel(x, 0)[1], 20);
    EXPECT_EQ(plate.Pixel(x, 0)[2], 30);
    EXPECT_EQ(plate.Pixel(x, 0)[3], 255);
  }
}

TEST(CleanPlateTest, AnEvenCountTakesTheUpperMiddleValue) {
  const kyxhost::Image plate =
      kyx_quality::MedianPlate({Picture(40, 0, 0), Picture(10, 0, 0), Picture(30, 0, 0), Picture(20, 0, 0)});
  EXPECT_EQ(plate.Pixel(0, 0)[0], 30);
}

}  // namespace
