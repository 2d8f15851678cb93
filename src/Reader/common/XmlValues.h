#pragma once

#include <string>

#include "Common/xml/DOM.h"

namespace reader {
namespace common {

// Typed values of the DOM's elements and attributes, as the 2007 readers
// read them. Names are matched qualified first, then by the name after the
// prefix, since writers differ in prefixes. A null node has no values.

// The attribute's UTF-8 value; null when absent.
const char* AttrUtf8(expatc::DOMNode* node, const char* name);
// The attribute's text; empty when absent.
std::wstring AttrText(expatc::DOMNode* node, const char* name);
// A whole number from 0 to 2^32 - 1 (fractions cut off); false when absent or not one.
bool AttrUnsigned(expatc::DOMNode* node, const char* name, unsigned long& out);
// A finite number; the fallback when absent or not one.
double AttrDouble(expatc::DOMNode* node, const char* name, double fallback);
// A percentage as DrawingML writes it: thousandths of a percent ("75000")
// or with a sign ("75%"), as a fraction; the fallback when absent or unreadable.
double AttrPercent(expatc::DOMNode* node, const char* name, double fallback);
// "1" or "true"; the fallback when absent.
bool AttrFlag(expatc::DOMNode* node, const char* name, bool fallback);
// Hexadecimal digits, as colours are written ("FF0000"); 0 when null.
unsigned HexValue(const char* text);

// The element's own text.
std::wstring NodeText(expatc::DOMNode* node);
// All text under the element, in document order; "br", "div" and "p"
// elements after some text start a new line.
std::wstring AllText(expatc::DOMNode* node);

// Decodes the _xHHHH_ escapes the 2007 formats use for characters XML
// cannot hold (_x005F_ is a literal underscore), in one left-to-right pass.
// Anything that is not exactly "_x", four hexadecimal digits and "_" stays
// as written; a surrogate without its pair becomes U+FFFD.
void DecodeEscapedCharacters(std::wstring& text);

}  // namespace common
}  // namespace reader
