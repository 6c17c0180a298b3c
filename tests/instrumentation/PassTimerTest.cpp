// GPU pass timing: switched on by FX_PASS_TIMES (even empty), one elapsed-time
// query per stage, one line every 30 timed frames.
#include <gtest/gtest.h>

#include <GL/glew.h>

#include <cstdio>
#include <initializer_list>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "GlScratch.h"
#include "ScratchEnvironment.h"
#include "instrumentation/PassTimer.h"
#include "instrumentation/TestHooks.h"

namespace {

// One report line holds eight stage sums in milliseconds, each with exactly three decimals.
// Capture group 1 + stage holds stage 0..7, so stab is group 1 and blit is group 7.
const std::regex kReportLine(
    R"(passes ms: stab (\d+\.\d{3}) fields (\d+\.\d{3}) hist (\d+\.\d{3}) pre (\d+\.\d{3}) )"
    R"(state (\d+\.\d{3}) main (\d+\.\d{3}) blit (\d+\.\d{3}) debris (\d+\.\d{3}))");

// Stage indices 0..7, in the report's column order.
constexpr std::initializer_list<int> kAllStages = {0, 1, 2, 3, 4, 5, 6, 7};

class PassTimerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    gl_ = kyxtest::GlScratch::Create(&error);
    ASSERT_TRUE(gl_) << error;
    report_ = std::tmpfile();
    ASSERT_NE(report_, nullptr);
    // The stream is redirected and FX_PASS_TIMES is set before the reload, because the reload is
    // where the timer reads its switch. An empty value must still count as on.
    kyx::testhooks::SetPassTimesStream(report_);
    env_ = std::make_unique<kyxtest::EnvironmentGuard>();
    env_->Set("FX_PASS_TIMES", "");
    kyx::testhooks::ReloadPassTimer();
    // Drains GL errors left over from context setup, so the check in TearDown sees only errors
    // raised while the timer runs.
    while (glGetError() != GL_NO_ERROR) {
    }
  }

  void TearDown() override {
    if (gl_) EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    kyx::testhooks::SetPassTimesStream(nullptr);
    if (report_) std::fclose(report_);
    // The environment is restored before the reload, so later tests start with the timer switched
    // as the process started.
    env_.reset();
    kyx::testhooks::ReloadPassTimer();
  }

  void SwitchTimingOff() {
    env_->Unset("FX_PASS_TIMES");
    kyx::testhooks::ReloadPassTimer();
  }

  // One render call that reaches the given stage points, with a little GPU
  // work in each stage.
  void Frame(std::initializer_list<int> stages) {
    for (int stage : stages) {
      kyx::BeginPassTimer(stage);
      gl_->Work();
    }
    kyx::ReportPassTimes();
  }

  void Frames(int count, std::initializer_list<int> stages = kAllStages) {
    for (int i = 0; i < count; ++i) Frame(stages);
  }

  std::string Report() {
    std::fflush(report_);
    // ftell at the end of the stream gives the bytes written so far. fread may return fewer, so
    // the string is resized to what was actually read.
    const long size = std::ftell(report_);
    std::string text(static_cast<size_t>(size), '\0');
    std::rewind(report_);
    text.resize(std::fread(text.data(), 1, text.size(), report_));
    // Seeks back to the end so the timer's later writes append instead of overwriting text already
    // read.
    std::fseek(report_, 0, SEEK_END);
    return text;
  }

  // The report split into lines; every line must have the report's format.
  std::vector<std::smatch> ReportLines() {
    // Kept in a member because each smatch points into this string; a local string would leave the
    // returned matches dangling.
    report_text_ = Report();
    std::vector<std::smatch> lines;
    size_t begin = 0;
    while (begin < report_text_.size()) {
      const size_t end = report_text_.find('\n', begin);
      EXPECT_NE(end, std::string::npos) << "report line without a line feed";
      // A last line without a line feed is reported as a failure and not counted.
      if (end == std::string::npos) break;
      std::smatch match;
      const auto first = report_text_.cbegin() + static_cast<long>(begin);
      const auto last = report_text_.cbegin() + static_cast<long>(end);
      EXPECT_TRUE(std::regex_match(first, last, match, kReportLine))
          << std::string(first, last);
      lines.push_back(match);
      begin = end + 1;
    }
    return lines;
  }

  // Name of the elapsed-time query running on this context, or 0 when none runs. The tests use it
  // to see which query BeginPassTimer left active.
  static GLuint CurrentQuery() {
    GLint name = 0;
    glGetQueryiv(GL_TIME_ELAPSED, GL_CURRENT_QUERY, &name);
    return static_cast<GLuint>(name);
  }

  std::unique_ptr<kyxtest::GlScratch> gl_;
  std::FILE* report_ = nullptr;
  std::unique_ptr<kyxtest::EnvironmentGuard> env_;
  std::string report_text_;
};

