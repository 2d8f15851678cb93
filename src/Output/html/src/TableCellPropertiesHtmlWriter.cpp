/*
 * Turns a table cell's properties into inline CSS: fill colour, width, vertical alignment, and one
 * border per side. A side with no border of its own falls back to the table's inside border.
 * getHtmlAttributes wraps the result in a style attribute, or gives nothing when no declaration
 * came out.
 */
#include "Output/html/src/TableCellPropertiesHtmlWriter.h"

#include "Output/html/src/BorderPropertiesHtmlWriter.h"
#include "Output/html/src/TextHtmlHelpers.h"

namespace output {

using intermediate::common::ITextBorderProperties;

std::string TableCellPropertiesHtmlWriter::getWidth(int width, int widthType) {
    // A width of zero or below gives nothing, whatever its type.
    if (width <= 0) return std::string();
    if (widthType == intermediate::common::eWidthPercent) {
        // Percentages arrive in fiftieths. Example: 2500 gives "50%" and 2549 also gives "50%"
        // (truncated); 6000 is capped at 100; anything under 50 gives 0 and so no width.
        const int percent = width / 50 > 100 ? 100 : width / 50;
        return percent > 0 ? std::to_string(percent) + "%" : std::string();
    }
    // Every other width type is read as twips: 1440 becomes "72pt", 30 becomes "1.5pt".
    if (widthType == intermediate::common::eWidthAuto) return std::string();
    return texthtml::Points(width) + "pt";
}

std::string TableCellPropertiesHtmlWriter::getCss(const intermediate::common::ITableCellProperties* cell,
                                                  const ITextBorderProperties* insideH,
                                                  const ITextBorderProperties* insideV) {
    std::string css;
    if (cell != nullptr) {
        const int fill = cell->getFillColor();
        // A negative fill means none. White is left out too, so a white cell adds no declaration.
        if (fill >= 0 && fill != 0xFFFFFF) css += "background-color:" + texthtml::CssColour(static_cast<unsigned>(fill)) + ";";
        const std::string width = getWidth(cell->getWidth(), cell->getWidthType());
        if (!width.empty()) css += "width:" + width + ";";
        // Only centred and bottom alignment write a declaration; any other value leaves alignment
        // to the browser.
        switch (cell->getVAlignment()) {
            case intermediate::common::eVAlignTextCenter: css += "vertical-align:middle;"; break;
            case intermediate::common::eVAlignTextBottom: css += "vertical-align:bottom;"; break;
            default: break;
        }
    }
    // A null cell still gets the table's inside borders on all four sides.
    const std::list<ITextBorderProperties*> own = cell != nullptr ? cell->getBorders() : std::list<ITextBorderProperties*>();
    static const struct {
        int pos;
        const char* side;
        bool horizontal;
    } kSides[] = {{ITextBorderProperties::eTop, "top", true},
                  {ITextBorderProperties::eLeft, "left", false},
                  {ITextBorderProperties::eBottom, "bottom", true},
                  {ITextBorderProperties::eRight, "right", false}};
    for (const auto& s : kSides) {
        const ITextBorderProperties* border = BorderPropertiesHtmlWriter::find(own, s.pos);
        // A cell's own border wins even when its type is none; getCssString then writes ":none",
        // which keeps the inside border off that side.
        if (border == nullptr) border = s.horizontal ? insideH : insideV;
        // The side is passed explicitly because an inside border's own position names no outer
        // side and would otherwise be dropped.
        if (border != nullptr) css += BorderPropertiesHtmlWriter::getCssString(border, s.side);
    }
    return css;
}

std::string TableCellPropertiesHtmlWriter::getHtmlAttributes(const intermediate::common::ITableCellProperties* cell,
                                                             const ITextBorderProperties* insideH,
                                                             const ITextBorderProperties* insideV) {
    // Empty CSS yields an empty string, so no empty style attribute is written.
    const std::string css = getCss(cell, insideH, insideV);
    return texthtml::StyleAttribute(css);
}

}  // namespace output
