// The handle of the GL context current on this thread, from whichever window
// system binding is current: keys the shared program list and the shared
// render-target pool.
#pragma once

namespace ffgl {

void* CurrentGlContextKey();

}  // namespace ffgl
