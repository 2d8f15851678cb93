#include "Output/HtmlDocument.h"

#include <cstdio>
#include <cstring>

#include "Common/Assert.h"

namespace output {

TruncationStream::TruncationStream(std::ostream& target, unsigned int limit)
    : m_target(target), m_limit(limit), m_position(static_cast<long long>(target.tellp())) {}

TruncationStream& TruncationStream::write(const char* text, std::size_t length) {
    if (text == nullptr || length == 0) return *this;
    if (m_position < 0 || !m_target || static_cast<unsigned long long>(m_position) > m_limit) return *this;
    const unsigned long long room = m_limit - static_cast<unsigned long long>(m_position);
    if (length > room) length = static_cast<std::size_t>(room);
    m_target.write(text, static_cast<std::streamsize>(length));
    if (!m_target) m_position = -1;
    else m_position += static_cast<long long>(length);
    return *this;
}

bool TruncationStream::full() const {
    return m_position < 0 || !m_target || static_cast<unsigned long long>(m_position) >= m_limit;
}

unsigned long long TruncationStream::room() const {
    if (full()) return 0;
    return m_limit - static_cast<unsigned long long>(m_position);
}

TruncationStream& TruncationStream::operator<<(const char* text) {
    return text != nullptr ? write(text, std::strlen(text)) : *this;
}

TruncationStream& TruncationStream::operator<<(unsigned int value) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%d", static_cast<int>(value));
    return *this << buffer;
}

HtmlDocument::HtmlDocument(unsigned int limit) : m_limit(limit) {}

HtmlDocument::HtmlDocument(std::string& path, unsigned int limit) : m_limit(limit) { open(path); }

HtmlDocument::~HtmlDocument() { close(); }

bool HtmlDocument::open(std::string& path) {
    TSRO_ASSERT(mStream == 0);
    m_file.open(path.c_str(), std::ios::out | std::ios::trunc | std::ios::binary);
    if (!m_file) {
        m_file.clear();
        return false;
    }
    mStream.reset(new TruncationStream(m_file, m_limit));
    return true;
}

HtmlDocument& HtmlDocument::operator<<(const std::string& text) {
    TSRO_ASSERT(mStream);
    mStream->write(text.data(), text.size());
    return *this;
}

HtmlDocument& HtmlDocument::operator<<(const char* text) {
    TSRO_ASSERT(mStream);
    *mStream << text;
    return *this;
}

HtmlDocument& HtmlDocument::operator<<(unsigned int value) {
    TSRO_ASSERT(mStream);
    *mStream << value;
    return *this;
}

bool HtmlDocument::close() {
    bool ok = !mStream || !mStream->failed();
    if (m_file.is_open()) {
        m_file.close();
        ok = ok && !m_file.fail();
    }
    m_file.clear();
    mStream.reset();
    return ok;
}

}  // namespace output
