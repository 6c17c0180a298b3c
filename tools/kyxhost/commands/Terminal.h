// Whether standard error shows on a terminal (a progress line can redraw
// itself there).
#pragma once

namespace kyxhost {

bool StandardErrorIsTerminal();

}  // namespace kyxhost
