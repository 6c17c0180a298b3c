// The library's registration record: identity, versions, texts and the factory
// that makes effect objects. One per plugin library, built at load.
#pragma once

#include "ffgl/FFGL.h"

class CFFGLPlugin;

using FPCREATEINSTANCEGL = ffgl::FFResult (*)(CFFGLPlugin** instance);

class CFFGLPluginInfo {
 public:
  CFFGLPluginInfo(FPCREATEINSTANCEGL factory, const char* uniqueId, const char* name,
                  ffgl::FFUInt32 apiMajor, ffgl::FFUInt32 apiMinor,
                  ffgl::FFUInt32 pluginMajor, ffgl::FFUInt32 pluginMinor,
                  ffgl::FFUInt32 pluginType, const char* description, const char* about,
                  ffgl::FFUInt32 extendedDataSize = 0, const void* extendedData = nullptr);

  const ffgl::PluginInfoStruct* GetPluginInfo() const { return &info_; }
  const ffgl::PluginExtendedInfoStruct* GetPluginExtendedInfo() const { return &extended_; }
  FPCREATEINSTANCEGL GetFactoryMethod() const { return factory_; }

 private:
  ffgl::PluginInfoStruct info_{};
  ffgl::PluginExtendedInfoStruct extended_{};
  FPCREATEINSTANCEGL factory_ = nullptr;
};

// The record registered by this library, or null when none was.
const CFFGLPluginInfo* RegisteredPluginInfo();
