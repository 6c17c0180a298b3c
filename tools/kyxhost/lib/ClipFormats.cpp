/*
 * Keeps the fixed tables of clip codecs and containers, looks entries up by user-given name or
 * path extension, and builds the lists that messages and help texts show. Codec names must match
 * exactly. Container lookup lowers the path's extension first, so "Out.MOV" finds ".mov". Each
 * text builder passes a table, a filter and a naming function to Listed.
 */
#include "tools/kyxhost/lib/ClipFormats.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <vector>

namespace kyxhost {
namespace {

// The order here is the order in which ClipCodecNames lists the codecs.
const ClipCodec kCodecs[] = {
    // VJ software plays it natively, alpha included; compressed in 4 x 4 blocks.
    {"hap_alpha", true, 4},
    // For editors: 10-bit 4:4:4 with a 16-bit alpha plane.
    {"prores_4444", true, 1},
    // For sharing: no alpha, 4:2:0 chroma.
    {"h264", false, 2},
};

// Each default codec names an entry of kCodecs.
const ClipContainer kContainers[] = {
    {".mov", "hap_alpha"},
    {".mp4", "h264"},
    {".mkv", "prores_4444"},
};

// Keeps the items that `take` accepts, in table order, and names each one with `name`.
template <typename T, std::size_t N, typename Take, typename Name>
std::string Listed(const T (&items)[N], Take take, Name name) {
  std::vector<std::string> names;
  for (const T& item : items)
    if (take(item)) names.push_back(name(item));
  std::string text;
  for (std::size_t i = 0; i < names.size(); ++i)
    text += (i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + names[i];
  return text;
}

}  // namespace

const ClipCodec* FindClipCodec(const std::string& name) {
  for (const ClipCodec& codec : kCodecs)
    if (name == codec.name) return &codec;
  return nullptr;
}

const ClipContainer* FindClipContainer(const std::string& path) {
  const std::string extension = LowerExtension(path);
  for (const ClipContainer& container : kContainers)
    if (extension == container.extension) return &container;
  return nullptr;
}

bool IsClipPath(const std::string& path) { return FindClipContainer(path) != nullptr; }

// With withAlphaOnly set, h264 is left out because it has no alpha.
std::string ClipCodecNames(bool withAlphaOnly) {
  return Listed(
      kCodecs, [withAlphaOnly](const ClipCodec& codec) { return codec.alpha || !withAlphaOnly; },
      [](const ClipCodec& codec) { return codec.name; });
}

std::string ClipExtensionNames() {
  return Listed(
      kContainers, [](const ClipContainer&) { return true; },
      [](const ClipContainer& container) { return container.extension; });
}

std::string ClipDefaultCodecs() {
  return Listed(
      kContainers, [](const ClipContainer&) { return true; },
      [](const ClipContainer& container) { return std::string(container.defaultCodec) + " for " + container.extension; });
}

std::string LowerExtension(const std::string& path) {
  // A path with no extension, such as "clip", gives "", which matches no container.
  std::string extension = std::filesystem::u8path(path).extension().u8string();
  // Each byte goes through unsigned char, so a UTF-8 byte above 127 is never passed to tolower as
  // a negative value.
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension;
}

}  // namespace kyxhost
