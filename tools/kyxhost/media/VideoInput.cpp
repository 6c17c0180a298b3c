// Video files, still pictures and cameras: demuxed, decoded, made ready by
// one filter graph (PictureGraph: deinterlaced, square pixels, RGBA, turned
// as they are meant to be shown) and premultiplied, on a thread of their own,
// a few pictures ahead of the renderer.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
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
#include "tools/kyxhost/media/PictureGraph.h"
#include "tools/kyxhost/media/PictureShape.h"

namespace kyxhost {
namespace {

// Enough to keep the renderer fed through a slow frame of the decoder, small
// enough that 1080p stays at a few tens of megabytes.
constexpr int kFileQueueFrames = 4;
constexpr int kCameraQueueFrames = 2;
// A file that ends this many frames (or this share of its length, if more)
// before the length its container declares is reported as cut short. Below
// it lie estimates rounded from a duration and frames an edit list hides.
constexpr int kShortByFrames = 3;
constexpr int kShortByPercent = 2;

// FFmpeg's demuxers for single pictures: "image2" and the "..._pipe" ones.
bool IsStillPictureFormat(const AVInputFormat* format) {
  const std::string name = format ? format->name : "";
  const std::string pipe = "_pipe";
  return name == "image2" ||
         (name.size() > pipe.size() && name.compare(name.size() - pipe.size(), pipe.size(), pipe) == 0);
}

class VideoInput final : public InputSource {
 public:
  // `live`: a camera, whose oldest picture is dropped when the renderer is
  // behind. `name` is how errors refer to the input.
  static std::unique_ptr<InputSource> Open(const std::string& url, const AVInputFormat* format, bool live,
                                           const std::string& name, const InputOptions& options, std::string* error);

  ~VideoInput() override {
    queue_.Cancel();
    if (thread_.joinable()) thread_.join();
  }

  int NaturalWidth() const override { return shownWidth_; }
  int NaturalHeight() const override { return shownHeight_; }
  Rational ShownAspect() const override { return shownAspect_; }
  int FrameCount() const override { return still_ ? -1 : frameCount_; }
  Rational FrameRate() const override { return still_ ? Rational{} : frameRate_; }
  Rational TimeBase() const override {
    return still_ ? Rational{} : Rational{stream_->time_base.num, stream_->time_base.den};
  }
  bool HasAlpha() const override { return hasAlpha_; }
  std::string AudioFile() const override { return audioFile_; }
  std::vector<std::string> Notes() const override {
    std::lock_guard<std::mutex> lock(notesMutex_);
    return notes_;
  }

  Status Next(int, double, int, int, Image* out, double* fromStart, std::string* error) override;

 private:
  VideoInput(bool live) : queue_(live ? kCameraQueueFrames : kFileQueueFrames, live) {}

  void Decode();
  // Passes a decoded picture through the picture graph.
  bool Handle(AVFrame* frame, Image* picture);
  bool Deliver(const AVFrame& frame, Image* picture);
  bool Flush(Image* picture);
  void Note(const std::string& note) {
    std::lock_guard<std::mutex> lock(notesMutex_);
    notes_.push_back(note);
  }
  void NoteIfCutShort();

  std::string name_;
  std::string audioFile_;
  InputFormatPtr format_;
  AVStream* stream_ = nullptr;
  CodecContextPtr decoder_;
  PictureShape shape_;
  int shownWidth_ = 0, shownHeight_ = 0;
  Rational shownAspect_;
  AVFieldOrder fieldOrder_ = AV_FIELD_UNKNOWN;
  std::unique_ptr<PictureGraph> graph_;
  FramePtr ready_;  // a picture out of the graph
  bool notedDeinterlacing_ = false;
  std::string failure_;  // why decoding stopped early; empty at a clean end
  bool hasAlpha_ = false;
  int frameCount_ = -1;
  bool frameCountEstimated_ = false;
  double declaredSeconds_ = 0.0;  // 0: unknown
  Rational frameRate_;
  std::int64_t origin_ = AV_NOPTS_VALUE;
  std::int64_t lastTimestamp_ = AV_NOPTS_VALUE;
  FrameQueue queue_;
  std::thread thread_;

  // The consumer's side.
  bool still_ = false;
  Image stillPicture_;
  int taken_ = 0;
  double lastSeconds_ = 0.0;
  bool ended_ = false;

