#pragma once

// The children of w:rPr and w:pPr, read into the text model's properties;
// the style sheet, the numbering part and the body all go through these.

#include <cstring>

#include "Intermediate/src/odf/TextProperties.h"

namespace reader {
namespace word2007 {

// Whether an element or attribute name is the one wanted.
inline bool Is(const char* name, const char* wanted) { return std::strcmp(name, wanted) == 0; }

// One child element of w:rPr. Returns false when the element is not a run property.
bool ReadRunProperty(const char* name, const char** attributes, intermediate::odf::TextCharacterProperties& p);
// One child element of w:pPr (the numbering and spacing children included).
bool ReadParagraphProperty(const char* name, const char** attributes, intermediate::odf::TextParagraphProperties& p);
// A border element (w:top, w:left, w:start...) of a paragraph or cell.
bool ReadBorder(const char* name, const char** attributes, intermediate::odf::BorderList& borders);

// The theme's heading and body faces, for fonts named by theme
// ("w:asciiTheme"); set while one document is read on this thread.
class ThemeFontsScope {
public:
    ThemeFontsScope(std::wstring major, std::wstring minor);
    ~ThemeFontsScope();
    ThemeFontsScope(const ThemeFontsScope&) = delete;
    ThemeFontsScope& operator=(const ThemeFontsScope&) = delete;
};

// "FF0000" as 0xFF0000; "auto" and anything else -1.
int HexColour(const char* text);
// An integer attribute; fallback when absent or not a number.
int IntAttribute(const char** attributes, const char* name, int fallback);
// An on/off attribute (w:val absent means on).
bool OnOff(const char** attributes);
// A side of w:tblCellMar (twips) into its place; false for another element
// or a width not in twips.
bool ReadCellMargin(const char* name, const char** attributes, int& left, int& right, int& top, int& bottom);

}  // namespace word2007
}  // namespace reader
