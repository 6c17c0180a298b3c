/*
 * Runs kyxhost in a forked child with its standard output and error sent to two files and the
 * given environment set. The parent polls `ready` every 5 ms for up to 60 seconds, then sends the
 * signal whether or not ready ever held, and reaps the child. GoneProcessId gives the id of a
 * child that has already exited and been reaped.
 */
#include "tests/media/SignalledRun.h"

#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace kyxhost_test {

ProcessResult RunUntilSignalled(const SignalledRun& run, const std::function<bool()>& ready) {
  const pid_t child = fork();
  if (child == 0) {
    // Exit codes 99 and 98 mark a child that could not redirect its output or could not start
    // kyxhost. They reach the test as the run's exit code.
    if (!freopen(run.out.c_str(), "w", stdout) || !freopen(run.err.c_str(), "w", stderr)) _exit(99);
    for (const auto& [name, value] : run.environment) setenv(name.c_str(), value.c_str(), 1);
    std::vector<char*> argv{const_cast<char*>(KYXHOST_EXECUTABLE)};
    for (const std::string& argument : run.arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    execv(KYXHOST_EXECUTABLE, argv.data());
    _exit(98);
  }
  ProcessResult result;
  if (child < 0) return result;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!ready() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  kill(child, run.signal);
  int status = 0;
  waitpid(child, &status, 0);
  // -1 when the signal ended the child, so a run that caught the signal and exited differs from
  // one it killed.
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.out = ReadText(run.out);
  result.err = ReadText(run.err);
  return result;
}

int GoneProcessId() {
  const pid_t child = fork();
  if (child == 0) _exit(0);
  if (child > 0) waitpid(child, nullptr, 0);
  return static_cast<int>(child);
}

}  // namespace kyxhost_test
