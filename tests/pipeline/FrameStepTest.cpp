// The frame step the pipeline measures from the host time, and what a
// re-creation of the field targets does to it.
#include <vector>

#include "pipeline/PipelineRig.h"

namespace {

using kyxtest::PipelineTest;
using kyxtest::Rig;

constexpr int kW = 96;
constexpr int kH = 24;  // field 480 × 120
constexpr float k60 = 1.0f / 60.0f;

struct HostFrame {
  double time;
  float step;  // the frame step expected after this frame
  int resizeWidth = 0, resizeHeight = 0;  // a resize sent before the frame
};

struct StepCase {
  const char* name;
  std::vector<HostFrame> frames;
};

TEST_F(PipelineTest, FrameStepFollowsTheHostTimeWithinItsLimits) {
  const std::vector<StepCase> cases = {
      {"first frame", {{5.0, k60}}},
      {"steady 50 per second", {{1.0, k60}, {1.02, float(1.02 - 1.0)}, {1.04, float(1.04 - 1.02)}}},
      {"time standing still", {{1.0, k60}, {1.0, k60}, {1.0, k60}}},
      {"jump back, once", {{1.0, k60}, {1.02, float(1.02 - 1.0)}, {0.5, k60}, {0.52, float(0.52 - 0.5)}}},
      {"stall", {{1.0, k60}, {1.5, 1.0f / 15.0f}}},
      {"tiny step", {{1.0, k60}, {1.001, 1.0f / 240.0f}}},
      {"field re-created", {{1.0, k60}, {1.02, float(1.02 - 1.0)}, {1.04, k60, 96, 96}, {1.06, float(1.06 - 1.04)}}},
      {"resize keeping the field", {{1.0, k60}, {1.02, float(1.02 - 1.0)}, {1.04, float(1.04 - 1.02), 192, 48}}},
  };
  for (const StepCase& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig(kW, kH, kyxtest::GreyOfAlpha(kW, kH, 255));
    for (std::size_t i = 0; i < c.frames.size(); ++i) {
      const HostFrame& frame = c.frames[i];
      if (frame.resizeWidth) rig.Resize(frame.resizeWidth, frame.resizeHeight);
      ASSERT_EQ(rig.FrameAt(frame.time), ffgl::kSuccess);
      EXPECT_NEAR(rig.Stages().steps.Step(), frame.step, 1e-6f) << "frame " << i;
      EXPECT_EQ(rig.Stages().steps.LastTime(), frame.time) << "frame " << i;
    }
  }
}

}  // namespace
