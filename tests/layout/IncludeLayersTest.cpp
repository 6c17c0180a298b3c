// The plugin's folders form layers, and so do kyxhost's: a file includes only
// its own folder and the layers below it, and the plugin's stage folders
// include neither the framework nor one another. An include that runs back up
// a layer fails here with the file and the line.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Folder → layer, lowest first. Folders of one layer may not include each
// other (the stages are siblings).
const std::map<std::string, int> kLayers = {
    {"shaders", 0},  {"ffgl", 1},   {"instrumentation", 2}, {"core", 3},      {"fields", 4}, {"memory", 4},
    {"output", 4},   {"debris", 4}, {"matte", 4}, {"framework", 5},       {"effects", 6},   {"host", 7},
};

// kyxhost's folders under tools/kyxhost/, named in includes by their whole path.
const std::map<std::string, int> kHostLayers = {
    {"lib", 0}, {"media", 1}, {"commands", 2}, {"live", 3},
};

struct Include {
  std::string file;  // relative to the source root
  int line;
  std::string target;  // the first folder the include names
};

// Includes of the files under root/folder whose path starts with `prefix`;
// `target` is the folder named right after the prefix.
std::vector<Include> IncludesOf(const fs::path& root, const std::string& folder, const std::string& prefix = "") {
  std::vector<Include> found;
  for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
    const std::string ext = entry.path().extension().string();
    if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
    std::ifstream in(entry.path());
    std::string text;
    for (int line = 1; std::getline(in, text); ++line) {
      const std::string opening = "#include \"" + prefix;
      if (text.rfind(opening, 0) != 0) continue;
      const std::size_t slash = text.find('/', opening.size());
      if (slash == std::string::npos) continue;
      found.push_back({fs::relative(entry.path(), root).generic_string(), line,
                       text.substr(opening.size(), slash - opening.size())});
    }
  }
  return found;
}

TEST(IncludeLayers, NoIncludeRunsBackUpALayerOrAcrossTheStages) {
  const fs::path root = KYX_SOURCE_DIR;
  for (const auto& [folder, layer] : kLayers) {
    if (folder == "shaders") continue;  // GLSL and the embedded-resource declaration only
    for (const Include& include : IncludesOf(root, folder)) {
      if (include.target == folder) continue;
      const auto target = kLayers.find(include.target);
      if (target == kLayers.end()) continue;  // outside the plugin (e.g. tools/)
      EXPECT_LT(target->second, layer) << include.file << ":" << include.line << " includes " << include.target
                                       << "/, a folder of layer " << target->second << " from layer " << layer;
    }
  }
}

TEST(IncludeLayers, KyxhostIncludesRunDownItsLayers) {
  const fs::path root = KYX_SOURCE_DIR;
  for (const auto& [folder, layer] : kHostLayers) {
    for (const Include& include : IncludesOf(root, "tools/kyxhost/" + folder, "tools/kyxhost/")) {
      if (include.target == folder) continue;
      const auto target = kHostLayers.find(include.target);
      ASSERT_NE(target, kHostLayers.end()) << include.file << ":" << include.line << " includes " << include.target;
      EXPECT_LT(target->second, layer) << include.file << ":" << include.line << " includes " << include.target
                                       << "/, a folder of layer " << target->second << " from layer " << layer;
    }
  }
}

TEST(IncludeLayers, ThePluginIncludesNothingOfTheHostTool) {
  const fs::path root = KYX_SOURCE_DIR;
  for (const auto& [folder, layer] : kLayers) {
    if (folder == "shaders") continue;
    for (const Include& include : IncludesOf(root, folder))
      EXPECT_NE(include.target, "tools") << include.file << ":" << include.line;
  }
}

}  // namespace
