// The effect object behind an instance: programs compiled at GL set-up and
// shared between instances, clocks per instance, and Clean.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "core/ShaderAssembly.h"
#include "ffgl/ffglex/FFGLShader.h"
#include "matte/SegmentationNetwork.h"
#include "plugin/GlObjectCensus.h"
#include "plugin/InProcessPlugin.h"
#include "tools/kyxhost/lib/GlContext.h"

namespace {

using kyxtest::InProcessInstance;

using InstanceTest = kyxtest::GlContextTest;

kyxhost::Image Opaque(int w, int h) {
  kyxhost::Image image(w, h);
  for (std::size_t i = 0; i < image.rgba.size(); i += 4) {
    image.rgba[i] = 200;
    image.rgba[i + 1] = 120;
    image.rgba[i + 2] = 40;
    image.rgba[i + 3] = 255;
  }
  return image;
}

// The person matte's programs: the network's passes, linked once per distinct
// text, then the network input, the coarse matte and four cut-out variants.
unsigned long MatteProgramCount() {
  const kyx::net::NetworkPlan& plan = kyx::net::SegmentationNetwork();
  std::set<std::string> passTexts;
  for (std::size_t i = 0; i < plan.passCount; ++i) {
    const kyx::net::PassPlan& pass = plan.passes[i];
    for (int group = 0; group < kyx::NetworkPassPrograms(plan, pass); ++group)
      passTexts.insert(kyx::FrameworkFragmentText(kyx::NetworkPassFile(pass.kind),
                                                  kyx::NetworkPassDefines(plan, pass, group).c_str()));
  }
  return static_cast<unsigned long>(passTexts.size()) + 6u;
}

TEST_F(InstanceTest, InitCompilesTheFrameworkProgramsOnceForEveryInstance) {
  const unsigned long before = ffglex::ProgramLinkCount();
  InProcessInstance first(64, 64);
  ASSERT_TRUE(first.Valid());
  // main, mask (which writes the motion field too), blur, physics preparation,
  // physics, stab (general and same-size, each also cutting out by the matte),
  // field stabiliser, inertia low-pass, and the matte's
  const unsigned long linked = 11u + MatteProgramCount();
  EXPECT_EQ(ffglex::ProgramLinkCount() - before, linked);
  // What each stage's programs compute is pinned by the stage tests, which run
  // every stage alone (tests/stages).
  const kyx::FrameStages& fx = first.Stages();
  EXPECT_TRUE(fx.matte.Available());
  ASSERT_NE(fx.matte.Network(), nullptr);
  std::size_t programs = 0;
  const kyx::net::NetworkPlan& plan = kyx::net::SegmentationNetwork();
  for (std::size_t i = 0; i < plan.passCount; ++i) programs += kyx::NetworkPassPrograms(plan, plan.passes[i]);
  EXPECT_EQ(fx.matte.Network()->ProgramCount(), programs);
  EXPECT_FALSE(fx.memory.State().program.IsReady());
  EXPECT_FALSE(fx.memory.Pre().program.IsReady());
  EXPECT_FALSE(fx.memory.History().copyProgram.IsReady());
  EXPECT_FALSE(fx.stab.RevealProgram().IsReady()) << "compiled on first use only";

  InProcessInstance second(64, 64);
  ASSERT_TRUE(second.Valid());
  EXPECT_EQ(ffglex::ProgramLinkCount() - before, linked) << "the second instance shares every program";
  EXPECT_EQ(second.Stages().matte.Network(), fx.matte.Network()) << "one network per context";
}

// The animation time the main program received in the last frame (the only
// clock uniform Moonpearl's text reads).
float MainTimeUniform(const InProcessInstance& instance) {
  const GLuint program = instance.Effect().MainShader().GetGLID();
  float time = -1.0f;
  glGetUniformfv(program, glGetUniformLocation(program, "time"), &time);
  return time;
}

TEST_F(InstanceTest, EachInstanceRunsItsOwnClock) {
  InProcessInstance a(48, 32), b(48, 32);
  ASSERT_TRUE(a.Valid() && b.Valid());
  kyxhost::HostFramebuffer target(48, 32);
  kyxhost::InputTexture input(Opaque(48, 32));
  // Wall-clock mode: time counts from the object's construction and each
  // step is the difference of two such times, the first one included.
  auto runFrames = [&](InProcessInstance& instance, int frames) {
    float previous = 0.0f;
    for (int i = 1; i <= frames; ++i) {
      ASSERT_EQ(instance.Process(target, input), ffgl::kSuccess);
      const kyx::FrameClock& clock = instance.Effect().Clock();
      EXPECT_EQ(clock.Frame(), i);
      EXPECT_EQ(MainTimeUniform(instance), clock.Time());
      // The step is taken in double precision before it is rounded to float.
      EXPECT_NEAR(clock.DeltaTime(), clock.Time() - previous, 1e-6f) << "frame " << i;
      EXPECT_GT(clock.Time(), previous);
      previous = clock.Time();
    }
  };
  runFrames(a, 5);
  const float aTime = a.Effect().Clock().Time();
  runFrames(b, 2);
  EXPECT_EQ(a.Effect().Clock().Frame(), 5) << "b's frames do not advance a";
  EXPECT_EQ(a.Effect().Clock().Time(), aTime);
  EXPECT_EQ(b.Effect().Clock().Frame(), 2);
}

TEST_F(InstanceTest, CleanTwiceIsHarmlessAndSetUpAgainRemakesEverything) {
  InProcessInstance instance(48, 32);
  ASSERT_TRUE(instance.Valid());
  kyxhost::HostFramebuffer target(48, 32);
  kyxhost::InputTexture input(Opaque(48, 32));
  for (int i = 0; i < 3; ++i) ASSERT_EQ(instance.Process(target, input), ffgl::kSuccess);
  kyx::FXBase& fx = instance.Effect();
  ASSERT_TRUE(instance.Stages().mask.Field().BothExist());

  fx.DeInitGL();
  fx.DeInitGL();
  EXPECT_FALSE(instance.Stages().mask.Work(0).Exists());
  EXPECT_EQ(instance.Stages().mask.Size().width, 0);
  EXPECT_FALSE(instance.Stages().stab.Stabilised().target[0].Exists());
  EXPECT_FALSE(instance.Stages().stab.Ran());

  ffgl::FFGLViewportStruct viewport{0, 0, 48, 32};
  ASSERT_EQ(fx.InitGL(&viewport), ffgl::kSuccess);
  ASSERT_EQ(instance.Process(target, input), ffgl::kSuccess);
  EXPECT_TRUE(instance.Stages().mask.Field().BothExist());
  EXPECT_EQ(instance.Stages().mask.Warm(), 1) << "field warm-up restarted with the new targets";
  EXPECT_EQ(instance.Stages().physics.Warm(), 1);
  EXPECT_EQ(instance.Stages().stab.Warm(), 1);
}

}  // namespace
