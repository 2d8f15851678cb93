#include "Reader/PowerPoint/2007/TextBodyReader.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "Common/CodePage.h"
#include "Common/NumberParse.h"
#include "Reader/PowerPoint/2007/XmlShorthands.h"
#include "Reader/common/PartRelationships.h"

namespace reader {
namespace PowerPoint {
namespace pptx {

using intermediate::common::IPPTextStyle;
using intermediate::presentation::PPTextStream;

namespace {

const double kDefaultFontSize = 18;  // points, when nothing in the chain says

const char* const kLevelNames[] = {"lvl1pPr", "lvl2pPr", "lvl3pPr", "lvl4pPr", "lvl5pPr",
                                   "lvl6pPr", "lvl7pPr", "lvl8pPr", "lvl9pPr"};

// The chain of one paragraph: its own a:pPr, then the level's element of
// each list style, with the style reference's rank among them.
struct Chain {
    std::vector<DOMNode*> paragraph;  // a:pPr and a:lvlNpPr elements
    std::vector<DOMNode*> run;        // a:rPr, then each level's a:defRPr
    std::size_t styleRank = 0;        // index in run before which the style font applies
};

Chain chainFor(DOMNode* pPr, int level, const TextInheritance& inherit) {
    Chain c;
    c.paragraph.push_back(pPr);
    c.run.push_back(nullptr);  // the run's own a:rPr goes here
    c.run.push_back(child(pPr, "defRPr"));
    c.styleRank = 2;
    for (std::size_t i = 0; i < inherit.listStyles.size(); ++i) {
        if (i == inherit.styleFontRank) c.styleRank = c.run.size();
        DOMNode* lvl = child(inherit.listStyles[i], kLevelNames[level]);
        c.paragraph.push_back(lvl);
        c.run.push_back(child(lvl, "defRPr"));
    }
    if (inherit.styleFontRank >= inherit.listStyles.size()) c.styleRank = c.run.size();
    return c;
}

const char* firstAttr(const std::vector<DOMNode*>& nodes, const char* name) {
    for (DOMNode* n : nodes)
        if (const char* v = attr(n, name)) return v;
    return nullptr;
}

DOMNode* firstChild(const std::vector<DOMNode*>& nodes, const char* local) {
    for (DOMNode* n : nodes)
        if (DOMNode* c = child(n, local)) return c;
    return nullptr;
}

// A number as the format writes it, whatever the locale; fallback when unreadable.
double number(const char* v, double fallback) {
    double d = 0;
    return v != nullptr && ::common::ParseDouble(v, d) && std::isfinite(d) ? d : fallback;
}

bool isTrue(const char* v) { return v != nullptr && (std::strcmp(v, "1") == 0 || std::strcmp(v, "true") == 0); }

// A scheme by its name; a name missing its "R" (as some writers put it)
// still says how it counts.
int numberScheme(const std::string& type) {
    using namespace intermediate::common;
    auto starts = [&type](const char* prefix) { return type.compare(0, std::strlen(prefix), prefix) == 0; };
    const bool both = type.size() > 8 && type.compare(type.size() - 9, 9, "ParenBoth") == 0;
    const bool paren = both || type.find("Paren") != std::string::npos;
    if (starts("alphaLc")) return both ? eNumAlphaLcParenBoth : paren ? eNumAlphaLcParen : eNumAlphaLcPeriod;
    if (starts("alphaUc")) return both ? eNumAlphaUcParenBoth : paren ? eNumAlphaUcParen : eNumAlphaUcPeriod;
    if (starts("romanLc")) return both ? eNumRomanLcParenBoth : paren ? eNumRomanLcParen : eNumRomanLcPeriod;
    if (starts("romanUc")) return both ? eNumRomanUcParenBoth : paren ? eNumRomanUcParen : eNumRomanUcPeriod;
    if (type == "arabicPlain") return eNumArabicPlain;
    if (starts("arabic")) return both ? eNumArabicParenBoth : paren ? eNumArabicParen : eNumArabicPeriod;
    return eNumArabicPeriod;
}

// Runs that look alike are written as one.
bool sameLook(const IPPTextStyle& a, const IPPTextStyle& b) {
    return a.hyperlink == b.hyperlink && a.color == b.color && a.fontSize == b.fontSize && a.fontStyle == b.fontStyle &&
           a.faceName == b.faceName && a.caps == b.caps && a.eastAsianFace == b.eastAsianFace && a.family == b.family &&
           a.outlineColor == b.outlineColor && a.outlineWidth == b.outlineWidth && a.fillOpacity == b.fillOpacity &&
           a.shadowColor == b.shadowColor && a.shadowOpacity == b.shadowOpacity && a.shadowX == b.shadowX && a.shadowY == b.shadowY &&
           a.shadowBlur == b.shadowBlur;
}

// The kind of face a font element's pitch-and-family byte names.
int familyOf(DOMNode* font) {
    const char* v = attr(font, "pitchFamily");
    if (v == nullptr) return IPPTextStyle::eFamilyUnknown;
    switch ((static_cast<int>(number(v, 0)) >> 4) & 0xF) {
        case 1: return IPPTextStyle::eFamilySerif;
        case 2: return IPPTextStyle::eFamilySans;
        case 3: return IPPTextStyle::eFamilyMono;
        case 4: return IPPTextStyle::eFamilyScript;
        case 5: return IPPTextStyle::eFamilyDecorative;
        default: return IPPTextStyle::eFamilyUnknown;
    }
}

// Capitals, the East Asian face, outline and shadow: each from the first
// element of the chain that says.
void resolveLook(const Chain& chain, const TextContext& context, IPPTextStyle& s) {
    const char* cap = firstAttr(chain.run, "cap");
    s.caps = cap == nullptr ? IPPTextStyle::eCapsNone
             : std::strcmp(cap, "all") == 0 ? IPPTextStyle::eCapsAll
             : std::strcmp(cap, "small") == 0 ? IPPTextStyle::eCapsSmall
                                             : IPPTextStyle::eCapsNone;
    s.eastAsianFace.clear();
    for (DOMNode* n : chain.run) {
        const std::wstring face = wattr(child(n, "ea"), "typeface");
        // Theme references name Latin faces only here.
        if (!face.empty() && face[0] != L'+') {
            s.eastAsianFace = face;
            break;
        }
    }
    s.outlineColor = -1, s.outlineWidth = 0;
    if (DOMNode* ln = firstChild(chain.run, "ln")) {
        int color = -1;
        if (context.colors->Fill(ln, color) == ColorResolver::eFillColor && color >= 0) {
            s.outlineColor = color;
            s.outlineWidth = std::max(0.25, std::min(20.0, dattr(ln, "w", 9525) / 12700.0));
        }
    }
    s.shadowColor = -1;
    if (DOMNode* effects = firstChild(chain.run, "effectLst")) {
        if (DOMNode* shadow = child(effects, "outerShdw")) {
            double alpha = 1;
            const int color = context.colors->Of(shadow, -1, &alpha);
            const double dist = std::min(dattr(shadow, "dist", 0), 12700.0 * 100) / 12700.0;
            const double dir = dattr(shadow, "dir", 0) / 60000.0 * std::acos(-1.0) / 180;
            if (color >= 0) {
                s.shadowColor = color, s.shadowOpacity = std::max(0.0, std::min(1.0, alpha));
                s.shadowX = dist * std::cos(dir), s.shadowY = dist * std::sin(dir);
                s.shadowBlur = std::max(0.0, std::min(dattr(shadow, "blurRad", 0), 12700.0 * 100) / 12700.0);
            }
        }
    }
}

// The look of a run (or of a paragraph's end mark) through the chain.
void resolveRun(DOMNode* rPr, Chain& chain, const TextInheritance& inherit, const TextContext& context, double scale,
                IPPTextStyle& s) {
    chain.run[0] = rPr;
    const double size = [&] {
        const char* v = firstAttr(chain.run, "sz");
        const double d = number(v, 0) / 100.0;
        return d >= 1 && d <= 4000 ? d : kDefaultFontSize;
    }();
    s.fontSize = std::max(1.0, size * scale);
    unsigned bits = 0;
    const char* bold = firstAttr(chain.run, "b");
    if (isTrue(bold) || (bold == nullptr && inherit.styleBold)) bits |= IPPTextStyle::eBold;
    if (isTrue(firstAttr(chain.run, "i"))) bits |= IPPTextStyle::eItalic;
    const char* u = firstAttr(chain.run, "u");
    if (u != nullptr && *u != '\0' && std::strcmp(u, "none") != 0) bits |= IPPTextStyle::eUnderline;
    const char* strike = firstAttr(chain.run, "strike");
    if (strike != nullptr && std::strcmp(strike, "noStrike") != 0) bits |= IPPTextStyle::eStrike;
    const char* baseline = firstAttr(chain.run, "baseline");
    if (baseline != nullptr) {
        const double b = number(baseline, 0);
        if (b > 0) bits |= IPPTextStyle::eSuperscript;
        else if (b < 0) bits |= IPPTextStyle::eSubscript;
    }
    s.fontStyle = bits;

    // Face and colour: the first element of the chain that says, with the
    // style reference in its rank.
    s.faceName.clear();
    s.color = -1;
    bool haveFace = false, haveColor = false;
    for (std::size_t i = 0; i <= chain.run.size() && (!haveFace || !haveColor); ++i) {
        if (i == chain.styleRank) {
            if (!haveFace && !inherit.styleFontFace.empty()) s.faceName = inherit.styleFontFace, haveFace = true;
            if (!haveColor && inherit.styleFontColor >= 0) s.color = inherit.styleFontColor, haveColor = true;
        }
        if (i == chain.run.size()) break;
        DOMNode* n = chain.run[i];
        if (n == nullptr) continue;
        if (!haveFace) {
            DOMNode* latin = child(n, "latin");
            if (latin == nullptr) latin = child(n, "ea");
            if (latin == nullptr) latin = child(n, "cs");
            const std::wstring face = latin != nullptr ? context.colors->Face(wattr(latin, "typeface")) : std::wstring();
            if (!face.empty()) s.faceName = face, haveFace = true, s.family = familyOf(latin);
        }
        if (!haveColor) {
            int color = -1;
            double alpha = 1;
            const ColorResolver::FillKind kind = context.colors->Fill(n, color, -1, &alpha);
            if (kind == ColorResolver::eFillColor) s.color = color, haveColor = true, s.fillOpacity = std::max(0.0, std::min(1.0, alpha));
        }
    }
    if (s.faceName.empty() && context.colors->theme() != nullptr) s.faceName = context.colors->theme()->minorFont;
    resolveLook(chain, context, s);

    s.hyperlink.clear();
    DOMNode* link = child(rPr, "hlinkClick");
    if (link == nullptr) link = child(rPr, "hlinkMouseOver");
    const std::wstring id = wattr(link, "r:id");
    if (!id.empty() && context.rels != nullptr) {
        // Links leave the package only as written; a jump inside the deck
        // has no page of its own to name.
        const reader::common::Relationship* r = context.rels->Find(id);
        if (r != nullptr && r->external) s.hyperlink = r->target;
    }
}

// The paragraph's own look: alignment, indents, spacing, bullet.
void resolveParagraph(const Chain& chain, const TextContext& context, double lineReduction, IPPTextStyle& s) {
    using namespace intermediate::common;
    const char* algn = firstAttr(chain.paragraph, "algn");
    s.align = eAlignLeftPP;
    if (algn != nullptr) {
        if (std::strcmp(algn, "ctr") == 0) s.align = eAlignCenterPP;
        else if (std::strcmp(algn, "r") == 0) s.align = eAlignRightPP;
        else if (std::strcmp(algn, "just") == 0 || std::strcmp(algn, "dist") == 0 || std::strcmp(algn, "justLow") == 0 ||
                 std::strcmp(algn, "thaiDist") == 0)
            s.align = eAlignJustifyPP;
    }
    if (const char* v = firstAttr(chain.paragraph, "marL")) s.marginLeft = static_cast<long long>(std::max(0.0, std::min(51206400.0, number(v, 0))));
    if (const char* v = firstAttr(chain.paragraph, "indent")) s.indent = static_cast<long long>(std::max(-51206400.0, std::min(51206400.0, number(v, 0))));
    auto spacing = [&](const char* local, double& out) {
        DOMNode* sp = firstChild(chain.paragraph, local);
        if (DOMNode* pts = child(sp, "spcPts")) out = std::max(0.0, std::min(1584.0, dattr(pts, "val", 0) / 100.0));
        else if (DOMNode* pct = child(sp, "spcPct")) out = std::max(0.0, std::min(1584.0, PercentAttr(pct, "val", 0) * s.fontSize));
    };
    spacing("spcBef", s.spaceBefore);
    spacing("spcAft", s.spaceAfter);
    if (DOMNode* pct = child(firstChild(chain.paragraph, "lnSpc"), "spcPct")) {
        const double v = PercentAttr(pct, "val", 1) - lineReduction;
        s.lineSpacing = static_cast<int>(std::max(10.0, std::min(1000.0, v * 100)));
    }

    // The bullet: the first element that says anything of one decides.
    s.listType = eListNone;
    s.bulletChar.clear();
    for (DOMNode* n : chain.paragraph) {
        if (n == nullptr) continue;
        if (child(n, "buNone") != nullptr) break;
        if (DOMNode* num = child(n, "buAutoNum")) {
            s.listType = eListNumbered;
            s.numberScheme = numberScheme(sattr(num, "type"));
            s.numberStart = static_cast<int>(std::max(1.0, std::min(32767.0, dattr(num, "startAt", 1))));
            break;
        }
        if (DOMNode* bu = child(n, "buChar")) {
            const std::wstring c = wattr(bu, "char");
            if (c.empty()) break;
            s.listType = eListBullet;
            DOMNode* font = firstChild(chain.paragraph, "buFont");
            const std::wstring face = font != nullptr ? context.colors->Face(wattr(font, "typeface")) : s.faceName;
            s.bulletChar.assign(1, ::common::BulletCharacter(face, c[0]));
            break;
        }
        if (child(n, "buBlip") != nullptr) {
            s.listType = eListBullet;
            s.bulletChar.assign(1, L'\x2022');
            break;
        }
    }
    if (s.listType != eListNone) {
        DOMNode* clr = firstChild(chain.paragraph, "buClr");
        s.bulletColor = clr != nullptr ? context.colors->Of(clr) : -1;
        if (DOMNode* pct = firstChild(chain.paragraph, "buSzPct")) s.bulletSize = std::max(0.25, std::min(4.0, PercentAttr(pct, "val", 1)));
        else if (DOMNode* pts = firstChild(chain.paragraph, "buSzPts"))
            s.bulletSize = std::max(0.25, std::min(4.0, dattr(pts, "val", 0) / 100.0 / std::max(1.0, s.fontSize)));
    }
}

}  // namespace

bool ReadTextBody(DOMNode* txBody, const TextInheritance& inherit, const TextContext& context, PPTextStream& out) {
    if (txBody == nullptr || context.colors == nullptr) return false;
    double scale = 1, lineReduction = 0;
    for (DOMNode* bodyPr : inherit.bodyProperties) {
        if (DOMNode* fit = child(bodyPr, "normAutofit")) {
            scale = std::max(0.05, std::min(1.0, PercentAttr(fit, "fontScale", 1)));
            lineReduction = std::max(0.0, std::min(0.9, PercentAttr(fit, "lnSpcReduction", 0)));
            break;
        }
        if (child(bodyPr, "noAutofit") != nullptr || child(bodyPr, "spAutoFit") != nullptr) break;
    }
    TextInheritance own = inherit;
    if (DOMNode* lst = child(txBody, "lstStyle")) {
        own.listStyles.insert(own.listStyles.begin(), lst);
        ++own.styleFontRank;
    }

    bool anyText = false;
    int index = 0;
    std::vector<int> openLevels;  // list levels open, innermost last
    for (DOMNode* p = txBody->getFirstChild(); p != nullptr; p = p->getNextSibling()) {
        if (!is(p, "p")) continue;
        DOMNode* pPr = child(p, "pPr");
        const int level = static_cast<int>(std::max(0.0, std::min(8.0, dattr(pPr, "lvl", 0))));
        Chain chain = chainFor(pPr, level, own);

        // The paragraph's look comes with the look of its first run (or its end mark).
        DOMNode* firstRun = nullptr;
        for (DOMNode* c = p->getFirstChild(); c != nullptr && firstRun == nullptr; c = c->getNextSibling())
            if (is(c, "r") || is(c, "fld")) firstRun = child(c, "rPr");
        auto paragraph = std::make_shared<IPPTextStyle>();
        resolveRun(firstRun != nullptr ? firstRun : child(p, "endParaRPr"), chain, own, context, scale, *paragraph);
        paragraph->hyperlink.clear();
        resolveParagraph(chain, context, lineReduction, *paragraph);
        paragraph->level = level;

        struct Piece {
            std::wstring text;
            std::shared_ptr<IPPTextStyle> style;
        };
        std::vector<Piece> pieces;
        bool hasText = false;
        for (DOMNode* c = p->getFirstChild(); c != nullptr; c = c->getNextSibling()) {
            const bool run = is(c, "r") || is(c, "fld");
            if (!run && !is(c, "br")) continue;
            auto style = std::make_shared<IPPTextStyle>(*paragraph);
            resolveRun(child(c, "rPr"), chain, own, context, scale, *style);
            std::wstring text;
            if (run) {
                text = reader::common::NodeText(child(c, "t"));
                reader::common::DecodeEscapedCharacters(text);
                if (context.slideNumber > 0 && is(c, "fld") && sattr(c, "type") == "slidenum")
                    text = std::to_wstring(context.slideNumber);
                if (text.empty()) continue;
                hasText = true;
                // Symbol fonts draw other characters than they store: the
                // page shows those, in the text's own face.
                if (::common::ShowSymbolText(text, style->faceName))
                    style->faceName = paragraph->faceName == style->faceName ? std::wstring() : paragraph->faceName;
            } else {
                text = L"\v";
            }
            if (!pieces.empty() && sameLook(*pieces.back().style, *style)) {
                pieces.back().text += text;  // same look: one run
            } else {
                pieces.push_back(Piece{std::move(text), std::move(style)});
            }
        }

        const bool listed = hasText && paragraph->listType != intermediate::common::eListNone;
        if (!listed) {
            while (!openLevels.empty()) {
                out.appendOpCode(intermediate::common::PP_LIST_END, index);
                openLevels.pop_back();
            }
        } else {
            while (!openLevels.empty() && openLevels.back() > level) {
                out.appendOpCode(intermediate::common::PP_LIST_END, index);
                openLevels.pop_back();
            }
            if (openLevels.empty() || openLevels.back() < level) {
                out.appendOpCode(intermediate::common::PP_LIST_BEGIN, index, paragraph);
                openLevels.push_back(level);
            }
            out.appendOpCode(intermediate::common::PP_LIST_ITEM, index, paragraph);
        }
        if (!hasText) {
            out.appendOpCode(intermediate::common::PP_EMPTY_LINE, index, paragraph);
        } else {
            anyText = true;
            for (Piece& piece : pieces) out.appendText(std::move(piece.text), std::move(piece.style), index);
            out.appendText(L"\r", paragraph, index);
        }
        ++index;
    }
    while (!openLevels.empty()) {
        out.appendOpCode(intermediate::common::PP_LIST_END, index);
        openLevels.pop_back();
    }
    return anyText;
}

}  // namespace pptx
}  // namespace PowerPoint
}  // namespace reader
