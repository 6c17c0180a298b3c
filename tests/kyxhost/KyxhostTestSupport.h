// Helpers shared by kyxhost's tests: a GL context per test and a handle on the
// fixture plugin's probe.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/kyxhost/fixture_plugin/FixtureProbe.h"
#include "tools/kyxhost/lib/GlContext.h"

namespace kyxhost_test {

// The fixture plugin, held open by the test itself so that the library (and
// its probe) stays loaded while PluginLibrary objects load and unload it.
class FixtureProbeHandle {
 public:
  FixtureProbeHandle() {
    handle_ = dlopen(KYXHOST_FIXTURE_PLUGIN, RTLD_NOW | RTLD_LOCAL);
    if (!handle_) return;
    auto probe = reinterpret_cast<kyxfixture::ProbeFunc>(dlsym(handle_, kyxfixture::kProbeSymbol));
    reset_ = reinterpret_cast<kyxfixture::ResetFunc>(dlsym(handle_, kyxfixture::kResetSymbol));
    probe_ = probe ? probe() : nullptr;
    if (reset_) reset_();
  }
  ~FixtureProbeHandle() {
    if (reset_) reset_();
    if (handle_) dlclose(handle_);
  }
  FixtureProbeHandle(const FixtureProbeHandle&) = delete;
  FixtureProbeHandle& operator=(const FixtureProbeHandle&) = delete;

  kyxfixture::FixtureProbe* operator->() const { return probe_; }
  kyxfixture::FixtureProbe& operator*() const { return *probe_; }
  bool Ok() const { return probe_ != nullptr; }
  void Reset() const { reset_(); }
  std::vector<std::uint32_t> Calls() const { return {probe_->calls, probe_->calls + probe_->callCount}; }
  void ClearCalls() const { probe_->callCount = 0; }
  void FailCode(std::uint32_t code) const { probe_->failCodes[probe_->failCodeCount++] = code; }

 private:
  void* handle_ = nullptr;
  kyxfixture::FixtureProbe* probe_ = nullptr;
  kyxfixture::ResetFunc reset_ = nullptr;
};

// A test with its own current GL context.
class GlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    context_ = kyxhost::GlContext::Create(&error);
    ASSERT_TRUE(context_) << error;
  }
  std::unique_ptr<kyxhost::GlContext> context_;
};

}  // namespace kyxhost_test
