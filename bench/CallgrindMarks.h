#pragma once

// Under callgrind with --instr-atstart=no, only what a bench brackets with
// these marks (its timed frames) is instrumented: the warm-up runs at the
// untraced speed. Without valgrind's header they mark nothing.
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_START_INSTRUMENTATION
#define CALLGRIND_STOP_INSTRUMENTATION
#endif
