/*
 * Turns a shape's traced outline, fill, line and arrowheads into one inline SVG element, and turns
 * picture and background fills into SVG markup or CSS. DrawShape traces the geometry, then gets
 * attribute text from paint, strokeAttributes and marker. Defs gives each gradient, pattern,
 * marker or filter a numbered id once. takePending then moves the definitions a drawing added into
 * that drawing's own defs, so later drawings that reuse them refer back to the earlier element.
 * Every number passes through Num, so the markup gets only finite, clamped values with at most two
 * decimals.
 */
#include "Output/ShapeSvg.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "Output/html/src/TextHtmlHelpers.h"

namespace output {
namespace svg {

using ::common::drawing::Fill;
using ::common::drawing::Line;
using ::common::drawing::LineEnd;
using ::common::drawing::PathCommand;
using ::common::drawing::PathFill;
using ::common::drawing::ShapeLook;
using ::common::drawing::TracedPath;
using ::common::drawing::TracedShape;

namespace {

const double kPi = 3.14159265358979323846;

// Clamps to [0, 1], and NaN or infinity counts as fully opaque: 1.4 gives 1, -0.2 gives 0.
double unit(double v) { return std::isfinite(v) ? std::max(0.0, std::min(1.0, v)) : 1.0; }

// Writes the attribute only below full opacity, so an opaque colour adds nothing; alpha 0.5 with
// name fill-opacity gives fill-opacity equal to 0.5, and alpha 1 gives an empty string.
std::string opacity(const char* name, double alpha) {
    alpha = unit(alpha);
    return alpha < 1 ? std::string(" ") + name + "=\"" + Num(alpha) + "\"" : std::string();
}

// Each command becomes its SVG letter followed by its points, written through Num, with nothing
// between commands. A cubic writes its two control points and then its end point.
std::string pathData(const TracedPath& path) {
    std::string d;
    d.reserve(path.commands.size() * 16);
    for (const PathCommand& c : path.commands) {
        switch (c.kind) {
            case PathCommand::eMove: d += "M" + Num(c.p[0].x) + " " + Num(c.p[0].y); break;
            case PathCommand::eLine: d += "L" + Num(c.p[0].x) + " " + Num(c.p[0].y); break;
            case PathCommand::eCubic:
                d += "C" + Num(c.p[0].x) + " " + Num(c.p[0].y) + " " + Num(c.p[1].x) + " " + Num(c.p[1].y) + " " + Num(c.p[2].x) +
                     " " + Num(c.p[2].y);
                break;
            case PathCommand::eClose: d += "Z"; break;
        }
    }
    return d;
}

// A path with any close command counts as closed, and DrawShape puts arrowheads only on paths that
// are not closed.
bool closed(const TracedPath& path) {
    return std::any_of(path.commands.begin(), path.commands.end(), [](const PathCommand& c) { return c.kind == PathCommand::eClose; });
}

// Sorting is stable, so stops at equal positions keep their order. Positions are clamped into [0,
// 1] only on output, so out-of-range stops still sort by their raw value.
std::string stops(const Fill& fill) {
    std::string s;
    std::vector<::common::drawing::ColorStop> sorted(fill.stops);
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const ::common::drawing::ColorStop& a, const ::common::drawing::ColorStop& b) { return a.position < b.position; });
    for (const ::common::drawing::ColorStop& stop : sorted) {
        s += "<stop offset=\"" + Num(unit(stop.position)) + "\" stop-color=\"" + Hex(stop.color) + "\"" +
             opacity("stop-opacity", stop.alpha) + "/>";
    }
    return s;
}

// The 8x8 tiles of the preset patterns, drawn in the foreground colour
// over the background; unknown names fall back on an even mix.
std::string patternTile(const std::string& name) {
    // Bands every gap units across the 8-unit tile, horizontal ones (across) at y = 0, gap, 2*gap
    // and so on, vertical ones at x; dashed bands are 4 long instead of 8. For example, gap 4 and
    // width 1 give two 1-unit bands, at 0 and at 4.
    auto lines = [](bool across, int width, int gap, bool dashed) {
        std::string out;
        for (int i = 0; i < 8; i += gap) {
            const std::string at = std::to_string(i);
            const std::string w = std::to_string(width), len = dashed ? "4" : "8";
            out += across ? "<rect x=\"0\" y=\"" + at + "\" width=\"" + len + "\" height=\"" + w + "\"/>"
                          : "<rect x=\"" + at + "\" y=\"0\" width=\"" + w + "\" height=\"" + len + "\"/>";
        }
        return out;
    };
    // Three strokes whose ends run past the tile's edges, so that neighbouring tiles join into
    // unbroken diagonals; down runs from top-left to bottom-right.
    auto diagonal = [](bool down, double width) {
        const std::string w = Num(width);
        return down ? "<path d=\"M-2 -2L10 10M-2 6L2 10M6 -2L10 2\" stroke-width=\"" + w + "\"/>"
                    : "<path d=\"M-2 10L10 -2M-2 2L2 -2M6 10L10 6\" stroke-width=\"" + w + "\"/>";
    };
    if (name == "horz" || name == "ltHorz") return lines(true, 1, 4, false);
    if (name == "narHorz") return lines(true, 1, 2, false);
    if (name == "dkHorz") return lines(true, 2, 4, false);
    if (name == "dashHorz") return lines(true, 1, 4, true);
    if (name == "vert" || name == "ltVert") return lines(false, 1, 4, false);
    if (name == "narVert") return lines(false, 1, 2, false);
    if (name == "dkVert") return lines(false, 2, 4, false);
    if (name == "dashVert") return lines(false, 1, 4, true);
    if (name == "cross" || name == "smGrid") return lines(true, 1, 4, false) + lines(false, 1, 4, false);
    if (name == "lgGrid") return lines(true, 1, 8, false) + lines(false, 1, 8, false);
    if (name == "dnDiag" || name == "ltDnDiag") return diagonal(true, 1);
    if (name == "upDiag" || name == "ltUpDiag") return diagonal(false, 1);
    // The wide variants get stroke width 3 and the other two in each group get width 2.
    if (name == "dkDnDiag" || name == "wdDnDiag" || name == "dashDnDiag") return diagonal(true, name == "wdDnDiag" ? 3 : 2);
    if (name == "dkUpDiag" || name == "wdUpDiag" || name == "dashUpDiag") return diagonal(false, name == "wdUpDiag" ? 3 : 2);
    if (name == "diagCross" || name == "openDmnd") return diagonal(true, 1) + diagonal(false, 1);
    if (name == "smCheck") return "<path d=\"M0 0h2v2h-2zM2 2h2v2h-2zM4 0h2v2h-2zM6 2h2v2h-2zM0 4h2v2h-2zM2 6h2v2h-2zM4 4h2v2h-2zM6 6h2v2h-2z\"/>";
    if (name == "lgCheck") return "<path d=\"M0 0h4v4h-4zM4 4h4v4h-4z\"/>";
    // Percentages and the rest: dots at the pattern's density.
    double density = 0.5;
    // A name starting with pct reads its number as a percentage, so pct25 gives density 0.25,
    // drawn as one tile-wide square at that opacity. atof gives 0 when no digits follow, and unit
    // clamps values above 100.
    if (name.compare(0, 3, "pct") == 0) density = std::atof(name.c_str() + 3) / 100.0;
    return "<rect width=\"8\" height=\"8\" fill-opacity=\"" + Num(unit(density)) + "\"/>";
}

}  // namespace

