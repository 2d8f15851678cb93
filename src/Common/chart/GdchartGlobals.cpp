// The drawing library leaves its settings for the program to define: this is
// the one place that does (every other unit sees them as extern).
#define HAVE_LIBFREETYPE 1
#undef GDC_LIB
#include <stdio.h>
// The shared drawing library looks them up in the program.
#pragma GCC visibility push(default)
extern "C" {
#include <gdc.h>
#include <gdchart.h>
#include <gdcpie.h>
}
#pragma GCC visibility pop
