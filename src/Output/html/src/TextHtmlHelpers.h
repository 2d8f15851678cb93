#pragma once

// Small pieces of the text HTML writer that need no model: units, names
// made safe for their place, list labels, the pagination script.

#include <string>

namespace output {
namespace texthtml {

// Twips as points, with at most two decimals and a "." whatever the locale.
std::string Points(long twips);

// A line spacing as a CSS line height; empty for none or nonsense. A
// multiple (240ths of a line) scales the font's own line, about 1.15 of its
// size, so single spacing is "normal"; an exact height (twips) is that
// height; an at-least height is the font's line or that height if taller.
std::string LineHeight(int spacing, int rule = 0);

// Document text as a token of letters, digits and "-" only, one to one:
// every other character becomes "_" + hexadecimal + "_". Safe as a CSS
// class, an id and a URL fragment without further escaping.
std::string SafeToken(const std::wstring& text);

// A double-quoted CSS string of pure ASCII: quotes, backslashes, markup and
// everything outside printable ASCII as CSS escapes.
std::string CssString(const std::wstring& text);

// ` style="css"`, the quotes of CSS strings as references; empty for no
// declarations.
std::string StyleAttribute(const std::string& css);

// "#RRGGBB" of a 0xRRGGBB value.
std::string CssColour(unsigned long rgb);

// A number in a list's format: decimal, Roman, letters ("AA" after "Z", as
// word processors count). Values a format cannot show fall back to decimal.
std::wstring FormatNumber(long value, int format);

// What a bullet level shows for its level text: symbol-font bullets become
// the Unicode characters they draw.
std::wstring BulletText(const std::wstring& levelText);

// A BCP 47 language tag kept only when it looks like one.
std::string LanguageTag(const std::wstring& tag);

// The inline script that lays the body out in pages.
const char* PaginationScript();

}  // namespace texthtml
}  // namespace output
