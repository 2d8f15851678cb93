#include "Output/powerpoint/SlideText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Output/FontFallback.h"
#include "Output/HtmlEscape.h"
#include "Output/ShapeSvg.h"
#include "Output/html/src/TextHtmlHelpers.h"

namespace output {
namespace slides {

using namespace intermediate::common;

namespace {

const int kMaxLevel = 8;
// Nested lists deeper than any slide has are cut, not followed.
const int kMaxNesting = 16;
const std::size_t kMaxBullet = 4;

// Paragraph marks split paragraphs before this is called; line breaks and
// tabs stay, other controls mean nothing on a page.
std::wstring cleanText(const wchar_t* text, std::size_t length) {
    std::wstring out;
    out.reserve(length);
    for (std::size_t i = 0; i < length; ++i) {
        const wchar_t c = text[i];
        if (c == L'\t' || c == L'\n' || c == L'\v' || (static_cast<unsigned long>(c) >= 0x20 && c != 0x7F)) out.push_back(c);
    }
    return out;
}

struct Piece {
    std::wstring text;
    const IPPTextStyle* style;
    std::wstring link;
};

struct Paragraph {
    enum Kind { eText, eItem, eEmpty, eNested };
    Kind kind = eText;
    const IPPTextStyle* style = nullptr;  // the look of the paragraph
    int runIndex = 0;
    int depth = 0;  // list levels opened by opcodes around it
    const IPPList* nested = nullptr;
    std::vector<Piece> pieces;
};

// Objects into paragraphs: a list item opcode, a paragraph mark inside a
// run or a new run index starts one.
std::vector<Paragraph> paragraphs(const std::vector<const IPPTextObject*>& objects) {
    std::vector<Paragraph> out;
    int depth = 0;
    bool open = false;  // the last paragraph takes more runs
    for (const IPPTextObject* object : objects) {
        if (object == nullptr) continue;
        switch (object->GetType()) {
            case PP_LIST_BEGIN:
                depth = std::min(depth + 1, kMaxNesting);
                break;
            case PP_LIST_END:
                depth = std::max(depth - 1, 0);
                break;
            case PP_LIST_ITEM: {
                Paragraph p;
                p.kind = Paragraph::eItem;
                p.style = object->GetStyle();
                p.runIndex = object->GetRunIndex();
                p.depth = depth;
                out.push_back(p);
                open = true;
                break;
            }
            case PP_EMPTY_LINE: {
                Paragraph p;
                p.kind = Paragraph::eEmpty;
                p.style = object->GetStyle();
                p.depth = depth;
                out.push_back(p);
                open = false;
                break;
            }
            case PP_LIST: {
                Paragraph p;
                p.kind = Paragraph::eNested;
                p.nested = static_cast<const IPPList*>(object);
                out.push_back(p);
                open = false;
                break;
            }
            case PP_TEXT: {
                const IPPText* run = static_cast<const IPPText*>(object);
                const wchar_t* text = run->GetText();
                const std::size_t length = text != nullptr ? run->GetLengthText() : 0;
                if (open && !out.back().pieces.empty() && out.back().runIndex != run->GetRunIndex()) open = false;
                std::size_t start = 0;
                for (bool first = true;; first = false) {
                    std::size_t end = start;
                    while (end < length && text[end] != L'\r') ++end;
                    if (!first) {
                        // Two marks in a row hold an empty paragraph between them.
                        if (!open) {
                            Paragraph p;
                            p.kind = Paragraph::eEmpty;
                            p.style = run->GetStyle();
                            p.depth = depth;
                            out.push_back(p);
                        }
                        open = false;
                    }
                    const std::wstring part = cleanText(text + start, end - start);
                    if (!part.empty()) {
                        if (!open) {
                            Paragraph p;
                            p.runIndex = run->GetRunIndex();
                            p.depth = depth;
                            out.push_back(p);
                            open = true;
                        }
                        Paragraph& p = out.back();
                        if (p.pieces.empty()) p.runIndex = run->GetRunIndex();
                        p.pieces.push_back(Piece{part, run->GetStyle(), run->GetHyperLink()});
                    }
                    if (end >= length) break;
                    start = end + 1;
                }
                break;
            }
        }
    }
    for (Paragraph& p : out)
        if (p.style == nullptr && !p.pieces.empty()) p.style = p.pieces.front().style;
    return out;
}

std::string number(double value, int decimals) {
    const double scale = decimals == 2 ? 100.0 : decimals == 1 ? 10.0 : 1.0;
    const long long n = std::llround(value * scale);
    const long long whole = (n < 0 ? -n : n) / static_cast<long long>(scale);
    long long fraction = (n < 0 ? -n : n) % static_cast<long long>(scale);
    std::string out = (n < 0 ? "-" : "") + std::to_string(whole);
    if (fraction != 0) {
        std::string digits = std::to_string(fraction);
        while (static_cast<int>(digits.size()) < decimals) digits.insert(digits.begin(), '0');
        while (!digits.empty() && digits.back() == '0') digits.pop_back();
        out += "." + digits;
    }
    return out;
}

bool hasAlign(int align) { return align >= eAlignLeftPP && align <= eAlignJustifyPP; }

}  // namespace

std::string Px(double value) {
    if (!(value == value)) value = 0;  // NaN
    value = std::max(-100000.0, std::min(100000.0, value));
    return number(value, 2) + "px";
}

std::string Colour(int rgb) {
    char b[16];
    std::snprintf(b, sizeof b, "#%06X", static_cast<unsigned>(rgb) & 0xFFFFFFu);
    return b;
}

std::wstring NumberLabel(long value, int scheme) {
    switch (scheme) {
        case eNumArabicParen: return std::to_wstring(value) + L")";
        case eNumArabicPlain: return std::to_wstring(value);
        case eNumAlphaLcPeriod: return texthtml::FormatNumber(value, 4) + L".";
        case eNumAlphaUcPeriod: return texthtml::FormatNumber(value, 3) + L".";
        case eNumAlphaLcParen: return texthtml::FormatNumber(value, 4) + L")";
        case eNumAlphaUcParen: return texthtml::FormatNumber(value, 3) + L")";
        case eNumRomanLcPeriod: return texthtml::FormatNumber(value, 2) + L".";
        case eNumRomanUcPeriod: return texthtml::FormatNumber(value, 1) + L".";
        case eNumArabicParenBoth: return L"(" + std::to_wstring(value) + L")";
        case eNumAlphaLcParenBoth: return L"(" + texthtml::FormatNumber(value, 4) + L")";
        case eNumAlphaUcParenBoth: return L"(" + texthtml::FormatNumber(value, 3) + L")";
        case eNumRomanLcParen: return texthtml::FormatNumber(value, 2) + L")";
        case eNumRomanLcParenBoth: return L"(" + texthtml::FormatNumber(value, 2) + L")";
        case eNumRomanUcParen: return texthtml::FormatNumber(value, 1) + L")";
        case eNumRomanUcParenBoth: return L"(" + texthtml::FormatNumber(value, 1) + L")";
        default: return std::to_wstring(value) + L".";
    }
}

namespace {

// The faces a run is shown in: its own, its East Asian one, then what a
// page without them uses, of the kind the document says the face is.
std::string faceCss(const IPPTextStyle& style) {
    std::string css = CssString(style.getFaceName());
    if (!style.eastAsianFace.empty() && style.eastAsianFace != style.getFaceName()) css += "," + CssString(style.eastAsianFace);
    std::string fallback = output::FontFallback(style.getFaceName());
    if (fallback == "sans-serif") {
        switch (style.family) {
            case IPPTextStyle::eFamilySerif: fallback = "serif"; break;
            case IPPTextStyle::eFamilyMono: fallback = "monospace"; break;
            case IPPTextStyle::eFamilyScript: fallback = "cursive"; break;
            default: break;
        }
    }
    return css + "," + fallback;
}

std::string colourCss(int colour, double opacity) {
    opacity = std::isfinite(opacity) ? std::max(0.0, std::min(1.0, opacity)) : 1.0;
    return opacity < 1 ? output::svg::Rgba(static_cast<unsigned>(colour), opacity) : Colour(colour);
}

}  // namespace

std::string RunCss(const IPPTextStyle* style, const TextOptions& options, bool label) {
    if (style == nullptr) return std::string();
    std::string css;
    if (options.fontFaces && !style->getFaceName().empty()) css += "font-family:" + faceCss(*style) + ";";
    double size = style->getFontSize();
    const bool sized = options.fontSizes && size > 0 && size < 4000;
    const unsigned bits = style->getFontStyle();
    if ((bits & (IPPTextStyle::eSuperscript | IPPTextStyle::eSubscript)) != 0) {
        css += (bits & IPPTextStyle::eSuperscript) != 0 ? "vertical-align:super;" : "vertical-align:sub;";
        if (sized) size *= 0.65;
        else css += "font-size:65%;";
    }
    if (sized) css += "font-size:" + Px(size * options.scale.pxPerPoint) + ";";
    if ((bits & IPPTextStyle::eBold) != 0) css += "font-weight:bold;";
    if ((bits & IPPTextStyle::eItalic) != 0) css += "font-style:italic;";
    const bool under = (bits & IPPTextStyle::eUnderline) != 0, strike = (bits & IPPTextStyle::eStrike) != 0;
    if ((under || strike) && !label)
        css += std::string("text-decoration:") + (under && strike ? "underline line-through;" : under ? "underline;" : "line-through;");
    if (!label && style->caps == IPPTextStyle::eCapsAll) css += "text-transform:uppercase;";
    else if (!label && style->caps == IPPTextStyle::eCapsSmall) css += "font-variant:small-caps;";
    if (options.fontColours && style->getColor() >= 0) css += "color:" + colourCss(style->getColor(), style->fillOpacity) + ";";
    if (options.fontColours && style->outlineColor >= 0 && std::isfinite(style->outlineWidth))
        css += "-webkit-text-stroke:" + Px(std::max(0.5, std::min(20.0, style->outlineWidth * options.scale.pxPerPoint))) + " " +
               Colour(style->outlineColor) + ";";
    if (options.fontColours && style->shadowColor >= 0) {
        auto px = [&](double points) { return Px(std::isfinite(points) ? std::max(-100.0, std::min(100.0, points)) * options.scale.pxPerPoint : 0.0); };
        css += "text-shadow:" + px(style->shadowX) + " " + px(style->shadowY) + " " + px(std::fabs(style->shadowBlur)) + " " +
               colourCss(style->shadowColor, style->shadowOpacity) + ";";
    }
    return css;
}

std::string TextStreamHtml::PlainText(const std::wstring& text) {
    std::string out;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find(L'\r', start);
        const std::wstring line = cleanText(text.data() + start, (end == std::wstring::npos ? text.size() : end) - start);
        out += "<p>" + (line.empty() ? std::string("<br>") : EscapeText(line)) + "</p>";
        if (end == std::wstring::npos) break;
        start = end + 1;
    }
    return out;
}

namespace {

struct OpenList {
    int level;
    bool numbered;
    int scheme;
    bool itemOpen;
    double base;        // where the list's box starts, pixels from the text's left
    double itemMargin;  // the open item's margin from the same place
};

class Writer {
public:
    Writer(const TextOptions& options, const IPPTextBox* box) : m_options(options), m_box(box) {}

