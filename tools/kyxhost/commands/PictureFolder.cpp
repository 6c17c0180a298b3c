/*
 * Lists a folder's PNG frames in the order a sequence plays them. ListPictureFolder keeps regular
 * files with a .png extension in any case, and sets aside every regular file whose name starts
 * with a dot as hidden. It sorts the frames with NaturalLess and returns full paths joined to the
 * folder. NaturalLess orders by NaturalCompare and breaks its ties by plain string order.
 */
#include "tools/kyxhost/commands/PictureFolder.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

namespace kyxhost {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool HasPngExtension(const std::filesystem::path& path) {
  std::string extension = path.extension().u8string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension == ".png";
}

// <0, 0 or >0 as `a` comes before, level with or after `b` in natural order.
int NaturalCompare(const std::string& a, const std::string& b) {
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    // Digit runs compare by value: for "f2" against "f10" the runs 2 and 10 have lengths 1 and 2,
    // which decide it.
    if (IsDigit(a[i]) && IsDigit(b[j])) {
      std::size_t iEnd = i, jEnd = j;
      while (iEnd < a.size() && IsDigit(a[iEnd])) ++iEnd;
      while (jEnd < b.size() && IsDigit(b[jEnd])) ++jEnd;
      // The value: without leading zeros, the longer run is the larger number.
      std::size_t iFrom = i, jFrom = j;
      while (iFrom + 1 < iEnd && a[iFrom] == '0') ++iFrom;
      while (jFrom + 1 < jEnd && b[jFrom] == '0') ++jFrom;
      // Each run keeps at least one digit, so "000" stands for 0 and does not vanish.
      const std::size_t iLength = iEnd - iFrom, jLength = jEnd - jFrom;
      if (iLength != jLength) return iLength < jLength ? -1 : 1;
      // Runs of the same length compare as text, which orders them by value.
      if (int c = a.compare(iFrom, iLength, b, jFrom, jLength)) return c;
      i = iEnd, j = jEnd;
      continue;
    }
    // Other characters compare as unsigned bytes, so bytes above 127 sort after ASCII.
    if (a[i] != b[j]) return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]) ? -1 : 1;
    ++i, ++j;
  }
  // When one name is a prefix of the other, the shorter comes first.
  if (i < a.size()) return 1;
  if (j < b.size()) return -1;
  return 0;
}

}  // namespace

bool NaturalLess(const std::string& a, const std::string& b) {
  const int natural = NaturalCompare(a, b);
  // "f02" and "f2" compare level, and plain order then puts "f02" first.
  return natural != 0 ? natural < 0 : a < b;
}

bool ListPictureFolder(const std::string& folder, PictureFolder* out, std::string* error) {
  std::error_code ec;
  std::vector<std::string> names;
  out->frames.clear();
  out->hidden.clear();
  // A folder that cannot be opened sets ec and yields no entries; the check after the loop reports
  // it.
  for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::u8path(folder), ec)) {
    std::error_code typeError;
    // Directories and other entries that are not regular files are skipped without a note.
    if (!entry.is_regular_file(typeError)) continue;
    const std::string name = entry.path().filename().u8string();
    if (name.empty()) continue;
    // Any name starting with a dot counts as hidden, PNG or not, so .DS_Store is reported too.
    if (name[0] == '.') {
      out->hidden.push_back(name);
      continue;
    }
    if (HasPngExtension(entry.path())) names.push_back(name);
  }
  if (ec) {
    *error = "cannot read the folder " + folder + ": " + ec.message();
    return false;
  }
  std::sort(names.begin(), names.end(), NaturalLess);
  std::sort(out->hidden.begin(), out->hidden.end());
  for (const std::string& name : names)
    out->frames.push_back((std::filesystem::u8path(folder) / std::filesystem::u8path(name)).u8string());
  return true;
}

}  // namespace kyxhost