std::string Hex(unsigned rgb) { return output::texthtml::CssColour(rgb); }

// Opaque, or non-finite alpha through unit, falls back to hex. Otherwise the channels are split
// from 0xRRGGBB: 0x336699 with alpha 0.5 gives rgba(51,102,153,0.5).
std::string Rgba(unsigned rgb, double alpha) {
    alpha = unit(alpha);
    if (alpha >= 1) return Hex(rgb);
    return "rgba(" + std::to_string((rgb >> 16) & 0xFF) + "," + std::to_string((rgb >> 8) & 0xFF) + "," + std::to_string(rgb & 0xFF) + "," +
           Num(alpha) + ")";
}

// Non-finite values become 0 and the rest are clamped to ±1e7, so the %.2f text always fits the
// buffer. Trailing zeros are then stripped; the point that %.2f always writes stops the stripping
// before any integer digit. So 12.50 gives 12.5 and 3.00 gives 3, while -0.001 prints as -0.00, is
// cut to -0 and answered as 0.
std::string Num(double v) {
    if (!std::isfinite(v)) v = 0;
    v = std::max(-1e7, std::min(1e7, v));
    char b[32];
    std::snprintf(b, sizeof b, "%.2f", v);
    char* end = b + std::strlen(b);
    while (end > b && end[-1] == '0') --end;
    if (end > b && end[-1] == '.') --end;
    *end = '\0';
    if (std::strcmp(b, "-0") == 0) return "0";
    return b;
}

