#include "tools/kyxhost/lib/Environment.h"

#include <cstdlib>

namespace kyxhost {

// The C runtime's copy of the environment, which is what a plugin's getenv
// reads (kyxhost and the plugin share the system C runtime).
bool SetEnvironmentValue(const char* name, const char* value) { return _putenv_s(name, value) == 0; }

}  // namespace kyxhost
