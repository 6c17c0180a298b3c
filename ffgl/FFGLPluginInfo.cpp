/*
 * Builds the library's single registration record: the constructor fills the host-facing info and
 * extended-info records from its arguments and registers itself, and RegisteredPluginInfo later
 * returns that record to the dispatcher.
 */
#include "ffgl/FFGLPluginInfo.h"

#include <cstring>

namespace {
// Stays null until a record is constructed; if several are built, the last one wins.
const CFFGLPluginInfo* g_registered = nullptr;
}

CFFGLPluginInfo::CFFGLPluginInfo(FPCREATEINSTANCEGL factory, const char* uniqueId, const char* name,
                                 ffgl::FFUInt32 apiMajor, ffgl::FFUInt32 apiMinor,
                                 ffgl::FFUInt32 pluginMajor, ffgl::FFUInt32 pluginMinor,
                                 ffgl::FFUInt32 pluginType, const char* description, const char* about,
                                 ffgl::FFUInt32 extendedDataSize, const void* extendedData)
    : factory_(factory) {
  info_.APIMajorVersion = apiMajor;
  info_.APIMinorVersion = apiMinor;
  // Both fields are fixed-size and not terminated: copy at most their width,
  // zero-padding the rest.
  std::strncpy(info_.PluginUniqueID, uniqueId ? uniqueId : "", sizeof(info_.PluginUniqueID));
  std::strncpy(info_.PluginName, name ? name : "", sizeof(info_.PluginName));
  info_.PluginType = pluginType;
  extended_.PluginMajorVersion = pluginMajor;
  extended_.PluginMinorVersion = pluginMinor;
  // The text pointers are stored, not copied, so the strings must outlive the record.
  extended_.Description = description;
  extended_.About = about;
  extended_.FreeFrameExtendedDataSize = extendedDataSize;
  extended_.FreeFrameExtendedDataBlock = const_cast<void*>(extendedData);
  // Only the address is kept, so the record must stay alive for as long as the host may query the
  // library.
  g_registered = this;
}

const CFFGLPluginInfo* RegisteredPluginInfo() { return g_registered; }
