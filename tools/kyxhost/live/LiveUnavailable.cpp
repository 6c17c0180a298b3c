// kyxhost built without GLFW: the live command says so.
#include <cstdio>

#include "tools/kyxhost/live/LiveCommand.h"

namespace kyxhost {

int RunLiveCommand(const LiveOptions&) {
  std::fprintf(stderr, "kyxhost: this kyxhost was built without GLFW, so it has no live window\n");
  return 2;
}

const char* LiveWindowNote() {
  return "No live window: this kyxhost was built without GLFW (as the macOS and Windows builds are; the window "
         "is in the Linux build).";
}

}  // namespace kyxhost
