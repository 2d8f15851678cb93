#pragma once

#include "Common/xml/DOM.h"
#include "Intermediate/src/common/PresentationInterfaces.h"

namespace reader {
namespace PowerPoint {
namespace pptx {

// Where shapes stand: DrawingML transforms, and the mapping groups make
// from their children's space to the slide. Every coordinate is EMU,
// clamped far beyond any slide so arithmetic on hostile values stays finite.

double clampCoordinate(double v);
long long toEmu(double v);

// Maps a group's child space to the slide: x' = a x + c y + e, y' = b x + d y + f.
struct Affine {
    double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
    void apply(double x, double y, double& ox, double& oy) const {
        ox = a * x + c * y + e;
        oy = b * x + d * y + f;
    }
};

// outer after inner.
Affine compose(const Affine& outer, const Affine& inner);

struct Frame {
    Affine m;
    double rotation = 0;  // degrees the groups turn their children
    bool flipH = false, flipV = false;
};

// An a:xfrm (or p:xfrm): offset, extent, child offset and extent, turn, flips.
struct Xfrm {
    bool present = false;
    double x = 0, y = 0, cx = 0, cy = 0;
    double chx = 0, chy = 0, chcx = 0, chcy = 0;
    double rotation = 0;
    bool flipH = false, flipV = false;
};

Xfrm readXfrm(expatc::DOMNode* xfrm);

struct Placed {
    intermediate::common::PPRect rect;
    double rotation = 0;
    bool flipH = false, flipV = false;
};

// A shape's box on the slide: its centre goes through the groups' mapping,
// its size through their scale; groups add their turn and their flips.
Placed place(const Frame& frame, const Xfrm& x);
// The mapping of a group's children: child space to the group's box, the
// group's flips and turn about its centre, then the parent's mapping.
Frame groupFrame(const Frame& parent, const Xfrm& group);

}  // namespace pptx
}  // namespace PowerPoint
}  // namespace reader
