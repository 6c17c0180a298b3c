// `kyxhost bench`: milliseconds per frame of a plugin over the built-in
// performer, next to the cost of a plain texture copy measured in the same
// run. Numbers describe this machine; compare ratios, not absolute times.
#pragma once

#include <string>
#include <vector>

namespace kyxhost {

struct BenchOptions {
  std::string plugin;
  int width = 0;
  int height = 0;
  int frames = 120;
  int warmup = 10;
  std::vector<std::string> parameters;  // Name=Value
  double bpm = 120.0;
  // Sets FX_PASS_TIMES before the plugin is loaded and reports the last
  // "passes ms:" line the plugin writes to standard error in the timed run.
  bool passTimes = false;
  // Also sets FX_PASS_DETAIL and reports the last "pass detail ms:" line, one
  // output line per pass; implies passTimes.
  bool passDetail = false;
  // A video: time the effect over it, then the whole path into a clip of
  // `codec` (ClipBench.h). Empty: the built-in performer.
  std::string input;
  std::string codec;
  // With `input`: the timed frames of each path are split into this many
  // rounds, effect alone and whole path taking turns, so that a change in
  // the machine's load falls on both alike. With `versus`: the same, the
  // effect as set and the effect with `versus` taking turns.
  int rounds = 5;
  // Name=Value settings timed against the effect as set, in one run.
  std::vector<std::string> versus;
};

// 0 on success; 2 for a load or argument problem, 3 when the plugin does not
// instantiate, 4 when a frame fails.
int RunBenchCommand(const BenchOptions& options);

}  // namespace kyxhost
