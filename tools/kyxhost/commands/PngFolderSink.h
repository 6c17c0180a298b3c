// Frames as straight-alpha PNG files frame_0000.png, frame_0001.png, ... in a
// folder, made when missing. The frames are gathered in a hidden folder
// inside it and moved into place only when every one was written: a render
// that fails or is interrupted leaves the folder as it found it.
#pragma once

#include <memory>
#include <string>

#include "tools/kyxhost/lib/FrameSink.h"

namespace kyxhost {

std::unique_ptr<FrameSink> OpenPngFolderSink(const std::string& folder, std::string* error);

// Whether a file name is one the sink writes (frame_ and digits, .png),
// whatever the letter case.
bool IsPngFrameName(const std::string& fileName);

}  // namespace kyxhost