    std::string run(const std::vector<Paragraph>& paragraphs) {
        for (const Paragraph& p : paragraphs) {
            switch (p.kind) {
                case Paragraph::eNested:
                    closeLists(0);
                    nested(p.nested, 0);
                    break;
                case Paragraph::eEmpty:
                    empty(p);
                    break;
                case Paragraph::eItem:
                    item(p);
                    break;
                case Paragraph::eText:
                    if (p.style != nullptr && p.style->listType != eListNone) item(p);
                    else text(p);
                    break;
            }
        }
        closeLists(0);
        return m_out;
    }

private:
    double inches(double in) const { return in * m_options.scale.pxPerInch; }

    int level(const Paragraph& p) const {
        const IPPTextStyle* s = p.style;
        const int l = s != nullptr && (s->listType != eListNone || s->level > 0) ? s->level : p.depth - 1;
        return std::max(0, std::min(kMaxLevel, l));
    }

    // The paragraph's declarations; margin is its left margin in pixels.
    std::string paragraphCss(const IPPTextStyle* s, bool list, int lvl, double& margin, double& indent) const {
        std::string css;
        margin = list ? inches(0.375 + 0.4375 * lvl) : inches(0.5 * lvl);
        indent = list ? -inches(0.3) : 0;
        if (s == nullptr) return css;
        if (s->marginLeft >= 0) margin = std::min(m_options.scale.px(s->marginLeft), 2000.0);
        if (s->indent != -1) indent = std::max(-2000.0, std::min(2000.0, m_options.scale.px(s->indent)));
        // The paragraph takes its first run's size, so that its lines are
        // measured by the text they hold.
        const double size = s->getFontSize();
        if (m_options.fontSizes && size > 0 && size < 4000) css += "font-size:" + Px(size * m_options.scale.pxPerPoint) + ";";
        static const char* const kAlign[] = {"", "left", "center", "right", "justify"};
        if (hasAlign(s->getAlign())) css += std::string("text-align:") + kAlign[s->getAlign()] + ";";
        if (s->spaceBefore > 0 && s->spaceBefore < 1000) css += "margin-top:" + Px(s->spaceBefore * m_options.scale.pxPerPoint) + ";";
        if (s->spaceAfter > 0 && s->spaceAfter < 1000) css += "margin-bottom:" + Px(s->spaceAfter * m_options.scale.pxPerPoint) + ";";
        if (s->lineSpacing > 0 && s->lineSpacing <= 1000) css += "line-height:" + number(s->lineSpacing * 0.012, 2) + ";";
        return css;
    }

