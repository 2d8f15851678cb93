#pragma once

// Laying out what the drawing library leaves to the chart drawer: text
// sizes, the title, the legend, and the picture made of them.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "Common/chart/ChartLibrary.h"

namespace chartdraw {

struct Frame {
    int width, height;
};

// Text sizes in points: as a spreadsheet shows them on a chart of this size.
struct TextSizes {
    double axis, legend, title;
};
TextSizes textSizes(const Frame& f);

// The pixel size of a line of text at a size, for laying out.
struct Extent {
    int width, height;
};
Extent textExtent(const std::string& text, double points);
void drawText(gdImagePtr im, int x, int baseline, const std::string& text, double points, int colour);

// The height the title takes over the plot (0 without a title), and the
// title drawn there, line by line, centred over the whole picture.
int titleHeight(const std::string& title, const TextSizes& sizes);
void drawTitle(gdImagePtr im, int width, const std::string& title, const TextSizes& sizes);

// A legend: colour boxes and names, a name a line beside the plot, or in
// rows above or below it.
struct Legend {
    std::vector<std::string> names;
    std::vector<unsigned long> colors;
    std::vector<int> x, y;  // each entry's place in the legend
    int width = 0, height = 0, line = 16;
};
// Whether a legend at this position lies in rows.
bool across(std::uint8_t position);
Legend makeLegend(std::vector<std::string> names, const std::vector<unsigned long>& colors, const TextSizes& sizes, const Frame& f,
                  std::uint8_t position);
// The legend with its top left corner at x, y; what falls outside the
// picture is left out.
void drawLegend(gdImagePtr im, const Legend& l, int x, int y, const Frame& f, const TextSizes& sizes);

// The picture written to file: title on top, the drawing library's image at
// left, top, the legend (when there is one) at legendX, legendY.
bool compose(FILE* file, const Frame& f, gdImagePtr drawn, int left, int top, const std::string& title, const Legend* legend,
             int legendX, int legendY, const TextSizes& sizes);

}  // namespace chartdraw
