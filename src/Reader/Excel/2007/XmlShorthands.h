/*
 * Short forwarding wrappers that give the Excel 2007 workbook and sheet readers brief names for
 * the reader::common XML helpers: element name tests, child lookup, attribute reads as UTF-8, wide
 * text, unsigned, double or flag, node text and hex parsing. Each passes its arguments unchanged
 * to the helper it wraps.
 */
#pragma once

#include <string>

#include "Common/xml/DOM.h"
#include "Reader/common/XmlValues.h"

namespace reader {
namespace excel2007 {

// Short names for the package helpers, as the workbook and sheet readers
// use them on every element.
inline bool is(const expatc::DOMNode* node, const char* local) { return reader::common::hasLocalName(node, local); }
inline expatc::DOMNode* child(expatc::DOMNode* node, const char* local) { return reader::common::childByLocalName(node, local); }
inline const char* attr(expatc::DOMNode* node, const char* name) { return reader::common::AttrUtf8(node, name); }
inline std::wstring wattr(expatc::DOMNode* node, const char* name) { return reader::common::AttrText(node, name); }
// Missing nodes or attributes are handled entirely by the wrapped reader::common helper, so
// changing that behaviour means changing the helper, not these names.
inline bool uattr(expatc::DOMNode* node, const char* name, unsigned long& out) { return reader::common::AttrUnsigned(node, name, out); }
inline double dattr(expatc::DOMNode* node, const char* name, double fallback) { return reader::common::AttrDouble(node, name, fallback); }
inline bool truthy(expatc::DOMNode* node, const char* name, bool fallback) { return reader::common::AttrFlag(node, name, fallback); }
inline std::wstring text(expatc::DOMNode* node) { return reader::common::NodeText(node); }
inline unsigned hexValue(const char* v) { return reader::common::HexValue(v); }

}  // namespace excel2007
}  // namespace reader
