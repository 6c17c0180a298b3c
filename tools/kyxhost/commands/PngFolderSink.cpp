/*
 * Writes rendered frames as PNG files into a folder, going through a hidden staging folder.
 * OpenPngFolderSink notes which folders on the path it has to create and creates them. It then
 * removes staging folders left by dead processes and claims a staging folder named after its own
 * process id and an attempt number. Write stages each frame there under the next frame name.
 * Finish renames every staged frame into the folder, prints its final path, then removes
 * higher-numbered frames of an earlier render and the staging folder. A sink destroyed before
 * Finish succeeds removes the staging folder and any folders it made that are now empty.
 */
#include "tools/kyxhost/commands/PngFolderSink.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "tools/kyxhost/lib/PngIo.h"
#include "tools/kyxhost/lib/Processes.h"

namespace kyxhost {
namespace {

namespace fs = std::filesystem;

class PngFolderSink final : public FrameSink {
 public:
  // madeFolders runs outermost first, as OpenPngFolderSink builds it, so the destructor walks it
  // backwards.
  PngFolderSink(std::string folder, fs::path staging, std::vector<fs::path> madeFolders)
      : folder_(std::move(folder)), staging_(std::move(staging)), madeFolders_(std::move(madeFolders)) {}

  // If Finish failed partway, frames it had already renamed stay in the folder; only those still
  // staged are removed here.
  ~PngFolderSink() override {
    if (finished_) return;
    std::error_code ec;
    // Error-code overloads keep the destructor from throwing; failures are ignored.
    fs::remove_all(staging_, ec);
    // Folders this sink made, deepest first; one that holds anything stays.
    for (auto folder = madeFolders_.rbegin(); folder != madeFolders_.rend(); ++folder) fs::remove(*folder, ec);
  }

