// Runs kyxhost as a child process and sends it a signal once the test says
// the run is far enough, then waits for it: how a user's Ctrl-C, kill or
// closed terminal reaches a command.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/ScratchFolderTest.h"

namespace kyxhost_test {

struct SignalledRun {
  std::vector<std::string> arguments;                         // after the executable
  std::vector<std::pair<std::string, std::string>> environment;  // set in the child
  std::string out, err;                                       // files for its standard output and error
  int signal = 0;
};

// Sends `run.signal` once `ready()` holds (or after a minute), and returns
// how the child ended; its output read back from the two files.
ProcessResult RunUntilSignalled(const SignalledRun& run, const std::function<bool()>& ready);

// The id of a process that is gone: a child that has exited and been reaped.
int GoneProcessId();

}  // namespace kyxhost_test
