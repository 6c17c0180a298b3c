/*
 * Sets a process environment variable with setenv, replacing any current value.
 */
#include "tools/kyxhost/lib/Environment.h"

#include <cstdlib>

namespace kyxhost {

bool SetEnvironmentValue(const char* name, const char* value) { return setenv(name, value, 1) == 0; }

}  // namespace kyxhost
