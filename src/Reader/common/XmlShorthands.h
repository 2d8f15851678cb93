#pragma once

#include <string>

#include "Common/xml/DOM.h"
#include "Common/xml/Traversal.h"
#include "Reader/common/XmlValues.h"

namespace reader {
namespace common {
namespace xml {

// Short names for the DOM helpers of the 2007 readers; elements are
// matched by the name after the prefix, as writers differ in prefixes.
using expatc::DOMNode;
inline bool is(const DOMNode* node, const char* local) { return reader::common::hasLocalName(node, local); }
inline DOMNode* child(DOMNode* node, const char* local) { return reader::common::childByLocalName(node, local); }
inline const char* attr(DOMNode* node, const char* name) { return reader::common::AttrUtf8(node, name); }
inline std::wstring wattr(DOMNode* node, const char* name) { return reader::common::AttrText(node, name); }
inline double dattr(DOMNode* node, const char* name, double fallback) { return reader::common::AttrDouble(node, name, fallback); }
inline bool flag(DOMNode* node, const char* name, bool fallback) { return reader::common::AttrFlag(node, name, fallback); }
inline std::string sattr(DOMNode* node, const char* name) {
    const char* v = attr(node, name);
    return v != nullptr ? std::string(v) : std::string();
}

}  // namespace xml
}  // namespace common
}  // namespace reader
