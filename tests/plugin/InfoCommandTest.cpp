// `kyxhost info` on the built plugin: the host's view of the parameter table
// is the same with and without an instance.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>

namespace {

std::string Output(const std::string& command) {
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return output;
  std::array<char, 4096> buffer;
  while (std::fgets(buffer.data(), buffer.size(), pipe)) output += buffer.data();
  pclose(pipe);
  return output;
}

TEST(InfoCommand, ListsTheParametersIdenticallyWithAndWithoutAnInstance) {
  const std::string base = std::string(KYXHOST_BINARY) + " info " + KYX_MOONPEARL_PLUGIN;
  const std::string prototype = Output(base);
  const std::string instance = Output(base + " --instance");
  EXPECT_EQ(prototype, instance);
  for (const char* expected : {"Q7ZP", "Kyx Moonpearl", "Orb X", "Volume 3D", "Render Scale", "Alpha (KyxAlpha)",
                               "Leaf Paper", "Sand Dust", "Motion Decay", "0.99", "parameters: 26\n",
                               "From Input=0, Person (auto)=1"})
    EXPECT_NE(prototype.find(expected), std::string::npos) << expected << "\n" << prototype;
}

}  // namespace
