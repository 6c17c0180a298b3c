// kyxhost's own standard error lines, without those the plugin logged.
#pragma once

#include <sstream>
#include <string>
#include <vector>

namespace kyxhost_test {

inline std::vector<std::string> OwnLineList(const std::string& err) {
  std::istringstream lines(err);
  std::string line;
  std::vector<std::string> own;
  while (std::getline(lines, line))
    if (line.rfind("plugin log:", 0) != 0) own.push_back(line);
  return own;
}

// The same lines joined, each ending in a newline.
inline std::string OwnLines(const std::string& err) {
  std::string own;
  for (const std::string& line : OwnLineList(err)) own += line + "\n";
  return own;
}

}  // namespace kyxhost_test
