#!/usr/bin/env bash
# Builds and runs the whole test suite.
#   scripts/test.sh            default build
#   scripts/test.sh asan       AddressSanitizer + UBSan
#   scripts/test.sh tsan       ThreadSanitizer
# Extra arguments after the variant go to ctest (e.g. -R Telnet).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
variant=${1:-default}
[ $# -gt 0 ] && shift
case "$variant" in
  default) sanitize="" ;;
  asan) sanitize=address
        export LSAN_OPTIONS="suppressions=$top/tests/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
        # libcrypto has no frame pointers: full unwinding lets the suppressions match
        export ASAN_OPTIONS="fast_unwind_on_malloc=0${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
        export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" ;;
  tsan) sanitize=thread
        export TSAN_OPTIONS="suppressions=$top/tests/tsan.supp:halt_on_error=1${TSAN_OPTIONS:+:$TSAN_OPTIONS}" ;;
  *) echo "unknown variant: $variant (default, asan, tsan)" >&2; exit 2 ;;
esac
"$top/scripts/install-deps.sh"
"$top/scripts/test-user.sh"
build="$top/build/$variant"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DVELMORA_SANITIZE="$sanitize" -DVELMORA_TESTS=ON >/dev/null
cmake --build "$build" -j "$(nproc)"
# The GUI tests run on a throwaway X desktop, started for the whole run.
desktop=$("$top/scripts/testdesktop.sh" start)   # a failed start ends the run
eval "$desktop"
trap '"$top/scripts/testdesktop.sh" stop' EXIT
cd "$build"
ctest --output-on-failure -j "$(nproc)" --timeout 300 "$@"
