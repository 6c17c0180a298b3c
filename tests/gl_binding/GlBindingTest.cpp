// The macOS build's OpenGL binding, compiled on Linux against a stand-in for
// the OpenGL framework: what it looks up, what it fills, and what a host's log
// is told when the framework falls short.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ffgl/GlApi.h"
#include "ffgl/GlEntryPoints.h"
#include "ffgl/HostLog.h"
#include "ffgl/OpenGlFramework.h"
#include "tests/gl_binding/FakeOpenGlFramework.h"

namespace {

// True if the loader requested the name at any point since the State was last reset.
bool Asked(const std::string& name) {
  const auto& asked = fake_framework::Current().asked;
  return std::find(asked.begin(), asked.end(), name) != asked.end();
}

class GlBinding : public ::testing::Test {
 protected:
  // The State is a single static shared by every test, so each test starts with it open, nothing
  // missing and an empty request log.
  void SetUp() override { fake_framework::Current() = {}; }
};

TEST_F(GlBinding, LooksUpTheCoreEntryPointsUpTo41AndNothingLater) {
  // An empty string from the loader means every entry point was found.
  EXPECT_EQ(ffgl::LoadCoreEntryPoints(&ffgl::OpenGlFrameworkSymbol), "");
  const struct {
    const char* name;
    bool wanted;
  } cases[] = {
      {"glGetString", true},             // 1.0
      {"glBindTexture", true},           // 1.1
      {"glGenFramebuffers", true},       // 3.0
      {"glVertexAttribDivisor", true},   // 3.3
      {"glProgramUniform1f", true},      // 4.1
      {"glTexStorage2D", false},         // 4.2
      {"glMemoryBarrier", false},        // 4.2
      {"glDispatchCompute", false},      // 4.3
      {"glDebugMessageCallback", false}, // 4.3
      {"glBufferStorage", false},        // 4.4
      {"glCreateTextures", false},       // 4.5
  };
  // Entry points up to 4.1 must be requested and later ones never, so a framework that stops at
  // 4.1 still loads.
  for (const auto& c : cases) EXPECT_EQ(Asked(c.name), c.wanted) << c.name;
}

// The calls the code makes go through the pointers the framework answered.
TEST_F(GlBinding, FillsThePointersTheCodeCalls) {
  ASSERT_EQ(ffgl::LoadCoreEntryPoints(&ffgl::OpenGlFrameworkSymbol), "");
  // The GL names used by the code are the pointers the loader filled, and they must equal the
  // addresses the fake handed out.
  EXPECT_EQ(reinterpret_cast<void*>(glGenFramebuffers), fake_framework::AddressOf("glGenFramebuffers"));
  EXPECT_EQ(reinterpret_cast<void*>(glUseProgram), fake_framework::AddressOf("glUseProgram"));
  EXPECT_EQ(reinterpret_cast<void*>(glViewport), fake_framework::AddressOf("glViewport"));
}

TEST_F(GlBinding, AFrameworkThatFallsShortIsNamedForTheLog) {
  const struct {
    const char* what;
    bool opened;
    const char* missing;
    std::string expected;
  } cases[] = {
      {"did not open", false, "", std::string("Kyx: no OpenGL at ") + ffgl::kOpenGlFrameworkPath +
                                      " (the framework did not open)"},
      {"lacks a 3.3 entry point", true, "glVertexAttribDivisor",
       "Kyx: the OpenGL framework has no glVertexAttribDivisor; OpenGL 4.1 core is needed"},
      {"lacks a 4.1 entry point", true, "glProgramUniform4fv",
       "Kyx: the OpenGL framework has no glProgramUniform4fv; OpenGL 4.1 core is needed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The reset has to happen inside the loop, because SetUp runs once per test, not once per
    // case.
    fake_framework::Current() = {};
    fake_framework::Current().opened = c.opened;
    fake_framework::Current().missing = {c.missing};
    // The returned text is the line given to the host log; it names either the framework path or
    // the first missing entry point.
    EXPECT_EQ(ffgl::LoadCoreEntryPoints(&ffgl::OpenGlFrameworkSymbol), c.expected);
  }
}

// Collects each line the plugin sends to the host log, newline included.
std::vector<std::string> g_log;
void CollectLog(char* line) { g_log.emplace_back(line); }

// An instantiation the plugin refuses is explained in the host's log each
// time, not only the first.
TEST_F(GlBinding, EveryRefusedInstantiationTellsTheHostLog) {
  fake_framework::Current().missing = {"glTexImage2DMultisample"};
  ffgl::SetHostLog(&CollectLog);
  g_log.clear();
  // Two failed loads must each add a line to the host log, so the failure is not silently
  // remembered after the first attempt.
  EXPECT_FALSE(ffgl::LoadGlEntryPointsOnce());
  EXPECT_FALSE(ffgl::LoadGlEntryPointsOnce());
  // Unhooks the collector so that later tests do not write into g_log.
  ffgl::SetHostLog(nullptr);
  const std::string line = "Kyx: the OpenGL framework has no glTexImage2DMultisample; OpenGL 4.1 core is needed\n";
  EXPECT_EQ(g_log, (std::vector<std::string>{line, line}));
}

}  // namespace
