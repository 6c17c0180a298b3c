// What a key press asks `kyxhost live` to do, apart from which window system
// delivered it.
#pragma once

namespace kyxhost {

enum class LiveAction {
  kChoosePrevious,  // up
  kChooseNext,      // down
  kStepDown,        // left
  kStepUp,          // right
  kReset,           // r
  kTogglePause,     // space
  kSaveFrame,       // s
  kQuit,            // Esc
};

struct LiveKeyPress {
  LiveAction action = LiveAction::kQuit;
  bool coarse = false;  // Shift held: ten times the step
};

}  // namespace kyxhost
