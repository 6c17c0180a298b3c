/*
 * Checks and restores the OpenGL state that a host expects a plugin to leave alone.
 * CaptureHostState or HostStateFor records the host's framebuffer bindings and viewport before the
 * plugin is called. CheckContextState then queries the current context and returns one line for
 * each deviation. ResetContextState forces every checked setting back to its default and rebinds
 * the host's framebuffers and viewport. Both walk the same texture target table and the same
 * uniform binding points, so what one checks the other resets.
 */
#include "tools/kyxhost/lib/ContextState.h"

#include "ffgl/GlApi.h"

#include "tools/kyxhost/lib/HostFramebuffer.h"

namespace kyxhost {
namespace {

// A texture target paired with the query that reads its binding, plus a name for messages.
struct TextureTarget {
  GLenum target;
  GLenum binding;
  const char* name;
};

// Every unit is checked and cleared for each of these targets, so adding a target here extends
// both CheckContextState and ResetContextState.
constexpr TextureTarget kTextureTargets[] = {
    {GL_TEXTURE_2D, GL_TEXTURE_BINDING_2D, "2D"},
    {GL_TEXTURE_1D, GL_TEXTURE_BINDING_1D, "1D"},
    {GL_TEXTURE_3D, GL_TEXTURE_BINDING_3D, "3D"},
    {GL_TEXTURE_1D_ARRAY, GL_TEXTURE_BINDING_1D_ARRAY, "1D array"},
    {GL_TEXTURE_2D_ARRAY, GL_TEXTURE_BINDING_2D_ARRAY, "2D array"},
    {GL_TEXTURE_RECTANGLE, GL_TEXTURE_BINDING_RECTANGLE, "rectangle"},
    {GL_TEXTURE_CUBE_MAP, GL_TEXTURE_BINDING_CUBE_MAP, "cube map"},
    {GL_TEXTURE_CUBE_MAP_ARRAY, GL_TEXTURE_BINDING_CUBE_MAP_ARRAY, "cube map array"},
    {GL_TEXTURE_BUFFER, GL_TEXTURE_BINDING_BUFFER, "buffer"},
    {GL_TEXTURE_2D_MULTISAMPLE, GL_TEXTURE_BINDING_2D_MULTISAMPLE, "2D multisample"},
    {GL_TEXTURE_2D_MULTISAMPLE_ARRAY, GL_TEXTURE_BINDING_2D_MULTISAMPLE_ARRAY, "2D multisample array"},
};

// The value starts at 0, so 0 is returned whenever the query writes nothing.
GLint GetInt(GLenum what) {
  GLint value = 0;
  glGetIntegerv(what, &value);
  return value;
}

// Factors not listed here show up as "other" in the blend message.
const char* BlendFactorName(GLint factor) {
  switch (factor) {
    case GL_ZERO: return "ZERO";
    case GL_ONE: return "ONE";
    case GL_SRC_ALPHA: return "SRC_ALPHA";
    case GL_ONE_MINUS_SRC_ALPHA: return "ONE_MINUS_SRC_ALPHA";
    case GL_DST_ALPHA: return "DST_ALPHA";
    case GL_ONE_MINUS_DST_ALPHA: return "ONE_MINUS_DST_ALPHA";
    case GL_SRC_COLOR: return "SRC_COLOR";
    case GL_ONE_MINUS_SRC_COLOR: return "ONE_MINUS_SRC_COLOR";
    case GL_DST_COLOR: return "DST_COLOR";
    case GL_ONE_MINUS_DST_COLOR: return "ONE_MINUS_DST_COLOR";
    default: return "other";
  }
}

// Adds a line naming the bound object when the binding is not 0.
void ExpectZero(std::vector<std::string>& out, GLenum what, const char* description) {
  GLint value = GetInt(what);
  if (value != 0) out.push_back(std::string(description) + " is bound (name " + std::to_string(value) + ")");
}

void ExpectDisabled(std::vector<std::string>& out, GLenum capability, const char* description) {
  if (glIsEnabled(capability)) out.push_back(std::string(description) + " is enabled");
}

// Queries every target on every unit. With 32 units and 11 targets, that is 352 binding reads.
void CheckTextureUnits(std::vector<std::string>& out) {
  GLint active = GetInt(GL_ACTIVE_TEXTURE);
  GLint units = GetInt(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS);
  for (GLint unit = 0; unit < units; ++unit) {
    // Only the active unit's bindings can be queried, so each unit has to be made active in turn.
    glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + unit));
    for (const TextureTarget& t : kTextureTargets) {
      GLint name = GetInt(t.binding);
      if (name != 0)
        out.push_back("texture unit " + std::to_string(unit) + " has " + t.name + " texture " +
                      std::to_string(name) + " bound");
    }
  }
  // Puts back the unit that was active on entry, so the check itself changes nothing.
  glActiveTexture(static_cast<GLenum>(active));
}

}  // namespace

