#pragma once

#include <memory>
#include <string>

#include "Common/xml/DOM.h"

namespace reader {
namespace common {

// Keeps one element of an event stream (its attributes and children) so
// that code written for the DOM can read it: a streamed part's shape
// properties, say. Bounded: an element larger than the limit is dropped.
class XmlCapture {
public:
    explicit XmlCapture(std::size_t limit = 1 << 20) : m_limit(limit) {}

    bool active() const { return m_depth > 0; }
    // Starts keeping an element.
    void begin(const char* name, const char** attributes);
    // Feeds the events inside it; end answers true when the kept element
    // itself closed.
    void start(const char* name, const char** attributes);
    bool end(const char* name);
    // The kept element as a document, null when none is kept or it was too
    // large; the capture starts afresh.
    std::unique_ptr<expatc::DOMDocument> take();

private:
    void open(const char* name, const char** attributes);

    std::string m_xml;
    std::size_t m_limit;
    int m_depth = 0;
    bool m_overflow = false;
};

}  // namespace common
}  // namespace reader
