// Driving an instance of the fixture plugin as a host: per-frame calls,
// parameters, process records and the GL state around them.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include "tests/kyxhost/KyxhostTestSupport.h"
#include "tools/kyxhost/lib/ContextState.h"
#include "tools/kyxhost/lib/HostFramebuffer.h"
#include "tools/kyxhost/lib/InputTexture.h"
#include "tools/kyxhost/lib/PluginInstance.h"
#include "tools/kyxhost/lib/PluginLibrary.h"
#include "tools/kyxhost/lib/PluginLog.h"

namespace {

using kyxhost::HostFramebuffer;
using kyxhost::Image;
using kyxhost::InputTexture;
using kyxhost::PluginInstance;
using kyxhost::PluginLibrary;

// Default frame size for the instance tests; the plugin log line checked in
// HostInfoConnectAndLogReachThePlugin reads "32x24" because of it.
constexpr int kWidth = 32;
constexpr int kHeight = 24;

// Every pixel different, so a flip, shift or scale shows.
Image Pattern(int width, int height) {
  Image image(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      std::uint8_t* p = image.Pixel(x, y);
      p[0] = static_cast<std::uint8_t>(x * 7);
      p[1] = static_cast<std::uint8_t>(y * 9);
      p[2] = static_cast<std::uint8_t>((x + y) * 3);
      p[3] = 255;
    }
  return image;
}

// Each test gets a GL context from GlTest, a fresh fixture probe and a loaded fixture library;
// instances are made per test through MakeInstance.
class KyxhostInstance : public kyxhost_test::GlTest {
 protected:
  // The probe must be reachable before loading, since every later check reads it; the log is
  // drained after loading so a test only sees lines its own calls produce.
  void SetUp() override {
    GlTest::SetUp();
    ASSERT_TRUE(probe_.Ok());
    std::string error;
    plugin_ = PluginLibrary::Load(KYXHOST_FIXTURE_PLUGIN, &error);
    ASSERT_TRUE(plugin_) << error;
    kyxhost::TakePluginLogLines();
  }
  // The instance goes first because destroying it sends a call into the library, which must still
  // be loaded at that point.
  void TearDown() override {
    instance_.reset();
    plugin_.reset();
  }

  // Makes instance_; tests ASSERT on the answer.
  bool MakeInstance(int width = kWidth, int height = kHeight) {
    std::string error;
    instance_ = PluginInstance::Create(
        *plugin_, {0, 0, static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)}, &error);
    EXPECT_TRUE(instance_) << error;
    return instance_ != nullptr;
  }

  // Compares the live GL state with the expected one and prints every deviation, prefixed by the
  // call it followed.
  void ExpectCleanState(const kyxhost::HostGlState& host, const char* after) {
    auto deviations = kyxhost::CheckContextState(host);
    EXPECT_TRUE(deviations.empty()) << after << ": " << kyxhost::JoinDeviations(deviations);
  }

  // Declared first, so among the members it is destroyed last, after instance_ and plugin_.
  kyxhost_test::FixtureProbeHandle probe_;
  std::unique_ptr<PluginLibrary> plugin_;
  std::unique_ptr<PluginInstance> instance_;
};

// Checks that each host call reaches the plugin once, in the order made, carrying the instance
// handle the plugin returned.
TEST_F(KyxhostInstance, FrameCallsFollowTheHostOrder) {
  HostFramebuffer framebuffer(kWidth, kHeight);
  InputTexture input(Pattern(kWidth, kHeight));
  // Cleared before MakeInstance so the recorded calls start with the instantiate call.
  probe_.ClearCalls();
  ASSERT_TRUE(MakeInstance());
  PluginInstance& instance = *instance_;
  EXPECT_EQ(probe_->instantiateViewport.width, static_cast<std::uint32_t>(kWidth));
  EXPECT_EQ(probe_->instantiateViewport.height, static_cast<std::uint32_t>(kHeight));

  EXPECT_EQ(instance.SetTime(1.25), ffgl::kSuccess);
  EXPECT_EQ(instance.SetBeatInfo(128.0f, 0.5f), ffgl::kSuccess);
  EXPECT_EQ(instance.SetParameter("Red", 0.3f), ffgl::kSuccess);
  EXPECT_EQ(instance.Process(framebuffer, input), ffgl::kSuccess);
  // Kept before the reset, since the handle cannot be read from a destroyed instance.
  void* handle = instance.Handle();
  instance_.reset();

  // One code per call made above, in the same order: create, set time, beat info, parameter,
  // process, and the destroy from the reset.
  const std::vector<std::uint32_t> expected = {18, 20, 38, 8, 17, 19};
  EXPECT_EQ(probe_.Calls(), expected);
  // Instantiate happens before the plugin has returned a handle, so it alone carries none.
  EXPECT_EQ(probe_->callInstances[0], nullptr);
  for (int i = 1; i < probe_->callCount; ++i) EXPECT_EQ(probe_->callInstances[i], handle) << "call " << i;
  EXPECT_EQ(probe_->time, 1.25);
  EXPECT_EQ(probe_->bpm, 128.0f);
  EXPECT_EQ(probe_->barPhase, 0.5f);
  // Zero live instances shows the reset reached the plugin's destroy path.
  EXPECT_EQ(probe_->liveInstances, 0);
}

