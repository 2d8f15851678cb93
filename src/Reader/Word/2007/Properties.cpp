/*
 * Reads the attributes of WordprocessingML property elements into the text model's property
 * structs: run properties, paragraph properties (tab stops, alignment, spacing, indents,
 * numbering), borders and table cell margins. HexColour, IntAttribute and OnOff turn attribute
 * text into numbers or flags, with fallbacks and clamps. Each Read function returns false for an
 * element it does not handle, so a caller can pass every child element through and let unknown
 * ones fall away. Theme font faces sit in thread-local strings that a ThemeFontsScope fills and
 * clears, and rFonts reads them, so a scope must be live while runs naming theme fonts are read.
 */
#include "Reader/Word/2007/Properties.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "Reader/common/XmlEvents.h"

namespace reader {
namespace word2007 {

namespace tc = intermediate::common;
using reader::common::XmlAttribute;

namespace {

// Maps a highlight name to 0xRRGGBB by a linear search of the table. A null name, or any name not
// in the table, gives white 0xFFFFFF.
int HighlightColour(const char* name) {
    static const struct {
        const char* name;
        int colour;
    } kNames[] = {{"yellow", 0xFFFF00},   {"green", 0x00FF00},      {"cyan", 0x00FFFF},      {"magenta", 0xFF00FF},
                  {"blue", 0x0000FF},     {"red", 0xFF0000},        {"darkBlue", 0x000080},  {"darkCyan", 0x008080},
                  {"darkGreen", 0x008000}, {"darkMagenta", 0x800080}, {"darkRed", 0x800000}, {"darkYellow", 0x808000},
                  {"darkGray", 0x808080}, {"lightGray", 0xC0C0C0},  {"black", 0x000000}};
    if (!name) return 0xFFFFFF;
    for (const auto& n : kNames)
        if (Is(n.name, name)) return n.colour;
    return 0xFFFFFF;
}

}  // namespace

int HexColour(const char* text) {
    // Only texts of exactly six characters are tried, so "auto" (four characters) gives -1 at
    // once.
    if (!text || std::strlen(text) != 6) return -1;
    char* end = nullptr;
    const long value = std::strtol(text, &end, 16);
    // strtol must consume the whole text, so "FF00ZZ" stops early and gives -1; a negative result
    // such as "-00010" also gives -1.
    return end && *end == '\0' && value >= 0 ? static_cast<int>(value) : -1;
}

// Parses with strtod, so "12.7" gives 12 (truncated toward zero) and "1e3" gives 1000. Only end ==
// text is checked, so trailing text is accepted: "240pt" gives 240. Values are clamped to ±1e9
// before the cast so it cannot overflow int.
int IntAttribute(const char** attributes, const char* name, int fallback) {
    const char* text = XmlAttribute(attributes, name);
    if (!text || !*text) return fallback;
    errno = 0;
    char* end = nullptr;
    const double value = std::strtod(text, &end);
    // value != value is true only for NaN, which strtod accepts from a text like "nan".
    if (end == text || errno != 0 || value != value) return fallback;
    if (value > 1e9) return 1000000000;
    if (value < -1e9) return -1000000000;
    return static_cast<int>(value);
}

bool ReadCellMargin(const char* name, const char** atts, int& left, int& right, int& top, int& bottom) {
    const char* type = XmlAttribute(atts, "type");
    // An absent type is taken as twips; any other unit makes the whole element ignored.
    if (type && !Is(type, "dxa")) return false;
    // Clamped to 0..31680 twips (22 inches). The one named side is written and the other three are
    // left as they were.
    const int w = std::max(0, std::min(IntAttribute(atts, "w", 0), 31680));
    if (Is(name, "left") || Is(name, "start")) left = w;
    else if (Is(name, "right") || Is(name, "end")) right = w;
    else if (Is(name, "top")) top = w;
    else if (Is(name, "bottom")) bottom = w;
    else return false;
    return true;
}

bool OnOff(const char** attributes) {
    const char* v = XmlAttribute(attributes, "val");
    // A missing val means on. Only "0", "false", "off" and "none" mean off; any other word, known
    // or not, means on.
    return !v || !(Is(v, "0") || Is(v, "false") || Is(v, "off") || Is(v, "none"));
}

namespace {
// Thread-local so that documents read on different threads each see their own theme faces.
thread_local std::wstring t_majorFont, t_minorFont;
}  // namespace

ThemeFontsScope::ThemeFontsScope(std::wstring major, std::wstring minor) {
    t_majorFont = std::move(major);
    t_minorFont = std::move(minor);
}
// Clears both faces, so if scopes are nested the inner one's end leaves the outer one with empty
// faces.
ThemeFontsScope::~ThemeFontsScope() {
    t_majorFont.clear();
    t_minorFont.clear();
}

bool ReadRunProperty(const char* name, const char** atts, intermediate::odf::TextCharacterProperties& p) {
    // An explicit off is stored as eFlagOff rather than left unset, so a run can turn off what its
    // style turned on.
    auto flag = [&](std::uint8_t& field) { field = OnOff(atts) ? tc::eFlagOn : tc::eFlagOff; };
    if (Is(name, "b")) flag(p.bold);
    else if (Is(name, "i")) flag(p.italic);
    else if (Is(name, "strike") || Is(name, "dstrike")) flag(p.strike);
    else if (Is(name, "caps")) flag(p.caps);
    else if (Is(name, "vanish")) flag(p.vanish);
    else if (Is(name, "u")) p.underline = OnOff(atts) ? tc::eFlagOn : tc::eFlagOff;
    else if (Is(name, "sz")) {
        // Half-points: 24 gives 12 points; an odd 25 also gives 12. Values outside 1..3999 leave
        // the size unchanged.
        const int halfPoints = IntAttribute(atts, "val", 0);
        if (halfPoints > 0 && halfPoints < 4000) p.fontSize = halfPoints / 2;
    } else if (Is(name, "color")) {
        // "auto" or a malformed colour stores -1.
        p.fontColor = HexColour(XmlAttribute(atts, "val"));
    } else if (Is(name, "rFonts")) {
        // Explicit faces are tried in the order ascii, hAnsi, cs, eastAsia; only when none is
        // given are the theme attributes looked at.
        const char* font = XmlAttribute(atts, "ascii");
        if (!font) font = XmlAttribute(atts, "hAnsi");
        if (!font) font = XmlAttribute(atts, "cs");
        if (!font) font = XmlAttribute(atts, "eastAsia");
        if (font) {
            p.fontName = reader::common::Utf8Text(font);
        } else if (const char* theme = XmlAttribute(atts, "asciiTheme") ? XmlAttribute(atts, "asciiTheme")
                                                                            : XmlAttribute(atts, "hAnsiTheme")) {
            // "majorHAnsi", "minorBidi"...: the heading or the body face.
            const std::wstring& face = std::strncmp(theme, "major", 5) == 0 ? t_majorFont : t_minorFont;
            // Any theme name not starting with "major" picks the minor face. With no
            // ThemeFontsScope live the face is empty and the font name is left unchanged.
            if (!face.empty()) p.fontName = face;
        }
    } else if (Is(name, "highlight")) {
        p.highlight = HighlightColour(XmlAttribute(atts, "val"));
    } else if (Is(name, "shd")) {
        // Run shading goes into the highlight field, and only when the fill is a valid hex colour;
        // fill="auto" leaves it alone.
        const int fill = HexColour(XmlAttribute(atts, "fill"));
        if (fill >= 0) p.highlight = fill;
    } else if (Is(name, "position")) {
        p.position = IntAttribute(atts, "val", 0);
    } else if (Is(name, "vertAlign")) {
        const char* v = XmlAttribute(atts, "val");
        // A missing or unknown value resets the script to baseline.
        p.script = v && Is(v, "superscript") ? tc::eScriptSuperscript
                   : v && Is(v, "subscript") ? tc::eScriptSubscript
                                             : tc::eScriptBaseline;
    } else if (Is(name, "rStyle")) {
        p.styleId = reader::common::Utf8Text(XmlAttribute(atts, "val"));
    } else {
        return false;
    }
    return true;
}

// Each known w:pPr child updates only the fields it names, so a partial element overrides a
// style's values without clearing the rest.
bool ReadParagraphProperty(const char* name, const char** atts, intermediate::odf::TextParagraphProperties& p) {
    if (Is(name, "tab")) {
        // A stop of "w:tabs"; a paragraph's stops lie over its style's.
        const char* val = XmlAttribute(atts, "val");
        const char* leader = XmlAttribute(atts, "leader");
        tc::TextTabStop stop;
        stop.position = IntAttribute(atts, "pos", 0);
        // Bar and numbering tabs, and tabs without val, are reported as handled but not stored.
        if (!val || Is(val, "bar") || Is(val, "num")) return true;
        // A clear tab is kept as a stop of its own kind rather than dropped.
        stop.align = Is(val, "clear")                       ? tc::TextTabStop::eClear
                     : Is(val, "center")                    ? tc::TextTabStop::eCenter
                     : Is(val, "right") || Is(val, "end")   ? tc::TextTabStop::eRight
                     : Is(val, "decimal")                   ? tc::TextTabStop::eDecimal
                                                            : tc::TextTabStop::eLeft;
        // An unknown leader falls back to none, and "heavy" is drawn as a line. The stop is then
        // kept only while fewer than 64 are stored and its position lies within ±31680 twips.
        stop.leader = !leader                                          ? tc::TextTabStop::eNone
                      : Is(leader, "dot") || Is(leader, "middleDot")   ? tc::TextTabStop::eDots
                      : Is(leader, "hyphen")                           ? tc::TextTabStop::eHyphens
                      : Is(leader, "underscore") || Is(leader, "heavy") ? tc::TextTabStop::eLine
                                                                       : tc::TextTabStop::eNone;
        // A paragraph names few stops; more than a line can hold is noise.
        if (p.tabs.size() < 64 && stop.position > -31680 && stop.position < 31680) p.tabs.push_back(stop);
    } else if (Is(name, "pStyle")) {
        p.styleId = reader::common::Utf8Text(XmlAttribute(atts, "val"));
    } else if (Is(name, "jc")) {
        const char* v = XmlAttribute(atts, "val");
        // jc without val, or with a value not matched below, leaves the alignment as it was.
        if (!v) return true;
        if (Is(v, "left") || Is(v, "start")) p.alignment = tc::eAlignLeft;
        else if (Is(v, "center")) p.alignment = tc::eAlignCenter;
        else if (Is(v, "right") || Is(v, "end")) p.alignment = tc::eAlignRight;
        else if (Is(v, "both") || Is(v, "justify")) p.alignment = tc::eAlignBoth;
        else if (Is(v, "distribute")) p.alignment = tc::eAlignDistribute;
    } else if (Is(name, "spacing")) {
        // A missing before or after keeps the current value, which is the fallback passed to
        // IntAttribute.
        p.spacingBefore = IntAttribute(atts, "before", p.spacingBefore);
        p.spacingAfter = IntAttribute(atts, "after", p.spacingAfter);
        // Spacing "as a web page does": fourteen points between paragraphs,
        // however many ask for it.
        const char* autoBefore = XmlAttribute(atts, "beforeAutospacing");
        const char* autoAfter = XmlAttribute(atts, "afterAutospacing");
        auto on = [](const char* v) { return v != nullptr && (Is(v, "1") || Is(v, "true") || Is(v, "on")); };
        // Spacing is in twentieths of a point, so 280 is the fourteen points; autospacing after
        // sets zero instead.
        if (on(autoBefore)) p.spacingBefore = 280;
        if (on(autoAfter)) p.spacingAfter = 0;
        // Line spacing changes only when line is present. A negative value is made positive, and
        // an absent or unknown lineRule (such as "auto") counts as a multiple.
        if (XmlAttribute(atts, "line")) {
            p.lineSpacing = std::abs(IntAttribute(atts, "line", 0));
            const char* rule = XmlAttribute(atts, "lineRule");
            p.lineRule = !rule ? tc::eLineMultiple
                         : std::strcmp(rule, "exact") == 0   ? tc::eLineExact
                         : std::strcmp(rule, "atLeast") == 0 ? tc::eLineAtLeast
                                                             : tc::eLineMultiple;
        }
    } else if (Is(name, "ind")) {
        // Twips, as the other reader keeps them.
        p.indentLeft = IntAttribute(atts, "start", IntAttribute(atts, "left", p.indentLeft));
        // As with the left indent, end wins over right, and when neither attribute is present the
        // old value stays.
        p.indentRight = IntAttribute(atts, "end", IntAttribute(atts, "right", p.indentRight));
        p.indentHanging = IntAttribute(atts, "hanging", p.indentHanging);
        p.indentFirstLine = IntAttribute(atts, "firstLine", p.indentFirstLine);
    } else if (Is(name, "ilvl")) {
        const int level = IntAttribute(atts, "val", 0);
        // Levels outside 0..8 become level 0.
        p.numberingLevel = level >= 0 && level < 9 ? level : 0;
    } else if (Is(name, "numId")) {
        const int id = IntAttribute(atts, "val", 0);
        p.numberingId = id > 0 ? id : 0;
        // A positive numId on a paragraph whose level is still unset (negative) gets level 0. An
        // ilvl read afterwards still overrides it, while a numId of zero or less turns numbering
        // off.
        if (p.numberingId > 0 && p.numberingLevel < 0) p.numberingLevel = 0;
    } else if (Is(name, "shd")) {
        const int fill = HexColour(XmlAttribute(atts, "fill"));
        if (fill >= 0) p.bgColor = fill;
    } else if (Is(name, "contextualSpacing")) {
        p.contextual = OnOff(atts) ? tc::eFlagOn : tc::eFlagOff;
    } else if (Is(name, "keepNext")) {
        p.keepNext = OnOff(atts) ? tc::eFlagOn : tc::eFlagOff;
    } else if (Is(name, "outlineLvl")) {
        const int level = IntAttribute(atts, "val", -1);
        // Absent or out-of-range outline levels become -1.
        p.outlineLevel = level >= 0 && level < 9 ? level : -1;
    } else {
        return false;
    }
    return true;
}

// Maps the element name to a border side, with start and end taken as left and right. Any other
// name returns false without touching the list.
bool ReadBorder(const char* name, const char** atts, intermediate::odf::BorderList& borders) {
    typedef tc::ITextBorderProperties B;
    B::BorderPos pos;
    if (Is(name, "top")) pos = B::eTop;
    else if (Is(name, "left") || Is(name, "start")) pos = B::eLeft;
    else if (Is(name, "bottom")) pos = B::eBottom;
    else if (Is(name, "right") || Is(name, "end")) pos = B::eRight;
    else if (Is(name, "insideH")) pos = B::eInsideH;
    else if (Is(name, "insideV")) pos = B::eInsideV;
    else return false;
    const char* v = XmlAttribute(atts, "val");
    B::BorderType type = B::eSingle;
    // A missing val, "nil" or "none" gives no border; styles not listed below are drawn as single.
    if (!v || Is(v, "nil") || Is(v, "none")) type = B::eNone;
    else if (Is(v, "double")) type = B::eDouble;
    else if (Is(v, "dotted")) type = B::eDotted;
    else if (Is(v, "dashed") || Is(v, "dashSmallGap")) type = B::eDashed;
    else if (Is(v, "thick")) type = B::eThick;
    // "auto" or a bad colour becomes black (0) below.
    const int colour = HexColour(XmlAttribute(atts, "color"));
    // Eighths of a point to whole pixels, at least one.
    const int eighths = IntAttribute(atts, "sz", 4);
    // sz * 4 / 3 turns eighths of a point into eighths of a pixel at 4/3 pixels per point, and + 7
    // then / 8 rounds up. For example sz 4 gives 5 then 1 pixel, sz 12 gives 16 then 2, and sz 24
    // gives 32 then 4.
    const unsigned width = static_cast<unsigned>(eighths <= 0 ? 1 : (eighths * 4 / 3 + 7) / 8);
    borders.set(intermediate::odfconverters::BorderProperties(pos, type, colour < 0 ? 0 : static_cast<unsigned>(colour),
                                                              width < 1 ? 1 : width, 0));
    return true;
}

}  // namespace word2007
}  // namespace reader
