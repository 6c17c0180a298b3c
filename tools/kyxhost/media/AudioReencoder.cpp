/*
 * Decodes the input's audio, converts it through a filter graph and encodes it into a new stream
 * of the output with a named encoder. Open sets up the decoder, the encoder and the stream. The
 * graph is built from the first decoded frame, because only then are the real sample format, rate
 * and layout known. Each packet from WriteUntil passes through Decode, then Filter, then Encode,
 * and each stage is drained until it needs more input. Finish flushes the three stages in that
 * same order with null inputs.
 */
#include "tools/kyxhost/media/AudioReencoder.h"

extern "C" {
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/channel_layout.h>
}

namespace kyxhost {
namespace {

// The input's rate where the encoder takes it, else 48 kHz.
int SampleRate(const AVCodec& encoder, int input) {
  // An encoder with no list takes the input rate, or 48000 when the input reports none. Input
  // 44100 against a list of 48000 and 96000 gives 48000.
  if (!encoder.supported_samplerates) return input > 0 ? input : 48000;
  for (const int* rate = encoder.supported_samplerates; *rate; ++rate)
    if (*rate == input) return input;
  return 48000;
}

// The input's channels where the encoder takes them, else stereo (mono stays mono).
void ChannelLayout(const AVCodec& encoder, const AVChannelLayout& input, AVChannelLayout* layout) {
  // A native-order layout is used as it is. Any other becomes the default layout for its channel
  // count, or stereo when the count is unknown.
  AVChannelLayout wanted{};
  if (input.order == AV_CHANNEL_ORDER_NATIVE)
    av_channel_layout_copy(&wanted, &input);
  else
    av_channel_layout_default(&wanted, input.nb_channels > 0 ? input.nb_channels : 2);
  // An encoder with no list takes any layout. Otherwise the wanted layout must match an entry, and
  // the list ends at an entry with zero channels. A refused 6-channel input falls back to stereo,
  // and mono stays mono.
  bool taken = !encoder.ch_layouts;
  for (const AVChannelLayout* l = encoder.ch_layouts; l && l->nb_channels; ++l)
    taken |= av_channel_layout_compare(l, &wanted) == 0;
  if (taken)
    av_channel_layout_copy(layout, &wanted);
  else
    av_channel_layout_default(layout, wanted.nb_channels == 1 ? 1 : 2);
  av_channel_layout_uninit(&wanted);
}

}  // namespace

bool AudioReencoder::Open(const char* encoderName, AVFormatContext* output, std::string* error) {
  const AVCodecParameters* from = source_->Stream()->codecpar;
  const AVCodec* decoder = avcodec_find_decoder(from->codec_id);
  const AVCodec* encoder = avcodec_find_encoder_by_name(encoderName);
  if (!decoder || !encoder) {
    *error = std::string("this FFmpeg has no ") + (decoder ? encoderName : "decoder for it");
    return false;
  }
  decoder_.reset(avcodec_alloc_context3(decoder));
  encoder_.reset(avcodec_alloc_context3(encoder));
  decoded_.reset(av_frame_alloc());
  filtered_.reset(av_frame_alloc());
  packet_.reset(av_packet_alloc());
  if (!decoder_ || !encoder_ || !decoded_ || !filtered_ || !packet_) return *error = "out of memory", false;
  int code = avcodec_parameters_to_context(decoder_.get(), from);
  // Giving the decoder the stream's time base makes the timestamps of its frames count in that
  // base, which OpenGraph later passes to abuffer.
  decoder_->pkt_timebase = source_->Stream()->time_base;
  if (code >= 0) code = avcodec_open2(decoder_.get(), decoder, nullptr);
  if (code < 0) return *error = "cannot decode it: " + AvErrorText(code), false;

  encoder_->sample_rate = SampleRate(*encoder, decoder_->sample_rate);
  ChannelLayout(*encoder, decoder_->ch_layout, &encoder_->ch_layout);
  // The encoder's first listed sample format is used, or the decoder's own when the encoder lists
  // none; the graph converts to it.
  encoder_->sample_fmt = encoder->sample_fmts ? encoder->sample_fmts[0] : decoder_->sample_fmt;
  // A time base of one sample makes encoder timestamps count samples.
  encoder_->time_base = {1, encoder_->sample_rate};
  // Muxers that want global headers need the flag set before the encoder opens.
  if (output->oformat->flags & AVFMT_GLOBALHEADER) encoder_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  if ((code = avcodec_open2(encoder_.get(), encoder, nullptr)) < 0)
    return *error = std::string("cannot start the ") + encoderName + " encoder: " + AvErrorText(code), false;
  to_ = avformat_new_stream(output, nullptr);
  // The parameters are copied after avcodec_open2, so the stream gets whatever the opened encoder
  // filled in.
  if (!to_ || avcodec_parameters_from_context(to_->codecpar, encoder_.get()) < 0) return *error = "out of memory", false;
  to_->time_base = encoder_->time_base;
  output_ = output;
  return true;
}

bool AudioReencoder::OpenGraph(const AVFrame& first, std::string* error) {
  graph_.reset(avfilter_graph_alloc());
  if (!graph_) return *error = "out of memory", false;
  char layout[128] = {}, wanted[128] = {};
  av_channel_layout_describe(&first.ch_layout, layout, sizeof layout);
  av_channel_layout_describe(&encoder_->ch_layout, wanted, sizeof wanted);
  const AVRational base = source_->Stream()->time_base;
  // The abuffer arguments describe the first frame plus the stream time base, for example
  // "time_base=1/44100:sample_rate=44100:sample_fmt=fltp:channel_layout=stereo". The aformat
  // arguments then force the encoder's format, rate and layout.
  const std::string in = "time_base=" + std::to_string(base.num) + "/" + std::to_string(base.den) +
                         ":sample_rate=" + std::to_string(first.sample_rate) + ":sample_fmt=" +
                         av_get_sample_fmt_name(static_cast<AVSampleFormat>(first.format)) + ":channel_layout=" + layout;
  const std::string format = std::string("sample_fmts=") + av_get_sample_fmt_name(encoder_->sample_fmt) +
                             ":sample_rates=" + std::to_string(encoder_->sample_rate) + ":channel_layouts=" + wanted;
  AVFilterContext* convert = nullptr;
  int code = avfilter_graph_create_filter(&graphIn_, avfilter_get_by_name("abuffer"), "in", in.c_str(), nullptr,
                                          graph_.get());
  if (code >= 0)
    code = avfilter_graph_create_filter(&convert, avfilter_get_by_name("aformat"), "convert", format.c_str(), nullptr,
                                        graph_.get());
  if (code >= 0)
    code = avfilter_graph_create_filter(&graphOut_, avfilter_get_by_name("abuffersink"), "out", nullptr, nullptr,
                                        graph_.get());
  if (code >= 0) code = avfilter_link(graphIn_, 0, convert, 0);
  if (code >= 0) code = avfilter_link(convert, 0, graphOut_, 0);
  if (code >= 0) code = avfilter_graph_config(graph_.get(), nullptr);
  if (code < 0) return *error = "cannot convert it: " + AvErrorText(code), false;
  // An encoder that takes only a fixed frame size gets frames of exactly that size from the sink.
  if (!(encoder_->codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE) && encoder_->frame_size > 0)
    av_buffersink_set_frame_size(graphOut_, static_cast<unsigned>(encoder_->frame_size));
  return true;
}

bool AudioReencoder::WriteUntil(double seconds, std::string* error) {
  while (AVPacket* packet = source_->NextBefore(seconds))
    if (!Decode(packet, error)) return false;
  return true;
}

bool AudioReencoder::Finish(double seconds, std::string* error) {
  // Flushing order matters: a null packet drains the decoder, a null frame ends the graph, and a
  // null frame drains the encoder. The graph step is skipped when no frame was ever decoded, since
  // then no graph exists.
  return WriteUntil(seconds, error) && Decode(nullptr, error) && (!graph_ || Filter(nullptr, error)) &&
         Encode(nullptr, error);
}

bool AudioReencoder::Decode(const AVPacket* packet, std::string* error) {
  int code = avcodec_send_packet(decoder_.get(), packet);
  // A packet the decoder refuses is skipped, as a player would.
  if (code < 0 && code != AVERROR_INVALIDDATA && code != AVERROR_EOF) return *error = AvErrorText(code), false;
  while ((code = avcodec_receive_frame(decoder_.get(), decoded_.get())) == 0) {
    if (!graph_ && !OpenGraph(*decoded_, error)) return false;
    // The best-effort timestamp stands in for pts, which can be missing on decoded frames.
    decoded_->pts = decoded_->best_effort_timestamp;
    const bool filtered = Filter(decoded_.get(), error);
    av_frame_unref(decoded_.get());
    if (!filtered) return false;
  }
  // EAGAIN means the decoder needs another packet, and EOF follows the flush; both end the loop
  // without an error.
  return code == AVERROR(EAGAIN) || code == AVERROR_EOF || code == AVERROR_INVALIDDATA ||
         (*error = AvErrorText(code), false);
}

bool AudioReencoder::Filter(const AVFrame* frame, std::string* error) {
  // KEEP_REF leaves the frame with its owner, which unrefs it after the call. A null frame marks
  // the end of the stream for abuffer.
  int code = av_buffersrc_add_frame_flags(graphIn_, const_cast<AVFrame*>(frame), AV_BUFFERSRC_FLAG_KEEP_REF);
  if (code < 0) return *error = AvErrorText(code), false;
  while ((code = av_buffersink_get_frame(graphOut_, filtered_.get())) >= 0) {
    // Sink timestamps are rescaled into the encoder's one-sample time base; a frame without pts
    // keeps none.
    if (filtered_->pts != AV_NOPTS_VALUE)
      filtered_->pts = av_rescale_q(filtered_->pts, av_buffersink_get_time_base(graphOut_), encoder_->time_base);
    const bool encoded = Encode(filtered_.get(), error);
    av_frame_unref(filtered_.get());
    if (!encoded) return false;
  }
  return code == AVERROR(EAGAIN) || code == AVERROR_EOF || (*error = AvErrorText(code), false);
}

bool AudioReencoder::Encode(const AVFrame* frame, std::string* error) {
  int code = avcodec_send_frame(encoder_.get(), frame);
  if (code < 0) return *error = AvErrorText(code), false;
  while ((code = avcodec_receive_packet(encoder_.get(), packet_.get())) == 0) {
    // Encoder timestamps are moved into the stream's time base, which the muxer may have changed
    // when the header was written.
    av_packet_rescale_ts(packet_.get(), encoder_->time_base, to_->time_base);
    packet_->stream_index = to_->index;
    if ((code = av_interleaved_write_frame(output_, packet_.get())) < 0) return *error = AvErrorText(code), false;
  }
  return code == AVERROR(EAGAIN) || code == AVERROR_EOF || (*error = AvErrorText(code), false);
}

}  // namespace kyxhost
