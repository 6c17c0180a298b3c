/*
 * Reads the framebuffer back, turns its premultiplied pixels into the straight alpha a PNG holds,
 * and writes the file.
 */
#include "tools/kyxhost/commands/FramePng.h"

#include "tools/kyxhost/lib/HostFramebuffer.h"
#include "tools/kyxhost/lib/PngIo.h"

namespace kyxhost {

bool SaveFramePng(const HostFramebuffer& framebuffer, const std::string& path, std::string* error) {
  Image output = framebuffer.ReadImage();
  UnpremultiplyAlpha(output);
  return WritePng(path, output, error);
}

}  // namespace kyxhost
