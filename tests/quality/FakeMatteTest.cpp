// The harness checked on mattes whose figures are known: the reference mask
// itself (rendered through kyxhost by a plugin that passes its input through,
// so it arrives as a real render's frames do), a blank one and one that is on
// everywhere. And that the reference finds the walkers at all.
#include <gtest/gtest.h>

#include <cstdio>

#include "tests/quality/QualityFixture.h"

namespace {

using kyx_quality::Mask;
using kyx_quality::MatteFigures;

class FakeMatteTest : public kyx_quality::QualityTest {
 protected:
  MatteFigures Score(const std::string& what, const std::string& folder) const {
    MatteFigures figures;
    std::string error;
    EXPECT_TRUE(kyx_quality::ScoreMatteFolder(folder, Reference(), kyx_quality::ReferenceSettings{}, &figures, &error))
        << error;
    std::printf("%s\n", kyx_quality::DescribeFigures(what, figures).c_str());
    return figures;
  }

  std::string WriteFrames(const std::string& name, const std::vector<Mask>& masks) const {
    const std::string folder = FramesFolder(name);
    std::string error;
    EXPECT_TRUE(kyx_quality::WriteMaskFrames(folder, masks, &error)) << error;
    return folder;
  }

  std::vector<Mask> Uniform(std::uint8_t on) const {
    std::vector<Mask> masks;
    for (const Mask& reference : Reference().masks) {
      masks.emplace_back(reference.width, reference.height);
      std::fill(masks.back().on.begin(), masks.back().on.end(), on);
    }
    return masks;
  }

  // Over the frames scored: their number, their person pixels and all their
  // pixels, in the scored area.
  struct ScoredCounts {
    int frames = 0;
    std::uint64_t person = 0, all = 0;
    double Share() const { return static_cast<double>(person) / all; }
  };
  ScoredCounts CountScored() const {
    const Mask& scored = Reference().scoredArea;
    ScoredCounts area;
    for (std::size_t i = kyx_quality::kWarmupFrames; i < Reference().masks.size(); ++i) {
      const Mask& mask = Reference().masks[i];
      std::uint64_t inFrame = 0;
      for (std::size_t p = 0; p < mask.on.size(); ++p) inFrame += mask.on[p] && scored.on[p];
      if (inFrame < static_cast<std::uint64_t>(kyx_quality::ReferenceSettings{}.minReferencePixels)) continue;
      ++area.frames;
      area.person += inFrame;
      area.all += scored.Count();
    }
    return area;
  }
};

TEST_F(FakeMatteTest, TheReferenceFindsWalkersInMostFrames) {
  const ScoredCounts area = CountScored();
  const int frames = kyx_quality::kRenderedFrames - kyx_quality::kWarmupFrames;
  EXPECT_GE(area.frames, frames * 9 / 10);
  // Several walkers of some 30x80 pixels in a 768x576 picture.
  const double share = area.Share();
  std::printf("person pixels: %.2f %% of the scored area\n", 100.0 * share);
  EXPECT_GT(share, 0.005);
  EXPECT_LT(share, 0.08);
}

// Each fake's figures follow from its definition: the reference itself is
// right everywhere and never changes where the reference does not; a blank
// matte finds nothing; one on everywhere is right on the person pixels only.
TEST_F(FakeMatteTest, KnownMattesGiveTheirKnownFigures) {
  const std::string masks = WriteFrames("reference", Reference().masks);
  const std::string rendered = FramesFolder("rendered");
  const kyxhost_test::ProcessResult run = Kyxhost("render '" KYXHOST_FIXTURE_PLUGIN "' --input '" + masks +
                                                  "' --frames " + std::to_string(kyx_quality::kRenderedFrames) +
                                                  " --out '" + rendered + "'");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const double share = CountScored().Share();

  struct Fake {
    const char* what;
    std::string folder;
    double iou, precision, recall;
  };
  const Fake fakes[] = {
      {"the reference, rendered by kyxhost", rendered, 1.0, 1.0, 1.0},
      {"blank", WriteFrames("blank", Uniform(0)), 0.0, 0.0, 0.0},
      {"on everywhere", WriteFrames("everywhere", Uniform(1)), share, share, 1.0},
  };
  for (const Fake& fake : fakes) {
    SCOPED_TRACE(fake.what);
    const MatteFigures f = Score(fake.what, fake.folder);
    EXPECT_EQ(f.scoredFrames, CountScored().frames);
    EXPECT_DOUBLE_EQ(f.iou, fake.iou);
    EXPECT_DOUBLE_EQ(f.precision, fake.precision);
    EXPECT_DOUBLE_EQ(f.recall, fake.recall);
    EXPECT_EQ(f.flicker, 0.0);
    EXPECT_GT(f.stillPixels, 0u);
  }
}

}  // namespace
