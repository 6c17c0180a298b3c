// Picks the input a command reads from what the user named: the built-in
// performer and PNG files here, video files and cameras through media/.
#pragma once

#include <memory>
#include <string>

#include "tools/kyxhost/lib/InputSource.h"

namespace kyxhost {

// `where`: empty or "performer"; a directory of PNG files; "camera" or
// "camera:DEVICE"; or a file, read as a PNG when its content is one and as
// a video otherwise. Null with *error set (one line) when it cannot be read.
// A single still picture, whatever its format, has no end of its own.
std::unique_ptr<InputSource> OpenInputSource(const std::string& where, std::string* error,
                                             const InputOptions& options = {});

}  // namespace kyxhost
