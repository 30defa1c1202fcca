#!/usr/bin/env bash
# Builds the test suite with AddressSanitizer and UndefinedBehaviorSanitizer (the `asan` preset) and the
# threaded test programs with ThreadSanitizer (the `tsan` preset), each in its own build folder, and runs
# them. Arguments go to both ctest runs. Builds use CMAKE_BUILD_PARALLEL_LEVEL jobs when it is set, the
# runs CTEST_PARALLEL_LEVEL (default: every core).
set -uo pipefail
cd "$(dirname "$0")/.."
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=true
export ASAN_OPTIONS=halt_on_error=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp:print_suppressions=0"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$PWD/scripts/tsan.supp"
jobs=${CTEST_PARALLEL_LEVEL:-$(nproc)}
# The programs whose tests talk HTTP to the simulator across threads, or decode pictures on threads of their own.
network_programs='^(platform_net_tests|platform_web_tests|sim_tests|module_tests|captive_tests)$'
# GStreamer, GLib and libsoup are not built with ThreadSanitizer: their locks are invisible to it, so the
# player's tests on the real pipeline read as races inside those libraries and on the messages they hand us.
uninstrumented_threads='GstAudioPlayer'

failed=()
echo "== AddressSanitizer and UndefinedBehaviorSanitizer (build/asan)"
if cmake --preset asan >/dev/null && cmake --build --preset asan; then
  ctest --preset asan -j "$jobs" "$@" || failed+=(asan)
else
  failed+=("asan build")
fi
echo "== ThreadSanitizer (build/tsan)"
if cmake --preset tsan >/dev/null &&
  cmake --build --preset tsan --target platform_net_tests platform_web_tests sim_tests module_tests captive_tests; then
  ctest --preset tsan -j "$jobs" -L "$network_programs" -E "$uninstrumented_threads" "$@" || failed+=(tsan)
else
  failed+=("tsan build")
fi
if ((${#failed[@]})); then
  echo "sanitizer runs failed: ${failed[*]}" >&2
  exit 1
fi
echo "sanitizer runs passed"
