/*
 * A fake OpenGL framework lookup: one process-wide State, a hash-derived address for each name,
 * and OpenGlFrameworkSymbol logging every request and answering null when the framework is closed
 * or the name is missing.
 */
#include "tests/gl_binding/FakeOpenGlFramework.h"

#include <functional>

#include "ffgl/OpenGlFramework.h"

namespace fake_framework {

State& Current() {
  static State state;
  return state;
}

void* AddressOf(const std::string& name) {
  // Setting the low bit and then shifting left by four leaves bit 4 set, so the address is never
  // null and cannot be read as a missing name.
  return reinterpret_cast<void*>((std::hash<std::string>{}(name) | 1u) << 4);
}

}  // namespace fake_framework

namespace ffgl {

void* OpenGlFrameworkSymbol(const char* name) {
  fake_framework::State& state = fake_framework::Current();
  state.asked.push_back(name);
  if (!state.opened || state.missing.count(name)) return nullptr;
  return fake_framework::AddressOf(name);
}

}  // namespace ffgl
