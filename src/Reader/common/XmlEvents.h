#pragma once

// A package part read as a stream of elements, for parts too large to hold
// as a tree (a document body, notes). Element and attribute names come
// without their prefixes.

#include <cstddef>
#include <string>

namespace reader {
namespace common {

class DomDocFactory;

class XmlEventHandler {
public:
    virtual ~XmlEventHandler() {}
    virtual void startElement(const char* name, const char** attributes) = 0;
    virtual void endElement(const char* name) = 0;
    virtual void text(const char* utf8, std::size_t length) = 0;
};

// Streams the part through the handler. False when the part is missing or
// not well-formed, or it declares entities (which a document never needs
// and an attacker uses to multiply text); what was handled before stays.
// A handler's exception stops the parse and is reported in error.
bool StreamXmlPart(DomDocFactory& package, const std::wstring& partName, XmlEventHandler& handler,
                   std::string* error = nullptr);

// An attribute's value by its name without prefix, or null.
const char* XmlAttribute(const char** attributes, const char* name);
// UTF-8 to wide characters; broken sequences become U+FFFD.
void AppendUtf8(std::wstring& out, const char* utf8, std::size_t length);
// An attribute value (null reads as empty) as wide characters.
std::wstring Utf8Text(const char* utf8);

}  // namespace common
}  // namespace reader
