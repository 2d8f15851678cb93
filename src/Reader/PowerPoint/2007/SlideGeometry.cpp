#include "Reader/PowerPoint/2007/SlideGeometry.h"

#include <algorithm>
#include <cmath>

#include "Reader/PowerPoint/2007/XmlShorthands.h"

namespace reader {
namespace PowerPoint {
namespace pptx {

namespace {

const double kMaxCoordinate = 1e11;  // EMU; far beyond any slide

}  // namespace

double clampCoordinate(double v) {
    return std::isfinite(v) ? std::max(-kMaxCoordinate, std::min(kMaxCoordinate, v)) : 0.0;
}

Affine compose(const Affine& o, const Affine& i) {
    Affine r;
    r.a = o.a * i.a + o.c * i.b;
    r.b = o.b * i.a + o.d * i.b;
    r.c = o.a * i.c + o.c * i.d;
    r.d = o.b * i.c + o.d * i.d;
    r.e = o.a * i.e + o.c * i.f + o.e;
    r.f = o.b * i.e + o.d * i.f + o.f;
    return r;
}

Xfrm readXfrm(DOMNode* xfrm) {
    Xfrm x;
    DOMNode* off = child(xfrm, "off");
    DOMNode* ext = child(xfrm, "ext");
    if (off == nullptr && ext == nullptr) return x;
    x.present = true;
    x.x = clampCoordinate(dattr(off, "x", 0));
    x.y = clampCoordinate(dattr(off, "y", 0));
    x.cx = std::max(0.0, clampCoordinate(dattr(ext, "cx", 0)));
    x.cy = std::max(0.0, clampCoordinate(dattr(ext, "cy", 0)));
    DOMNode* chOff = child(xfrm, "chOff");
    DOMNode* chExt = child(xfrm, "chExt");
    x.chx = clampCoordinate(dattr(chOff, "x", x.x));
    x.chy = clampCoordinate(dattr(chOff, "y", x.y));
    x.chcx = clampCoordinate(dattr(chExt, "cx", x.cx));
    x.chcy = clampCoordinate(dattr(chExt, "cy", x.cy));
    const double rot = dattr(xfrm, "rot", 0) / 60000.0;
    x.rotation = std::isfinite(rot) ? std::fmod(rot, 360.0) : 0;
    x.flipH = flag(xfrm, "flipH", false);
    x.flipV = flag(xfrm, "flipV", false);
    return x;
}

long long toEmu(double v) { return static_cast<long long>(std::llround(clampCoordinate(v))); }

Placed place(const Frame& frame, const Xfrm& x) {
    double cx = 0, cy = 0;
    frame.m.apply(x.x + x.cx / 2, x.y + x.cy / 2, cx, cy);
    const double sx = std::hypot(frame.m.a, frame.m.b), sy = std::hypot(frame.m.c, frame.m.d);
    const double w = x.cx * sx, h = x.cy * sy;
    Placed p;
    p.rect.left = toEmu(cx - w / 2);
    p.rect.top = toEmu(cy - h / 2);
    p.rect.right = toEmu(cx + w / 2);
    p.rect.bottom = toEmu(cy + h / 2);
    const bool mirrored = frame.flipH != frame.flipV;
    double rotation = frame.rotation + (mirrored ? -x.rotation : x.rotation);
    rotation = std::fmod(rotation, 360.0);
    if (rotation < 0) rotation += 360;
    p.rotation = rotation;
    p.flipH = x.flipH != frame.flipH;
    p.flipV = x.flipV != frame.flipV;
    return p;
}

Frame groupFrame(const Frame& parent, const Xfrm& g) {
    Affine local;
    local.a = g.chcx != 0 ? g.cx / g.chcx : 1;
    local.d = g.chcy != 0 ? g.cy / g.chcy : 1;
    local.e = g.x - g.chx * local.a;
    local.f = g.y - g.chy * local.d;
    const double cx = g.x + g.cx / 2, cy = g.y + g.cy / 2;
    Affine toCentre, fromCentre, flipRotate;
    toCentre.e = -cx, toCentre.f = -cy;
    fromCentre.e = cx, fromCentre.f = cy;
    const double rad = g.rotation * 3.14159265358979323846 / 180.0;
    const double cs = std::cos(rad), sn = std::sin(rad);
    const double fx = g.flipH ? -1 : 1, fy = g.flipV ? -1 : 1;
    // Turn (clockwise on a page whose y grows downwards) after the flips.
    flipRotate.a = cs * fx, flipRotate.b = sn * fx, flipRotate.c = -sn * fy, flipRotate.d = cs * fy;
    Frame out;
    out.m = compose(parent.m, compose(fromCentre, compose(flipRotate, compose(toCentre, local))));
    const bool mirrored = parent.flipH != parent.flipV;
    out.rotation = parent.rotation + (mirrored ? -g.rotation : g.rotation);
    out.flipH = parent.flipH != g.flipH;
    out.flipV = parent.flipV != g.flipV;
    return out;
}

}  // namespace pptx
}  // namespace PowerPoint
}  // namespace reader
