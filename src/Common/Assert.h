#pragma once

#include <cstdio>
#include <cstdlib>

// Guards against programming errors, never against bad input: names the
// condition, the file and the function, then stops the process.
#define TSRO_ASSERT(cond)                                                      \
    do {                                                                       \
        if (!(cond)) {                                                         \
            std::fprintf(stderr, "Assertion failed: \"%s\" in %s, %s\n", #cond, \
                         __FILE__, __func__);                                  \
            std::abort();                                                      \
        }                                                                      \
    } while (0)
