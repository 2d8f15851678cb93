#pragma once

// Marks the few symbols the shared library exports; everything else is hidden.
#if defined(__GNUC__)
#  define TSRO_EXPORTED __attribute__((visibility("default")))
#else
#  define TSRO_EXPORTED
#endif
