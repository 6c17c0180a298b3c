// GPU pass timing through the real plugin, in a process started with
// FX_PASS_TIMES set to an empty value: the report on standard error and the
// stage queries every timed frame begins.
#include <GL/glew.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <vector>

#include "instrumentation/TestHooks.h"
#include "pipeline/PipelineRig.h"

namespace {

using kyxtest::Rig;

constexpr int kW = 96;
constexpr int kH = 24;

// Matches one whole report line without its newline: eight stage times in a fixed order, each with
// exactly three decimals. Group 1 captures the fields time, which is the only value the tests
// read.
const std::regex kReportLine(
    R"(passes ms: stab \d+\.\d{3} fields (\d+\.\d{3}) hist \d+\.\d{3} pre \d+\.\d{3} state \d+\.\d{3} )"
    R"(main \d+\.\d{3} blit \d+\.\d{3} debris \d+\.\d{3})");

// Standard error redirected into a file while it lives.
class StderrCapture {
 public:
  // Flushing first sends text already buffered to the real standard error. mkstemp fills in the
  // XXXXXX of path_ in place and opens the file. saved_ keeps the original descriptor 2 so that
  // Stop can put it back.
  StderrCapture() {
    std::fflush(stderr);
    file_ = mkstemp(path_);
    saved_ = dup(2);
    dup2(file_, 2);
  }
  // Restores standard error before the file is removed. Text still works after Stop, because the
  // path exists until destruction.
  ~StderrCapture() {
    Stop();
    unlink(path_);
  }
  // Setting saved_ to -1 makes a second call, including the one from the destructor, do nothing.
  // The flush before dup2 lands buffered text in the file rather than on the terminal.
  void Stop() {
    if (saved_ < 0) return;
    std::fflush(stderr);
    dup2(saved_, 2);
    close(saved_);
    close(file_);
    saved_ = -1;
  }
  // Reads the whole file again on each call, so the text is cumulative from construction. After a
  // second report, for example, it holds both reports, which is why the test counts lines rather
  // than reading only the newest one.
  std::string Text() const {
    std::fflush(stderr);
    std::ifstream in(path_);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

 private:
  char path_[32] = "/tmp/kyx-stderr-XXXXXX";
  int file_ = -1;
  int saved_ = -1;
};

// Takes one entry per "passes ms:" from there up to and including its newline, or up to the end of
// the text when no newline follows. Moving on by 10, the marker's length, finds each marker once
// and ends the loop.
std::vector<std::string> ReportLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while ((at = text.find("passes ms:", at)) != std::string::npos) {
    const std::size_t end = text.find('\n', at);
    lines.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end + 1 - at));
    at += 10;
  }
  return lines;
}

class PipelinePassTimesTest : public kyxtest::PipelineTest {
 protected:
  // An ASSERT failure in SetUp ends the test before the base set-up runs. The timer is reloaded
  // after the base SetUp so that its queries belong to the context that SetUp created.
  void SetUp() override {
    const char* value = std::getenv("FX_PASS_TIMES");
    ASSERT_NE(value, nullptr) << "run this test with FX_PASS_TIMES set (to an empty value)";
    ASSERT_STREQ(value, "");
    kyxtest::PipelineTest::SetUp();
    // Each test counts its frames from zero with queries of its own context.
    kyx::testhooks::ReloadPassTimer();
  }
};

