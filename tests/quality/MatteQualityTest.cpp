// The person matte on the street clip: KyxMatte's matte view rendered by
// kyxhost for each framing, scored against the clean-plate reference, its
// figures printed and held to the floors of QualityTable.h.
#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>

#include "tests/quality/QualityFixture.h"

namespace kyx_quality {

// The framing's label in test names.
void PrintTo(const FramingFloor& floor, std::ostream* out) { *out << floor.label; }

}  // namespace kyx_quality

namespace {

using kyx_quality::FramingFloor;
using kyx_quality::MatteFigures;

std::string NameOf(const std::string& label) {
  std::string name;
  for (char c : label)
    if (c != ' ') name += c;
  return name;
}

class MatteQualityTest : public kyx_quality::QualityTest, public ::testing::WithParamInterface<FramingFloor> {
 protected:
  void SetUp() override {
#ifndef KYX_MATTE_PLUGIN
    GTEST_SKIP() << "this build has no KyxMatte plugin";
#endif
    QualityTest::SetUp();
  }
};

TEST_P(MatteQualityTest, ReachesItsFloors) {
#ifdef KYX_MATTE_PLUGIN
  const FramingFloor& floor = GetParam();
  const std::string out = FramesFolder(NameOf(floor.label));
  const kyxhost_test::ProcessResult run =
      Kyxhost(std::string("render '" KYX_MATTE_PLUGIN "' --input '") + kyx_quality::kClipPath + "' --frames " +
              std::to_string(kyx_quality::kRenderedFrames) + " --param View=Matte --param 'Framing=" + floor.label +
              "' --out '" + out + "'");
  ASSERT_EQ(run.exitCode, 0) << run.err;

  MatteFigures f;
  std::string error;
  ASSERT_TRUE(kyx_quality::ScoreMatteFolder(out, Reference(), kyx_quality::ReferenceSettings{}, &f, &error)) << error;
  std::printf("%s\n", kyx_quality::DescribeFigures(std::string("KyxMatte, Framing ") + floor.label, f).c_str());
  EXPECT_GE(f.iou, floor.minIou);
  EXPECT_GE(f.precision, floor.minPrecision);
  EXPECT_LE(f.flicker, floor.maxFlicker);
#endif
}

INSTANTIATE_TEST_SUITE_P(Framings, MatteQualityTest, ::testing::ValuesIn(kyx_quality::kFramingFloors),
                         [](const ::testing::TestParamInfo<FramingFloor>& info) { return NameOf(info.param.label); });

}  // namespace
