// Frames through plugMain: the orb over the input, its parameters, failure
// paths and the context state handed back to the host.
#include <GL/glew.h>

#include <cstdio>
#include <fstream>
#include <cstdlib>
#include <sstream>
#include <unistd.h>

#include "plugin/GlObjectCensus.h"
#include "plugin/PluginTestSupport.h"
#include "tools/kyxhost/lib/PluginLog.h"

namespace {

// The animation clock mode is decided once per process, at the first frame:
// here it follows the host time, so tests set each frame's time themselves.
const bool kDemoClock = setenv("FX_DEMO_CLOCK", "1", 1) == 0;

using kyxhost::HostFramebuffer;
using kyxhost::Image;
using kyxhost::InputTexture;
using kyxtest::PluginTest;

constexpr int kW = 96;
constexpr int kH = 64;

// Renders `frames` frames of a still input with the given parameters and
// returns the last output; every call must leave the context as the host
// gave it.
Image RenderFrames(kyxhost::PluginInstance& instance, const Image& picture, int frames,
                   const std::vector<std::pair<const char*, float>>& params = {}) {
  // Parameters are set once, before the frames. A failed set is reported, but the frames still
  // render.
  for (const auto& p : params) EXPECT_EQ(instance.SetParameter(p.first, p.second), ffgl::kSuccess) << p.first;
  // Target and input are made afresh on each call, so only the instance carries state from one
  // call to the next.
  HostFramebuffer target(kW, kH);
  InputTexture input(picture);
  for (int i = 0; i < frames; ++i) {
    // Frame i gets host time i/60 s, so every call starts again at time 0 and repeats the same
    // animation times.
    instance.SetTime(i / 60.0);
    EXPECT_EQ(instance.Process(target, input), ffgl::kSuccess);
    // Checked after every frame, not only the last one, so a frame that changes state is caught
    // even when a later frame puts it back.
    const auto deviations = kyxhost::CheckContextState(instance.ExpectedHostState(target));
    EXPECT_TRUE(deviations.empty()) << kyxhost::JoinDeviations(deviations);
  }
  return target.ReadImage();
}

TEST_F(PluginTest, DefaultOrbIsOpaqueAtItsCentreAndTransparentOutside) {
  auto instance = Instantiate(kW, kH);
  ASSERT_NE(instance, nullptr);
  const Image out = RenderFrames(*instance, kyxtest::Pattern(kW, kH), 3);
  // With kH 64, the default radius of 0.48 picture heights is about 30.7 pixels around (48, 32).
  // The point (4, 32) is 44 pixels away and the corners about 57.7, so all of them lie outside the
  // orb.
  EXPECT_EQ(out.Pixel(kW / 2, kH / 2)[3], 255);
  // Radius 0.48 picture heights around the centre: the corners are outside.
  for (auto [x, y] : {std::pair{0, 0}, {kW - 1, 0}, {0, kH - 1}, {kW - 1, kH - 1}, {4, kH / 2}}) {
    const std::uint8_t* p = out.Pixel(x, y);
    // With Outside at its default of 0, colour is cleared outside the orb as well as alpha.
    EXPECT_EQ(p[3], 0) << x << "," << y;
    EXPECT_EQ(p[0] + p[1] + p[2], 0) << x << "," << y;
  }
}

TEST_F(PluginTest, MixZeroReturnsTheInput) {
  auto instance = Instantiate(kW, kH);
  ASSERT_NE(instance, nullptr);
  const Image picture = kyxtest::Pattern(kW, kH);
  const Image out = RenderFrames(*instance, picture, 4, {{"Mix", 0.0f}});
  // Mix 0 must give back the input to within 2 steps in every channel over the whole picture.
  EXPECT_LE(kyxtest::MaxChannelDifference(out, picture, 0, 0, kW, kH), 2);
}

TEST_F(PluginTest, OutsideOneShowsTheInputAroundTheOrb) {
  auto instance = Instantiate(kW, kH);
  ASSERT_NE(instance, nullptr);
  const Image picture = kyxtest::Pattern(kW, kH);
  const Image out = RenderFrames(*instance, picture, 3, {{"Outside", 1.0f}});
  // Only 12-pixel strips at the left and right edges are compared. The default orb spans roughly x
  // 17 to 79, so these strips lie outside it.
  EXPECT_LE(kyxtest::MaxChannelDifference(out, picture, 0, 0, 12, kH), 2);
  EXPECT_LE(kyxtest::MaxChannelDifference(out, picture, kW - 12, 0, kW, kH), 2);
}

TEST_F(PluginTest, SpeedZeroFreezesTheSwirl) {
  // The animation clock follows the host time in this executable (see
  // kDemoClock), so each frame's animation time is chosen: the swirl moves
  // with time x Speed and not at all at Speed 0.
  const Image picture = kyxtest::Pattern(kW, kH);
  auto instance = Instantiate(kW, kH);
  ASSERT_NE(instance, nullptr);
  // These three frames come first so that none of the frames compared below is the instance's
  // first.
  RenderFrames(*instance, picture, 3);
  HostFramebuffer target(kW, kH);
  InputTexture input(picture);
  // Renders one frame into the shared target at the given Speed and host time. The swirl follows
  // seconds × Speed, so (2, 0.6) and (1, 1.2) both give 1.2.
  auto orbAt = [&](float speed, double seconds) {
    EXPECT_EQ(instance->SetParameter("Speed", speed), ffgl::kSuccess);
    instance->SetTime(seconds);
    EXPECT_EQ(instance->Process(target, input), ffgl::kSuccess);
    return target.ReadImage();
  };
  // Compares only the 32 × 32 square at the centre, which lies inside the orb where the swirl
  // shows.
  auto centreDifference = [](const Image& a, const Image& b) {
    return kyxtest::MaxChannelDifference(a, b, kW / 2 - 16, kH / 2 - 16, kW / 2 + 16, kH / 2 + 16);
  };
  const Image still = orbAt(0.0f, 0.05);
  // At Speed 0 both times give a product of 0, so the two images must match exactly.
  EXPECT_EQ(centreDifference(still, orbAt(0.0f, 0.35)), 0);
  const Image early = orbAt(1.0f, 0.6);
  const Image late = orbAt(1.0f, 1.2);
  EXPECT_GT(centreDifference(early, late), 8);
  EXPECT_EQ(centreDifference(late, orbAt(2.0f, 0.6)), 0) << "the same time x Speed";
  // Speed 3 at 0.35 s gives 1.05, far from 0, so the swirl must have moved.
  EXPECT_GT(centreDifference(still, orbAt(3.0f, 0.35)), 8);
}

TEST_F(PluginTest, TwoInstancesKeepTheirOwnValuesAndShareFrameworkPrograms) {
  auto left = Instantiate(kW, kH);
  ASSERT_NE(left, nullptr);
  // Programs are counted after the first instance, so any programs the second instance links would
  // show as a rise.
  const auto withOne = kyxtest::GlObjectCensus::Take();
  auto right = Instantiate(kW, kH);
  ASSERT_NE(right, nullptr);
  EXPECT_EQ(kyxtest::GlObjectCensus::Take().programs, withOne.programs) << "the second instance linked again";

  const Image picture = kyxtest::Pattern(kW, kH);
  // Orb_X is parameter 0, which GetParameter(0) reads back below. With Radius 0.2 each orb has a
  // radius of about 12.8 pixels around x 19.2 or 76.8, so x 19 and x 76 each lie in one orb only.
  const Image a = RenderFrames(*left, picture, 3, {{"Orb_X", 0.2f}, {"Radius", 0.2f}});
  const Image b = RenderFrames(*right, picture, 3, {{"Orb_X", 0.8f}, {"Radius", 0.2f}});
  EXPECT_FLOAT_EQ(left->GetParameter(0), 0.2f);
  EXPECT_FLOAT_EQ(right->GetParameter(0), 0.8f);
  const int centreY = kH / 2;
  EXPECT_EQ(a.Pixel(int(0.2f * kW), centreY)[3], 255);
  EXPECT_EQ(a.Pixel(int(0.8f * kW), centreY)[3], 0);
  EXPECT_EQ(b.Pixel(int(0.8f * kW), centreY)[3], 255);
  EXPECT_EQ(b.Pixel(int(0.2f * kW), centreY)[3], 0);

  // Tearing one down leaves the other rendering as before.
  const Image before = RenderFrames(*right, picture, 1, {{"Speed", 0.0f}});
  // The Speed 0 set for the before frame still holds for the after frame, and both frames render
  // at time 0, so any difference comes from tearing down the other instance.
  left.reset();
  const Image after = RenderFrames(*right, picture, 1);
  EXPECT_EQ(kyxtest::MaxChannelDifference(before, after, 0, 0, kW, kH), 0);
}

TEST_F(PluginTest, FramesWithoutAnInputFailAndLeaveTheTargetUntouched) {
  auto instance = Instantiate(kW, kH);
  ASSERT_NE(instance, nullptr);
  HostFramebuffer target(kW, kH);
  InputTexture input(kyxtest::Pattern(kW, kH));
  // The cases are a null record, zero inputs, a null entry in the input list, and a null list with
  // a count of 1. Each must fail without drawing.
  ffgl::ProcessOpenGLStruct zeroInputs{0, nullptr, target.Name()};
  ffgl::FFGLTextureStruct* nullEntry[1] = {nullptr};
  ffgl::ProcessOpenGLStruct withNullEntry{1, nullEntry, target.Name()};
  ffgl::ProcessOpenGLStruct nullList{1, nullptr, target.Name()};
  const ffgl::ProcessOpenGLStruct* records[] = {nullptr, &zeroInputs, &withNullEntry, &nullList};
  for (const auto* record : records) {
    // Cleared to a known colour, so an untouched target reads about 64, 128 and 191 (0.25, 0.5 and
    // 0.75 of 255).
    target.Clear(0.25f, 0.5f, 0.75f, 1.0f);
    EXPECT_EQ(instance->Process(target, record), ffgl::kFail);
    const Image out = target.ReadImage();
    const std::uint8_t* p = out.Pixel(kW / 2, kH / 2);
    EXPECT_NEAR(p[0], 64, 1);
    EXPECT_NEAR(p[1], 128, 1);
    EXPECT_NEAR(p[2], 191, 1);
    EXPECT_EQ(p[3], 255);
    const auto deviations = kyxhost::CheckContextState(instance->ExpectedHostState(target));
    EXPECT_TRUE(deviations.empty()) << kyxhost::JoinDeviations(deviations);
  }
  // And the instance still renders afterwards.
  EXPECT_EQ(instance->Process(target, input), ffgl::kSuccess);
}

TEST_F(PluginTest, ContextStateIsHandedBackAfterEveryCall) {
  // Captured before instantiation, so instantiation itself must also leave the context unchanged.
  const kyxhost::HostGlState host = kyxhost::CaptureHostState();
  auto instance = Instantiate(kW, kH);
  ASSERT_NE(instance, nullptr);
  auto deviations = kyxhost::CheckContextState(host);
  EXPECT_TRUE(deviations.empty()) << "after instantiate: " << kyxhost::JoinDeviations(deviations);
  const Image picture = kyxtest::Pattern(kW, kH);
  // Direct, scaled, reveal and luma paths each bind different units.
  RenderFrames(*instance, picture, 3);
  RenderFrames(*instance, picture, 3, {{"Render_Scale", 3.0f}});
  RenderFrames(*instance, picture, 3, {{"Motion_Mode", 1.0f}, {"Mask_Source", 1.0f}, {"Volume_3D", 1.0f}});
  // Teardown is checked against the state just before it, not against the capture taken before
  // instantiation.
  const kyxhost::HostGlState beforeTearDown = kyxhost::CaptureHostState();
  instance.reset();
  deviations = kyxhost::CheckContextState(beforeTearDown);
  EXPECT_TRUE(deviations.empty()) << "after de-instantiate: " << kyxhost::JoinDeviations(deviations);
}

TEST_F(PluginTest, DeinstantiateReleasesEveryObjectTheInstanceMade) {
  const auto before = kyxtest::GlObjectCensus::Take();
  {
    auto instance = Instantiate(kW, kH);
    ASSERT_NE(instance, nullptr);
    // The scaled and motion paths run here, so the objects those paths make must also be gone when
    // the instance's scope ends.
    RenderFrames(*instance, kyxtest::Pattern(kW, kH), 3, {{"Render_Scale", 3.0f}, {"Motion_Mode", 1.0f}});
  }
  const auto after = kyxtest::GlObjectCensus::Take();
  EXPECT_TRUE(before == after) << "before: " << before.Describe() << "\nafter: " << after.Describe();
}

// Runs fn with standard output going to a file; returns what was written.
template <typename Fn>
std::string CaptureStdout(Fn fn) {
  // Flush first, so output already buffered by stdio goes to the real stdout and not into the
  // file.
  std::fflush(stdout);
  char path[] = "/tmp/kyx-stdout-XXXXXX";
  // mkstemp replaces the XXXXXX with a unique name and opens the file.
  const int file = mkstemp(path);
  // Descriptor 1 is saved and then pointed at the file, so anything written to it during fn,
  // through stdio or not, lands in the file.
  const int saved = dup(1);
  dup2(file, 1);
  fn();
  // Flush again before restoring descriptor 1, so fn's buffered output reaches the file and not
  // the terminal.
  std::fflush(stdout);
  dup2(saved, 1);
  close(saved);
  close(file);
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  // The file is removed once it has been read.
  unlink(path);
  return text.str();
}

TEST(BrokenMainProgram, FailsTheInstantiationWithTheDriverLogAndNoObjectsLeft) {
  std::string error;
  // This test uses no fixture, so it makes its own context before loading the library.
  auto context = kyxhost::GlContext::Create(&error);
  ASSERT_NE(context, nullptr) << error;
  auto library = kyxhost::PluginLibrary::Load(KYX_BROKEN_MAIN_PLUGIN, &error);
  ASSERT_NE(library, nullptr) << error;
  // Object counts and host state are taken before Create, so a failed instantiation must leave
  // both as they were.
  const auto before = kyxtest::GlObjectCensus::Take();
  const kyxhost::HostGlState host = kyxhost::CaptureHostState();
  std::unique_ptr<kyxhost::PluginInstance> instance;
  const std::string printed = CaptureStdout([&] {
    instance = kyxhost::PluginInstance::Create(*library, ffgl::FFGLViewportStruct{0, 0, 64, 64}, &error);
  });
  EXPECT_EQ(instance, nullptr);
  // rfind at position 0 checks that the output starts with the prefix. The check below requires
  // more than 10 characters after it, the driver's log.
  EXPECT_EQ(printed.rfind("Fragment Shader error: ", 0), 0u) << printed;
  EXPECT_GT(printed.size(), std::string("Fragment Shader error: ").size() + 10) << "no driver log";
  const auto after = kyxtest::GlObjectCensus::Take();
  EXPECT_TRUE(before == after) << "before: " << before.Describe() << "\nafter: " << after.Describe();
  const auto deviations = kyxhost::CheckContextState(host);
  EXPECT_TRUE(deviations.empty()) << kyxhost::JoinDeviations(deviations);
}

// Hosts that show no standard output show their log: the same error text goes
// to the function the host gave through SetLogCallback (kyxhost gives one).
TEST(BrokenMainProgram, SendsTheSameErrorTextToTheHostLog) {
  std::string error;
  auto context = kyxhost::GlContext::Create(&error);
  ASSERT_NE(context, nullptr) << error;
  auto library = kyxhost::PluginLibrary::Load(KYX_BROKEN_MAIN_PLUGIN, &error);
  ASSERT_NE(library, nullptr) << error;
  // Drains earlier log lines, so only lines from this Create are counted.
  kyxhost::TakePluginLogLines();
  std::unique_ptr<kyxhost::PluginInstance> instance;
  const std::string printed = CaptureStdout([&] {
    instance = kyxhost::PluginInstance::Create(*library, ffgl::FFGLViewportStruct{0, 0, 64, 64}, &error);
  });
  EXPECT_EQ(instance, nullptr);
  ASSERT_EQ(printed.rfind("Fragment Shader error: ", 0), 0u) << printed;
  const std::vector<std::string> logged = kyxhost::TakePluginLogLines();
  // Exactly one line must be logged, and it must equal the whole text printed to stdout.
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_EQ(logged[0], printed);
}

}  // namespace