  bool Write(Image* picture, double, std::string* error) override {
    UnpremultiplyAlpha(*picture);
    // The number is the count of frames already written, so names run without gaps: after three
    // writes this is frame_0003.png. A failed write adds no name, so a retry reuses it.
    const std::string name = PngFrameName(static_cast<int>(names_.size()));
    const std::string staged = (staging_ / name).u8string();
    std::string detail;
    // Cleared so that a nonzero errno afterwards comes from this write.
    errno = 0;
    if (!WritePng(staged, *picture, &detail)) {
      // The reason without the hidden path; the system's word when there is one.
      const std::size_t colon = detail.find(staged + ": ");
      // The system's text wins; otherwise the part after "staged: " is kept; otherwise the whole
      // detail. For "…/frame_0003.png: disk full" the message ends in "disk full". The message
      // always names the final path.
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

  // Frames are moved in write order. The first failed rename stops the loop and leaves finished_
  // false, so the destructor clears what is still staged.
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
    // Flushed so the "wrote" lines are out before any note on standard error.
    std::fflush(stdout);
    RemoveEarlierFrames();
    // This succeeds only on an empty folder, which the staging folder is once every frame has
    // moved.
    fs::remove(staging_, ec);
    // Set last, so the destructor cleans up after any earlier return.
    finished_ = true;
    return true;
  }

  std::string Description() const override { return folder_; }

 private:
  // Joined as paths, so a folder given with or without a trailing separator gives the same name.
  std::string FinalPath(const std::string& name) const { return (fs::u8path(folder_) / name).u8string(); }

  // The frames of an earlier render beyond this one's last: the folder then
  // holds this render alone. Only files named exactly as this sink names
  // them are touched.
  void RemoveEarlierFrames() const {
    std::error_code ec;
    std::vector<std::string> removed;
    // With the error-code constructor, a folder that cannot be listed yields no entries.
    for (const fs::directory_entry& entry : fs::directory_iterator(fs::u8path(folder_), ec)) {
      const std::string name = entry.path().filename().u8string();
      const int number = OwnFrameNumber(name);
      // Foreign names give -1 and are skipped, as are numbers this render just replaced. After
      // three frames (0 to 2), frame_0005.png goes and frame_0002.png stays. Symlinks and anything
      // not a regular file are left alone.
      if (number < static_cast<int>(names_.size()) || entry.is_symlink(ec) || !entry.is_regular_file(ec)) continue;
      if (fs::remove(entry.path(), ec)) removed.push_back(name);
    }
    if (removed.empty()) return;
    // Sorted so the note names the first and last removed file; frames between them may have been
    // absent.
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

// Four digits at least, padded with zeros; 12345 gives frame_12345.png.
std::string PngFrameName(int number) {
  char name[32];
  std::snprintf(name, sizeof name, "frame_%04d.png", number);
  return name;
}

int OwnFrameNumber(const std::string& fileName) {
  const std::string prefix = "frame_", suffix = ".png";
  // Four to nine digits; the cap keeps std::stoi within int.
  if (fileName.size() < prefix.size() + 4 + suffix.size() || fileName.size() > prefix.size() + 9 + suffix.size() ||
      fileName.compare(0, prefix.size(), prefix) != 0 ||
      fileName.compare(fileName.size() - suffix.size(), suffix.size(), suffix) != 0)
    return -1;
  const std::string digits = fileName.substr(prefix.size(), fileName.size() - prefix.size() - suffix.size());
  // Only digits reach std::stoi, so signs and spaces never parse.
  if (!std::all_of(digits.begin(), digits.end(), [](unsigned char c) { return std::isdigit(c) != 0; })) return -1;
  const int number = std::stoi(digits);
  // Round-trip check: frame_00012.png has digits that give 12, which PngFrameName writes as
  // frame_0012.png, so the name is refused.
  return PngFrameName(number) == fileName ? number : -1;
}

// Looser than OwnFrameNumber: any case and any nonzero number of digits, so FRAME_01.PNG counts.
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

namespace {

// ".kyxhost-PID-N.part": the process that gathers frames in it, and the
// how-many-th folder of that process there.
bool ParseStagingName(const std::string& name, long* processId) {
  // ".kyxhost-4711-0.part" gives 4711. The process id takes 1 to 9 digits with no leading zero, so
  // std::stol fits. N is either "0" or has no leading zero, so "-01" is refused.
  const std::string prefix = ".kyxhost-", suffix = ".part";
  if (name.size() <= prefix.size() + suffix.size() || name.compare(0, prefix.size(), prefix) != 0 ||
      name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
    return false;
  const std::string middle = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
  const std::size_t dash = middle.find('-');
  if (dash == std::string::npos || dash == 0 || dash > 9 || middle[0] == '0' || dash + 1 == middle.size() ||
      (middle[dash + 1] == '0' && dash + 2 != middle.size()))
    return false;
  // Only the first dash is skipped; a second dash fails the digit test.
  for (std::size_t i = 0; i < middle.size(); ++i)
    if (i != dash && !std::isdigit(static_cast<unsigned char>(middle[i]))) return false;
  *processId = std::stol(middle.substr(0, dash));
  return true;
}

// The staging folders of bakes killed outright: removed when their process
// is gone and they hold nothing but frames.
void RemoveStaleStaging(const fs::path& place, std::vector<std::string>* notes) {
  // Folders of this process, or of a process still running, are never touched.
  std::error_code ec;
  for (const fs::directory_entry& entry : fs::directory_iterator(place, ec)) {
    long processId = 0;
    const std::string name = entry.path().filename().u8string();
    if (!ParseStagingName(name, &processId) || processId == CurrentProcessId() || entry.is_symlink(ec) ||
        !entry.is_directory(ec) || ProcessIsRunning(processId))
      continue;
    std::vector<fs::path> frames;
    bool onlyFrames = true;
    // Every entry is collected; onlyFrames decides afterwards whether any of them may go.
    for (const fs::directory_entry& inside : fs::directory_iterator(entry.path(), ec)) {
      onlyFrames &= OwnFrameNumber(inside.path().filename().u8string()) >= 0 && !inside.is_symlink(ec) &&
                    inside.is_regular_file(ec);
      frames.push_back(inside.path());
    }
    // An error while listing or checking entries leaves the folder alone.
    if (ec || !onlyFrames) continue;
    for (const fs::path& frame : frames) fs::remove(frame, ec);
    // Removing the folder fails if something new appeared in it; then no note is added.
    if (fs::remove(entry.path(), ec) && notes)
      notes->push_back("removed " + (place / name).u8string() + " (" + std::to_string(frames.size()) +
                       " frames), left by a bake that was ended before it could clean up");
  }
}

}  // namespace

std::unique_ptr<FrameSink> OpenPngFolderSink(const std::string& folder, std::string* error,
                                             std::vector<std::string>* notes) {
  std::error_code ec;
  const fs::path place = fs::u8path(folder);
  std::vector<fs::path> madeFolders;
  // Walks up to the first existing ancestor, inserting at the front. For "out/a/b" with only "out"
  // present, this gives [out/a, out/a/b].
  for (fs::path missing = place; !missing.empty() && !fs::exists(missing, ec); missing = missing.parent_path()) {
    madeFolders.insert(madeFolders.begin(), missing);
    // At a root the parent is the path itself, so the walk must stop.
    if (missing == missing.parent_path()) break;
  }
  // Leaves ec clear when the folder already exists.
  fs::create_directories(place, ec);
  if (ec) {
    *error = "cannot create the output directory " + folder + ": " + ec.message();
    return nullptr;
  }
  RemoveStaleStaging(place, notes);
  // A name of its own: two renders into one folder do not share it.
  fs::path staging;
  // create_directory returns false without an error when the name exists, so the next N is tried.
  // A real error stops the search.
  for (int attempt = 0; staging.empty() && attempt < 100; ++attempt) {
    fs::path candidate =
        place / (".kyxhost-" + std::to_string(CurrentProcessId()) + "-" + std::to_string(attempt) + ".part");
    if (fs::create_directory(candidate, ec))
      staging = candidate;
    else if (ec)
      break;
  }
  if (staging.empty()) {
    // Innermost first; a folder that is not empty stays.
    for (auto made = madeFolders.rbegin(); made != madeFolders.rend(); ++made) fs::remove(*made, ec);
    *error = "cannot write into " + folder + (ec ? ": " + ec.message() : std::string());
    return nullptr;
  }
  return std::make_unique<PngFolderSink>(folder, std::move(staging), std::move(madeFolders));
}

}  // namespace kyxhost
