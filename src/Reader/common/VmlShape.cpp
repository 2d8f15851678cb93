/*
 * Turns legacy VML shape markup into the shared drawing model. Small parsers read VML's colours,
 * lengths, fractions and style properties. VmlLook builds a ShapeLook from an element's
 * attributes, falling back on its shape type; VmlFillChild and VmlStrokeChild then refine that
 * look from fill and stroke children, so they must run after it. VmlPath translates a VML path
 * string into a GeometryDef, which VmlLook uses for polylines and custom outlines.
 */
#include "Reader/common/VmlShape.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "Common/drawing/ShapeTypes.h"
#include "Reader/common/XmlEvents.h"

namespace reader {
namespace common {

using ::common::drawing::Fill;
using ::common::drawing::GeometryDef;
using ::common::drawing::Line;
using ::common::drawing::LineEnd;

namespace {

// Reads one number and moves p past it only on success; infinity and NaN count as unreadable.
bool number(const char*& p, double& out) {
    char* end = nullptr;
    out = std::strtod(p, &end);
    if (end == p || !std::isfinite(out)) return false;
    p = end;
    return true;
}

LineEnd arrow(const char* kind, const char* width, const char* length) {
    LineEnd end;
    if (kind == nullptr) return end;
    const std::string k(kind);
    // An unknown arrow name gives no arrow end.
    end.kind = k == "block" ? LineEnd::eTriangle
               : k == "classic" ? LineEnd::eStealth
               : k == "open" ? LineEnd::eArrow
               : k == "oval" ? LineEnd::eOval
               : k == "diamond" ? LineEnd::eDiamond
                                : LineEnd::eNone;
    // Sizes 0, 1 and 2 are small, medium and large: "narrow" and "short" give 0, "wide..." and
    // "long" give 2, anything else or an absent value gives 1.
    auto size = [](const char* v) { return v == nullptr ? 1 : std::strcmp(v, "narrow") == 0 || std::strcmp(v, "short") == 0 ? 0 : std::strncmp(v, "wide", 4) == 0 || std::strcmp(v, "long") == 0 ? 2 : 1; };
    end.width = size(width);
    end.length = size(length);
    return end;
}

// Only "f", "false" and "0" mean false; any other non-empty text, such as "t" or "true", means
// true.
bool flagValue(const char* v, bool fallback) {
    if (v == nullptr || *v == '\0') return fallback;
    return !(std::strcmp(v, "f") == 0 || std::strcmp(v, "false") == 0 || std::strcmp(v, "0") == 0);
}

}  // namespace

bool VmlColor(const char* text, unsigned& rgb) {
    if (text == nullptr) return false;
    while (*text == ' ') ++text;
    if (*text == '#') {
        const char* h = text + 1;
        std::size_t n = 0;
        while (std::isxdigit(static_cast<unsigned char>(h[n]))) ++n;
        // Only the hex digits right after '#' are read, and their count must be 6 or 3.
        const unsigned v = static_cast<unsigned>(std::strtoul(std::string(h, n).c_str(), nullptr, 16));
        // With three digits each one doubles: "#F80" gives 0xFF8800; any other count is
        // unreadable.
        if (n == 6) rgb = v;
        else if (n == 3) rgb = ((v >> 8) & 0xF) * 0x110000 + ((v >> 4) & 0xF) * 0x1100 + (v & 0xF) * 0x11;
        else return false;
        return true;
    }
    static const struct {
        const char* name;
        unsigned rgb;
    } kNames[] = {{"black", 0x000000}, {"white", 0xFFFFFF}, {"red", 0xFF0000},   {"green", 0x008000},  {"lime", 0x00FF00},
                  {"blue", 0x0000FF},  {"yellow", 0xFFFF00}, {"silver", 0xC0C0C0}, {"gray", 0x808080},  {"grey", 0x808080},
                  {"maroon", 0x800000}, {"purple", 0x800080}, {"fuchsia", 0xFF00FF}, {"olive", 0x808000}, {"navy", 0x000080},
                  {"teal", 0x008080},  {"aqua", 0x00FFFF},   {"orange", 0xFFA500}};
    std::string word;
    // The word is the leading letters only, lower-cased, so "Black [8]" matches "black".
    for (const char* c = text; std::isalpha(static_cast<unsigned char>(*c)); ++c) word += static_cast<char>(std::tolower(*c));
    for (const auto& n : kNames)
        if (word == n.name) {
            rgb = n.rgb;
            return true;
        }
    return false;
}

double VmlLength(const char* text, double fallback, bool emuBare) {
    if (text == nullptr) return fallback;
    const char* p = text;
    double v = 0;
    if (!number(p, v)) return fallback;
    // The unit must follow the number directly: "12pt" gives 12, "1in" 72, "2.54cm" 72, "4px" 3.
    if (std::strncmp(p, "pt", 2) == 0) return v;
    if (std::strncmp(p, "in", 2) == 0) return v * 72;
    if (std::strncmp(p, "cm", 2) == 0) return v * 72 / 2.54;
    if (std::strncmp(p, "mm", 2) == 0) return v * 72 / 25.4;
    if (std::strncmp(p, "px", 2) == 0) return v * 0.75;
    // With emuBare, a bare number is EMU at 12700 per point, so "12700" gives 1; otherwise, and
    // for unknown units, the number is returned as it stands.
    if (std::strncmp(p, "emu", 3) == 0 || (emuBare && *p == '\0')) return v / 12700.0;
    return v;
}

std::string VmlStyleValue(const char* style, const char* property) {
    if (style == nullptr) return std::string();
    const std::size_t n = std::strlen(property);
    // Entries split on ';'. The name is matched exactly after trimming spaces, and only the
    // value's leading spaces are trimmed: "left : 3pt ;top:4pt" with "left" gives "3pt ". A colon
    // past the next ';' means the entry has no value.
    for (const char* p = style; *p != '\0';) {
        while (*p == ' ' || *p == ';') ++p;
        const char* colon = std::strchr(p, ':');
        const char* end = std::strchr(p, ';');
        if (end == nullptr) end = p + std::strlen(p);
        if (colon != nullptr && colon < end) {
            const char* nameEnd = colon;
            while (nameEnd > p && nameEnd[-1] == ' ') --nameEnd;
            if (static_cast<std::size_t>(nameEnd - p) == n && std::strncmp(p, property, n) == 0) {
                const char* v = colon + 1;
                while (*v == ' ') ++v;
                return std::string(v, end);
            }
        }
        p = end;
    }
    return std::string();
}

double VmlFraction(const char* text, double fallback) {
    if (text == nullptr) return fallback;
    const char* p = text;
    double v = 0;
    if (!number(p, v)) return fallback;
    // A trailing 'f' counts in 1/65536 units, so "32768f" gives 0.5; "50%" also gives 0.5; a bare
    // number is the fraction itself.
    if (*p == 'f') return v / 65536.0;
    if (*p == '%') return v / 100.0;
    return v;
}

::common::drawing::ShapeLook VmlLook(const char* element, const char** a, const VmlShapeType* type) {
    ::common::drawing::ShapeLook look;
    const std::string kind(element);
    bool truncated = false;
    if (kind == "rect") {
        look.preset = "rect";
    } else if (kind == "roundrect") {
        look.preset = "roundRect";
        // arcsize defaults to 0.2 and scales to the preset's 0..50000 range, so 0.2 gives 10000.
        look.adjusts.emplace_back("adj", std::max(0.0, std::min(50000.0, VmlFraction(XmlAttribute(a, "arcsize"), 0.2) * 50000)));
    } else if (kind == "oval") {
        look.preset = "ellipse";
    } else if (kind == "line") {
        look.preset = "line";
    } else if (kind == "polyline") {
        // "x1,y1 x2,y2 ...": an open line through the points, in points.
        const char* p = XmlAttribute(a, "points");
        std::string path = "m";
        double v = 0;
        int count = 0;
        // Each number becomes hundredths, rounded: "1,2 3,4" turns into "m100,200l300,400e". At
        // most 20000 numbers are read, and letters after a number (its unit) are skipped.
        for (const char* c = p; c != nullptr && *c != '\0' && count < 20000;) {
            while (*c == ' ' || *c == ',') ++c;
            const char* before = c;
            if (!number(c, v)) break;
            (void)before;
            path += (count == 2 ? "l" : (count > 0 ? "," : "")) + std::to_string(static_cast<long long>(std::lround(v * 100)));
            ++count;
            while (*c != '\0' && std::isalpha(static_cast<unsigned char>(*c))) ++c;  // units
        }
        // At least two points are needed; width and height 0 make VmlPath fit the points' own
        // bounding box.
        look.custom = count >= 4 ? VmlPath(path + "e", 0, 0, truncated) : nullptr;
    } else {
        const char* spt = XmlAttribute(a, "spt");
        // The element's o:spt wins over the shape type's; with neither the type is 0.
        const unsigned shapeType = spt != nullptr ? static_cast<unsigned>(std::strtoul(spt, nullptr, 10)) : type != nullptr ? type->spt : 0;
        const char* preset = ::common::drawing::PresetOfMsoShapeType(shapeType);
        std::string path = XmlAttribute(a, "path") != nullptr ? XmlAttribute(a, "path") : type != nullptr ? type->path : std::string();
        std::string size = XmlAttribute(a, "coordsize") != nullptr ? XmlAttribute(a, "coordsize") : type != nullptr ? type->coordsize : std::string();
        // A preset found for the type is used when the type is nonzero or there is no outline;
        // otherwise the outline is traced.
        if (preset != nullptr && (shapeType != 0 || path.empty())) {
            look.preset = preset;
        } else if (!path.empty()) {
            const char* s = size.c_str();
            double w = 21600, h = 21600;
            // coordsize defaults to 21600 by 21600, and the height is read only after a comma, so
            // "1000" alone gives 1000 by 21600.
            if (!size.empty() && number(s, w) && *s == ',') ++s, number(s, h);
            look.custom = VmlPath(path, w, h, truncated);
        }
        // When neither a preset nor a traced path results, the shape falls back to a rectangle.
        if (look.preset.empty() && !look.custom) look.preset = "rect";
    }

    unsigned rgb = 0;
    // Fill is on by default except for lines and polylines; an unreadable fillcolor gives white.
    if (flagValue(XmlAttribute(a, "filled"), kind != "line" && kind != "polyline")) {
        look.fill = Fill::Solid(VmlColor(XmlAttribute(a, "fillcolor"), rgb) ? rgb : 0xFFFFFF);
    }
    Line& line = look.line;
    line.visible = flagValue(XmlAttribute(a, "stroked"), true);
    line.color = VmlColor(XmlAttribute(a, "strokecolor"), rgb) ? rgb : 0;
    // strokeweight defaults to 0.75 pt, a bare number is read as EMU, and the result is kept to
    // 0..1000.
    line.width = std::max(0.0, std::min(1000.0, VmlLength(XmlAttribute(a, "strokeweight"), 0.75, true)));
    return look;
}

void VmlFillChild(const char** a, ::common::drawing::ShapeLook& look) {
    // on="f" removes the fill entirely, whatever the shape set.
    if (!flagValue(XmlAttribute(a, "on"), true)) {
        look.fill = Fill();
        return;
    }
    unsigned rgb = 0;
    // A colour makes the fill solid but keeps the alpha it had.
    if (VmlColor(XmlAttribute(a, "color"), rgb)) look.fill = Fill::Solid(rgb, look.fill.alpha);
    // Without a fill from the shape or this child, opacity and gradients are ignored.
    if (look.fill.kind == Fill::eNone) return;
    look.fill.alpha = std::max(0.0, std::min(1.0, VmlFraction(XmlAttribute(a, "opacity"), look.fill.alpha)));
    const char* type = XmlAttribute(a, "type");
    unsigned second = 0xFFFFFF;
    if (type != nullptr && (std::strcmp(type, "gradient") == 0 || std::strcmp(type, "gradientRadial") == 0)) {
        // color2 defaults to white when absent or unreadable; opacity2 defaults to the first
        // stop's alpha.
        VmlColor(XmlAttribute(a, "color2"), second);
        const double alpha2 = std::max(0.0, std::min(1.0, VmlFraction(XmlAttribute(a, "opacity2"), look.fill.alpha)));
        Fill f;
        f.kind = Fill::eGradient;
        f.stops = {{0, look.fill.color, look.fill.alpha}, {1, second, alpha2}};
        if (std::strcmp(type, "gradient") == 0) {
            // The angle turns counter-clockwise from bottom to top.
            const double angle = VmlFraction(XmlAttribute(a, "angle"), 0);
            // Angle 0 gives 270 and 90 gives 180; adding 720 keeps fmod's argument non-negative
            // for angles up to 990.
            f.angle = std::fmod(270 - angle + 720, 360.0);
            f.gradient = Fill::eLinear;
        } else {
            f.gradient = Fill::eCircle;
        }
        look.fill = f;
    }
}

void VmlStrokeChild(const char** a, ::common::drawing::ShapeLook& look) {
    Line& line = look.line;
    // Each attribute overrides only when present and readable, so the shape's own stroke settings
    // stay otherwise.
    line.visible = flagValue(XmlAttribute(a, "on"), line.visible);
    unsigned rgb = 0;
    if (VmlColor(XmlAttribute(a, "color"), rgb)) line.color = rgb;
    line.width = std::max(0.0, std::min(1000.0, VmlLength(XmlAttribute(a, "weight"), line.width, true)));
    line.alpha = std::max(0.0, std::min(1.0, VmlFraction(XmlAttribute(a, "opacity"), line.alpha)));
    if (const char* dash = XmlAttribute(a, "dashstyle")) {
        const std::string d(dash);
        // Unknown dash names give a solid line.
        line.dash = d == "dash" || d == "shortdash" ? Line::eDash
                    : d == "dot" || d == "shortdot" || d == "1 1" ? Line::eSysDot
                    : d == "dashdot" || d == "shortdashdot" ? Line::eDashDot
                    : d == "longdash" ? Line::eLongDash
                    : d == "longdashdot" ? Line::eLongDashDot
                    : d == "longdashdotdot" || d == "shortdashdotdot" ? Line::eLongDashDotDot
                                                                    : Line::eSolid;
    }
    // Arrow ends change only when named; width and length then default to medium.
    if (XmlAttribute(a, "startarrow") != nullptr)
        line.head = arrow(XmlAttribute(a, "startarrow"), XmlAttribute(a, "startarrowwidth"), XmlAttribute(a, "startarrowlength"));
    if (XmlAttribute(a, "endarrow") != nullptr)
        line.tail = arrow(XmlAttribute(a, "endarrow"), XmlAttribute(a, "endarrowwidth"), XmlAttribute(a, "endarrowlength"));
}

std::shared_ptr<GeometryDef> VmlPath(const std::string& path, double width, double height, bool& truncated) {
    // Formulas are not evaluated, so such a path gives no geometry.
    if (path.find('@') != std::string::npos) return nullptr;  // formulas of the shape's own
    GeometryDef::Path out;
    out.w = width > 0 ? width : 0;
    out.h = height > 0 ? height : 0;
    const char* p = path.c_str();
    char command = 0;
    double x = 0, y = 0;        // the current point, for relative commands
    // The bounding box of every emitted point: even-indexed arguments are x, odd ones y.
    double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
    std::size_t commands = 0;
    auto emit = [&](char kind, std::initializer_list<double> values) {
        // Past kMaxTracedCommands, truncated is set and tracing stops, keeping what was emitted so
        // far.
        if (++commands > ::common::drawing::kMaxTracedCommands) {
            truncated = true;
            return false;
        }
        GeometryDef::Command c;
        c.kind = kind;
        bool odd = false;
        for (double v : values) {
            c.args.push_back(std::to_string(v));
            (odd ? minY : minX) = std::min(odd ? minY : minX, v);
            (odd ? maxY : maxX) = std::max(odd ? maxY : maxX, v);
            odd = !odd;
        }
        out.commands.push_back(std::move(c));
        return true;
    };
    // Numbers after a command; an empty one between commas counts 0.
    auto next = [&](double& v) {
        while (*p == ' ') ++p;
        // A comma followed by another comma, a letter or the end stands for 0: "l,,5" gives the
        // point (0,5).
        if (*p == ',') {
            ++p;
            while (*p == ' ') ++p;
            if (*p == ',' || std::isalpha(static_cast<unsigned char>(*p)) || *p == '\0') {
                v = 0;
                return true;
            }
        }
        return number(p, v);
    };
    while (*p != '\0') {
        // Commas belong to the numbers: ",," is a 0.
        while (*p == ' ') ++p;
        if (*p == '\0') break;
        if (std::isalpha(static_cast<unsigned char>(*p))) {
            // nf and ns carry no coordinates and are skipped.
            if (std::strncmp(p, "nf", 2) == 0 || std::strncmp(p, "ns", 2) == 0) {
                p += 2;
                continue;
            }
            if (std::strncmp(p, "qx", 2) == 0 || std::strncmp(p, "qy", 2) == 0 || std::strncmp(p, "wa", 2) == 0 ||
                std::strncmp(p, "wr", 2) == 0 || std::strncmp(p, "at", 2) == 0 || std::strncmp(p, "ar", 2) == 0)
                return nullptr;  // quadrants and arcs: not drawn here
            // The letter becomes the current command, and numbers after its arguments repeat it:
            // "l10,0,10,10" draws two lines.
            command = *p++;
            // 'x' closes the subpath; 'e' emits nothing.
            if (command == 'x') {
                if (!emit('z', {})) break;
                continue;
            }
            if (command == 'e') continue;
        }
        double a[6];
        // c and v take three points, and m, l, t and r take one; other commands are not traced.
        const int needs = command == 'c' || command == 'v' ? 6 : command == 'm' || command == 'l' || command == 't' || command == 'r' ? 2 : 0;
        // What cannot be read is stepped over, never the path's end.
        if (needs == 0) {
            if (*p != '\0') ++p;
            continue;
        }
        int got = 0;
        while (got < needs && next(a[got])) ++got;
        if (got < needs) {
            // When no argument was read at all, one character is stepped over so the loop always
            // advances.
            if (got == 0 && *p != '\0') ++p;
            continue;
        }
        const bool relative = command == 't' || command == 'r' || command == 'v';
        // t, r and v are offsets from the current point: after "m10,10", "r5,0" gives a line to
        // 15,10.
        if (relative)
            for (int i = 0; i < needs; ++i) a[i] += i % 2 == 0 ? x : y;
        bool ok = true;
        if (command == 'm' || command == 't') ok = emit('m', {a[0], a[1]});
        else if (command == 'l' || command == 'r') ok = emit('l', {a[0], a[1]});
        else ok = emit('c', {a[0], a[1], a[2], a[3], a[4], a[5]});
        if (!ok) break;
        // The current point becomes the last pair, which for a curve is its end point.
        x = a[needs - 2], y = a[needs - 1];
    }
    if (out.commands.empty()) return nullptr;
    // Without a coordinate size the points are their own space.
    if (out.w <= 0 || out.h <= 0) {
        // Points shift so the box starts at 0,0, and its size, at least 1 each way, becomes the
        // space: x 10..30 with y fixed at 5 gives a 20 by 1 space.
        for (GeometryDef::Command& c : out.commands)
            for (std::size_t i = 0; i < c.args.size(); ++i)
                c.args[i] = std::to_string(std::strtod(c.args[i].c_str(), nullptr) - (i % 2 == 0 ? minX : minY));
        out.w = std::max(1.0, maxX - minX), out.h = std::max(1.0, maxY - minY);
    }
    auto def = std::make_shared<GeometryDef>();
    def->paths.push_back(std::move(out));
    return def;
}

}  // namespace common
}  // namespace reader
