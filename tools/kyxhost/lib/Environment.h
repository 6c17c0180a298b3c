// Setting a variable of this process's environment, seen by the plugins it
// loads afterwards.
#pragma once

namespace kyxhost {

// `value` must not be empty: Windows removes a variable set to "".
bool SetEnvironmentValue(const char* name, const char* value);

}  // namespace kyxhost
