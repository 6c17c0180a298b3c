// `kyxhost bench --soak N`: N frames over the built-in performer with every
// parameter moved at random within its range each frame, as a long show with
// busy automation would. Reports the frames, the non-finite output pixels
// seen (the output is read back as floats every frame), and the live GL
// objects and resident memory at the start and the end; the same counts go to
// standard error a tenth of the way at a time. Not a timing run.
#pragma once

#include <string>

namespace kyxhost {

struct SoakOptions {
  std::string plugin;
  int width = 0;
  int height = 0;
  long frames = 0;
  unsigned seed = 1;
};

// 0 when every frame succeeded and no output pixel was non-finite; 2 for a
// load or argument problem, 3 when the plugin does not instantiate, 4 when a
// frame fails, 5 when a non-finite pixel was seen.
int RunSoakCommand(const SoakOptions& options);

}  // namespace kyxhost
