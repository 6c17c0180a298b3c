/*
 * Opens an input as the performer, a single file, or a sorted folder of PNG files. The first
 * picture is decoded and premultiplied at Open, so its size is known up front and frame 0 needs no
 * disk read. Later pictures are read on demand, cycling through the list.
 */
#include "tools/kyxhost/commands/InputSource.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

#include "tools/kyxhost/lib/Performer.h"
#include "tools/kyxhost/lib/PngIo.h"

namespace kyxhost {
namespace {

// The comparison ignores case, so "A.PNG" counts too.
bool HasPngExtension(const std::filesystem::path& path) {
  std::string extension = path.extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension == ".png";
}

}  // namespace

std::unique_ptr<InputSource> InputSource::Open(const std::string& where, std::string* error) {
  std::unique_ptr<InputSource> source(new InputSource());
  // An empty file list is what marks the performer; IsPerformer tests exactly that.
  if (where.empty() || where == "performer") return source;
  std::error_code ec;
  if (std::filesystem::is_directory(where, ec)) {
    for (const auto& entry : std::filesystem::directory_iterator(where, ec))
      if (entry.is_regular_file(ec) && HasPngExtension(entry.path())) source->files_.push_back(entry.path().string());
    // directory_iterator has no set order, so the paths are sorted to play frames in file-name
    // order.
    std::sort(source->files_.begin(), source->files_.end());
    if (source->files_.empty()) {
      *error = "the input directory " + where + " holds no PNG files";
      return nullptr;
    }
  } else if (std::filesystem::exists(where, ec)) {
    source->files_.push_back(where);
  } else {
    *error = "no such input: " + where + " (give a PNG file, a directory of PNG files or \"performer\")";
    return nullptr;
  }
  if (!ReadPng(source->files_.front(), &source->first_, error)) return nullptr;
  PremultiplyAlpha(source->first_);
  return source;
}

bool InputSource::Frame(int frame, double seconds, int width, int height, Image* out, std::string* error) const {
  if (IsPerformer()) {
    RenderPerformer(*out, width, height, seconds);
    return true;
  }
  // Frame numbers wrap around the list: with 3 files, frame 4 reads files_[1]. Index 0 reuses the
  // picture decoded at Open.
  std::size_t index = static_cast<std::size_t>(frame) % files_.size();
  if (index == 0) {
    *out = first_;
    return true;
  }
  if (!ReadPng(files_[index], out, error)) return false;
  PremultiplyAlpha(*out);
  return true;
}

}  // namespace kyxhost
