/*
 * Reports whether standard error is a terminal, through the C runtime.
 */
#include "tools/kyxhost/commands/Terminal.h"

#include <io.h>

#include <cstdio>

namespace kyxhost {

// Any nonzero answer from _isatty counts as a terminal.
bool StandardErrorIsTerminal() { return _isatty(_fileno(stderr)) != 0; }

}  // namespace kyxhost