// The key is the whole markup without the id, so identical definitions share one id however often
// they are asked for. A new definition gets the prefix plus a counter that starts at 1, and its
// element is appended to pending.
std::string Defs::define(const std::string& element, const std::string& attributes, const std::string& body) {
    const std::string key = element + attributes + body;
    const std::map<std::string, std::string>::const_iterator found = m_ids.find(key);
    if (found != m_ids.end()) return found->second;
    const std::string id = m_prefix + std::to_string(++m_next);
    m_ids.emplace(key, id);
    m_pending += "<" + element + " id=\"" + id + "\"" + attributes + ">" + body + "</" + element + ">";
    return id;
}

// The swap leaves pending empty, so each definition is written once; when nothing is pending the
// result is an empty string, not an empty defs element.
std::string Defs::takePending() {
    std::string out;
    out.swap(m_pending);
    return out.empty() ? out : "<defs>" + out + "</defs>";
}

namespace {

// The paint of an area w by h: a colour or a reference to a definition.
std::string paint(const Fill& fill, double w, double h, Defs& defs, const PictureHref& href, std::string& extra) {
    // extra receives the opacity attribute, if any, that goes with the returned paint; it is
    // cleared first, so gradient and pattern paints carry none.
    extra.clear();
    switch (fill.kind) {
        case Fill::eNone: return "none";
        case Fill::eSolid: extra = opacity("fill-opacity", fill.alpha); return Hex(fill.color);
        case Fill::eGradient: {
            // No stops paint nothing, and a single stop is written as a plain colour.
            if (fill.stops.empty()) return "none";
            if (fill.stops.size() == 1) {
                extra = opacity("fill-opacity", fill.stops[0].alpha);
                return Hex(fill.stops[0].color);
            }
            if (fill.gradient == Fill::eLinear) {
                // The gradient line runs through the area's centre at the given angle, with
                // half-length (|w cos a| + |h sin a|)/2. For example, on 100 by 50, angle 0 gives
                // half 50 and runs from (0,25) to (100,25); angle 90 gives half 25 and runs from
                // (50,0) to (50,50).
                const double a = (std::isfinite(fill.angle) ? fill.angle : 0) * kPi / 180;
                const double c = std::cos(a), s = std::sin(a);
                const double half = (std::fabs(w * c) + std::fabs(h * s)) / 2;
                const std::string attrs = " gradientUnits=\"userSpaceOnUse\" x1=\"" + Num(w / 2 - half * c) + "\" y1=\"" +
                                          Num(h / 2 - half * s) + "\" x2=\"" + Num(w / 2 + half * c) + "\" y2=\"" +
                                          Num(h / 2 + half * s) + "\"";
                return "url(#" + defs.define("linearGradient", attrs, stops(fill)) + ")";
            }
            // From the focus rectangle's centre out to the farthest corner.
            const double cx = w * (unit(fill.focus[0]) + 1 - unit(fill.focus[2])) / 2;
            const double cy = h * (unit(fill.focus[1]) + 1 - unit(fill.focus[3])) / 2;
            const double r = std::hypot(std::max(cx, w - cx), std::max(cy, h - cy));
            const std::string attrs = " gradientUnits=\"userSpaceOnUse\" cx=\"" + Num(cx) + "\" cy=\"" + Num(cy) + "\" r=\"" + Num(r) + "\"";
            return "url(#" + defs.define("radialGradient", attrs, stops(fill)) + ")";
        }
        case Fill::ePattern: {
            // The tile paints the background square first, then a group whose fill and stroke are
            // both the foreground colour, so filled bands and stroked diagonals both take it. The
            // tile stays 8 user units whatever the shape's size.
            const std::string body = "<rect width=\"8\" height=\"8\" fill=\"" + Hex(fill.background) + "\"" +
                                     opacity("fill-opacity", fill.backgroundAlpha) + "/><g fill=\"" + Hex(fill.color) + "\" stroke=\"" +
                                     Hex(fill.color) + "\"" + opacity("opacity", fill.alpha) + ">" + patternTile(fill.pattern) + "</g>";
            return "url(#" + defs.define("pattern", " patternUnits=\"userSpaceOnUse\" width=\"8\" height=\"8\"", body) + ")";
        }
        case Fill::ePicture: {
            // Without an href, or when it answers empty, the area stays unfilled. The image is
            // stretched to exactly w by h in a pattern of that size, so one tile covers the area;
            // because the size is part of the key, the same picture at another size gets its own
            // definition.
            const std::string at = href ? href(fill) : std::string();
            if (at.empty()) return "none";
            const std::string size = " width=\"" + Num(w) + "\" height=\"" + Num(h) + "\"";
            const std::string body = "<image href=\"" + at + "\"" + size + " preserveAspectRatio=\"none\"" +
                                     opacity("opacity", fill.alpha) + "/>";
            return "url(#" + defs.define("pattern", " patternUnits=\"userSpaceOnUse\"" + size, body) + ")";
        }
    }
    // Reached only for a kind outside the cases listed.
    return "none";
}

double strokeWidth(const Line& line, double pxPerPoint) {
    // The width in points times pxPerPoint, clamped to [0.75, 100] pixels; a non-finite width
    // counts as 0.75 points before scaling. For example, 2 points at 96/72 gives 2.67.
    return std::max(0.75, std::min(100.0, (std::isfinite(line.width) ? line.width : 0.75) * pxPerPoint));
}

std::string marker(const LineEnd& end, const Line& line, double pxPerPoint, Defs& defs) {
    if (end.kind == LineEnd::eNone) return std::string();
    // Two, three or five times the line's width, as hairlines' heads stay
    // big enough to see.
    static const double kSizes[] = {2, 3, 5};
    // base is at least 2.5 pixels, and the length and width indexes are clamped to 0..2. A 1-pixel
    // line with length index 1 gets 3 * 2.5 = 7.5 pixels.
    const double stroke = strokeWidth(line, pxPerPoint), base = std::max(stroke, 2.5);
    const double length = kSizes[std::max(0, std::min(2, end.length))] * base, width = kSizes[std::max(0, std::min(2, end.width))] * base;
    const std::string colour = Hex(line.color);
    // refX is the point of the 10 by 10 box that lands on the line's end: the tip (10) for arrows,
    // the centre (5) for diamond and oval, and 9 for the open arrow, whose stroke ends there.
    std::string body, refX = "10";
    switch (end.kind) {
        case LineEnd::eTriangle: body = "<path d=\"M0 0L10 5L0 10Z\" fill=\"" + colour + "\"/>"; break;
        case LineEnd::eStealth: body = "<path d=\"M0 0L10 5L0 10L3 5Z\" fill=\"" + colour + "\"/>"; break;
        case LineEnd::eDiamond: body = "<path d=\"M0 5L5 0L10 5L5 10Z\" fill=\"" + colour + "\"/>", refX = "5"; break;
        case LineEnd::eOval: body = "<ellipse cx=\"5\" cy=\"5\" rx=\"5\" ry=\"5\" fill=\"" + colour + "\"/>", refX = "5"; break;
        default:
            // An open arrow: two strokes as wide as the line.
            body = "<path d=\"M1 1L9 5L1 9\" fill=\"none\" stroke=\"" + colour + "\" stroke-width=\"" + Num(10 * stroke / length) +
                   "\" stroke-linejoin=\"round\"/>";
            refX = "9";
            break;
    }
    // With markerUnits set to userSpaceOnUse the sizes are pixels, not multiples of the stroke
    // width; auto-start-reverse turns the start marker to point back along the path.
    const std::string attrs = " viewBox=\"0 0 10 10\" markerUnits=\"userSpaceOnUse\" preserveAspectRatio=\"none\" markerWidth=\"" + Num(length) + "\" markerHeight=\"" +
                              Num(width) + "\" refX=\"" + refX + "\" refY=\"5\" orient=\"auto-start-reverse\"" +
                              opacity("opacity", line.alpha);
    return defs.define("marker", attrs, body);
}

std::string strokeAttributes(const Line& line, double pxPerPoint) {
    if (!line.visible) return " stroke=\"none\"";
    const double width = strokeWidth(line, pxPerPoint);
    std::string s = " stroke=\"" + Hex(line.color) + "\" stroke-width=\"" + Num(width) + "\"" + opacity("stroke-opacity", line.alpha);
    // Dash patterns are multiples of the line width. The dash index is clamped to 0..10, and 0
    // means a solid line. For example, pattern 1 on a 2-pixel line gives 8 6.
    static const char* const kDashes[] = {"", "4 3", "1 3", "4 3 1 3", "8 3", "8 3 1 3", "8 3 1 3 1 3", "3 1", "1 1", "3 1 1 1", "3 1 1 1 1 1"};
    const int dash = std::max(0, std::min(10, static_cast<int>(line.dash)));
    if (dash != 0) {
        std::string pattern;
        const char* p = kDashes[dash];
        // strtod walks the space-separated numbers and stops at the first point where no number
        // can be read.
        while (*p != '\0') {
            char* end = nullptr;
            const double v = std::strtod(p, &end);
            if (end == p) break;
            pattern += (pattern.empty() ? "" : " ") + Num(v * width);
            p = end;
        }
        s += " stroke-dasharray=\"" + pattern + "\"";
    }
    if (line.cap == Line::eRound) s += " stroke-linecap=\"round\"";
    else if (line.cap == Line::eSquare) s += " stroke-linecap=\"square\"";
    if (line.join == Line::eRoundJoin) s += " stroke-linejoin=\"round\"";
    else if (line.join == Line::eBevel) s += " stroke-linejoin=\"bevel\"";
    return s;
}

std::string svgStyle(const Frame& f, double pxPerPoint, const ::common::drawing::Shadow& shadow) {
    // An SVG of no width or height draws nothing: a straight line's box
    // keeps a pixel.
    std::string css = "position:absolute;left:" + Num(f.left) + "px;top:" + Num(f.top) + "px;width:" + Num(std::max(1.0, f.width)) +
                      "px;height:" + Num(std::max(1.0, f.height)) + "px;overflow:visible;z-index:" + std::to_string(f.zIndex) + ";";
    std::string t;
    // Rotation is reduced modulo 360, so 360 or -720 adds no transform. Rotate is listed before
    // scale, so the flip acts on the shape's unrotated axes.
    const double rotation = std::isfinite(f.rotation) ? std::fmod(f.rotation, 360.0) : 0;
    if (rotation != 0) t += "rotate(" + Num(rotation) + "deg)";
    if (f.flipH || f.flipV) t += std::string(t.empty() ? "" : " ") + "scale(" + (f.flipH ? "-1" : "1") + "," + (f.flipV ? "-1" : "1") + ")";
    if (!t.empty()) css += "transform:" + t + ";";
    // The shadow's offsets are converted from points to pixels and its blur is halved for the
    // drop-shadow radius; its colour goes through Rgba, so its alpha is kept.
    if (shadow.visible)
        css += "filter:drop-shadow(" + Num(shadow.dx * pxPerPoint) + "px " + Num(shadow.dy * pxPerPoint) + "px " +
               Num(std::max(0.0, shadow.blur * pxPerPoint / 2)) + "px " + Rgba(shadow.color, shadow.alpha) + ");";
    return css;
}

}  // namespace

