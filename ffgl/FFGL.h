// FFGL 2 binary interface: the entry points, function codes and records a host
// speaks. Shared by the plugin's platform layer and by kyxhost.
#pragma once

#include <cstdint>

#if defined(_WIN32)
// The calling convention must match the one the host uses to call plugMain and SetLogCallback.
#define FFGL_CALL __stdcall
#define FFGL_EXPORT extern "C" __declspec(dllexport)
#else
#define FFGL_CALL
// Default visibility keeps the entry points exported even when the library is built with hidden
// symbols.
#define FFGL_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace ffgl {

using FFUInt32 = std::uint32_t;

// One argument or result slot: a 32-bit number or a pointer, and pointer-sized on 64-bit builds,
// so which member is meaningful depends on the function code.
union FFMixed {
  FFUInt32 UIntValue;
  void* PointerValue;
};

using FFResult = FFUInt32;

constexpr FFUInt32 kSuccess = 0;
// All bits set, so it cannot be mistaken for kSuccess, kTrue or any small count.
constexpr FFUInt32 kFail = 0xFFFFFFFFu;
constexpr FFUInt32 kTrue = 1;
constexpr FFUInt32 kFalse = 0;
constexpr FFUInt32 kSupported = 1;
constexpr FFUInt32 kUnsupported = 0;

// The numbers are fixed by the protocol and the gaps are codes not listed here; the dispatcher
// answers any code it does not handle with kFail.
enum FunctionCode : FFUInt32 {
  FF_GET_INFO = 0,
  FF_DEINITIALISE = 2,
  FF_GET_NUM_PARAMETERS = 4,
  FF_GET_PARAMETER_NAME = 5,
  FF_GET_PARAMETER_DEFAULT = 6,
  FF_GET_PARAMETER_DISPLAY = 7,
  FF_SET_PARAMETER = 8,
  FF_GET_PARAMETER = 9,
  FF_GET_PLUGIN_CAPS = 10,
  FF_GET_EXTENDED_INFO = 13,
  FF_GET_PARAMETER_TYPE = 15,
  FF_GET_INPUT_STATUS = 16,
  FF_PROCESS_OPENGL = 17,
  FF_INSTANTIATE_GL = 18,
  FF_DEINSTANTIATE_GL = 19,
  FF_SET_TIME = 20,
  FF_CONNECT = 21,
  FF_DISCONNECT = 22,
  FF_RESIZE = 23,
  FF_GET_NUM_PARAMETER_ELEMENTS = 31,
  FF_GET_PARAMETER_USAGE = 32,
  FF_GET_PLUGIN_SHORT_NAME = 33,
  FF_INITIALISE_V2 = 34,
  FF_GET_PARAMETER_ELEMENT_NAME = 35,
  FF_GET_PARAMETER_ELEMENT_VALUE = 36,
  FF_SET_PARAMETER_ELEMENT_VALUE = 37,
  FF_SET_BEAT_INFO = 38,
  FF_SET_HOST_INFO = 39,
  FF_SET_SAMPLE_RATE = 40,
  FF_GET_RANGE = 41,
  FF_GET_THUMBNAIL = 42,
  FF_GET_NUM_FILE_PARAMETER_EXTENSIONS = 43,
  FF_GET_FILE_PARAMETER_EXTENSION = 44,
  FF_GET_PRAMETER_VISIBILITY = 45,
  FF_GET_PARAMETER_EVENTS = 46,
  FF_GET_NUM_ELEMENT_SEPARATORS = 47,
  FF_GET_SEPARATOR_ELEMENT_INDEX = 48,
  FF_ENABLE_PLUGIN_CAP = 49,
  FF_GET_PARAMETER_GROUP = 50,
  FF_GET_PARAMETER_DISPLAY_NAME = 51,
};

enum Capability : FFUInt32 {
  FF_CAP_SET_TIME = 5,
  FF_CAP_MINIMUM_INPUT_FRAMES = 10,
  FF_CAP_MAXIMUM_INPUT_FRAMES = 11,
  FF_CAP_TOP_LEFT_TEXTURE_ORIENTATION = 16,
};

// What a parameter's value means to the host; only the number matters, and an option parameter
// reports FF_TYPE_OPTION.
enum ParamType : FFUInt32 {
  FF_TYPE_BOOLEAN = 0,
  FF_TYPE_EVENT = 1,
  FF_TYPE_RED = 2,
  FF_TYPE_GREEN = 3,
  FF_TYPE_BLUE = 4,
  FF_TYPE_XPOS = 5,
  FF_TYPE_YPOS = 6,
  FF_TYPE_STANDARD = 10,
  FF_TYPE_OPTION = 11,
  FF_TYPE_BUFFER = 12,
  FF_TYPE_INTEGER = 13,
  FF_TYPE_FILE = 14,
  FF_TYPE_TEXT = 100,
  FF_TYPE_HUE = 200,
  FF_TYPE_SATURATION = 201,
  FF_TYPE_BRIGHTNESS = 202,
  FF_TYPE_ALPHA = 203,
};