TEST_F(PassTimerTest, EmptyVariableSwitchesTimingOnAndReportsEveryThirtyFrames) {
  // 29 frames stay one short of the 30-frame batch, so nothing is written yet.
  Frames(29);
  EXPECT_EQ(Report(), "");
  Frames(1);
  EXPECT_EQ(ReportLines().size(), 1u);
  Frames(29);
  // Report returns the whole file, so the line count rises only after another full 30 frames.
  EXPECT_EQ(ReportLines().size(), 1u);
  Frames(1);
  EXPECT_EQ(ReportLines().size(), 2u);
}

TEST_F(PassTimerTest, WithoutVariableNothingIsTimedOrReported) {
  SwitchTimingOff();
  for (int i = 0; i < 30; ++i) {
    for (int stage : kAllStages) {
      kyx::BeginPassTimer(stage);
      EXPECT_EQ(CurrentQuery(), 0u);
    }
    kyx::ReportPassTimes();
  }
  EXPECT_EQ(Report(), "");
}

TEST_F(PassTimerTest, OneQueryRunsAtATimeAndEachStageHasItsOwn) {
  for (int frame = 0; frame < 2; ++frame) {
    std::set<GLuint> names;
    for (int stage : kAllStages) {
      kyx::BeginPassTimer(stage);
      // A second elapsed-time query begun while one runs is a GL error,
      // checked when the test ends.
      const GLuint running = CurrentQuery();
      EXPECT_NE(running, 0u) << "stage " << stage;
      names.insert(running);
      gl_->Work();
    }
    // Eight distinct names within one frame show that each stage began its own query instead of
    // reusing one.
    EXPECT_EQ(names.size(), 8u);
    kyx::ReportPassTimes();
    // ReportPassTimes ends the running query, so none stays active between frames.
    EXPECT_EQ(CurrentQuery(), 0u);
  }
}

TEST_F(PassTimerTest, StagesNotBegunAreNotReadAndShowZero) {
  // Reading a query that was never begun would be a GL error (checked when
  // the test ends); the skipped stages add nothing.
  Frames(30, {0, 1, 5, 7});
  const std::vector<std::smatch> lines = ReportLines();
  ASSERT_EQ(lines.size(), 1u);
  // Group 1 + stage holds that stage's sum; for example, stage 2 (hist) is group 3.
  for (int skipped : {2, 3, 4, 6}) EXPECT_EQ(lines[0][1 + skipped].str(), "0.000") << "stage " << skipped;
}

TEST_F(PassTimerTest, SumsStartAgainAfterEachReport) {
  Frames(30, kAllStages);
  Frames(30, {0, 1, 2, 3, 4, 5, 7});
  const std::vector<std::smatch> lines = ReportLines();
  ASSERT_EQ(lines.size(), 2u);
  // Group 7 is stage 6 (blit). The second batch skips blit, so its sum must restart from zero
  // rather than carry the first report's total.
  EXPECT_NE(lines[0][7].str(), "0.000") << "blit was timed in every frame of the first report";
  EXPECT_EQ(lines[1][7].str(), "0.000") << "blit did not run after the first report";
}

}  // namespace
