#include "tools/kyxhost/commands/PngFolderSink.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "tools/kyxhost/lib/PngIo.h"

namespace kyxhost {
namespace {

class PngFolderSink final : public FrameSink {
 public:
  explicit PngFolderSink(std::string folder) : folder_(std::move(folder)) {}

  bool Write(Image* picture, double, std::string* error) override {
    UnpremultiplyAlpha(*picture);
    char name[32];
    std::snprintf(name, sizeof name, "frame_%04d.png", frames_++);
    std::string path = (std::filesystem::u8path(folder_) / name).u8string();
    if (!WritePng(path, *picture, error)) return false;
    std::printf("wrote %s\n", path.c_str());
    std::fflush(stdout);
    return true;
  }
  bool Finish(std::string*) override { return true; }
  bool AnnouncesFrames() const override { return true; }
  std::string Description() const override { return folder_; }

 private:
  std::string folder_;
  int frames_ = 0;
};

}  // namespace

std::unique_ptr<FrameSink> OpenPngFolderSink(const std::string& folder, std::string* error) {
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::u8path(folder), ec);
  if (ec) {
    *error = "cannot create the output directory " + folder + ": " + ec.message();
    return nullptr;
  }
  return std::make_unique<PngFolderSink>(folder);
}

}  // namespace kyxhost
