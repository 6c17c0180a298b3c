/*
 * Builds and recognises the hidden part-file names of a bake, and sweeps stale ones from a folder.
 * RemoveStalePartFiles lists the folder and keeps only names that ParsePartFileName accepts. It
 * then deletes the regular, non-link files whose writer is neither this process nor still running.
 */
#include "tools/kyxhost/lib/PartFiles.h"

#include <cctype>
#include <filesystem>
#include <system_error>

#include "tools/kyxhost/lib/ClipFormats.h"
#include "tools/kyxhost/lib/Processes.h"

namespace kyxhost {
namespace {

constexpr char kMark[] = ".kyxhost-";
constexpr char kSuffix[] = ".part";

}  // namespace

std::string PartFileName(const std::string& finalName, long processId) {
  return "." + finalName + kMark + std::to_string(processId) + kSuffix;
}

bool ParsePartFileName(const std::string& fileName, long* processId) {
  const std::size_t suffix = sizeof kSuffix - 1, mark = sizeof kMark - 1;
  if (fileName.size() < 1 + mark + suffix || fileName[0] != '.' ||
      fileName.compare(fileName.size() - suffix, suffix, kSuffix) != 0)
    return false;
  const std::size_t at = fileName.rfind(kMark);
  // rfind takes the last mark, so a final name that itself contains the mark still parses. The
  // check at < 2 leaves at least one character of final name after the leading dot.
  if (at == std::string::npos || at < 2) return false;
  const std::string digits = fileName.substr(at + mark, fileName.size() - suffix - at - mark);
  // At most nine digits keeps stol within a 32-bit long. A leading zero is refused, so each
  // process id has exactly one spelling.
  if (digits.empty() || digits.size() > 9 || digits[0] == '0') return false;
  for (unsigned char c : digits)
    if (!std::isdigit(c)) return false;
  const std::string finalName = fileName.substr(1, at - 1);
  if (!IsClipPath(finalName) && LowerExtension(finalName) != ".png") return false;
  *processId = std::stol(digits);
  return true;
}

std::vector<std::string> RemoveStalePartFiles(const std::string& folder) {
  namespace fs = std::filesystem;
  std::vector<std::string> removed;
  std::error_code ec;
  fs::directory_iterator entries(fs::u8path(folder.empty() ? "." : folder), ec);
  if (ec) return removed;
  for (const fs::directory_entry& entry : entries) {
    const std::string name = entry.path().filename().u8string();
    long processId = 0;
    if (!ParsePartFileName(name, &processId) || processId == CurrentProcessId()) continue;
    if (!entry.is_regular_file(ec) || entry.is_symlink(ec) || ProcessIsRunning(processId)) continue;
    if (fs::remove(entry.path(), ec)) removed.push_back(name);
  }
  return removed;
}

}  // namespace kyxhost