// The probe records the bindings and viewport at the start of the plugin's process call, so these
// checks see what the host set up, not what the plugin changed.
TEST_F(KyxhostInstance, ProcessBindsTheHostFramebufferAndViewport) {
  HostFramebuffer framebuffer(kWidth, kHeight);
  InputTexture input(Pattern(kWidth, kHeight));
  ASSERT_TRUE(MakeInstance());
  PluginInstance& instance = *instance_;
  ASSERT_EQ(instance.Process(framebuffer, input), ffgl::kSuccess);
  // A zero name would be the default framebuffer, which would make the binding checks below pass
  // trivially.
  EXPECT_NE(framebuffer.Name(), 0u);
  EXPECT_EQ(probe_->processHostFbo, framebuffer.Name());
  EXPECT_EQ(probe_->processDrawFramebuffer, static_cast<int>(framebuffer.Name()));
  EXPECT_EQ(probe_->processReadFramebuffer, static_cast<int>(framebuffer.Name()));
  const int viewport[4] = {0, 0, kWidth, kHeight};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(probe_->processViewport[i], viewport[i]);
  EXPECT_EQ(probe_->processInputCount, 1u);
  // The input has no padding, so its picture width and hardware width are both 32.
  EXPECT_EQ(probe_->processInput.Handle, input.Name());
  EXPECT_EQ(probe_->processInput.Width, static_cast<std::uint32_t>(kWidth));
  EXPECT_EQ(probe_->processInput.HardwareWidth, static_cast<std::uint32_t>(kWidth));

  // After a resize the host sets the new viewport.
  ASSERT_EQ(instance.Resize({0, 0, 16, 8}), ffgl::kSuccess);
  EXPECT_EQ(probe_->resizeViewport.width, 16u);
  EXPECT_EQ(probe_->resizeViewport.height, 8u);
  ASSERT_EQ(instance.Process(framebuffer, input), ffgl::kSuccess);
  EXPECT_EQ(probe_->processViewport[2], 16);
  EXPECT_EQ(probe_->processViewport[3], 8);
  EXPECT_EQ(instance.Viewport().width, 16u);
}

// The framebuffer is cleared to zero first, so any pixel the blit missed or moved would break the
// equality of the whole byte vector.
TEST_F(KyxhostInstance, PassThroughReturnsTheInputPixelForPixel) {
  HostFramebuffer framebuffer(kWidth, kHeight);
  framebuffer.Clear(0, 0, 0, 0);
  Image picture = Pattern(kWidth, kHeight);
  InputTexture input(picture);
  ASSERT_TRUE(MakeInstance());
  PluginInstance& instance = *instance_;
  ASSERT_EQ(instance.Process(framebuffer, input), ffgl::kSuccess);
  Image output = framebuffer.ReadImage();
  EXPECT_EQ(output.width, kWidth);
  EXPECT_EQ(output.height, kHeight);
  EXPECT_EQ(output.rgba, picture.rgba);
}

