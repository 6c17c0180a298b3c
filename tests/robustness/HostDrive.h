// One in-process instance driven as a host drives it, frame by frame, over
// the dancing performer; every frame is checked for a pending GL error and
// for the context state a host expects back.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "plugin/InProcessPlugin.h"
#include "support/FrameworkGl.h"
#include "tools/kyxhost/lib/ContextState.h"

namespace kyxtest {

// The performer's input size and the host viewport of the value tests: small,
// and wide enough that the analysis fields stay 480 × 72.
constexpr int kInputWidth = 48;
constexpr int kInputHeight = 64;
constexpr int kViewWidth = 160;
constexpr int kViewHeight = 24;

// Dancing performer frames at 60 frames per second, one per host frame.
const std::vector<kyxhost::Image>& PerformerFrames();

class HostDrive {
 public:
  HostDrive(int width = kViewWidth, int height = kViewHeight);

  InProcessInstance& Instance() { return instance_; }
  // One frame at host time frame / 60 (+ offset) with performer frame `frame`;
  // the result of the process call.
  ffgl::FFResult Frame(int frame);
  // One frame at an explicit host time (the set-time answer is not checked).
  ffgl::FFResult FrameAt(int frame, double hostTime);
  // The same without sending a time: the host time stands still.
  ffgl::FFResult FrameWithoutTime(int frame);
  kyxhost::Image Output() const { return target_.ReadImage(); }
  const kyxhost::HostFramebuffer& Target() const { return target_; }

  // Every GL error or state deviation seen after a frame, with the frame.
  const std::vector<std::string>& Faults() const { return faults_; }

 private:
  ffgl::FFResult Process(int frame);

  InProcessInstance instance_;
  kyxhost::HostFramebuffer target_;
  kyxhost::InputTexture input_;
  std::vector<std::string> faults_;
};

// True when every component of the target's texels is finite.
bool AllFinite(const ffglex::FFGLFBO& target);

}  // namespace kyxtest
