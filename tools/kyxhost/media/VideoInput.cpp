// Video files and cameras: demuxed, decoded and converted to premultiplied
// RGBA on a thread of their own, a few pictures ahead of the renderer.
#include <atomic>
#include <mutex>
#include <thread>

extern "C" {
#include <libavdevice/avdevice.h>
#include <libavutil/pixdesc.h>
}

#include "tools/kyxhost/media/AvHandles.h"
#include "tools/kyxhost/media/FrameQueue.h"
#include "tools/kyxhost/media/MediaIo.h"
#include "tools/kyxhost/media/MediaLog.h"

namespace kyxhost {
namespace {

// Enough to keep the renderer fed through a slow frame of the decoder, small
// enough that 1080p stays at a few tens of megabytes.
constexpr int kFileQueueFrames = 4;
constexpr int kCameraQueueFrames = 2;

class VideoInput final : public InputSource {
 public:
  // `live`: a camera, whose oldest picture is dropped when the renderer is
  // behind. `name` is how errors refer to the input.
  static std::unique_ptr<InputSource> Open(const std::string& url, const AVInputFormat* format, bool live,
                                           const std::string& name, std::string* error);

  ~VideoInput() override {
    queue_.Cancel();
    if (thread_.joinable()) thread_.join();
  }

  int NaturalWidth() const override { return decoder_->width; }
  int NaturalHeight() const override { return decoder_->height; }
  int FrameCount() const override { return frameCount_; }
  Rational FrameRate() const override { return frameRate_; }
  Rational TimeBase() const override { return {stream_->time_base.num, stream_->time_base.den}; }
  bool HasAlpha() const override { return hasAlpha_; }
  std::string AudioFile() const override { return audioFile_; }

  Status Next(int, double, int, int, Image* out, double* fromStart, std::string* error) override {
    std::string failure;
    if (queue_.Pop(out, fromStart, &failure)) return Status::kFrame;
    if (failure.empty()) return Status::kEnd;
    *error = failure;
    return Status::kError;
  }

 private:
  VideoInput(bool live) : queue_(live ? kCameraQueueFrames : kFileQueueFrames, live) {}

  void Decode();
  bool Deliver(const AVFrame& frame, Image* picture);

