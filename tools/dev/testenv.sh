# The environment the test programs run in; sourced by ./run-tests and
# tools/dev/buildcost.sh. Values already set win.
# LeakSanitizer's stop-the-world pass walks every thread's dynamic TLS; the
# entry a dlopen'ed driver (Mesa's) leaves behind at exit can be bogus and
# crash the pass after every test passed: the dynamic TLS is not tracked.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:intercept_tls_get_addr=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
export SDL_VIDEODRIVER="${SDL_VIDEODRIVER:-offscreen}"
export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
# Mesa's software rasteriser draws on the calling thread: its worker threads,
# still alive when a test program ends, now and then crash LeakSanitizer's
# stop-the-world pass.
export LP_NUM_THREADS="${LP_NUM_THREADS:-0}"
# A program run by hand keeps no shader disk cache behind; ctest's tests set
# one of their own in the build folder (cmake/Ryo.cmake).
export MESA_SHADER_CACHE_DISABLE="${MESA_SHADER_CACHE_DISABLE:-true}"
