#pragma once

namespace kyxhost {

// The process's resident memory in KiB (0 where it cannot be read).
long ResidentMemoryKiB();

}  // namespace kyxhost
