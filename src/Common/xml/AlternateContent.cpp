#include "Common/xml/AlternateContent.h"

#include <cstring>

namespace expatc {

namespace {

const char kCompatibility[] = "http://schemas.openxmlformats.org/markup-compatibility/2006";

// The namespaces whose elements the readers read.
const char* const kUnderstood[] = {
    "http://schemas.openxmlformats.org/spreadsheetml/2006/main",
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships",
    "http://schemas.openxmlformats.org/drawingml/2006/main",
    "http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing",
    "http://schemas.openxmlformats.org/drawingml/2006/chart",
    "http://schemas.openxmlformats.org/drawingml/2006/picture",
    "http://schemas.openxmlformats.org/wordprocessingml/2006/main",
    "http://schemas.openxmlformats.org/presentationml/2006/main",
    "urn:schemas-microsoft-com:vml",
    "urn:schemas-microsoft-com:office:office",
    "urn:schemas-microsoft-com:office:excel",
    kCompatibility,
};

}  // namespace

const std::string* AlternateContent::namespaceOf(const std::string& prefix) const {
    for (std::vector<Declaration>::const_reverse_iterator d = m_declarations.rbegin(); d != m_declarations.rend(); ++d)
        if (d->prefix == prefix) return &d->uri;
    return nullptr;
}

bool AlternateContent::isCompatibility(const std::string& prefix) const {
    const std::string* uri = namespaceOf(prefix);
    // Undeclared, the usual prefix is taken at its word.
    return uri != nullptr ? *uri == kCompatibility : prefix == "mc";
}

bool AlternateContent::understood(const char* required) const {
    if (required == nullptr) return false;
    bool any = false;
    const char* p = required;
    while (*p != '\0') {
        while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r') ++p;
        const char* q = p;
        while (*q != '\0' && *q != ' ' && *q != '\t' && *q != '\n' && *q != '\r') ++q;
        if (q == p) break;
        const std::string* uri = namespaceOf(std::string(p, q));
        if (uri == nullptr) return false;
        bool known = false;
        for (const char* u : kUnderstood) known = known || *uri == u;
        if (!known) return false;
        any = true;
        p = q;
    }
    return any;
}

bool AlternateContent::start(const char* name, const char** attributes) {
    if (m_skipped > 0) {
        ++m_skipped;
        return false;
    }
    const std::size_t level = m_open.size();
    for (const char** a = attributes; a != nullptr && a[0] != nullptr; a += 2)
        if (std::strncmp(a[0], "xmlns:", 6) == 0) m_declarations.push_back(Declaration{level, a[0] + 6, a[1]});
    const char* colon = std::strchr(name, ':');
    const std::string prefix = colon != nullptr ? std::string(name, colon) : std::string();
    const char* local = colon != nullptr ? colon + 1 : name;
    const bool compatibility = colon != nullptr && isCompatibility(prefix);
    Open open{eElement, false};
    if (compatibility && std::strcmp(local, "AlternateContent") == 0) {
        open.kind = eAlternates;
    } else if (!m_open.empty() && m_open.back().kind == eAlternates) {
        // Only Choice and Fallback belong here; one of them is kept.
        const char* required = nullptr;
        for (const char** a = attributes; a != nullptr && a[0] != nullptr; a += 2)
            if (std::strcmp(a[0], "Requires") == 0) required = a[1];
        const bool choice = compatibility && std::strcmp(local, "Choice") == 0;
        const bool fallback = compatibility && std::strcmp(local, "Fallback") == 0;
        if (!m_open.back().chosen && (fallback || (choice && understood(required)))) {
            m_open.back().chosen = true;
            open.kind = eBranch;
        } else {
            while (!m_declarations.empty() && m_declarations.back().level >= level) m_declarations.pop_back();
            m_skipped = 1;
            return false;
        }
    }
    m_open.push_back(open);
    return open.kind == eElement;
}

bool AlternateContent::end() {
    if (m_skipped > 0) {
        --m_skipped;
        return false;
    }
    if (m_open.empty()) return true;
    const Kind kind = m_open.back().kind;
    m_open.pop_back();
    while (!m_declarations.empty() && m_declarations.back().level >= m_open.size()) m_declarations.pop_back();
    return kind == eElement;
}

}  // namespace expatc