    std::string runs(const Paragraph& p) const {
        std::string out;
        for (const Piece& piece : p.pieces) {
            const std::string css = RunCss(piece.style, m_options);
            std::string html = EscapeText(piece.text);
            // A break that ends the paragraph starts a line of its own, as
            // on the slide; a page shows that line only when something
            // follows the break.
            if (&piece == &p.pieces.back() && (piece.text.back() == L'\n' || piece.text.back() == L'\v')) html += "<br>";
            if (!css.empty()) html = "<span" + texthtml::StyleAttribute(css) + ">" + html + "</span>";
            std::wstring href;
            if (!piece.link.empty() && ExternalLink(piece.link, href))
                html = "<a href=\"" + EscapeAttribute(href) + "\" target=\"_parent\" rel=\"noopener noreferrer\">" + html + "</a>";
            out += html;
        }
        return out;
    }

    // An empty line keeps the height of its font.
    std::string blank(const Paragraph& p) const {
        const std::string css = RunCss(p.style, m_options);
        return css.empty() ? std::string("<br>") : "<span" + texthtml::StyleAttribute(css) + "><br></span>";
    }

    void closeLists(std::size_t keep) {
        while (m_lists.size() > keep) {
            if (m_lists.back().itemOpen) m_out += "</li>";
            m_out += m_lists.back().numbered ? "</ol>" : "</ul>";
            m_lists.pop_back();
        }
    }

