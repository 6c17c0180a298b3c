// Which file names FFmpeg's own tables take for media files.
#include <cstring>
#include <filesystem>

extern "C" {
#include <libavformat/avformat.h>
}

#include "tools/kyxhost/media/MediaIo.h"

namespace kyxhost {
namespace {

// Whether one of a demuxer's names ("mov,mp4,m4a,3gp,3g2,mj2") is a muxer's.
bool WrittenByAMuxer(const char* names) {
  std::string list = names;
  for (std::size_t start = 0; start <= list.size();) {
    std::size_t comma = list.find(',', start);
    if (comma == std::string::npos) comma = list.size();
    if (av_guess_format(list.substr(start, comma - start).c_str(), nullptr, nullptr)) return true;
    start = comma + 1;
  }
  return false;
}

}  // namespace

bool IsMediaFileName(const std::string& path) {
  const std::string name = std::filesystem::u8path(path).filename().u8string();
  if (name.empty() || name.find('.') == std::string::npos) return false;
  if (av_guess_format(nullptr, name.c_str(), nullptr)) return true;
  void* state = nullptr;
  while (const AVInputFormat* demuxer = av_demuxer_iterate(&state))
    if (demuxer->extensions && av_match_ext(name.c_str(), demuxer->extensions) && WrittenByAMuxer(demuxer->name))
      return true;
  return false;
}

}  // namespace kyxhost
