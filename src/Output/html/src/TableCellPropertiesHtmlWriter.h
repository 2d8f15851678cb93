#pragma once

#include <string>

#include "Intermediate/src/common/TextInterfaces.h"

namespace output {

// A table cell's look as CSS declarations.
class TableCellPropertiesHtmlWriter {
public:
    // Fill, width, vertical alignment and borders; a side without a border
    // of its own takes the table's inside border (insideH for top and
    // bottom, insideV for left and right), when there is one.
    static std::string getCss(const intermediate::common::ITableCellProperties* cell,
                              const intermediate::common::ITextBorderProperties* insideH,
                              const intermediate::common::ITextBorderProperties* insideV);
    // The width alone: twips as points, a percentage in fiftieths of a per
    // cent (as both file formats store it); empty when there is none.
    static std::string getWidth(int width, int widthType);
    // The attribute form: ` style="..."`, or empty.
    static std::string getHtmlAttributes(const intermediate::common::ITableCellProperties* cell,
                                         const intermediate::common::ITextBorderProperties* insideH,
                                         const intermediate::common::ITextBorderProperties* insideV);
};

}  // namespace output
