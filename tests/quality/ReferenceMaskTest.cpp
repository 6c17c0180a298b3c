// The steps that turn a picture and its clean plate into the reference mask,
// on masks small enough to write out.
#include <gtest/gtest.h>

#include "tests/quality/MaskText.h"
#include "tests/quality/ReferenceMask.h"

namespace {

using kyx_quality::Mask;
using kyx_quality::MaskFromRows;
using kyx_quality::RowsOf;
using Rows = std::vector<std::string>;

TEST(ReferenceMaskTest, DifferenceIsTheLargestChannelsAboveTheThreshold) {
  kyxhost::Image plate(5, 1), picture(5, 1);
  for (int x = 0; x < 5; ++x) {
    for (int c = 0; c < 4; ++c) plate.Pixel(x, 0)[c] = picture.Pixel(x, 0)[c] = 100;
  }
  picture.Pixel(0, 0)[1] = 120;  // exactly the threshold: background
  picture.Pixel(1, 0)[1] = 121;
  picture.Pixel(2, 0)[2] = 79;
  picture.Pixel(3, 0)[0] = 115;  // small changes in every channel do not add up
  picture.Pixel(3, 0)[1] = 85;
  picture.Pixel(3, 0)[2] = 115;
  picture.Pixel(4, 0)[3] = 0;    // alpha is no colour
  EXPECT_EQ(RowsOf(kyx_quality::DifferenceMask(picture, plate, 20)), Rows({".##.."}));
}

TEST(ReferenceMaskTest, CloseBridgesGapsUpToTwiceTheRadiusAndKeepsEdgePixels) {
  const Mask mask = MaskFromRows({
      "##..##...##.....",
      "##..##...##.....",
      "................",
      "............####",
  });
  EXPECT_EQ(RowsOf(kyx_quality::Close(mask, 1)), Rows({
                                                     "######...##.....",
                                                     "######...##.....",
                                                     "................",
                                                     "............####",
                                                 }));
}

TEST(ReferenceMaskTest, RemoveSpecksClearsEightConnectedPatchesBelowTheArea) {
  Mask mask = MaskFromRows({
      "#.......##",
      ".#......#.",
      "..#.......",
      "......#...",
      "......##..",
  });
  kyx_quality::RemoveSpecks(mask, 3);
  EXPECT_EQ(RowsOf(mask), Rows({
                              "#.......##",
                              ".#......#.",
                              "..#.......",
                              "......#...",
                              "......##..",
                          }));
  kyx_quality::RemoveSpecks(mask, 4);
  EXPECT_EQ(RowsOf(mask), Rows({
                              "..........",
                              "..........",
                              "..........",
                              "..........",
                              "..........",
                          }));
}

TEST(ReferenceMaskTest, FillHolesFillsSmallEnclosedBackgroundOnly) {
  Mask mask = MaskFromRows({
      "............",
      ".####.######",
      ".#..#.#.....",
      ".####.#....#",
      "......######",
      ".###........",
      ".#.#........",
      ".###........",
  });
  kyx_quality::FillHoles(mask, 2);
  // The two-pixel hole is filled and the one-pixel one; the larger one and
  // the patch open to the right edge stay.
  EXPECT_EQ(RowsOf(mask), Rows({
                              "............",
                              ".####.######",
                              ".####.#.....",
                              ".####.#....#",
                              "......######",
                              ".###........",
                              ".###........",
                              ".###........",
                          }));
  Mask big = MaskFromRows({
      ".#####.",
      ".#...#.",
      ".#####.",
  });
  kyx_quality::FillHoles(big, 2);
  EXPECT_EQ(RowsOf(big), Rows({".#####.", ".#...#.", ".#####."}));
}

TEST(ReferenceMaskTest, BackgroundTouchingTheOutsideOnlyDiagonallyIsAHole) {
  // A person's outline is 8-connected, so a diagonal step does not open it.
  Mask mask = MaskFromRows({
      "#.###",
      "##.##",
      "#####",
  });
  kyx_quality::FillHoles(mask, 1);
  EXPECT_EQ(RowsOf(mask), Rows({"#.###", "#####", "#####"}));
}

}  // namespace
