// Catches what is written to file descriptor 2 (the plugin's standard error)
// between Start and Stop, through a temporary file so that a chatty plugin can
// never block on a full pipe.
#pragma once

#include <cstdio>
#include <string>

namespace kyxhost {

class StderrCapture {
 public:
  StderrCapture() = default;
  ~StderrCapture();  // restores standard error if still capturing
  StderrCapture(const StderrCapture&) = delete;
  StderrCapture& operator=(const StderrCapture&) = delete;

  bool Start(std::string* error);
  // Restores standard error and answers everything written meanwhile.
  std::string Stop();

 private:
  std::FILE* file_ = nullptr;
  int savedDescriptor_ = -1;
};

}  // namespace kyxhost
