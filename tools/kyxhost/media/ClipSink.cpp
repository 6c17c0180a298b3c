// Clips: pictures converted and encoded on a thread of their own, muxed with
// the input's audio into a temporary file beside the final one, which is
// renamed into place only when everything was written.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <thread>

extern "C" {
#include <libavutil/opt.h>
}

#include "tools/kyxhost/lib/ClipFormats.h"
#include "tools/kyxhost/lib/Interruptions.h"
#include "tools/kyxhost/lib/PartFiles.h"
#include "tools/kyxhost/lib/Processes.h"
#include "tools/kyxhost/media/AvHandles.h"
#include "tools/kyxhost/media/ClipAudio.h"
#include "tools/kyxhost/media/ClipEncoders.h"
#include "tools/kyxhost/media/FrameQueue.h"
#include "tools/kyxhost/media/MediaIo.h"
#include "tools/kyxhost/media/MediaLog.h"

namespace kyxhost {
namespace {

// Pictures waiting for the encoder: the renderer runs ahead by this many.
constexpr int kQueueFrames = 3;

// Closes the file the output opened for writing, when there is one, before freeing the context
// itself.
struct OutputFormatFreer {
  void operator()(AVFormatContext* context) const {
    if (context && context->pb) avio_closep(&context->pb);
    avformat_free_context(context);
  }
};
using OutputFormatPtr = std::unique_ptr<AVFormatContext, OutputFormatFreer>;

class ClipSink final : public FrameSink {
 public:
  ClipSink() : queue_(kQueueFrames, false) {}
  // Cancels the queue so the encoding thread can end before the join. The output is freed, closing
  // the file, before an unfinished temporary file is removed and taken off the forced-exit list.
  ~ClipSink() override {
    queue_.Cancel();
    if (thread_.joinable()) thread_.join();
    output_.reset();
    if (!finished_ && !temporary_.empty()) {
      std::error_code ec;
      std::filesystem::remove(temporary_, ec);
      RemoveOnForcedExit({});
    }
  }

  bool Open(const ClipRequest& request, std::string* error, std::vector<std::string>* notes);

  // Hands the picture to the encoding thread; when Push refuses it, the text the thread recorded
  // through Fail is returned.
  bool Write(Image* picture, double fromStart, std::string* error) override {
    if (queue_.Push(picture, fromStart)) return true;
    *error = Failure();
    return false;
  }

  bool Finish(std::string* error) override;

  std::string Description() const override {
    // Frame times that wander by more than their rounding to the time base
    // make a variable rate, named as such with the average of the frames written.
    const bool variable = longestStep_ - shortestStep_ > 2.0 * av_q2d(encoder_->time_base) + 1e-9;
    char rate[48];
    if (variable)
      std::snprintf(rate, sizeof rate, "variable, about %.3g fps", steps_ / stepsSeconds_);
    else
      std::snprintf(rate, sizeof rate, "%.6g fps", av_q2d(frameRate_));
    std::string text = path_ + " (" + codec_->name + ", " + rate;
    if (audio_) text += ", " + audio_->Description();
    if (flattened_) text += ", alpha laid over black";
    if (!padded_.Empty()) text += ", padded to " + std::to_string(padded_.width) + "x" + std::to_string(padded_.height);
    return text + ")";
  }

 private:
  void Encode();
  bool EncodePicture(Image& picture, double fromStart);
  const Image& PadPicture(const Image& picture);
  bool Drain(AVFrame* frame);
  // Keeps only the first message; the lock guards failure_ because the encoding thread writes it
  // while Write reads it on the renderer's thread.
  void Fail(const std::string& message) {
    {
      std::lock_guard<std::mutex> lock(failureMutex_);
      if (failure_.empty()) failure_ = message;
    }
    queue_.Cancel();
  }
  std::string Failure() {
    std::lock_guard<std::mutex> lock(failureMutex_);
    return failure_;
  }
  std::string CannotWrite(int code) const { return "cannot write " + path_ + ": " + AvErrorText(code); }

