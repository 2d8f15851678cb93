/*
 * Turns border properties into CSS border declarations. getBorderStyle folds the many border kinds
 * into the few CSS line styles. generateBorderStyle adds a pixel width and a colour, within fixed
 * bounds. getCssString takes its side from the caller or from the border's own position, and the
 * list form joins one declaration per border. find picks a border by position, so the table-cell
 * writer can prefer a cell's own border over a table-wide one.
 */
#include "Output/html/src/BorderPropertiesHtmlWriter.h"

#include "Output/html/src/TextHtmlHelpers.h"

namespace output {

using intermediate::common::ITextBorderProperties;

// Several kinds fold into one CSS style: triple and wavy double lines draw as "double", every dash
// pattern as "dashed". Any type not listed here, eThick and plain single lines among them, falls
// to "solid".
const char* BorderPropertiesHtmlWriter::getBorderStyle(int type) {
    switch (type) {
        case ITextBorderProperties::eNone: return "none";
        case ITextBorderProperties::eDouble:
        case ITextBorderProperties::eTriple:
        case ITextBorderProperties::eDoubleWave:
            return "double";
        case ITextBorderProperties::eDotted: return "dotted";
        case ITextBorderProperties::eDashed:
        case ITextBorderProperties::eDotDash:
        case ITextBorderProperties::eDotDotDash:
        case ITextBorderProperties::eDashSmallGap:
        case ITextBorderProperties::eDashDotStroked:
            return "dashed";
        case ITextBorderProperties::eEmboss3D: return "outset";
        case ITextBorderProperties::eEngrave3D: return "inset";
        default: return "solid";
    }
}

std::string BorderPropertiesHtmlWriter::generateBorderStyle(const char* side, int type, unsigned colour, unsigned width) {
    const std::string style = getBorderStyle(type);
    const std::string property = std::string("border-") + side;
    // A "none" border gets no width or colour, so ":none;" can also clear a border the element
    // would otherwise take.
    if (style == "none") return property + ":none;";
    // A border with no width given is a hairline; a double line needs room
    // for both lines. Widths are capped at what a page shows sensibly.
    if (width == ITextBorderProperties::eNoWidth || width == 0) width = 1;
    // eThick reaches here as "solid", so only its width sets it apart from a plain line.
    if (type == ITextBorderProperties::eThick && width < 2) width = 2;
    // CSS draws a double border as two lines with a gap between, which needs at least 3px.
    // Examples: width 0 becomes 1; a double of width 1 becomes 3; width 50 becomes 20.
    if (style == "double" && width < 3) width = 3;
    if (width > 20) width = 20;
    // The width number is written as pixels unchanged. CssColour keeps only the low 24 bits of
    // colour.
    return property + ":" + std::to_string(width) + "px " + style + " " + texthtml::CssColour(colour) + ";";
}

std::string BorderPropertiesHtmlWriter::getCssString(const ITextBorderProperties* border, const char* side) {
    if (border == nullptr) return std::string();
    // With no side given, the border's own position decides. Any position other than the four
    // outer sides yields an empty string.
    if (side == nullptr) {
        switch (border->getPos()) {
            case ITextBorderProperties::eTop: side = "top"; break;
            case ITextBorderProperties::eLeft: side = "left"; break;
            case ITextBorderProperties::eBottom: side = "bottom"; break;
            case ITextBorderProperties::eRight: side = "right"; break;
            default: return std::string();
        }
    }
    // An explicit side overrides the border's position, which is how an inside border can be
    // written onto a cell's side.
    return generateBorderStyle(side, border->getType(), border->getColor(), border->getWidth());
}

std::string BorderPropertiesHtmlWriter::getCssString(const std::list<ITextBorderProperties*>& borders) {
    std::string css;
    // Declarations keep list order; two borders on the same side both appear, and in CSS the later
    // one wins.
    for (const ITextBorderProperties* border : borders) css += getCssString(border);
    return css;
}

// Returns the first match in list order; null entries are skipped.
const ITextBorderProperties* BorderPropertiesHtmlWriter::find(const std::list<ITextBorderProperties*>& borders, int pos) {
    for (const ITextBorderProperties* border : borders)
        if (border != nullptr && border->getPos() == pos) return border;
    return nullptr;
}

}  // namespace output
