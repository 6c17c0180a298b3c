// What follows the #version line of each debris program: the DebrisFrame
// block, and for the composite the shape it draws.
#pragma once

#include <string>

namespace kyx {

// The simulation, the atlas capture and the reach list.
std::string DebrisProgramDefines();
// The composite that draws pieces of drawing style `shape`.
std::string DebrisCompositeDefines(int shape);

}  // namespace kyx