  std::string path_;
  std::filesystem::path temporary_;
  const ClipCodec* codec_ = nullptr;
  bool flattened_ = false;
  int width_ = 0;   // of the pictures
  int height_ = 0;
  // A picture the codec cannot take at its own size goes in at the top left
  // of this one, whose right and bottom stay transparent black; empty when
  // no padding is needed.
  Image padded_;
  AVRational frameRate_{0, 1};
  OutputFormatPtr output_;
  AVStream* stream_ = nullptr;
  CodecContextPtr encoder_;
  ScalerPtr scaler_;
  FramePtr frame_;
  PacketPtr packet_;
  std::unique_ptr<ClipAudio> audio_;
  std::int64_t lastPts_ = AV_NOPTS_VALUE;
  double lastSeconds_ = 0.0;
  double shortestStep_ = HUGE_VAL;  // between the presentation times of two frames
  double longestStep_ = 0.0;
  int steps_ = 0;
  double stepsSeconds_ = 0.0;
  FrameQueue queue_;
  std::thread thread_;
  std::mutex failureMutex_;
  std::string failure_;
  // Set once the temporary file has been renamed into place; until then the destructor removes it.
  bool finished_ = false;
};

// The muxer and encoder are checked before any file is touched. The video stream exists before the
// audio's is added, and the header is written only after both.
bool ClipSink::Open(const ClipRequest& request, std::string* error, std::vector<std::string>* notes) {
  path_ = request.path;
  const ClipContainer* container = FindClipContainer(request.path);
  const ClipMuxer* muxing = FindClipMuxer(request.path);
  if (!container || !muxing) {
    *error = "cannot write " + request.path + ": a clip ends in " + ClipExtensionNames();
    return false;
  }
  codec_ = FindClipCodec(request.codec.empty() ? container->defaultCodec : request.codec);
  const ClipEncoder* encoding = codec_ ? FindClipEncoder(codec_->name) : nullptr;
  if (!codec_ || !encoding) {
    *error = "unknown codec \"" + request.codec + "\" (use " + ClipCodecNames() + ")";
    return false;
  }
  const AVOutputFormat* muxer = av_guess_format(muxing->muxer, nullptr, nullptr);
  const AVCodec* encoder = avcodec_find_encoder_by_name(encoding->encoder);
  if (!muxer || !encoder) {
    *error = std::string("this FFmpeg cannot write ") + codec_->name + " in a " + container->extension + " file";
    return false;
  }
  // avformat_query_codec answers 1 only when the muxer is known to carry the codec; 0 and a
  // negative "cannot tell" both refuse it.
  if (avformat_query_codec(muxer, encoder->id, FF_COMPLIANCE_NORMAL) != 1) {
    *error = std::string("a ") + container->extension + " file cannot carry " + codec_->name + " (a .mov can)";
    return false;
  }
  if (!codec_->alpha && request.inputHasAlpha && !request.flatten) {
    *error = std::string(codec_->name) +
             " cannot carry alpha and the input has it: use --codec " + ClipCodecNames(true) + " in a .mov, or add "
             "--flatten to lay the picture over black";
    return false;
  }
  std::filesystem::path finalPath = std::filesystem::u8path(request.path);
  std::filesystem::path folder = finalPath.parent_path();
  std::error_code ec;
  if (!folder.empty() && !std::filesystem::is_directory(folder, ec)) {
    *error = "the output folder " + folder.u8string() + " does not exist";
    return false;
  }
  // A folder at the final path would make the closing rename fail after the whole clip was
  // encoded.
  if (std::filesystem::is_directory(finalPath, ec)) {
    *error = "--out " + request.path + " is a folder: name a new file, or remove the folder first";
    return false;
  }
  // Without alpha the encoder gets the premultiplied colour: whatever the
  // effect leaves transparent comes out over black, whatever the input was.
  flattened_ = !codec_->alpha;
  if (notes && codec_->alpha && request.flatten)
    notes->push_back(std::string("--flatten has nothing to do: ") + codec_->name + " keeps the alpha");
  if (notes && !codec_->alpha && !request.inputHasAlpha)
    notes->push_back(std::string(codec_->name) +
                     " has no alpha: where the effect leaves the picture transparent, it is laid over black");
  width_ = request.width;
  height_ = request.height;
  const int block = codec_->blockSize;
  // Rounded up to the codec's block: e.g. hap_alpha's 4 turns 1921x1081 into 1924x1084, while
  // prores_4444's 1 never pads.
  const int codedWidth = (width_ + block - 1) / block * block;
  const int codedHeight = (height_ + block - 1) / block * block;
  if (codedWidth != width_ || codedHeight != height_) {
    padded_ = Image(codedWidth, codedHeight);
    if (notes)
      notes->push_back(std::string(codec_->name) + " takes only sizes in multiples of " + std::to_string(block) +
                       ": the " + std::to_string(width_) + "x" + std::to_string(height_) + " pictures are padded to " +
                       std::to_string(codedWidth) + "x" + std::to_string(codedHeight) + " with " +
                       (codec_->alpha ? "transparency" : "black") + " at the right and bottom");
  }
  // Part files of bakes that were killed are cleared from the folder first, with a note for each
  // one removed.
  for (const std::string& stale : RemoveStalePartFiles(folder.u8string()))
    if (notes) notes->push_back("removed " + stale + ", left by a bake that was ended before it could clean up");
  // Made from the final file name and this process's id, in the same folder, so the closing rename
  // stays within one folder.
  temporary_ = (folder.empty() ? std::filesystem::path(".") : folder) /
               std::filesystem::u8path(PartFileName(finalPath.filename().u8string(), CurrentProcessId()));

  AVFormatContext* raw = nullptr;
  int code = avformat_alloc_output_context2(&raw, muxer, nullptr, temporary_.string().c_str());
  if (code < 0) {
    *error = CannotWrite(code);
    return false;
  }
  output_.reset(raw);

  encoder_.reset(avcodec_alloc_context3(encoder));
  frame_.reset(av_frame_alloc());
  packet_.reset(av_packet_alloc());
  if (!encoder_ || !frame_ || !packet_) {
    *error = "out of memory";
    return false;
  }
  frameRate_ = {request.frameRate.num, request.frameRate.den};
  encoder_->width = codedWidth;
  encoder_->height = codedHeight;
  encoder_->pix_fmt = encoding->pixels;
  encoder_->time_base = {request.timeBase.num, request.timeBase.den};
  encoder_->framerate = frameRate_;
  encoder_->sample_aspect_ratio = {1, 1};
  encoder_->thread_count = 0;
  // Tagged with what the pictures are: editors that find no tags guess, and
  // may shift the colours.
  encoder_->colorspace = AVCOL_SPC_BT709;
  encoder_->color_primaries = AVCOL_PRI_BT709;
  encoder_->color_trc = AVCOL_TRC_BT709;
  encoder_->color_range = encoding->range;
  // Must be set before avcodec_open2: muxers that keep codec headers in the container need them in
  // extradata instead of in the stream.
  if (output_->oformat->flags & AVFMT_GLOBALHEADER) encoder_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  AVDictionary* options = nullptr;
  // E.g. "crf=18" becomes the single entry crf = 18; avcodec_open2 takes out the entries it uses.
  av_dict_parse_string(&options, encoding->options, "=", ":", 0);
  code = avcodec_open2(encoder_.get(), encoder, &options);
  av_dict_free(&options);
  if (code < 0) {
    *error = std::string("cannot start the ") + codec_->name + " encoder: " + AvErrorText(code);
    return false;
  }
  stream_ = avformat_new_stream(output_.get(), nullptr);
  if (!stream_ || avcodec_parameters_from_context(stream_->codecpar, encoder_.get()) < 0) {
    *error = "out of memory";
    return false;
  }
  // Set to the encoder's time base; avformat_write_header may change it, which is why Drain
  // rescales every packet.
  stream_->time_base = encoder_->time_base;
  stream_->avg_frame_rate = frameRate_;
  stream_->r_frame_rate = frameRate_;

  std::vector<std::string> audioNotes;
  std::string audioError;
  // Added after the video stream and before the header, as OpenClipAudio requires; a null result
  // with no error is a clip without sound.
  audio_ = OpenClipAudio(request.audioFile, *muxing, output_.get(), &audioNotes, &audioError);
  if (!audioError.empty()) {
    *error = audioError;
    return false;
  }
  // Notes go to the caller when it collects them, otherwise straight to stderr so they are not
  // lost.
  for (const std::string& note : audioNotes) {
    if (notes)
      notes->push_back(note);
    else
      std::fprintf(stderr, "kyxhost: note: %s\n", note.c_str());
  }

  // Registered before the file is created, so the file never exists without being on the list.
  RemoveOnForcedExit(temporary_.string());
  if ((code = avio_open(&output_->pb, temporary_.string().c_str(), AVIO_FLAG_WRITE)) < 0) {
    *error = CannotWrite(code);
    RemoveOnForcedExit({});
    temporary_.clear();  // nothing was made
    return false;
  }
  AVDictionary* muxerOptions = nullptr;
  av_dict_parse_string(&muxerOptions, muxing->options, "=", ":", 0);
  // A failed header leaves temporary_ set, so the destructor removes the partly written file.
  code = avformat_write_header(output_.get(), &muxerOptions);
  av_dict_free(&muxerOptions);
  if (code < 0) {
    *error = CannotWrite(code);
    return false;
  }

  frame_->format = encoding->pixels;
  frame_->width = codedWidth;
  frame_->height = codedHeight;
  // ProRes writes these into every picture's header, and a decoder reading it
  // takes them over the container's tags.
  frame_->colorspace = encoder_->colorspace;
  frame_->color_primaries = encoder_->color_primaries;
  frame_->color_trc = encoder_->color_trc;
  frame_->color_range = encoder_->color_range;
  scaler_.reset(sws_getContext(codedWidth, codedHeight, AV_PIX_FMT_RGBA, codedWidth, codedHeight, encoding->pixels,
                               SWS_BILINEAR | SWS_ACCURATE_RND, nullptr, nullptr, nullptr));
  if (!scaler_ || av_frame_get_buffer(frame_.get(), 0) < 0) {
    *error = "cannot convert pictures for " + std::string(codec_->name);
    return false;
  }
  // Sets the destination matrix to BT.709, the RGBA input to full range, and the output range to
  // the tagged one, so the YUV values agree with the clip's tags; hap's RGBA needs none of it.
  if (encoding->pixels != AV_PIX_FMT_RGBA) {
    int* inverse;
    int* table;
    int srcRange, dstRange, brightness, contrast, saturation;
    if (sws_getColorspaceDetails(scaler_.get(), &inverse, &srcRange, &table, &dstRange, &brightness, &contrast,
                                 &saturation) >= 0)
      sws_setColorspaceDetails(scaler_.get(), inverse, 1, sws_getCoefficients(AVCOL_SPC_BT709),
                               encoding->range == AVCOL_RANGE_JPEG, brightness,
                               contrast, saturation);
  }
  // Started last, after every step that can fail.
  thread_ = std::thread([this] { Encode(); });
  return true;
}

// Runs on the encoding thread until the queue gives nothing more, or stops at the first picture
// that fails, which has already called Fail.
void ClipSink::Encode() {
  Image picture;
  double fromStart = 0.0;
  std::string unused;
  while (queue_.Pop(&picture, &fromStart, &unused))
    if (!EncodePicture(picture, fromStart)) return;
}

bool ClipSink::EncodePicture(Image& picture, double fromStart) {
  if (picture.width != width_ || picture.height != height_) {
    Fail("cannot write " + path_ + ": a frame of " + std::to_string(picture.width) + "x" +
         std::to_string(picture.height) + " in a clip of " + std::to_string(width_) + "x" + std::to_string(height_));
    return false;
  }
  // Clips hold straight alpha; a codec without alpha gets the premultiplied
  // colour, which is the picture laid over black.
  if (codec_->alpha) UnpremultiplyAlpha(picture);
  const Image& coded = padded_.Empty() ? picture : PadPicture(picture);
  if (av_frame_make_writable(frame_.get()) < 0) {
    Fail("out of memory");
    return false;
  }
  const int stride = coded.width * 4;
  // Image rows run bottom-up, so starting at the last row with a negative stride feeds the scaler
  // the top row first.
  const std::uint8_t* rows[4] = {coded.rgba.data() + static_cast<std::size_t>(coded.height - 1) * stride, nullptr,
                                 nullptr, nullptr};
  const int strides[4] = {-stride, 0, 0, 0};
  sws_scale(scaler_.get(), rows, strides, 0, coded.height, frame_->data, frame_->linesize);

  // E.g. at 1/30 a frame at 0.1 s gets pts 3; one at 0.11 s also rounds to 3 and is bumped to 4,
  // since each pts must rise.
  std::int64_t pts = std::llround(fromStart / av_q2d(encoder_->time_base));
  if (lastPts_ != AV_NOPTS_VALUE && pts <= lastPts_) pts = lastPts_ + 1;
  const bool first = lastPts_ == AV_NOPTS_VALUE;
  frame_->pts = lastPts_ = pts;
  const double step = fromStart - lastSeconds_;
  if (!first) {
    shortestStep_ = std::min(shortestStep_, step);
    longestStep_ = std::max(longestStep_, step);
    ++steps_;
    stepsSeconds_ += step;
  }
  lastSeconds_ = fromStart;
  if (!Drain(frame_.get())) return false;
  std::string error;
  // After each picture, the audio that starts before its time is written, keeping sound and
  // pictures interleaved in the file.
  if (audio_ && !audio_->WriteUntil(fromStart, &error)) {
    Fail("cannot write " + path_ + ": " + error);
    return false;
  }
  return true;
}

const Image& ClipSink::PadPicture(const Image& picture) {
  // Rows run bottom-up: the picture's top row goes to the top row of the
  // padded one, so the extra rows are the bottom of the clip.
  const std::size_t rowBytes = static_cast<std::size_t>(picture.width) * 4;
  // E.g. 1081 rows padded to 1084 give below = 3: picture row y goes to padded row y + 3, leaving
  // rows 0 to 2, the clip's bottom, untouched.
  const int below = padded_.height - picture.height;
  for (int y = 0; y < picture.height; ++y)
    std::copy_n(picture.rgba.data() + y * rowBytes, rowBytes, padded_.Pixel(0, y + below));
  return padded_;
}

// Sends one frame, or null to flush, then writes every packet the encoder has ready. EAGAIN (wants
// more input) and EOF (flushed) end the loop normally.
bool ClipSink::Drain(AVFrame* frame) {
  int code = avcodec_send_frame(encoder_.get(), frame);
  if (code < 0) {
    Fail(std::string("cannot encode ") + codec_->name + ": " + AvErrorText(code));
    return false;
  }
  while ((code = avcodec_receive_packet(encoder_.get(), packet_.get())) == 0) {
    // Packets come in the encoder's time base and are stored in the stream's, which the muxer may
    // have changed at the header.
    av_packet_rescale_ts(packet_.get(), encoder_->time_base, stream_->time_base);
    packet_->stream_index = stream_->index;
    if ((code = av_interleaved_write_frame(output_.get(), packet_.get())) < 0) {
      Fail(CannotWrite(code));
      return false;
    }
  }
  if (code != AVERROR(EAGAIN) && code != AVERROR_EOF) {
    Fail(std::string("cannot encode ") + codec_->name + ": " + AvErrorText(code));
    return false;
  }
  return true;
}

// Follows the last Write. It closes the queue and waits for the thread to encode what is left,
// then flushes the encoder, finishes the audio, writes the trailer and closes the file, in that
// order.
bool ClipSink::Finish(std::string* error) {
  queue_.Close("");
  if (thread_.joinable()) thread_.join();
  std::string failure = Failure();
  if (failure.empty() && Drain(nullptr)) {
    std::string audioError;
    // The audio ends one frame after the last picture: e.g. at 30 fps, a last frame at 9.9 s takes
    // the sound to 9.9333 s.
    double end = lastSeconds_ + 1.0 / av_q2d(frameRate_);
    int code;
    if (audio_ && !audio_->Finish(end, &audioError))
      Fail("cannot write " + path_ + ": " + audioError);
    else if ((code = av_write_trailer(output_.get())) < 0)
      Fail(CannotWrite(code));
    else if ((code = avio_closep(&output_->pb)) < 0)
      Fail(CannotWrite(code));
  }
  failure = Failure();
  if (failure.empty()) {
    std::error_code ec;
    // Renamed only when nothing failed; a failed rename keeps temporary_ set and finished_ false,
    // so the destructor removes the part file.
    std::filesystem::rename(temporary_, path_, ec);
    if (ec) failure = "cannot write " + path_ + ": " + ec.message();
    else RemoveOnForcedExit({});
  }
  if (!failure.empty()) {
    *error = failure;
    return false;
  }
  finished_ = true;
  return true;
}

}  // namespace

std::unique_ptr<FrameSink> OpenClipSink(const ClipRequest& request, std::string* error,
                                        std::vector<std::string>* notes) {
  QuietMediaLog();
  // A failed Open returns null, and the sink's destructor then removes any temporary file it made.
  std::unique_ptr<ClipSink> sink(new ClipSink());
  if (!sink->Open(request, error, notes)) return nullptr;
  return sink;
}

}  // namespace kyxhost
