#include "tools/kyxhost/commands/PngFolderSink.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "tools/kyxhost/lib/PngIo.h"

namespace kyxhost {
namespace {

namespace fs = std::filesystem;

class PngFolderSink final : public FrameSink {
 public:
  PngFolderSink(std::string folder, fs::path staging, std::vector<fs::path> madeFolders)
      : folder_(std::move(folder)), staging_(std::move(staging)), madeFolders_(std::move(madeFolders)) {}

  ~PngFolderSink() override {
    if (finished_) return;
    std::error_code ec;
    fs::remove_all(staging_, ec);
    // Folders this sink made, deepest first; one that holds anything stays.
    for (auto folder = madeFolders_.rbegin(); folder != madeFolders_.rend(); ++folder) fs::remove(*folder, ec);
  }

  bool Write(Image* picture, double, std::string* error) override {
    UnpremultiplyAlpha(*picture);
    const std::string name = PngFrameName(static_cast<int>(names_.size()));
    const std::string staged = (staging_ / name).u8string();
    std::string detail;
    errno = 0;
    if (!WritePng(staged, *picture, &detail)) {
      // The reason without the hidden path; the system's word when there is one.
      const std::size_t colon = detail.find(staged + ": ");
      if (errno != 0)
        detail = std::strerror(errno);
      else if (colon != std::string::npos)
        detail = detail.substr(colon + staged.size() + 2);
      *error = "cannot write " + FinalPath(name) + ": " + detail;
      return false;
    }
    names_.push_back(name);
    return true;
  }

  bool Finish(std::string* error) override {
    std::error_code ec;
    for (const std::string& name : names_) {
      fs::rename(staging_ / name, fs::u8path(FinalPath(name)), ec);
      if (ec) {
        *error = "cannot write " + FinalPath(name) + ": " + ec.message();
        return false;
      }
      std::printf("wrote %s\n", FinalPath(name).c_str());
    }
    std::fflush(stdout);
    RemoveEarlierFrames();
    fs::remove(staging_, ec);
    finished_ = true;
    return true;
  }

  std::string Description() const override { return folder_; }

 private:
  std::string FinalPath(const std::string& name) const { return (fs::u8path(folder_) / name).u8string(); }

  // The frames of an earlier render beyond this one's last: the folder then
  // holds this render alone. Only files named exactly as this sink names
  // them are touched.
  void RemoveEarlierFrames() const {
    std::error_code ec;
    std::vector<std::string> removed;
    for (const fs::directory_entry& entry : fs::directory_iterator(fs::u8path(folder_), ec)) {
      const std::string name = entry.path().filename().u8string();
      const int number = OwnFrameNumber(name);
      if (number < static_cast<int>(names_.size()) || entry.is_symlink(ec) || !entry.is_regular_file(ec)) continue;
      if (fs::remove(entry.path(), ec)) removed.push_back(name);
    }
    if (removed.empty()) return;
    std::sort(removed.begin(), removed.end());
    std::fprintf(stderr, "kyxhost: note: removed %zu frame%s of an earlier render from %s (%s%s%s)\n", removed.size(),
                 removed.size() == 1 ? "" : "s", folder_.c_str(), removed.front().c_str(),
                 removed.size() == 1 ? "" : " to ", removed.size() == 1 ? "" : removed.back().c_str());
  }

  std::string folder_;
  fs::path staging_;
  std::vector<fs::path> madeFolders_;
  std::vector<std::string> names_;
  bool finished_ = false;
};

}  // namespace

std::string PngFrameName(int number) {
  char name[32];
  std::snprintf(name, sizeof name, "frame_%04d.png", number);
  return name;
}

int OwnFrameNumber(const std::string& fileName) {
  const std::string prefix = "frame_", suffix = ".png";
  if (fileName.size() < prefix.size() + 4 + suffix.size() || fileName.size() > prefix.size() + 9 + suffix.size() ||
      fileName.compare(0, prefix.size(), prefix) != 0 ||
      fileName.compare(fileName.size() - suffix.size(), suffix.size(), suffix) != 0)
    return -1;
  const std::string digits = fileName.substr(prefix.size(), fileName.size() - prefix.size() - suffix.size());
  if (!std::all_of(digits.begin(), digits.end(), [](unsigned char c) { return std::isdigit(c) != 0; })) return -1;
  const int number = std::stoi(digits);
  return PngFrameName(number) == fileName ? number : -1;
}

bool IsPngFrameName(const std::string& fileName) {
  std::string name = fileName;
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  const std::string prefix = "frame_", suffix = ".png";
  if (name.size() <= prefix.size() + suffix.size() || name.compare(0, prefix.size(), prefix) != 0 ||
      name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
    return false;
  return std::all_of(name.begin() + prefix.size(), name.end() - suffix.size(),
                     [](unsigned char c) { return std::isdigit(c) != 0; });
}

std::unique_ptr<FrameSink> OpenPngFolderSink(const std::string& folder, std::string* error) {
  std::error_code ec;
  const fs::path place = fs::u8path(folder);
  std::vector<fs::path> madeFolders;
  for (fs::path missing = place; !missing.empty() && !fs::exists(missing, ec); missing = missing.parent_path()) {
    madeFolders.insert(madeFolders.begin(), missing);
    if (missing == missing.parent_path()) break;
  }
  fs::create_directories(place, ec);
  if (ec) {
    *error = "cannot create the output directory " + folder + ": " + ec.message();
    return nullptr;
  }
  // A name of its own: two renders into one folder do not share it.
  const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
  fs::path staging;
  for (int attempt = 0; staging.empty() && attempt < 100; ++attempt) {
    fs::path candidate = place / (".kyxhost-" + std::to_string(stamp) + "-" + std::to_string(attempt) + ".part");
    if (fs::create_directory(candidate, ec))
      staging = candidate;
    else if (ec)
      break;
  }
  if (staging.empty()) {
    for (auto made = madeFolders.rbegin(); made != madeFolders.rend(); ++made) fs::remove(*made, ec);
    *error = "cannot write into " + folder + (ec ? ": " + ec.message() : std::string());
    return nullptr;
  }
  return std::make_unique<PngFolderSink>(folder, std::move(staging), std::move(madeFolders));
}

}  // namespace kyxhost
