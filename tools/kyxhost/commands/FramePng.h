// A host framebuffer written as a straight-alpha PNG, as `kyxhost render`
// writes its frames.
#pragma once

#include <string>

namespace kyxhost {

class HostFramebuffer;

// Reads the framebuffer back, unpremultiplies and writes `path`. False with
// *error set when the file cannot be written.
bool SaveFramePng(const HostFramebuffer& framebuffer, const std::string& path, std::string* error);

}  // namespace kyxhost
