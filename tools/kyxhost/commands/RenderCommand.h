// `kyxhost render`: drives a plugin over a run of frames like a host and
// writes every output frame as a PNG or into a clip.
#pragma once

#include <string>
#include <vector>

namespace kyxhost {

struct RenderOptions {
  std::string plugin;
  int width = 0;   // 0: the input file's size, or 640x360 for the performer
  int height = 0;
  int frames = -1;    // -1: a video's or folder's whole length, 60 for other inputs; 0 is refused
  double fps = 60.0;  // the host clock of inputs without their own timestamps
  bool hasFps = false;  // --fps given; a folder of pictures plays at 30 otherwise
  std::string input;  // see OpenInputSource
  std::vector<std::string> parameters;  // Name=Value or Name=V0@T0,V1@T1,... (media seconds)
  std::string out = "out";  // FILE.mov|.mp4|.mkv, or a folder of PNG frames
  std::string codec;        // empty: the container's default
  bool flatten = false;     // a codec without alpha may lay the picture over black
  double timeStart = 0.0;
  double bpm = 120.0;
  // With a downbeat, bar phase 0 falls on this media time (seconds from the
  // first frame) and the bars follow the media time; without, they count
  // from host time 0.
  bool hasDownbeat = false;
  double downbeat = 0.0;
  bool checkState = false;  // report context-state deviations after each call
};

// 0 on success; 2 for a load or argument problem (input or output that
// cannot be opened included), 3 when the plugin does not instantiate, 4 when
// a frame fails to be read, processed or written, 5 when checkState found
// deviations; 128 + the signal's number (130, 143, 129) when interrupted,
// after removing what was begun.
int RunRenderCommand(const RenderOptions& options);

}  // namespace kyxhost
