/*
 * Loads a plugin library, finds its plugMain and drives the host's load sequence through it. Open
 * loads the library and installs the log callback. Initialise fills identity and capabilities and
 * initialises the plugin. ReadParameters builds the parameter table, which Load keeps for
 * FindParameter. Every call into the plugin passes through Call, so an exception from plugMain
 * becomes a failure answer. Text the plugin hands back is copied into std::string at once. The
 * destructor de-initialises and unloads, so the object owns the library handle.
 */
#include "tools/kyxhost/lib/PluginLibrary.h"

#include <cctype>

#include "tools/kyxhost/lib/PluginBundle.h"
#include "tools/kyxhost/lib/PluginLog.h"
#include "tools/kyxhost/lib/SharedLibrary.h"

namespace kyxhost {
namespace {

// A null `error` is allowed; the message is then dropped.
void SetError(std::string* error, const std::string& text) {
  if (error) *error = text;
}

// Stops at the first NUL or after `size` bytes, whichever comes first, so a field with no
// terminator is never read past its end: a 4-byte id "ABCD" gives "ABCD", and "AB\0\0" gives "AB".
std::string FixedText(const char* text, std::size_t size) {
  std::size_t length = 0;
  while (length < size && text[length] != '\0') ++length;
  return std::string(text, length);
}

// A null answer from the plugin becomes an empty string rather than undefined behaviour in the
// std::string constructor.
std::string TextOrEmpty(const void* pointer) {
  return pointer ? std::string(static_cast<const char*>(pointer)) : std::string();
}

// Codes 50 and 51 copy at most maxToWrite bytes and no terminator, so the
// buffer is zeroed and one byte longer than what the plugin may fill.
bool ReadParameterText(const PluginLibrary& library, std::uint32_t code, std::uint32_t index, void* instance,
                       std::string* out) {
  constexpr std::uint32_t kMaxToWrite = 256;
  // The extra byte is never handed to the plugin and stays zero, and FixedText also stops at
  // kMaxToWrite, so the text is bounded either way.
  char buffer[kMaxToWrite + 1] = {};
  ffgl::GetParameterGroupStruct request{index, buffer, kMaxToWrite};
  // On failure `out` is not touched, so the caller's field keeps its previous value, which is
  // empty for a fresh ParameterInfo.
  if (library.CallWithPointer(code, &request, instance).UIntValue != ffgl::kSuccess) return false;
  *out = FixedText(buffer, kMaxToWrite);
  return true;
}

// Bounds on counts the plugin reports, so a failure code read as a count cannot drive a huge loop
// or allocation.
constexpr std::uint32_t kMaxParameters = 4096;
constexpr std::uint32_t kMaxOptionElements = 4096;

// Lowercases and turns '_' into ' ', so "Dry_Wet", "dry wet" and "DRY WET" all become "dry wet".
std::string Loose(const std::string& text) {
  std::string out;
  for (char c : text) out += c == '_' ? ' ' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

// Maps a parameter type code to a label; any code not listed gives "unknown".
const char* ParameterTypeName(std::uint32_t type) {
  switch (type) {
    case ffgl::FF_TYPE_BOOLEAN: return "boolean";
    case ffgl::FF_TYPE_EVENT: return "event";
    case ffgl::FF_TYPE_RED: return "red";
    case ffgl::FF_TYPE_GREEN: return "green";
    case ffgl::FF_TYPE_BLUE: return "blue";
    case ffgl::FF_TYPE_XPOS: return "x position";
    case ffgl::FF_TYPE_YPOS: return "y position";
    case ffgl::FF_TYPE_STANDARD: return "standard";
    case ffgl::FF_TYPE_OPTION: return "option";
    case ffgl::FF_TYPE_BUFFER: return "buffer";
    case ffgl::FF_TYPE_INTEGER: return "integer";
    case ffgl::FF_TYPE_FILE: return "file";
    case ffgl::FF_TYPE_TEXT: return "text";
    case ffgl::FF_TYPE_HUE: return "hue";
    case ffgl::FF_TYPE_SATURATION: return "saturation";
    case ffgl::FF_TYPE_BRIGHTNESS: return "brightness";
    case ffgl::FF_TYPE_ALPHA: return "alpha";
    default: return "unknown";
  }
}

const char* PluginTypeName(std::uint32_t type) {
  switch (type) {
    case ffgl::FF_EFFECT: return "effect";
    case ffgl::FF_SOURCE: return "source";
    case ffgl::FF_MIXER: return "mixer";
    default: return "unknown";
  }
}

std::unique_ptr<PluginLibrary> PluginLibrary::Open(const std::string& path, std::string* error) {
  std::string reason;
  // The path may name a bundle folder, so the file actually loaded comes from
  // PluginExecutablePath.
  void* handle = LoadSharedLibrary(PluginExecutablePath(path), &reason);
  if (!handle) {
    SetError(error, "cannot load plugin " + path + ": " + reason);
    return nullptr;
  }
  auto plugMain = reinterpret_cast<ffgl::PlugMainFunc>(SharedLibrarySymbol(handle, "plugMain"));
  if (!plugMain) {
    SetError(error, "plugin " + path + " exports no plugMain");
    // The library is unloaded here because no PluginLibrary owns the handle yet.
    UnloadSharedLibrary(handle);
    return nullptr;
  }
  // Installed before any plugMain call, so lines the plugin logs during Initialise are already
  // collected.
  if (auto setLog = reinterpret_cast<ffgl::SetLogCallbackFunc>(SharedLibrarySymbol(handle, "SetLogCallback"))) {
    setLog(&KyxHostLogCallback);
  }
  return std::unique_ptr<PluginLibrary>(new PluginLibrary(path, handle, plugMain));
}

std::unique_ptr<PluginLibrary> PluginLibrary::Load(const std::string& path, std::string* error) {
  std::unique_ptr<PluginLibrary> library = Open(path, error);
  // When Initialise fails, the library is destroyed on return, which runs the destructor: it sends
  // de-initialise and unloads.
  if (!library || !library->Initialise(error)) return nullptr;
  library->parameters_ = library->ReadParameters();
  return library;
}

PluginLibrary::~PluginLibrary() {
  Call(ffgl::FF_DEINITIALISE, 0u);
  UnloadSharedLibrary(handle_);
}

bool PluginLibrary::Initialise(std::string* error) {
  // The info record is read before initialising; without it there is no identity, and loading
  // stops.
  auto* info = static_cast<const ffgl::PluginInfoStruct*>(Call(ffgl::FF_GET_INFO, 0u).PointerValue);
  if (!info) {
    SetError(error, "plugin " + path_ + " gives no info record (code 0)");
    return false;
  }
  // Reset first, so a second Initialise leaves no extended-info fields from an earlier call.
  identity_ = PluginIdentity{};
  identity_.uniqueId = FixedText(info->PluginUniqueID, sizeof info->PluginUniqueID);
  identity_.name = FixedText(info->PluginName, sizeof info->PluginName);
  identity_.apiMajor = info->APIMajorVersion;
  identity_.apiMinor = info->APIMinorVersion;
  identity_.type = info->PluginType;

  // Hosts pass their own API version; plugins may ignore it.
  std::uint32_t hostApi[2] = {2, 1};
  if (CallWithPointer(ffgl::FF_INITIALISE_V2, hostApi).UIntValue != ffgl::kSuccess) {
    SetError(error, "plugin " + path_ + " refused to initialise (code 34)");
    return false;
  }

  auto* extended =
      static_cast<const ffgl::PluginExtendedInfoStruct*>(Call(ffgl::FF_GET_EXTENDED_INFO, 0u).PointerValue);
  if (extended) {
    identity_.hasExtendedInfo = true;
    identity_.pluginMajor = extended->PluginMajorVersion;
    identity_.pluginMinor = extended->PluginMinorVersion;
    identity_.description = TextOrEmpty(extended->Description);
    identity_.about = TextOrEmpty(extended->About);
  }

  capabilities_ = PluginCapabilities{};
  // Each capability is a separate code-10 query. The two booleans count only an exact kSupported
  // answer; the input counts are taken as whatever number the plugin answers.
  capabilities_.setTime = Call(ffgl::FF_GET_PLUGIN_CAPS, ffgl::FF_CAP_SET_TIME).UIntValue == ffgl::kSupported;
  capabilities_.minInputs = Call(ffgl::FF_GET_PLUGIN_CAPS, ffgl::FF_CAP_MINIMUM_INPUT_FRAMES).UIntValue;
  capabilities_.maxInputs = Call(ffgl::FF_GET_PLUGIN_CAPS, ffgl::FF_CAP_MAXIMUM_INPUT_FRAMES).UIntValue;
  capabilities_.topLeftOrientation =
      Call(ffgl::FF_GET_PLUGIN_CAPS, ffgl::FF_CAP_TOP_LEFT_TEXTURE_ORIENTATION).UIntValue == ffgl::kSupported;
  return true;
}

std::vector<ParameterInfo> PluginLibrary::ReadParameters(void* instance) const {
  std::vector<ParameterInfo> table;
  std::uint32_t count = Call(ffgl::FF_GET_NUM_PARAMETERS, 0u, instance).UIntValue;
  // A failure answer (or nonsense) is no count.
  if (count > kMaxParameters) return table;
  table.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    ParameterInfo p;
    p.index = i;
    p.name = TextOrEmpty(Call(ffgl::FF_GET_PARAMETER_NAME, i, instance).PointerValue);
    p.type = Call(ffgl::FF_GET_PARAMETER_TYPE, i, instance).UIntValue;
    p.defaultValue = FloatFromBits(Call(ffgl::FF_GET_PARAMETER_DEFAULT, i, instance).UIntValue);
    ffgl::GetRangeStruct range{i, {0.0f, 1.0f}};
    // The plugin may have written into `range` before answering failure, so the 0..1 default is
    // set again in that branch.
    if (CallWithPointer(ffgl::FF_GET_RANGE, &range, instance).UIntValue == ffgl::kSuccess) {
      p.hasRange = true;
      p.min = range.range.min;
      p.max = range.range.max;
    } else {
      p.min = 0.0f;
      p.max = 1.0f;
    }
    std::uint32_t elements = Call(ffgl::FF_GET_NUM_PARAMETER_ELEMENTS, i, instance).UIntValue;
    // An element count over the bound leaves `options` empty rather than looping over it.
    if (elements <= kMaxOptionElements) {
      for (std::uint32_t e = 0; e < elements; ++e) {
        ffgl::GetParameterElementNameStruct nameRequest{i, e};
        ffgl::GetParameterElementValueStruct valueRequest{i, e};
        OptionElement option;
        option.label = TextOrEmpty(CallWithPointer(ffgl::FF_GET_PARAMETER_ELEMENT_NAME, &nameRequest, instance)
                                       .PointerValue);
        option.value = FloatFromBits(
            CallWithPointer(ffgl::FF_GET_PARAMETER_ELEMENT_VALUE, &valueRequest, instance).UIntValue);
        p.options.push_back(std::move(option));
      }
    }
    ReadParameterText(*this, ffgl::FF_GET_PARAMETER_DISPLAY_NAME, i, instance, &p.displayName);
    // The code-45 query in FFGL is spelled FF_GET_PRAMETER_VISIBILITY; any nonzero answer,
    // including a failure code, counts as visible.
    p.visible = Call(ffgl::FF_GET_PRAMETER_VISIBILITY, i, instance).UIntValue != 0;
    ReadParameterText(*this, ffgl::FF_GET_PARAMETER_GROUP, i, instance, &p.group);
    table.push_back(std::move(p));
  }
  return table;
}

// Exact matches are tried over the whole table before any loose match. With "mix" at index 0 and
// "Mix" at index 1, a search for "Mix" returns 1, not 0.
int PluginLibrary::FindParameter(const std::string& name) const {
  for (const ParameterInfo& p : parameters_)
    if (p.name == name || p.displayName == name) return static_cast<int>(p.index);
  std::string loose = Loose(name);
  for (const ParameterInfo& p : parameters_)
    if (Loose(p.name) == loose || Loose(p.displayName) == loose) return static_cast<int>(p.index);
  return -1;
}

// Any exception leaving plugMain is answered with kFail bits, the same answer as a plugin
// reporting failure.
ffgl::FFMixed PluginLibrary::Call(std::uint32_t code, ffgl::FFMixed input, void* instance) const {
  try {
    return plugMain_(code, input, instance);
  } catch (...) {
    return ffgl::MixedUInt(ffgl::kFail);
  }
}

void* PluginLibrary::Symbol(const char* name) const { return SharedLibrarySymbol(handle_, name); }

}  // namespace kyxhost
