/*
 * Copies compressed audio packets from an AudioSource into an output container without decoding
 * them. Open must run first: it adds a stream with the source's codec parameters and time base.
 * WriteUntil then drains the source's packets up to a time, rescaling each to the new stream.
 * MuxerTakesAudio checks beforehand, in a throwaway context, whether the container can hold those
 * parameters beside its existing streams.
 */
#include "tools/kyxhost/media/AudioCopy.h"

namespace kyxhost {

bool AudioCopy::Open(AVFormatContext* output, std::string* error) {
  to_ = avformat_new_stream(output, nullptr);
  if (!to_ || avcodec_parameters_copy(to_->codecpar, source_->Stream()->codecpar) < 0) {
    *error = "cannot copy the audio of " + source_->File();
    return false;
  }
  // Clearing the tag lets the output muxer pick its own tag for the codec rather than keep the
  // input container's.
  to_->codecpar->codec_tag = 0;
  to_->time_base = source_->Stream()->time_base;
  output_ = output;
  return true;
}

bool AudioCopy::WriteUntil(double seconds, std::string* error) {
  while (AVPacket* packet = source_->NextBefore(seconds)) {
    av_packet_rescale_ts(packet, source_->Stream()->time_base, to_->time_base);
    packet->stream_index = to_->index;
    // A byte position in the input file has no meaning in the output.
    packet->pos = -1;
    const int code = av_interleaved_write_frame(output_, packet);
    if (code < 0) {
      *error = AvErrorText(code);
      return false;
    }
  }
  return true;
}

bool MuxerTakesAudio(const AVFormatContext* output, const AVCodecParameters* audio, AVRational timeBase) {
  // Any answer other than 1, whether 0 or a negative "unknown", counts as a refusal.
  if (avformat_query_codec(output->oformat, audio->codec_id, FF_COMPLIANCE_NORMAL) != 1) return false;
  AVFormatContext* trial = nullptr;
  if (avformat_alloc_output_context2(&trial, output->oformat, nullptr, nullptr) < 0) return false;
  bool made = true;
  for (unsigned i = 0; i < output->nb_streams && made; ++i) {
    AVStream* stream = avformat_new_stream(trial, nullptr);
    made = stream && avcodec_parameters_copy(stream->codecpar, output->streams[i]->codecpar) >= 0;
    if (made) stream->time_base = output->streams[i]->time_base;
  }
  AVStream* sound = made ? avformat_new_stream(trial, nullptr) : nullptr;
  made = sound && avcodec_parameters_copy(sound->codecpar, audio) >= 0;
  if (made) {
    sound->codecpar->codec_tag = 0;
    sound->time_base = timeBase;
  }
  // The header is written into a memory buffer, whose bytes are then freed before the trial
  // context is.
  bool takes = made && avio_open_dyn_buf(&trial->pb) >= 0 && avformat_write_header(trial, nullptr) >= 0;
  if (trial->pb) {
    std::uint8_t* bytes = nullptr;
    avio_close_dyn_buf(trial->pb, &bytes);
    av_free(bytes);
    trial->pb = nullptr;
  }
  avformat_free_context(trial);
  return takes;
}

}  // namespace kyxhost