// A 20 x 10 picture in a 32 x 16 texture; the record separates the picture size from the allocated
// size.
TEST_F(KyxhostInstance, LargerHardwareTextureKeepsThePictureInTheCorner) {
  Image picture = Pattern(20, 10);
  InputTexture input(picture, 32, 16);
  const ffgl::FFGLTextureStruct* record = input.Record();
  EXPECT_EQ(record->Width, 20u);
  EXPECT_EQ(record->Height, 10u);
  EXPECT_EQ(record->HardwareWidth, 32u);
  EXPECT_EQ(record->HardwareHeight, 16u);

  // The fixture copies only Width x Height from the texture's corner.
  HostFramebuffer framebuffer(20, 10);
  // The instance viewport matches the picture, so the fixture's blit maps it one to one.
  ASSERT_TRUE(MakeInstance(20, 10));
  PluginInstance& instance = *instance_;
  ASSERT_EQ(instance.Process(framebuffer, input), ffgl::kSuccess);
  EXPECT_EQ(framebuffer.ReadImage().rgba, picture.rgba);

  // Beyond the picture the texture is magenta.
  HostFramebuffer whole(32, 16);
  ASSERT_EQ(instance.Resize({0, 0, 32, 16}), ffgl::kSuccess);
  // A copy of the input's record with Width and Height widened to 32 x 16, so the fixture blits
  // the padding as well.
  ffgl::FFGLTextureStruct wholeRecord = *record;
  wholeRecord.Width = 32;
  wholeRecord.Height = 16;
  ffgl::FFGLTextureStruct* inputs[] = {&wholeRecord};
  // The record is built by hand and passed through the raw-record Process overload, with HostFBO
  // naming the whole-size framebuffer.
  ffgl::ProcessOpenGLStruct process{1, inputs, whole.Name()};
  ASSERT_EQ(instance.Process(whole, &process), ffgl::kSuccess);
  Image all = whole.ReadImage();
  // (25, 12) lies outside the 20 x 10 picture, in the texture's padding.
  const std::uint8_t* outside = all.Pixel(25, 12);
  EXPECT_EQ(outside[0], 255);
  EXPECT_EQ(outside[1], 0);
  EXPECT_EQ(outside[2], 255);
  EXPECT_EQ(outside[3], 255);
  // A pixel inside the picture still matches, which shows the picture sits at the texture's origin
  // corner.
  EXPECT_EQ(std::vector<std::uint8_t>(all.Pixel(3, 4), all.Pixel(3, 4) + 4),
            std::vector<std::uint8_t>(picture.Pixel(3, 4), picture.Pixel(3, 4) + 4));
}

// At 8 bits, 0.123 would come back as 31/255 ≈ 0.1216, which EXPECT_FLOAT_EQ rejects; the test
// passes only if both the texture and the framebuffer hold floats.
TEST_F(KyxhostInstance, FloatInputTextureHoldsFineValues) {
  kyxhost::FloatImage picture(4, 4);
  for (std::size_t i = 0; i < picture.rgba.size(); ++i) picture.rgba[i] = 0.123f;
  InputTexture input(picture, 8, 8);
  HostFramebuffer framebuffer(4, 4, GL_RGBA32F);
  ASSERT_TRUE(MakeInstance(4, 4));
  PluginInstance& instance = *instance_;
  ASSERT_EQ(instance.Process(framebuffer, input), ffgl::kSuccess);
  kyxhost::FloatImage output = framebuffer.ReadFloatImage();
  for (float v : output.rgba) EXPECT_FLOAT_EQ(v, 0.123f);
}

