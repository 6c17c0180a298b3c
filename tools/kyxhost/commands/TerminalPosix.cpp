/*
 * Reports whether standard error is attached to a terminal.
 */
#include "tools/kyxhost/commands/Terminal.h"

#include <unistd.h>

namespace kyxhost {

// isatty answers 1 for a terminal and 0 otherwise, so comparing with 1 covers both.
bool StandardErrorIsTerminal() { return isatty(STDERR_FILENO) == 1; }

}  // namespace kyxhost
