/*
 * Holds the FFmpeg settings for each clip codec and each clip container in fixed tables searched
 * by name; the muxer is found through the container that the path's extension names.
 */
#include "tools/kyxhost/media/ClipEncoders.h"

namespace kyxhost {
namespace {

const ClipEncoder kEncoders[] = {
    {"hap_alpha", "hap", AV_PIX_FMT_RGBA, AVCOL_RANGE_JPEG, "format=hap_alpha"},
    {"prores_4444", "prores_ks", AV_PIX_FMT_YUVA444P10LE, AVCOL_RANGE_MPEG, "profile=4444"},
    {"h264", "libx264", AV_PIX_FMT_YUV420P, AVCOL_RANGE_MPEG, "crf=18"},
};

const ClipMuxer kMuxers[] = {
    {".mov", "mov", "", "aac"},
    // The index in front: players start before the whole file has arrived.
    {".mp4", "mp4", "movflags=+faststart", "aac"},
    {".mkv", "matroska", "", "pcm_s16le"},
};

}  // namespace

const ClipEncoder* FindClipEncoder(const std::string& codec) {
  for (const ClipEncoder& encoder : kEncoders)
    if (codec == encoder.codec) return &encoder;
  return nullptr;
}

// E.g. "Out.MP4" finds the .mp4 container, and so the mp4 muxer with faststart and aac audio.
const ClipMuxer* FindClipMuxer(const std::string& path) {
  const ClipContainer* container = FindClipContainer(path);
  if (!container) return nullptr;
  for (const ClipMuxer& muxer : kMuxers)
    if (std::string(container->extension) == muxer.extension) return &muxer;
  return nullptr;
}

}  // namespace kyxhost
