// A bake follows the media time, not the machine's speed: the same input
// with the same options gives the same frames, and the summary names the
// clip's rate as the input's timestamps show it.
#include <gtest/gtest.h>

#include "tests/media/MediaTestDirectory.h"
#include "tests/media/TestClip.h"

namespace {

using kyxhost_test::ClipFacts;
using kyxhost_test::ClipRecipe;
using kyxhost_test::ProcessResult;

class MediaTimeTest : public kyxhost_test::MediaTest {};

TEST_F(MediaTimeTest, TwoBakesOfTheSameInputAreIdentical) {
  ClipRecipe recipe;
  recipe.frames = 12;
  recipe.audio = false;
  std::string error;
  ASSERT_TRUE(kyxhost_test::WriteTestClip(Path("clip.mov"), recipe, &error)) << error;
  ClipFacts bakes[2];
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    const std::string out = "out/bake" + std::to_string(i) + ".mov";
    // Not set by the caller: render sets the animation clock itself.
    ProcessResult run = Kyxhost(std::string("render '") + KYX_MOONPEARL_PLUGIN + "' --input " + Quoted("clip.mov") +
                                    " --codec prores_4444 --out " + Quoted(out),
                                "unset FX_DEMO_CLOCK;");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    ASSERT_TRUE(kyxhost_test::ReadClip(Path(out), &bakes[i], &error)) << error;
    ASSERT_EQ(bakes[i].pictures.size(), 12u);
  }
  for (int f = 0; f < 12; ++f) {
    SCOPED_TRACE(f);
    EXPECT_TRUE(bakes[0].pictures[f].rgba == bakes[1].pictures[f].rgba);
  }
}

TEST_F(MediaTimeTest, TheSummaryNamesAVariableRate) {
  struct Case {
    const char* name;
    AVRational rate;
    std::vector<std::int64_t> millis;
    const char* summary;  // in the summary line; "!variable": the word is not
    const char* container = "mov";
  };
  const Case cases[] = {
      {"constant", {25, 1}, {}, "(prores_4444, 25 fps)"},
      {"constant, fractional", {30000, 1001}, {}, "(prores_4444, 29.97 fps)"},
      // 5 steps in 0.4 s, none alike.
      {"variable", {25, 1}, {0, 40, 120, 130, 250, 400}, "(prores_4444, variable, about 12.5 fps)"},
      // One late frame among steady ones.
      {"one frame late", {25, 1}, {0, 40, 80, 120, 200, 240}, "(prores_4444, variable, about 20.8 fps)"},
      // Matroska counts in milliseconds: steps may wander by two of them, as
      // times rounded to the unit do, and still make a constant rate; three
      // are a variable one.
      {"steps two ticks apart", {25, 1}, {0, 40, 80, 122, 162, 202}, "!variable", "matroska"},
      {"steps three ticks apart", {25, 1}, {0, 40, 80, 123, 163, 203}, "(prores_4444, variable, about 24.6 fps)",
       "matroska"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClipRecipe recipe;
    recipe.width = 32;
    recipe.height = 16;
    recipe.frames = 6;
    recipe.rate = c.rate;
    recipe.millis = c.millis;
    recipe.audio = false;
    recipe.container = c.container;
    std::string error;
    ASSERT_TRUE(kyxhost_test::WriteTestClip(Path("clip.mov"), recipe, &error)) << error;
    ProcessResult run = Kyxhost(std::string("render '") + KYXHOST_FIXTURE_PLUGIN + "' --input " + Quoted("clip.mov") +
                                " --codec prores_4444 --out " + Quoted("out/a.mov"));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    if (*c.summary == '!') {
      EXPECT_NE(run.out.find("rendered 6 frames of 32x16 into " + Path("out/a.mov") + " (prores_4444, "),
                std::string::npos)
          << run.out;
      EXPECT_EQ(run.out.find(c.summary + 1), std::string::npos) << run.out;
      continue;
    }
    EXPECT_NE(run.out.find("rendered 6 frames of 32x16 into " + Path("out/a.mov") + " " + c.summary + "\n"),
              std::string::npos)
        << run.out;
  }
}

}  // namespace