  mutable std::mutex notesMutex_;
  std::vector<std::string> notes_;
};

std::unique_ptr<InputSource> VideoInput::Open(const std::string& url, const AVInputFormat* format, bool live,
                                              const std::string& name, const InputOptions& options,
                                              std::string* error) {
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

  const int width = input->decoder_->width, height = input->decoder_->height;
  std::vector<std::string> notes;
  input->shape_ = StreamPictureShape(raw, input->stream_, options.squarePixels, width, height, &notes);
  const int squareWidth = input->shape_.SquareWidth(width);
  const bool swapped = input->shape_.orientation.SwapsSides();
  input->shownWidth_ = swapped ? height : squareWidth;
  input->shownHeight_ = swapped ? squareWidth : height;
  // The shape as shown, also where the pixels are left as they are.
  const AVRational pixel = av_guess_sample_aspect_ratio(raw, input->stream_, nullptr);
  AVRational shown{width, height};
  if (pixel.num > 0 && pixel.den > 0) av_reduce(&shown.num, &shown.den, static_cast<std::int64_t>(width) * pixel.num,
                                                 static_cast<std::int64_t>(height) * pixel.den, INT32_MAX);
  if (swapped) std::swap(shown.num, shown.den);
  input->shownAspect_ = {shown.num, shown.den};
  input->fieldOrder_ = input->stream_->codecpar->field_order;
  input->notes_ = std::move(notes);

  AVRational rate = av_guess_frame_rate(raw, input->stream_, nullptr);
  if (rate.num > 0 && rate.den > 0) input->frameRate_ = {rate.num, rate.den};
  input->still_ = !live && IsStillPictureFormat(raw->iformat);
  if (!live && !input->still_) {
    input->frameCount_ = 0;
    if (input->stream_->nb_frames > 0) {
      input->frameCount_ = static_cast<int>(input->stream_->nb_frames);
    } else if (raw->duration > 0 && input->frameRate_.Valid()) {
      input->frameCount_ = static_cast<int>(raw->duration * input->frameRate_.Value() / AV_TIME_BASE + 0.5);
      input->frameCountEstimated_ = true;
    }
    if (input->stream_->duration > 0)
      input->declaredSeconds_ = input->stream_->duration * av_q2d(input->stream_->time_base);
    else if (raw->duration > 0)
      input->declaredSeconds_ = static_cast<double>(raw->duration) / AV_TIME_BASE;
    if (av_find_best_stream(raw, AVMEDIA_TYPE_AUDIO, -1, index, nullptr, 0) >= 0) input->audioFile_ = url;
  }
  if (input->stream_->start_time != AV_NOPTS_VALUE) input->origin_ = input->stream_->start_time;
  if (input->still_) {
    // One picture, decoded now: whether it has alpha is known from its pixels.
    input->Decode();
    std::string failure;
    double seconds = 0.0;
    if (input->queue_.Pop(&input->stillPicture_, &seconds, &failure)) {
      input->taken_ = 1;
      if (input->hasAlpha_ && FullyOpaque(input->stillPicture_)) input->hasAlpha_ = false;
    }
    return input;
  }
  input->thread_ = std::thread([raw = input.get()] { raw->Decode(); });
  return input;
}

InputSource::Status VideoInput::Next(int, double, int, int, Image* out, double* fromStart, std::string* error) {
  if (still_ && taken_ > 0) {
    *out = stillPicture_;
    return Status::kFrame;
  }
  std::string failure;
  double seconds = 0.0;
  if (!still_ && queue_.Pop(out, &seconds, &failure)) {
    ++taken_;
    lastSeconds_ = seconds;
    *fromStart = seconds;
    return Status::kFrame;
  }
  if (!failure.empty()) {
    *error = failure;
    return Status::kError;
  }
  if (still_) {
    *error = failure_.empty() ? "cannot decode the picture in " + name_ : failure_;
    return Status::kError;
  }
  if (!ended_) NoteIfCutShort();
  ended_ = true;
  return Status::kEnd;
}

void VideoInput::NoteIfCutShort() {
  if (frameCount_ <= 0) return;
  const int margin = std::max(kShortByFrames, frameCount_ * kShortByPercent / 100);
  if (taken_ + margin >= frameCount_) return;
  // A count estimated from the duration and a guessed rate can be far off
  // for a variable rate: then the time read must fall short as well.
  const double frameSeconds = frameRate_.Valid() ? 1.0 / frameRate_.Value() : 0.0;
  const double readSeconds = taken_ > 0 ? lastSeconds_ + frameSeconds : 0.0;
  if (frameCountEstimated_ && declaredSeconds_ > 0.0 && readSeconds + margin * frameSeconds >= declaredSeconds_) return;
  // The whole: a container that counts its frames (an AVI) may give a
  // duration estimated from what is left of a cut file.
  double wholeSeconds = declaredSeconds_;
  if (!frameCountEstimated_ && frameSeconds > 0.0) wholeSeconds = std::max(wholeSeconds, frameCount_ * frameSeconds);
  char seconds[64];
  std::snprintf(seconds, sizeof seconds, " (%.2f s of %.2f s)", readSeconds, wholeSeconds);
  Note("warning: " + name_ + " ended after " + std::to_string(taken_) + " of " +
       (frameCountEstimated_ ? "about " + std::to_string(frameCount_) + " frames its duration declares"
                             : "the " + std::to_string(frameCount_) + " frames it declares") +
       // The time read is only told while it is short of the whole.
       (wholeSeconds > 0.0 && readSeconds < wholeSeconds - 0.005 ? seconds : "") + "; it may be cut short or damaged, and only the " +
       std::to_string(taken_) + " that could be read are rendered");
}

void VideoInput::Decode() {
  PacketPtr packet(av_packet_alloc());
  FramePtr frame(av_frame_alloc());
  ready_.reset(av_frame_alloc());
  Image picture;
  bool more = packet && frame && ready_;
  if (!more) failure_ = "out of memory decoding " + name_;
  auto drain = [&] {
    int code;
    while ((code = avcodec_receive_frame(decoder_.get(), frame.get())) == 0) {
      bool taken = Handle(frame.get(), &picture);
      av_frame_unref(frame.get());
      if (!taken) return false;
    }
    return code == AVERROR(EAGAIN) || code == AVERROR_EOF;
  };
  while (more) {
    int code = av_read_frame(format_.get(), packet.get());
    if (code == AVERROR(EAGAIN)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      continue;
    }
    if (code < 0) {
      if (code != AVERROR_EOF) failure_ = "cannot read " + name_ + ": " + AvErrorText(code);
      avcodec_send_packet(decoder_.get(), nullptr);
      if (drain()) Flush(&picture);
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
  queue_.Close(failure_);
}

bool VideoInput::Handle(AVFrame* frame, Image* picture) {
  const bool interlaced = PictureGraph::Interlaced(fieldOrder_) || PictureGraph::Interlaced(*frame);
  // Pictures of another shape, or the first one flagged interlaced, start a
  // graph of their own once the last one has given all it holds.
  if (graph_ && (!graph_->Fits(*frame) || (interlaced && !graph_->Steps().deinterlace)) && !Flush(picture)) return false;
  if (!graph_) {
    PictureSteps steps;
    steps.deinterlace = interlaced;
    steps.fieldOrder = fieldOrder_;
    steps.squareWidth = shape_.SquareWidth(frame->width);
    steps.orientation = shape_.orientation;
    auto made = std::make_unique<PictureGraph>();
    std::string why;
    if (!made->Open(*frame, stream_->time_base, steps, &why)) {
      failure_ = (interlaced ? "cannot deinterlace " : "cannot convert the pictures of ") + name_ + ": " + why;
      return false;
    }
    graph_ = std::move(made);
    if (interlaced && !notedDeinterlacing_) {
      const char* order = fieldOrder_ == AV_FIELD_TT || fieldOrder_ == AV_FIELD_BT   ? "top field first"
                          : fieldOrder_ == AV_FIELD_BB || fieldOrder_ == AV_FIELD_TB ? "bottom field first"
                                                                                     : "as each picture is flagged";
      Note(std::string("input deinterlaced with FFmpeg's bwdif filter, ") + order);
      notedDeinterlacing_ = true;
    }
  }
  if (!graph_->Feed(frame, &failure_)) {
    failure_ = "cannot prepare the pictures of " + name_ + ": " + failure_;
    return false;
  }
  while (graph_->Take(ready_.get())) {
    bool taken = Deliver(*ready_, picture);
    av_frame_unref(ready_.get());
    if (!taken) return false;
  }
  return true;
}

bool VideoInput::Flush(Image* picture) {
  if (!graph_) return true;
  std::unique_ptr<PictureGraph> ending = std::move(graph_);
  if (!ending->Feed(nullptr, &failure_)) {
    failure_ = "cannot prepare the pictures of " + name_ + ": " + failure_;
    return false;
  }
  while (ending->Take(ready_.get())) {
    bool taken = Deliver(*ready_, picture);
    av_frame_unref(ready_.get());
    if (!taken) return false;
  }
  return true;
}

bool VideoInput::Deliver(const AVFrame& frame, Image* picture) {
  // The graph's RGBA rows, top first, into the picture's, bottom first.
  const int width = frame.width, height = frame.height;
  picture->width = width;
  picture->height = height;
  picture->rgba.resize(static_cast<std::size_t>(width) * height * 4);
  const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
  for (int y = 0; y < height; ++y)
    std::memcpy(picture->Pixel(0, height - 1 - y), frame.data[0] + static_cast<std::ptrdiff_t>(y) * frame.linesize[0], rowBytes);
  if (hasAlpha_) PremultiplyAlpha(*picture);

  std::int64_t timestamp = frame.best_effort_timestamp != AV_NOPTS_VALUE ? frame.best_effort_timestamp : frame.pts;
  if (timestamp == AV_NOPTS_VALUE) {
    // No time of its own: one frame after the last.
    AVRational step = frameRate_.Valid() ? av_inv_q(AVRational{frameRate_.num, frameRate_.den}) : AVRational{1, 25};
    timestamp = lastTimestamp_ == AV_NOPTS_VALUE ? 0 : lastTimestamp_ + av_rescale_q(1, step, stream_->time_base);
  }
  if (origin_ == AV_NOPTS_VALUE) origin_ = timestamp;
  lastTimestamp_ = timestamp;
  double seconds = static_cast<double>(timestamp - origin_) * av_q2d(stream_->time_base);
  // A still is one picture; a name like pic%03d.jpg would make it more.
  return queue_.Push(picture, seconds) && !still_;
}

}  // namespace

std::unique_ptr<InputSource> OpenVideoInput(const std::string& path, std::string* error, const InputOptions& options) {
  QuietMediaLog();
  return VideoInput::Open(path, nullptr, false, path, options, error);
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
  return VideoInput::Open(url, input, true, url, InputOptions(), error);
}

const char* VideoSupportNote() { return ""; }

}  // namespace kyxhost
