// What the host reads from any plugin object, the prototype included: input
// counts and the parameter list.
#pragma once

#include <cstddef>

#include "ffgl/FFGL.h"

namespace ffglqs {
class Param;
}

class CFFGLPluginManager {
 public:
  CFFGLPluginManager() = default;
  virtual ~CFFGLPluginManager() = default;

  ffgl::FFUInt32 GetMinInputs() const { return minInputs_; }
  ffgl::FFUInt32 GetMaxInputs() const { return maxInputs_; }

  virtual std::size_t GetNumParams() const { return 0; }
  // The parameter at index, or null past the end of the list.
  virtual const ffglqs::Param* GetParamInfo(std::size_t) const { return nullptr; }

 protected:
  void SetMinInputs(ffgl::FFUInt32 n) { minInputs_ = n; }
  void SetMaxInputs(ffgl::FFUInt32 n) { maxInputs_ = n; }

 private:
  ffgl::FFUInt32 minInputs_ = 0;
  ffgl::FFUInt32 maxInputs_ = 0;
};
