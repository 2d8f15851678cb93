#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Common/drawing/Geometry.h"

namespace common {
namespace drawing {

struct ColorStop {
    double position = 0;  // 0 to 1
    unsigned color = 0;   // 0xRRGGBB
    double alpha = 1;
};

// How an area is painted. Colours are 0xRRGGBB with an opacity beside.
struct Fill {
    enum Kind { eNone, eSolid, eGradient, ePicture, ePattern };
    Kind kind = eNone;
    unsigned color = 0;  // solid; a pattern's foreground
    double alpha = 1;

    // Gradient: linear at an angle (degrees clockwise from left-to-right),
    // or spreading from a focus rectangle (fractions of the box, l t r b)
    // as a circle or as the shape's own outline.
    enum GradientKind { eLinear, eCircle, eRectangle };
    GradientKind gradient = eLinear;
    std::vector<ColorStop> stops;
    double angle = 0;
    double focus[4] = {0.5, 0.5, 0.5, 0.5};

    // Picture: the bytes as stored, stretched over the box or tiled.
    std::shared_ptr<const std::vector<unsigned char>> picture;
    std::string pictureExtension;
    bool tile = false;

    // Pattern: the preset's name ("pct50", "dkUpDiag") over background.
    std::string pattern;
    unsigned background = 0xFFFFFF;
    double backgroundAlpha = 1;

    bool visible() const { return kind != eNone; }
    static Fill Solid(unsigned rgb, double opacity = 1) {
        Fill f;
        f.kind = eSolid;
        f.color = rgb;
        f.alpha = opacity;
        return f;
    }
};

// An arrowhead at one end of an open path.
struct LineEnd {
    enum Kind { eNone, eTriangle, eStealth, eDiamond, eOval, eArrow };
    Kind kind = eNone;
    int width = 1, length = 1;  // 0 small, 1 medium, 2 large
};

struct Line {
    enum Dash { eSolid, eDash, eDot, eDashDot, eLongDash, eLongDashDot, eLongDashDotDot, eSysDash, eSysDot, eSysDashDot, eSysDashDotDot };
    enum Cap { eFlat, eRound, eSquare };
    enum Join { eMiter, eRoundJoin, eBevel };
    bool visible = false;
    unsigned color = 0;
    double alpha = 1;
    double width = 0.75;  // points
    Dash dash = eSolid;
    Cap cap = eFlat;
    Join join = eRoundJoin;
    LineEnd head, tail;  // head at the path's start, tail at its end
};

struct Shadow {
    bool visible = false;
    unsigned color = 0;
    double alpha = 0.35;
    double dx = 2, dy = 2, blur = 3;  // points
};

// How a picture is shown: the parts cut off and its colours changed.
struct PictureLook {
    double crop[4] = {0, 0, 0, 0};  // fractions cut at left, top, right, bottom
    bool grey = false, bilevel = false;
    double brightness = 0, contrast = 0;  // -1 to 1, 0 unchanged
    int transparent = -1;                 // 0xRRGGBB shown as nothing
    double alpha = 1;
    bool cropped() const { return crop[0] != 0 || crop[1] != 0 || crop[2] != 0 || crop[3] != 0; }
    bool recoloured() const { return grey || bilevel || brightness != 0 || contrast != 0 || transparent >= 0; }
};

// Everything about a shape that is drawn rather than written: geometry,
// fill, outline and shadow. Shared by every family's readers and writers.
struct ShapeLook {
    std::string preset;  // a preset geometry's name; empty with custom
    Adjusts adjusts;
    std::shared_ptr<const GeometryDef> custom;
    Fill fill;
    Line line;
    Shadow shadow;

    // The geometry to trace: the custom one, else the preset, else a
    // rectangle.
    const GeometryDef& geometry() const;
    bool isLine() const;
    // A rectangle, preset or unsaid.
    bool isBox() const { return !custom && (preset.empty() || preset == "rect"); }
    // A box a style sheet draws as well: one colour or none, no shadow.
    bool isPlainBox() const { return isBox() && (fill.kind == Fill::eNone || fill.kind == Fill::eSolid) && !shadow.visible; }
};

}  // namespace drawing
}  // namespace common
