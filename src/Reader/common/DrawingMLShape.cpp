/*
 * Reads the look of a DrawingML shape (fill, line, shadow, picture adjustments and geometry) into
 * the common drawing types. Colours and picture bytes come through a LookContext, so these readers
 * serve any caller able to supply them; ColorContext builds one from a ColorResolver.
 * ReadShapeLook layers a shape's own spPr over the theme fill and line styles that its style
 * element references. Custom geometry is copied as unevaluated text, with guides and path commands
 * capped in number.
 */
#include "Reader/common/DrawingMLShape.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Common/xml/Traversal.h"
#include "Reader/common/XmlShorthands.h"
#include "Reader/common/XmlValues.h"

namespace reader {
namespace common {

using ::common::drawing::Fill;
using ::common::drawing::GeometryDef;
using ::common::drawing::Line;
using ::common::drawing::LineEnd;
using expatc::DOMNode;
using namespace xml;

namespace {

const double kEmuPerPoint = 12700.0;
// Custom geometry a shape may carry, in commands over all its paths.
const std::size_t kMaxCustomCommands = ::common::drawing::kMaxTracedCommands;

// Line-end sizes: sm is 0, lg is 2, and med, a missing value or anything else is 1.
int sizeOf(const std::string& v) { return v == "sm" ? 0 : v == "lg" ? 2 : 1; }

LineEnd lineEnd(DOMNode* e) {
    LineEnd end;
    if (e == nullptr) return end;
    // An unknown or missing type gives eNone, as does a null element.
    const std::string type = sattr(e, "type");
    end.kind = type == "triangle" ? LineEnd::eTriangle
               : type == "stealth" ? LineEnd::eStealth
               : type == "diamond" ? LineEnd::eDiamond
               : type == "oval"    ? LineEnd::eOval
               : type == "arrow"   ? LineEnd::eArrow
                                   : LineEnd::eNone;
    end.width = sizeOf(sattr(e, "w"));
    end.length = sizeOf(sattr(e, "len"));
    return end;
}

Line::Dash dashOf(const std::string& v) {
    // Position in this list becomes the Line::Dash value, so it must follow that enum's order; an
    // unknown name reads as solid.
    static const char* const kNames[] = {"solid", "dash", "dot", "dashDot", "lgDash", "lgDashDot", "lgDashDotDot",
                                         "sysDash", "sysDot", "sysDashDot", "sysDashDotDot"};
    for (std::size_t i = 0; i < sizeof kNames / sizeof *kNames; ++i)
        if (v == kNames[i]) return static_cast<Line::Dash>(i);
    return Line::eSolid;
}

std::vector<std::string> pointArgs(DOMNode* command) {
    // Coordinates stay unevaluated text, x then y for each a:pt.
    std::vector<std::string> args;
    for (DOMNode* pt = command->getFirstChild(); pt != nullptr; pt = pt->getNextSibling())
        if (is(pt, "pt")) {
            args.push_back(sattr(pt, "x"));
            args.push_back(sattr(pt, "y"));
        }
    return args;
}

void readGuides(DOMNode* list, std::vector<GeometryDef::Guide>& out) {
    for (DOMNode* gd = list != nullptr ? list->getFirstChild() : nullptr; gd != nullptr; gd = gd->getNextSibling()) {
        if (!is(gd, "gd")) continue;
        // The cap counts what out already holds, and reading stops there rather than skipping.
        if (out.size() >= ::common::drawing::kMaxGuides) return;
        out.push_back(GeometryDef::Guide{sattr(gd, "name"), sattr(gd, "fmla")});
    }
}

std::shared_ptr<GeometryDef> customGeometry(DOMNode* custGeom, bool& truncated) {
    auto def = std::make_shared<GeometryDef>();
    readGuides(child(custGeom, "avLst"), def->adjusts);
    readGuides(child(custGeom, "gdLst"), def->guides);
    // The text rectangle is kept as four formula strings in l, t, r, b order.
    if (DOMNode* rect = child(custGeom, "rect")) {
        def->hasTextRect = true;
        def->textRect[0] = sattr(rect, "l"), def->textRect[1] = sattr(rect, "t");
        def->textRect[2] = sattr(rect, "r"), def->textRect[3] = sattr(rect, "b");
    }
    // Counts commands across every path of the shape, not per path.
    std::size_t commands = 0;
    DOMNode* list = child(custGeom, "pathLst");
    for (DOMNode* p = list != nullptr ? list->getFirstChild() : nullptr; p != nullptr; p = p->getNextSibling()) {
        if (!is(p, "path")) continue;
        GeometryDef::Path path;
        path.w = std::max(0.0, AttrDouble(p, "w", 0));
        path.h = std::max(0.0, AttrDouble(p, "h", 0));
        const std::string fill = sattr(p, "fill");
        // Any fill value other than the five named ones, including a missing value, is a normal
        // fill.
        path.fill = fill == "none"          ? ::common::drawing::PathFill::eNone
                    : fill == "lighten"     ? ::common::drawing::PathFill::eLighten
                    : fill == "lightenLess" ? ::common::drawing::PathFill::eLightenLess
                    : fill == "darken"      ? ::common::drawing::PathFill::eDarken
                    : fill == "darkenLess"  ? ::common::drawing::PathFill::eDarkenLess
                                            : ::common::drawing::PathFill::eNorm;
        path.stroke = AttrFlag(p, "stroke", true);
        for (DOMNode* c = p->getFirstChild(); c != nullptr; c = c->getNextSibling()) {
            GeometryDef::Command command;
            // Unknown children are skipped before counting, so they never use up the command cap.
            if (is(c, "moveTo")) command.kind = 'm';
            else if (is(c, "lnTo")) command.kind = 'l';
            else if (is(c, "quadBezTo")) command.kind = 'q';
            else if (is(c, "cubicBezTo")) command.kind = 'c';
            else if (is(c, "close")) command.kind = 'z';
            else if (is(c, "arcTo")) {
                command.kind = 'a';
                command.args = {sattr(c, "wR"), sattr(c, "hR"), sattr(c, "stAng"), sattr(c, "swAng")};
            } else continue;
            // The command past the cap sets truncated and is dropped; the path read so far is
            // still kept below, then the outer loop stops, so later paths are lost.
            if (++commands > kMaxCustomCommands) {
                truncated = true;
                break;
            }
            // arcTo already holds its radii and angles and close takes no arguments; the other
            // commands take their points.
            if (command.kind != 'a' && command.kind != 'z') command.args = pointArgs(c);
            path.commands.push_back(std::move(command));
        }
        def->paths.push_back(std::move(path));
        if (truncated) break;
    }
    return def;
}

}  // namespace

bool ReadFillElement(DOMNode* e, const LookContext& context, Fill& out) {
    if (e == nullptr) return false;
    // Each branch returns true once the element is recognised, even when its colour or picture
    // can't be had; false means e is no fill element, which lets ReadFill try the next child.
    Fill f;
    if (is(e, "noFill")) {
        out = f;
        return true;
    }
    if (is(e, "solidFill")) {
        double alpha = 1;
        // The solidFill element is passed as the holder, so its first colour child gives the
        // colour.
        const int c = context.color ? context.color(e, &alpha) : -1;
        if (c >= 0) f = Fill::Solid(static_cast<unsigned>(c), alpha);
        out = f;
        return true;
    }
    if (is(e, "gradFill")) {
        DOMNode* list = child(e, "gsLst");
        for (DOMNode* gs = list != nullptr ? list->getFirstChild() : nullptr; gs != nullptr; gs = gs->getNextSibling()) {
            // At most 64 stops; a stop whose colour can't be resolved is dropped rather than
            // failing the gradient.
            if (!is(gs, "gs") || f.stops.size() >= 64) continue;
            double alpha = 1;
            const int c = context.color ? context.color(gs, &alpha) : -1;
            if (c < 0) continue;
            // pos is a percentage, clamped to 0..1.
            f.stops.push_back(::common::drawing::ColorStop{std::max(0.0, std::min(1.0, AttrPercent(gs, "pos", 0))), static_cast<unsigned>(c), alpha});
        }
        if (f.stops.empty()) {
            out = f;
            return true;
        }
        f.kind = Fill::eGradient;
        if (DOMNode* path = child(e, "path")) {
            // Any path value other than circle is drawn as a rectangle gradient.
            f.gradient = sattr(path, "path") == "circle" ? Fill::eCircle : Fill::eRectangle;
            if (DOMNode* to = child(path, "fillToRect")) {
                f.focus[0] = AttrPercent(to, "l", 0), f.focus[1] = AttrPercent(to, "t", 0);
                f.focus[2] = AttrPercent(to, "r", 0), f.focus[3] = AttrPercent(to, "b", 0);
            }
        } else {
            f.gradient = Fill::eLinear;
            // ang is in 60000ths of a degree, so 5400000 gives 90.
            f.angle = AttrDouble(child(e, "lin"), "ang", 0) / 60000.0;
        }
        out = f;
        return true;
    }
    if (is(e, "pattFill")) {
        f.kind = Fill::ePattern;
        f.pattern = sattr(e, "prst");
        if (f.pattern.empty()) f.pattern = "pct5";
        double alpha = 1;
        // A missing foreground gives black and a missing background gives white; alpha is reset to
        // 1 between the two reads so the foreground's opacity can't carry over into the
        // background.
        const int fg = context.color ? context.color(child(e, "fgClr"), &alpha) : -1;
        f.color = fg >= 0 ? static_cast<unsigned>(fg) : 0, f.alpha = alpha;
        alpha = 1;
        const int bg = context.color ? context.color(child(e, "bgClr"), &alpha) : -1;
        f.background = bg >= 0 ? static_cast<unsigned>(bg) : 0xFFFFFF, f.backgroundAlpha = alpha;
        out = f;
        return true;
    }
    if (is(e, "blipFill")) {
        DOMNode* blip = child(e, "blip");
        const std::wstring id = AttrText(blip, "r:embed");
        // With no id, no picture callback, or a callback that finds nothing, f.picture stays empty
        // and the fill is not a picture.
        if (!id.empty() && context.picture) f.picture = context.picture(id, f.pictureExtension);
        if (f.picture) {
            f.kind = Fill::ePicture;
            f.tile = child(e, "tile") != nullptr;
            if (DOMNode* a = child(blip, "alphaModFix")) f.alpha = std::max(0.0, std::min(1.0, AttrPercent(a, "amt", 1)));
        }
        out = f;
        return true;
    }
    return false;
}

::common::drawing::PictureLook ReadPictureLook(DOMNode* blipFill, const LookContext& context) {
    ::common::drawing::PictureLook look;
    if (DOMNode* src = child(blipFill, "srcRect")) {
        static const char* const kSides[] = {"l", "t", "r", "b"};
        // Crop fractions l, t, r, b are capped at 1 and may go down to -10, since a negative value
        // reaches beyond the picture.
        for (int side = 0; side < 4; ++side) look.crop[side] = std::max(-10.0, std::min(1.0, AttrPercent(src, kSides[side], 0)));
    }
    DOMNode* blip = child(blipFill, "blip");
    for (DOMNode* c = blip != nullptr ? blip->getFirstChild() : nullptr; c != nullptr; c = c->getNextSibling()) {
        if (is(c, "grayscl")) look.grey = true;
        else if (is(c, "biLevel")) look.bilevel = true;
        else if (is(c, "lum")) look.brightness = AttrPercent(c, "bright", 0), look.contrast = AttrPercent(c, "contrast", 0);
        else if (is(c, "alphaModFix")) look.alpha = std::max(0.0, std::min(1.0, AttrPercent(c, "amt", 1)));
        else if (is(c, "clrChange") && context.color) {
            // Only a change to nothing is a transparent colour.
            double to = 1;
            const int from = context.color(child(c, "clrFrom"), nullptr);
            // Only the target's opacity is used: the from colour becomes the transparent one when
            // the target is under half opaque, for example an alpha of 0.
            context.color(child(c, "clrTo"), &to);
            if (from >= 0 && to < 0.5) look.transparent = from;
        }
    }
    return look;
}

bool ReadFill(DOMNode* properties, const LookContext& context, Fill& out) {
    // The first child that is a fill element decides, and later fill elements are ignored.
    for (DOMNode* c = properties != nullptr ? properties->getFirstChild() : nullptr; c != nullptr; c = c->getNextSibling())
        if (ReadFillElement(c, context, out)) return true;
    return false;
}

bool ReadLine(DOMNode* ln, const LookContext& context, Line& out) {
    if (ln == nullptr) return false;
    // -1 marks a missing width, so out keeps its old one; 12700 EMU is 1 pt, and widths are capped
    // at 1000 pt.
    const double w = AttrDouble(ln, "w", -1);
    if (w >= 0) out.width = std::min(w / kEmuPerPoint, 1000.0);
    const std::string cap = sattr(ln, "cap");
    if (cap == "rnd") out.cap = Line::eRound;
    else if (cap == "sq") out.cap = Line::eSquare;
    else if (cap == "flat") out.cap = Line::eFlat;
    if (DOMNode* dash = child(ln, "prstDash")) out.dash = dashOf(sattr(dash, "val"));
    if (child(ln, "round") != nullptr) out.join = Line::eRoundJoin;
    else if (child(ln, "bevel") != nullptr) out.join = Line::eBevel;
    else if (child(ln, "miter") != nullptr) out.join = Line::eMiter;
    if (DOMNode* head = child(ln, "headEnd")) out.head = lineEnd(head);
    if (DOMNode* tail = child(ln, "tailEnd")) out.tail = lineEnd(tail);
    Fill fill;
    // Cap, dash, join and ends are already written to out even when no fill is stated and false
    // comes back.
    if (!ReadFill(ln, context, fill)) return false;
    // A line drawn with a gradient takes its first colour.
    if (fill.kind == Fill::eGradient && !fill.stops.empty()) fill = Fill::Solid(fill.stops[0].color, fill.stops[0].alpha);
    else if (fill.kind == Fill::ePattern) fill = Fill::Solid(fill.color, fill.alpha);
    // Only a solid result makes the line visible; a picture fill, for one, leaves it hidden.
    out.visible = fill.kind == Fill::eSolid;
    out.color = fill.color;
    out.alpha = fill.alpha;
    return true;
}

bool ReadShadow(DOMNode* effectList, const LookContext& context, ::common::drawing::Shadow& out) {
    DOMNode* s = child(effectList, "outerShdw");
    if (s == nullptr) return false;
    double alpha = 1;
    const int c = context.color ? context.color(s, &alpha) : -1;
    // A shadow whose colour can't be resolved counts as absent.
    if (c < 0) return false;
    const double distance = std::min(AttrDouble(s, "dist", 0) / kEmuPerPoint, 100.0);
    // dir is turned from 60000ths of a degree into radians: dist 38100 EMU (3 pt) at dir 2700000
    // (45°) gives dx = dy ≈ 2.12 pt.
    const double direction = AttrDouble(s, "dir", 0) / 60000.0 * 3.14159265358979323846 / 180.0;
    out.visible = true;
    out.color = static_cast<unsigned>(c);
    out.alpha = alpha;
    out.dx = distance * std::cos(direction);
    out.dy = distance * std::sin(direction);
    out.blur = std::min(AttrDouble(s, "blurRad", 0) / kEmuPerPoint, 100.0);
    return true;
}

LookContext ColorContext(const ColorResolver& colors, int phClr) {
    LookContext context;
    // The resolver is captured by reference, so it must outlive the returned context. No picture
    // callback is set, so blip fills read through this context never yield a picture.
    context.color = [&colors, phClr](DOMNode* holder, double* alpha) { return colors.Of(holder, phClr, alpha); };
    return context;
}

::common::drawing::ShapeLook ReadShapeLook(DOMNode* spPr, DOMNode* style, const ColorResolver& colors) {
    ::common::drawing::ShapeLook look;
    const Theme* theme = colors.theme();
    // A shape that states no geometry is a rectangle.
    if (!ReadGeometry(spPr, look)) look.preset = "rect";
    const LookContext own = ColorContext(colors, -1);
    if (!ReadFill(spPr, own, look.fill) && style != nullptr && theme != nullptr) {
        DOMNode* ref = child(style, "fillRef");
        // The reference's own colour child becomes phClr for the theme style. An idx naming no
        // style gives a null element, which leaves look.fill untouched.
        ReadFillElement(theme->FillStyle(dattr(ref, "idx", 0)), ColorContext(colors, colors.Of(ref)), look.fill);
    }
    // Picture fills are left to the caller and are reset here to a default Fill.
    if (look.fill.kind == Fill::ePicture) look.fill = Fill();
    if (style != nullptr && theme != nullptr) {
        DOMNode* ref = child(style, "lnRef");
        // The theme line is read first, so the shape's own a:ln, read next, overrides only what it
        // states.
        ReadLine(theme->LineStyle(dattr(ref, "idx", 0)), ColorContext(colors, colors.Of(ref)), look.line);
    }
    ReadLine(child(spPr, "ln"), own, look.line);
    // The shadow comes only from the shape's own effect list, never from the theme.
    ReadShadow(child(spPr, "effectLst"), own, look.shadow);
    return look;
}

std::shared_ptr<const ::common::drawing::ShapeLook> ReadShapeLook(DOMNode* shape, const Theme& theme) {
    if (shape == nullptr) return nullptr;
    // The resolver has an empty colour map and lives only for this call, and every context made
    // from it is used within ReadShapeLook.
    const ColorResolver colors(&theme, {});
    return std::make_shared<::common::drawing::ShapeLook>(ReadShapeLook(child(shape, "spPr"), child(shape, "style"), colors));
}

bool ReadGeometry(DOMNode* properties, ::common::drawing::ShapeLook& out, bool* truncated) {
    // prstGeom is checked first and wins when both kinds are present. Each branch clears the other
    // kind, so out holds only one geometry.
    if (DOMNode* preset = child(properties, "prstGeom")) {
        out.preset = sattr(preset, "prst");
        out.custom.reset();
        out.adjusts.clear();
        std::vector<GeometryDef::Guide> given;
        readGuides(child(preset, "avLst"), given);
        for (const GeometryDef::Guide& g : given)
            out.adjusts.emplace_back(g.name, ::common::drawing::EvaluateFormula(g.formula, {}));
        return true;
    }
    if (DOMNode* custom = child(properties, "custGeom")) {
        bool cut = false;
        out.custom = customGeometry(custom, cut);
        out.preset.clear();
        out.adjusts.clear();
        // truncated is written only when a custom geometry was read.
        if (truncated != nullptr) *truncated = cut;
        return true;
    }
    return false;
}

}  // namespace common
}  // namespace reader