// Must be called while the host's own bindings are current, that is, before the plugin runs.
HostGlState CaptureHostState() {
  HostGlState state;
  state.drawFramebuffer = static_cast<std::uint32_t>(GetInt(GL_DRAW_FRAMEBUFFER_BINDING));
  state.readFramebuffer = static_cast<std::uint32_t>(GetInt(GL_READ_FRAMEBUFFER_BINDING));
  glGetIntegerv(GL_VIEWPORT, state.viewport);
  return state;
}

// Builds the expected state without querying GL; the viewport fields are cast to int to fit
// GL_VIEWPORT's layout.
HostGlState HostStateFor(const HostFramebuffer& framebuffer, const ffgl::FFGLViewportStruct& viewport) {
  HostGlState state;
  state.drawFramebuffer = framebuffer.Name();
  state.readFramebuffer = framebuffer.Name();
  state.viewport[0] = static_cast<int>(viewport.x);
  state.viewport[1] = static_cast<int>(viewport.y);
  state.viewport[2] = static_cast<int>(viewport.width);
  state.viewport[3] = static_cast<int>(viewport.height);
  return state;
}

// The order of checks is the order of the returned lines, and an empty result means the context
// matches `host`.
std::vector<std::string> CheckContextState(const HostGlState& host) {
  std::vector<std::string> out;
  ExpectZero(out, GL_CURRENT_PROGRAM, "a program");
  // Read before CheckTextureUnits, which switches the active unit while it works. If GL_TEXTURE3
  // is active, the message says "active texture unit is 3".
  GLint active = GetInt(GL_ACTIVE_TEXTURE);
  if (active != GL_TEXTURE0)
    out.push_back("active texture unit is " + std::to_string(active - GL_TEXTURE0) + ", not 0");
  CheckTextureUnits(out);

  ExpectZero(out, GL_VERTEX_ARRAY_BINDING, "a vertex array");
  ExpectZero(out, GL_ARRAY_BUFFER_BINDING, "an array buffer");
  // Element buffer binding belongs to the bound vertex array; with none bound
  // this reads the default one's.
  ExpectZero(out, GL_ELEMENT_ARRAY_BUFFER_BINDING, "an element array buffer");
  ExpectZero(out, GL_UNIFORM_BUFFER_BINDING, "a uniform buffer");
  // Each indexed uniform buffer binding point is checked on its own, beside the generic binding
  // above.
  GLint uniformBindings = GetInt(GL_MAX_UNIFORM_BUFFER_BINDINGS);
  for (GLint i = 0; i < uniformBindings; ++i) {
    GLint name = 0;
    glGetIntegeri_v(GL_UNIFORM_BUFFER_BINDING, static_cast<GLuint>(i), &name);
    if (name != 0)
      out.push_back("uniform buffer binding point " + std::to_string(i) + " has buffer " + std::to_string(name));
  }
  ExpectZero(out, GL_PIXEL_PACK_BUFFER_BINDING, "a pixel pack buffer");
  ExpectZero(out, GL_PIXEL_UNPACK_BUFFER_BINDING, "a pixel unpack buffer");

  GLint drawBuffers = GetInt(GL_MAX_DRAW_BUFFERS);
  for (GLint i = 0; i < drawBuffers; ++i) {
    // Blending can be enabled per draw buffer, so each buffer up to GL_MAX_DRAW_BUFFERS is asked
    // separately.
    if (glIsEnabledi(GL_BLEND, static_cast<GLuint>(i)))
      out.push_back("blending is enabled (draw buffer " + std::to_string(i) + ")");
  }
  ExpectDisabled(out, GL_DEPTH_TEST, "depth test");
  ExpectDisabled(out, GL_CULL_FACE, "face culling");
  ExpectDisabled(out, GL_SCISSOR_TEST, "scissor test");

  GLint srcRgb = GetInt(GL_BLEND_SRC_RGB), srcAlpha = GetInt(GL_BLEND_SRC_ALPHA);
  GLint dstRgb = GetInt(GL_BLEND_DST_RGB), dstAlpha = GetInt(GL_BLEND_DST_ALPHA);
  // ONE/ZERO for both colour and alpha is GL's default blend function; any other factor is
  // reported with its name.
  if (srcRgb != GL_ONE || srcAlpha != GL_ONE || dstRgb != GL_ZERO || dstAlpha != GL_ZERO)
    out.push_back(std::string("blend function is ") + BlendFactorName(srcRgb) + "/" + BlendFactorName(dstRgb) +
                  " (alpha " + BlendFactorName(srcAlpha) + "/" + BlendFactorName(dstAlpha) + "), not ONE/ZERO");

  // Initialised to FILL, so a query that writes nothing reports no deviation.
  GLint polygonMode[2] = {GL_FILL, GL_FILL};
  glGetIntegerv(GL_POLYGON_MODE, polygonMode);
  if (polygonMode[0] != GL_FILL || polygonMode[1] != GL_FILL) out.push_back("polygon mode is not FILL");

  GLint draw = GetInt(GL_DRAW_FRAMEBUFFER_BINDING), read = GetInt(GL_READ_FRAMEBUFFER_BINDING);
  // The query is signed and the host's name is unsigned, so the query is cast before comparing.
  if (static_cast<std::uint32_t>(draw) != host.drawFramebuffer)
    out.push_back("draw framebuffer is " + std::to_string(draw) + ", the host's is " +
                  std::to_string(host.drawFramebuffer));
  if (static_cast<std::uint32_t>(read) != host.readFramebuffer)
    out.push_back("read framebuffer is " + std::to_string(read) + ", the host's is " +
                  std::to_string(host.readFramebuffer));
  GLint viewport[4] = {0, 0, 0, 0};
  glGetIntegerv(GL_VIEWPORT, viewport);
  if (viewport[0] != host.viewport[0] || viewport[1] != host.viewport[1] || viewport[2] != host.viewport[2] ||
      viewport[3] != host.viewport[3]) {
    // Formats a viewport as "x,y widthxheight", for example "0,0 1920x1080".
    auto text = [](const int* v) {
      return std::to_string(v[0]) + "," + std::to_string(v[1]) + " " + std::to_string(v[2]) + "x" +
             std::to_string(v[3]);
    };
    out.push_back("viewport is " + text(viewport) + ", the host's is " + text(host.viewport));
  }
  return out;
}

