// `kyxhost live` in a real window under Xvfb: a scripted run shows exactly the
// frames `kyxhost render` writes for the same input, settings and host times.
// Skipped where xvfb-run is not installed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/ScratchFolderTest.h"
#include "tools/kyxhost/lib/Image.h"
#include "tools/kyxhost/lib/PngIo.h"
#include "tools/kyxhost/live/LiveInput.h"

namespace {

using kyxhost::Image;

using kyxhost_test::ProcessResult;

bool HaveXvfbRun() { return std::system("command -v xvfb-run >/dev/null 2>&1") == 0; }

const std::string kKyxhost = std::string("'") + KYXHOST_EXECUTABLE + "'";
const std::string kFixture = std::string("'") + KYXHOST_FIXTURE_PLUGIN + "'";
const std::string kMoonpearl = std::string("'") + KYX_MOONPEARL_PLUGIN + "'";

class LiveWindow : public kyxhost_test::ScratchFolderTest {
 protected:
  LiveWindow() : ScratchFolderTest("kyxhost_live_") {}

  // kyxhost under a fresh X server of its own. In a sanitizer build its leak
  // check is off: the X driver that GLFW loads and unloads again keeps a few
  // blocks whose frames have no module left to name (every other process of
  // the suite keeps the check).
  ProcessResult UnderXvfb(const std::string& environment, const std::string& arguments) {
    const char* asan = std::getenv("ASAN_OPTIONS");
    const std::string sanitizer = asan ? " ASAN_OPTIONS='" + std::string(asan) + ":detect_leaks=0'" : "";
    return Run("xvfb-run -a env" + sanitizer + " " + environment + " " + kKyxhost + " " + arguments);
  }

  Image Png(const std::string& name) {
    Image image;
    std::string error;
    EXPECT_TRUE(kyxhost::ReadPng(Path(name), &image, &error)) << error;
    return image;
  }