enum PluginType : FFUInt32 { FF_EFFECT = 0, FF_SOURCE = 1, FF_MIXER = 2 };

// PluginUniqueID and PluginName are fixed-width and need not end in a zero byte.
struct PluginInfoStruct {
  FFUInt32 APIMajorVersion;
  FFUInt32 APIMinorVersion;
  char PluginUniqueID[4];
  char PluginName[16];
  FFUInt32 PluginType;
};

// Description and About are borrowed pointers that the host reads for as long as the library is
// loaded.
struct PluginExtendedInfoStruct {
  FFUInt32 PluginMajorVersion;
  FFUInt32 PluginMinorVersion;
  const char* Description;
  const char* About;
  FFUInt32 FreeFrameExtendedDataSize;
  void* FreeFrameExtendedDataBlock;
};

struct FFGLViewportStruct {
  FFUInt32 x;
  FFUInt32 y;
  FFUInt32 width;
  FFUInt32 height;
};

// Width and Height are the picture, and the Hardware pair is the allocated texture; their ratio is
// the used part of the texture, e.g. 1280 wide in 2048 gives 0.625.
struct FFGLTextureStruct {
  FFUInt32 Width;
  FFUInt32 Height;
  FFUInt32 HardwareWidth;
  FFUInt32 HardwareHeight;
  FFUInt32 Handle;
};

// inputTextures holds numInputTextures pointers, and any of them may be null.
struct ProcessOpenGLStruct {
  FFUInt32 numInputTextures;
  FFGLTextureStruct** inputTextures;
  FFUInt32 HostFBO;
};

// NewParameterValue carries a float's bit pattern in UIntValue, not a converted integer.
struct SetParameterStruct {
  FFUInt32 ParameterNumber;
  FFMixed NewParameterValue;
};

struct GetParameterElementNameStruct {
  FFUInt32 ParameterNumber;
  FFUInt32 ElementNumber;
};

struct GetParameterElementValueStruct {
  FFUInt32 ParameterNumber;
  FFUInt32 ElementNumber;
};

struct SetParameterElementValueStruct {
  FFUInt32 ParameterNumber;
  FFUInt32 ElementNumber;
  FFMixed NewParameterValue;
};

struct SetBeatinfoStruct {
  float bpm;
  float barPhase;
};

struct SetHostinfoStruct {
  const char* name;
  const char* version;
};

struct RangeStruct {
  float min;
  float max;
};

struct GetRangeStruct {
  FFUInt32 parameterNumber;
  RangeStruct range;
};

struct GetThumbnailStruct {
  FFUInt32 width;
  FFUInt32 height;
  void* rgbaPixelBuffer;
};

struct GetFileParameterExtensionStruct {
  FFUInt32 ParameterNumber;
  FFUInt32 ExtensionNumber;
};

struct ParamEventStruct {
  FFUInt32 ParameterNumber;
  FFUInt32 eventFlags;
};

struct GetParamEventsStruct {
  FFUInt32 numEvents;
  ParamEventStruct* events;
};

struct GetSeparatorElementIndexStruct {
  FFUInt32 ParameterNumber;
  FFUInt32 SeparatorNumber;
};

// The plugin writes at most maxToWrite bytes into stringBuffer.
struct GetParameterGroupStruct {
  FFUInt32 parameterNumber;
  char* stringBuffer;
  FFUInt32 maxToWrite;
};

using GetParameterDisplayNameStruct = GetParameterGroupStruct;

using PlugMainFunc = FFMixed(FFGL_CALL*)(FFUInt32 functionCode, FFMixed inputValue, void* instanceID);
using LogFunc = void(FFGL_CALL*)(char* text);
using SetLogCallbackFunc = void(FFGL_CALL*)(LogFunc log);

// The pointer member is zeroed first, so on 64-bit builds the bytes beyond the 32-bit value are
// defined when the host reads the whole slot.
inline FFMixed MixedUInt(FFUInt32 v) {
  FFMixed m;
  m.PointerValue = nullptr;
  m.UIntValue = v;
  return m;
}

// Writing the pointer member fills the whole slot.
inline FFMixed MixedPointer(void* p) {
  FFMixed m;
  m.PointerValue = p;
  return m;
}

}  // namespace ffgl