    void text(const Paragraph& p) {
        closeLists(0);
        double margin, indent;
        std::string css = paragraphCss(p.style, false, level(p), margin, indent);
        if (margin > 0) css += "margin-left:" + Px(margin) + ";";
        if (indent != 0) css += "text-indent:" + Px(indent) + ";";
        m_out += "<p" + texthtml::StyleAttribute(css) + ">" + (p.pieces.empty() ? blank(p) : runs(p)) + "</p>";
    }

    void empty(const Paragraph& p) {
        double margin, indent;
        std::string css = paragraphCss(p.style, false, 0, margin, indent);
        if (m_lists.empty()) {
            m_out += "<p" + texthtml::StyleAttribute(css) + ">" + blank(p) + "</p>";
            return;
        }
        // Inside a list an empty line shows no bullet and keeps the count.
        OpenList& list = m_lists.back();
        if (list.itemOpen) m_out += "</li>";
        list.itemOpen = false;
        m_out += "<li class=\"tsro-blank\"" + texthtml::StyleAttribute(css) + ">" + blank(p) + "</li>";
    }

    void item(const Paragraph& p) {
        const IPPTextStyle* s = p.style;
        const int lvl = level(p);
        bool numbered = s != nullptr && s->listType == eListNumbered;
        int scheme = s != nullptr ? s->numberScheme : eNumArabicPeriod;
        long start = s != nullptr ? s->numberStart : 1;
        if (!numbered && m_box != nullptr && m_box->IsBulletNumeric(p.runIndex)) {
            numbered = true;
            start = m_box->GetBulletNumericStartIndex(p.runIndex);
        }
        start = std::max(0L, std::min(99999L, start));
        while (!m_lists.empty() && m_lists.back().level > lvl) closeLists(m_lists.size() - 1);
        if (!m_lists.empty() && m_lists.back().level == lvl &&
            (m_lists.back().numbered != numbered || (numbered && m_lists.back().scheme != scheme)))
            closeLists(m_lists.size() - 1);
        if (m_lists.empty() || m_lists.back().level < lvl) {
            double base = 0;
            if (!m_lists.empty()) {
                OpenList& parent = m_lists.back();
                // A list sits inside an item, never directly in a list.
                if (!parent.itemOpen) {
                    m_out += "<li class=\"tsro-blank\">";
                    parent.itemOpen = true;
                    parent.itemMargin = parent.base;
                }
                base = parent.itemMargin;
            }
            m_out += numbered ? "<ol class=\"tsro-list\" start=\"" + std::to_string(start) + "\">" : std::string("<ul class=\"tsro-list\">");
            m_lists.push_back(OpenList{lvl, numbered, scheme, false, base, base});
            m_counters[lvl] = start - 1;
        } else if (m_lists.back().itemOpen) {
            m_out += "</li>";
            m_lists.back().itemOpen = false;
        }
        OpenList& list = m_lists.back();
        double margin, indent;
        std::string css = paragraphCss(s, true, lvl, margin, indent);
        if (margin - list.base != 0) css += "margin-left:" + Px(margin - list.base) + ";";
        if (indent != 0) css += "text-indent:" + Px(indent) + ";";
        m_out += "<li" + texthtml::StyleAttribute(css) + ">" + label(p, numbered, scheme, lvl, indent) + (p.pieces.empty() ? blank(p) : runs(p));
        list.itemOpen = true;
        list.itemMargin = margin;
    }

