// Builds the presentation model from a PowerPoint 97-2003 reader: text with
// its look resolved through the masters, lists, links, tables of shapes,
// pictures and embedded charts.
//
// Text stream of a box: a bulleted paragraph is PP_LIST_ITEM (carrying the
// paragraph's look) and its runs, inside PP_LIST_BEGIN / PP_LIST_END by
// level; an empty plain paragraph is PP_EMPTY_LINE; a plain paragraph is its
// runs, the last one ending in U+000D when a plain paragraph follows. Line
// breaks inside a paragraph are U+000A.

#include <algorithm>
#include <list>
#include <map>
#include <new>
#include <optional>
#include <set>

#include "Common/CodePage.h"
#include "Common/CompoundStorage.h"
#include "Common/ExceptionContainer.h"
#include "Common/ConversionContext.h"
#include "Common/chart/Chart.h"
#include "Common/images/MetafileText.h"
#include "Reader/PowerPoint/97_2003/DateFields.h"
#include "Reader/PowerPoint/97_2003/EmbeddedObject.h"
#include "Reader/PowerPoint/97_2003/PowerPointReader.h"
#include "Common/Logger.h"
#include "Common/WideString.h"
#include "Common/xml/Iconv.h"
#include "Reader/common/Mso/Escher.h"
#include "Reader/common/Mso/EscherLook.h"

namespace reader {
namespace PowerPoint {

namespace {

using namespace intermediate::presentation;
using intermediate::common::IPPTextStyle;
using intermediate::common::PPRect;
using intermediate::common::PPShapeStyle;

// Placeholders of a master that show the footers of slides.
enum { kMasterDate = 7, kMasterSlideNumber = 8, kMasterFooter = 9 };

// A text box that knows which of its paragraphs are numbered.
class PptTextBox : public PPTextBoxData {
public:
    bool IsBulletNumeric(int runIndex) const override {
        const auto it = numbering.find(runIndex);
        return it != numbering.end();
    }
    int GetBulletNumericStartIndex(int runIndex) const override {
        const auto it = numbering.find(runIndex);
        return it != numbering.end() ? it->second : 1;
    }
    std::map<int, int> numbering;  // paragraph -> start number
};

int numberScheme(unsigned scheme) {
    using namespace intermediate::common;
    switch (scheme) {
        case 0: return eNumAlphaLcPeriod;
        case 1: return eNumAlphaUcPeriod;
        case 2: case 12: return eNumArabicParen;
        case 4: case 5: case 6: return eNumRomanLcPeriod;
        case 7: return eNumRomanUcPeriod;
        case 8: case 9: return eNumAlphaLcParen;
        case 10: case 11: return eNumAlphaUcParen;
        case 13: return eNumArabicPlain;
        default: return eNumArabicPeriod;
    }
}

// Office drawing colours are 0x00BBGGRR, or an index of the slide's scheme.
int drawingColor(std::uint32_t v, const int scheme[8]) {
    if (v & 0x08000000u) return (v & 0xFF) < 8 ? scheme[v & 0xFF] : -1;
    return static_cast<int>(((v & 0xFF) << 16) | (v & 0xFF00) | ((v >> 16) & 0xFF));
}

// The formats that decide a paragraph's look, strongest first.
struct FormatChain {
    std::vector<const TextPFException*> pf;
    std::vector<const TextCFException*> cf;

    const TextPFException* pfWith(std::uint32_t mask) const {
        for (const TextPFException* p : pf)
            if (p->has(mask)) return p;
        return nullptr;
    }
    const TextCFException* cfWith(std::uint32_t mask) const {
        for (const TextCFException* c : cf)
            if (c->has(mask)) return c;
        return nullptr;
    }
};

class SlideBuilder {
public:
    SlideBuilder(const PowerPointReader& reader, const SlideRecord& slide, unsigned number, double today,
                 std::vector<std::wstring>& warnings)
        : m_reader(reader), m_slide(slide), m_master(reader.mainMasterOf(slide)), m_number(number), m_today(today),
          m_warnings(warnings) {
        const SlideRecord* direct = reader.master(slide.masterId);
        const SlideRecord* colours = (slide.hasScheme && !(slide.flags & 0x2)) ? &slide : (direct ? direct : m_master);
        if (colours == nullptr || !colours->hasScheme) colours = &slide;
        std::copy(colours->scheme, colours->scheme + 8, m_scheme);
    }

    std::unique_ptr<SlideData> build();

private:
    void addShapes(const SlideRecord& source, bool fromMaster, SlideData& out);
    void addFooter(const Shape& master, SlideData& out);
    void addTable(const SlideRecord& source, const Shape& table, int zBase, SlideData& out);
    void fillText(const Shape& shape, PPTextStream& stream, std::map<int, int>* numbering);
    const HeadersFooters& footers() const { return m_slide.footers.present ? m_slide.footers : m_reader.slideFooters(); }
    std::wstring dateText(const HeadersFooters& hf) const;
    std::wstring fieldText(const TextField& field) const;
    FormatChain chain(int textType, unsigned level, const ParagraphRun* pr, const CharacterRun* cr) const;
    // The numbering of a bulleted paragraph: the shape's extended format,
    // else its master's for the text type and level, else the document's.
    std::optional<TextPFException9> numberingOf(const Shape& shape, int textType, unsigned level, unsigned ext) const;
    std::shared_ptr<IPPTextStyle> runStyle(const FormatChain& c, unsigned level) const;
    // A placeholder (type >= 0) draws no fill or line of its own unless it
    // or its master's placeholder of the kind says so.
    PPShapeStyle shapeStyle(const escher::MsofbtSpContainer& sp, int placeholder = -1) const;
    const escher::MsofbtSpContainer* masterPlaceholder(int placeholder) const;
    escher::LookDefaults lookDefaults() const;
    int textColor(const ColorIndex& c) const {
        if (c.isScheme()) return m_scheme[c.index];
        return c.isRgb() ? c.rgb() : -1;
    }
    std::wstring font(unsigned index) const {
        return index < m_reader.fonts().size() ? m_reader.fonts()[index] : std::wstring();
    }