// Each case sets a parameter by name, then reads back its value and its display text by index.
TEST_F(KyxhostInstance, ParametersTravelAsFloatBits) {
  ASSERT_TRUE(MakeInstance());
  PluginInstance& instance = *instance_;
  struct Case {
    const char* name;
    std::uint32_t index;
    float value;
    const char* display;
  };
  // "Gain Level" matches the display name and "gain_level" differs only in case; both reach index
  // kGainLevel. The display strings are the fixture's "%.3f" text, or the label for Mode.
  const Case cases[] = {
      {"Red", kyxfixture::kRed, 0.3f, "0.300"},
      {"Gain Level", kyxfixture::kGainLevel, 1.75f, "1.750"},
      {"gain_level", kyxfixture::kGainLevel, 0.1f, "0.100"},
      {"Mode", kyxfixture::kMode, 1.0f, "Solid"},
      {"Blue", kyxfixture::kBlue, -0.0f, "-0.000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(instance.SetParameter(c.name, c.value), ffgl::kSuccess);
    float back = instance.GetParameter(c.index);
    // memcmp compares the bits, so a -0.0f that came back as +0.0f fails here, even though ==
    // would treat the two as equal.
    EXPECT_EQ(std::memcmp(&back, &c.value, sizeof back), 0) << back;
    EXPECT_EQ(instance.DisplayText(c.index), c.display);
  }
  // The overload that takes an index writes the parameter without a name lookup.
  EXPECT_EQ(instance.SetParameter(kyxfixture::kGreen, 0.6f), ffgl::kSuccess);
  EXPECT_EQ(instance.GetParameter(kyxfixture::kGreen), 0.6f);

  // Calls are cleared first, so callCount shows that the failed lookup made no plugin call.
  probe_.ClearCalls();
  EXPECT_EQ(instance.SetParameter("No Such Thing", 1.0f), ffgl::kFail);
  EXPECT_EQ(probe_->callCount, 0) << "an unknown name must not reach the plugin";
}

TEST_F(KyxhostInstance, SolidFillWorksWithoutInputs) {
  ASSERT_TRUE(MakeInstance(8, 8));
  PluginInstance& instance = *instance_;
  HostFramebuffer framebuffer(8, 8);
  instance.SetParameter(kyxfixture::kMode, kyxfixture::kModeSolid);
  instance.SetParameter(kyxfixture::kRed, 1.0f);
  instance.SetParameter(kyxfixture::kGreen, 0.0f);
  instance.SetParameter(kyxfixture::kBlue, 0.5f);
  ASSERT_EQ(instance.Process(framebuffer, std::vector<const InputTexture*>{}), ffgl::kSuccess);
  EXPECT_EQ(probe_->processInputCount, 0u);
  Image output = framebuffer.ReadImage();
  const std::uint8_t* p = output.Pixel(5, 2);
  EXPECT_EQ(p[0], 255);
  EXPECT_EQ(p[1], 0);
  EXPECT_EQ(p[2], 128);
  EXPECT_EQ(p[3], 255);
}

// Walks through malformed process records. Failed calls are counted too, which is why processCount
// reaches 5 after five calls.
TEST_F(KyxhostInstance, OddProcessRecordsReachThePluginAndTheHostSurvives) {
  ASSERT_TRUE(MakeInstance());
  PluginInstance& instance = *instance_;
  HostFramebuffer framebuffer(kWidth, kHeight);
  InputTexture input(Pattern(kWidth, kHeight));

  // A null record still reaches the plugin, which counts it and then fails.
  EXPECT_EQ(instance.Process(framebuffer, static_cast<const ffgl::ProcessOpenGLStruct*>(nullptr)), ffgl::kFail);
  EXPECT_TRUE(probe_->processRecordNull);
  EXPECT_EQ(probe_->processCount, 1);

  // An empty list gives a record with zero inputs; in the default pass mode the fixture has
  // nothing to copy and fails.
  EXPECT_EQ(instance.Process(framebuffer, std::vector<const InputTexture*>{}), ffgl::kFail);
  EXPECT_FALSE(probe_->processRecordNull);
  EXPECT_EQ(probe_->processInputCount, 0u);
  EXPECT_TRUE(probe_->processFirstInputNull);

  // One null entry counts as one input, but the first input is still null, so pass mode fails.
  EXPECT_EQ(instance.Process(framebuffer, std::vector<const InputTexture*>{nullptr}), ffgl::kFail);
  EXPECT_EQ(probe_->processInputCount, 1u);
  EXPECT_TRUE(probe_->processFirstInputNull);

  // Two inputs, the second absent.
  EXPECT_EQ(instance.Process(framebuffer, std::vector<const InputTexture*>{&input, nullptr}), ffgl::kSuccess);
  EXPECT_EQ(probe_->processInputCount, 2u);
  EXPECT_FALSE(probe_->processFirstInputNull);

  EXPECT_EQ(instance.Process(framebuffer, input), ffgl::kSuccess);
  EXPECT_EQ(probe_->processCount, 5);
}

// The host state is captured with the host framebuffer bound, so instantiate and set time are
// checked against it.
TEST_F(KyxhostInstance, ContextStateIsCheckedAroundEveryCall) {
  HostFramebuffer framebuffer(kWidth, kHeight);
  InputTexture input(Pattern(kWidth, kHeight));
  framebuffer.Bind();
  kyxhost::HostGlState host = kyxhost::CaptureHostState();
  ASSERT_TRUE(MakeInstance());
  PluginInstance& instance = *instance_;
  ExpectCleanState(host, "instantiate");
  instance.SetTime(0.5);
  ExpectCleanState(host, "set time");
  ASSERT_EQ(instance.Process(framebuffer, input), ffgl::kSuccess);
  // After Process, the expected state is the host framebuffer and viewport that Process itself
  // set, not the state captured before it.
  ExpectCleanState(instance.ExpectedHostState(framebuffer), "process");

  // A plugin that leaves its state behind is caught.
  instance.SetParameter("Mode", kyxfixture::kModeDirty);
  ASSERT_EQ(instance.Process(framebuffer, input), ffgl::kSuccess);
  std::string found = kyxhost::JoinDeviations(kyxhost::CheckContextState(instance.ExpectedHostState(framebuffer)));
  EXPECT_NE(found.find("blending"), std::string::npos) << found;
  EXPECT_NE(found.find("active texture unit is 3"), std::string::npos) << found;
  EXPECT_NE(found.find("viewport"), std::string::npos) << found;
  // The state is put back so the plugin's changes do not leak into the de-instantiate check or
  // into later tests.
  kyxhost::ResetContextState(instance.ExpectedHostState(framebuffer));

  // Captured again after the reset, so de-instantiate is judged against the state as it now
  // stands.
  host = kyxhost::CaptureHostState();
  instance_.reset();
  ExpectCleanState(host, "de-instantiate");
}

// Host info is copied into the probe's fixed buffers; connect and disconnect only count calls.
TEST_F(KyxhostInstance, HostInfoConnectAndLogReachThePlugin) {
  ASSERT_TRUE(MakeInstance());
  PluginInstance& instance = *instance_;
  EXPECT_EQ(instance.SetHostInfo("kyxhost", "9.8"), ffgl::kSuccess);
  EXPECT_STREQ(probe_->hostName, "kyxhost");
  EXPECT_STREQ(probe_->hostVersionText, "9.8");
  EXPECT_EQ(instance.Connect(), ffgl::kSuccess);
  EXPECT_EQ(instance.Disconnect(), ffgl::kSuccess);
  EXPECT_EQ(probe_->connects, 1);
  EXPECT_EQ(probe_->disconnects, 1);
  // The only line is the one Instantiate writes, since SetUp drained the lines from loading;
  // taking the lines also empties the queue, so a second take returns nothing.
  std::vector<std::string> log = kyxhost::TakePluginLogLines();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0], "fixture: instance 32x24");
  EXPECT_TRUE(kyxhost::TakePluginLogLines().empty());
}

