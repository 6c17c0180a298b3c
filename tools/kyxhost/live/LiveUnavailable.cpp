// kyxhost built without GLFW: the live command says so.
#include <cstdio>

#include "tools/kyxhost/live/LiveCommand.h"

namespace kyxhost {

int RunLiveCommand(const LiveOptions&) {
  std::fprintf(stderr, "kyxhost: this kyxhost was built without GLFW, so it has no live window\n");
  return 2;
}

}  // namespace kyxhost
