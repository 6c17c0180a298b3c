// Frames as straight-alpha PNG files frame_0000.png, frame_0001.png, ... in a
// folder, made when missing. The frames are gathered in a hidden folder
// inside it and moved into place only when every one was written: a render
// that fails or is interrupted leaves the folder as it found it. Frames of
// an earlier render into the folder that this one did not replace (it made
// fewer) are then removed, with a note: the folder holds one render.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "tools/kyxhost/lib/FrameSink.h"

namespace kyxhost {

// The frames are gathered in ".kyxhost-PID-N.part"; such folders of bakes
// killed outright (their process gone) that hold only frames are removed,
// with a line in `notes` (optional) each.
std::unique_ptr<FrameSink> OpenPngFolderSink(const std::string& folder, std::string* error,
                                             std::vector<std::string>* notes = nullptr);

// The name of frame `number` (from 0): frame_0000.png.
std::string PngFrameName(int number);
// The number of a file named exactly as PngFrameName names it; -1 for any
// other name (Frame_0001.png, frame_01.png, frame_0001.png.bak).
int OwnFrameNumber(const std::string& fileName);

// Whether a file name is one the sink writes (frame_ and digits, .png),
// whatever the letter case.
bool IsPngFrameName(const std::string& fileName);

}  // namespace kyxhost
