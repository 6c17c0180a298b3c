/*
 * Points the process's standard error descriptor at a scratch file between Start and Stop, keeping
 * a duplicate of the original. Stop restores it and returns everything written meanwhile. The
 * destructor stops a capture still running.
 */
#include "tools/kyxhost/commands/StderrCapture.h"

#include <cerrno>
#include <cstring>

#include "tools/kyxhost/lib/Files.h"

namespace kyxhost {

StderrCapture::~StderrCapture() {
  if (file_) Stop();
}

bool StderrCapture::Start(std::string* error) {
  // Flushed first, so text buffered earlier goes to the real standard error, not the file.
  std::fflush(stderr);
  file_ = OpenScratchFile();
  if (!file_) {
    *error = std::string("cannot make a temporary file for standard error: ") + std::strerror(errno);
    return false;
  }
  savedDescriptor_ = DuplicateDescriptor(kStandardErrorDescriptor);
  if (savedDescriptor_ < 0 || !RedirectDescriptor(DescriptorOf(file_), kStandardErrorDescriptor)) {
    *error = std::string("cannot redirect standard error: ") + std::strerror(errno);
    if (savedDescriptor_ >= 0) CloseDescriptor(savedDescriptor_);
    savedDescriptor_ = -1;
    std::fclose(file_);
    file_ = nullptr;
    return false;
  }
  return true;
}

std::string StderrCapture::Stop() {
  std::string text;
  if (!file_) return text;
  // Flushed before restoring, so text buffered during capture ends up in the file.
  std::fflush(stderr);
  RedirectDescriptor(savedDescriptor_, kStandardErrorDescriptor);
  CloseDescriptor(savedDescriptor_);
  savedDescriptor_ = -1;
  std::rewind(file_);
  char buffer[4096];
  std::size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, file_)) > 0) text.append(buffer, n);
  std::fclose(file_);
  file_ = nullptr;
  return text;
}

}  // namespace kyxhost
