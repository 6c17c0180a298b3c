// The figures of a matte against its reference, counted by hand on 10x10
// frames scored inside a one-pixel border.
#include <gtest/gtest.h>

#include "tests/quality/MatteScore.h"

namespace {

using kyx_quality::Mask;
using kyx_quality::MatteFigures;
using kyx_quality::MatteScore;

constexpr int kSize = 10;

kyx_quality::ReferenceSettings Settings() {
  kyx_quality::ReferenceSettings settings;
  settings.minReferencePixels = 4;
  settings.stillThreshold = 10;
  return settings;
}

kyxhost::Image Grey(std::uint8_t value) {
  kyxhost::Image picture(kSize, kSize);
  for (std::size_t i = 0; i < picture.rgba.size(); ++i) picture.rgba[i] = (i % 4 == 3) ? 255 : value;
  return picture;
}

void SetGrey(kyxhost::Image& picture, int x, int y, std::uint8_t value) {
  picture.Pixel(x, y)[0] = picture.Pixel(x, y)[1] = picture.Pixel(x, y)[2] = value;
}

void FillBlock(kyxhost::Image& picture, int x0, int y0, int x1, int y1, std::uint8_t value) {
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) SetGrey(picture, x, y, value);
}

Mask Block(int x0, int y0, int x1, int y1) {
  Mask mask(kSize, kSize);
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) mask.At(x, y) = 1;
  return mask;
}

// Everything but a one-pixel border.
MatteScore Score() { return MatteScore(Settings(), Block(1, 1, kSize - 2, kSize - 2)); }

TEST(MatteScoreTest, CountsOnlyMatteAboveOneHalfInsideTheScoredArea) {
  const Mask reference = Block(2, 2, 5, 5);
  kyxhost::Image matte = Grey(0);
  FillBlock(matte, 4, 2, 7, 5, 128);  // half over the person
  SetGrey(matte, 8, 8, 127);          // just below one half
  SetGrey(matte, 0, 0, 255);          // in the border
  MatteScore score = Score();
  score.Add(matte, reference, Grey(90));
  const MatteFigures f = score.Figures();
  EXPECT_EQ(f.scoredFrames, 1);
  EXPECT_DOUBLE_EQ(f.iou, 8.0 / 24.0);
  EXPECT_DOUBLE_EQ(f.precision, 0.5);
  EXPECT_DOUBLE_EQ(f.recall, 0.5);
}

TEST(MatteScoreTest, PoolsFramesAndSkipsThoseWithTooSmallAReference) {
  MatteScore score = Score();
  kyxhost::Image halfOver = Grey(0);
  FillBlock(halfOver, 4, 2, 7, 5, 255);
  score.Add(halfOver, Block(2, 2, 5, 5), Grey(90));  // 8 right, 8 wrong, 8 missed
  kyxhost::Image exact = Grey(0);
  FillBlock(exact, 2, 2, 5, 5, 255);
  score.Add(exact, Block(2, 2, 5, 5), Grey(90));  // 16 right
  score.Add(Grey(255), Block(2, 2, 4, 2), Grey(90));  // a reference of 3 pixels
  const MatteFigures f = score.Figures();
  EXPECT_EQ(f.scoredFrames, 2);
  EXPECT_EQ(f.skippedFrames, 1);
  EXPECT_DOUBLE_EQ(f.iou, 24.0 / 40.0);
  EXPECT_DOUBLE_EQ(f.precision, 24.0 / 32.0);
  EXPECT_DOUBLE_EQ(f.recall, 24.0 / 32.0);
}

TEST(MatteScoreTest, ABlankMatteScoresNothing) {
  MatteScore score = Score();
  score.Add(Grey(0), Block(2, 2, 5, 5), Grey(90));
  const MatteFigures f = score.Figures();
  EXPECT_EQ(f.iou, 0.0);
  EXPECT_EQ(f.precision, 0.0);
  EXPECT_EQ(f.recall, 0.0);
}

TEST(MatteScoreTest, FlickerIsTheMeanChangeWhereNeitherReferenceNorPictureMoves) {
  MatteScore score = Score();
  score.Add(Grey(0), Block(2, 2, 5, 5), Grey(90));
  kyxhost::Image picture = Grey(90);
  SetGrey(picture, 8, 8, 101);  // moved
  SetGrey(picture, 7, 7, 100);  // within the still threshold
  kyxhost::Image matte = Grey(0);
  for (int xy : {1, 3, 8, 2, 7}) SetGrey(matte, xy, xy, 51);
  SetGrey(matte, 0, 0, 255);  // in the border
  // The person steps right: columns 2 and 6 change their label.
  score.Add(matte, Block(3, 2, 6, 5), picture);
  const MatteFigures f = score.Figures();
  // (1,1), (3,3) and (7,7) count; (8,8) moved and (2,2) changed its label.
  const std::uint64_t still = 8 * 8 - 8 - 1;
  EXPECT_EQ(f.stillPixels, still);
  EXPECT_NEAR(f.flicker, 3 * (51.0 / 255.0) / still, 1e-12);
}

}  // namespace
