/*
 * Drives one in-process instance frame by frame, with the performer animation as its input.
 * PerformerFrames renders the whole loop once, on first use. Each processed frame uploads the loop
 * frame whose index is the frame number modulo the loop length, then renders into the host
 * framebuffer. After that it logs any pending GL error and any context-state deviation in faults_.
 * AllFinite reads a target back and checks every float in it.
 */
#include "robustness/HostDrive.h"

#include <cmath>

#include "tools/kyxhost/lib/Performer.h"

namespace kyxtest {

const std::vector<kyxhost::Image>& PerformerFrames() {
  static const std::vector<kyxhost::Image> frames = [] {
    std::vector<kyxhost::Image> all;
    // The loop is sampled at 60 frames per second, so a 2 s loop would give 120 frames, each
    // rendered at time i / 60.
    const int count = static_cast<int>(kyxhost::kPerformerLoopSeconds * 60.0);
    for (int i = 0; i < count; ++i) {
      kyxhost::Image image(kInputWidth, kInputHeight);
      kyxhost::RenderPerformer(image, kInputWidth, kInputHeight, i / 60.0);
      all.push_back(std::move(image));
    }
    return all;
  }();
  return frames;
}

HostDrive::HostDrive(int width, int height)
    : instance_(width, height), target_(width, height), input_(PerformerFrames()[0]) {}

// Host time starts at 10 s, so frame 60 is sent 11.0.
ffgl::FFResult HostDrive::Frame(int frame) { return FrameAt(frame, 10.0 + frame / 60.0); }

ffgl::FFResult HostDrive::FrameAt(int frame, double hostTime) {
  instance_.SetTime(hostTime);
  return Process(frame);
}

ffgl::FFResult HostDrive::FrameWithoutTime(int frame) { return Process(frame); }

ffgl::FFResult HostDrive::Process(int frame) {
  const auto& frames = PerformerFrames();
  input_.Upload(frames[static_cast<std::size_t>(frame) % frames.size()]);
  const ffgl::FFResult result = instance_.Process(target_, input_);
  const GLenum error = glGetError();
  if (error != GL_NO_ERROR) faults_.push_back("frame " + std::to_string(frame) + ": GL error " + std::to_string(error));
  const auto expected = kyxhost::HostStateFor(target_, ffgl::FFGLViewportStruct{0, 0, std::uint32_t(target_.Width()),
                                                                                 std::uint32_t(target_.Height())});
  const auto deviations = kyxhost::CheckContextState(expected);
  if (!deviations.empty()) {
    faults_.push_back("frame " + std::to_string(frame) + ": " + kyxhost::JoinDeviations(deviations));
    // Restoring the expected state means the next frame's check reports only what that frame
    // changed, not the same deviation again.
    kyxhost::ResetContextState(expected);
  }
  return result;
}

bool AllFinite(const ffglex::FFGLFBO& target) {
  // A target with no texture has nothing to read and counts as finite.
  if (!target.Exists()) return true;
  const kyxhost::FloatImage image = ReadTexture(target);
  for (float v : image.rgba)
    if (!std::isfinite(v)) return false;
  return true;
}

}  // namespace kyxtest
