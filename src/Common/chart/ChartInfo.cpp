/*
 * Converts chart placement values into the pixel and fraction fields of CHART_INFO. Offsets are
 * scaled to fractions capped at 1. 64-bit positions and sizes are divided down and clamped to the
 * int16 range. CChart2003 scales a slide rectangle against the slide's size, rounding into a
 * 640-by-480 space.
 */
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "Common/chart/Chart.h"

// Each offset is divided by a fixed divisor and capped at 1.0, with no lower bound, so negative
// offsets stay negative; dx1 = 304800 gives 0.5.
void CHART_INFO::NormalizeOffset() {
    dx1 = std::min(dx1 / 609600.0, 1.0);
    dx2 = std::min(dx2 / 609600.0, 1.0);
    dy1 = std::min(dy1 / 190400.0, 1.0);
    dy2 = std::min(dy2 / 190400.0, 1.0);
}

// Each of the four fields matches when within 2 of the argument, inclusive; left 100 matches l
// from 98 to 102.
bool CHART_INFO::isInRange(int l, int t, int h, int w) const {
    auto near = [](int field, int v) { return v - 2 <= field && field <= v + 2; };
    return near(left, l) && near(top, t) && near(height, h) && near(width, w);
}

namespace {

// Division truncates toward zero, then the result saturates at the int16 limits instead of
// wrapping; 127700 gives 10.
std::int16_t toPixels(std::int64_t emu) {
    const std::int64_t v = emu / 12770;
    return static_cast<std::int16_t>(std::max<std::int64_t>(INT16_MIN, std::min<std::int64_t>(INT16_MAX, v)));
}

}  // namespace

void CHART_INFO::SetPowerPointPos(std::int64_t x, std::int64_t y) {
    left = toPixels(x);
    top = toPixels(y);
}

void CHART_INFO::SetPowerPointSize(std::int64_t cx, std::int64_t cy) {
    width = toPixels(cx);
    height = toPixels(cy);
}

// Rounds half up through floor(0.5 + x). A non-positive or NaN total yields 0. The clamp keeps the
// later int16 casts lossless. For example, v 480 of total 960 gives 320.
int CChart2003::scaledX(double v, double total) {
    if (!(total > 0)) return 0;
    const double r = std::floor(0.5 + v / total * 640.0);
    return static_cast<int>(std::max(-32768.0, std::min(32767.0, r)));
}

int CChart2003::scaledY(double v, double total) {
    if (!(total > 0)) return 0;
    const double r = std::floor(0.5 + v / total * 480.0);
    return static_cast<int>(std::max(-32768.0, std::min(32767.0, r)));
}

void CChart2003::addSizeAndPosition(CHART_INFO& chart, const PSR_GRectAtom& rect, int slideWidth, int slideHeight) {
    chart.absolutePosition = true;
    chart.left = static_cast<std::int16_t>(scaledX(rect.left, slideWidth));
    chart.top = static_cast<std::int16_t>(scaledY(rect.top, slideHeight));
    chart.width = static_cast<std::int16_t>(scaledX(static_cast<double>(rect.right) - rect.left, slideWidth));
    chart.height = static_cast<std::int16_t>(scaledY(static_cast<double>(rect.bottom) - rect.top, slideHeight));
}