Drawing DrawShape(const ShapeLook& look, const Frame& frame, double pxPerPoint, Defs& defs, const PictureHref& href) {
    Drawing out;
    // Non-finite or negative sizes become 0 before tracing, so Trace always gets finite,
    // non-negative dimensions.
    const double w = std::isfinite(frame.width) ? std::max(0.0, frame.width) : 0;
    const double h = std::isfinite(frame.height) ? std::max(0.0, frame.height) : 0;
    const TracedShape traced = ::common::drawing::Trace(look.geometry(), w, h, look.adjusts);
    out.truncated = traced.truncated;
    // The text box, mirrored with the shape but never its text.
    double tl = traced.textLeft, tr = traced.textRight, tt = traced.textTop, tb = traced.textBottom;
    // A horizontal flip mirrors the text box across the width: the edges swap and each becomes w
    // minus itself. With w 100, a box at 10..40 becomes 60..90.
    if (frame.flipH) std::swap(tl, tr), tl = w - tl, tr = w - tr;
    if (frame.flipV) std::swap(tt, tb), tt = h - tt, tb = h - tb;
    out.textLeft = frame.left + tl, out.textTop = frame.top + tt;
    out.textWidth = std::max(0.0, tr - tl), out.textHeight = std::max(0.0, tb - tt);

    // Fill, stroke and both markers are resolved once and shared by every path. Markers are
    // defined only for a visible line, so a hidden line adds no definitions.
    std::string fillExtra;
    const std::string fillPaint = paint(look.fill, w, h, defs, href, fillExtra);
    const std::string stroke = strokeAttributes(look.line, pxPerPoint);
    const std::string head = look.line.visible ? marker(look.line.head, look.line, pxPerPoint, defs) : std::string();
    const std::string tail = look.line.visible ? marker(look.line.tail, look.line, pxPerPoint, defs) : std::string();

    std::string body;
    for (const TracedPath& p : traced.paths) {
        // A path is filled only when its own fill kind allows it and the shape's paint is not
        // none; a path that is neither filled nor stroked writes no element.
        const bool filled = p.fill != PathFill::eNone && fillPaint != "none";
        const bool stroked = p.stroke && look.line.visible;
        if (!filled && !stroked) continue;
        const std::string d = pathData(p);
        body += "<path d=\"" + d + "\"";
        body += filled ? " fill=\"" + fillPaint + "\"" + fillExtra : std::string(" fill=\"none\"");
        body += stroked ? stroke : std::string(" stroke=\"none\"");
        if (stroked && !closed(p)) {
            if (!head.empty()) body += " marker-start=\"url(#" + head + ")\"";
            if (!tail.empty()) body += " marker-end=\"url(#" + tail + ")\"";
        }
        body += "/>";
        // Shaded faces (a can's top, a cube's sides) lie over the fill.
        if (filled && p.fill != PathFill::eNorm) {
            const bool light = p.fill == PathFill::eLighten || p.fill == PathFill::eLightenLess;
            const bool strong = p.fill == PathFill::eLighten || p.fill == PathFill::eDarken;
            body += "<path d=\"" + d + "\" fill=\"" + (light ? "#FFFFFF" : "#000000") + "\" fill-opacity=\"" + (strong ? "0.4" : "0.2") +
                    "\" stroke=\"none\"/>";
        }
    }
    // When nothing is drawn there is no svg at all, and anything pending stays in defs for the
    // next drawing or for PendingDefs.
    if (body.empty()) return out;
    // takePending writes the definitions this drawing first made inside its own svg, where later
    // drawings that reuse their ids find them.
    out.html = "<svg class=\"tsro-shape\" aria-hidden=\"true\" style=\"" + svgStyle(frame, pxPerPoint, look.shadow) + "\">" +
               defs.takePending() + body + "</svg>\n";
    return out;
}

