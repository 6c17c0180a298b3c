// Every parameter, sent a value that is no number or far out of range for one
// frame of a dancing performer and then restored: 30 frames later the picture
// is that of an instance that never got the value (a refused value) or got
// the nearest legal value instead; no GL error and the host's context state
// intact on every frame.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <optional>

#include "plugin/PluginTestSupport.h"
#include "robustness/HostDrive.h"

namespace {

using kyxtest::HostDrive;
using RobustnessTest = kyxtest::GlContextTest;

constexpr int kLeadFrames = 3;     // before the bad value
constexpr int kAfterFrames = 30;   // after it is restored

struct ParamInfo {
  std::string name;
  float defaultValue;
  float min, max;
  bool option;
};

std::vector<ParamInfo> ReadParams() {
  std::vector<ParamInfo> params;
  const std::uint32_t count = plugMain(ffgl::FF_GET_NUM_PARAMETERS, ffgl::MixedUInt(0), nullptr).UIntValue;
  for (std::uint32_t i = 0; i < count; ++i) {
    ParamInfo p;
    p.name = static_cast<const char*>(plugMain(ffgl::FF_GET_PARAMETER_NAME, ffgl::MixedUInt(i), nullptr).PointerValue);
    const std::uint32_t bits = plugMain(ffgl::FF_GET_PARAMETER_DEFAULT, ffgl::MixedUInt(i), nullptr).UIntValue;
    std::memcpy(&p.defaultValue, &bits, 4);
    ffgl::GetRangeStruct range{i, {0.0f, 0.0f}};
    plugMain(ffgl::FF_GET_RANGE, ffgl::MixedPointer(&range), nullptr);
    p.min = range.range.min;
    p.max = range.range.max;
    p.option = plugMain(ffgl::FF_GET_PARAMETER_TYPE, ffgl::MixedUInt(i), nullptr).UIntValue == ffgl::FF_TYPE_OPTION;
    params.push_back(p);
  }
  return params;
}

// Everything that keeps history is on: motion reveal and debris.
void BaseSettings(HostDrive& drive, const std::vector<ParamInfo>& params) {
  for (std::size_t i = 0; i < params.size(); ++i) drive.Instance().SetAt(int(i), params[i].defaultValue);
  drive.Instance().Set("Motion_Mode", 1.0f);
  drive.Instance().Set("Material", 9.0f);  // Sparks
  drive.Instance().Set("Debris", 1.0f);
}

// Lead frames, `value` (if any) for one frame, the base value back, 30 frames.
// Returns the last picture; the set call's answer goes to *answer.
kyxhost::Image RunCase(const std::vector<ParamInfo>& params, int index, std::optional<float> value,
                   ffgl::FFResult* answer, std::vector<std::string>* faults) {
  HostDrive drive;
  EXPECT_TRUE(drive.Instance().Valid());
  BaseSettings(drive, params);
  int frame = 0;
  for (; frame < kLeadFrames; ++frame) drive.Frame(frame);
  float base = 0.0f;
  if (value) {
    base = drive.Instance().Get(index);
    *answer = drive.Instance().SetAt(index, *value);
  }
  drive.Frame(frame++);
  if (value) drive.Instance().SetAt(index, base);
  for (int i = 0; i < kAfterFrames; ++i) drive.Frame(frame++);
  *faults = drive.Faults();
  return drive.Output();
}

std::string Describe(float v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "+Inf" : "-Inf";
  return v > 0 ? "1e30" : "-1e30";
}

// Five parameters per case (the last, Matte, alone), so the table spreads over processes.
struct ParamGroup {
  int first, last;
};

class ParameterTable : public kyxtest::GlContextTest, public ::testing::WithParamInterface<ParamGroup> {};

TEST_P(ParameterTable, EveryParameterRecoversFromAnyValueAHostSends) {
  const std::vector<ParamInfo> params = ReadParams();
  ASSERT_EQ(params.size(), 26u);
  const float kValues[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                           -std::numeric_limits<float>::infinity(), 1e30f, -1e30f};

  // Kept alive throughout so that the runs share compiled programs, as the
  // instances on a host's decks do.
  HostDrive keeper;
  BaseSettings(keeper, params);
  keeper.Frame(0);

  ffgl::FFResult unused = ffgl::kSuccess;
  std::vector<std::string> faults;
  const kyxhost::Image untouched = RunCase(params, 0, std::nullopt, &unused, &faults);
  EXPECT_TRUE(faults.empty()) << faults.front();

  for (std::size_t i = std::size_t(GetParam().first); i <= std::size_t(GetParam().last); ++i) {
    const ParamInfo& p = params[i];
    // The nearest legal value: a range end, or for an option what the
    // parameter model makes of a whole part past the labels (the first).
    std::map<float, kyxhost::Image> legal;
    for (float v : {p.option ? 0.0f : p.max, p.option ? 0.0f : p.min}) {
      if (legal.count(v)) continue;
      legal.emplace(v, RunCase(params, int(i), v, &unused, &faults));
      EXPECT_TRUE(faults.empty()) << p.name << " at " << v << ": " << faults.front();
    }
    for (float value : kValues) {
      SCOPED_TRACE(p.name + " = " + Describe(value));
      ffgl::FFResult answer = ffgl::kSuccess;
      const kyxhost::Image out = RunCase(params, int(i), value, &answer, &faults);
      EXPECT_TRUE(faults.empty()) << faults.front();
      const kyxhost::Image* expected = &untouched;
      if (std::isfinite(value)) {
        EXPECT_EQ(answer, ffgl::kSuccess);
        expected = &legal.at(p.option ? 0.0f : (value > 0 ? p.max : p.min));
      } else {
        EXPECT_EQ(answer, ffgl::kFail) << "a value that is no number is refused";
      }
      EXPECT_LE(kyxtest::MaxChannelDifference(out, *expected, 0, 0, out.width, out.height), 1);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Parameters, ParameterTable,
                         ::testing::Values(ParamGroup{0, 4}, ParamGroup{5, 9}, ParamGroup{10, 14}, ParamGroup{15, 19},
                                           ParamGroup{20, 24}, ParamGroup{25, 25}),
                         [](const ::testing::TestParamInfo<ParamGroup>& info) {
                           return "Indices" + std::to_string(info.param.first) + "To" + std::to_string(info.param.last);
                         });

// A refused value leaves the stored one; a far value is stored as sent and
// read back by the host, but only its clamp reaches the programs.
TEST_F(RobustnessTest, RefusedValuesKeepThePreviousValueAndFarValuesReadBack) {
  HostDrive drive;
  const int inertia = kyxtest::InProcessInstance::IndexOf("Inertia");
  ASSERT_EQ(drive.Instance().SetAt(inertia, 1.5f), ffgl::kSuccess);
  EXPECT_EQ(drive.Instance().SetAt(inertia, std::numeric_limits<float>::quiet_NaN()), ffgl::kFail);
  EXPECT_EQ(drive.Instance().Get(inertia), 1.5f);
  EXPECT_EQ(drive.Instance().SetAt(inertia, -std::numeric_limits<float>::infinity()), ffgl::kFail);
  EXPECT_EQ(drive.Instance().Get(inertia), 1.5f);
  ASSERT_EQ(drive.Instance().SetAt(inertia, 1e30f), ffgl::kSuccess);
  EXPECT_EQ(drive.Instance().Get(inertia), 1e30f);
  drive.Frame(0);
  const auto& main = drive.Instance().Effect().MainShader();
  float used = 0.0f;
  glGetUniformfv(main.GetGLID(), glGetUniformLocation(main.GetGLID(), "Inertia"), &used);
  EXPECT_EQ(used, 2.0f);
}

}  // namespace
