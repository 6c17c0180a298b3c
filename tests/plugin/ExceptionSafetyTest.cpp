// A frame that ends in an exception deep inside a pass still hands the host
// its context back as the contract says, and the next frame renders.
#include "plugin/PluginTestSupport.h"

namespace {

using kyxtest::PluginTest;

TEST_F(PluginTest, AFrameThatThrowsLeavesTheHostStateIntact) {
  std::string error;
  auto library = kyxhost::PluginLibrary::Load(KYX_THROWING_PLUGIN, &error);
  ASSERT_NE(library, nullptr) << error;
  const ffgl::FFGLViewportStruct viewport{0, 0, 48, 32};
  auto instance = kyxhost::PluginInstance::Create(*library, viewport, &error);
  ASSERT_NE(instance, nullptr) << error;
  kyxhost::HostFramebuffer target(48, 32);
  kyxhost::InputTexture input(kyxtest::Pattern(48, 32));

  const struct {
    double time;
    ffgl::FFResult result;
  } frames[] = {{12.9, ffgl::kSuccess}, {13.0, ffgl::kFail}, {13.1, ffgl::kSuccess}};
  for (const auto& frame : frames) {
    SCOPED_TRACE(frame.time);
    instance->SetTime(frame.time);
    EXPECT_EQ(instance->Process(target, input), frame.result);
    const auto deviations = kyxhost::CheckContextState(instance->ExpectedHostState(target));
    EXPECT_TRUE(deviations.empty()) << kyxhost::JoinDeviations(deviations);
    kyxhost::ResetContextState(instance->ExpectedHostState(target));
  }
  // The frame after the exception draws the input again.
  const kyxhost::Image out = target.ReadImage();
  EXPECT_LE(kyxtest::MaxChannelDifference(out, kyxtest::Pattern(48, 32), 0, 0, 48, 32), 1);
}

}  // namespace
