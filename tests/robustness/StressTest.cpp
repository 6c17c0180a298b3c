// Long runs through plugMain: instances made and dropped a thousand times, GL
// torn down and set up again a hundred times, the viewport changing size
// every frame. Afterwards no GL object of ours is left over, resident memory
// has stopped growing and the picture is that of a fresh instance.
#include <gtest/gtest.h>

#include "plugin/GlObjectCensus.h"
#include "plugin/PluginTestSupport.h"
#include "robustness/HostDrive.h"
#include "tools/kyxhost/lib/GlNames.h"
#include "tools/kyxhost/lib/Performer.h"
#include "tools/kyxhost/lib/ResidentMemory.h"

namespace {

using kyxtest::GlObjectCensus;
using kyxtest::HostDrive;
using kyxtest::InProcessInstance;
using RobustnessTest = kyxtest::GlContextTest;

// Every name handed out so far, plus room.
GlObjectCensus Census() { return GlObjectCensus::Take(kyxhost::HighestGlNameHandedOut() + 16); }

// A small budget for the allocator's own slack; a leak of one target or one
// program per cycle would pass it many times over.
constexpr long kResidentSlackKiB = 12 * 1024;

// Wide and short: the analysis fields stay at their smallest.
constexpr int kCycleWidth = 120;
constexpr int kCycleHeight = 4;

void DebrisOn(InProcessInstance& instance) {
  instance.Set("Motion_Mode", 1.0f);
  instance.Set("Material", 9.0f);
  instance.Set("Debris", 1.0f);
}

TEST_F(RobustnessTest, AThousandInstancesLeaveNothingBehind) {
  // A second deck keeps the shared programs alive, as in a host with more
  // than one instance; its own objects are counted in both censuses.
  HostDrive keeper(kCycleWidth, kCycleHeight);
  DebrisOn(keeper.Instance());
  keeper.Frame(0);
  kyxhost::HostFramebuffer target(kCycleWidth, kCycleHeight);
  kyxhost::InputTexture input(kyxtest::PerformerFrames()[0]);

  const GlObjectCensus before = Census();
  long residentAfterWarmUp = 0;
  for (int cycle = 0; cycle < 1000; ++cycle) {
    InProcessInstance instance(kCycleWidth, kCycleHeight);
    ASSERT_TRUE(instance.Valid()) << cycle;
    DebrisOn(instance);
    for (int frame = 0; frame < 3; ++frame) {
      instance.SetTime(cycle + frame / 60.0);
      ASSERT_EQ(instance.Process(target, input), ffgl::kSuccess) << cycle;
    }
    if (cycle == 499) residentAfterWarmUp = kyxhost::ResidentMemoryKiB();
  }
  const GlObjectCensus after = Census();
  EXPECT_TRUE(before == after) << "before: " << before.Describe() << "\nafter: " << after.Describe();
  const long residentAtEnd = kyxhost::ResidentMemoryKiB();
  EXPECT_LE(residentAtEnd - residentAfterWarmUp, kResidentSlackKiB)
      << "resident KiB after 500 cycles " << residentAfterWarmUp << ", after 1000 " << residentAtEnd;
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(RobustnessTest, AHundredGlReinitialisationsLeaveNothingBehind) {
  HostDrive drive(kCycleWidth, kCycleHeight);
  ASSERT_TRUE(drive.Instance().Valid());
  DebrisOn(drive.Instance());
  drive.Frame(0);
  const GlObjectCensus before = Census();
  // Resident memory is compared over the second half, once the allocator (and
  // a sanitizer's quarantine of freed blocks) has settled.
  long residentAfterWarmUp = 0;
  const ffgl::FFGLViewportStruct viewport{0, 0, kCycleWidth, kCycleHeight};
  for (int cycle = 0; cycle < 100; ++cycle) {
    if (cycle == 50) residentAfterWarmUp = kyxhost::ResidentMemoryKiB();
    kyx::FXBase& effect = drive.Instance().Effect();
    ASSERT_EQ(effect.DeInitGL(), ffgl::kSuccess);
    ASSERT_EQ(effect.InitGL(&viewport), ffgl::kSuccess) << cycle;
    ASSERT_EQ(drive.Frame(cycle + 1), ffgl::kSuccess) << cycle;
  }
  const GlObjectCensus after = Census();
  EXPECT_TRUE(before == after) << "before: " << before.Describe() << "\nafter: " << after.Describe();
  EXPECT_LE(kyxhost::ResidentMemoryKiB() - residentAfterWarmUp, kResidentSlackKiB);
  EXPECT_TRUE(drive.Faults().empty()) << drive.Faults().front();
}

// A new size every frame, from one pixel to very wide and very tall, then the
// last size held: the picture settles to that of a fresh instance there.
TEST_F(RobustnessTest, AViewportChangingEveryFrameEndsLikeAFreshInstance) {
  const struct {
    int width, height;
  } sizes[] = {{1, 1}, {4000, 100}, {7, 3}, {1080, 1920}, {64, 36}, {9, 16}, {300, 17}, {33, 1}};
  constexpr int kChanges = 200;
  constexpr int kFinalWidth = 96, kFinalHeight = 54;
  constexpr int kSettleFrames = 12;
  kyxhost::HostFramebuffer big(4000, 1920);
  kyxhost::HostFramebuffer final(kFinalWidth, kFinalHeight);
  kyxhost::Image still(kyxtest::kInputWidth, kyxtest::kInputHeight);
  kyxhost::RenderPerformerStill(still, still.width, still.height);
  kyxhost::InputTexture input(still);

  InProcessInstance resized(kFinalWidth, kFinalHeight);
  ASSERT_TRUE(resized.Valid());
  DebrisOn(resized);
  int frame = 0;
  for (; frame < kChanges; ++frame) {
    // The two large sizes come round only every 50 frames, to keep the run short.
    int pick = frame % 8;
    if (pick == 1 || pick == 3) pick = 0;
    if (frame % 50 == 1 || frame % 50 == 3) pick = frame % 50;
    const auto& size = sizes[pick];
    SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
    resized.Resize(size.width, size.height);
    resized.SetTime(frame / 60.0);
    EXPECT_EQ(resized.Process(big, input), ffgl::kSuccess);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
  }
  resized.Resize(kFinalWidth, kFinalHeight);
  InProcessInstance fresh(kFinalWidth, kFinalHeight);
  DebrisOn(fresh);
  kyxhost::Image a, b;
  for (int i = 0; i < kSettleFrames; ++i, ++frame) {
    resized.SetTime(frame / 60.0);
    fresh.SetTime(frame / 60.0);
    ASSERT_EQ(resized.Process(final, input), ffgl::kSuccess);
    a = final.ReadImage();
    ASSERT_EQ(fresh.Process(final, input), ffgl::kSuccess);
    b = final.ReadImage();
  }
  EXPECT_LE(kyxtest::MaxChannelDifference(a, b, 0, 0, a.width, a.height), 1);
}

}  // namespace
