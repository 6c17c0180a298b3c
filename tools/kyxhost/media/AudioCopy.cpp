#include "tools/kyxhost/media/AudioCopy.h"

namespace kyxhost {

bool AudioCopy::Open(const std::string& file, AVFormatContext* output, std::string* note, std::string* error) {
  if (file.empty()) return true;
  AVFormatContext* raw = nullptr;
  int code = avformat_open_input(&raw, file.c_str(), nullptr, nullptr);
  if (code < 0 || (code = avformat_find_stream_info(raw, nullptr)) < 0) {
    if (raw) avformat_close_input(&raw);
    *error = "cannot read the audio of " + file + ": " + AvErrorText(code);
    return false;
  }
  input_.reset(raw);
  int audio = av_find_best_stream(raw, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
  if (audio < 0) return true;
  from_ = raw->streams[audio];
  if (avformat_query_codec(output->oformat, from_->codecpar->codec_id, FF_COMPLIANCE_NORMAL) != 1) {
    *note = std::string("the input's audio (") + avcodec_get_name(from_->codecpar->codec_id) + ") cannot go into a ." +
            output->oformat->name + " file; the clip has no sound";
    return true;
  }
  to_ = avformat_new_stream(output, nullptr);
  pending_.reset(av_packet_alloc());
  if (!to_ || !pending_ || avcodec_parameters_copy(to_->codecpar, from_->codecpar) < 0) {
    *error = "cannot copy the audio of " + file;
    return false;
  }
  to_->codecpar->codec_tag = 0;
  to_->time_base = from_->time_base;
  // The pictures count from the start of the video stream; so does the sound.
  int video = av_find_best_stream(raw, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (video >= 0 && raw->streams[video]->start_time != AV_NOPTS_VALUE)
    origin_ = av_rescale_q(raw->streams[video]->start_time, raw->streams[video]->time_base, from_->time_base);
  output_ = output;
  return true;
}

bool AudioCopy::WriteUntil(double seconds, std::string* error) {
  if (!Active()) return true;
  const std::int64_t limit = origin_ + static_cast<std::int64_t>(seconds / av_q2d(from_->time_base));
  while (!ended_) {
    if (!havePending_) {
      int code = av_read_frame(input_.get(), pending_.get());
      if (code < 0) {
        ended_ = true;
        break;
      }
      if (pending_->stream_index != from_->index) {
        av_packet_unref(pending_.get());
        continue;
      }
      havePending_ = true;
    }
    std::int64_t start = pending_->pts != AV_NOPTS_VALUE ? pending_->pts : pending_->dts;
    if (start != AV_NOPTS_VALUE && start >= limit) break;
    if (pending_->pts != AV_NOPTS_VALUE) pending_->pts -= origin_;
    if (pending_->dts != AV_NOPTS_VALUE) pending_->dts -= origin_;
    av_packet_rescale_ts(pending_.get(), from_->time_base, to_->time_base);
    pending_->stream_index = to_->index;
    pending_->pos = -1;
    havePending_ = false;
    int code = av_interleaved_write_frame(output_, pending_.get());
    if (code < 0) {
      *error = AvErrorText(code);
      return false;
    }
  }
  return true;
}

}  // namespace kyxhost
