#pragma once

#include <cstddef>
#include <string>

namespace output {

// Element text as pure ASCII HTML: markup characters as entities, tabs as
// spaces that do not collapse, line breaks as <br />, the rest of Unicode as
// numeric references. Empty text stays empty.
std::string EscapeText(const std::wstring& text);
// The same, appended to out: cells are escaped by the million.
void AppendEscapedText(std::string& out, const wchar_t* text, std::size_t length);

// A double-quoted attribute value as pure ASCII: every character that could
// end the value or start markup is a reference, controls included; no
// &nbsp; and no <br />, which mean nothing inside an attribute.
std::string EscapeAttribute(const std::wstring& value);
// Bytes (a path, a prefix from the environment) as UTF-8, or one character
// per byte when they are not.
std::string EscapeAttribute(const std::string& bytes);
std::wstring TextOfBytes(const std::string& bytes);

// A link to somewhere outside the document that a viewer may follow: http,
// https, mailto and ftp only, matched without regard to case after any
// leading blanks and controls. href is the link without those; false (and
// href untouched) for anything else.
bool ExternalLink(const std::wstring& link, std::wstring& href);

// A quoted CSS string (a font name, a content value) as pure ASCII: letters,
// digits, blanks, "-", "_" and "." stay, every other character is a CSS
// hexadecimal escape, so no quote, comment, bracket, backslash or brace can
// end the string or the declaration. Controls are dropped.
std::string CssString(const std::wstring& value);

}  // namespace output
