// `kyxhost live`: a plugin in a window, driven like a host drives it, at the
// display's rate with the host time running, its parameters on the keyboard.
// With `frames` > 0 the run is scripted instead: that many frames (fewer when
// a video ends first) on the host times `kyxhost render` sends, 1/fps apart or
// a video's own, so they are exactly the frames it makes.
#pragma once

#include <string>
#include <vector>

namespace kyxhost {

struct LiveOptions {
  std::string plugin;
  int width = 0;  // 0: the input file's size, or 640x360 for the performer
  int height = 0;
  std::string input;                    // as `kyxhost render --input`
  std::vector<std::string> parameters;  // Name=Value, sent before the first frame
  int frames = 0;                       // > 0: a scripted run of that many frames
  double fps = 60.0;                    // the host-time step of a scripted run (not over a video)
  bool hasFps = false;                  // --fps given; a folder of pictures steps at 30 otherwise
  double timeStart = 0.0;               // host time of the first frame
  double bpm = 120.0;
  std::string screenshot;          // the last frame's output is written here at the end
  std::string outDirectory = ".";  // where the s key saves frames
  bool checkState = false;
};

// 0 on success; 2 for a load, argument or window problem, 3 when the plugin
// does not instantiate, 4 when a frame fails to process or cannot be written,
// 5 when checkState found deviations.
int RunLiveCommand(const LiveOptions& options);

// What `kyxhost --help` says of the live window: empty where it is built.
const char* LiveWindowNote();

}  // namespace kyxhost
