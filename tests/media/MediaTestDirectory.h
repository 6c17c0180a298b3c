// A scratch folder per test and a way to run the kyxhost program in it.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace kyxhost_test {

struct ProcessResult {
  int exitCode = -1;
  std::string out;
  std::string err;
};

class MediaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    directory_ = std::filesystem::temp_directory_path() /
                 ("kyxhost_media_" + std::to_string(getpid()) + "_" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(directory_);
    std::filesystem::create_directories(directory_ / "out");
  }
  void TearDown() override { std::filesystem::remove_all(directory_); }

  // `shell` runs first in the same shell, e.g. "ulimit -f 40;".
  ProcessResult Kyxhost(const std::string& arguments, const std::string& shell = "") const {
    std::filesystem::path out = directory_ / "stdout.txt", err = directory_ / "stderr.txt";
    std::string command = shell + " '" KYXHOST_EXECUTABLE "' " + arguments + " >'" + out.string() + "' 2>'" +
                          err.string() + "' </dev/null";
    int status = std::system(command.c_str());
    ProcessResult run;
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = Read(out);
    run.err = Read(err);
    return run;
  }

  std::string Path(const std::string& name) const { return (directory_ / name).string(); }
  std::string Quoted(const std::string& name) const { return "'" + Path(name) + "'"; }

  std::filesystem::path directory_;

 private:
  static std::string Read(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
};

}  // namespace kyxhost_test
