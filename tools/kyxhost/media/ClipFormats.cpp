#include "tools/kyxhost/media/ClipFormats.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace kyxhost {
namespace {

const ClipCodec kCodecs[] = {
    // VJ software plays it natively, alpha included; compressed in 4 x 4 blocks.
    {"hap_alpha", "hap", AV_PIX_FMT_RGBA, true, 4},
    // For editors: 10-bit 4:4:4 with a 16-bit alpha plane.
    {"prores_4444", "prores_ks", AV_PIX_FMT_YUVA444P10LE, true, 1},
    // For sharing: no alpha, 4:2:0 chroma.
    {"h264", "libx264", AV_PIX_FMT_YUV420P, false, 2},
};

const ClipContainer kContainers[] = {
    {".mov", "mov", "hap_alpha"},
    {".mp4", "mp4", "h264"},
    {".mkv", "matroska", "prores_4444"},
};

}  // namespace

const ClipCodec* FindClipCodec(const std::string& name) {
  for (const ClipCodec& codec : kCodecs)
    if (name == codec.name) return &codec;
  return nullptr;
}

const ClipContainer* FindClipContainer(const std::string& path) {
  std::string extension = std::filesystem::path(path).extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  for (const ClipContainer& container : kContainers)
    if (extension == container.extension) return &container;
  return nullptr;
}

}  // namespace kyxhost
