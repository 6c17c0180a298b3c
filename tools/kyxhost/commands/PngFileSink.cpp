/*
 * Writes a render of exactly one frame to a PNG file through a part file beside it.
 * OpenPngFileSink checks the frame count and the folder, clears stale part files and creates the
 * empty part up front. Write turns the picture into straight alpha and writes it to the part, and
 * Finish renames the part onto the target. Until Finish succeeds the destructor deletes the part,
 * so an unfinished render leaves nothing under the target name.
 */
#include "tools/kyxhost/commands/PngFileSink.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "tools/kyxhost/lib/ClipFormats.h"
#include "tools/kyxhost/lib/Files.h"
#include "tools/kyxhost/lib/PartFiles.h"
#include "tools/kyxhost/lib/PngIo.h"
#include "tools/kyxhost/lib/Processes.h"

namespace kyxhost {
namespace {

namespace fs = std::filesystem;

class PngFileSink final : public FrameSink {
 public:
  PngFileSink(std::string path, fs::path part) : path_(std::move(path)), part_(std::move(part)) {}
  ~PngFileSink() override {
    std::error_code ec;
    // This also removes the empty part made at open when nothing was ever written.
    if (!finished_) fs::remove(part_, ec);
  }

  bool Write(Image* picture, double, std::string* error) override {
    if (written_) {
      *error = "cannot write " + path_ + ": a PNG file holds one frame";
      return false;
    }
    // Changes the caller's picture in place to straight alpha.
    UnpremultiplyAlpha(*picture);
    const std::string part = part_.u8string();
    std::string detail;
    errno = 0;
    if (!WritePng(part, *picture, &detail)) {
      // The reason without the hidden path; the system's word when there is one.
      const std::size_t colon = detail.find(part + ": ");
      // errno from the system wins; failing that, the WritePng text loses its "part: " prefix, so
      // only the --out name appears.
      if (errno != 0)
        detail = std::strerror(errno);
      else if (colon != std::string::npos)
        detail = detail.substr(colon + part.size() + 2);
      *error = "cannot write " + path_ + ": " + detail;
      return false;
    }
    written_ = true;
    return true;
  }

  bool Finish(std::string* error) override {
    std::error_code ec;
    // The rename happens only after a frame; Finish with none fails and leaves the cleanup to the
    // destructor.
    if (written_) fs::rename(part_, fs::u8path(path_), ec);
    if (!written_ || ec) {
      *error = "cannot write " + path_ + ": " + (written_ ? ec.message() : std::string("no frame was rendered"));
      return false;
    }
    // Marks the part as renamed, so the destructor leaves the path alone.
    finished_ = true;
    return true;
  }

  std::string Description() const override { return path_; }

 private:
  std::string path_;
  fs::path part_;
  bool written_ = false;
  bool finished_ = false;
};

}  // namespace

bool IsPngFilePath(const std::string& path) { return LowerExtension(path) == ".png"; }

std::unique_ptr<FrameSink> OpenPngFileSink(const std::string& path, int frames, std::string* error,
                                           std::vector<std::string>* notes) {
  // An unknown count (-1) is refused like any count other than one; 5 gives "... name a folder for
  // 5 frames".
  if (frames != 1) {
    *error = "--out " + path + " is one PNG file, for a single frame: add --frames 1, or name a folder for " +
             (frames > 1 ? std::to_string(frames) + " frames" : std::string("the frames"));
    return nullptr;
  }
  const fs::path place = fs::u8path(path);
  const fs::path folder = place.parent_path();
  std::error_code ec;
  // A bare file name has no parent, so it is written into the working directory.
  if (!folder.empty() && !fs::is_directory(folder, ec)) {
    *error = "the output folder " + folder.u8string() + " does not exist";
    return nullptr;
  }
  if (fs::is_directory(place, ec)) {
    *error = "--out " + path + " is a folder: name a new file, or end the name in / for frames in that folder";
    return nullptr;
  }
  for (const std::string& stale : RemoveStalePartFiles(folder.u8string()))
    if (notes) notes->push_back("removed " + stale + ", left by a bake that was ended before it could clean up");
  // The part name carries the process id, so two processes writing the same target use different
  // parts.
  const fs::path part =
      (folder.empty() ? fs::path(".") : folder) / fs::u8path(PartFileName(place.filename().u8string(), CurrentProcessId()));
  // Made now, so that a folder that cannot be written is found before the first frame.
  std::FILE* probe = OpenFile(part.u8string(), "wb");
  if (!probe) {
    *error = "cannot write " + path + ": " + std::error_code(errno, std::generic_category()).message();
    return nullptr;
  }
  // The empty part stays on disk until Write fills it or the sink's destructor removes it.
  std::fclose(probe);
  return std::make_unique<PngFileSink>(path, part);
}

}  // namespace kyxhost
