#pragma once

#include <list>
#include <string>

#include "Intermediate/src/common/TextInterfaces.h"

namespace output {

// Borders of paragraphs, tables and cells as CSS declarations.
class BorderPropertiesHtmlWriter {
public:
    // The CSS border style of a border type.
    static const char* getBorderStyle(int type);
    // "border-<side>:<width> <style> <colour>;" for side, or for the
    // border's own side when side is null; empty for a border of no side
    // (the inside borders of a table) or of a side that is not given.
    static std::string getCssString(const intermediate::common::ITextBorderProperties* border,
                                    const char* side = nullptr);
    static std::string generateBorderStyle(const char* side, int type, unsigned colour, unsigned width);
    // The declarations of every border at the four sides.
    static std::string getCssString(const std::list<intermediate::common::ITextBorderProperties*>& borders);
    // The border at pos in borders, or null.
    static const intermediate::common::ITextBorderProperties* find(
        const std::list<intermediate::common::ITextBorderProperties*>& borders, int pos);
};

}  // namespace output
