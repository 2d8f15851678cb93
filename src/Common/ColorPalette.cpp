#include "Common/ColorPalette.h"

#include <cmath>

namespace {

const ColorPalette::RGB kAccents[6] = {{79, 129, 189}, {192, 80, 77}, {155, 187, 89},
                                       {128, 100, 162}, {75, 172, 198}, {247, 150, 70}};

}  // namespace

double ColorModelConverter::max(const ColorPalette::RGB& c) {
    return std::fmax(c.r, std::fmax(c.g, c.b));
}

double ColorModelConverter::min(const ColorPalette::RGB& c) {
    return std::fmin(c.r, std::fmin(c.g, c.b));
}

ColorPalette::HSL ColorModelConverter::RGB2HSL(const ColorPalette::RGB& c) {
    const double hi = max(c), lo = min(c), d = hi - lo;
    ColorPalette::HSL out;
    out.l = (hi + lo) / 2.0 / 255.0;
    if (d == 0) {
        out.s = 0;
        out.h = -0.125 * 60.0;
        return out;
    }
    out.s = d / (1.0 - std::fabs(2.0 * out.l - 1.0)) / 255.0;
    double h;
    if (hi == c.r) h = std::fmod((static_cast<double>(c.g) - c.b) / d, 6.0);
    else if (hi == c.g) h = (static_cast<double>(c.b) - c.r) / d + 2.0;
    else h = (static_cast<double>(c.r) - c.g) / d + 4.0;
    out.h = 60.0 * h;
    return out;
}

ColorPalette::RGB ColorModelConverter::HSL2RGB(const ColorPalette::HSL& hsl) {
    const double c = (1.0 - std::fabs(2.0 * hsl.l - 1.0)) * hsl.s;
    const double x = c * (1.0 - std::fabs(std::fmod(hsl.h / 60.0, 2.0) - 1.0));
    const double m = hsl.l - c / 2.0;
    double r = 0, g = 0, b = 0;
    if (hsl.h >= 0 && hsl.h < 60) { r = c; g = x; }
    else if (hsl.h >= 60 && hsl.h < 120) { r = x; g = c; }
    else if (hsl.h >= 120 && hsl.h < 180) { g = c; b = x; }
    else if (hsl.h >= 180 && hsl.h < 240) { g = x; b = c; }
    else if (hsl.h >= 240 && hsl.h < 300) { r = x; b = c; }
    else if (hsl.h >= 300 && hsl.h < 360) { r = c; b = x; }
    auto channel = [m](double v) {
        double scaled = std::floor(0.5 + 255.0 * (v + m));
        if (scaled < 0) scaled = 0;
        if (scaled > 255) scaled = 255;  // brightened colours stay colours
        return static_cast<unsigned char>(scaled);
    };
    return ColorPalette::RGB{channel(r), channel(g), channel(b)};
}

double ColorPalette::calculateBrightnessCoefficient(const HSL& hsl, unsigned int round, unsigned int count) {
    static const double kDark[6] = {1.0, 1.05, 1.15, 1.25, 1.35, 1.5};
    static const double kLight[6] = {0.5, 0.65, 0.75, 0.85, 0.95, 1.0};
    static const double kMiddle[6] = {0.5, 0.75, 1.0, 1.4, 1.6, 1.8};
    const long k = static_cast<long>((round + 2) % 6) - static_cast<long>(count / 12);
    const double* table = kMiddle;
    double fallback = 1.8;
    if (hsl.l <= 0.25) {
        table = kDark;
        fallback = 1.5;
    } else if (hsl.l > 0.75) {
        table = kLight;
        fallback = 1.0;
    }
    return (k >= 0 && k <= 5) ? table[k] : fallback;
}

ColorPalette::ColorPalette(unsigned int count) {
    m_colors.reserve(count);
    for (unsigned int i = 0; i < count; ++i) {
        HSL hsl = ColorModelConverter::RGB2HSL(kAccents[i % 6]);
        hsl.l *= calculateBrightnessCoefficient(hsl, i / 6, count);
        const RGB rgb = ColorModelConverter::HSL2RGB(hsl);
        m_colors.push_back(RGB2Long(rgb.r, rgb.g, rgb.b));
    }
}
