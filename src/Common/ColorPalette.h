#pragma once

#include <vector>

// Series colours for charts: the six accent colours, lighter or darker on
// each further round.
class ColorPalette {
public:
    struct RGB {
        unsigned char r, g, b;
    };
    struct HSL {
        double h, s, l;
    };

    explicit ColorPalette(unsigned int count);

    unsigned int getColor(unsigned int index) const { return index < m_colors.size() ? m_colors[index] : 0; }
    const unsigned int* getPalette() const { return m_colors.empty() ? nullptr : m_colors.data(); }
    unsigned int size() const { return static_cast<unsigned int>(m_colors.size()); }
    static unsigned int getBackgroundColor() { return RGB2Long(255, 255, 255); }

    static unsigned int RGB2Long(unsigned int r, unsigned int g, unsigned int b) {
        return (r & 0xFF) << 16 | (g & 0xFF) << 8 | (b & 0xFF);
    }
    static double calculateBrightnessCoefficient(const HSL& hsl, unsigned int round, unsigned int count);

private:
    std::vector<unsigned int> m_colors;
};

class ColorModelConverter {
public:
    static ColorPalette::HSL RGB2HSL(const ColorPalette::RGB& rgb);
    static ColorPalette::RGB HSL2RGB(const ColorPalette::HSL& hsl);
    static double max(const ColorPalette::RGB& rgb);
    static double min(const ColorPalette::RGB& rgb);
};
