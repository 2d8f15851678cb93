#include "Reader/Word/2007/DrawingShapes.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Intermediate/src/odf/TextProperties.h"
#include "Reader/common/DrawingMLShape.h"
#include "Reader/common/XmlShorthands.h"

namespace reader {
namespace word2007 {

using namespace reader::common::xml;

namespace {

const double kEmuPerPoint = 12700.0;

const char* local(const char* name) {
    const char* colon = std::strrchr(name, ':');
    return colon != nullptr ? colon + 1 : name;
}

bool named(const char* name, const char* want) { return std::strcmp(local(name), want) == 0; }

reader::common::LookContext lookContext(const reader::common::ColorResolver& colors, int phClr) {
    reader::common::LookContext context;
    context.color = [&colors, phClr](DOMNode* holder, double* alpha) { return colors.Of(holder, phClr, alpha); };
    return context;
}

DOMNode* rootOf(const std::unique_ptr<expatc::DOMDocument>& doc) { return doc ? doc->getDocumentElement() : nullptr; }

DOMNode* themeEntry(const std::vector<DOMNode*>& list, double idx) {
    return idx >= 1 && idx <= list.size() ? list[static_cast<std::size_t>(idx) - 1] : nullptr;
}

}  // namespace

DrawingShapes::DrawingShapes(const reader::common::Theme* theme) : m_colors(theme, {}) {}

DrawingShapes::Event DrawingShapes::start(const char* name, const char** attributes) {
    m_justCaptured = false;
    if (m_capture.active()) {
        m_capture.start(name, attributes);
        return eNothing;
    }
    const char* n = local(name);
    if ((std::strcmp(n, "wgp") == 0 || std::strcmp(n, "wpc") == 0) && !m_canvas) {
        m_canvas = true;
        m_groupDepth = 1;
        m_spaces.assign(1, Space());
        return eCanvasBegins;
    }
    if (m_canvas && !m_inShape && std::strcmp(n, "grpSp") == 0) {
        ++m_groupDepth;
        m_spaces.push_back(m_spaces.empty() ? Space() : m_spaces.back());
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
    if (m_capture.active()) {
        m_justCaptured = true;
        if (!m_capture.end(name)) return eNothing;
        std::unique_ptr<expatc::DOMDocument> doc = m_capture.take();
        if (m_capturing == "grpSpPr") groupProperties(rootOf(doc));
        else if (m_capturing == "spPr") m_spPr = std::move(doc), shapeProperties();
        else if (m_capturing == "style") m_style = std::move(doc);
        else if (m_capturing == "bodyPr") m_bodyPr = std::move(doc);
        else if (m_capturing == "blipFill" && doc) {
            DOMNode* blipFill = doc->getDocumentElement();
            m_pictureId = wattr(child(blipFill, "blip"), "r:embed");
            const ::common::drawing::PictureLook look = reader::common::ReadPictureLook(blipFill, lookContext(m_colors, -1));
            if (look.cropped() || look.recoloured() || look.alpha < 1) m_pictureLook = std::make_shared<::common::drawing::PictureLook>(look);
        }
        return eNothing;
    }
    if (m_inShape && named(name, "wsp")) {
        m_inShape = false;
        auto look = std::make_shared<::common::drawing::ShapeLook>();
        DOMNode* spPr = rootOf(m_spPr);
        DOMNode* style = rootOf(m_style);
        const reader::common::Theme* theme = m_colors.theme();
        if (!reader::common::ReadGeometry(spPr, *look)) look->preset = "rect";
        const reader::common::LookContext own = lookContext(m_colors, -1);
        bool fillSaid = reader::common::ReadFill(spPr, own, look->fill);
        if (!fillSaid && style != nullptr && theme != nullptr) {
            DOMNode* ref = child(style, "fillRef");
            const double idx = dattr(ref, "idx", 0);
            DOMNode* element = idx >= 1001 ? themeEntry(theme->backgroundFills, idx - 1000) : themeEntry(theme->fillStyles, idx);
            reader::common::ReadFillElement(element, lookContext(m_colors, m_colors.Of(ref)), look->fill);
        }
        if (look->fill.kind == ::common::drawing::Fill::ePicture) look->fill = ::common::drawing::Fill();
        if (style != nullptr && theme != nullptr) {
            DOMNode* ref = child(style, "lnRef");
            reader::common::ReadLine(themeEntry(theme->lineStyles, dattr(ref, "idx", 0)), lookContext(m_colors, m_colors.Of(ref)), look->line);
        }
        reader::common::ReadLine(child(spPr, "ln"), own, look->line);
        reader::common::ReadShadow(child(spPr, "effectLst"), own, look->shadow);
        m_shape.look = look;
        if (DOMNode* body = rootOf(m_bodyPr)) {
            static const char* const kInsets[] = {"lIns", "tIns", "rIns", "bIns"};
            for (int side = 0; side < 4; ++side) {
                const double v = dattr(body, kInsets[side], -1);
                if (v >= 0) m_shape.insets[side] = std::min(v / kEmuPerPoint, 200.0);
            }
        }
        return eShapeEnds;
    }
    if (m_canvas && m_groupDepth > 1 && named(name, "grpSp")) {
        --m_groupDepth;
        if (m_spaces.size() > 1) m_spaces.pop_back();
    } else if (m_canvas && (named(name, "wgp") || named(name, "wpc"))) {
        m_canvas = false;
        m_groupDepth = 0;
        m_spaces.clear();
        return eCanvasEnds;
    }
    return eNothing;
}

void DrawingShapes::groupProperties(DOMNode* grpSpPr) {
    DOMNode* xfrm = child(grpSpPr, "xfrm");
    if (xfrm == nullptr || m_spaces.empty()) return;
    DOMNode *off = child(xfrm, "off"), *ext = child(xfrm, "ext"), *chOff = child(xfrm, "chOff"), *chExt = child(xfrm, "chExt");
    const double x = dattr(off, "x", 0), y = dattr(off, "y", 0);
    const double cx = dattr(ext, "cx", 0), cy = dattr(ext, "cy", 0);
    const double chx = dattr(chOff, "x", x), chy = dattr(chOff, "y", y);
    const double chcx = dattr(chExt, "cx", cx), chcy = dattr(chExt, "cy", cy);
    const double kx = chcx > 0 && cx > 0 ? cx / chcx : 1, ky = chcy > 0 && cy > 0 ? cy / chcy : 1;
    // The outer group is the canvas itself; a nested one lies in its parent.
    Space parent;
    if (m_groupDepth == 1) parent.ox = -x, parent.oy = -y;
    else if (m_spaces.size() >= 2) parent = m_spaces[m_spaces.size() - 2];
    Space& s = m_spaces.back();
    s.sx = parent.sx * kx, s.sy = parent.sy * ky;
    s.ox = parent.sx * (x - chx * kx) + parent.ox;
    s.oy = parent.sy * (y - chy * ky) + parent.oy;
    if (!std::isfinite(s.sx) || !std::isfinite(s.sy) || !std::isfinite(s.ox) || !std::isfinite(s.oy)) s = Space();
}

void DrawingShapes::shapeProperties() {
    DOMNode* xfrm = child(rootOf(m_spPr), "xfrm");
    DOMNode *off = child(xfrm, "off"), *ext = child(xfrm, "ext");
    const Space s = m_canvas && !m_spaces.empty() ? m_spaces.back() : Space();
    double cx = dattr(ext, "cx", 0), cy = dattr(ext, "cy", 0);
    if (!m_canvas && (cx <= 0 || cy <= 0)) cx = static_cast<double>(m_cx), cy = static_cast<double>(m_cy);
    m_shape.left = (dattr(off, "x", 0) * s.sx + s.ox) / kEmuPerPoint;
    m_shape.top = (dattr(off, "y", 0) * s.sy + s.oy) / kEmuPerPoint;
    m_shape.width = std::max(0.0, cx * s.sx / kEmuPerPoint);
    m_shape.height = std::max(0.0, cy * s.sy / kEmuPerPoint);
    m_shape.rotation = dattr(xfrm, "rot", 0) / 60000.0;
    m_shape.flipH = flag(xfrm, "flipH", false);
    m_shape.flipV = flag(xfrm, "flipV", false);
    m_shape.placed = m_canvas;
}

void DrawingShapes::apply(intermediate::odf::TextBoxProperties& box) const {
    const Shape& s = m_shape;
    auto points = [](double v, double limit) { return static_cast<int>(std::isfinite(v) ? std::max(0.0, std::min(v, limit)) : 0); };
    if (s.width > 0) box.width = points(s.width, 20000);
    if (s.height > 0) box.height = points(s.height, 20000);
    box.look = s.look;
    box.placed = s.placed;
    box.left = s.left, box.top = s.top;
    box.rotation = s.rotation;
    box.flipH = s.flipH, box.flipV = s.flipV;
    std::copy(s.insets, s.insets + 4, box.insets);
}

}  // namespace word2007
}  // namespace reader
