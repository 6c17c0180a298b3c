// An FFGL 2 plugin library loaded the way a host loads it, and what the host
// reads from it before any instance exists: identity, capabilities and the
// parameter table.
//
// Typical use:
//   std::string error;
//   auto plugin = kyxhost::PluginLibrary::Load(path, &error);   // null on failure
//   for (const kyxhost::ParameterInfo& p : plugin->Parameters()) ...
//   auto instance = kyxhost::PluginInstance::Create(*plugin, {0, 0, w, h}, &error);
//
// Every call into the plugin goes through Call(), which never lets an
// exception out of the plugin reach the caller (it answers failure instead).
// The library is process state of the plugin: loading the same path twice
// gives two PluginLibrary objects over one loaded copy (the loader counts
// references), so static state in the plugin is shared between them.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ffgl/FFGL.h"

namespace kyxhost {

// Floats travel bit-cast in FFMixed::UIntValue.
inline ffgl::FFMixed MixedFloat(float value) {
  std::uint32_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  return ffgl::MixedUInt(bits);
}
inline float FloatFromBits(std::uint32_t bits) {
  float value = 0.0f;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// Code 0 and code 13.
struct PluginIdentity {
  std::string uniqueId;  // the 4 id characters (NULs dropped)
  std::string name;      // the 16 name characters up to the first NUL
  std::uint32_t apiMajor = 0;
  std::uint32_t apiMinor = 0;
  std::uint32_t type = 0;  // ffgl::PluginType
  bool hasExtendedInfo = false;
  std::uint32_t pluginMajor = 0;
  std::uint32_t pluginMinor = 0;
  std::string description;
  std::string about;
};

// Code 10 for the capabilities a host asks about.
struct PluginCapabilities {
  bool setTime = false;            // 5
  std::uint32_t minInputs = 0;     // 10
  std::uint32_t maxInputs = 0;     // 11
  bool topLeftOrientation = false; // 16
};

struct OptionElement {
  std::string label;  // 35
  float value = 0.0f; // 36
};

// One row of the parameter table, as the host reads it.
struct ParameterInfo {
  std::uint32_t index = 0;
  std::string name;         // 5 (empty when the plugin answered null)
  std::uint32_t type = 0;   // 15, ffgl::ParamType
  float defaultValue = 0;   // 6
  bool hasRange = false;    // 41 answered success
  float min = 0.0f;         // 41 (0..1 when it did not)
  float max = 1.0f;
  std::vector<OptionElement> options;  // 31 elements, each 35 and 36
  std::string displayName;  // 51 (empty when it answered failure)
  bool visible = true;      // 45: anything but 0 counts as visible
  std::string group;        // 50 (empty when it answered failure)
};

// "standard", "option", ... for a parameter type code; "unknown" otherwise.
const char* ParameterTypeName(std::uint32_t type);
// "effect", "source", "mixer" or "unknown".
const char* PluginTypeName(std::uint32_t type);

class PluginLibrary {
 public:
  // What a host does on load: Open, Initialise (0, 34, 13, 10 ×4) and
  // ReadParameters without an instance (4, then per index 5, 15, 6, 41, 31
  // with 35 and 36 per option element, 51, 45, 50). Null with *error set when
  // the library cannot be opened, has no plugMain, has no info record or
  // refuses to initialise.
  static std::unique_ptr<PluginLibrary> Load(const std::string& path, std::string* error);

  // Only loading (LoadSharedLibrary: dlopen(RTLD_NOW | RTLD_LOCAL) on Linux
  // and macOS, LoadLibrary on Windows; a Name.bundle folder is loaded from its
  // executable, see PluginBundle.h), finding plugMain (required) and
  // SetLogCallback (installed when present; see PluginLog.h). Calls nothing
  // else, for tests that drive the sequence themselves.
  static std::unique_ptr<PluginLibrary> Open(const std::string& path, std::string* error);

  // De-initialises (2) and unloads. Every instance must be gone first.
  ~PluginLibrary();
  PluginLibrary(const PluginLibrary&) = delete;
  PluginLibrary& operator=(const PluginLibrary&) = delete;

  // Host step 1: 0 (info), 34 (initialise), 13 (extended info), 10 for
  // capabilities 5, 10, 11, 16. Fills Identity() and Capabilities().
  bool Initialise(std::string* error);

  // Host step 2, read afresh. With an instance handle every call carries it
  // (the plugin then answers through that instance where it can).
  std::vector<ParameterInfo> ReadParameters(void* instance = nullptr) const;

  const std::string& Path() const { return path_; }
  const PluginIdentity& Identity() const { return identity_; }
  const PluginCapabilities& Capabilities() const { return capabilities_; }
  // The table Load read (empty after Open alone).
  const std::vector<ParameterInfo>& Parameters() const { return parameters_; }
  // Index of the parameter whose name or display name is `name`: exact match
  // first, then ignoring case and treating '_' and ' ' alike; -1 if none.
  int FindParameter(const std::string& name) const;

  // plugMain itself. An exception thrown out of the plugin is caught and
  // answered with failure bits.
  ffgl::FFMixed Call(std::uint32_t code, ffgl::FFMixed input, void* instance = nullptr) const;
  ffgl::FFMixed Call(std::uint32_t code, std::uint32_t input, void* instance = nullptr) const {
    return Call(code, ffgl::MixedUInt(input), instance);
  }
  ffgl::FFMixed CallWithPointer(std::uint32_t code, const void* input, void* instance = nullptr) const {
    return Call(code, ffgl::MixedPointer(const_cast<void*>(input)), instance);
  }

  // Any other exported symbol (tests reach their fixture's probes this way).
  void* Symbol(const char* name) const;

 private:
  PluginLibrary(std::string path, void* handle, ffgl::PlugMainFunc plugMain)
      : path_(std::move(path)), handle_(handle), plugMain_(plugMain) {}

  std::string path_;
  void* handle_;
  ffgl::PlugMainFunc plugMain_;
  PluginIdentity identity_;
  PluginCapabilities capabilities_;
  std::vector<ParameterInfo> parameters_;
};

}  // namespace kyxhost
