/*
 * Turns a shape's drawing-format property table into the common drawing model's look: geometry,
 * fill, line with arrowheads, shadow, picture adjustments and preset adjust values. ReadLook is
 * the whole-shape entry. It tries ReadFreeform for shapes of type 0 or with no known preset, and
 * otherwise takes the preset and AdjustsOf. It then calls ReadFill unless the look is a line, and
 * reads the line and the shadow. Small helpers read one value with a fallback, 16.16 fixed
 * fractions, paired use/value booleans and array properties. Every stored colour passes through
 * resolve, which defers to the family's resolver in LookDefaults when there is one.
 */
#include "Reader/common/Mso/EscherLook.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "Common/drawing/ShapeTypes.h"

namespace reader {
namespace escher {

using ::common::drawing::Fill;
using ::common::drawing::GeometryDef;
using ::common::drawing::Line;
using ::common::drawing::LineEnd;

namespace {

// Property numbers of the drawing format.
enum : unsigned {
    kRotation = 4,
    kCropTop = 256, kCropBottom = 257, kCropLeft = 258, kCropRight = 259, kPictureTransparent = 263, kPictureContrast = 264,
    kPictureBrightness = 265, kPictureBooleans = 319,
    kGeoLeft = 320, kGeoTop = 321, kGeoRight = 322, kGeoBottom = 323,
    kVertices = 325, kSegments = 326, kAdjust = 327,
    kFillType = 384, kFillColor = 385, kFillOpacity = 386, kFillBackColor = 387, kFillBackOpacity = 388, kFillBlip = 390,
    kFillAngle = 395, kFillFocus = 396, kFillToLeft = 397, kFillToTop = 398, kFillToRight = 399, kFillToBottom = 400,
    kFillShadeColors = 407, kFillBooleans = 447,
    kLineColor = 448, kLineOpacity = 449, kLineWidth = 459, kLineDashing = 462, kLineStartArrow = 464, kLineEndArrow = 465,
    kLineStartWidth = 466, kLineStartLength = 467, kLineEndWidth = 468, kLineEndLength = 469, kLineJoin = 470, kLineCap = 471,
    kLineBooleans = 511,
    kShadowColor = 513, kShadowOpacity = 516, kShadowOffsetX = 517, kShadowOffsetY = 518, kShadowBooleans = 575
};

// Properties hold fractions as 16.16 fixed point, so 65536 stands for 1.0; lengths are in EMU, and
// 12700 EMU make one point, so 25400 is 2 points.
const double kFixed = 65536.0;
const double kEmuPerPoint = 12700.0;

// Leaves value untouched when the property is absent, which valueOr relies on to keep its
// fallback.
bool get(const PropertyMap& p, unsigned id, std::uint32_t& value) {
    const PropertyMap::const_iterator it = p.find(id);
    if (it == p.end()) return false;
    value = it->second.value;
    return true;
}

std::uint32_t valueOr(const PropertyMap& p, unsigned id, std::uint32_t fallback) {
    std::uint32_t v = fallback;
    get(p, id, v);
    return v;
}

// Clamped to 0..1, so 32768 gives 0.5 and 131072 gives 1.
double fraction(std::uint32_t fixed) { return std::max(0.0, std::min(1.0, fixed / kFixed)); }

// A boolean of a property set: the "use" bit 16 places above says whether
// the value bit counts.
bool flagOf(const PropertyMap& p, unsigned id, unsigned bit, bool fallback) {
    std::uint32_t v = 0;
    // With bit 4, for example, the use bit is 20: 0x00100000 yields false, while 0x00000010 alone
    // yields the fallback.
    if (!get(p, id, v) || !(v & (1u << (bit + 16)))) return fallback;
    return (v & (1u << bit)) != 0;
}

// The elements of an array property, as the bytes really hold them.
struct Array {
    // An array property's extra bytes start with a 6-byte header: the element count at offset 0
    // and the element size at offset 4, with elements from byte 6. u16 and u32 read little-endian.
    const std::vector<unsigned char>* bytes = nullptr;
    std::size_t count = 0, size = 0;
    std::uint32_t u16(std::size_t offset) const { return (*bytes)[offset] | ((*bytes)[offset + 1] << 8); }
    std::uint32_t u32(std::size_t offset) const { return u16(offset) | (u16(offset + 2) << 16); }
};

bool arrayOf(const PropertyMap& p, unsigned id, Array& out) {
    const PropertyMap::const_iterator it = p.find(id);
    if (it == p.end() || !it->second.isComplex() || it->second.extra.size() < 6) return false;
    out.bytes = &it->second.extra;
    std::size_t size = out.u16(4);
    if (size == 0xFFF0) size = 4;  // half-size elements
    if (size == 0) return false;
    out.size = size;
    // The count is cut to the elements the bytes really hold: a header claiming 10 elements of 8
    // bytes over 46 bytes gives (46-6)/8 = 5.
    out.count = std::min<std::size_t>(out.u16(0), (out.bytes->size() - 6) / size);
    return true;
}

// Kinds 1 to 5 map to arrowheads, and any other value keeps LineEnd's default kind. Width and
// length default to 1 when absent and are capped at 2.
LineEnd lineEnd(const PropertyMap& p, unsigned kind, unsigned width, unsigned length) {
    LineEnd end;
    switch (valueOr(p, kind, 0)) {
        case 1: end.kind = LineEnd::eTriangle; break;
        case 2: end.kind = LineEnd::eStealth; break;
        case 3: end.kind = LineEnd::eDiamond; break;
        case 4: end.kind = LineEnd::eOval; break;
        case 5: end.kind = LineEnd::eArrow; break;
        default: break;
    }
    end.width = static_cast<int>(std::min<std::uint32_t>(2, valueOr(p, width, 1)));
    end.length = static_cast<int>(std::min<std::uint32_t>(2, valueOr(p, length, 1)));
    return end;
}

std::string num(long long v) { return std::to_string(v); }

// A resolver's negative answer means it cannot tell, and the fallback is used. Without a resolver,
// a direct colour swaps its low and high bytes, so a stored 0x000000FF becomes 0xFF0000.
unsigned resolve(const LookDefaults& d, std::uint32_t stored, unsigned fallback) {
    if (d.color) {
        const int c = d.color(stored);
        return c >= 0 ? static_cast<unsigned>(c) & 0xFFFFFFu : fallback;
    }
    if ((stored >> 24) != 0) return fallback;  // a scheme or system colour
    return ((stored & 0xFF) << 16) | (stored & 0xFF00) | ((stored >> 16) & 0xFF);
}

}  // namespace

Fill ReadFill(const PropertyMap& p, const LookDefaults& d) {
    Fill f;
    // Fill on or off is bit 4 of the fill booleans (use bit 20), defaulting to d.filled; when off,
    // the default-constructed Fill is returned.
    if (!flagOf(p, kFillBooleans, 4, d.filled)) return f;
    std::uint32_t stored = 0;
    const unsigned fore = get(p, kFillColor, stored) ? resolve(d, stored, d.fillColor) : d.fillColor;
    const double foreAlpha = fraction(valueOr(p, kFillOpacity, 65536));
    // A missing back colour is white; a missing opacity is 65536, fully opaque.
    const unsigned back = get(p, kFillBackColor, stored) ? resolve(d, stored, 0xFFFFFF) : 0xFFFFFF;
    const double backAlpha = fraction(valueOr(p, kFillBackOpacity, 65536));
    const std::uint32_t type = valueOr(p, kFillType, 0);
    // Texture (tiled) and picture (stretched) fills, where the family
    // places pictures; else their colour.
    std::uint32_t blip = 0;
    // A picture fill needs type 2 or 3, a picture callback and a blip property. When the callback
    // yields null, the fill falls through to a solid one in the fore colour.
    if ((type == 2 || type == 3) && d.picture && get(p, kFillBlip, blip)) {
        f.picture = d.picture(blip, f.pictureExtension);
        if (f.picture) {
            f.kind = Fill::ePicture;
            f.tile = type == 2;
            f.alpha = foreAlpha;
            return f;
        }
    }
    // Type 0, types above 8 and picture fills that could not be placed all become solid.
    if (type == 0 || type > 8 || type == 2 || type == 3) return Fill::Solid(fore, foreAlpha);
    // Type 1 always becomes the fixed pct50 pattern of fore over back.
    if (type == 1) {
        f.kind = Fill::ePattern;
        f.pattern = "pct50";
        f.color = fore, f.alpha = foreAlpha, f.background = back, f.backgroundAlpha = backAlpha;
        return f;
    }
    // Shades run from the back colour to the fill colour; the focus moves
    // the fill colour from the end (0) to the start (100), the middle (50)
    // making a band; a negative focus swaps the colours.
    f.kind = Fill::eGradient;
    // The focus is read as signed and clamped to -100..100.
    const int focus = std::max(-100, std::min(100, static_cast<int>(static_cast<std::int32_t>(valueOr(p, kFillFocus, 0)))));
    Array shades;
    // Explicit shades need elements of at least 8 bytes and at least two entries. Each element
    // holds a colour at offset 0 and a 16.16 position at offset 4; at most 64 stops are taken, all
    // opaque.
    if (arrayOf(p, kFillShadeColors, shades) && shades.size >= 8 && shades.count >= 2) {
        for (std::size_t i = 0; i < shades.count && i < 64; ++i) {
            const std::size_t at = 6 + i * shades.size;
            f.stops.push_back(::common::drawing::ColorStop{fraction(shades.u32(at + 4)), resolve(d, shades.u32(at), fore), 1});
        }
    } else {
        ::common::drawing::ColorStop ends{0, back, backAlpha}, mark{1, fore, foreAlpha};
        if (focus < 0) std::swap(ends.color, mark.color), std::swap(ends.alpha, mark.alpha);
        // Focus 0 gives at 1: back at 0 and fore at 1. Focus 50 gives back, fore at 0.5, back at
        // 1. Focus 100 gives fore at 0 and back at 1. Focus -100 swaps the colours, giving back at
        // 0 and fore at 1.
        const double at = 1 - std::abs(focus) / 100.0;
        mark.position = at;
        if (at >= 1) f.stops = {ends, mark};
        else if (at <= 0) f.stops = {mark, {1, ends.color, ends.alpha}};
        else f.stops = {ends, mark, {1, ends.color, ends.alpha}};
    }
    if (type == 4 || type == 7 || type == 8) {
        f.gradient = Fill::eLinear;
        // Counter-clockwise from top to bottom in the format; clockwise from
        // left to right here.
        const double angle = static_cast<std::int32_t>(valueOr(p, kFillAngle, 0)) / kFixed;
        // A stored 0 gives 90, a stored 90 degrees (5898240) gives 0, and -45 gives (90+45+720)
        // mod 360 = 135. A non-finite angle falls back to 90.
        f.angle = std::isfinite(angle) ? std::fmod(90 - angle + 720, 360.0) : 90;
    } else {
        // Type 5 is rectangular and the remaining type 6 circular. The focus rectangle keeps left
        // and top as fractions, while right and bottom become 1 minus theirs.
        f.gradient = type == 5 ? Fill::eRectangle : Fill::eCircle;
        f.focus[0] = fraction(valueOr(p, kFillToLeft, 0));
        f.focus[1] = fraction(valueOr(p, kFillToTop, 0));
        f.focus[2] = 1 - fraction(valueOr(p, kFillToRight, 0));
        f.focus[3] = 1 - fraction(valueOr(p, kFillToBottom, 0));
    }
    return f;
}

::common::drawing::Adjusts AdjustsOf(unsigned type, const PropertyMap& p) {
    ::common::drawing::Adjusts out;
    std::uint32_t first = 0, second = 0;
    // The first two adjust properties, each read as a signed 32-bit value.
    const bool hasFirst = get(p, kAdjust, first), hasSecond = get(p, kAdjust + 1, second);
    const double a = static_cast<std::int32_t>(first), b = static_cast<std::int32_t>(second);
    if (type == 2 && hasFirst) {
        // Corner rounding counts in 21600ths of the shorter side.
        out.emplace_back("adj", std::max(0.0, std::min(50000.0, a * 100000.0 / 21600.0)));
    } else if (type == 61 || type == 62 || type == 63 || type == 106) {
        // A callout's pointer: a point of the 21600-unit square, against an
        // offset from the centre in thousandths of a percent.
        if (hasFirst) out.emplace_back("adj1", std::max(-1e6, std::min(1e6, (a / 21600.0 - 0.5) * 100000.0)));
        // Example: 21600 gives 50000, 10800 gives 0 and 0 gives -50000.
        if (hasSecond) out.emplace_back("adj2", std::max(-1e6, std::min(1e6, (b / 21600.0 - 0.5) * 100000.0)));
    }
    // Any other type returns an empty list, so the preset keeps its defaults.
    return out;
}

::common::drawing::PictureLook ReadPictureLook(const PropertyMap& p, const LookDefaults& d) {
    ::common::drawing::PictureLook look;
    // Crops go into look.crop in the order left, top, right, bottom. They are signed 16.16 values
    // clamped to -10..1, so 16384 crops a quarter.
    const unsigned sides[] = {kCropLeft, kCropTop, kCropRight, kCropBottom};
    for (int side = 0; side < 4; ++side)
        look.crop[side] = std::max(-10.0, std::min(1.0, static_cast<std::int32_t>(valueOr(p, sides[side], 0)) / kFixed));
    std::uint32_t v = 0;
    // A transparent colour is kept only when it can be resolved: either a resolver is present, or
    // the stored value is a direct colour. A resolver that cannot tell gives 0.
    if (get(p, kPictureTransparent, v) && (d.color || (v >> 24) == 0)) look.transparent = static_cast<int>(resolve(d, v, 0));
    // Contrast is a factor (1 unchanged), brightness a shift of up to a half
    // of the range either way.
    const double factor = valueOr(p, kPictureContrast, 65536) / kFixed;
    // Factor 2 gives 0.5 and factor 0.5 gives -0.5; the default 65536 leaves contrast unset.
    if (std::isfinite(factor) && factor != 1) look.contrast = factor >= 1 ? 1 - 1 / factor : factor - 1;
    // Example: 16384 gives 0.5, clamped to -1..1.
    look.brightness = std::max(-1.0, std::min(1.0, static_cast<std::int32_t>(valueOr(p, kPictureBrightness, 0)) / 32768.0));
    // Bits 1 and 2 of the picture booleans, with use bits 17 and 18, default to off.
    look.bilevel = flagOf(p, kPictureBooleans, 1, false);
    look.grey = flagOf(p, kPictureBooleans, 2, false);
    return look;
}

std::shared_ptr<GeometryDef> ReadFreeform(const PropertyMap& p, bool& truncated) {
    Array vertices;
    // Vertices must be pairs of 16-bit (4-byte elements) or 32-bit (8-byte elements) coordinates.
    if (!arrayOf(p, kVertices, vertices) || vertices.count == 0 || (vertices.size != 4 && vertices.size != 8)) return nullptr;
    // The vertices as numbers; one that names a formula of the shape's own
    // makes the outline unknowable here.
    std::vector<std::pair<long long, long long>> points;
    points.reserve(vertices.count);
    for (std::size_t i = 0; i < vertices.count; ++i) {
        const std::size_t at = 6 + i * vertices.size;
        long long x, y;
        if (vertices.size == 4) {
            const std::uint32_t ux = vertices.u16(at), uy = vertices.u16(at + 2);
            // The check is made per coordinate, so a single marked value such as 0x8003 drops the
            // whole outline.
            if ((ux & 0xFF00) == 0x8000 || (uy & 0xFF00) == 0x8000) return nullptr;
            x = static_cast<std::int16_t>(ux), y = static_cast<std::int16_t>(uy);
        } else {
            const std::uint32_t ux = vertices.u32(at), uy = vertices.u32(at + 4);
            if ((ux & 0xFFFFFF00u) == 0x80000000u || (uy & 0xFFFFFF00u) == 0x80000000u) return nullptr;
            x = static_cast<std::int32_t>(ux), y = static_cast<std::int32_t>(uy);
        }
        points.emplace_back(x, y);
    }
    long long left = static_cast<std::int32_t>(valueOr(p, kGeoLeft, 0));
    long long top = static_cast<std::int32_t>(valueOr(p, kGeoTop, 0));
    // The geometry space defaults to 0..21600 on both axes.
    long long right = static_cast<std::int32_t>(valueOr(p, kGeoRight, 21600));
    long long bottom = static_cast<std::int32_t>(valueOr(p, kGeoBottom, 21600));
    // A coordinate space of no size: the vertices' own bounds.
    if (right <= left || bottom <= top) {
        // Seeds for the min/max scan; count is above zero, so the scan always sets all four
        // bounds.
        left = top = std::numeric_limits<long long>::max();
        right = bottom = std::numeric_limits<long long>::min();
        for (const auto& pt : points) {
            left = std::min(left, pt.first), right = std::max(right, pt.first);
            top = std::min(top, pt.second), bottom = std::max(bottom, pt.second);
        }
    }
    GeometryDef::Path path;
    // Width and height are at least 1, so a single point or a flat line still gets a size.
    path.w = static_cast<double>(std::max(1LL, right - left));
    path.h = static_cast<double>(std::max(1LL, bottom - top));
    std::size_t next = 0;
    // Takes the next vertex relative to left and top, as decimal strings; false once the vertices
    // run out.
    auto vertex = [&](std::vector<std::string>& args) {
        if (next >= points.size()) return false;
        const std::pair<long long, long long>& pt = points[next++];
        args.push_back(num(pt.first - left));
        args.push_back(num(pt.second - top));
        return true;
    };
    std::size_t commands = 0;
    // Fails, dropping the command, when the vertices run short. Also fails when the path passes
    // kMaxTracedCommands, and then sets truncated. Callers stop on the first failure.
    auto add = [&](char kind, int points) {
        GeometryDef::Command c;
        c.kind = kind;
        for (int i = 0; i < points; ++i)
            if (!vertex(c.args)) return false;
        if (++commands > ::common::drawing::kMaxTracedCommands) {
            truncated = true;
            return false;
        }
        path.commands.push_back(std::move(c));
        return true;
    };
    Array segments;
    if (!arrayOf(p, kSegments, segments) || segments.size != 2) {
        // Without segments the vertices are one open line.
        add('m', 1);
        // Stops once the vertices run out or the command cap is hit.
        while (next < points.size() && add('l', 1)) {}
    } else {
        bool open = true;
        for (std::size_t i = 0; i < segments.count && open; ++i) {
            // The top 3 bits give the kind and the low 13 the count, and a count of 0 counts as 1.
            // Thus 0x0003 is three lines, and 0x2001 is one curve of three vertices.
            const std::uint32_t info = segments.u16(6 + i * 2);
            const unsigned count = info & 0x1FFF;
            switch (info >> 13) {
                case 0:  // lines
                    for (unsigned k = 0; k < std::max(1u, count) && open; ++k) open = add('l', 1);
                    break;
                case 1:  // curves
                    for (unsigned k = 0; k < std::max(1u, count) && open; ++k) open = add('c', 3);
                    break;
                case 2: open = add('m', 1); break;
                case 3: open = add('z', 0); break;
                case 4: open = false; break;  // end
                // Other kinds consume the vertex count in their low 8 bits without drawing.
                default: next += info & 0xFF; break;  // escapes skip their vertices
            }
        }
    }
    // Nothing drawn gives null, so ReadLook falls back to a preset.
    if (path.commands.empty()) return nullptr;
    auto def = std::make_shared<GeometryDef>();
    def->paths.push_back(std::move(path));
    return def;
}

::common::drawing::ShapeLook ReadLook(const MsofbtSpContainer& sp, const LookDefaults& d, bool* truncated) {
    ::common::drawing::ShapeLook look;
    const PropertyMap& p = sp.properties();
    bool cut = false;
    // Freeforms, and shapes of types we do not know that carry their own
    // outline.
    if (sp.shapeType == 0 || ::common::drawing::PresetOfMsoShapeType(sp.shapeType) == nullptr) look.custom = ReadFreeform(p, cut);
    // truncated is written only when the caller passes a pointer.
    if (truncated != nullptr) *truncated = cut;
    if (!look.custom) {
        const char* preset = ::common::drawing::PresetOfMsoShapeType(sp.shapeType);
        // A type with neither a preset nor a readable freeform becomes a rectangle.
        look.preset = preset != nullptr ? preset : "rect";
        look.adjusts = AdjustsOf(sp.shapeType, p);
    }
    // Lines get no fill at all.
    look.fill = look.isLine() ? Fill() : ReadFill(p, d);

    Line& line = look.line;
    // Line on or off is bit 3 of the line booleans (use bit 19), defaulting to d.lined.
    line.visible = flagOf(p, kLineBooleans, 3, d.lined);
    std::uint32_t v = 0;
    line.color = get(p, kLineColor, v) ? resolve(d, v, d.lineColor) : d.lineColor;
    line.alpha = fraction(valueOr(p, kLineOpacity, 65536));
    // EMU to points, capped at 1000; an absent width keeps the model's default.
    if (get(p, kLineWidth, v)) line.width = std::min(v / kEmuPerPoint, 1000.0);
    static const Line::Dash kDashes[] = {Line::eSolid, Line::eSysDash, Line::eSysDot, Line::eSysDashDot, Line::eSysDashDotDot,
                                         Line::eDot, Line::eDash, Line::eLongDash, Line::eDashDot, Line::eLongDashDot,
                                         Line::eLongDashDotDot};
    // Dash values above 10 all map to the last entry.
    line.dash = kDashes[std::min<std::uint32_t>(10, valueOr(p, kLineDashing, 0))];
    line.head = lineEnd(p, kLineStartArrow, kLineStartWidth, kLineStartLength);
    line.tail = lineEnd(p, kLineEndArrow, kLineEndWidth, kLineEndLength);
    // Both default to 2, so a shape without these properties gets round joins and flat caps.
    const std::uint32_t join = valueOr(p, kLineJoin, 2), cap = valueOr(p, kLineCap, 2);
    line.join = join == 0 ? Line::eBevel : join == 1 ? Line::eMiter : Line::eRoundJoin;
    line.cap = cap == 0 ? Line::eRound : cap == 1 ? Line::eSquare : Line::eFlat;

    // Shadow on is bit 1 of the shadow booleans (use bit 17). Its defaults are grey and an offset
    // of 25400 EMU, 2 points, each way.
    if (flagOf(p, kShadowBooleans, 1, false)) {
        look.shadow.visible = true;
        look.shadow.color = get(p, kShadowColor, v) ? resolve(d, v, 0x808080) : 0x808080;
        look.shadow.alpha = fraction(valueOr(p, kShadowOpacity, 65536));
        look.shadow.dx = static_cast<std::int32_t>(valueOr(p, kShadowOffsetX, 25400)) / kEmuPerPoint;
        look.shadow.dy = static_cast<std::int32_t>(valueOr(p, kShadowOffsetY, 25400)) / kEmuPerPoint;
        look.shadow.blur = 0;
    }
    return look;
}

}  // namespace escher
}  // namespace reader
