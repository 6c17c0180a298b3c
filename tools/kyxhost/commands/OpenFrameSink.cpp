/*
 * Turns an OutputRequest into a frame sink by the shape of its path. A path that is not a clip
 * goes to one PNG file or to a folder of PNG frames; --codec is refused there, and an idle
 * --flatten only adds a note. A clip path gets a ClipRequest filled from the request and from the
 * input's alpha, audio, rate and time base. An input with no valid rate or time base takes both
 * from --fps before OpenClipSink is called.
 */
#include "tools/kyxhost/commands/OpenFrameSink.h"

#include "tools/kyxhost/commands/PngFileSink.h"
#include "tools/kyxhost/commands/PngFolderSink.h"
#include "tools/kyxhost/lib/ClipFormats.h"
#include "tools/kyxhost/media/MediaIo.h"

namespace kyxhost {

std::unique_ptr<FrameSink> OpenFrameSink(const OutputRequest& request, const InputSource& input, std::string* error,
                                         std::vector<std::string>* notes) {
  if (!IsClipPath(request.path)) {
    const bool file = IsPngFilePath(request.path);
    // A codec only means something for a clip, so any codec given with a PNG output fails before
    // anything is made.
    if (!request.codec.empty()) {
      *error = "--codec needs a clip --out (FILE" + ClipExtensionNames() + "); " + request.path + " is " +
               (file ? "a PNG file" : "a folder of PNG frames");
      return nullptr;
    }
    if (request.flatten && notes)
      notes->push_back(std::string("--flatten has nothing to do: PNG ") + (file ? "files keep" : "frames keep") +
                       " their alpha");
    if (file) return OpenPngFileSink(request.path, request.frames, error, notes);
    return OpenPngFolderSink(request.path, error, notes);
  }
  ClipRequest clip;
  clip.path = request.path;
  clip.codec = request.codec;
  clip.flatten = request.flatten;
  clip.width = request.width;
  clip.height = request.height;
  clip.inputHasAlpha = input.HasAlpha();
  clip.audioFile = input.AudioFile();
  clip.frameRate = input.FrameRate();
  clip.timeBase = input.TimeBase();
  if (!clip.frameRate.Valid() || !clip.timeBase.Valid()) {
    // Drawn inputs run at --fps; a whole number of frames per second, or the
    // nearest fraction in thousandths (29.97 -> 30000/1001 is close enough).
    double fps = request.fps;
    Rational rate;
    // A whole fps such as 24 gives 24/1; 12.5 gives 12500/1000.
    if (fps == static_cast<int>(fps)) {
      rate = {static_cast<int>(fps), 1};
    } else {
      rate = {static_cast<int>(fps * 1000.0 + 0.5), 1000};
    }
    clip.frameRate = rate;
    // The time base is the rate turned over, one tick per frame: 12500/1000 gives 1000/12500.
    clip.timeBase = {rate.den, rate.num};
  }
  return OpenClipSink(clip, error, notes);
}

}  // namespace kyxhost
