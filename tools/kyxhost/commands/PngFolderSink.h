// Frames as straight-alpha PNG files frame_0000.png, frame_0001.png, ... in a
// folder, made when missing.
#pragma once

#include <memory>
#include <string>

#include "tools/kyxhost/commands/FrameSink.h"

namespace kyxhost {

std::unique_ptr<FrameSink> OpenPngFolderSink(const std::string& folder, std::string* error);

}  // namespace kyxhost
