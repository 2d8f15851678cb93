/*
 * Resolves DrawingML colour elements to 0xRRGGBB integers and reads a theme's colours, fonts and
 * style lists. Theme::Read stores each colour-scheme slot by its local name. ColorResolver::Scheme
 * maps a scheme name through the colour map, or the default tx/bg pairs, to a theme slot. Choice
 * turns one colour element into a base colour and then applies its child modifiers in order,
 * working in 0..1 RGB and round-tripping through HSL where needed. Of, FillElement and Fill pick
 * the first child that yields a colour or fill kind. A negative result means no colour.
 */
#include "Reader/common/DrawingColors.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "Common/NumberParse.h"
#include "Reader/common/XmlShorthands.h"
#include "Reader/common/XmlValues.h"

namespace reader {
namespace common {

using namespace xml;

namespace {

struct Rgb {
    double r = 0, g = 0, b = 0;  // 0..1
};

// Every component goes through this before it is scaled to a byte, so out-of-range results from
// tint, offsets or gamma saturate instead of spilling into a neighbouring byte.
double clamp01(double v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }

// Example: 0x3399FF gives r=0.2, g=0.6, b=1.0.
Rgb fromInt(int c) {
    Rgb x;
    x.r = ((c >> 16) & 0xFF) / 255.0;
    x.g = ((c >> 8) & 0xFF) / 255.0;
    x.b = (c & 0xFF) / 255.0;
    return x;
}

int toInt(const Rgb& c) {
    // Rounds to the nearest byte: 0.5 gives floor(127.5+0.5)=128.
    auto byte = [](double v) { return static_cast<int>(std::floor(clamp01(v) * 255.0 + 0.5)); };
    return (byte(c.r) << 16) | (byte(c.g) << 8) | byte(c.b);
}

// Standard RGB to HSL, with h in 0..1. Pure red (1,0,0) gives mx=1, mn=0, l=0.5, s=1/(1+0)=1 and
// h=0. Greys take the early return with h=s=0.
void toHsl(const Rgb& c, double& h, double& s, double& l) {
    const double mx = std::max(c.r, std::max(c.g, c.b)), mn = std::min(c.r, std::min(c.g, c.b));
    l = (mx + mn) / 2;
    if (mx == mn) {
        h = s = 0;
        return;
    }
    const double d = mx - mn;
    s = l > 0.5 ? d / (2 - mx - mn) : d / (mx + mn);
    // The +6 when g<b keeps the hue of the red sector non-negative before the division by 6.
    if (mx == c.r) h = (c.g - c.b) / d + (c.g < c.b ? 6 : 0);
    else if (mx == c.g) h = (c.b - c.r) / d + 2;
    else h = (c.r - c.g) / d + 4;
    h /= 6;
}

// t is a hue shifted by a third and wrapped once into 0..1. The result rises over the first sixth,
// holds at q to one half, falls until two thirds and stays at p after that.
double hueToRgb(double p, double q, double t) {
    if (t < 0) t += 1;
    if (t > 1) t -= 1;
    if (t < 1.0 / 6) return p + (q - p) * 6 * t;
    if (t < 0.5) return q;
    if (t < 2.0 / 3) return p + (q - p) * (2.0 / 3 - t) * 6;
    return p;
}

Rgb fromHsl(double h, double s, double l) {
    // Wraps the hue into [0,1), so hueOff and comp can push it past 1 or below 0. For example, 1.2
    // becomes 0.2.
    h -= std::floor(h);
    s = clamp01(s);
    l = clamp01(l);
    Rgb c;
    if (s == 0) {
        c.r = c.g = c.b = l;
        return c;
    }
    // For h=0, s=1, l=0.5: q=1 and p=0, so r=hueToRgb(0,1,1/3)=1, g=0 and b=hueToRgb(0,1,2/3)=0,
    // which is pure red again.
    const double q = l < 0.5 ? l * (1 + s) : l + s - l * s, p = 2 * l - q;
    c.r = hueToRgb(p, q, h + 1.0 / 3);
    c.g = hueToRgb(p, q, h);
    c.b = hueToRgb(p, q, h - 1.0 / 3);
    return c;
}

int hexColor(const char* v) {
    if (v == nullptr) return -1;
    std::size_t n = std::strlen(v);
    // Only exactly six hex digits are accepted; "FFF" or "#FF0000" give -1.
    if (n != 6) return -1;
    for (std::size_t i = 0; i < n; ++i)
        if (!std::isxdigit(static_cast<unsigned char>(v[i]))) return -1;
    return static_cast<int>(std::strtoul(v, nullptr, 16) & 0xFFFFFF);
}

struct Preset {
    const char* name;
    int color;
};
// The preset names documents use in practice; others read as black.
const Preset kPresets[] = {
    {"black", 0x000000},     {"white", 0xFFFFFF},    {"red", 0xFF0000},       {"green", 0x008000},
    {"lime", 0x00FF00},      {"blue", 0x0000FF},     {"yellow", 0xFFFF00},    {"cyan", 0x00FFFF},
    {"aqua", 0x00FFFF},      {"magenta", 0xFF00FF},  {"fuchsia", 0xFF00FF},   {"gray", 0x808080},
    {"grey", 0x808080},      {"silver", 0xC0C0C0},   {"maroon", 0x800000},    {"navy", 0x000080},
    {"olive", 0x808000},     {"purple", 0x800080},   {"teal", 0x008080},      {"orange", 0xFFA500},
    {"darkBlue", 0x00008B},  {"darkRed", 0x8B0000},  {"darkGreen", 0x006400}, {"darkGray", 0xA9A9A9},
    {"lightGray", 0xD3D3D3}, {"ltGray", 0xD3D3D3},   {"dkGray", 0xA9A9A9},    {"brown", 0xA52A2A},
    {"pink", 0xFFC0CB},      {"gold", 0xFFD700},     {"indigo", 0x4B0082},    {"violet", 0xEE82EE},
};

// System colours by name when the element carries no last colour.
int systemColor(const std::string& name) {
    if (name == "window" || name == "highlightText" || name == "btnHighlight" || name == "3dLight") return 0xFFFFFF;
    if (name == "btnFace" || name == "menu" || name == "scrollBar") return 0xF0F0F0;
    if (name == "highlight") return 0x3399FF;
    if (name == "grayText" || name == "btnShadow") return 0xA0A0A0;
    return 0x000000;
}

}  // namespace


// Walks the siblings from dk1 onward and stores each under its local name. Slots whose colour does
// not resolve are left out.
Theme Theme::Read(DOMNode* root) {
    Theme t;
    DOMNode* elements = child(root, "themeElements");
    const ColorResolver plain;
    for (DOMNode* c = child(child(elements, "clrScheme"), "dk1"); c != nullptr; c = c->getNextSibling()) {
        const char* local = reader::common::localPart(c->nameUtf8());
        const int color = plain.Of(c);
        if (color >= 0) t.colors[local] = color;
    }
    DOMNode* fonts = child(elements, "fontScheme");
    t.majorFont = wattr(child(child(fonts, "majorFont"), "latin"), "typeface");
    t.minorFont = wattr(child(child(fonts, "minorFont"), "latin"), "typeface");
    DOMNode* formats = child(elements, "fmtScheme");
    auto list = [](DOMNode* parent, std::vector<DOMNode*>& out) {
        for (DOMNode* c = parent != nullptr ? parent->getFirstChild() : nullptr; c != nullptr; c = c->getNextSibling())
            out.push_back(c);
    };
    list(child(formats, "fillStyleLst"), t.fillStyles);
    list(child(formats, "lnStyleLst"), t.lineStyles);
    list(child(formats, "bgFillStyleLst"), t.backgroundFills);
    return t;
}

namespace {

// Style indices are 1-based: 1 selects list[0]. Zero, negative or too large indices give null.
DOMNode* entry(const std::vector<DOMNode*>& list, double idx) {
    return idx >= 1 && idx <= list.size() ? list[static_cast<std::size_t>(idx) - 1] : nullptr;
}

}  // namespace

// Indices from 1001 up select background fills, so 1002 is the second entry of backgroundFills.
DOMNode* Theme::FillStyle(double idx) const { return idx >= 1001 ? entry(backgroundFills, idx - 1000) : entry(fillStyles, idx); }

DOMNode* Theme::LineStyle(double idx) const { return entry(lineStyles, idx); }

// Starts from base and overrides each attribute by its local name, reading the value by its
// qualified name. Namespace declarations are skipped.
std::map<std::string, std::string> ColorResolver::ReadColorMap(DOMNode* clrMap, const std::map<std::string, std::string>& base) {
    std::map<std::string, std::string> out = base;
    if (clrMap == nullptr) return out;
    expatc::DOMNamedNodeMap* attrs = clrMap->getAttributes();
    for (unsigned i = 0; i < attrs->getLength(); ++i) {
        const std::string name = ::common::tools::WideToUtf8(attrs->getItemLocalName(i));
        const char* value = attrs->findUtf8(::common::tools::WideToUtf8(attrs->getItemName(i)).c_str());
        if (value != nullptr && name.find("xmlns") == std::string::npos) out[name] = value;
    }
    return out;
}

int ColorResolver::Scheme(const std::string& name) const {
    std::string slot = name;
    const std::map<std::string, std::string>::const_iterator mapped = m_map.find(name);
    // A colour map entry wins. Without one, tx1, bg1, tx2 and bg2 fall back to dk1, lt1, dk2 and
    // lt2, and any other name is used as the slot itself.
    if (mapped != m_map.end()) slot = mapped->second;
    else if (name == "tx1") slot = "dk1";  // the usual map when a master gives none
    else if (name == "bg1") slot = "lt1";
    else if (name == "tx2") slot = "dk2";
    else if (name == "bg2") slot = "lt2";
    if (m_theme == nullptr) return -1;
    const std::map<std::string, int>::const_iterator it = m_theme->colors.find(slot);
    return it != m_theme->colors.end() ? it->second : -1;
}

int ColorResolver::Choice(DOMNode* e, int phClr, double* alpha) const {
    // alpha is reset on each call, so it reflects only the element that was resolved.
    if (alpha != nullptr) *alpha = 1;
    if (e == nullptr) return -1;
    int base = -1;
    if (is(e, "srgbClr")) {
        base = hexColor(attr(e, "val"));
    } else if (is(e, "schemeClr")) {
        const std::string name = sattr(e, "val");
        // phClr takes the placeholder colour passed in by the caller, which is -1 unless one is
        // given.
        base = name == "phClr" ? phClr : Scheme(name);
    } else if (is(e, "sysClr")) {
        base = hexColor(attr(e, "lastClr"));
        if (base < 0) base = systemColor(sattr(e, "val"));
    } else if (is(e, "prstClr")) {
        const std::string name = sattr(e, "val");
        // An unknown preset name stays 0, that is black.
        base = 0;
        for (const Preset& p : kPresets)
            if (name == p.name) base = p.color;
    } else if (is(e, "scrgbClr")) {
        // Linear components: back to sRGB.
        auto gamma = [](double v) { v = clamp01(v); return v <= 0.0031308 ? v * 12.92 : 1.055 * std::pow(v, 1 / 2.4) - 0.055; };
        Rgb c;
        c.r = gamma(AttrPercent(e, "r", 0));
        c.g = gamma(AttrPercent(e, "g", 0));
        c.b = gamma(AttrPercent(e, "b", 0));
        base = toInt(c);
    } else if (is(e, "hslClr")) {
        // Hue arrives in 60000ths of a degree, so dividing by 21600000 maps a full turn to 1.
        base = toInt(fromHsl(dattr(e, "hue", 0) / 21600000.0, AttrPercent(e, "sat", 0), AttrPercent(e, "lum", 0)));
    } else {
        return -1;
    }
    if (base < 0) return -1;
    Rgb c = fromInt(base);
    // Modifiers apply in document order, each to the result of the previous one.
    for (DOMNode* m = e->getFirstChild(); m != nullptr; m = m->getNextSibling()) {
        const char* name = reader::common::localPart(m->nameUtf8());
        // v is the modifier's val read through AttrPercent, 1 when absent. For example, tint with
        // v=0.4 takes a component of 0.5 to 0.2+0.6=0.8, and shade with 0.4 takes it to 0.2.
        const double v = AttrPercent(m, "val", 1);
        double h = 0, s = 0, l = 0;
        if (std::strcmp(name, "tint") == 0) {
            // A tint of t keeps t of the colour and mixes in white.
            c.r = c.r * v + (1 - v), c.g = c.g * v + (1 - v), c.b = c.b * v + (1 - v);
        } else if (std::strcmp(name, "shade") == 0) {
            c.r *= v, c.g *= v, c.b *= v;
        } else if (std::strcmp(name, "lumMod") == 0 || std::strcmp(name, "lumOff") == 0 ||
                   std::strcmp(name, "satMod") == 0 || std::strcmp(name, "satOff") == 0 ||
                   std::strcmp(name, "hueOff") == 0 || std::strcmp(name, "hueMod") == 0 || std::strcmp(name, "comp") == 0) {
            // Each HSL modifier converts the colour afresh. lumMod 0.75 on l=0.5 gives l=0.375,
            // and s and l are clamped before converting back.
            toHsl(c, h, s, l);
            if (std::strcmp(name, "lumMod") == 0) l *= v;
            else if (std::strcmp(name, "lumOff") == 0) l += AttrPercent(m, "val", 0);
            else if (std::strcmp(name, "satMod") == 0) s *= v;
            else if (std::strcmp(name, "satOff") == 0) s += AttrPercent(m, "val", 0);
            else if (std::strcmp(name, "hueMod") == 0) h *= v;
            else if (std::strcmp(name, "hueOff") == 0) h += dattr(m, "val", 0) / 21600000.0;
            else h += 0.5;
            c = fromHsl(h, clamp01(s), clamp01(l));
        } else if (std::strcmp(name, "inv") == 0) {
            c.r = 1 - c.r, c.g = 1 - c.g, c.b = 1 - c.b;
        } else if (std::strcmp(name, "gray") == 0) {
            // Grey uses the 0.3/0.59/0.11 luma weights, so white stays white.
            c.r = c.g = c.b = 0.3 * c.r + 0.59 * c.g + 0.11 * c.b;
        } else if (std::strcmp(name, "alpha") == 0 && alpha != nullptr) {
            *alpha = clamp01(v);
        }
    }
    return toInt(c);
}

int ColorResolver::Of(DOMNode* node, int phClr, double* alpha) const {
    // Returns the first child that resolves, and -1 when no child does.
    for (DOMNode* c = node != nullptr ? node->getFirstChild() : nullptr; c != nullptr; c = c->getNextSibling()) {
        const int color = Choice(c, phClr, alpha);
        if (color >= 0) return color;
    }
    return -1;
}

ColorResolver::FillKind ColorResolver::FillElement(DOMNode* c, int& color, int phClr, double* alpha) const {
    color = -1;
    if (c == nullptr) return eFillUnset;
    if (is(c, "noFill")) return eFillNone;
    DOMNode* holder = nullptr;
    // A gradient takes the colour of its first gs stop, and a pattern takes its foreground colour.
    // A picture fill reports its kind without a colour.
    if (is(c, "solidFill")) holder = c;
    else if (is(c, "gradFill")) holder = child(child(c, "gsLst"), "gs");
    else if (is(c, "pattFill")) holder = child(c, "fgClr");
    else if (is(c, "blipFill")) return eFillPicture;
    else return eFillUnset;
    color = Of(holder, phClr, alpha);
    // A colour that names nothing says nothing: the inherited one holds.
    return color >= 0 ? eFillColor : eFillUnset;
}

ColorResolver::FillKind ColorResolver::Fill(DOMNode* properties, int& color, int phClr, double* alpha) const {
    color = -1;
    // The first child that sets a fill decides. Children that say nothing, such as unknown
    // elements, are passed over.
    for (DOMNode* c = properties != nullptr ? properties->getFirstChild() : nullptr; c != nullptr; c = c->getNextSibling()) {
        const FillKind kind = FillElement(c, color, phClr, alpha);
        if (kind != eFillUnset) return kind;
    }
    return eFillUnset;
}

std::wstring ColorResolver::Face(const std::wstring& typeface) const {
    // Only the "+mj-" and "+mn-" prefixes map to the theme's major and minor fonts; any other
    // typeface, or any typeface when there is no theme, is returned unchanged.
    if (m_theme != nullptr && typeface.size() >= 4 && typeface[0] == L'+') {
        if (typeface.compare(0, 4, L"+mj-") == 0) return m_theme->majorFont;
        if (typeface.compare(0, 4, L"+mn-") == 0) return m_theme->minorFont;
    }
    return typeface;
}

}  // namespace common
}  // namespace reader
