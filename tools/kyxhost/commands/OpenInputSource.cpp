#include "tools/kyxhost/commands/OpenInputSource.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

#include "tools/kyxhost/lib/Performer.h"
#include "tools/kyxhost/lib/PngIo.h"
#include "tools/kyxhost/media/MediaIo.h"

namespace kyxhost {
namespace {

bool HasPngExtension(const std::filesystem::path& path) {
  std::string extension = path.extension().u8string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension == ".png";
}

bool StartsWithPngSignature(const std::string& path) {
  static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  unsigned char head[8] = {};
  std::ifstream in(std::filesystem::u8path(path), std::ios::binary);
  return in.read(reinterpret_cast<char*>(head), sizeof head) && std::memcmp(head, kSignature, sizeof head) == 0;
}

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

// One PNG, or a looped sequence of them.
class PngInput final : public InputSource {
 public:
  static std::unique_ptr<PngInput> Open(std::vector<std::string> files, std::string* error) {
    std::unique_ptr<PngInput> input(new PngInput());
    input->files_ = std::move(files);
    if (!ReadPng(input->files_.front(), &input->first_, error)) return nullptr;
    PremultiplyAlpha(input->first_);
    return input;
  }

  int NaturalWidth() const override { return first_.width; }
  int NaturalHeight() const override { return first_.height; }
  bool HasAlpha() const override { return true; }
  Status Next(int frame, double, int, int, Image* out, double*, std::string* error) override {
    std::size_t index = static_cast<std::size_t>(frame) % files_.size();
    if (index == 0) {
      *out = first_;
      return Status::kFrame;
    }
    if (!ReadPng(files_[index], out, error)) return Status::kError;
    PremultiplyAlpha(*out);
    return Status::kFrame;
  }

 private:
  std::vector<std::string> files_;
  Image first_;
};

}  // namespace

std::unique_ptr<InputSource> OpenInputSource(const std::string& where, std::string* error,
                                             const InputOptions& options) {
  if (where.empty() || where == "performer") return std::make_unique<PerformerInput>();
  if (where == "camera") return OpenCameraInput("", error);
  if (where.rfind("camera:", 0) == 0) return OpenCameraInput(where.substr(7), error);
  std::error_code ec;
  const std::filesystem::path place = std::filesystem::u8path(where);
  if (std::filesystem::is_directory(place, ec)) {
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(place, ec))
      if (entry.is_regular_file(ec) && HasPngExtension(entry.path())) files.push_back(entry.path().u8string());
    std::sort(files.begin(), files.end());
    if (files.empty()) {
      *error = "the input directory " + where + " holds no PNG files";
      return nullptr;
    }
    return PngInput::Open(std::move(files), error);
  }
  if (!std::filesystem::exists(place, ec)) {
    *error = "no such input: " + where + " (give a video, a PNG file, a directory of PNG files, \"camera\" or \"performer\")";
    return nullptr;
  }
  if (StartsWithPngSignature(where)) return PngInput::Open({where}, error);
  return OpenVideoInput(where, error, options);
}

}  // namespace kyxhost