// Every setting that CheckContextState checks is set back here, and the host's framebuffers and
// viewport are rebound last.
void ResetContextState(const HostGlState& host) {
  glUseProgram(0);
  GLint units = GetInt(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS);
  for (GLint unit = 0; unit < units; ++unit) {
    glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + unit));
    // Clears every target on every unit, then leaves unit 0 active as the contract requires.
    for (const TextureTarget& t : kTextureTargets) glBindTexture(t.target, 0);
  }
  glActiveTexture(GL_TEXTURE0);
  glBindVertexArray(0);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  // Runs after vertex array 0 is bound, so it clears the element binding that CheckContextState
  // reads with no vertex array bound.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
  GLint uniformBindings = GetInt(GL_MAX_UNIFORM_BUFFER_BINDINGS);
  // glBindBufferBase also sets the generic uniform binding, so the generic binding is cleared
  // again afterwards.
  for (GLint i = 0; i < uniformBindings; ++i) glBindBufferBase(GL_UNIFORM_BUFFER, static_cast<GLuint>(i), 0);
  glBindBuffer(GL_UNIFORM_BUFFER, 0);
  glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
  glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
  // glDisable without an index turns blending off for every draw buffer, which is what the
  // per-buffer check expects.
  glDisable(GL_BLEND);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glDisable(GL_SCISSOR_TEST);
  glBlendFunc(GL_ONE, GL_ZERO);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, host.drawFramebuffer);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, host.readFramebuffer);
  glViewport(host.viewport[0], host.viewport[1], host.viewport[2], host.viewport[3]);
}

// Joins the lines with "; ". For {"a", "b"} this gives "a; b", and for no lines it gives "".
std::string JoinDeviations(const std::vector<std::string>& deviations) {
  std::string text;
  for (const std::string& d : deviations) {
    if (!text.empty()) text += "; ";
    text += d;
  }
  return text;
}

}  // namespace kyxhost
