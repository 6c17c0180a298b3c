#!/usr/bin/env bash
# Builds the plugin, kyxhost and every test with AddressSanitizer and
# UndefinedBehaviorSanitizer into build-asan/ and runs the whole suite there.
# Leaks inside Mesa's own libraries are suppressed (scripts/lsan-mesa.supp);
# nothing of ours is.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$(pwd)"

sanitize="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
start=$(date +%s)
cmake -S . -B build-asan -G "Unix Makefiles" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" \
  "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -g1" "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1" \
  "-DCMAKE_C_FLAGS=${sanitize}" "-DCMAKE_CXX_FLAGS=${sanitize}" \
  "-DCMAKE_EXE_LINKER_FLAGS=${sanitize}" "-DCMAKE_SHARED_LINKER_FLAGS=${sanitize}"
cmake --build build-asan -j"$(nproc)"
built=$(date +%s)

# A small quarantine: freed memory is still poisoned for a while, and the
# stress tests can see resident memory level off.
# kyxhost links FFmpeg's filter library and with it some thirty libraries
# that hold thread-local storage; with that many, this compiler's leak checker
# misreads the dynamic thread-local blocks of libraries loaded later (the
# plugin, the GL driver) and crashes at exit ("Tracer caught signal 11").
# Without the __tls_get_addr interception it leaves those blocks alone;
# static TLS, stacks, globals and the heap are still scanned.
export ASAN_OPTIONS="detect_leaks=1:quarantine_size_mb=4:thread_local_quarantine_size_kb=256:strict_string_checks=1:intercept_tls_get_addr=0"
export LSAN_OPTIONS="suppressions=${root}/scripts/lsan-mesa.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
ctest --test-dir build-asan --output-on-failure -j"$(nproc)"
echo "sanitizer build $((built - start)) s, tests $(($(date +%s) - built)) s"
