/*
 * Provides a scratch folder that mkdtemp creates under a unique /tmp name and that is deleted with
 * its contents on destruction. Also provides an environment guard that records each variable's
 * value before its first change, with absence recorded as nullopt, and puts every recorded value
 * back in its destructor.
 */
#include "ScratchEnvironment.h"

#include <cstdlib>
#include <stdexcept>

namespace kyxtest {

ScratchDir::ScratchDir(const std::string& prefix) {
  std::string pattern = "/tmp/" + prefix + "-XXXXXX";
  // mkdtemp overwrites the six X characters in place, so afterwards pattern holds the name of the
  // folder it created.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed for " + pattern);
  path_ = pattern;
}

ScratchDir::~ScratchDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

EnvironmentGuard::~EnvironmentGuard() {
  for (const auto& [name, value] : saved_) {
    if (value) {
      setenv(name.c_str(), value->c_str(), 1);
    } else {
      unsetenv(name.c_str());
    }
  }
}

void EnvironmentGuard::Remember(const std::string& name) {
  // Only the first change of a name records its value, so repeated Set or Unset calls still
  // restore the value from before any change.
  if (saved_.count(name)) return;
  const char* value = std::getenv(name.c_str());
  saved_[name] = value ? std::optional<std::string>(value) : std::nullopt;
}

void EnvironmentGuard::Set(const std::string& name, const std::string& value) {
  Remember(name);
  setenv(name.c_str(), value.c_str(), 1);
}

void EnvironmentGuard::Unset(const std::string& name) {
  Remember(name);
  unsetenv(name.c_str());
}

}  // namespace kyxtest
