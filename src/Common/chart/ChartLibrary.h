#pragma once

// The drawing libraries as the chart drawer reaches them; for the chart
// drawing sources only.

#define HAVE_LIBFREETYPE 1
#define GDC_LIB 1
extern "C" {
#include <gd.h>
#include <gdfonts.h>
#include <gdc.h>
#include <gdchart.h>
#include <gdcpie.h>
}
#undef MAX
#undef MIN
#undef ABS

namespace chartdraw {

// The drawing libraries (gdchart and libgd, with libgd's many image codecs)
// are loaded when the first chart is drawn: loading them with every
// conversion costs more than converting a small workbook.
struct ChartLibrary {
    decltype(&::GDC_out_graph) out_graph = nullptr;
    decltype(&::GDC_out_pie) out_pie = nullptr;
    decltype(&::GDC_destroy_image) destroy_image = nullptr;
    decltype(&::gdImageCreate) imageCreate = nullptr;
    decltype(&::gdImageColorAllocate) colorAllocate = nullptr;
    decltype(&::gdImageColorResolve) colorResolve = nullptr;
    decltype(&::gdImageCopy) copy = nullptr;
    decltype(&::gdImagePng) png = nullptr;
    decltype(&::gdImageCreateFromPng) fromPng = nullptr;
    decltype(&::gdImageDestroy) destroy = nullptr;
    decltype(&::gdImageFilledRectangle) filledRectangle = nullptr;
    decltype(&::gdImageRectangle) rectangle = nullptr;
    decltype(&::gdImageStringFT) stringFT = nullptr;
    decltype(&::gdImageString) string = nullptr;
    decltype(&::gdFontGetSmall) fontSmall = nullptr;
    bool ok = false;
};

const ChartLibrary& chartLibrary();

}  // namespace chartdraw