  // The scripted live run's screenshot against render's last frame.
  void ExpectLiveEqualsRender(const std::string& environment, const std::string& plugin, const std::string& arguments,
                              int frames) {
    std::string run = " --frames " + std::to_string(frames) + " " + arguments;
    ProcessResult live = UnderXvfb(environment, "live " + plugin + run + " --screenshot '" + Path("live.png") + "'");
    ASSERT_EQ(live.exitCode, 0) << live.err;
    ProcessResult render = Run("env " + environment + " " + kKyxhost + " render " + plugin + run + " --out '" +
                               Path("render") + "'");
    ASSERT_EQ(render.exitCode, 0) << render.err;
    char last[40];
    std::snprintf(last, sizeof last, "render/frame_%04d.png", frames - 1);
    Image shown = Png("live.png"), rendered = Png(last);
    ASSERT_EQ(shown.width, rendered.width);
    ASSERT_EQ(shown.height, rendered.height);
    EXPECT_TRUE(shown.rgba == rendered.rgba) << "the live frame differs from the rendered one";
  }
};

#define SKIP_WITHOUT_XVFB() \
  if (!HaveXvfbRun()) GTEST_SKIP() << "xvfb-run is not installed"

TEST_F(LiveWindow, ScriptedRunOfTheEffectEqualsItsRender) {
  SKIP_WITHOUT_XVFB();
  // The animation clock follows the host time, so both runs draw the same
  // frames; debris and a start time off zero exercise the host-time paths.
  ExpectLiveEqualsRender("FX_DEMO_CLOCK=1", kMoonpearl,
                         "--size 96x54 --fps 30 --time-start 0.25 --bpm 100 --param Radius=0.3 --param Outside=0.5 "
                         "--param Material=Sparks --param Debris=1 --check-state",
                         4);
}

TEST_F(LiveWindow, ScriptedRunOverAPngSequenceEqualsItsRender) {
  SKIP_WITHOUT_XVFB();
  std::filesystem::create_directories(directory_ / "clip");
  const std::uint8_t reds[] = {40, 120, 200};
  for (int i = 0; i < 3; ++i) {
    Image image(24, 16);
    for (std::size_t p = 0; p < image.rgba.size(); p += 4) image.rgba[p] = reds[i], image.rgba[p + 3] = 255;
    std::string error;
    ASSERT_TRUE(kyxhost::WritePng(Path("clip/" + std::to_string(i) + ".png"), image, &error)) << error;
  }
  // Frame 4 of a looped three-picture sequence is its second picture.
  ExpectLiveEqualsRender("", kFixture, "--input '" + Path("clip") + "' --param Blue=0.5", 5);
  EXPECT_EQ(int(Png("live.png").Pixel(5, 5)[0]), 120);
}

TEST_F(LiveWindow, ScriptedRunOverAVideoEqualsItsRender) {
  SKIP_WITHOUT_XVFB();
  if (!KYXHOST_HAS_VIDEO) GTEST_SKIP() << "kyxhost was built without video input";
  ProcessResult clip = Run(kKyxhost + " render " + kFixture +
                           " --size 64x36 --frames 8 --fps 24 --codec h264 --flatten --out '" + Path("clip.mp4") + "'");
  ASSERT_EQ(clip.exitCode, 0) << clip.err;
  // The host times are the video's own; both runs stop at its end.
  ExpectLiveEqualsRender("FX_DEMO_CLOCK=1", kMoonpearl, "--input '" + Path("clip.mp4") + "' --param Radius=0.3", 8);
}

TEST_F(LiveWindow, RunningLiveAVideoPlaysOnTheHostTimeAndLoops) {
  if (!KYXHOST_HAS_VIDEO) GTEST_SKIP() << "kyxhost was built without video input";
  // Eight pictures of the dancing performer at 24 per second: 1/3 s a loop.
  ProcessResult clip = Run(kKyxhost + " render " + kFixture +
                           " --size 64x36 --frames 8 --fps 24 --codec h264 --flatten --out '" + Path("clip.mp4") + "'");
  ASSERT_EQ(clip.exitCode, 0) << clip.err;
  std::string error;
  auto reference = kyxhost::LiveInput::Open(Path("clip.mp4"), &error);
  ASSERT_TRUE(reference) << error;
  std::vector<Image> pictures;
  for (int frame = 0; frame < 8; ++frame) {
    double seconds = 0.0;
    ASSERT_EQ(reference->Scripted(frame, 0.0, 24.0, 0, 0, &seconds, &error), kyxhost::InputSource::Status::kFrame);
    pictures.push_back(reference->Picture());
  }
  auto live = kyxhost::LiveInput::Open(Path("clip.mp4"), &error);
  ASSERT_TRUE(live) << error;
  const double start = 10.0;  // the first frame shown starts the clip
  ASSERT_TRUE(live->Live(start, false, 0, 0, &error)) << error;
  EXPECT_TRUE(live->Picture().rgba == pictures[0].rgba);
  for (int shown : {0, 3, 7, 8, 13, 17, 17, 30}) {
    ASSERT_TRUE(live->Live(start + (shown + 0.5) / 24.0, false, 0, 0, &error)) << error;
    EXPECT_TRUE(live->Picture().rgba == pictures[shown % 8].rgba) << "picture " << shown;
  }
}

TEST_F(LiveWindow, CheckStateReportsADirtyPluginOnceAndFails) {
  SKIP_WITHOUT_XVFB();
  ProcessResult run = UnderXvfb("", "live " + kFixture + " --size 16x16 --frames 3 --check-state --param Mode=Dirty");
  EXPECT_EQ(run.exitCode, 5) << run.err;
  EXPECT_NE(run.err.find("state after process (frame 0)"), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find("(frame 1)"), std::string::npos) << "later frames are only counted: " << run.err;
  EXPECT_NE(run.err.find("(3 calls)"), std::string::npos) << run.err;
}

TEST_F(LiveWindow, WithoutADisplayItSaysSo) {
  ProcessResult run =
      Run("env -u DISPLAY -u WAYLAND_DISPLAY " + kKyxhost + " live " + kFixture + " --size 16x16 --frames 1");
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_NE(run.err.find("cannot open a window"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("xvfb-run"), std::string::npos) << run.err;
}

}  // namespace
