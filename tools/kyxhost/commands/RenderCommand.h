// `kyxhost render`: drives a plugin over a run of frames like a host and
// writes every output frame as a PNG.
#pragma once

#include <string>
#include <vector>

namespace kyxhost {

struct RenderOptions {
  std::string plugin;
  int width = 0;   // 0: the input file's size, or 640x360 for the performer
  int height = 0;
  int frames = 60;
  double fps = 60.0;
  std::string input;  // empty or "performer", a PNG file, a directory of PNGs
  std::vector<std::string> parameters;  // Name=Value
  std::string outDirectory = "out";
  double timeStart = 0.0;
  double bpm = 120.0;
  bool checkState = false;  // report context-state deviations after each call
};

// 0 on success; 2 for a load or argument problem, 3 when the plugin does not
// instantiate, 4 when a frame fails to process or cannot be written, 5 when
// checkState found deviations.
int RunRenderCommand(const RenderOptions& options);

}  // namespace kyxhost
