// What a command tells the user without stopping: one line each on standard
// error, "kyxhost: note: ...".
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace kyxhost {

inline void PrintNotes(const std::vector<std::string>& notes) {
  for (const std::string& note : notes) std::fprintf(stderr, "kyxhost: note: %s\n", note.c_str());
}

}  // namespace kyxhost