// Unlike reading the table at load, where no handle exists, every call made through an instance
// must carry its handle.
TEST_F(KyxhostInstance, ParameterTableThroughTheInstanceCarriesItsHandle) {
  ASSERT_TRUE(MakeInstance());
  PluginInstance& instance = *instance_;
  probe_.ClearCalls();
  std::vector<kyxhost::ParameterInfo> table = instance.ReadParameters();
  ASSERT_GT(probe_->callCount, 0);
  for (int i = 0; i < probe_->callCount; ++i) EXPECT_EQ(probe_->callInstances[i], instance.Handle()) << i;
  ASSERT_EQ(table.size(), plugin_->Parameters().size());
  for (std::size_t i = 0; i < table.size(); ++i) {
    EXPECT_EQ(table[i].name, plugin_->Parameters()[i].name);
    EXPECT_EQ(table[i].displayName, plugin_->Parameters()[i].displayName);
  }
}

// The second instance's Red still holds the 0.25 default, so the first instance's write did not
// reach it.
TEST_F(KyxhostInstance, InstancesKeepTheirOwnValues) {
  std::string error;
  auto first = PluginInstance::Create(*plugin_, {0, 0, 8, 8}, &error);
  auto second = PluginInstance::Create(*plugin_, {0, 0, 8, 8}, &error);
  ASSERT_TRUE(first && second) << error;
  EXPECT_NE(first->Handle(), second->Handle());
  first->SetParameter(kyxfixture::kRed, 0.9f);
  EXPECT_EQ(first->GetParameter(kyxfixture::kRed), 0.9f);
  EXPECT_EQ(second->GetParameter(kyxfixture::kRed), 0.25f);
  EXPECT_EQ(probe_->liveInstances, 2);
}

// Refusing the instantiate code makes creation fail, and the error text must carry the refused
// code.
TEST_F(KyxhostInstance, RefusedInstantiateIsReported) {
  probe_.FailCode(ffgl::FF_INSTANTIATE_GL);
  std::string error;
  auto instance = PluginInstance::Create(*plugin_, {0, 0, 8, 8}, &error);
  EXPECT_FALSE(instance);
  EXPECT_NE(error.find("code 18"), std::string::npos) << error;
}

}  // namespace