  std::string name_;
  std::string audioFile_;
  InputFormatPtr format_;
  AVStream* stream_ = nullptr;
  CodecContextPtr decoder_;
  ScalerPtr scaler_;
  int scalerWidth_ = 0, scalerHeight_ = 0, scalerFormat_ = -1;
  bool hasAlpha_ = false;
  int frameCount_ = -1;
  Rational frameRate_;
  std::int64_t origin_ = AV_NOPTS_VALUE;
  std::int64_t lastTimestamp_ = AV_NOPTS_VALUE;
  FrameQueue queue_;
  std::thread thread_;
};

std::unique_ptr<InputSource> VideoInput::Open(const std::string& url, const AVInputFormat* format, bool live,
                                              const std::string& name, std::string* error) {
  std::unique_ptr<VideoInput> input(new VideoInput(live));
  input->name_ = name;
  AVFormatContext* raw = nullptr;
  int code = avformat_open_input(&raw, url.c_str(), format, nullptr);
  if (code < 0) {
    *error = live ? "cannot open the camera " + name + ": " + AvErrorText(code)
                  : name + " is not a video kyxhost can read (" + AvErrorText(code) + ")";
    return nullptr;
  }
  input->format_.reset(raw);
  if ((code = avformat_find_stream_info(raw, nullptr)) < 0) {
    *error = name + " is not a video kyxhost can read (" + AvErrorText(code) + ")";
    return nullptr;
  }
  const AVCodec* codec = nullptr;
  int index = av_find_best_stream(raw, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
  if (index < 0 || !codec) {
    *error = index == AVERROR_DECODER_NOT_FOUND ? name + " holds a video kyxhost has no decoder for"
                                                : name + " is not a video kyxhost can read (no video stream)";
    return nullptr;
  }
  input->stream_ = raw->streams[index];
  input->decoder_.reset(avcodec_alloc_context3(codec));
  if (!input->decoder_ || avcodec_parameters_to_context(input->decoder_.get(), input->stream_->codecpar) < 0) {
    *error = "cannot set up the decoder for " + name;
    return nullptr;
  }
  input->decoder_->thread_count = 0;
  input->decoder_->pkt_timebase = input->stream_->time_base;
  if ((code = avcodec_open2(input->decoder_.get(), codec, nullptr)) < 0) {
    *error = "cannot decode " + name + ": " + AvErrorText(code);
    return nullptr;
  }
  if (input->decoder_->width <= 0 || input->decoder_->height <= 0) {
    *error = name + " is not a video kyxhost can read (no picture size)";
    return nullptr;
  }
  int pixelFormat = input->decoder_->pix_fmt != AV_PIX_FMT_NONE ? input->decoder_->pix_fmt : input->stream_->codecpar->format;
  const AVPixFmtDescriptor* described = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(pixelFormat));
  input->hasAlpha_ = described && (described->flags & AV_PIX_FMT_FLAG_ALPHA);

  AVRational rate = av_guess_frame_rate(raw, input->stream_, nullptr);
  if (rate.num > 0 && rate.den > 0) input->frameRate_ = {rate.num, rate.den};
  if (!live) {
    input->frameCount_ = 0;
    if (input->stream_->nb_frames > 0)
      input->frameCount_ = static_cast<int>(input->stream_->nb_frames);
    else if (raw->duration > 0 && input->frameRate_.Valid())
      input->frameCount_ = static_cast<int>(raw->duration * input->frameRate_.Value() / AV_TIME_BASE + 0.5);
    if (av_find_best_stream(raw, AVMEDIA_TYPE_AUDIO, -1, index, nullptr, 0) >= 0) input->audioFile_ = url;
  }
  if (input->stream_->start_time != AV_NOPTS_VALUE) input->origin_ = input->stream_->start_time;
  input->thread_ = std::thread([raw = input.get()] { raw->Decode(); });
  return input;
}

void VideoInput::Decode() {
  PacketPtr packet(av_packet_alloc());
  FramePtr frame(av_frame_alloc());
  Image picture;
  std::string failure;
  bool more = packet && frame;
  if (!more) failure = "out of memory decoding " + name_;
  auto drain = [&] {
    int code;
    while ((code = avcodec_receive_frame(decoder_.get(), frame.get())) == 0) {
      bool taken = Deliver(*frame, &picture);
      av_frame_unref(frame.get());
      if (!taken) return false;
    }
    return code == AVERROR(EAGAIN);
  };
  while (more) {
    int code = av_read_frame(format_.get(), packet.get());
    if (code == AVERROR(EAGAIN)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      continue;
    }
    if (code < 0) {
      if (code != AVERROR_EOF) failure = "cannot read " + name_ + ": " + AvErrorText(code);
      avcodec_send_packet(decoder_.get(), nullptr);
      drain();
      break;
    }
    if (packet->stream_index == stream_->index) {
      // A damaged packet is skipped; the decoder hides what it can.
      avcodec_send_packet(decoder_.get(), packet.get());
      more = drain();
    }
    av_packet_unref(packet.get());
    if (queue_.Cancelled()) break;
  }
  queue_.Close(failure);
}

bool VideoInput::Deliver(const AVFrame& frame, Image* picture) {
  const int width = frame.width, height = frame.height;
  if (!scaler_ || width != scalerWidth_ || height != scalerHeight_ || frame.format != scalerFormat_) {
    scaler_.reset(sws_getContext(width, height, static_cast<AVPixelFormat>(frame.format), width, height, AV_PIX_FMT_RGBA,
                                 SWS_BILINEAR | SWS_ACCURATE_RND, nullptr, nullptr, nullptr));
    if (!scaler_) {
      queue_.Close("cannot convert the pictures of " + name_);
      return false;
    }
    const int* coefficients = YuvCoefficients(frame.colorspace, height);
    int brightness, contrast, saturation, srcRange, dstRange;
    int* inverse;
    int* table;
    if (sws_getColorspaceDetails(scaler_.get(), &inverse, &srcRange, &table, &dstRange, &brightness, &contrast,
                                 &saturation) >= 0)
      sws_setColorspaceDetails(scaler_.get(), coefficients, frame.color_range == AVCOL_RANGE_JPEG, table, 1, brightness,
                               contrast, saturation);
    scalerWidth_ = width, scalerHeight_ = height, scalerFormat_ = frame.format;
  }
  picture->width = width;
  picture->height = height;
  picture->rgba.resize(static_cast<std::size_t>(width) * height * 4);
  // Written from the last row up: the picture is bottom-up.
  const int stride = width * 4;
  std::uint8_t* rows[4] = {picture->rgba.data() + static_cast<std::size_t>(height - 1) * stride, nullptr, nullptr, nullptr};
  int strides[4] = {-stride, 0, 0, 0};
  sws_scale(scaler_.get(), frame.data, frame.linesize, 0, height, rows, strides);
  if (hasAlpha_) PremultiplyAlpha(*picture);

  std::int64_t timestamp = frame.best_effort_timestamp;
  if (timestamp == AV_NOPTS_VALUE) {
    // No time of its own: one frame after the last.
    AVRational step = frameRate_.Valid() ? av_inv_q(AVRational{frameRate_.num, frameRate_.den}) : AVRational{1, 25};
    timestamp = lastTimestamp_ == AV_NOPTS_VALUE ? 0 : lastTimestamp_ + av_rescale_q(1, step, stream_->time_base);
  }
  if (origin_ == AV_NOPTS_VALUE) origin_ = timestamp;
  lastTimestamp_ = timestamp;
  double seconds = static_cast<double>(timestamp - origin_) * av_q2d(stream_->time_base);
  return queue_.Push(picture, seconds);
}

}  // namespace

std::unique_ptr<InputSource> OpenVideoInput(const std::string& path, std::string* error) {
  QuietMediaLog();
  return VideoInput::Open(path, nullptr, false, path, error);
}

std::unique_ptr<InputSource> OpenCameraInput(const std::string& device, std::string* error, const std::string& format) {
  QuietMediaLog();
  static std::once_flag registered;
  std::call_once(registered, [] { avdevice_register_all(); });
  const std::string formatName = format.empty() ? "video4linux2" : format;
  const AVInputFormat* input = av_find_input_format(formatName.c_str());
  if (!input) {
    *error = "cannot open a camera: this FFmpeg has no " + formatName + " input";
    return nullptr;
  }
  const std::string url = device.empty() ? "/dev/video0" : device;
  return VideoInput::Open(url, input, true, url, error);
}

const char* VideoSupportNote() { return ""; }

}  // namespace kyxhost
