/*
 * Tests FindPeople on hand-filled coarse mattes, comparing the returned box with cell edges mapped
 * into the region the matte was run on. The tests check three things: how the cell box maps back
 * into the run's region, which groups of cells above one half count as a person, and that an empty
 * or inverted region finds nobody. When FindPeople returns false, the box must stay unwritten.
 */
#include <gtest/gtest.h>

#include <vector>

#include "FramingScene.h"

namespace {

using kyx::CoarseMatte;
using kyx::FindPeople;
using kyx::PictureRegion;
using kyx::kWholePicture;
using kyx::test::CellBox;
using kyx::test::EmptyMatte;
using kyx::test::FillCells;

// Cells of a block that is neither centred nor symmetric, so a flipped row
// order or swapped axes move the box.
struct RegionCase {
  // Label that SCOPED_TRACE shows when a case fails.
  const char* name;
  PictureRegion region;
};

TEST(FindPeople, MapsTheCellsOfTheRegionRunOnBackToThePicture) {
  const RegionCase cases[] = {
      {"whole picture", kWholePicture},
      {"upper right quarter", {0.5f, 0.5f, 1.0f, 1.0f}},
      {"tall strip on the left", {0.05f, 0.1f, 0.3f, 0.9f}},
      {"small square low in the middle", {0.4f, 0.02f, 0.6f, 0.38f}},
  };
  // The same block is found in each region, so only the mapping differs between cases.
  for (const RegionCase& c : cases) {
    SCOPED_TRACE(c.name);
    CoarseMatte matte = EmptyMatte();
    FillCells(matte, 4, 20, 9, 27, 0.9f);  // columns 4..9 from the left, rows 20..27 from the bottom
    PictureRegion box{};
    ASSERT_TRUE(FindPeople(matte, c.region, box));
    const float w = c.region.x1 - c.region.x0, h = c.region.y1 - c.region.y0;
    // The inclusive cell range 4..9 spans cell edges 4 and 10 of 32. For the upper right quarter
    // (w = 0.5) that gives x0 = 0.5 + 0.5 × 4/32 = 0.5625 and x1 = 0.5 + 0.5 × 10/32 = 0.65625.
    EXPECT_NEAR(box.x0, c.region.x0 + w * 4.0f / 32.0f, 1e-6f);
    EXPECT_NEAR(box.x1, c.region.x0 + w * 10.0f / 32.0f, 1e-6f);
    EXPECT_NEAR(box.y0, c.region.y0 + h * 20.0f / 32.0f, 1e-6f);
    EXPECT_NEAR(box.y1, c.region.y0 + h * 28.0f / 32.0f, 1e-6f);
  }
}

struct CellsCase {
  const char* name;
  // Each block holds five ints; the last one is divided by 100 to give the cell value.
  std::vector<std::vector<int>> blocks;  // c0, r0, c1, r1, value × 100
  bool found;
  int c0 = 0, r0 = 0, c1 = 0, r1 = 0;  // the expected box, in cells
};

TEST(FindPeople, CountsGroupsOfThreeCellsAboveOneHalf) {
  // Three cells are needed, so one or two strong cells are not found, while three touching only at
  // corners are. Values must be strictly above 0.5, so a cell at 0.50 fails and one at 0.51
  // passes. A speck or a 0.45 fringe stays out of the box, and two separate people share one box.
  const CellsCase cases[] = {
      {"nothing", {}, false},
      {"one strong cell", {{12, 12, 12, 12, 100}}, false},
      {"two strong cells side by side", {{12, 12, 13, 12, 100}}, false},
      {"two strong cells touching at a corner", {{12, 12, 12, 12, 100}, {13, 13, 13, 13, 100}}, false},
      {"three cells at exactly one half", {{12, 12, 12, 14, 50}}, false},
      {"three cells just above one half", {{12, 12, 12, 14, 51}}, true, 12, 12, 12, 14},
      {"three cells along a diagonal", {{3, 3, 3, 3, 90}, {4, 4, 4, 4, 90}, {5, 5, 5, 5, 90}}, true, 3, 3, 5, 5},
      {"a person and a speck far away", {{20, 2, 22, 15, 90}, {2, 30, 2, 30, 100}}, true, 20, 2, 22, 15},
      {"a person and a weaker fringe", {{20, 2, 22, 15, 90}, {19, 2, 19, 15, 45}}, true, 20, 2, 22, 15},
      {"two people far apart", {{1, 0, 2, 10, 80}, {28, 5, 30, 20, 80}}, true, 1, 0, 30, 20},
      {"a person filling the grid", {{0, 0, 31, 31, 70}}, true, 0, 0, 31, 31},
  };
  for (const CellsCase& c : cases) {
    SCOPED_TRACE(c.name);
    CoarseMatte matte = EmptyMatte();
    for (const auto& b : c.blocks) FillCells(matte, b[0], b[1], b[2], b[3], b[4] / 100.0f);
    // An impossible region of -1s shows whether FindPeople wrote the box when it reports nobody.
    const PictureRegion untouched{-1.0f, -1.0f, -1.0f, -1.0f};
    PictureRegion box = untouched;
    ASSERT_EQ(FindPeople(matte, kWholePicture, box), c.found);
    const PictureRegion expected = c.found ? CellBox(kWholePicture, c.c0, c.r0, c.c1, c.r1) : untouched;
    EXPECT_FLOAT_EQ(box.x0, expected.x0);
    EXPECT_FLOAT_EQ(box.y0, expected.y0);
    EXPECT_FLOAT_EQ(box.x1, expected.x1);
    EXPECT_FLOAT_EQ(box.y1, expected.y1);
  }
}

TEST(FindPeople, AnEmptyRegionFindsNobody) {
  CoarseMatte matte = EmptyMatte();
  FillCells(matte, 0, 0, 31, 31, 1.0f);
  PictureRegion box{};
  // A region of zero width finds nobody, even on a matte that is 1.0 everywhere.
  EXPECT_FALSE(FindPeople(matte, {0.5f, 0.2f, 0.5f, 0.8f}, box));
  // So does a region whose y0 lies above its y1.
  EXPECT_FALSE(FindPeople(matte, {0.2f, 0.8f, 0.7f, 0.3f}, box));
}

}  // namespace