TEST_F(PipelinePassTimesTest, FirstReportFollowsTheThirtiethTimedFrameInItsFixedFormat) {
  Rig rig(kW, kH, kyxtest::Uniform(kW, kH, 200, 120, 40, 255));
  StderrCapture capture;
  ASSERT_TRUE(rig.Frames(29));
  EXPECT_TRUE(ReportLines(capture.Text()).empty()) << capture.Text();

  // Frames that end before the first stage are not timed frames.
  ffgl::ProcessOpenGLStruct noInput{0, nullptr, rig.target.Name()};
  void* handle = static_cast<CFFGLPlugin*>(&rig.instance.Effect());
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(plugMain(ffgl::FF_PROCESS_OPENGL, ffgl::MixedPointer(&noInput), handle).UIntValue, ffgl::kFail);
  EXPECT_TRUE(ReportLines(capture.Text()).empty()) << capture.Text();

  ASSERT_TRUE(rig.Frames(1));
  std::vector<std::string> lines = ReportLines(capture.Text());
  ASSERT_EQ(lines.size(), 1u) << capture.Text();
  // regex_match needs the whole string to match, so the newline is checked here and stripped
  // before matching.
  ASSERT_EQ(lines[0].back(), '\n') << lines[0];
  EXPECT_TRUE(std::regex_match(lines[0].substr(0, lines[0].size() - 1), kReportLine)) << lines[0];

  ASSERT_TRUE(rig.Frames(29));
  // Still 1: the capture is cumulative, and 29 more frames make 59 timed frames, one short of the
  // next report.
  EXPECT_EQ(ReportLines(capture.Text()).size(), 1u);
  ASSERT_TRUE(rig.Frames(1));
  lines = ReportLines(capture.Text());
  ASSERT_EQ(lines.size(), 2u) << capture.Text();
  std::smatch match;
  const std::string second = lines[1].substr(0, lines[1].size() - 1);
  ASSERT_TRUE(std::regex_match(second, match, kReportLine)) << lines[1];
  EXPECT_GT(std::stod(match[1].str()), 0.0) << "the analysis passes took no GPU time";
}

// Every glBeginQuery the plugin issues, seen through GLEW's entry point.
struct BeginQueryCall {
  GLenum target;
  GLuint id;
};
// Null when no recorder is alive; RecordBeginQuery then only forwards the call.
std::vector<BeginQueryCall>* g_calls = nullptr;
PFNGLBEGINQUERYPROC g_realBeginQuery = nullptr;

// Records the call before forwarding it to the real entry point, so the list keeps the plugin's
// order of calls.
void GLAPIENTRY RecordBeginQuery(GLenum target, GLuint id) {
  if (g_calls) g_calls->push_back({target, id});
  g_realBeginQuery(target, id);
}

class BeginQueryRecorder {
 public:
  // glBeginQuery goes through GLEW's function pointer, so swapping that pointer routes every call
  // in the process through RecordBeginQuery. Declared after the rig, the recorder is destroyed
  // first and restores the pointer while the context still lives.
  BeginQueryRecorder() {
    g_realBeginQuery = __glewBeginQuery;
    __glewBeginQuery = RecordBeginQuery;
    g_calls = &calls;
  }
  ~BeginQueryRecorder() {
    __glewBeginQuery = g_realBeginQuery;
    g_calls = nullptr;
  }
  std::vector<BeginQueryCall> calls;
};

TEST_F(PipelinePassTimesTest, EveryStageIsBegunInEveryTimedFrameEvenWhenItsPassesAreSkipped) {
  Rig rig(kW, kH, kyxtest::Uniform(kW, kH, 200, 120, 40, 255));
  StderrCapture quiet;
  BeginQueryRecorder recorder;
  std::vector<GLuint> firstFrame;
  // Direct (no blit), reduced (blit), and without the stab stage.
  const std::vector<std::pair<const char*, float>> settings = {
      {"Render_Scale", 1.0f}, {"Render_Scale", 3.0f}, {"Scope", 0.0f}};
  // Settings build on one another: the last case runs with Render_Scale 3 and Scope 0 together.
  for (const auto& [name, value] : settings) {
    SCOPED_TRACE(name);
    rig.Set(name, value);
    for (int frame = 0; frame < 2; ++frame) {
      // Cleared before each frame, so the size check counts the calls of a single frame.
      recorder.calls.clear();
      ASSERT_EQ(rig.Frame(), ffgl::kSuccess);
      ASSERT_EQ(recorder.calls.size(), 8u) << "one query per stage label";
      std::vector<GLuint> ids;
      for (const BeginQueryCall& call : recorder.calls) {
        EXPECT_EQ(call.target, GLenum(GL_TIME_ELAPSED));
        ids.push_back(call.id);
      }
      EXPECT_EQ(std::set<GLuint>(ids.begin(), ids.end()).size(), 8u);
      // The first frame of the first setting is the reference. Each later frame must begin the
      // same eight query ids in the same order, so a stage that skips its passes still begins its
      // query.
      if (firstFrame.empty()) firstFrame = ids;
      EXPECT_EQ(ids, firstFrame) << "the stages are begun in label order every frame";
    }
  }
}

}  // namespace
