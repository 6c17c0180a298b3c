// A stand-in for the macOS OpenGL framework: answers every name with a
// distinct address except those a test declares missing, and records what
// was asked.
#pragma once

#include <set>
#include <string>
#include <vector>

namespace fake_framework {

struct State {
  bool opened = true;                 // false: answers null for every name
  std::set<std::string> missing;      // names answered with null
  std::vector<std::string> asked;     // every name looked up, in order
};

State& Current();

// The address answered for `name` (never called; only compared).
void* AddressOf(const std::string& name);

}  // namespace fake_framework
