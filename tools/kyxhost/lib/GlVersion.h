// The OpenGL version every context kyxhost drives a plugin in must offer.
#pragma once

#include <string>

namespace kyxhost {

// True when the current context is OpenGL 4.1 or newer; else false, with
// "<what> is OpenGL X.Y, 4.1 is needed" in `error`.
bool CurrentContextIsGl41(const char* what, std::string* error);

}  // namespace kyxhost
