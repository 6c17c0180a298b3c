// PngIo for builds without libpng (Windows): frames are written with the
// stored-block encoder; reading PNG files is not offered.
#include "tools/kyxhost/lib/PngIo.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "tools/kyxhost/lib/Files.h"
#include "tools/kyxhost/lib/PngStoredWriter.h"

namespace kyxhost {

// Always fails with a message, and leaves `out` and the alpha flag untouched.
bool ReadPng(const std::string& path, Image*, std::string* error, bool*) {
  if (error)
    *error = "cannot read " + path + ": this kyxhost is built without PNG input; use the built-in performer";
  return false;
}

bool WritePng(const std::string& path, const Image& image, std::string* error) {
  // The same shape check as the libpng writer, because ScanLines reads width*4 bytes from every
  // row.
  if (image.Empty() || image.rgba.size() != static_cast<std::size_t>(image.width) * image.height * 4) {
    if (error) *error = "cannot write " + path + ": the image is empty or malformed";
    return false;
  }
  // The whole file is built in memory first, so the file is opened only once there is something to
  // write.
  const std::vector<std::uint8_t> bytes = EncodeStoredPng(image);
  std::FILE* file = OpenFile(path, "wb");
  if (!file) {
    if (error) *error = "cannot create " + path + ": " + std::strerror(errno);
    return false;
  }
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // The close runs even after a short write, so the handle is released either way, and its result
  // is checked because it can fail to flush.
  const bool closed = std::fclose(file) == 0;
  if (!written || !closed) {
    if (error) *error = "cannot write " + path + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace kyxhost
