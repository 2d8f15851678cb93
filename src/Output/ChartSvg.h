#pragma once

// A chart record drawn as inline SVG: bars, lines, areas and pies as
// vector shapes, and its title, legend and axis labels as text a reader can
// select, search and zoom, where a picture would blur or hide them.

#include <string>

struct CHART_INFO;

namespace output {
namespace chartsvg {

// The title a chart shows: its own, or the name of its only series when it
// asks for a title without giving one, as office suites show it.
std::wstring ShownTitle(const CHART_INFO& chart);

// One value axis: from low to high in steps of step (1, 2 or 5 times a
// power of ten), about at most `steps` steps; from zero unless told it may
// start elsewhere (a scatter chart's x axis).
struct Axis {
    double low = 0, high = 1, step = 1;
    int decimals = 0;
};
Axis ValueAxis(double least, double most, int steps, bool fromZero = true);

// How a format code shows a number: the few features a chart's labels use.
struct NumberShape {
    bool general = true, grouped = false, percent = false;
    int decimals = 0;
    std::wstring prefix, suffix;
};
NumberShape ShapeOf(const std::wstring& code);
// A value as the shape shows it, with at least `decimals` decimals (-1: the code's).
std::wstring FormatValue(double v, const NumberShape& shape, int decimals);

// A value as the axis labels it.
std::string AxisLabel(double v, int decimals);

// The chart in a width x height box (pixels) as one <svg> element; the
// element's attributes (class, style, aria) go in front of its content.
// Empty when there is nothing to draw.
std::string ChartSvg(const CHART_INFO& chart, double width, double height, const std::string& attributes);

}  // namespace chartsvg
}  // namespace output
