// Stand-ins for builds without FFmpeg's libraries.
#include "tools/kyxhost/media/MediaIo.h"

#include "tools/kyxhost/lib/ClipFormats.h"

namespace kyxhost {
namespace {

// Each opener below appends this text to its error.
constexpr const char* kNoVideo = "this kyxhost was built without video support (FFmpeg's libraries were not found)";

}  // namespace

// Always null with *error set, as are the camera and clip openers.
std::unique_ptr<InputSource> OpenVideoInput(const std::string& path, std::string* error, const InputOptions&) {
  *error = path + " is not a PNG file, and " + kNoVideo;
  return nullptr;
}

std::unique_ptr<InputSource> OpenCameraInput(const std::string&, std::string* error, const std::string&) {
  *error = std::string("cannot open a camera: ") + kNoVideo;
  return nullptr;
}

std::unique_ptr<FrameSink> OpenClipSink(const ClipRequest& request, std::string* error, std::vector<std::string>*) {
  *error = "cannot write " + request.path + ": " + kNoVideo;
  return nullptr;
}

// Without FFmpeg to ask, the video file names people use most.
bool IsMediaFileName(const std::string& path) {
  // Each entry includes its dot and is compared whole with what LowerExtension returns, so ".m2ts"
  // never matches ".ts".
  static const char* const kVideo[] = {".avi", ".webm", ".flv", ".f4v", ".wmv", ".asf", ".m4v", ".mpg", ".mpeg",
                                       ".m2v", ".vob", ".ts",  ".mts", ".m2ts", ".3gp", ".3g2", ".ogv", ".mxf",
                                       ".gif", ".y4m", ".nut", ".mj2", ".mov", ".mp4", ".mkv"};
  const std::string extension = LowerExtension(path);
  for (const char* video : kVideo)
    if (extension == video) return true;
  return false;
}

// Non-empty here, since this build has no video.
const char* VideoSupportNote() {
  return "No video: this kyxhost reads and writes PNG files only, built without FFmpeg's libraries (as the "
         "macOS and Windows builds are; video input, cameras and clips are in the Linux build).";
}

}  // namespace kyxhost
