#include "tools/kyxhost/commands/OutputRefusals.h"

#include <filesystem>
#include <system_error>

#include "tools/kyxhost/commands/OpenFrameSink.h"
#include "tools/kyxhost/commands/PngFileSink.h"
#include "tools/kyxhost/commands/PngFolderSink.h"
#include "tools/kyxhost/lib/ClipFormats.h"
#include "tools/kyxhost/lib/Files.h"
#include "tools/kyxhost/media/MediaIo.h"

namespace kyxhost {
namespace {

constexpr const char* kChooseAnother = "; kyxhost never writes over its input: choose another --out";

bool SameFile(const std::filesystem::path& a, const std::filesystem::path& b) {
  std::error_code ec;
  const std::filesystem::path realA = std::filesystem::weakly_canonical(a, ec);
  if (!ec) {
    const std::filesystem::path realB = std::filesystem::weakly_canonical(b, ec);
    if (!ec && realA == realB) return true;
  }
  FileIdentity identityA, identityB;
  return IdentifyFile(a.u8string(), &identityA) && IdentifyFile(b.u8string(), &identityB) && identityA == identityB;
}

std::string RefuseToOverwrite(const std::string& input, const std::string& out) {
  const std::filesystem::path in = std::filesystem::u8path(input), place = std::filesystem::u8path(out);
  FileIdentity unused;
  // The performer and cameras are no file; a missing input was refused already.
  if (input.empty() || input == "performer" || input == "camera" || input.rfind("camera:", 0) == 0 ||
      !IdentifyFile(input, &unused))
    return {};
  std::error_code ec;
  const bool inputIsFolder = std::filesystem::is_directory(in, ec);
  if (SameFile(in, place))
    return "--out " + out + " is the input " + (inputIsFolder ? "folder" : "file") + " " + input + kChooseAnother;
  if (IsClipPath(out) || IsPngFilePath(out) || inputIsFolder) return {};
  // Frames are written as frame_NNNN.png into the folder: an input PNG of
  // such a name there would be replaced.
  if (IsPngFrameName(in.filename().u8string()) && SameFile(in.parent_path().empty() ? "." : in.parent_path(), place))
    return "--out " + out + " would write frames over the input " + input + kChooseAnother;
  return {};
}

}  // namespace

std::string RefuseOutput(const std::string& input, const std::string& out) {
  // Any other name FFmpeg takes for a media file would be a surprising
  // folder; a name ending in a slash has no extension and stays one.
  const std::string extension = LowerExtension(out);
  if (!IsClipPath(out) && !IsPngFilePath(out) && IsMediaFileName(out))
    return "--out " + out + ": kyxhost writes clips as " + ClipExtensionNames() + ", not " + extension +
           " (a folder of PNG frames is named without an extension, or ends in /)";
  return RefuseToOverwrite(input, out);
}

}  // namespace kyxhost
