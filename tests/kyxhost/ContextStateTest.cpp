// The context-state checker: quiet on a clean context, and each broken rule
// of the contract named on its own.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <functional>

#include "shaders/ShaderResources.h"
#include "tests/kyxhost/KyxhostTestSupport.h"
#include "tools/kyxhost/lib/ContextState.h"
#include "tools/kyxhost/lib/HostFramebuffer.h"
#include "tools/kyxhost/lib/InputTexture.h"

namespace {

using kyxhost::CheckContextState;
using kyxhost::HostFramebuffer;
using kyxhost::JoinDeviations;

// A linked program made of kyxhost's own copy shaders.
GLuint LinkedProgram() {
  // Each shader can be deleted right after it is attached, because GL frees it only once the
  // program no longer holds it.
  GLuint program = glCreateProgram();
  const std::pair<GLenum, const char*> stages[] = {{GL_VERTEX_SHADER, "kyxhost_copy_vertex.glsl"},
                                                   {GL_FRAGMENT_SHADER, "kyxhost_copy_fragment.glsl"}};
  for (const auto& stage : stages) {
    std::string_view text = kyx::ShaderSource(stage.second);
    GLuint shader = glCreateShader(stage.first);
    const GLchar* source = text.data();
    GLint length = static_cast<GLint>(text.size());
    glShaderSource(shader, 1, &source, &length);
    glCompileShader(shader);
    glAttachShader(program, shader);
    glDeleteShader(shader);
  }
  glLinkProgram(program);
  return program;
}

// Binding the new name to target on the active unit leaves that unit holding the texture, and that
// is the deviation the cases rely on.
GLuint NewTexture(GLenum target) {
  GLuint name = 0;
  glGenTextures(1, &name);
  glBindTexture(target, name);
  return name;
}

// Only creates the name; each caller binds it to the target under test.
GLuint NewBuffer() {
  GLuint name = 0;
  glGenBuffers(1, &name);
  return name;
}

class KyxhostContextState : public kyxhost_test::GlTest {
 protected:
  void SetUp() override {
    GlTest::SetUp();
    framebuffer_ = std::make_unique<HostFramebuffer>(16, 16);
    other_ = std::make_unique<HostFramebuffer>(16, 16);
    // The host framebuffer is bound before the capture, so the recorded draw framebuffer and
    // viewport are its own, as CleanContextPasses checks.
    framebuffer_->Bind();
    host_ = kyxhost::CaptureHostState();
  }
  // other_ is a second framebuffer of the same size, used only to move a framebuffer binding away
  // or to run host helpers on.
  std::unique_ptr<HostFramebuffer> framebuffer_, other_;
  kyxhost::HostGlState host_;
};

TEST_F(KyxhostContextState, CleanContextPasses) {
  EXPECT_EQ(host_.drawFramebuffer, framebuffer_->Name());
  EXPECT_EQ(host_.viewport[2], 16);
  auto deviations = CheckContextState(host_);
  EXPECT_TRUE(deviations.empty()) << JoinDeviations(deviations);
}

TEST_F(KyxhostContextState, EachBrokenRuleIsNamed) {
  struct Case {
    const char* what;
    std::function<void()> breakIt;
    const char* named;  // every deviation reported must contain this
  };
  const Case cases[] = {
      {"program", [] { glUseProgram(LinkedProgram()); }, "program"},
      {"active unit", [] { glActiveTexture(GL_TEXTURE3); }, "active texture unit is 3"},
      {"2D texture on unit 0", [] { NewTexture(GL_TEXTURE_2D); }, "texture unit 0 has 2D texture"},
      {"2D texture on the last unit",
       [] {
         GLint units = 0;
         glGetIntegerv(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &units);
         // The last unit is the count minus one, e.g. 80 units give GL_TEXTURE0 + 79.
         glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + units - 1));
         NewTexture(GL_TEXTURE_2D);
         // Unit 0 is made active again, so the only deviation left is the bound texture and not
         // the active unit.
         glActiveTexture(GL_TEXTURE0);
       },
       "2D texture"},
      {"3D texture on unit 5",
       [] {
         glActiveTexture(GL_TEXTURE5);
         NewTexture(GL_TEXTURE_3D);
         glActiveTexture(GL_TEXTURE0);
       },
       "texture unit 5 has 3D texture"},
      {"vertex array",
       [] {
         GLuint vao = 0;
         glGenVertexArrays(1, &vao);
         glBindVertexArray(vao);
       },
       "vertex array"},
      {"array buffer", [] { glBindBuffer(GL_ARRAY_BUFFER, NewBuffer()); }, "array buffer"},
      {"uniform buffer", [] { glBindBufferBase(GL_UNIFORM_BUFFER, 2, NewBuffer()); }, "uniform buffer"},
      {"pixel pack buffer", [] { glBindBuffer(GL_PIXEL_PACK_BUFFER, NewBuffer()); }, "pixel pack buffer"},
      {"pixel unpack buffer", [] { glBindBuffer(GL_PIXEL_UNPACK_BUFFER, NewBuffer()); }, "pixel unpack buffer"},
      {"blend", [] { glEnable(GL_BLEND); }, "blending is enabled"},
      {"blend on a second draw buffer", [] { glEnablei(GL_BLEND, 1); }, "draw buffer 1"},
      {"depth test", [] { glEnable(GL_DEPTH_TEST); }, "depth test"},
      {"cull face", [] { glEnable(GL_CULL_FACE); }, "face culling"},
      {"scissor", [] { glEnable(GL_SCISSOR_TEST); }, "scissor test"},
      {"blend function", [] { glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA); }, "blend function is SRC_ALPHA"},
      {"separate alpha blend function", [] { glBlendFuncSeparate(GL_ONE, GL_ZERO, GL_ONE, GL_ONE); }, "alpha ONE/ONE"},
      {"polygon mode", [] { glPolygonMode(GL_FRONT_AND_BACK, GL_LINE); }, "polygon mode"},
      {"viewport", [] { glViewport(0, 0, 8, 16); }, "viewport is 0,0 8x16"},
  };
  // All cases share one context, so each ends with ResetContextState, and the empty check after
  // the reset proves the contract holds again before the next case breaks it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.breakIt();
    auto deviations = CheckContextState(host_);
    ASSERT_FALSE(deviations.empty());
    // Every reported deviation must name the broken rule, so one break may not cause unrelated
    // reports.
    for (const std::string& d : deviations) EXPECT_NE(d.find(c.named), std::string::npos) << d;
    kyxhost::ResetContextState(host_);
    auto after = CheckContextState(host_);
    EXPECT_TRUE(after.empty()) << "after reset: " << JoinDeviations(after);
  }
}

