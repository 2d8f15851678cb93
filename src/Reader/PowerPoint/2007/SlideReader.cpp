#include "Reader/PowerPoint/2007/SlideReader.h"

#include <algorithm>
#include <cmath>
#include <cwctype>

#include "Common/chart/Chart.h"
#include "Common/images/MetafileText.h"
#include "Common/xml/Iconv.h"
#include "Reader/PowerPoint/2007/SlideGeometry.h"
#include "Reader/PowerPoint/2007/TextBodyReader.h"
#include "Reader/PowerPoint/2007/XmlShorthands.h"
#include "Reader/common/DomDocFactory.h"
#include "Reader/common/DrawingML.h"
#include "Reader/common/DrawingMLShape.h"

namespace reader {
namespace PowerPoint {
namespace pptx {

using intermediate::common::PPCellBorder;
using intermediate::common::PPRect;
using intermediate::common::PPShapeStyle;
using intermediate::presentation::PPImageData;
using intermediate::presentation::PPTableCellData;
using intermediate::presentation::PPTableData;
using intermediate::presentation::PPTableRowData;
using intermediate::presentation::PPTextBoxData;
using intermediate::presentation::SlideData;
using reader::common::PartRelationships;

namespace {

// Groups nest no deeper than this; what lies deeper is left out.
const int kMaxGroupDepth = 64;

// The shape's non-visual properties (p:nvSpPr, p:nvPicPr, dsp:nvSpPr...).
DOMNode* nonVisual(DOMNode* shape) {
    for (DOMNode* c = shape != nullptr ? shape->getFirstChild() : nullptr; c != nullptr; c = c->getNextSibling()) {
        const char* name = reader::common::localPart(c->nameUtf8());
        if (name[0] == 'n' && name[1] == 'v') return c;
    }
    return nullptr;
}

DOMNode* placeholderOf(DOMNode* shape) { return child(child(nonVisual(shape), "nvPr"), "ph"); }

// A master knows title, body and the footer kinds; every content
// placeholder of a slide or layout falls back on its body.
std::string masterType(const std::string& type) {
    if (type == "title" || type == "ctrTitle") return "title";
    if (type == "dt" || type == "ftr" || type == "sldNum" || type == "hdr") return type;
    return "body";
}

std::string typeOf(DOMNode* ph) {
    const std::string t = sattr(ph, "type");
    return t.empty() ? std::string("obj") : t;
}

std::wstring lowerExtension(const std::wstring& part) {
    const std::wstring::size_type dot = part.rfind(L'.');
    if (dot == std::wstring::npos || part.find(L'/', dot) != std::wstring::npos) return std::wstring();
    std::wstring ext = part.substr(dot + 1);
    for (wchar_t& c : ext) c = static_cast<wchar_t>(std::towlower(c));
    return ext;
}

}  // namespace

void PlaceholderIndex::add(DOMNode* tree, int depth) {
    if (depth > kMaxGroupDepth) return;
    for (DOMNode* c = tree != nullptr ? tree->getFirstChild() : nullptr; c != nullptr; c = c->getNextSibling()) {
        if (is(c, "grpSp")) {
            add(c, depth + 1);
            continue;
        }
        DOMNode* ph = placeholderOf(c);
        if (ph == nullptr) continue;
        const std::string idx = sattr(ph, "idx"), type = typeOf(ph);
        if (!idx.empty()) byIdx.emplace(idx, c);
        byType.emplace(type, c);
        byType.emplace(masterType(type), c);
    }
}

// ---- One slide

namespace {

enum class Scope { eMaster, eLayout, eSlide, eDrawing };

struct PartScope {
    Scope scope = Scope::eSlide;
    const PartRelationships* rels = nullptr;
    const ColorResolver* colors = nullptr;
};

struct PlaceholderRef {
    DOMNode* ph = nullptr;
    std::string type;
    DOMNode* layoutShape = nullptr;
    DOMNode* masterShape = nullptr;
};

class SlideBuilder {
public:
    SlideBuilder(DeckContext& deck, SlideData& slide, const LayoutPart* layout, int slideNumber)
        : m_deck(deck), m_slide(slide), m_layout(layout), m_master(layout != nullptr ? layout->master.get() : nullptr),
          m_slideNumber(slideNumber) {}

    void Tree(DOMNode* tree, const Frame& frame, const PartScope& scope, int depth, int& z);
    void Background(DOMNode* slideRoot, const PartScope& slideScope, const PartScope& layoutScope, const PartScope& masterScope);

private:
    void Shape(DOMNode* sp, const Frame& frame, const PartScope& scope, int& z);
    void Picture(DOMNode* pic, const Frame& frame, const PartScope& scope, const Xfrm* given, int& z);
    void GraphicFrame(DOMNode* frameNode, const Frame& frame, const PartScope& scope, int depth, int& z);
    void Table(DOMNode* tbl, const Frame& frame, const Xfrm& x, const PartScope& scope, int& z);
    void Diagram(DOMNode* relIds, const Frame& frame, const Xfrm& x, const PartScope& scope, int depth, int& z);
    void AddPicture(DOMNode* blipFill, const Placed& placed, const std::wstring& description, const PartScope& scope, int z);
    void AddPicturePart(const std::wstring& embed, const std::wstring& link, DOMNode* crop, const Placed& placed,
                        const std::wstring& description, const PartScope& scope, int z);
    void LegacyObjectPicture(DOMNode* ole, const Frame& frame, const Xfrm& x, const PartScope& scope, int& z);

    PlaceholderRef Resolve(DOMNode* ph) const;
    TextInheritance Inheritance(DOMNode* shape, const PlaceholderRef& ref, const PartScope& scope) const;
    PPShapeStyle Style(DOMNode* shape, const PlaceholderRef& ref, const Placed& placed, const PartScope& scope) const;
    std::shared_ptr<const ::common::drawing::ShapeLook> Look(DOMNode* shape, const std::vector<DOMNode*>& props, const PartScope& scope) const;