std::string PictureCss(const ::common::drawing::PictureLook& look, Defs& defs) {
    std::string css;
    if (look.recoloured()) {
        std::string body;
        if (look.transparent >= 0) {
            // Pixels of exactly the colour lose their opacity: each channel
            // is 1 where it matches, their sum less 2 is the mask.
            auto table = [](unsigned value) {
                std::string t;
                for (unsigned i = 0; i < 256; ++i) t += i == value ? (i ? " 1" : "1") : (i ? " 0" : "0");
                return t;
            };
            // A negative transparent value means no colour is cleared. Each discrete table has 256
            // entries, so only the exact channel value maps to 1.
            const unsigned c = static_cast<unsigned>(look.transparent);
            // The matrix writes R+G+B-2 into alpha, which is 1 only where all three channels
            // match; operator out keeps the picture only where that mask is clear.
            body += "<feComponentTransfer in=\"SourceGraphic\" result=\"k\"><feFuncR type=\"discrete\" tableValues=\"" +
                    table((c >> 16) & 0xFF) + "\"/><feFuncG type=\"discrete\" tableValues=\"" + table((c >> 8) & 0xFF) +
                    "\"/><feFuncB type=\"discrete\" tableValues=\"" + table(c & 0xFF) +
                    "\"/></feComponentTransfer><feColorMatrix in=\"k\" type=\"matrix\" values=\"0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 1 1 1 0 -2\" "
                    "result=\"m\"/><feComposite in=\"SourceGraphic\" in2=\"m\" operator=\"out\"/>";
        }
        // Bilevel greys the picture first, so the later threshold gives black or white, never a
        // coloured pixel.
        if (look.grey || look.bilevel) body += "<feColorMatrix type=\"saturate\" values=\"0\"/>";
        const double contrast = std::isfinite(look.contrast) ? std::max(-1.0, std::min(1.0, look.contrast)) : 0;
        const double brightness = std::isfinite(look.brightness) ? std::max(-1.0, std::min(1.0, look.brightness)) : 0;
        if (contrast != 0 || brightness != 0) {
            // Contrast turns about the middle grey, brightness shifts.
            const double slope = contrast >= 0 ? 1 / std::max(0.01, 1 - contrast) : 1 + contrast;
            const double intercept = (1 - slope) / 2 + brightness;
            const std::string f = " type=\"linear\" slope=\"" + Num(slope) + "\" intercept=\"" + Num(intercept) + "\"/>";
            body += "<feComponentTransfer><feFuncR" + f + "<feFuncG" + f + "<feFuncB" + f + "</feComponentTransfer>";
        }
        if (look.bilevel) {
            // A two-value discrete table sends channel values below one half to 0 and the rest to
            // 1.
            const std::string f = " type=\"discrete\" tableValues=\"0 1\"/>";
            body += "<feComponentTransfer><feFuncR" + f + "<feFuncG" + f + "<feFuncB" + f + "</feComponentTransfer>";
        }
        // sRGB interpolation makes the tables and matrix act on the stored colour values, so the
        // exact-match test hits the given colour.
        css += "filter:url(#" + defs.define("filter", " color-interpolation-filters=\"sRGB\"", body) + ");";
    }
    const double alpha = unit(look.alpha);
    if (alpha < 1) css += "opacity:" + Num(alpha) + ";";
    return css;
}