    std::string label(const Paragraph& p, bool numbered, int scheme, int lvl, double indent) {
        const IPPTextStyle* s = p.style;
        std::wstring text;
        if (numbered) {
            text = NumberLabel(++m_counters[lvl], scheme);
        } else {
            if (s != nullptr) text = cleanText(s->bulletChar.data(), std::min(s->bulletChar.size(), kMaxBullet));
            while (!text.empty() && (text.back() == L'\t' || text.back() == L'\n' || text.back() == L'\v')) text.pop_back();
            if (text.empty()) text = L"\u2022";
        }
        std::string css = RunCss(p.pieces.empty() ? s : p.pieces.front().style, m_options, true);
        if (s != nullptr && s->bulletColor >= 0 && m_options.fontColours) css += "color:" + Colour(s->bulletColor) + ";";
        if (s != nullptr && s->bulletSize > 0 && s->bulletSize <= 4) css += "font-size:" + number(s->bulletSize * 100, 0) + "%;";
        // A hanging indent holds the label and the text starts at the margin;
        // a label wider than the indent pushes the text on by a gap.
        css += "padding-right:0.3em;";
        if (indent < 0) css += "min-width:" + Px(-indent) + ";";
        return "<span class=\"tsro-label\" aria-hidden=\"true\"" + texthtml::StyleAttribute(css) + ">" + EscapeText(text) + "</span>";
    }

    void nested(const IPPList* list, int depth) {
        if (list == nullptr || depth >= kMaxNesting) return;
        std::wstring bullet(1, list->GetBullet());
        bullet = cleanText(bullet.data(), bullet.size());
        if (bullet.empty()) bullet = L"\u2022";
        m_out += "<ul class=\"tsro-list tsro-nested\">";
        for (unsigned i = 0; i < list->GetTextObjCount(); ++i) {
            const IPPTextObject* child = list->GetTextObjAt(i);
            if (child == nullptr) continue;
            if (child->GetType() == PP_TEXT) {
                const IPPText* t = static_cast<const IPPText*>(child);
                Paragraph p;
                const std::wstring text = cleanText(t->GetText(), t->GetText() != nullptr ? t->GetLengthText() : 0);
                if (!text.empty()) p.pieces.push_back(Piece{text, t->GetStyle(), t->GetHyperLink()});
                m_out += "<li><span class=\"tsro-label\" aria-hidden=\"true\" style=\"padding-right:0.5em;\">" + EscapeText(bullet) +
                         "</span>" + (p.pieces.empty() ? std::string("<br>") : runs(p)) + "</li>";
            } else if (child->GetType() == PP_LIST) {
                m_out += "<li class=\"tsro-blank\">";
                nested(static_cast<const IPPList*>(child), depth + 1);
                m_out += "</li>";
            }
        }
        m_out += "</ul>";
    }

    const TextOptions& m_options;
    const IPPTextBox* m_box;
    std::string m_out;
    std::vector<OpenList> m_lists;
    long m_counters[kMaxLevel + 1] = {};
};

}  // namespace

std::string TextStreamHtml::write(const std::vector<const IPPTextObject*>& objects) const {
    Writer writer(m_options, m_box);
    return writer.run(paragraphs(objects));
}

}  // namespace slides
}  // namespace output
