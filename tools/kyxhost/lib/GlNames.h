#pragma once

namespace kyxhost {

// The newest GL object name the current context has handed out, over
// textures, framebuffers, buffers, vertex arrays, queries and programs. Mesa
// never reuses a freed name, so counting live objects means scanning every
// name up to this one.
unsigned HighestGlNameHandedOut();

}  // namespace kyxhost
