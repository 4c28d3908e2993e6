#pragma once

#include <cstdio>
#include <cstdlib>

// Programming errors only (a broken invariant of our own code), never for what
// a file, a database, the network or a user can cause. The message names the
// source by its path below the engine folder, without extension.
#define TORVANE_ASSERT(where, condition)                                              \
    do {                                                                               \
        if (!(condition)) {                                                            \
            std::fprintf(stderr, "Assertion failed: %s: %s\n", where, #condition);     \
            std::abort();                                                              \
        }                                                                              \
    } while (0)
