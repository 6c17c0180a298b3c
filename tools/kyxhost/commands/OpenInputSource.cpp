/*
 * Maps the name a user gives to an InputSource. Empty or "performer" draws the built-in performer,
 * camera names go to OpenCameraInput, and a directory becomes a looping PNG sequence. A file is
 * read as a PNG when its first bytes match the PNG signature, and as video otherwise. An animated
 * PNG is offered to the video reader first and falls back to its first picture. PngInput keeps its
 * first frame decoded and premultiplied from Open, reads later frames on each Next, and carries
 * notes such as the hidden-file line added after it opens.
 */
#include "tools/kyxhost/commands/OpenInputSource.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

#include "tools/kyxhost/commands/PictureFolder.h"
#include "tools/kyxhost/lib/Performer.h"
#include "tools/kyxhost/lib/PngIo.h"
#include "tools/kyxhost/media/MediaIo.h"

namespace kyxhost {
namespace {

// False for a file shorter than eight bytes, since the read then fails.
bool StartsWithPngSignature(const std::string& path) {
  static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  unsigned char head[8] = {};
  std::ifstream in(std::filesystem::u8path(path), std::ios::binary);
  return in.read(reinterpret_cast<char*>(head), sizeof head) && std::memcmp(head, kSignature, sizeof head) == 0;
}

// A PNG with an animation control chunk before its first picture data: an
// animated PNG, whose frames libpng alone would not show.
bool IsAnimatedPng(const std::string& path) {
  // Walks the chunk headers after the eight-byte signature: four bytes of big-endian length, then
  // four of type. A failed read or seek ends the walk as not animated.
  std::ifstream in(std::filesystem::u8path(path), std::ios::binary);
  in.seekg(8);
  unsigned char chunk[8];
  while (in.read(reinterpret_cast<char*>(chunk), sizeof chunk)) {
    const std::uint32_t length = (std::uint32_t{chunk[0]} << 24) | (chunk[1] << 16) | (chunk[2] << 8) | chunk[3];
    if (std::memcmp(chunk + 4, "acTL", 4) == 0) return true;
    if (std::memcmp(chunk + 4, "IDAT", 4) == 0) return false;
    // Skips the chunk's data and its four-byte CRC to land on the next header.
    in.seekg(static_cast<std::streamoff>(length) + 4, std::ios::cur);  // the data and its CRC
  }
  return false;
}

// Draws RenderPerformer at the asked size and time for any frame index and never ends; it reports
// no natural size.
class PerformerInput final : public InputSource {
 public:
  int NaturalWidth() const override { return 0; }
  int NaturalHeight() const override { return 0; }
  bool HasAlpha() const override { return true; }
  Status Next(int, double drawSeconds, int width, int height, Image* out, double*, std::string*) override {
    RenderPerformer(*out, width, height, drawSeconds);
    return Status::kFrame;
  }
};

// One PNG, or a sequence of them that starts again after its last.
class PngInput final : public InputSource {
 public:
  // `files` must hold at least one path: the folder case is checked for none before this call, and
  // a single picture passes its own path.
  static std::unique_ptr<PngInput> Open(std::vector<std::string> files, bool sequence, std::string* error) {
    std::unique_ptr<PngInput> input(new PngInput());
    input->files_ = std::move(files);
    input->sequence_ = sequence;
    bool alphaChannel = false;
    if (!ReadPng(input->files_.front(), &input->first_, error, &alphaChannel)) return nullptr;
    // A sequence is judged by its first file's format, a single picture by
    // its pixels as well.
    input->hasAlpha_ = alphaChannel && (sequence || !FullyOpaque(input->first_));
    // Premultiplied once here, so the cached first frame is handed out ready on every loop.
    PremultiplyAlpha(input->first_);
    return input;
  }

