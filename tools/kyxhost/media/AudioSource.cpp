/*
 * Opens an input and picks its best audio stream, then hands out that stream's packets one at a
 * time up to a time limit. The first packet past the limit is held back for a later call. Packet
 * times are shifted so that zero is the start of the input's video.
 */
#include "tools/kyxhost/media/AudioSource.h"

namespace kyxhost {

bool AudioSource::Open(const std::string& file, std::string* error) {
  file_ = file;
  AVFormatContext* raw = nullptr;
  int code = avformat_open_input(&raw, file.c_str(), nullptr, nullptr);
  // One message serves both calls: `code` holds whichever failed, and the context is closed here
  // when stream info, not the open, failed.
  if (code < 0 || (code = avformat_find_stream_info(raw, nullptr)) < 0) {
    if (raw) avformat_close_input(&raw);
    *error = "cannot read the audio of " + file + ": " + AvErrorText(code);
    return false;
  }
  input_.reset(raw);
  for (unsigned i = 0; i < raw->nb_streams; ++i)
    if (raw->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) ++audioStreams_;
  const int audio = av_find_best_stream(raw, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
  if (audio < 0) return true;
  pending_.reset(av_packet_alloc());
  if (!pending_) {
    *error = "out of memory";
    return false;
  }
  stream_ = raw->streams[audio];
  // The pictures count from the start of the video stream; so does the sound.
  const int video = av_find_best_stream(raw, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (video >= 0 && raw->streams[video]->start_time != AV_NOPTS_VALUE)
    origin_ = av_rescale_q(raw->streams[video]->start_time, raw->streams[video]->time_base, stream_->time_base);
  return true;
}

AVPacket* AudioSource::NextBefore(double seconds) {
  if (!stream_) return nullptr;
  // E.g. 2.0 s at 1/48000 with origin_ 24000 gives a limit of 120000; a packet at 119000 is handed
  // out with pts 95000.
  const std::int64_t limit = origin_ + static_cast<std::int64_t>(seconds / av_q2d(stream_->time_base));
  while (!ended_) {
    if (havePending_) {
      const std::int64_t start = pending_->pts != AV_NOPTS_VALUE ? pending_->pts : pending_->dts;
      if (start != AV_NOPTS_VALUE && start >= limit) return nullptr;
      if (pending_->pts != AV_NOPTS_VALUE) pending_->pts -= origin_;
      if (pending_->dts != AV_NOPTS_VALUE) pending_->dts -= origin_;
      havePending_ = false;
      return pending_.get();
    }
    av_packet_unref(pending_.get());
    if (av_read_frame(input_.get(), pending_.get()) < 0) {
      ended_ = true;
      break;
    }
    havePending_ = pending_->stream_index == stream_->index;
  }
  return nullptr;
}

}  // namespace kyxhost
