/*
 * Writes small made-up clips from a ClipRecipe with FFmpeg's libraries, and reads clips back into
 * ClipFacts for tests to check. TestPicture draws each frame: a moving disc and a half-transparent
 * square in straight RGBA. WriteTestClip opens the container, adds one or two video streams
 * through AddVideo and up to two streams of a 440 Hz tone. It then encodes each picture, and the
 * sound up to that picture's end, through Send, flushes every encoder and writes the trailer.
 * ReadClip decodes the best video stream into RGBA pictures with times, and sums up the audio.
 */
#include "tests/media/TestClip.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>

namespace kyxhost_test {
namespace {

std::string Text(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

// Owns what one WriteTestClip call opens. Each FFmpeg free call accepts null, so the destructor
// also releases a writer that an early return left half built. The file handle is closed only when
// it was opened.
struct Writer {
  AVFormatContext* format = nullptr;
  // Index 0 is always made; index 1 only when the recipe has a second picture.
  AVCodecContext* video[2] = {nullptr, nullptr};
  AVCodecContext* audio = nullptr;
  AVCodecContext* audio2 = nullptr;  // a second stream of the same tone
  AVStream* videoStream[2] = {nullptr, nullptr};
  AVStream* audioStream = nullptr;
  AVStream* audioStream2 = nullptr;
  SwsContext* scaler = nullptr;
  ~Writer() {
    for (AVCodecContext*& v : video) avcodec_free_context(&v);
    avcodec_free_context(&audio);
    avcodec_free_context(&audio2);
    if (format && format->pb) avio_closep(&format->pb);
    avformat_free_context(format);
    sws_freeContext(scaler);
  }
};

// Sends one frame, or flushes when `frame` is null, then drains every packet the encoder has ready
// into the container. The drain ends normally when the encoder wants more input (EAGAIN) or has
// ended after a flush (EOF); any other negative code is an error.
bool Send(AVFormatContext* format, AVCodecContext* codec, AVStream* stream, AVFrame* frame, std::string* error) {
  int code = avcodec_send_frame(codec, frame);
  AVPacket* packet = av_packet_alloc();
  while (code >= 0 && (code = avcodec_receive_packet(codec, packet)) == 0) {
    // Writing the header can change the stream's time base, so timestamps are moved from the
    // encoder's time base to the stream's.
    av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
    packet->stream_index = stream->index;
    code = av_interleaved_write_frame(format, packet);
  }
  av_packet_free(&packet);
  if (code < 0 && code != AVERROR(EAGAIN) && code != AVERROR_EOF) {
    *error = "encoding the test clip: " + Text(code);
    return false;
  }
  return true;
}

}  // namespace

kyxhost::Image TestPicture(const ClipRecipe& recipe, int frame) {
  kyxhost::Image image(recipe.width, recipe.height);
  // The disc moves from 0.2 to 0.8 of the width across the clip. For 3 frames of width 32, the
  // centre is 6.4, 16 and 25.6. The max keeps a single frame from dividing by zero.
  const double cx = recipe.width * (0.2 + 0.6 * frame / std::max(1, recipe.frames - 1));
  const double cy = recipe.height * 0.68;  // rows count from the bottom: the upper half
  const double radius = recipe.height * 0.2;
  for (int y = 0; y < recipe.height; ++y)
    for (int x = 0; x < recipe.width; ++x) {
      std::uint8_t* p = image.Pixel(x, y);
      double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
      // Tested at pixel centres. Green is 60 plus (4*frame mod 160), so frame 1 gives 64 and the
      // value stays between 60 and 216.
      if (dx * dx + dy * dy < radius * radius) {
        p[0] = 220, p[1] = static_cast<std::uint8_t>(60 + 4 * frame % 160), p[2] = 40, p[3] = 255;
      } else if (x >= 4 && x < 24 && y >= 4 && y < 24) {
        p[0] = 40, p[1] = 80, p[2] = 240, p[3] = 128;
      }
    }
  return image;
}

namespace {

// A video encoder for `recipe`'s pictures and its stream in `format`.
bool AddVideo(const ClipRecipe& recipe, AVFormatContext* format, AVCodecContext** video, AVStream** stream,
              std::string* error) {
  const AVCodec* encoder = avcodec_find_encoder_by_name(recipe.codec.c_str());
  if (!encoder) return *error = "no encoder " + recipe.codec, false;
  AVCodecContext* codec = *video = avcodec_alloc_context3(encoder);
  codec->width = recipe.width;
  codec->height = recipe.height;
  codec->pix_fmt = av_get_pix_fmt(recipe.pixelFormat.c_str());
  // With millis the time base is a millisecond and each pts is a time in milliseconds; otherwise
  // it is one frame and each pts is the frame index.
  codec->time_base = recipe.millis.empty() ? av_inv_q(recipe.rate) : AVRational{1, 1000};
  codec->framerate = recipe.rate;
  codec->field_order = recipe.fieldOrder;
  if (recipe.pixelAspect.num > 0) codec->sample_aspect_ratio = recipe.pixelAspect;
  if (recipe.interlacedPictures) codec->flags |= AV_CODEC_FLAG_INTERLACED_DCT | AV_CODEC_FLAG_INTERLACED_ME;
  // The PNG encoder gets no bit rate.
  if (recipe.codec != "png") codec->bit_rate = 4000000;
  // Containers that want codec headers once, outside the packets, need the encoder told so before
  // it opens.
  if (format->oformat->flags & AVFMT_GLOBALHEADER) codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  int code = avcodec_open2(codec, encoder, nullptr);
  if (code < 0) return *error = recipe.codec + " encoder: " + Text(code), false;
  *stream = avformat_new_stream(format, nullptr);
  avcodec_parameters_from_context((*stream)->codecpar, codec);
  (*stream)->time_base = codec->time_base;
  (*stream)->avg_frame_rate = recipe.rate;
  if (recipe.pixelAspect.num > 0) (*stream)->sample_aspect_ratio = recipe.pixelAspect;
  if (!recipe.displayMatrix.empty()) {
    // Nine int32 values are copied, so a non-empty displayMatrix must hold at least nine.
    std::uint8_t* matrix = av_stream_new_side_data(*stream, AV_PKT_DATA_DISPLAYMATRIX, 9 * sizeof(std::int32_t));
    std::copy_n(reinterpret_cast<const std::uint8_t*>(recipe.displayMatrix.data()), 9 * sizeof(std::int32_t), matrix);
  }
  return true;
}

// `picture` (straight RGBA, bottom-up) into `frame`, top-down in its format.
void FillFrame(const kyxhost::Image& picture, AVFrame* frame, SwsContext** scaler) {
  av_frame_make_writable(frame);
  if (frame->format == AV_PIX_FMT_RGBA) {
    for (int y = 0; y < picture.height; ++y)
      std::copy_n(picture.Pixel(0, picture.height - 1 - y), picture.width * 4, frame->data[0] + y * frame->linesize[0]);
    return;
  }
  *scaler = sws_getCachedContext(*scaler, picture.width, picture.height, AV_PIX_FMT_RGBA, frame->width, frame->height,
                                 static_cast<AVPixelFormat>(frame->format), SWS_POINT, nullptr, nullptr, nullptr);
  const std::uint8_t* rows[4] = {picture.rgba.data() + static_cast<std::size_t>(picture.height - 1) * picture.width * 4};
  const int strides[4] = {-picture.width * 4};
  sws_scale(*scaler, rows, strides, 0, picture.height, frame->data, frame->linesize);
}

}  // namespace

// Frames at 0, 40, 50, 130 and 300 ms, so the gaps are 40, 10, 80 and 170 ms.
ClipRecipe UnevenTimesRecipe() {
  ClipRecipe recipe;
  recipe.frames = 5;
  recipe.audio = false;
  recipe.millis = {0, 40, 50, 130, 300};
  return recipe;
}

bool WriteTestClip(const std::string& path, const ClipRecipe& recipe, std::string* error) {
  av_log_set_level(AV_LOG_ERROR);
  Writer w;
  // The recipe's container names the muxer, and the path is only recorded here; nothing is written
  // yet.
  int code = avformat_alloc_output_context2(&w.format, nullptr, recipe.container.c_str(), path.c_str());
  if (code < 0) return *error = Text(code), false;
  if (!AddVideo(recipe, w.format, &w.video[0], &w.videoStream[0], error)) return false;
  if (recipe.secondPicture && !AddVideo(recipe, w.format, &w.video[1], &w.videoStream[1], error)) return false;
  // Only the stream whose index equals defaultStream is marked default, and the other gets no
  // disposition.
  for (int v = 0; v < 2; ++v)
    if (w.videoStream[v]) w.videoStream[v]->disposition = v == recipe.defaultStream ? AV_DISPOSITION_DEFAULT : 0;

  // Mono at 48 kHz, in the encoder's first sample format, or S16 when it lists none.
  auto addAudio = [&](AVCodecContext** audio, AVStream** stream) {
    const AVCodec* encoder = avcodec_find_encoder_by_name(recipe.audioCodec.c_str());
    if (!encoder) return *error = "no encoder " + recipe.audioCodec, false;
    *audio = avcodec_alloc_context3(encoder);
    (*audio)->sample_rate = 48000;
    (*audio)->sample_fmt = encoder->sample_fmts ? encoder->sample_fmts[0] : AV_SAMPLE_FMT_S16;
    av_channel_layout_default(&(*audio)->ch_layout, 1);
    (*audio)->bit_rate = 64000;
    (*audio)->time_base = {1, 48000};
    if (w.format->oformat->flags & AVFMT_GLOBALHEADER) (*audio)->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    const int opened = avcodec_open2(*audio, encoder, nullptr);
    if (opened < 0) return *error = recipe.audioCodec + " encoder: " + Text(opened), false;
    *stream = avformat_new_stream(w.format, nullptr);
    avcodec_parameters_from_context((*stream)->codecpar, *audio);
    (*stream)->time_base = (*audio)->time_base;
    return true;
  };
  if (recipe.audio && !addAudio(&w.audio, &w.audioStream)) return false;
  if (recipe.audio && recipe.audioStreams > 1 && !addAudio(&w.audio2, &w.audioStream2)) return false;
  // The file is opened only after every stream is set up, so a failed set-up leaves no file
  // behind.
  if ((code = avio_open(&w.format->pb, path.c_str(), AVIO_FLAG_WRITE)) < 0) return *error = Text(code), false;
  AVDictionary* options = nullptr;
  // faststart puts the index of a .mov or .mp4 at the front of the file.
  if (recipe.indexAtFront) av_dict_set(&options, "movflags", "+faststart", 0);
  code = avformat_write_header(w.format, &options);
  av_dict_free(&options);
  if (code < 0) return *error = Text(code), false;

  AVFrame* frame = av_frame_alloc();
  frame->format = w.video[0]->pix_fmt;
  frame->width = recipe.width;
  frame->height = recipe.height;
  av_frame_get_buffer(frame, 0);
  if (recipe.interlacedPictures) frame->interlaced_frame = 1, frame->top_field_first = 1;
  AVFrame* sound = nullptr;
  std::int64_t samplesWritten = 0;
  // For example, 3 frames at 30 fps last 0.1 s, which is 4800 samples.
  const double seconds = recipe.frames * av_q2d(av_inv_q(recipe.rate));
  const std::int64_t totalSamples = static_cast<std::int64_t>(seconds * 48000);
  if (w.audio) {
    sound = av_frame_alloc();
    sound->format = w.audio->sample_fmt;
    // An encoder with a frame size of 0 takes any size, so chunks of 1024 samples are used.
    sound->nb_samples = w.audio->frame_size > 0 ? w.audio->frame_size : 1024;
    sound->sample_rate = 48000;
    av_channel_layout_copy(&sound->ch_layout, &w.audio->ch_layout);
    av_frame_get_buffer(sound, 0);
  }
  bool ok = true;
  for (int i = 0; ok && i < recipe.frames; ++i) {
    for (int v = 0; ok && v < 2 && w.video[v]; ++v) {
      // A recipe's own drawing wins over TestPicture for that stream.
      const auto& draw = v == 0 ? recipe.picture : recipe.secondPicture;
      FillFrame(draw ? draw(i) : TestPicture(recipe, i), frame, &w.scaler);
      frame->pts = recipe.millis.empty() ? i : recipe.millis[static_cast<std::size_t>(i)];
      ok = Send(w.format, w.video[v], w.videoStream[v], frame, error);
    }
    // Sound up to the end of this picture.
    const double until = (i + 1) * av_q2d(av_inv_q(recipe.rate));
    // Whole chunks only: writing stops once the count reaches this picture's end or the clip's
    // total. The last chunk can run past either by less than one chunk.
    while (ok && sound && samplesWritten < totalSamples && samplesWritten < until * 48000) {
      av_frame_make_writable(sound);
      for (int s = 0; s < sound->nb_samples; ++s) {
        const double value = 0.3 * std::sin(2.0 * M_PI * 440.0 * (samplesWritten + s) / 48000.0);
        // With one channel, packed and planar layouts are the same, so one case covers both.
        switch (av_get_packed_sample_fmt(static_cast<AVSampleFormat>(sound->format))) {
          case AV_SAMPLE_FMT_FLT: reinterpret_cast<float*>(sound->data[0])[s] = static_cast<float>(value); break;
          case AV_SAMPLE_FMT_S32:
            reinterpret_cast<std::int32_t*>(sound->data[0])[s] = static_cast<std::int32_t>(value * 2147483647.0);
            break;
          default: reinterpret_cast<std::int16_t*>(sound->data[0])[s] = static_cast<std::int16_t>(value * 32767.0);
        }
      }
      sound->pts = samplesWritten;
      samplesWritten += sound->nb_samples;
      ok = Send(w.format, w.audio, w.audioStream, sound, error);
      // The second audio stream gets the very same samples.
      if (ok && w.audio2) ok = Send(w.format, w.audio2, w.audioStream2, sound, error);
    }
  }
  // A null frame flushes each encoder, in the order the streams were added.
  for (int v = 0; ok && v < 2 && w.video[v]; ++v) ok = Send(w.format, w.video[v], w.videoStream[v], nullptr, error);
  if (ok && w.audio) ok = Send(w.format, w.audio, w.audioStream, nullptr, error);
  if (ok && w.audio2) ok = Send(w.format, w.audio2, w.audioStream2, nullptr, error);
  av_frame_free(&frame);
  av_frame_free(&sound);
  // The trailer is written only when every send succeeded.
  if (ok && (code = av_write_trailer(w.format)) < 0) return *error = Text(code), false;
  return ok;
}

// Encodes one picture through the image2 muxer, so `path` becomes a single image file. The drawing
// captures `picture` by reference, which holds because WriteTestClip is done with it before this
// returns.
bool WriteTestPicture(const std::string& path, const kyxhost::Image& picture, const std::string& codec,
                      const std::string& pixelFormat, std::string* error) {
  ClipRecipe recipe;
  recipe.width = picture.width;
  recipe.height = picture.height;
  recipe.frames = 1;
  recipe.audio = false;
  recipe.codec = codec;
  recipe.pixelFormat = pixelFormat;
  recipe.container = "image2";
  recipe.picture = [&picture](int) { return picture; };
  return WriteTestClip(path, recipe, error);
}

// Fills `facts` from the file at `path`. It fails only when the file will not open or has no video
// stream. Decoding errors are not reported, so the number of pictures is what the test should
// check.
bool ReadClip(const std::string& path, ClipFacts* facts, std::string* error) {
  AVFormatContext* format = nullptr;
  int code = avformat_open_input(&format, path.c_str(), nullptr, nullptr);
  if (code < 0) return *error = path + ": " + Text(code), false;
  // The colour tags come from the first video stream in file order, as the container gives them
  // before stream probing.
  for (unsigned i = 0; i < format->nb_streams; ++i) {
    const AVCodecParameters* tags = format->streams[i]->codecpar;
    if (tags->codec_type != AVMEDIA_TYPE_VIDEO) continue;
    facts->colorSpace = tags->color_space;
    facts->colorPrimaries = tags->color_primaries;
    facts->colorTransfer = tags->color_trc;
    facts->colorRange = tags->color_range;
    break;
  }
  // Probing may fill in parameters that the frame rate and decoder set-up below rely on.
  avformat_find_stream_info(format, nullptr);
  const AVCodec* decoder = nullptr;
  int video = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
  int audio = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
  if (video < 0) {
    avformat_close_input(&format);
    return *error = path + ": no video stream", false;
  }
  AVStream* stream = format->streams[video];
  AVCodecContext* codec = avcodec_alloc_context3(decoder);
  avcodec_parameters_to_context(codec, stream->codecpar);
  avcodec_open2(codec, decoder, nullptr);
  facts->videoCodec = decoder->name;
  facts->width = codec->width;
  facts->height = codec->height;
  facts->frameRate = av_guess_frame_rate(format, stream, nullptr);
  if (audio >= 0) facts->audioCodec = avcodec_get_name(format->streams[audio]->codecpar->codec_id);

  AVPacket* packet = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  SwsContext* scaler = nullptr;
  std::int64_t first = AV_NOPTS_VALUE;
  // Drains the decoded pictures. Each is converted to bottom-up RGBA with BT.709 coefficients,
  // reading the frame's own range and writing full range. Its time, in seconds since the first
  // picture's timestamp, is recorded with it.
  auto take = [&] {
    while (avcodec_receive_frame(codec, frame) == 0) {
      const AVPixFmtDescriptor* described = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(frame->format));
      // Set again for every picture, so the last picture's format decides.
      facts->hasAlpha = described && (described->flags & AV_PIX_FMT_FLAG_ALPHA);
      if (facts->pictures.empty()) {
        facts->frameColorSpace = frame->colorspace;
        facts->frameColorPrimaries = frame->color_primaries;
        facts->frameColorTransfer = frame->color_trc;
      }
      scaler = sws_getCachedContext(scaler, frame->width, frame->height, static_cast<AVPixelFormat>(frame->format),
                                    frame->width, frame->height, AV_PIX_FMT_RGBA, SWS_POINT | SWS_ACCURATE_RND, nullptr,
                                    nullptr, nullptr);
      int* inverse;
      int* table;
      int srcRange, dstRange, brightness, contrast, saturation;
      // Read first so that the table, brightness, contrast and saturation stay as they were, and
      // only the input coefficients and ranges change.
      sws_getColorspaceDetails(scaler, &inverse, &srcRange, &table, &dstRange, &brightness, &contrast, &saturation);
      sws_setColorspaceDetails(scaler, sws_getCoefficients(AVCOL_SPC_BT709), frame->color_range == AVCOL_RANGE_JPEG,
                               table, 1, brightness, contrast, saturation);
      kyxhost::Image picture(frame->width, frame->height);
      std::uint8_t* rows[4] = {picture.rgba.data() + static_cast<std::size_t>(frame->height - 1) * frame->width * 4};
      int strides[4] = {-frame->width * 4};
      sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, rows, strides);
      facts->pictures.push_back(std::move(picture));
      std::int64_t t = frame->best_effort_timestamp;
      if (first == AV_NOPTS_VALUE) first = t;
      facts->seconds.push_back((t - first) * av_q2d(stream->time_base));
      av_frame_unref(frame);
    }
  };
  // A running xor-and-multiply hash of every audio packet byte in read order. Two clips with the
  // same encoded audio get the same digest.
  std::uint64_t digest = 1469598103934665603ull;
  double audioStart = 0.0;
  const AVCodec* audioDecoder = audio >= 0 ? avcodec_find_decoder(format->streams[audio]->codecpar->codec_id) : nullptr;
  AVCodecContext* sound = audioDecoder ? avcodec_alloc_context3(audioDecoder) : nullptr;
  // When the audio decoder cannot be set up, `sound` stays null and listen does nothing. The
  // packet counts, span and digest are still gathered.
  if (sound && (avcodec_parameters_to_context(sound, format->streams[audio]->codecpar) < 0 ||
                avcodec_open2(sound, audioDecoder, nullptr) < 0))
    avcodec_free_context(&sound);
  double squares = 0.0, previous = 0.0;
  std::int64_t samples = 0, crossings = 0;
  auto listen = [&] {
    while (sound && avcodec_receive_frame(sound, frame) == 0) {
      const AVSampleFormat packed = av_get_packed_sample_fmt(static_cast<AVSampleFormat>(frame->format));
      // Only the first channel is read: plane 0 when planar, every ch_layout.nb_channels-th sample
      // when packed. Formats outside the three handled ones count as silence.
      const int step = av_sample_fmt_is_planar(static_cast<AVSampleFormat>(frame->format)) ? 1 : frame->ch_layout.nb_channels;
      for (int i = 0; i < frame->nb_samples; ++i) {
        const std::uint8_t* at = frame->extended_data[0];
        const double value = packed == AV_SAMPLE_FMT_FLT   ? reinterpret_cast<const float*>(at)[i * step]
                             : packed == AV_SAMPLE_FMT_S32 ? reinterpret_cast<const std::int32_t*>(at)[i * step] / 2147483648.0
                             : packed == AV_SAMPLE_FMT_S16 ? reinterpret_cast<const std::int16_t*>(at)[i * step] / 32768.0
                                                           : 0.0;
        squares += value * value;
        // With a margin: the near-silence an encoder starts with does not count.
        if (std::abs(value) > 0.05 && (value < 0.0) != (previous < 0.0)) {
          crossings += previous != 0.0;
          previous = value;
        }
        ++samples;
      }
      av_frame_unref(frame);
    }
  };
  while (av_read_frame(format, packet) >= 0) {
    if (packet->stream_index == video) {
      avcodec_send_packet(codec, packet);
      take();
    } else if (packet->stream_index == audio) {
      ++facts->audioPackets;
      const double tick = av_q2d(format->streams[audio]->time_base);
      if (facts->audioPackets == 1) audioStart = packet->pts * tick;
      // The span runs from the first packet's start to the latest packet end seen.
      facts->audioSeconds = std::max(facts->audioSeconds, (packet->pts + packet->duration) * tick - audioStart);
      for (int i = 0; i < packet->size; ++i) digest = (digest ^ packet->data[i]) * 1099511628211ull;
      if (sound && avcodec_send_packet(sound, packet) >= 0) listen();
    }
    av_packet_unref(packet);
  }
  // Flushing returns the pictures the decoder still holds.
  avcodec_send_packet(codec, nullptr);
  take();
  if (sound && avcodec_send_packet(sound, nullptr) >= 0) listen();
  if (samples > 0) {
    facts->audioRms = std::sqrt(squares / static_cast<double>(samples));
    // Samples are counted only inside listen, which needs `sound`, so `sound` is set here.
    facts->audioCrossingsPerSecond = static_cast<double>(crossings) * sound->sample_rate / static_cast<double>(samples);
  }
  avcodec_free_context(&sound);
  facts->audioDigest = digest;
  sws_freeContext(scaler);
  av_frame_free(&frame);
  av_packet_free(&packet);
  avcodec_free_context(&codec);
  avformat_close_input(&format);
  return true;
}

}  // namespace kyxhost_test
