// kyx_frame_diff EXPECTED_DIR ACTUAL_DIR
// Every *.png of EXPECTED_DIR must exist in ACTUAL_DIR with the same size and
// the same decoded RGBA bytes. Prints one line per frame; exit 0 when all
// frames are equal, 1 when any differs or is missing, 2 on a usage or read
// problem.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/kyxhost/lib/Image.h"
#include "tools/kyxhost/lib/PngIo.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> FrameNames(const fs::path& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec))
    if (entry.is_regular_file(ec) && entry.path().extension() == ".png") names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Pixels that differ and the largest difference of one channel.
void Compare(const kyxhost::Image& a, const kyxhost::Image& b, long* pixels, int* largest) {
  *pixels = 0;
  *largest = 0;
  for (std::size_t i = 0; i < a.rgba.size(); i += 4) {
    int most = 0;
    for (std::size_t c = 0; c < 4; ++c) most = std::max(most, std::abs(int(a.rgba[i + c]) - int(b.rgba[i + c])));
    if (most > 0) ++*pixels;
    *largest = std::max(*largest, most);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: kyx_frame_diff EXPECTED_DIR ACTUAL_DIR\n");
    return 2;
  }
  const std::vector<std::string> names = FrameNames(argv[1]);
  if (names.empty()) {
    std::fprintf(stderr, "kyx_frame_diff: no PNG frames in %s\n", argv[1]);
    return 2;
  }
  int differing = 0;
  for (const std::string& name : names) {
    kyxhost::Image expected, actual;
    std::string error;
    if (!kyxhost::ReadPng((fs::path(argv[1]) / name).string(), &expected, &error)) {
      std::fprintf(stderr, "kyx_frame_diff: %s\n", error.c_str());
      return 2;
    }
    if (!kyxhost::ReadPng((fs::path(argv[2]) / name).string(), &actual, &error)) {
      std::printf("%s: missing or unreadable (%s)\n", name.c_str(), error.c_str());
      ++differing;
      continue;
    }
    if (expected.width != actual.width || expected.height != actual.height) {
      std::printf("%s: size %dx%d, expected %dx%d\n", name.c_str(), actual.width, actual.height, expected.width,
                  expected.height);
      ++differing;
      continue;
    }
    long pixels = 0;
    int largest = 0;
    Compare(expected, actual, &pixels, &largest);
    if (pixels == 0) {
      std::printf("%s: equal\n", name.c_str());
    } else {
      std::printf("%s: %ld of %d pixels differ, by up to %d\n", name.c_str(), pixels, expected.width * expected.height,
                  largest);
      ++differing;
    }
  }
  std::printf("%zu frames compared, %d differ\n", names.size(), differing);
  return differing == 0 ? 0 : 1;
}
