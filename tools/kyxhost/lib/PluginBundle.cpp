/*
 * Resolves a macOS bundle folder to its executable. PluginExecutablePath strips trailing slashes
 * and reads Contents/Info.plist through ReadSmallFile. It pulls out CFBundleExecutable with a
 * plain text search, and falls back to the folder name when that value is missing or would leave
 * Contents/MacOS.
 */
#include "tools/kyxhost/lib/PluginBundle.h"

#include <cctype>
#include <cstdio>

#include "tools/kyxhost/lib/Files.h"

namespace kyxhost {
namespace {

constexpr char kSuffix[] = ".bundle";
constexpr std::size_t kSuffixLength = sizeof(kSuffix) - 1;

bool EndsWith(const std::string& text, const char* end, std::size_t length) {
  return text.size() >= length && text.compare(text.size() - length, length, end) == 0;
}

std::string Trimmed(const std::string& text) {
  const char* space = " \t\r\n";
  const std::size_t first = text.find_first_not_of(space);
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(space) - first + 1);
}

// A name that stays inside Contents/MacOS.
bool IsPlainFileName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\\') == std::string::npos;
}

std::string ReadSmallFile(const std::string& path) {
  std::FILE* file = OpenFile(path, "rb");
  if (!file) return {};
  std::string text;
  char buffer[4096];
  std::size_t n = 0;
  constexpr std::size_t kMaxPlist = 1 << 20;
  while (text.size() < kMaxPlist && (n = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, n);
  std::fclose(file);
  return text;
}

}  // namespace

std::string BundleExecutableName(const std::string& plistText) {
  const std::string key = "<key>CFBundleExecutable</key>";
  const std::size_t at = plistText.find(key);
  if (at == std::string::npos) return {};
  std::size_t open = at + key.size();
  while (open < plistText.size() && std::isspace(static_cast<unsigned char>(plistText[open]))) ++open;
  const std::string tag = "<string>";
  // Only a <string> directly after the key, past any whitespace, is accepted. When the key ends
  // the text, open equals the size, and the compare simply fails, giving an empty name.
  if (plistText.compare(open, tag.size(), tag) != 0) return {};
  const std::size_t begin = open + tag.size();
  const std::size_t end = plistText.find("</string>", begin);
  if (end == std::string::npos) return {};
  return Trimmed(plistText.substr(begin, end - begin));
}

std::string PluginExecutablePath(const std::string& path) {
  std::string bundle = path;
  while (bundle.size() > 1 && bundle.back() == '/') bundle.pop_back();
  if (!EndsWith(bundle, kSuffix, kSuffixLength)) return path;
  const std::string contents = bundle + "/Contents/";
  std::string name = BundleExecutableName(ReadSmallFile(contents + "Info.plist"));
  if (!IsPlainFileName(name)) {
    const std::size_t slash = bundle.find_last_of('/');
    const std::string folder = slash == std::string::npos ? bundle : bundle.substr(slash + 1);
    // For example, '/p/Glow.bundle/' with no usable plist gives
    // '/p/Glow.bundle/Contents/MacOS/Glow'. The suffix check above means the subtraction cannot
    // underflow.
    name = folder.substr(0, folder.size() - kSuffixLength);
  }
  return contents + "MacOS/" + name;
}

}  // namespace kyxhost