  int NaturalWidth() const override { return first_.width; }
  int NaturalHeight() const override { return first_.height; }
  // -1 for a single picture, which has no end of its own.
  int FrameCount() const override { return sequence_ ? static_cast<int>(files_.size()) : -1; }
  bool IsPictureSequence() const override { return sequence_; }
  bool HasAlpha() const override { return hasAlpha_; }
  std::vector<std::string> Notes() const override { return notes_; }
  Status Next(int frame, double, int, int, Image* out, double*, std::string* error) override {
    // The frame index wraps: with 3 files, frames 0 to 5 read files 0, 1, 2, 0, 1, 2. A single
    // picture always takes index 0 and its cached copy.
    std::size_t index = static_cast<std::size_t>(frame) % files_.size();
    if (index == 0) {
      *out = first_;
      return Status::kFrame;
    }
    // Every later file is read again on each pass; only the first stays in memory.
    if (!ReadPng(files_[index], out, error)) return Status::kError;
    PremultiplyAlpha(*out);
    return Status::kFrame;
  }

  void Note(const std::string& note) { notes_.push_back(note); }

 private:
  std::vector<std::string> files_;
  bool sequence_ = false;
  // Replaced in Open from the first picture before any frame is asked for.
  bool hasAlpha_ = true;
  Image first_;
  std::vector<std::string> notes_;
};

// Names at most three files: five hidden files give "left out 5 hidden files of F (a, b, c, ...)".
std::string HiddenFilesNote(const std::string& folder, const std::vector<std::string>& hidden) {
  constexpr std::size_t kNamed = 3;
  std::string names;
  for (std::size_t i = 0; i < hidden.size() && i < kNamed; ++i) names += (i ? ", " : "") + hidden[i];
  if (hidden.size() > kNamed) names += ", ...";
  return "left out " + std::to_string(hidden.size()) + " hidden file" + (hidden.size() == 1 ? "" : "s") + " of " +
         folder + " (" + names + "): names starting with a dot are no frames";
}

}  // namespace

std::unique_ptr<InputSource> OpenInputSource(const std::string& where, std::string* error,
                                             const InputOptions& options) {
  if (where.empty() || where == "performer") return std::make_unique<PerformerInput>();
  if (where == "camera") return OpenCameraInput("", error);
  // The device is whatever follows the seven-character prefix, so "camera:1" opens "1".
  if (where.rfind("camera:", 0) == 0) return OpenCameraInput(where.substr(7), error);
  std::error_code ec;
  const std::filesystem::path place = std::filesystem::u8path(where);
  if (std::filesystem::is_directory(place, ec)) {
    PictureFolder folder;
    if (!ListPictureFolder(where, &folder, error)) return nullptr;
    if (folder.frames.empty()) {
      *error = "the input directory " + where + " holds no PNG files";
      return nullptr;
    }
    std::unique_ptr<PngInput> input = PngInput::Open(std::move(folder.frames), true, error);
    // Hidden files are only reported, never read, and only when the sequence opened.
    if (input && !folder.hidden.empty()) input->Note(HiddenFilesNote(where, folder.hidden));
    return input;
  }
  if (!std::filesystem::exists(place, ec)) {
    *error = "no such input: " + where + " (give a video, a PNG file, a directory of PNG files, \"camera\" or \"performer\")";
    return nullptr;
  }
  // Chosen by content, not by extension, so a PNG under another name is still read as a PNG.
  if (StartsWithPngSignature(where)) {
    // Played like a GIF where FFmpeg is there; else its first picture.
    if (IsAnimatedPng(where)) {
      std::string videoError;
      // The video error is dropped: a failure here only means the still-picture path takes over.
      if (std::unique_ptr<InputSource> video = OpenVideoInput(where, &videoError, options)) return video;
    }
    return PngInput::Open({where}, false, error);
  }
  // Any other existing path goes to the video reader, which sets *error when it cannot read it.
  return OpenVideoInput(where, error, options);
}

}  // namespace kyxhost
