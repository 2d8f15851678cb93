/*
 * Follows the element stream of one drawing and turns each shape into a box with a place, size,
 * rotation, flips, insets and look, all in points. It works in VML mode when a shape-type table is
 * given and in DrawingML mode otherwise. Every element must go through start and end in document
 * order. Their returned events tell the caller when a canvas (a group or canvas element) begins or
 * ends and when a shape ends; apply then copies the current shape into box properties. Nested
 * groups are kept as a stack of scale-and-offset spaces that map child coordinates into the
 * canvas. DrawingML subtrees of interest are captured as small DOM documents and read when their
 * end tag arrives.
 */
#include "Reader/Word/2007/DrawingShapes.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Intermediate/src/odf/TextProperties.h"
#include "Reader/common/DrawingMLShape.h"
#include "Reader/common/XmlEvents.h"
#include "Reader/common/XmlShorthands.h"

namespace reader {
namespace word2007 {

using namespace reader::common::xml;

namespace {

const double kEmuPerPoint = 12700.0;
// Groups nest no deeper than this; deeper ones share their parent's space.
const std::size_t kMaxGroupDepth = 64;

bool named(const char* name, const char* want) { return std::strcmp(name, want) == 0; }

DOMNode* rootOf(const std::unique_ptr<expatc::DOMDocument>& doc) { return doc ? doc->getDocumentElement() : nullptr; }

}  // namespace

DrawingShapes::DrawingShapes(const reader::common::Theme* theme, VmlShapeTypes* vmlTypes)
    : m_colors(theme, {}), m_vmlTypes(vmlTypes) {}

namespace {

bool vmlShapeElement(const char* n) {
    return std::strcmp(n, "shape") == 0 || std::strcmp(n, "rect") == 0 || std::strcmp(n, "roundrect") == 0 || std::strcmp(n, "oval") == 0 ||
           std::strcmp(n, "line") == 0 || std::strcmp(n, "polyline") == 0;
}

// Two numbers as VML pairs them ("21600,21600", "-5,10"); the fallbacks
// where one is missing.
void pair(const char* text, double& a, double& b) {
    if (text == nullptr) return;
    char* end = nullptr;
    const double x = std::strtod(text, &end);
    if (end != text && std::isfinite(x)) a = x;
    if (*end == ',') {
        const char* second = end + 1;
        const double y = std::strtod(second, &end);
        if (end != second && std::isfinite(y)) b = y;
    }
}

}  // namespace

DrawingShapes::Event DrawingShapes::start(const char* name, const char** attributes) {
    m_justCaptured = false;
    ++m_depth;
    // While a capture is open, every nested element goes into it and nothing else is interpreted.
    if (m_capture.active()) {
        m_capture.start(name, attributes);
        return eNothing;
    }
    // Names come without their prefixes.
    const char* n = name;
    if (m_vmlTypes != nullptr) return vmlStart(n, attributes);
    // Only the outermost wgp or wpc starts a canvas. Its size comes from the drawing extent
    // m_cx/m_cy in EMU, and the space stack starts with a single default space.
    if ((std::strcmp(n, "wgp") == 0 || std::strcmp(n, "wpc") == 0) && !m_canvas) {
        m_canvas = true;
        m_groupDepth = 1;
        m_spaces.assign(1, Space());
        m_canvasWidth = m_cx / kEmuPerPoint, m_canvasHeight = m_cy / kEmuPerPoint;
        return eCanvasBegins;
    }
    // The depth counts every grpSp, but spaces stop growing at the limit. groupProperties then
    // returns early because the depth exceeds the stack size.
    if (m_canvas && !m_inShape && std::strcmp(n, "grpSp") == 0) {
        // Groups nested deeper than any drawing needs share their parent's
        // space.
        ++m_groupDepth;
        if (m_spaces.size() < kMaxGroupDepth) m_spaces.push_back(m_spaces.empty() ? Space() : m_spaces.back());
    } else if (m_canvas && !m_inShape && std::strcmp(n, "grpSpPr") == 0) {
        m_capturing = n;
        m_capture.begin(name, attributes);
    } else if (std::strcmp(n, "wsp") == 0 && !m_inShape) {
        m_inShape = true;
        m_shape = Shape();
        m_spPr.reset(), m_style.reset(), m_bodyPr.reset();
    } else if (!m_inShape && std::strcmp(n, "blipFill") == 0 && m_pictureId.empty()) {
        m_capturing = n;
        m_capture.begin(name, attributes);
    } else if (m_inShape && (std::strcmp(n, "spPr") == 0 || std::strcmp(n, "style") == 0 || std::strcmp(n, "bodyPr") == 0)) {
        m_capturing = n;
        m_capture.begin(name, attributes);
    }
    return eNothing;
}

DrawingShapes::Event DrawingShapes::end(const char* name) {
    m_justCaptured = false;
    // m_depth drops before the VML check, so vmlEnd compares m_depth + 1 with the depth recorded
    // when the shape started.
    --m_depth;
    if (m_vmlTypes != nullptr) return vmlEnd(name);
    if (m_capture.active()) {
        m_justCaptured = true;
        // The capture reports true only when its outermost element closes; only then is the
        // document taken and dispatched by what was being captured.
        if (!m_capture.end(name)) return eNothing;
        std::unique_ptr<expatc::DOMDocument> doc = m_capture.take();
        if (m_capturing == "grpSpPr") groupProperties(rootOf(doc));
        else if (m_capturing == "spPr") m_spPr = std::move(doc), shapeProperties();
        else if (m_capturing == "style") m_style = std::move(doc);
        else if (m_capturing == "bodyPr") m_bodyPr = std::move(doc);
        else if (m_capturing == "blipFill" && doc) {
            DOMNode* blipFill = doc->getDocumentElement();
            m_pictureId = wattr(child(blipFill, "blip"), "r:embed");
            const ::common::drawing::PictureLook look = reader::common::ReadPictureLook(blipFill, reader::common::ColorContext(m_colors, -1));
            // A picture look is kept only when it changes the image (a crop, a recolour or partial
            // alpha); otherwise any earlier look stays.
            if (look.cropped() || look.recoloured() || look.alpha < 1) m_pictureLook = std::make_shared<::common::drawing::PictureLook>(look);
        }
        return eNothing;
    }
    if (m_inShape && named(name, "wsp")) {
        m_inShape = false;
        auto look = std::make_shared<::common::drawing::ShapeLook>(reader::common::ReadShapeLook(rootOf(m_spPr), rootOf(m_style), m_colors));
        m_shape.look = look;
        if (DOMNode* body = rootOf(m_bodyPr)) {
            static const char* const kInsets[] = {"lIns", "tIns", "rIns", "bIns"};
            for (int side = 0; side < 4; ++side) {
                const double v = dattr(body, kInsets[side], -1);
                // A missing inset reads as -1 and is skipped. Present ones are converted from EMU
                // and capped at 200 pt; for example, lIns 91440 gives 7.2 pt.
                if (v >= 0) m_shape.insets[side] = std::min(v / kEmuPerPoint, 200.0);
            }
            const std::string anchor = sattr(body, "anchor");
            // "ctr" maps to 1 and "b" to 2; anything else, including no anchor, maps to 0.
            m_shape.anchor = anchor == "ctr" ? 1 : anchor == "b" ? 2 : 0;
        }
        return eShapeEnds;
    }
    if (m_canvas && m_groupDepth > 1 && named(name, "grpSp")) {
        --m_groupDepth;
        // A space is popped only if this level pushed one. With 64 spaces, closing from depth 65
        // to 64 pops nothing, while closing from 64 to 63 pops.
        if (m_spaces.size() > 1 && static_cast<std::size_t>(m_groupDepth) < m_spaces.size()) m_spaces.pop_back();
    } else if (m_canvas && (named(name, "wgp") || named(name, "wpc"))) {
        m_canvas = false;
        m_groupDepth = 0;
        m_spaces.clear();
        return eCanvasEnds;
    }
    return eNothing;
}

DrawingShapes::Event DrawingShapes::vmlStart(const char* n, const char** a) {
    if (std::strcmp(n, "shapetype") == 0) {
        const char* id = reader::common::XmlAttribute(a, "id");
        // Types are registered by id, at most 4096 of them. A repeated id reuses its entry, and
        // the later values replace the earlier ones.
        if (id == nullptr || m_vmlTypes->size() >= 4096) return eNothing;
        reader::common::VmlShapeType& type = (*m_vmlTypes)[id];
        const char* spt = reader::common::XmlAttribute(a, "spt");
        type.spt = spt != nullptr ? static_cast<unsigned>(std::strtoul(spt, nullptr, 10)) : 0;
        const char* path = reader::common::XmlAttribute(a, "path");
        type.path = path != nullptr ? path : "";
        const char* size = reader::common::XmlAttribute(a, "coordsize");
        type.coordsize = size != nullptr ? size : "";
        return eNothing;
    }
    if (std::strcmp(n, "group") == 0 && !m_inShape) {
        // A group's children count in its coordinate size from its origin.
        double cw = 1000, ch = 1000, ox = 0, oy = 0;
        pair(reader::common::XmlAttribute(a, "coordsize"), cw, ch);
        pair(reader::common::XmlAttribute(a, "coordorigin"), ox, oy);
        const char* style = reader::common::XmlAttribute(a, "style");
        // For the outermost group, vmlPlace gives its size in points, and the scale is that size
        // over the coordinate size. For example, 100 pt over coordsize 1000 gives sx 0.1, and
        // coordorigin -500 gives ox 50, so a child at -500 lands at 0.
        if (!m_canvas) {
            vmlPlace(a);
            Space s;
            s.sx = cw != 0 ? m_shape.width / cw : 1, s.sy = ch != 0 ? m_shape.height / ch : 1;
            s.ox = -ox * s.sx, s.oy = -oy * s.sy;
            m_spaces.assign(1, s);
            m_canvas = true;
            m_vmlGroups = 1;
            m_canvasWidth = m_shape.width, m_canvasHeight = m_shape.height;
            return eCanvasBegins;
        }
        // A nested group lies in its parent's coordinates.
        if (m_spaces.size() >= kMaxGroupDepth) {
            ++m_vmlGroups;
            return eNothing;
        }
        const Space parent = m_spaces.empty() ? Space() : m_spaces.back();
        auto length = [style](const char* property) {
            return reader::common::VmlLength(reader::common::VmlStyleValue(style, property).c_str(), 0);
        };
        const double left = length("left"), top = length("top"), width = length("width"), height = length("height");
        Space s;
        // The nested group's left, top, width and height are in its parent's coordinates. For
        // example, with a parent sx of 0.1 and ox of 0, left 200 and width 400 over coordsize 1000
        // give sx 0.04 and ox 20, spanning 20–60 pt.
        s.sx = parent.sx * (cw != 0 ? width / cw : 1), s.sy = parent.sy * (ch != 0 ? height / ch : 1);
        s.ox = parent.sx * left + parent.ox - ox * s.sx, s.oy = parent.sy * top + parent.oy - oy * s.sy;
        m_spaces.push_back(s);
        ++m_vmlGroups;
        return eNothing;
    }
    if (vmlShapeElement(n) && !m_inShape) {
        m_inShape = true;
        m_vml = true;
        // The depth is recorded so that only this element's own end tag closes the shape.
        m_shapeDepth = m_depth;
        m_shape = Shape();
        const reader::common::VmlShapeType* type = nullptr;
        if (const char* ref = reader::common::XmlAttribute(a, "type")) {
            const VmlShapeTypes::const_iterator it = m_vmlTypes->find(ref[0] == '#' ? ref + 1 : ref);
            if (it != m_vmlTypes->end()) type = &it->second;
        }
        m_shape.look = std::make_shared<::common::drawing::ShapeLook>(reader::common::VmlLook(n, a, type));
        vmlPlace(a);
        if (std::strcmp(n, "line") == 0) {
            double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
            pair(reader::common::XmlAttribute(a, "from"), x1, y1);
            pair(reader::common::XmlAttribute(a, "to"), x2, y2);
            const Space s = m_canvas && !m_spaces.empty() ? m_spaces.back() : Space();
            m_shape.left = std::min(x1, x2) * s.sx + s.ox, m_shape.top = std::min(y1, y2) * s.sy + s.oy;
            m_shape.width = std::fabs(x2 - x1) * s.sx, m_shape.height = std::fabs(y2 - y1) * s.sy;
            // For example, from "10,20" to "0,0" gives left 0, top 0, width 10 and height 20, with
            // both flips set.
            m_shape.flipH = x2 < x1, m_shape.flipV = y2 < y1;
        }
        return eNothing;
    }
    // Fill, stroke and textbox children count only inside a VML shape.
    if (!m_inShape || !m_vml) return eNothing;
    if (std::strcmp(n, "fill") == 0) reader::common::VmlFillChild(a, *m_shape.look);
    else if (std::strcmp(n, "stroke") == 0) reader::common::VmlStrokeChild(a, *m_shape.look);
    else if (std::strcmp(n, "textbox") == 0) {
        const std::string anchor = reader::common::VmlStyleValue(reader::common::XmlAttribute(a, "style"), "v-text-anchor");
        m_shape.anchor = anchor.compare(0, 6, "middle") == 0 ? 1 : anchor.compare(0, 6, "bottom") == 0 ? 2 : 0;
        // "left,top,right,bottom" insets.
        if (const char* inset = reader::common::XmlAttribute(a, "inset")) {
            const char* p = inset;
            // An empty part keeps that side's value, and parsing stops when the commas run out.
            // For example, "5pt,,5pt" sets only the left and right insets.
            for (int side = 0; side < 4 && p != nullptr; ++side) {
                const char* comma = std::strchr(p, ',');
                const std::string part = comma != nullptr ? std::string(p, comma) : std::string(p);
                if (!part.empty()) m_shape.insets[side] = std::max(0.0, std::min(200.0, reader::common::VmlLength(part.c_str(), 0, true)));
                p = comma != nullptr ? comma + 1 : nullptr;
            }
        }
    }
    return eNothing;
}

DrawingShapes::Event DrawingShapes::vmlEnd(const char* n) {
    if (m_inShape && m_vml && m_depth + 1 == m_shapeDepth && vmlShapeElement(n)) {
        m_inShape = false;
        m_vml = false;
        return eShapeEnds;
    }
    // When the count reaches zero the canvas ends; otherwise a space is popped only if this level
    // pushed one.
    if (std::strcmp(n, "group") == 0 && m_canvas && m_vmlGroups > 0) {
        if (--m_vmlGroups == 0) {
            m_canvas = false;
            m_spaces.clear();
            return eCanvasEnds;
        }
        if (m_spaces.size() > 1 && static_cast<std::size_t>(m_vmlGroups) < m_spaces.size()) m_spaces.pop_back();
    }
    return eNothing;
}

void DrawingShapes::vmlPlace(const char** a) {
    const char* style = reader::common::XmlAttribute(a, "style");
    // In a group, bare numbers are the group's coordinates; outside, points.
    auto length = [style](const char* property) {
        return reader::common::VmlLength(reader::common::VmlStyleValue(style, property).c_str(), 0);
    };
    const Space s = m_canvas && !m_spaces.empty() ? m_spaces.back() : Space();
    // Outside a canvas only the width and height are set, and left and top keep the values from
    // the fresh Shape.
    if (m_canvas) {
        m_shape.left = length("left") * s.sx + s.ox, m_shape.top = length("top") * s.sy + s.oy;
        m_shape.width = std::max(0.0, length("width") * s.sx), m_shape.height = std::max(0.0, length("height") * s.sy);
    } else {
        m_shape.width = std::max(0.0, length("width")), m_shape.height = std::max(0.0, length("height"));
    }
    m_shape.rotation = length("rotation");
    const std::string flip = reader::common::VmlStyleValue(style, "flip");
    m_shape.flipH = flip.find('x') != std::string::npos;
    m_shape.flipV = flip.find('y') != std::string::npos;
    m_shape.placed = m_canvas;
}

void DrawingShapes::groupProperties(DOMNode* grpSpPr) {
    DOMNode* xfrm = child(grpSpPr, "xfrm");
    // Returns when the group got no space of its own because it lies past the depth limit.
    if (xfrm == nullptr || m_spaces.empty() || static_cast<std::size_t>(m_groupDepth) > m_spaces.size()) return;
    DOMNode *off = child(xfrm, "off"), *ext = child(xfrm, "ext"), *chOff = child(xfrm, "chOff"), *chExt = child(xfrm, "chExt");
    const double x = dattr(off, "x", 0), y = dattr(off, "y", 0);
    const double cx = dattr(ext, "cx", 0), cy = dattr(ext, "cy", 0);
    // The child offset and extent default to the group's own offset and extent, so a group with no
    // child frame has scale 1.
    const double chx = dattr(chOff, "x", x), chy = dattr(chOff, "y", y);
    const double chcx = dattr(chExt, "cx", cx), chcy = dattr(chExt, "cy", cy);
    const double kx = chcx > 0 && cx > 0 ? cx / chcx : 1, ky = chcy > 0 && cy > 0 ? cy / chcy : 1;
    // The outer group is the canvas itself; a nested one lies in its parent.
    Space parent;
    // For the outer group, its offset is subtracted so the canvas origin is the group's corner.
    // For example, off (1000,2000) with chExt twice ext gives a scale of 0.5 and maps child (0,0)
    // to (0,0).
    if (m_groupDepth == 1) parent.ox = -x, parent.oy = -y;
    else if (m_spaces.size() >= 2) parent = m_spaces[m_spaces.size() - 2];
    Space& s = m_spaces.back();
    s.sx = parent.sx * kx, s.sy = parent.sy * ky;
    s.ox = parent.sx * (x - chx * kx) + parent.ox;
    s.oy = parent.sy * (y - chy * ky) + parent.oy;
    // Any non-finite result resets this level to the default space.
    if (!std::isfinite(s.sx) || !std::isfinite(s.sy) || !std::isfinite(s.ox) || !std::isfinite(s.oy)) s = Space();
}

void DrawingShapes::shapeProperties() {
    DOMNode* xfrm = child(rootOf(m_spPr), "xfrm");
    DOMNode *off = child(xfrm, "off"), *ext = child(xfrm, "ext");
    const Space s = m_canvas && !m_spaces.empty() ? m_spaces.back() : Space();
    double cx = dattr(ext, "cx", 0), cy = dattr(ext, "cy", 0);
    // Outside a canvas, a missing or zero extent falls back to the whole drawing's extent.
    if (!m_canvas && (cx <= 0 || cy <= 0)) cx = static_cast<double>(m_cx), cy = static_cast<double>(m_cy);
    // Mapping through the space happens in EMU, and only the result is converted to points.
    m_shape.left = (dattr(off, "x", 0) * s.sx + s.ox) / kEmuPerPoint;
    m_shape.top = (dattr(off, "y", 0) * s.sy + s.oy) / kEmuPerPoint;
    m_shape.width = std::max(0.0, cx * s.sx / kEmuPerPoint);
    m_shape.height = std::max(0.0, cy * s.sy / kEmuPerPoint);
    // DrawingML rotation counts sixty-thousandths of a degree, so 5400000 gives 90.
    m_shape.rotation = dattr(xfrm, "rot", 0) / 60000.0;
    m_shape.flipH = flag(xfrm, "flipH", false);
    m_shape.flipV = flag(xfrm, "flipV", false);
    m_shape.placed = m_canvas;
}

void DrawingShapes::apply(intermediate::odf::TextBoxProperties& box) const {
    const Shape& s = m_shape;
    // Values are clamped to 0–20000 and truncated to int; non-finite values give 0. Width and
    // height are written only when positive, so a box's earlier size otherwise stays.
    auto points = [](double v, double limit) { return static_cast<int>(std::isfinite(v) ? std::max(0.0, std::min(v, limit)) : 0); };
    if (s.width > 0) box.width = points(s.width, 20000);
    if (s.height > 0) box.height = points(s.height, 20000);
    box.look = s.look;
    box.placed = s.placed;
    box.left = s.left, box.top = s.top;
    box.rotation = s.rotation;
    box.flipH = s.flipH, box.flipV = s.flipV;
    std::copy(s.insets, s.insets + 4, box.insets);
    box.anchor = s.anchor;
}

}  // namespace word2007
}  // namespace reader
