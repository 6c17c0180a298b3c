// The context state contract between a host and a plugin: the host hands the
// plugin a context in the default state and expects it back the same way
// after instantiate (18), process (17) and de-instantiate (19). These read the
// current context (which must be current on this thread).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ffgl/FFGL.h"

namespace kyxhost {

class HostFramebuffer;

// What belongs to the host and must come back unchanged.
struct HostGlState {
  std::uint32_t drawFramebuffer = 0;
  std::uint32_t readFramebuffer = 0;
  int viewport[4] = {0, 0, 0, 0};  // x, y, width, height
};

// The bindings and viewport as they are now (take it before a plugin call).
HostGlState CaptureHostState();
// `framebuffer` bound for drawing and reading with `viewport`, as
// PluginInstance::Process leaves it before calling the plugin.
HostGlState HostStateFor(const HostFramebuffer& framebuffer, const ffgl::FFGLViewportStruct& viewport);

// Every deviation from the contract, one readable line each; empty when the
// context is as a host expects: no program; texture unit 0 active; no texture
// on any unit (every target, every unit below
// GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS); no vertex array, array buffer, element
// buffer, uniform buffer (generic or indexed) or pixel pack/unpack buffer
// bound; blending (every draw buffer), depth test, culling and scissor off;
// blend function one/zero; polygon mode fill; framebuffers and viewport as in
// `host`. Reading the texture units switches the active unit and puts it back.
std::vector<std::string> CheckContextState(const HostGlState& host);

// Puts the context back into the state the contract describes (for a test
// that dirtied it on purpose).
void ResetContextState(const HostGlState& host);

// The deviations as one text, for test failure messages.
std::string JoinDeviations(const std::vector<std::string>& deviations);

}  // namespace kyxhost
