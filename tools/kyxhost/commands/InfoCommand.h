// `kyxhost info PLUGIN [--instance]`: what a host learns about a plugin.
#pragma once

#include <string>

namespace kyxhost {

struct InfoOptions {
  std::string plugin;
  // Read the parameter table again through a 64x64 instance. The output is
  // the same text, so comparing the two shows the instance answers as the
  // prototype does.
  bool throughInstance = false;
};

int RunInfoCommand(const InfoOptions& options);

}  // namespace kyxhost