TEST_F(KyxhostContextState, FramebufferBindingsAreTheHosts) {
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, other_->Name());
  auto deviations = CheckContextState(host_);
  // Exactly one deviation is expected, because only the draw binding changed.
  ASSERT_EQ(deviations.size(), 1u) << JoinDeviations(deviations);
  EXPECT_NE(deviations[0].find("draw framebuffer"), std::string::npos);

  kyxhost::ResetContextState(host_);
  // Only the read binding moves, here to the default framebuffer 0, and the message must state
  // that current value.
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  deviations = CheckContextState(host_);
  ASSERT_EQ(deviations.size(), 1u) << JoinDeviations(deviations);
  EXPECT_NE(deviations[0].find("read framebuffer is 0"), std::string::npos);
}

TEST_F(KyxhostContextState, CheckingChangesNothing) {
  glActiveTexture(GL_TEXTURE3);
  // Checking only queries state: the active unit must still be 3 afterwards.
  CheckContextState(host_);
  GLint active = 0;
  glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
  EXPECT_EQ(active, GL_TEXTURE3);
}

TEST_F(KyxhostContextState, HostHelpersLeaveTheContextClean) {
  // Host-side work between plugin calls must not disturb the contract.
  kyxhost::Image picture(5, 3);
  // The input texture, clear and read-backs all bind objects, and the check afterwards requires
  // each helper to put back what it changed.
  kyxhost::InputTexture input(picture, 8, 4);
  other_->Clear(1, 0, 0, 1);
  kyxhost::Image back = other_->ReadImage();
  kyxhost::FloatImage floats = other_->ReadFloatImage();
  // other_ was cleared to opaque red, so the byte read-back gives 255 and the float read-back
  // gives 1.0.
  EXPECT_EQ(back.Pixel(0, 0)[0], 255);
  EXPECT_EQ(floats.Pixel(15, 15)[0], 1.0f);
  EXPECT_TRUE(other_->Complete());
  auto deviations = CheckContextState(host_);
  EXPECT_TRUE(deviations.empty()) << JoinDeviations(deviations);
}

}  // namespace