    const PowerPointReader& m_reader;
    const SlideRecord& m_slide;
    const SlideRecord* m_master;
    unsigned m_number;
    double m_today;
    std::set<int> m_footersDone;
    std::vector<std::wstring>& m_warnings;
    int m_scheme[8];
    mutable std::map<const escher::BlipImage*, std::shared_ptr<const std::vector<unsigned char>>> m_pictures;
};

// A text type and the types whose master formats it falls back on.
std::vector<unsigned> inheritedTypes(int textType) {
    std::vector<unsigned> types;
    const unsigned type = textType < 0 || textType > 8 ? static_cast<unsigned>(kOther) : static_cast<unsigned>(textType);
    types.push_back(type);
    if (type == kCenterBody || type == kHalfBody || type == kQuarterBody) types.push_back(kBody);
    if (type == kCenterTitle) types.push_back(kTitle);
    return types;
}

std::optional<TextPFException9> SlideBuilder::numberingOf(const Shape& shape, int textType, unsigned level, unsigned ext) const {
    std::vector<const TextPFException9*> formats;
    if (ext < shape.numbering.size()) formats.push_back(&shape.numbering[ext]);
    auto addLevel = [&formats, level](const std::map<unsigned, std::vector<TextPFException9>>& byType, unsigned type) {
        const auto it = byType.find(type);
        if (it != byType.end() && level < it->second.size()) formats.push_back(&it->second[level]);
    };
    for (unsigned t : inheritedTypes(textType)) {
        if (m_master) addLevel(m_master->numbering, t);
        addLevel(m_reader.defaultNumbering(), t);
    }
    TextPFException9 out;
    for (const TextPFException9* f : formats)
        if (f->mask & TextPFException9::BulletHasScheme) {
            out.mask |= TextPFException9::BulletHasScheme;
            out.hasAutoNumber = f->hasAutoNumber;
            break;
        }
    for (const TextPFException9* f : formats)
        if (f->mask & TextPFException9::BulletScheme) {
            out.mask |= TextPFException9::BulletScheme;
            out.scheme = f->scheme;
            out.start = f->start;
            break;
        }
    if (!out.numbered()) return std::nullopt;
    return out;
}

FormatChain SlideBuilder::chain(int textType, unsigned level, const ParagraphRun* pr, const CharacterRun* cr) const {
    FormatChain c;
    if (pr) c.pf.push_back(&pr->pf);
    if (cr) c.cf.push_back(&cr->cf);
    const unsigned type = textType < 0 || textType > 8 ? static_cast<unsigned>(kOther) : static_cast<unsigned>(textType);
    const std::vector<unsigned> types = inheritedTypes(textType);
    auto addLevels = [&c, level](const TextMasterStyle& style) {
        for (int l = static_cast<int>(std::min<std::size_t>(level, style.levels.empty() ? 0 : style.levels.size() - 1));
             l >= 0 && !style.levels.empty(); --l) {
            c.pf.push_back(&style.levels[static_cast<std::size_t>(l)].pf);
            c.cf.push_back(&style.levels[static_cast<std::size_t>(l)].cf);
        }
    };
    for (unsigned t : types) {
        if (m_master) {
            const auto it = m_master->styles.find(t);
            if (it != m_master->styles.end()) addLevels(it->second);
        }
        const auto d = m_reader.defaultStyles().find(t);
        if (d != m_reader.defaultStyles().end()) addLevels(d->second);
    }
    if (type != kOther) {
        const auto d = m_reader.defaultStyles().find(kOther);
        if (d != m_reader.defaultStyles().end()) addLevels(d->second);
    }
    return c;
}

std::shared_ptr<IPPTextStyle> SlideBuilder::runStyle(const FormatChain& c, unsigned level) const {
    std::shared_ptr<IPPTextStyle> s = std::make_shared<IPPTextStyle>();
    typedef TextCFException C;
    typedef TextPFException P;
    if (const C* f = c.cfWith(C::Typeface)) s->faceName = font(f->font);
    if (const C* f = c.cfWith(C::Size)) s->fontSize = f->size;
    if (const C* f = c.cfWith(C::Bold); f && (f->style & C::Bold)) s->fontStyle |= IPPTextStyle::eBold;
    if (const C* f = c.cfWith(C::Italic); f && (f->style & C::Italic)) s->fontStyle |= IPPTextStyle::eItalic;
    if (const C* f = c.cfWith(C::Underline); f && (f->style & C::Underline)) s->fontStyle |= IPPTextStyle::eUnderline;
    if (const C* f = c.cfWith(C::Position); f && f->position != 0)
        s->fontStyle |= f->position > 0 ? IPPTextStyle::eSuperscript : IPPTextStyle::eSubscript;
    if (const C* f = c.cfWith(C::Color)) s->color = textColor(f->color);
    if (const P* p = c.pfWith(P::Align)) {
        switch (p->align) {
            case 0: s->align = intermediate::common::eAlignLeftPP; break;
            case 1: s->align = intermediate::common::eAlignCenterPP; break;
            case 2: s->align = intermediate::common::eAlignRightPP; break;
            case 3: case 4: case 5: case 6: s->align = intermediate::common::eAlignJustifyPP; break;
            default: break;
        }
    }
    if (const P* p = c.pfWith(P::SpaceBefore); p && p->spaceBefore < 0) s->spaceBefore = -p->spaceBefore / 8.0;
    if (const P* p = c.pfWith(P::SpaceAfter); p && p->spaceAfter < 0) s->spaceAfter = -p->spaceAfter / 8.0;
    if (const P* p = c.pfWith(P::LineSpacing); p && p->lineSpacing > 0) s->lineSpacing = p->lineSpacing;
    if (const P* p = c.pfWith(P::LeftMargin)) s->marginLeft = p->leftMargin;
    if (const P* p = c.pfWith(P::Indent)) s->indent = p->indent;
    s->level = static_cast<int>(level);
    return s;
}

escher::LookDefaults SlideBuilder::lookDefaults() const {
    escher::LookDefaults d;
    const int* scheme = m_scheme;
    d.color = [scheme](std::uint32_t stored) { return drawingColor(stored, scheme); };
    d.fillColor = static_cast<unsigned>(m_scheme[4]) & 0xFFFFFFu;
    d.lineColor = static_cast<unsigned>(m_scheme[1]) & 0xFFFFFFu;
    d.picture = [this](std::uint32_t index, std::string& extension) -> std::shared_ptr<const std::vector<unsigned char>> {
        const escher::BlipImage* blip = m_reader.picture(index);
        if (blip == nullptr || !blip->hasBytes()) return nullptr;
        extension = ::common::tools::WideToUtf8(escher::BlipImage::GetImgFileByType(blip->recordType));
        std::shared_ptr<const std::vector<unsigned char>>& bytes = m_pictures[blip];
        if (!bytes) bytes = std::make_shared<const std::vector<unsigned char>>(blip->bytes);
        return bytes;
    };
    return d;
}

// The placeholder of a master that a slide's placeholder of this type takes
// its place and look from.
const escher::MsofbtSpContainer* SlideBuilder::masterPlaceholder(int placeholder) const {
    enum { kMasterTitle = 1, kMasterBody = 2, kMasterCenterTitle = 3, kMasterSubTitle = 4 };
    int wanted[2] = {-1, -1};
    switch (placeholder) {
        case 13: case 17: wanted[0] = kMasterTitle; break;
        case 15: wanted[0] = kMasterCenterTitle; wanted[1] = kMasterTitle; break;
        case 16: wanted[0] = kMasterSubTitle; wanted[1] = kMasterBody; break;
        case 14: case 18: case 19: case 20: case 21: case 22: case 23: case 24: wanted[0] = kMasterBody; break;
        case kMasterDate: case kMasterSlideNumber: case kMasterFooter: case 10: wanted[0] = placeholder; break;
        default: return nullptr;
    }
    const SlideRecord* direct = m_reader.master(m_slide.masterId);
    const SlideRecord* masters[2] = {direct, m_master};
    for (int type : wanted) {
        if (type < 0) continue;
        for (const SlideRecord* master : masters) {
            if (master == nullptr || master == &m_slide) continue;
            for (const Shape& s : master->shapes)
                if (s.placeholder == type) return s.sp;
        }
    }
    return nullptr;
}

PPShapeStyle SlideBuilder::shapeStyle(const escher::MsofbtSpContainer& sp, int placeholder) const {
    PPShapeStyle st;
    switch (sp.shapeType) {
        case 1: case 202: st.geometry = PPShapeStyle::eRect; break;
        case 2: st.geometry = PPShapeStyle::eRoundRect; break;
        case 3: st.geometry = PPShapeStyle::eEllipse; break;
        case 20: st.geometry = PPShapeStyle::eLine; break;
        default: st.geometry = PPShapeStyle::eOther; break;
    }
    // Fill and line are on unless the booleans turn them off, whose value
    // counts only where its "use" bit is set. A placeholder without them
    // follows its master's placeholder, else draws neither.
    bool filled = sp.shapeType != 202 && sp.shapeType != 20;
    bool line = sp.shapeType != 202;
    unsigned fillColor = static_cast<unsigned>(m_scheme[4]) & 0xFFFFFFu;
    unsigned lineColor = static_cast<unsigned>(m_scheme[1]) & 0xFFFFFFu;
    escher::_FOPTE p;
    if (placeholder >= 0) {
        filled = line = false;
        if (const escher::MsofbtSpContainer* m = masterPlaceholder(placeholder)) {
            if (m->GetProperty(447, p) && (p.value & 0x100000)) filled = (p.value & 0x10) != 0;
            if (m->GetProperty(511, p) && (p.value & 0x80000)) line = (p.value & 0x8) != 0;
            if (m->GetProperty(385, p) && drawingColor(p.value, m_scheme) >= 0)
                fillColor = static_cast<unsigned>(drawingColor(p.value, m_scheme));
            if (m->GetProperty(448, p) && drawingColor(p.value, m_scheme) >= 0)
                lineColor = static_cast<unsigned>(drawingColor(p.value, m_scheme));
        }
    }
    const bool filledDefault = filled, lineDefault = line;
    if (sp.GetProperty(447, p) && (p.value & 0x100000)) filled = (p.value & 0x10) != 0;
    escher::_FOPTE type;
    if (filled && (!sp.GetProperty(384, type) || type.value == 0)) {
        st.fillColor = sp.GetProperty(385, p) ? drawingColor(p.value, m_scheme) : static_cast<int>(fillColor);
        escher::_FOPTE opacity;
        if (sp.GetProperty(386, opacity)) st.fillOpacity = std::min(1.0, opacity.value / 65536.0);
    }
    if (sp.GetProperty(511, p) && (p.value & 0x80000)) line = (p.value & 0x8) != 0;
    if (line) {
        st.lineColor = sp.GetProperty(448, p) ? drawingColor(p.value, m_scheme) : static_cast<int>(lineColor);
        st.lineWidth = sp.GetProperty(459, p) ? p.value / 12700.0 : 0.75;
        if (sp.GetProperty(462, p) && p.value != 0) st.lineDash = (p.value == 2 || p.value == 5) ? 2 : 1;
    }
    escher::LookDefaults defaults = lookDefaults();
    defaults.filled = filledDefault;
    defaults.lined = lineDefault;
    defaults.fillColor = fillColor;
    defaults.lineColor = lineColor;
    bool truncated = false;
    st.look = std::make_shared<::common::drawing::ShapeLook>(escher::ReadLook(sp, defaults, &truncated));
    if (truncated) TSRO_LOG_WARNING("A freeform's outline was longer than a shape may be; it was cut short");
    if (sp.GetProperty(4, p)) st.rotation = static_cast<std::int32_t>(p.value) / 65536.0;
    st.flipH = (sp.shapeFlags & 0x40) != 0;
    st.flipV = (sp.shapeFlags & 0x80) != 0;
    // The text frame (wrapping, anchor, insets): the shape's own, else, for
    // a placeholder, its master placeholder's.
    const escher::MsofbtSpContainer* master = placeholder >= 0 ? masterPlaceholder(placeholder) : nullptr;
    auto frame = [&](unsigned id, escher::_FOPTE& out) { return sp.GetProperty(id, out) || (master != nullptr && master->GetProperty(id, out)); };
    // Wrapping "none": the lines are as long as the text makes them.
    if (frame(133, p)) st.noWrap = p.value == 2;
    if (frame(135, p)) st.verticalAnchor = p.value == 1 || p.value == 4 || p.value == 6 || p.value == 8 ? 1
                                         : (p.value == 2 || p.value == 5 || p.value == 9) ? 2 : 0;
    // Insets in EMU; slide units are master units (576 per inch).
    if (frame(129, p)) st.insetLeft = p.value / 1587;
    if (frame(130, p)) st.insetTop = p.value / 1587;
    if (frame(131, p)) st.insetRight = p.value / 1587;
    if (frame(132, p)) st.insetBottom = p.value / 1587;
    return st;
}

// The date a slide's footer shows: the one typed in, or today's.
std::wstring SlideBuilder::dateText(const HeadersFooters& hf) const {
    // A date typed in shows as typed, even when nothing was typed.
    if (hf.flags & HeadersFooters::HasUserDate) return hf.userDate;
    return FormatDateField(hf.dateFormat, m_today);
}

std::wstring SlideBuilder::fieldText(const TextField& field) const {
    switch (field.kind) {
        case TextField::SlideNumber: return std::to_wstring(m_number);
        case TextField::DateTime: return FormatDateField(field.format, m_today);
        case TextField::RtfDateTime: return FormatPictureDateField(field.picture, m_today);
        case TextField::GenericDate: return dateText(footers());
        case TextField::Footer: return footers().footer;
        case TextField::Header: break;  // headers belong to notes and handouts
    }
    return std::wstring();
}

void SlideBuilder::fillText(const Shape& shape, PPTextStream& stream, std::map<int, int>* numbering) {
    const ShapeText& t = shape.text;
    std::wstring text = t.text;
    for (wchar_t& ch : text)
        if (ch == 0x0B) ch = L'\n';
    const std::size_t n = text.size();
    // The deck counts positions in UTF-16 units; a character beyond them
    // takes two, one here.
    std::vector<std::size_t> pairs;  // unit offsets of those characters
    std::size_t units = 0;
    for (wchar_t ch : text) {
        if (static_cast<std::uint32_t>(ch) > 0xFFFF) pairs.push_back(units++);
        ++units;
    }
    auto at = [&pairs](std::size_t unit) {
        return unit - static_cast<std::size_t>(std::lower_bound(pairs.begin(), pairs.end(), unit) - pairs.begin());
    };
    // Fields: the character standing for each shows the field's text.
    std::map<std::size_t, std::wstring> fields;
    for (const TextField& f : t.fields)
        if (at(f.position) < n) fields[at(f.position)] = fieldText(f);

    // Links from the document's list, by character range.
    struct Range {
        std::size_t begin, end;
        std::wstring target;
    };
    std::vector<Range> links;
    for (const TextLink& l : t.links) {
        if (links.size() >= 256) break;  // more than any text shows
        if (l.action != 4 || l.hyperlinkId == 0) continue;
        const Hyperlink* h = m_reader.hyperlink(l.hyperlinkId);
        if (h == nullptr) continue;
        std::wstring target = h->target;
        if (!h->location.empty()) target += (target.empty() ? L"#" : L"#") + h->location;
        if (target.empty()) continue;
        const std::size_t b = l.ranged ? std::min<std::size_t>(at(l.begin), n) : 0;
        const std::size_t e = l.ranged ? std::min<std::size_t>(at(l.end), n) : n;
        if (b < e) links.push_back({b, e, target});
    }
    if (links.empty() && shape.link.action == 4 && shape.link.hyperlinkId != 0)
        if (const Hyperlink* h = m_reader.hyperlink(shape.link.hyperlinkId))
            if (!h->target.empty()) links.push_back({0, n, h->target});
    std::sort(links.begin(), links.end(), [](const Range& a, const Range& b) { return a.begin < b.begin; });

    // Run boundaries.
    std::vector<std::pair<std::size_t, const ParagraphRun*>> pfStarts;
    std::vector<std::pair<std::size_t, const CharacterRun*>> cfStarts;
    if (t.hasStyle) {
        std::size_t unit = 0;
        for (const ParagraphRun& r : t.style.paragraphs) {
            pfStarts.push_back({at(unit), &r});
            unit += r.count;
            if (at(unit) > n) break;
        }
        unit = 0;
        for (const CharacterRun& r : t.style.characters) {
            cfStarts.push_back({at(unit), &r});
            unit += r.count;
            if (at(unit) > n) break;
        }
    }
    // The run covering a position: the last one starting at or before it.
    auto pfAt = [&pfStarts](std::size_t pos) -> const ParagraphRun* {
        auto it = std::upper_bound(pfStarts.begin(), pfStarts.end(), pos,
                                   [](std::size_t v, const std::pair<std::size_t, const ParagraphRun*>& e) { return v < e.first; });
        return it == pfStarts.begin() ? nullptr : std::prev(it)->second;
    };
    auto cfAt = [&cfStarts](std::size_t pos) -> const CharacterRun* {
        auto it = std::upper_bound(cfStarts.begin(), cfStarts.end(), pos,
                                   [](std::size_t v, const std::pair<std::size_t, const CharacterRun*>& e) { return v < e.first; });
        return it == cfStarts.begin() ? nullptr : std::prev(it)->second;
    };

    struct Paragraph {
        std::size_t begin, end;
        unsigned level;
        bool bulleted;
        const ParagraphRun* pr;
    };
    std::vector<Paragraph> paragraphs;
    for (std::size_t b = 0; b <= n;) {
        std::size_t e = text.find(L'\r', b);
        if (e == std::wstring::npos) e = n;
        Paragraph p;
        p.begin = b;
        p.end = e;
        p.pr = pfAt(b);
        p.level = p.pr ? std::min<unsigned>(p.pr->level, 4) : 0;
        const FormatChain c = chain(t.textType, p.level, p.pr, nullptr);
        const TextPFException* bullet = c.pfWith(TextPFException::HasBullet);
        p.bulleted = bullet && bullet->bullet().value_or(false) && e > b;
        paragraphs.push_back(p);
        if (e == n) break;
        b = e + 1;
    }
    // A trailing empty paragraph after the last mark shows nothing.
    while (paragraphs.size() > 1 && paragraphs.back().begin == paragraphs.back().end) paragraphs.pop_back();

    // The shape's ruler places a level's paragraphs unless their own format does.
    auto ruled = [&t](IPPTextStyle& style, const Paragraph& p) {
        const unsigned level = std::min<unsigned>(p.level, 4);
        if (t.ruler.leftMargin[level] && !(p.pr && p.pr->pf.has(TextPFException::LeftMargin)))
            style.marginLeft = *t.ruler.leftMargin[level];
        if (t.ruler.indent[level] && !(p.pr && p.pr->pf.has(TextPFException::Indent))) style.indent = *t.ruler.indent[level];
    };
    std::vector<unsigned> open;  // levels of the lists opened
    for (std::size_t i = 0; i < paragraphs.size(); ++i) {
        const Paragraph& p = paragraphs[i];
        const int index = static_cast<int>(i);
        if (p.bulleted) {
            while (!open.empty() && open.back() > p.level) {
                stream.appendOpCode(intermediate::common::PP_LIST_END, index);
                open.pop_back();
            }
            if (open.empty() || open.back() < p.level) {
                stream.appendOpCode(intermediate::common::PP_LIST_BEGIN, index);
                open.push_back(p.level);
            }
            const CharacterRun* first = cfAt(p.begin);
            FormatChain c = chain(t.textType, p.level, p.pr, first);
            std::shared_ptr<IPPTextStyle> style = runStyle(c, p.level);
            ruled(*style, p);
            style->listType = intermediate::common::eListBullet;
            if (const TextPFException* b = c.pfWith(TextPFException::BulletChar); b && b->bulletChar != 0) {
                std::wstring face;
                if (const TextPFException* f = c.pfWith(TextPFException::BulletFont); f && (f->bulletFlags & 0x2))
                    face = font(f->bulletFont);
                style->bulletChar = std::wstring(1, ::common::BulletCharacter(face, static_cast<wchar_t>(b->bulletChar)));
            } else {
                style->bulletChar = L"\x2022";
            }
            if (const TextPFException* b = c.pfWith(TextPFException::BulletColor); b && (b->bulletFlags & 0x4))
                style->bulletColor = textColor(b->bulletColor);
            if (const TextPFException* b = c.pfWith(TextPFException::BulletSize); b && (b->bulletFlags & 0x8) && b->bulletSize > 0)
                style->bulletSize = b->bulletSize / 100.0;
            const unsigned ext = first ? first->cf.extensionIndex() : 0;
            if (const std::optional<TextPFException9> number = numberingOf(shape, t.textType, p.level, ext)) {
                style->listType = intermediate::common::eListNumbered;
                style->numberScheme = numberScheme(number->scheme);
                style->numberStart = number->startNumber();
                if (numbering) (*numbering)[index] = style->numberStart;
            }
            stream.appendOpCode(intermediate::common::PP_LIST_ITEM, index, style);
        } else {
            while (!open.empty()) {
                stream.appendOpCode(intermediate::common::PP_LIST_END, index);
                open.pop_back();
            }
            if (p.begin == p.end) {
                stream.appendOpCode(intermediate::common::PP_EMPTY_LINE, index);
                continue;
            }
        }
        // Runs: cut at character-run and link edges.
        std::set<std::size_t> cuts = {p.begin, p.end};
        for (auto c = std::upper_bound(cfStarts.begin(), cfStarts.end(), p.begin,
                                       [](std::size_t v, const std::pair<std::size_t, const CharacterRun*>& e) { return v < e.first; });
             c != cfStarts.end() && c->first < p.end; ++c)
            cuts.insert(c->first);
        for (const Range& l : links) {
            if (l.begin > p.begin && l.begin < p.end) cuts.insert(l.begin);
            if (l.end > p.begin && l.end < p.end) cuts.insert(l.end);
        }
        const bool markEnd = !p.bulleted && i + 1 < paragraphs.size() && !paragraphs[i + 1].bulleted &&
                             paragraphs[i + 1].begin != paragraphs[i + 1].end;
        for (auto it = cuts.begin(); it != cuts.end(); ++it) {
            const auto next = std::next(it);
            if (next == cuts.end()) break;
            const std::size_t b = *it, e = *next;
            std::wstring piece;
            std::size_t at = b;
            for (auto f = fields.lower_bound(b); f != fields.end() && f->first < e; ++f) {
                piece.append(text, at, f->first - at);
                piece += f->second;
                at = f->first + 1;
            }
            piece.append(text, at, e - at);
            if (markEnd && e == p.end) piece += L'\r';
            std::shared_ptr<IPPTextStyle> style = runStyle(chain(t.textType, p.level, p.pr, cfAt(b)), p.level);
            ruled(*style, p);
            if (::common::ShowSymbolText(piece, style->faceName)) style->faceName.clear();
            for (const Range& l : links)
                if (l.begin <= b && e <= l.end) style->hyperlink = l.target;
            stream.appendText(std::move(piece), style, index);
        }
    }
    while (!open.empty()) {
        stream.appendOpCode(intermediate::common::PP_LIST_END, static_cast<int>(paragraphs.size()));
        open.pop_back();
    }
}

void SlideBuilder::addTable(const SlideRecord& source, const Shape& table, int zBase, SlideData& out) {
    std::vector<const Shape*> cells;
    for (const Shape& s : source.shapes)
        if (s.table == table.sp && !s.isGroup && s.sp->shapeType != 20) cells.push_back(&s);
    if (cells.empty()) return;
    std::set<long long> lefts, tops;
    for (const Shape* c : cells) {
        lefts.insert(c->rect.left);
        tops.insert(c->rect.top);
    }
    const std::vector<long long> cols(lefts.begin(), lefts.end()), rows(tops.begin(), tops.end());
    if (cols.size() > 64 || rows.size() > 512) return;
    std::unique_ptr<PPTableData> data(new PPTableData);
    data->rect = table.rect;
    data->zIndex = zBase + table.zOrder;
    for (std::size_t i = 0; i < cols.size(); ++i)
        data->columnWidths.push_back((i + 1 < cols.size() ? cols[i + 1] : table.rect.right) - cols[i]);
    std::vector<std::vector<const Shape*>> grid(rows.size(), std::vector<const Shape*>(cols.size(), nullptr));
    std::vector<std::vector<bool>> covered(rows.size(), std::vector<bool>(cols.size(), false));
    for (const Shape* c : cells) {
        const std::size_t r = static_cast<std::size_t>(std::lower_bound(rows.begin(), rows.end(), c->rect.top) - rows.begin());
        const std::size_t k = static_cast<std::size_t>(std::lower_bound(cols.begin(), cols.end(), c->rect.left) - cols.begin());
        if (r < rows.size() && k < cols.size() && grid[r][k] == nullptr) grid[r][k] = c;
    }
    for (std::size_t r = 0; r < rows.size(); ++r) {
        std::unique_ptr<PPTableRowData> row(new PPTableRowData);
        row->height = (r + 1 < rows.size() ? rows[r + 1] : table.rect.bottom) - rows[r];
        for (std::size_t k = 0; k < cols.size(); ++k) {
            std::unique_ptr<PPTableCellData> cell(new PPTableCellData);
            const Shape* s = grid[r][k];
            if (covered[r][k]) {
                // Under a neighbour's span (a cell starting there overlaps it).
                cell->merged = true;
            } else if (s != nullptr) {
                // Spans: the columns and rows the cell's edges reach past.
                std::size_t k2 = k + 1, r2 = r + 1;
                while (k2 < cols.size() && cols[k2] < s->rect.right - 2) ++k2;
                while (r2 < rows.size() && rows[r2] < s->rect.bottom - 2) ++r2;
                cell->gridSpan = static_cast<unsigned>(k2 - k);
                cell->rowSpan = static_cast<unsigned>(r2 - r);
                for (std::size_t a = r; a < r2; ++a)
                    for (std::size_t b = k; b < k2; ++b)
                        if (a != r || b != k) covered[a][b] = true;
                if (s->hasText) fillText(*s, cell->text, nullptr);
                const PPShapeStyle st = shapeStyle(*s->sp);
                cell->fillColor = st.fillColor;
            }
            row->cells.push_back(std::move(cell));
        }
        data->rows.push_back(std::move(row));
    }
    out.tables.push_back(std::move(data));
}

void SlideBuilder::addFooter(const Shape& master, SlideData& out) {
    // The slide's own placeholder of the kind wins.
    for (const Shape& s : m_slide.shapes)
        if (s.placeholder == master.placeholder) return;
    if (!m_footersDone.insert(master.placeholder).second) return;
    const HeadersFooters& hf = footers();
    std::wstring text;
    if (master.placeholder == kMasterFooter && (hf.flags & HeadersFooters::HasFooter)) text = hf.footer;
    else if (master.placeholder == kMasterSlideNumber && (hf.flags & HeadersFooters::HasSlideNumber))
        text = std::to_wstring(m_number);
    else if (master.placeholder == kMasterDate && (hf.flags & HeadersFooters::HasDate) &&
             (hf.flags & (HeadersFooters::HasUserDate | HeadersFooters::HasTodayDate)))
        text = dateText(hf);
    if (text.empty()) return;
    Shape shape = master;
    shape.text.text = text;
    shape.text.links.clear();
    shape.text.fields.clear();
    shape.hasText = true;
    std::unique_ptr<PptTextBox> box(new PptTextBox);
    box->rect = shape.rect;
    box->zIndex = shape.zOrder - 1000;
    box->shape = shapeStyle(*shape.sp, shape.placeholder);
    fillText(shape, box->text, nullptr);
    out.textBoxes.push_back(std::move(box));
}

void SlideBuilder::addShapes(const SlideRecord& source, bool fromMaster, SlideData& out) {
    const int zBase = fromMaster ? -1000 : 0;
    for (const Shape& shape : source.shapes) {
        if (shape.isGroup || shape.table != nullptr) continue;
        if (shape.isTable) {
            addTable(source, shape, zBase, out);
            continue;
        }
        if (fromMaster) {
            if (shape.placeholder >= kMasterDate && shape.placeholder <= kMasterFooter) {
                addFooter(shape, out);
                continue;
            }
            // Other placeholders of a master are filled by the slides; a
            // lone "*" is a field of a kind not shown.
            if (shape.placeholder >= 0) continue;
            if (shape.hasText && shape.text.text == L"*" && shape.text.fields.empty()) continue;
        }
        // An embedded object drawn from its own data: a chart, or the cells
        // of a worksheet; otherwise its stored picture.
        std::shared_ptr<CHART_INFO> chartShown;
        std::wstring textShown;
        if (!fromMaster && shape.sp->externalObjectId >= 0) {
            const OleObject* ole = m_reader.oleObject(static_cast<std::uint32_t>(shape.sp->externalObjectId));
            EmbeddedContent content;
            if (ole) content = ReadEmbeddedObject(m_reader.oleObjectBytes(*ole), ole->subType);
            const bool stillPicture = shape.picture != nullptr && shape.picture->hasBytes() && !shape.hasText;
            textShown = content.text;
            if (content.chart && content.pictureShowsChart && stillPicture) chartShown = content.chart;
            else if (content.chart) {
                intermediate::common::PPChart chart;
                chart.chart = content.chart;
                chart.rect = shape.rect;
                chart.zIndex = zBase + shape.zOrder;
                out.charts.push_back(chart);
                continue;
            }
            if (content.table) {
                content.table->rect = shape.rect;
                content.table->zIndex = zBase + shape.zOrder;
                out.tables.push_back(std::move(content.table));
                continue;
            }
        }
        if (shape.picture != nullptr && shape.picture->hasBytes() && !shape.hasText) {
            std::unique_ptr<PPImageData> image(new PPImageData);
            image->rect = shape.rect;
            image->zIndex = zBase + shape.zOrder;
            escher::_FOPTE p;
            if (shape.sp->GetProperty(256, p)) image->cropTop = static_cast<std::int32_t>(p.value) / 65536.0;
            if (shape.sp->GetProperty(257, p)) image->cropBottom = static_cast<std::int32_t>(p.value) / 65536.0;
            if (shape.sp->GetProperty(258, p)) image->cropLeft = static_cast<std::int32_t>(p.value) / 65536.0;
            if (shape.sp->GetProperty(259, p)) image->cropRight = static_cast<std::int32_t>(p.value) / 65536.0;
            if (shape.sp->GetProperty(4, p)) image->rotation = static_cast<std::int32_t>(p.value) / 65536.0;
            image->flipH = (shape.sp->shapeFlags & 0x40) != 0;
            image->flipV = (shape.sp->shapeFlags & 0x80) != 0;
            const ::common::drawing::PictureLook look = escher::ReadPictureLook(shape.sp->properties(), lookDefaults());
            if (look.recoloured()) image->look = std::make_shared<::common::drawing::PictureLook>(look);
            image->extension = escher::BlipImage::GetImgFileByType(shape.picture->recordType);
            std::shared_ptr<const std::vector<unsigned char>>& bytes = m_pictures[shape.picture];
            if (!bytes) bytes = std::make_shared<const std::vector<unsigned char>>(shape.picture->bytes);
            image->bytes = bytes;
            image->chart = chartShown;
            image->text = textShown;
            // A drawing's words, for those who cannot see it and for search.
            if (textShown.empty() && !chartShown && !fromMaster) image->text = ::common::images::MetafileText(bytes->data(), bytes->size());
            out.images.push_back(std::move(image));
            continue;
        }
        std::unique_ptr<PptTextBox> box(new PptTextBox);
        box->rect = shape.rect;
        box->zIndex = zBase + shape.zOrder;
        box->shape = shapeStyle(*shape.sp, shape.placeholder);
        box->title = shape.text.textType == kTitle || shape.text.textType == kCenterTitle;
        if (shape.hasText) fillText(shape, box->text, &box->numbering);
        out.textBoxes.push_back(std::move(box));
    }
}

std::unique_ptr<SlideData> SlideBuilder::build() {
    std::unique_ptr<SlideData> out(new SlideData);
    // The master's own shapes lie below the slide's.
    if (m_slide.flags & 0x1) {
        const SlideRecord* direct = m_reader.master(m_slide.masterId);
        if (direct && direct != m_master && (direct->flags & 0x1) && m_master) addShapes(*m_master, true, *out);
        if (direct) addShapes(*direct, true, *out);
    }
    addShapes(m_slide, false, *out);
    long long fill = m_slide.backgroundFill;
    if (fill < 0 && (m_slide.flags & 0x4)) {
        const SlideRecord* direct = m_reader.master(m_slide.masterId);
        if (direct) fill = direct->backgroundFill;
    }
    if (fill >= 0) out->background = drawingColor(static_cast<std::uint32_t>(fill), m_scheme);
    // Shaded and patterned backgrounds, from the shape that gave the colour.
    const escher::MsofbtSpContainer* backgroundShape = m_slide.backgroundShape;
    if (m_slide.backgroundFill < 0 && (m_slide.flags & 0x4)) {
        const SlideRecord* direct = m_reader.master(m_slide.masterId);
        backgroundShape = direct != nullptr ? direct->backgroundShape : nullptr;
    }
    if (backgroundShape != nullptr) {
        escher::LookDefaults defaults = lookDefaults();
        const ::common::drawing::Fill f = escher::ReadFill(backgroundShape->properties(), defaults);
        if (f.kind == ::common::drawing::Fill::eGradient || f.kind == ::common::drawing::Fill::ePattern)
            out->backgroundFill = std::make_shared<::common::drawing::Fill>(f);
    }
    // A background picture covers the slide below everything else.
    const escher::BlipImage* picture = m_slide.backgroundPicture;
    if (picture == nullptr && m_slide.backgroundFill < 0 && (m_slide.flags & 0x4)) {
        const SlideRecord* direct = m_reader.master(m_slide.masterId);
        if (direct) picture = direct->backgroundPicture;
    }
    if (picture != nullptr && picture->hasBytes()) {
        std::unique_ptr<PPImageData> image(new PPImageData);
        image->rect.right = m_reader.slideWidth();
        image->rect.bottom = m_reader.slideHeight();
        image->zIndex = -2000;
        image->extension = escher::BlipImage::GetImgFileByType(picture->recordType);
        std::shared_ptr<const std::vector<unsigned char>>& bytes = m_pictures[picture];
        if (!bytes) bytes = std::make_shared<const std::vector<unsigned char>>(picture->bytes);
        image->bytes = bytes;
        out->images.insert(out->images.begin(), std::move(image));
    }
    (void)m_warnings;
    return out;
}

}  // namespace

std::unique_ptr<PresentationPackages> BuildPresentation(const PowerPointReader& reader) {
    return BuildPresentation(reader, std::time(nullptr));
}

std::unique_ptr<PresentationPackages> BuildPresentation(const PowerPointReader& reader, std::time_t now) {
    std::unique_ptr<PresentationPackages> out(new PresentationPackages);
    const double today = LocalSerial(now);
    out->content.width = reader.slideWidth() > 0 ? static_cast<unsigned>(reader.slideWidth()) : 0;
    out->content.height = reader.slideHeight() > 0 ? static_cast<unsigned>(reader.slideHeight()) : 0;
    out->content.unitsPerInch = 576;
    out->warnings = reader.warnings();
    unsigned number = 0;
    for (const auto& slide : reader.slides()) {
        SlideBuilder builder(reader, *slide, ++number, today, out->warnings);
        std::unique_ptr<SlideData> built = builder.build();
        built->notes = slide->notes;
        out->content.slides.push_back(std::move(built));
    }
    out->properties = reader.properties;
    if (reader.properties.title) out->title = *reader.properties.title;
    out->creator = reader.properties.author ? *reader.properties.author : reader.userName();
    return out;
}

std::unique_ptr<PresentationPackages> ReadPresentation(CCompoundStorage& storage) {
    try {
        std::unique_ptr<PowerPointReader> reader(new PowerPointReader(&storage));
        if (common::errorPending()) return nullptr;
        if (reader->slides().empty()) {
            common::raise(eEx_PPT97Exception, "No slides in this presentation");
            return nullptr;
        }
        std::unique_ptr<PresentationPackages> out = BuildPresentation(*reader);
        if (common::errorPending()) return nullptr;
        return out;
    } catch (const std::bad_alloc&) {
        common::raise(eEx_BadAlloc, "Out of memory while reading the presentation.");
        return nullptr;
    }
}

}  // namespace PowerPoint
}  // namespace reader
