/*
 * Rebuilds one element's markup from parser events while counting depth. begin opens it, start and
 * end add nested tags until the depth returns to 0, and take parses the text into a DOM document.
 * Once the text passes the limit nothing more is appended, and take then yields null.
 */
#include "Reader/common/XmlCapture.h"

#include <cstring>

namespace reader {
namespace common {

namespace {

// Only &, < and " are escaped, which is enough inside a double-quoted attribute value.
void escaped(std::string& out, const char* text) {
    for (const char* c = text; *c != '\0'; ++c) {
        switch (*c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '"': out += "&quot;"; break;
            default: out += *c; break;
        }
    }
}

}  // namespace

void XmlCapture::open(const char* name, const char** attributes) {
    if (m_overflow) return;
    m_xml += '<';
    m_xml += name;
    for (const char** a = attributes; a != nullptr && a[0] != nullptr && a[1] != nullptr; a += 2) {
        m_xml += ' ';
        m_xml += a[0];
        m_xml += "=\"";
        escaped(m_xml, a[1]);
        m_xml += '"';
    }
    m_xml += '>';
    // The limit is checked after appending, so the text may pass it by one tag before capture
    // stops.
    if (m_xml.size() > m_limit) m_overflow = true;
}

void XmlCapture::begin(const char* name, const char** attributes) {
    m_xml.clear();
    m_overflow = false;
    m_depth = 1;
    open(name, attributes);
}

void XmlCapture::start(const char* name, const char** attributes) {
    if (m_depth == 0) return;
    ++m_depth;
    open(name, attributes);
}

bool XmlCapture::end(const char* name) {
    if (m_depth == 0) return false;
    if (!m_overflow) {
        m_xml += "</";
        m_xml += name;
        m_xml += '>';
    }
    return --m_depth == 0;
}

std::unique_ptr<expatc::DOMDocument> XmlCapture::take() {
    std::unique_ptr<expatc::DOMDocument> doc;
    if (m_depth == 0 && !m_overflow && !m_xml.empty()) {
        doc.reset(new expatc::DOMDocument());
        // A parse error or a missing root also yields null; the state is reset in every case.
        if (doc->parseXML(m_xml.data(), static_cast<int>(m_xml.size()), nullptr) != 0 || doc->getDocumentElement() == nullptr)
            doc.reset();
    }
    m_xml.clear();
    m_depth = 0;
    m_overflow = false;
    return doc;
}

}  // namespace common
}  // namespace reader