    DeckContext& m_deck;
    SlideData& m_slide;
    const LayoutPart* m_layout;
    const MasterPart* m_master;
    int m_slideNumber;
    // Text boxes of masters and layouts already placed: a layout that
    // repeats its master's box over it shows it once.
    struct Placed2 {
        std::wstring text;
        PPRect rect;
    };
    std::vector<Placed2> m_inheritedBoxes;
};

PlaceholderRef SlideBuilder::Resolve(DOMNode* ph) const {
    PlaceholderRef r;
    r.ph = ph;
    r.type = typeOf(ph);
    const std::string idx = sattr(ph, "idx");
    auto find = [](const std::map<std::string, DOMNode*>& m, const std::string& key) -> DOMNode* {
        const auto it = m.find(key);
        return it != m.end() ? it->second : nullptr;
    };
    if (m_layout != nullptr) {
        const PlaceholderIndex& l = m_layout->placeholders;
        r.layoutShape = idx.empty() ? nullptr : find(l.byIdx, idx);
        if (r.layoutShape == nullptr) r.layoutShape = find(l.byType, r.type);
        if (r.layoutShape == nullptr) r.layoutShape = find(l.byType, masterType(r.type));
    }
    if (m_master != nullptr)
        r.masterShape = find(m_master->placeholders.byType,
                             masterType(r.layoutShape != nullptr ? typeOf(placeholderOf(r.layoutShape)) : r.type));
    return r;
}

TextInheritance SlideBuilder::Inheritance(DOMNode* shape, const PlaceholderRef& ref, const PartScope& scope) const {
    TextInheritance t;
    DOMNode* txStyles = m_master != nullptr ? child(m_master->root, "txStyles") : nullptr;
    if (ref.ph != nullptr) {
        t.listStyles.push_back(child(child(ref.layoutShape, "txBody"), "lstStyle"));
        t.listStyles.push_back(child(child(ref.masterShape, "txBody"), "lstStyle"));
        const std::string family = masterType(ref.layoutShape != nullptr ? typeOf(placeholderOf(ref.layoutShape)) : ref.type);
        t.listStyles.push_back(child(txStyles, family == "title" ? "titleStyle" : family == "body" ? "bodyStyle" : "otherStyle"));
        t.bodyProperties.push_back(child(child(shape, "txBody"), "bodyPr"));
        t.bodyProperties.push_back(child(child(ref.layoutShape, "txBody"), "bodyPr"));
        t.bodyProperties.push_back(child(child(ref.masterShape, "txBody"), "bodyPr"));
    } else {
        t.bodyProperties.push_back(child(child(shape, "txBody"), "bodyPr"));
    }
    t.listStyles.push_back(m_deck.defaultTextStyle);
    if (ref.ph == nullptr) t.listStyles.push_back(child(txStyles, "otherStyle"));
    t.styleFontRank = 0;
    if (DOMNode* fontRef = child(child(shape, "style"), "fontRef")) {
        t.styleFontColor = scope.colors->Of(fontRef);
        const std::string idx = sattr(fontRef, "idx");
        const Theme* theme = scope.colors->theme();
        if (theme != nullptr) t.styleFontFace = idx == "major" ? theme->majorFont : idx == "minor" ? theme->minorFont : std::wstring();
    }
    return t;
}

PPShapeStyle SlideBuilder::Style(DOMNode* shape, const PlaceholderRef& ref, const Placed& placed, const PartScope& scope) const {
    PPShapeStyle s;
    s.rotation = placed.rotation;
    s.flipH = placed.flipH;
    s.flipV = placed.flipV;
    std::vector<DOMNode*> props = {child(shape, "spPr")};
    if (ref.ph != nullptr) {
        props.push_back(child(ref.layoutShape, "spPr"));
        props.push_back(child(ref.masterShape, "spPr"));
    }
    const ColorResolver& colors = *scope.colors;
    const Theme* theme = colors.theme();
    DOMNode* style = child(shape, "style");

    std::string geometry;
    for (DOMNode* p : props) {
        if (DOMNode* g = child(p, "prstGeom")) { geometry = sattr(g, "prst"); break; }
        if (child(p, "custGeom") != nullptr) { geometry = "custom"; break; }
    }
    // Callouts and boxes with cut or rounded corners show their text in
    // their box: drawn as the nearest plain shape, their fill keeps the
    // text readable (white text on a coloured callout).
    static const char* const kBoxes[] = {"rect", "snip1Rect", "snip2SameRect", "snip2DiagRect", "snipRoundRect", "wedgeRectCallout",
                                         "flowChartProcess", "flowChartPredefinedProcess", "flowChartInternalStorage", "bevel",
                                         "foldedCorner", "callout1", "callout2", "callout3", "borderCallout1", "borderCallout2",
                                         "borderCallout3", "accentCallout1", "accentCallout2", "accentCallout3"};
    static const char* const kRounded[] = {"roundRect", "flowChartAlternateProcess", "wedgeRoundRectCallout", "round1Rect",
                                           "round2SameRect", "round2DiagRect", "plaque", "flowChartTerminator"};
    auto among = [&geometry](const char* const* names, std::size_t n) {
        return std::find_if(names, names + n, [&geometry](const char* name) { return geometry == name; }) != names + n;
    };
    if (geometry.empty() || among(kBoxes, sizeof kBoxes / sizeof *kBoxes)) s.geometry = PPShapeStyle::eRect;
    else if (geometry == "ellipse" || geometry == "flowChartConnector" || geometry == "wedgeEllipseCallout" || geometry == "cloudCallout")
        s.geometry = PPShapeStyle::eEllipse;
    else if (among(kRounded, sizeof kRounded / sizeof *kRounded)) s.geometry = PPShapeStyle::eRoundRect;
    else if (geometry == "line" || geometry.compare(0, 13, "straightConne") == 0 || geometry.compare(0, 12, "bentConnecto") == 0 ||
             geometry.compare(0, 13, "curvedConnect") == 0)
        s.geometry = PPShapeStyle::eLine;
    else s.geometry = PPShapeStyle::eOther;

    // The shape's own properties, then its own style's references, then
    // what its placeholder inherits from layout and master.
    ColorResolver::FillKind fill = ColorResolver::eFillUnset;
    int color = -1;
    double alpha = 1;
    fill = colors.Fill(props[0], color, -1, &alpha);
    if (fill == ColorResolver::eFillUnset && style != nullptr && theme != nullptr) {
        DOMNode* ref = child(style, "fillRef");
        fill = colors.FillElement(theme->FillStyle(dattr(ref, "idx", 0)), color, colors.Of(ref), &alpha);
    }
    for (std::size_t i = 1; i < props.size() && fill == ColorResolver::eFillUnset; ++i) fill = colors.Fill(props[i], color, -1, &alpha);
    if (fill == ColorResolver::eFillColor) {
        s.fillColor = color;
        s.fillOpacity = alpha;
    }

    DOMNode* line = child(props[0], "ln");
    int lineColor = -1;
    ColorResolver::FillKind lineKind = colors.Fill(line, lineColor);
    double width = dattr(line, "w", -1);
    DOMNode* dash = child(line, "prstDash");
    if (lineKind == ColorResolver::eFillUnset && style != nullptr && theme != nullptr) {
        DOMNode* ref = child(style, "lnRef");
        if (DOMNode* themed = theme->LineStyle(dattr(ref, "idx", 0))) {
            lineKind = colors.Fill(themed, lineColor, colors.Of(ref));
            if (width < 0) width = dattr(themed, "w", -1);
            if (dash == nullptr) dash = child(themed, "prstDash");
        }
    }
    for (std::size_t i = 1; i < props.size() && lineKind == ColorResolver::eFillUnset; ++i) {
        DOMNode* inherited = child(props[i], "ln");
        if (inherited == nullptr) continue;
        lineKind = colors.Fill(inherited, lineColor);
        if (width < 0) width = dattr(inherited, "w", -1);
        if (dash == nullptr) dash = child(inherited, "prstDash");
    }
    if (lineKind == ColorResolver::eFillColor) {
        s.lineColor = lineColor;
        s.lineWidth = width >= 0 ? std::min(width / 12700.0, 1000.0) : 0.75;
        const std::string d = sattr(dash, "val");
        if (d.find("ot") != std::string::npos) s.lineDash = 2;       // dot, sysDot, lgDashDot...
        else if (d.find("ash") != std::string::npos) s.lineDash = 1;  // dash, sysDash, lgDash
    }

    s.look = Look(shape, props, scope);

    std::vector<DOMNode*> bodies = {child(child(shape, "txBody"), "bodyPr")};
    if (ref.ph != nullptr) {
        bodies.push_back(child(child(ref.layoutShape, "txBody"), "bodyPr"));
        bodies.push_back(child(child(ref.masterShape, "txBody"), "bodyPr"));
    }
    auto bodyAttr = [&](const char* name) -> DOMNode* {
        for (DOMNode* b : bodies)
            if (attr(b, name) != nullptr) return b;
        return nullptr;
    };
    const std::string anchor = sattr(bodyAttr("anchor"), "anchor");
    s.verticalAnchor = anchor == "ctr" ? intermediate::common::eAnchorMiddle
                       : anchor == "b" ? intermediate::common::eAnchorBottom
                                       : intermediate::common::eAnchorTop;
    auto inset = [&](const char* name, long long& out) {
        if (DOMNode* b = bodyAttr(name)) out = std::max(0LL, std::min(51206400LL, toEmu(dattr(b, name, 0))));
    };
    inset("lIns", s.insetLeft);
    inset("tIns", s.insetTop);
    inset("rIns", s.insetRight);
    inset("bIns", s.insetBottom);
    const std::string vert = sattr(bodyAttr("vert"), "vert");
    s.vertical = !vert.empty() && vert != "horz";
    s.noWrap = sattr(bodyAttr("wrap"), "wrap") == "none";
    // Text the deck shrinks to fit, where the file keeps no scale of its own:
    // PowerPoint works it out on opening; the page does too.
    for (DOMNode* b : bodies) {
        if (DOMNode* fit = child(b, "normAutofit")) {
            s.shrinkText = attr(fit, "fontScale") == nullptr;
            break;
        }
        if (child(b, "noAutofit") != nullptr || child(b, "spAutoFit") != nullptr) break;
    }
    return s;
}

std::shared_ptr<const ::common::drawing::ShapeLook> SlideBuilder::Look(DOMNode* shape, const std::vector<DOMNode*>& props,
                                                                       const PartScope& scope) const {
    using ::common::drawing::Fill;
    auto look = std::make_shared<::common::drawing::ShapeLook>();
    const ColorResolver& colors = *scope.colors;
    const Theme* theme = colors.theme();
    DOMNode* style = child(shape, "style");
    reader::common::LookContext own = reader::common::ColorContext(colors, -1);
    const PartRelationships* rels = scope.rels;
    own.picture = [this, rels](const std::wstring& id, std::string& extension) -> std::shared_ptr<const std::vector<unsigned char>> {
        const reader::common::Relationship* r = rels != nullptr ? rels->Find(id) : nullptr;
        if (r == nullptr || r->external) return nullptr;
        const std::wstring part = rels->PartOf(id);
        extension = ::common::tools::WideToUtf8(lowerExtension(part));
        return m_deck.Picture(part);
    };

    bool truncated = false;
    for (DOMNode* p : props)
        if (reader::common::ReadGeometry(p, *look, &truncated)) break;
    if (truncated) m_deck.Warn(L"A shape's outline was longer than a shape may be; it was cut short.");

    // The shape's own fill, then its style's, then its placeholder's.
    bool fillSaid = reader::common::ReadFill(props[0], own, look->fill);
    if (!fillSaid && style != nullptr && theme != nullptr) {
        DOMNode* fillRef = child(style, "fillRef");
        fillSaid = reader::common::ReadFillElement(theme->FillStyle(dattr(fillRef, "idx", 0)),
                                                   reader::common::ColorContext(colors, colors.Of(fillRef)), look->fill);
    }
    for (std::size_t i = 1; i < props.size() && !fillSaid; ++i) fillSaid = reader::common::ReadFill(props[i], own, look->fill);
    // A box's picture fill is placed as a picture of its own (cut as its
    // source rectangle says); other outlines are filled with it.
    if (look->fill.kind == Fill::ePicture && look->isBox()) look->fill = Fill();

    // Lines take each attribute from the nearest that gives it: the
    // placeholder's masters, then the style, then the shape.
    for (std::size_t i = props.size(); i-- > 1;) reader::common::ReadLine(child(props[i], "ln"), own, look->line);
    if (style != nullptr && theme != nullptr) {
        DOMNode* lnRef = child(style, "lnRef");
        reader::common::ReadLine(theme->LineStyle(dattr(lnRef, "idx", 0)), reader::common::ColorContext(colors, colors.Of(lnRef)),
                                 look->line);
    }
    reader::common::ReadLine(child(props[0], "ln"), own, look->line);
    for (DOMNode* p : props)
        if (reader::common::ReadShadow(child(p, "effectLst"), own, look->shadow)) break;
    return look;
}

void SlideBuilder::Tree(DOMNode* tree, const Frame& frame, const PartScope& scope, int depth, int& z) {
    if (depth > kMaxGroupDepth) {
        m_deck.Warn(L"Shapes grouped too deeply were left out.");
        return;
    }
    const bool inherited = scope.scope == Scope::eMaster || scope.scope == Scope::eLayout;
    for (DOMNode* c = tree != nullptr ? tree->getFirstChild() : nullptr; c != nullptr; c = c->getNextSibling()) {
        const bool shape = is(c, "sp") || is(c, "cxnSp"), picture = is(c, "pic"), graphic = is(c, "graphicFrame"),
                   group = is(c, "grpSp");
        if (!shape && !picture && !graphic && !group) continue;
        if (flag(child(nonVisual(c), "cNvPr"), "hidden", false)) continue;
        // A master's placeholders show only through the slides' own.
        if (inherited && placeholderOf(c) != nullptr) continue;
        if ((inherited || scope.scope == Scope::eDrawing) && !group && !m_deck.TakeRepeatedShape()) {
            m_deck.Warn(L"The masters repeat too many shapes; some were left out.");
            return;
        }
        if (shape) Shape(c, frame, scope, z);
        else if (picture) Picture(c, frame, scope, nullptr, z);
        else if (graphic) GraphicFrame(c, frame, scope, depth, z);
        else Tree(c, groupFrame(frame, readXfrm(child(child(c, "grpSpPr"), "xfrm"))), scope, depth + 1, z);
    }
}

void SlideBuilder::Shape(DOMNode* sp, const Frame& frame, const PartScope& scope, int& z) {
    const bool repeated = scope.scope != Scope::eSlide;
    if (repeated && !m_deck.RepeatedTextFits(sp)) {
        m_deck.Warn(L"The masters repeat too much text; some was left out.");
        return;
    }
    DOMNode* ph = placeholderOf(sp);
    const PlaceholderRef ref = ph != nullptr ? Resolve(ph) : PlaceholderRef();
    // A placeholder without its own position takes its layout's, else its
    // master's; each slide reads them afresh, the layout is not changed.
    Xfrm x = readXfrm(child(child(sp, "spPr"), "xfrm"));
    if (!x.present && ph != nullptr) x = readXfrm(child(child(ref.layoutShape, "spPr"), "xfrm"));
    if (!x.present && ph != nullptr) x = readXfrm(child(child(ref.masterShape, "spPr"), "xfrm"));
    if (!x.present) {
        // Nowhere to stand: the whole slide, so its text is not lost.
        x.present = true;
        x.cx = static_cast<double>(m_deck.slideWidth), x.cy = static_cast<double>(m_deck.slideHeight);
    }
    Placed placed = place(frame, x);
    // Diagram drawings give the text its own box.
    if (scope.scope == Scope::eDrawing) {
        Xfrm tx = readXfrm(child(sp, "txXfrm"));
        if (tx.present) placed.rect = place(frame, tx).rect;
    }

    auto box = std::make_unique<PPTextBoxData>();
    box->rect = placed.rect;
    box->shape = Style(sp, ref, placed, scope);
    TextContext context;
    context.colors = scope.colors;
    context.rels = scope.rels;
    context.slideNumber = m_slideNumber;
    const bool text = ReadTextBody(child(sp, "txBody"), Inheritance(sp, ref, scope), context, box->text);
    if (repeated && text) m_deck.TakeRepeatedText(sp, box->text.plainText().size());

    DOMNode* cNvPr = child(nonVisual(sp), "cNvPr");
    std::wstring name = wattr(cNvPr, "descr");
    if (name.empty()) name = wattr(cNvPr, "title");
    int fill = -1;
    if (scope.colors->Fill(child(sp, "spPr"), fill) == ColorResolver::eFillPicture &&
        box->shape.look->fill.kind != ::common::drawing::Fill::ePicture)
        AddPicture(child(child(sp, "spPr"), "blipFill"), placed, name, scope, z++);
    // An empty placeholder shows nothing on a slide; an empty shape only
    // when it has a fill or an outline.
    if (!text && (ph != nullptr || (box->shape.fillColor < 0 && box->shape.lineColor < 0 && !box->shape.look->fill.visible()))) return;
    if (text && (scope.scope == Scope::eMaster || scope.scope == Scope::eLayout)) {
        const std::wstring plain = box->text.plainText();
        const long long near = std::max(1LL, std::min(m_deck.slideWidth, m_deck.slideHeight) / 100);
        for (const Placed2& p : m_inheritedBoxes)
            if (p.text == plain && std::llabs(p.rect.left - placed.rect.left) <= near && std::llabs(p.rect.top - placed.rect.top) <= near &&
                std::llabs(p.rect.right - placed.rect.right) <= near && std::llabs(p.rect.bottom - placed.rect.bottom) <= near)
                return;
        m_inheritedBoxes.push_back(Placed2{plain, placed.rect});
    }
    box->name = name;
    box->title = ph != nullptr && masterType(ref.type) == "title";
    box->zIndex = z++;
    m_slide.textBoxes.push_back(std::move(box));
}

void SlideBuilder::AddPicture(DOMNode* blipFill, const Placed& placed, const std::wstring& description, const PartScope& scope, int z) {
    DOMNode* blip = child(blipFill, "blip");
    const std::size_t before = m_slide.images.size();
    AddPicturePart(wattr(blip, "r:embed"), wattr(blip, "r:link"), child(blipFill, "srcRect"), placed, description, scope, z);
    const ::common::drawing::PictureLook look = reader::common::ReadPictureLook(blipFill, reader::common::ColorContext(*scope.colors, -1));
    if (m_slide.images.size() > before && (look.recoloured() || look.alpha < 1))
        static_cast<PPImageData&>(*m_slide.images.back()).look = std::make_shared<::common::drawing::PictureLook>(look);
}

void SlideBuilder::AddPicturePart(const std::wstring& embed, const std::wstring& link, DOMNode* crop, const Placed& placed,
                                  const std::wstring& description, const PartScope& scope, int z) {
    const reader::common::Relationship* r = embed.empty() ? nullptr : scope.rels->Find(embed);
    if ((r != nullptr && r->external) || (embed.empty() && !link.empty())) {
        m_deck.Warn(L"A picture linked from outside the package was left out; it is not fetched.");
        return;
    }
    if (embed.empty()) return;
    const std::wstring part = scope.rels->PartOf(embed);
    std::shared_ptr<const std::vector<unsigned char>> bytes = m_deck.Picture(part);
    if (!bytes) {
        m_deck.Warn(L"A picture that is not in the package was left out.");
        return;
    }
    auto image = std::make_unique<PPImageData>();
    image->rect = placed.rect;
    image->rotation = placed.rotation;
    image->flipH = placed.flipH;
    image->flipV = placed.flipV;
    image->description = description;
    image->extension = lowerExtension(part);
    // A drawing's words, for those who cannot see it and for search; the
    // masters' pictures would repeat theirs on every slide.
    if (scope.scope == Scope::eSlide || scope.scope == Scope::eDrawing)
        image->text = ::common::images::MetafileText(bytes->data(), bytes->size());
    image->bytes = std::move(bytes);
    if (crop != nullptr) {
        auto fraction = [&](const char* name) { return std::max(-10.0, std::min(1.0, PercentAttr(crop, name, 0))); };
        image->cropLeft = fraction("l");
        image->cropTop = fraction("t");
        image->cropRight = fraction("r");
        image->cropBottom = fraction("b");
    }
    image->zIndex = z;
    m_slide.images.push_back(std::move(image));
}

void SlideBuilder::Picture(DOMNode* pic, const Frame& frame, const PartScope& scope, const Xfrm* given, int& z) {
    DOMNode* ph = placeholderOf(pic);
    const PlaceholderRef ref = ph != nullptr ? Resolve(ph) : PlaceholderRef();
    Xfrm x = readXfrm(child(child(pic, "spPr"), "xfrm"));
    if (!x.present && given != nullptr) x = *given;
    if (!x.present && ph != nullptr) x = readXfrm(child(child(ref.layoutShape, "spPr"), "xfrm"));
    if (!x.present && ph != nullptr) x = readXfrm(child(child(ref.masterShape, "spPr"), "xfrm"));
    if (!x.present) return;
    DOMNode* cNvPr = child(nonVisual(pic), "cNvPr");
    std::wstring description = wattr(cNvPr, "descr");
    if (description.empty()) description = wattr(cNvPr, "title");
    AddPicture(child(pic, "blipFill"), place(frame, x), description, scope, z++);
}

void SlideBuilder::GraphicFrame(DOMNode* node, const Frame& frame, const PartScope& scope, int depth, int& z) {
    Xfrm x = readXfrm(child(node, "xfrm"));
    DOMNode* ph = placeholderOf(node);
    if (!x.present && ph != nullptr) {
        const PlaceholderRef ref = Resolve(ph);
        x = readXfrm(child(child(ref.layoutShape, "spPr"), "xfrm"));
        if (!x.present) x = readXfrm(child(child(ref.masterShape, "spPr"), "xfrm"));
    }
    DOMNode* data = child(child(node, "graphic"), "graphicData");
    if (DOMNode* tbl = child(data, "tbl")) {
        Table(tbl, frame, x, scope, z);
        return;
    }
    if (child(data, "chart") != nullptr) {
        const std::wstring part = reader::common::ChartPartOf(node, *scope.rels);
        std::shared_ptr<CHART_INFO> read = m_deck.Chart(part, scope.colors);
        if (!read) {
            m_deck.Warn(L"A chart that could not be read was left out.");
            return;
        }
        intermediate::common::PPChart chart;
        chart.chart = std::make_shared<CHART_INFO>(*read);
        const Placed placed = place(frame, x);
        chart.rect = placed.rect;
        chart.chart->width = reader::common::EmuToPixels(static_cast<double>(placed.rect.width()));
        chart.chart->height = reader::common::EmuToPixels(static_cast<double>(placed.rect.height()));
        chart.zIndex = z++;
        m_slide.charts.push_back(std::move(chart));
        return;
    }
    if (DOMNode* relIds = child(data, "relIds")) {
        // A diagram's drawing holds no diagrams: one naming itself is not followed.
        if (scope.scope != Scope::eDrawing) Diagram(relIds, frame, x, scope, depth, z);
        return;
    }
    DOMNode* ole = child(data, "oleObj");
    if (ole == nullptr) {
        // Some writers wrap the object in one more element.
        for (DOMNode* c = data != nullptr ? data->getFirstChild() : nullptr; c != nullptr && ole == nullptr; c = c->getNextSibling())
            ole = child(c, "oleObj");
    }
    // An embedded object shows its picture.
    if (DOMNode* pic = child(ole, "pic")) Picture(pic, frame, scope, &x, z);
    else if (ole != nullptr && x.present) LegacyObjectPicture(ole, frame, x, scope, z);
}

namespace {

// The shape of a legacy drawing with the given id, in groups too.
DOMNode* vmlShape(DOMNode* parent, const std::wstring& id, int depth = 0) {
    for (DOMNode* c = parent != nullptr && depth < 8 ? parent->getFirstChild() : nullptr; c != nullptr; c = c->getNextSibling()) {
        if (is(c, "shape") && (wattr(c, "id") == id || wattr(c, "o:spid") == id)) return c;
        if (is(c, "group"))
            if (DOMNode* found = vmlShape(c, id, depth + 1)) return found;
    }
    return nullptr;
}

}  // namespace

// Decks saved from the 97-2003 format keep an object's picture in the
// slide's legacy drawing, on the shape the object names.
void SlideBuilder::LegacyObjectPicture(DOMNode* ole, const Frame& frame, const Xfrm& x, const PartScope& scope, int& z) {
    const std::wstring spid = wattr(ole, "spid");
    const std::wstring vml = spid.empty() ? std::wstring() : scope.rels->FirstPartOfType(L"vmlDrawing");
    if (vml.empty()) return;
    DOMNode* imagedata = child(vmlShape(m_deck.Root(vml), spid), "imagedata");
    std::wstring id = wattr(imagedata, "o:relid");
    if (id.empty()) id = wattr(imagedata, "r:id");
    if (id.empty()) return;
    const reader::common::PartRelationships rels(m_deck.package(), vml);
    PartScope pictureScope = scope;
    pictureScope.rels = &rels;
    AddPicturePart(id, std::wstring(), nullptr, place(frame, x), wattr(ole, "name"), pictureScope, z++);
}

namespace {

// The parts of a table style that apply to a cell, most specific first, as
// the table's flags turn them on.
std::vector<DOMNode*> tableStyleParts(DOMNode* style, DOMNode* tblPr, std::size_t row, std::size_t rows, std::size_t column,
                                      std::size_t columns) {
    std::vector<DOMNode*> parts;
    if (style == nullptr) return parts;
    const bool firstRow = flag(tblPr, "firstRow", false), firstCol = flag(tblPr, "firstCol", false);
    if (firstRow && row == 0) parts.push_back(child(style, "firstRow"));
    if (flag(tblPr, "lastRow", false) && row + 1 == rows) parts.push_back(child(style, "lastRow"));
    if (firstCol && column == 0) parts.push_back(child(style, "firstCol"));
    if (flag(tblPr, "lastCol", false) && column + 1 == columns) parts.push_back(child(style, "lastCol"));
    if (flag(tblPr, "bandRow", false)) {
        const std::size_t k = row - (firstRow && row > 0 ? 1 : 0);
        parts.push_back(child(style, k % 2 == 0 ? "band1H" : "band2H"));
    }
    if (flag(tblPr, "bandCol", false)) {
        const std::size_t k = column - (firstCol && column > 0 ? 1 : 0);
        parts.push_back(child(style, k % 2 == 0 ? "band1V" : "band2V"));
    }
    parts.push_back(child(style, "wholeTbl"));
    return parts;
}

// A cell edge of an a:ln element (a:lnL... of a cell, a:ln of a table
// style); phClr and themed carry a style's a:lnRef.
PPCellBorder cellBorder(DOMNode* ln, const ColorResolver& colors, DOMNode* themed = nullptr, int phClr = -1) {
    PPCellBorder b;
    if (ln == nullptr && themed == nullptr) return b;
    int color = -1;
    ColorResolver::FillKind kind = colors.Fill(ln, color, phClr);
    if (kind == ColorResolver::eFillUnset && themed != nullptr) kind = colors.Fill(themed, color, phClr);
    // An edge that says nothing of its colour leaves it to the style.
    if (kind == ColorResolver::eFillUnset) return b;
    b.given = true;
    b.color = kind == ColorResolver::eFillColor ? color : -1;
    double w = dattr(ln, "w", -1);
    if (w < 0) w = dattr(themed, "w", 12700);
    b.width = std::max(0.0, std::min(20.0 * 12700, w)) / 12700.0;
    const std::string dash = sattr(child(ln != nullptr && child(ln, "prstDash") != nullptr ? ln : themed, "prstDash"), "val");
    b.dash = dash.empty() || dash == "solid" ? 0 : dash == "dot" || dash == "sysDot" ? 2 : 1;
    return b;
}

// The edge a table style's tcBdr gives a cell side (left, top, right,
// bottom, insideH or insideV).
PPCellBorder styleBorder(DOMNode* tcBdr, const char* side, const ColorResolver& colors) {
    DOMNode* edge = child(tcBdr, side);
    if (edge == nullptr) return PPCellBorder();
    DOMNode* themed = nullptr;
    int phClr = -1;
    if (DOMNode* ref = child(edge, "lnRef")) {
        const Theme* theme = colors.theme();
        const double idx = dattr(ref, "idx", 0);
        if (theme != nullptr && idx >= 1 && idx <= theme->lineStyles.size()) themed = theme->lineStyles[static_cast<std::size_t>(idx) - 1];
        phClr = colors.Of(ref);
        if (themed == nullptr) {
            PPCellBorder b;
            b.given = phClr >= 0;
            b.color = phClr, b.width = 1;
            return b;
        }
    }
    return cellBorder(child(edge, "ln"), colors, themed, phClr);
}

}  // namespace

void SlideBuilder::Table(DOMNode* tbl, const Frame& frame, const Xfrm& x, const PartScope& scope, int& z) {
    const Placed placed = place(frame, x);
    const double sx = std::hypot(frame.m.a, frame.m.b), sy = std::hypot(frame.m.c, frame.m.d);
    auto table = std::make_unique<PPTableData>();
    table->rect = placed.rect;
    for (DOMNode* col = child(child(tbl, "tblGrid"), "gridCol"); col != nullptr; col = col->getNextSibling())
        if (is(col, "gridCol")) table->columnWidths.push_back(std::max(0LL, toEmu(dattr(col, "w", 0) * sx)));
    TextContext context;
    context.colors = scope.colors;
    context.rels = scope.rels;
    context.slideNumber = m_slideNumber;
    TextInheritance inherit;
    inherit.listStyles.push_back(m_deck.defaultTextStyle);
    inherit.listStyles.push_back(m_master != nullptr ? child(child(m_master->root, "txStyles"), "otherStyle") : nullptr);
    inherit.styleFontRank = 0;
    // The table's style, by its id among the presentation's.
    DOMNode* tblPr = child(tbl, "tblPr");
    const std::wstring styleId = reader::common::NodeText(child(tblPr, "tableStyleId"));
    DOMNode* style = nullptr;
    for (DOMNode* s = child(m_deck.tableStyles, "tblStyle"); s != nullptr && !styleId.empty() && style == nullptr; s = s->getNextSibling())
        if (wattr(s, "styleId") == styleId) style = s;
    std::size_t rowCount = 0, rowIndex = 0;
    for (DOMNode* tr = child(tbl, "tr"); tr != nullptr; tr = tr->getNextSibling()) rowCount += is(tr, "tr") ? 1 : 0;
    const Theme* theme = scope.colors->theme();
    for (DOMNode* tr = tbl->getFirstChild(); tr != nullptr; tr = tr->getNextSibling()) {
        if (!is(tr, "tr")) continue;
        auto row = std::make_unique<PPTableRowData>();
        row->height = std::max(0LL, toEmu(dattr(tr, "h", 0) * sy));
        std::size_t columnIndex = 0;
        for (DOMNode* tc = tr->getFirstChild(); tc != nullptr; tc = tc->getNextSibling()) {
            if (!is(tc, "tc")) continue;
            const std::vector<DOMNode*> parts =
                tableStyleParts(style, tblPr, rowIndex, rowCount, columnIndex++, table->columnWidths.size());
            TextInheritance cellText = inherit;
            int styleFill = -1;
            bool fillSaid = false, textSaid = false;
            for (DOMNode* part : parts) {
                DOMNode* tcStyle = child(part, "tcStyle");
                if (!fillSaid && tcStyle != nullptr) {
                    int color = -1;
                    ColorResolver::FillKind kind = scope.colors->Fill(child(tcStyle, "fill"), color);
                    if (kind == ColorResolver::eFillUnset && theme != nullptr) {
                        DOMNode* ref = child(tcStyle, "fillRef");
                        const double idx = dattr(ref, "idx", 0);
                        if (idx >= 1 && idx <= theme->fillStyles.size())
                            kind = scope.colors->FillElement(theme->fillStyles[static_cast<std::size_t>(idx) - 1], color, scope.colors->Of(ref));
                    }
                    if (kind != ColorResolver::eFillUnset) fillSaid = true, styleFill = kind == ColorResolver::eFillColor ? color : -1;
                }
                DOMNode* tx = child(part, "tcTxStyle");
                if (!textSaid && tx != nullptr) {
                    textSaid = true;
                    cellText.styleFontColor = scope.colors->Of(tx);
                    if (cellText.styleFontColor < 0) cellText.styleFontColor = scope.colors->Of(child(tx, "fontRef"));
                    cellText.styleBold = sattr(tx, "b") == "on";
                    const std::string face = sattr(child(tx, "fontRef"), "idx");
                    if (theme != nullptr) cellText.styleFontFace = face == "major" ? theme->majorFont : face == "minor" ? theme->minorFont : std::wstring();
                }
            }
            auto cell = std::make_unique<PPTableCellData>();
            const double span = dattr(tc, "gridSpan", 1), rows = dattr(tc, "rowSpan", 1);
            cell->gridSpan = static_cast<unsigned>(std::max(1.0, std::min(1000.0, span)));
            cell->rowSpan = static_cast<unsigned>(std::max(1.0, std::min(100000.0, rows)));
            cell->merged = flag(tc, "hMerge", false) || flag(tc, "vMerge", false);
            int fill = -1;
            const ColorResolver::FillKind own = scope.colors->Fill(child(tc, "tcPr"), fill);
            cell->fillColor = own == ColorResolver::eFillColor ? fill : own == ColorResolver::eFillUnset ? styleFill : -1;
            // Edges: the cell's own, else its table style's, most specific part first.
            static const char* const kOwn[] = {"lnL", "lnT", "lnR", "lnB"};
            const std::size_t column = columnIndex - 1, last = table->columnWidths.size();
            const char* outer[] = {column == 0 ? "left" : "insideV", rowIndex == 0 ? "top" : "insideH",
                                   column + cell->gridSpan >= last ? "right" : "insideV",
                                   rowIndex + cell->rowSpan >= rowCount ? "bottom" : "insideH"};
            static const char* const kRegion[] = {"left", "top", "right", "bottom"};
            for (int side = 0; side < 4; ++side) {
                PPCellBorder& border = cell->borders[side];
                border = cellBorder(child(child(tc, "tcPr"), kOwn[side]), *scope.colors);
                for (std::size_t i = 0; i < parts.size() && !border.given; ++i) {
                    // A first or last row (column) has its own edges across
                    // (along) it; inside it the table's inner edges apply.
                    DOMNode* tcBdr = child(child(parts[i], "tcStyle"), "tcBdr");
                    const bool across = side % 2 == 1;
                    const bool region = across ? is(parts[i], "firstRow") || is(parts[i], "lastRow")
                                               : is(parts[i], "firstCol") || is(parts[i], "lastCol");
                    border = styleBorder(tcBdr, region ? kRegion[side] : outer[side], *scope.colors);
                }
            }
            ReadTextBody(child(tc, "txBody"), cellText, context, cell->text);
            row->cells.push_back(std::move(cell));
        }
        ++rowIndex;
        table->rows.push_back(std::move(row));
    }
    table->zIndex = z++;
    m_slide.tables.push_back(std::move(table));
}

void SlideBuilder::Diagram(DOMNode* relIds, const Frame& frame, const Xfrm& x, const PartScope& scope, int depth, int& z) {
    // The drawing a diagram was last shown as, named from its data part.
    const std::wstring dataPart = scope.rels->PartOf(wattr(relIds, "r:dm"));
    DOMNode* dataRoot = m_deck.Root(dataPart);
    std::wstring drawingPart;
    for (DOMNode* ext = child(child(dataRoot, "extLst"), "ext"); ext != nullptr && drawingPart.empty(); ext = ext->getNextSibling())
        drawingPart = scope.rels->PartOf(wattr(child(ext, "dataModelExt"), "relId"));
    DOMNode* tree = child(m_deck.Root(drawingPart), "spTree");
    if (tree != nullptr) {
        // The drawing's shapes stand in the frame's own space.
        Xfrm inner = x;
        inner.chx = inner.chy = 0;
        inner.chcx = x.cx, inner.chcy = x.cy;
        const PartRelationships rels(m_deck.package(), drawingPart);
        PartScope drawingScope = scope;
        drawingScope.scope = Scope::eDrawing;
        drawingScope.rels = &rels;
        const std::size_t before = m_slide.textBoxes.size();
        Tree(tree, groupFrame(frame, inner), drawingScope, depth + 1, z);
        // A drawing never laid out holds no text; the data model still does.
        for (std::size_t i = before; i < m_slide.textBoxes.size(); ++i)
            if (m_slide.textBoxes[i]->GetTextObjCount() > 0) return;
    }
    // No drawing: the points' text, in one box over the frame.
    if (dataRoot == nullptr || !m_deck.TakeRepeatedShape()) return;
    auto box = std::make_unique<PPTextBoxData>();
    box->rect = place(frame, x).rect;
    TextContext context;
    context.colors = scope.colors;
    context.rels = scope.rels;
    context.slideNumber = m_slideNumber;
    TextInheritance inherit;
    inherit.listStyles.push_back(m_deck.defaultTextStyle);
    bool any = false;
    for (DOMNode* pt = child(child(dataRoot, "ptLst"), "pt"); pt != nullptr; pt = pt->getNextSibling()) {
        const std::string type = sattr(pt, "type");
        if (!is(pt, "pt") || !(type.empty() || type == "node" || type == "asst")) continue;
        any = ReadTextBody(child(pt, "t"), inherit, context, box->text) || any;
    }
    if (!any) return;
    box->zIndex = z++;
    m_slide.textBoxes.push_back(std::move(box));
}

void SlideBuilder::Background(DOMNode* slideRoot, const PartScope& slideScope, const PartScope& layoutScope,
                              const PartScope& masterScope) {
    const std::pair<DOMNode*, const PartScope*> sources[] = {
        {slideRoot, &slideScope},
        {m_layout != nullptr ? m_layout->root : nullptr, &layoutScope},
        {m_master != nullptr ? m_master->root : nullptr, &masterScope},
    };
    for (const auto& source : sources) {
        DOMNode* bg = child(child(source.first, "cSld"), "bg");
        if (bg == nullptr || source.second->rels == nullptr) continue;
        const ColorResolver& colors = *source.second->colors;
        int color = -1;
        ColorResolver::FillKind kind = ColorResolver::eFillUnset;
        DOMNode* element = nullptr;
        int phClr = -1;
        if (DOMNode* pr = child(bg, "bgPr")) {
            kind = colors.Fill(pr, color);
            element = child(pr, "blipFill");
            for (DOMNode* c = pr->getFirstChild(); c != nullptr && element == nullptr; c = c->getNextSibling())
                if (is(c, "gradFill") || is(c, "pattFill") || is(c, "solidFill") || is(c, "noFill")) element = c;
        } else if (DOMNode* ref = child(bg, "bgRef")) {
            phClr = colors.Of(ref);
            const Theme* theme = colors.theme();
            if (theme != nullptr) element = theme->FillStyle(dattr(ref, "idx", 0));
            kind = colors.FillElement(element, color, phClr);
        }
        if (kind == ColorResolver::eFillColor) {
            m_slide.background = color;
            ::common::drawing::Fill fill;
            if (element != nullptr && (is(element, "gradFill") || is(element, "pattFill")) &&
                reader::common::ReadFillElement(element, reader::common::ColorContext(colors, phClr), fill) && fill.visible())
                m_slide.backgroundFill = std::make_shared<::common::drawing::Fill>(fill);
        }
        // A picture comes through the relationships of the part that names it.
        if (kind == ColorResolver::eFillPicture && element != nullptr && is(element, "blipFill")) {
            Placed whole;
            whole.rect.right = m_deck.slideWidth;
            whole.rect.bottom = m_deck.slideHeight;
            AddPicture(element, whole, std::wstring(), *source.second, -1000000);
        }
        if (kind != ColorResolver::eFillUnset) return;
    }
}

}  // namespace

std::unique_ptr<SlideData> ReadSlide(DeckContext& deck, const std::wstring& part, int position, bool& hidden) {
    hidden = false;
    expatc::DOMDocument* doc = deck.package().GetPart(part);
    DOMNode* root = doc != nullptr ? doc->getDocumentElement() : nullptr;
    DOMNode* tree = child(child(root, "cSld"), "spTree");
    if (root == nullptr || !is(root, "sld") || tree == nullptr) {
        deck.Warn(L"Slide " + std::to_wstring(position) + L" could not be read and was left out.");
        return nullptr;
    }
    if (!flag(root, "show", true)) {
        hidden = true;
        return nullptr;
    }
    const PartRelationships rels(deck.package(), part);
    std::shared_ptr<LayoutPart> layout = deck.Layout(rels.FirstPartOfType(L"slideLayout"));
    const MasterPart* master = layout ? layout->master.get() : nullptr;
    const Theme* theme = master != nullptr ? &master->theme : nullptr;
    const std::map<std::string, std::string> none;
    const ColorResolver masterColors(theme, master != nullptr ? master->colorMap : none);
    const ColorResolver layoutColors(theme, layout ? layout->colorMap : none);
    const ColorResolver slideColors(
        theme, ColorResolver::ReadColorMap(child(child(root, "clrMapOvr"), "overrideClrMapping"), layout ? layout->colorMap : none));

    auto slide = std::make_unique<SlideData>();
    SlideBuilder builder(deck, *slide, layout.get(), position + deck.firstSlideNumber - 1);
    PartScope slideScope{Scope::eSlide, &rels, &slideColors};
    PartScope layoutScope{Scope::eLayout, layout ? &layout->rels : nullptr, &layoutColors};
    PartScope masterScope{Scope::eMaster, master != nullptr ? &master->rels : nullptr, &masterColors};
    builder.Background(root, slideScope, layoutScope, masterScope);

    // Shapes of the master and the layout lie below the slide's own.
    const Frame identity;
    int masterZ = -200000, layoutZ = -100000, slideZ = 0;
    if (layout && flag(root, "showMasterSp", true)) {
        if (master != nullptr && flag(layout->root, "showMasterSp", true))
            builder.Tree(child(child(master->root, "cSld"), "spTree"), identity, masterScope, 0, masterZ);
        builder.Tree(child(child(layout->root, "cSld"), "spTree"), identity, layoutScope, 0, layoutZ);
    }
    builder.Tree(tree, identity, slideScope, 0, slideZ);
    return slide;
}

}  // namespace pptx
}  // namespace PowerPoint
}  // namespace reader