// For definitions made outside any shape's svg, such as PictureCss filters: they go in a zero-size
// svg of their own, so the page holds the ids the CSS refers to.
std::string PendingDefs(Defs& defs) {
    const std::string pending = defs.takePending();
    return pending.empty() ? pending
                           : "<svg class=\"tsro-defs\" aria-hidden=\"true\" style=\"position:absolute;width:0;height:0\">" + pending + "</svg>\n";
}

std::string DrawBackground(const Fill& fill, double width, double height, Defs& defs, const PictureHref& href) {
    // An invisible fill, or one whose paint comes out as none (no stops, no picture address),
    // writes nothing. Otherwise one rectangle covers width by height at z-index 0, with its own
    // pending definitions.
    if (!fill.visible()) return std::string();
    const double w = std::isfinite(width) ? std::max(0.0, width) : 0, h = std::isfinite(height) ? std::max(0.0, height) : 0;
    std::string extra;
    const std::string p = paint(fill, w, h, defs, href, extra);
    if (p == "none") return std::string();
    return "<svg class=\"tsro-background\" aria-hidden=\"true\" style=\"position:absolute;left:0;top:0;width:" + Num(w) + "px;height:" +
           Num(h) + "px;z-index:0\">" + defs.takePending() + "<rect width=\"" + Num(w) + "\" height=\"" + Num(h) + "\" fill=\"" + p +
           "\"" + extra + "/></svg>\n";
}

}  // namespace svg
}  // namespace output
