#include "Common/xml/ContentScanner.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace expatc {

namespace {

const std::size_t kMaxToken = 1u << 16;  // a longer tag is left to expat
const std::size_t kMaxDepth = 256;
const std::size_t kMaxAttributes = 64;
const std::size_t kMaxReference = 16;  // "&#x0010FFFF;" and shorter

enum : unsigned char { cText = 1, cValue = 2, cName = 4, cNameStart = 8, cSpace = 16 };

constexpr std::array<unsigned char, 256> classes() {
    std::array<unsigned char, 256> of{};
    for (int c = 0; c < 256; ++c) {
        unsigned char k = 0;
        const bool ascii = c >= 0x20 && c < 0x80;
        // Text as it stands: not markup, not "]]>", nothing to normalise.
        if ((ascii && c != '<' && c != '&' && c != ']') || c == '\t' || c == '\n') k |= cText;
        if (ascii && c != '<' && c != '&' && c != '"' && c != '\'') k |= cValue;
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':') k |= cNameStart | cName;
        if ((c >= '0' && c <= '9') || c == '-' || c == '.') k |= cName;
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') k |= cSpace;
        of[static_cast<std::size_t>(c)] = k;
    }
    return of;
}

constexpr std::array<unsigned char, 256> kClass = classes();

inline unsigned char classOf(const char* p) { return kClass[static_cast<unsigned char>(*p)]; }

// The length of the UTF-8 character at p if it is one expat takes (XML's
// characters only), 0 if not, -1 if the end cuts it.
int utf8Char(const char* at, const char* end) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(at);
    const unsigned c = p[0];
    unsigned lo = 0x80, hi = 0xBF;
    int n = 0;
    if (c >= 0xC2 && c <= 0xDF) {
        n = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        if (c == 0xE0) lo = 0xA0;
        if (c == 0xED) hi = 0x9F;  // no surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        if (c == 0xF0) lo = 0x90;
        if (c == 0xF4) hi = 0x8F;
    } else {
        return 0;
    }
    if (end - at < n) return -1;
    if (p[1] < lo || p[1] > hi) return 0;
    for (int k = 2; k < n; ++k)
        if ((p[k] & 0xC0) != 0x80) return 0;
    if (c == 0xEF && p[1] == 0xBF && p[2] >= 0xBE) return 0;  // U+FFFE, U+FFFF
    return n;
}

// The reference at p ('&') as UTF-8 in out: its length, 0 when it is not
// one read here, -1 when the end cuts it; after is set past its ';'.
int reference(const char* p, const char* end, char* out, const char*& after) {
    const char* limit = end - p > static_cast<std::ptrdiff_t>(kMaxReference) ? p + kMaxReference : end;
    const char* semi = static_cast<const char*>(std::memchr(p, ';', static_cast<std::size_t>(limit - p)));
    if (semi == nullptr) return limit == end && end - p < static_cast<std::ptrdiff_t>(kMaxReference) ? -1 : 0;
    after = semi + 1;
    const char* name = p + 1;
    const std::size_t length = static_cast<std::size_t>(semi - name);
    if (length > 0 && name[0] == '#') {
        const bool hex = length > 1 && name[1] == 'x';
        const char* d = name + (hex ? 2 : 1);
        if (d == semi) return 0;
        unsigned long v = 0;
        for (; d < semi; ++d) {
            const char c = *d;
            int digit = -1;
            if (c >= '0' && c <= '9') digit = c - '0';
            else if (hex && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
            else if (hex && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
            if (digit < 0) return 0;
            v = v * (hex ? 16 : 10) + static_cast<unsigned long>(digit);
            if (v > 0x10FFFF) return 0;
        }
        const bool character = v == 0x9 || v == 0xA || v == 0xD || (v >= 0x20 && v <= 0xD7FF) ||
                               (v >= 0xE000 && v <= 0xFFFD) || v >= 0x10000;
        if (!character) return 0;
        if (v < 0x80) {
            out[0] = static_cast<char>(v);
            return 1;
        }
        if (v < 0x800) {
            out[0] = static_cast<char>(0xC0 | (v >> 6));
            out[1] = static_cast<char>(0x80 | (v & 0x3F));
            return 2;
        }
        if (v < 0x10000) {
            out[0] = static_cast<char>(0xE0 | (v >> 12));
            out[1] = static_cast<char>(0x80 | ((v >> 6) & 0x3F));
            out[2] = static_cast<char>(0x80 | (v & 0x3F));
            return 3;
        }
        out[0] = static_cast<char>(0xF0 | (v >> 18));
        out[1] = static_cast<char>(0x80 | ((v >> 12) & 0x3F));
        out[2] = static_cast<char>(0x80 | ((v >> 6) & 0x3F));
        out[3] = static_cast<char>(0x80 | (v & 0x3F));
        return 4;
    }
    static const struct {
        const char* name;
        char c;
    } kPredefined[] = {{"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}};
    for (const auto& e : kPredefined)
        if (std::strlen(e.name) == length && std::memcmp(e.name, name, length) == 0) {
            out[0] = e.c;
            return 1;
        }
    return 0;
}

}  // namespace

std::string ContentScanner::reopen() const {
    std::string tags;
    for (std::size_t i = 0; i < m_depth; ++i) tags += "<" + m_open[i] + ">";
    return tags;
}

bool ContentScanner::feed(const char* data, std::size_t size) {
    if (m_stopped) {
        m_carry.append(data, size);
        return false;
    }
    // A tag cut by the last piece ends at a '>': until one comes, there is
    // nothing to read again (pieces may be tiny).
    if (!m_carry.empty() && m_carry[0] == '<' && std::memchr(data, '>', size) == nullptr) {
        m_carry.append(data, size);
        if (m_carry.size() > kMaxToken) m_stopped = true;
        return !m_stopped;
    }
    // A token cut by the last piece is finished from this one, a little of
    // it at a time; then the piece is read where it lies.
    for (std::size_t step = 4096; !m_carry.empty() && size > 0; step *= 2) {
        const std::size_t old = m_carry.size(), take = std::min(size, step);
        m_carry.append(data, take);
        const std::size_t used = scan(m_carry.data(), m_carry.data() + m_carry.size());
        if (m_stopped || (used < old && take == size)) {
            m_carry.erase(0, used);
            m_carry.append(data + take, size - take);
            data += size;
            size = 0;
            break;
        }
        if (used >= old) {
            data += used - old;
            size -= used - old;
            m_carry.clear();
            break;
        }
        m_carry.resize(old);
        m_carry.erase(0, used);
        if (m_carry.size() > kMaxToken) m_stopped = true;
    }
    if (!m_stopped && m_carry.empty() && size > 0) {
        const std::size_t used = scan(data, data + size);
        m_carry.assign(data + used, size - used);
    }
    if (m_carry.size() > kMaxToken) m_stopped = true;
    return !m_stopped;
}

std::size_t ContentScanner::scan(const char* begin, const char* end) {
    const char* p = begin;
    while (p < end && !m_stopped) {
        const char* next = *p == '<' ? (p + 1 < end && p[1] == '/' ? endTag(p, end) : startTag(p, end)) : text(p, end);
        if (next == p) break;
        p = next;
    }
    return static_cast<std::size_t>(p - begin);
}

// Text up to the next tag, handed on in runs; returns where it stopped.
const char* ContentScanner::text(const char* p, const char* end) {
    const char* run = p;
    bool more = true;
    while (more && p < end) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (kClass[c] & cText) {
            ++p;
        } else if (c == '<') {
            more = false;
        } else if (c >= 0x80) {
            const int n = utf8Char(p, end);
            if (n > 0) p += n;
            else if (n < 0) more = false;
            else stop(p), more = false;
        } else if (c == ']') {
            if (p + 1 < end && p[1] != ']') ++p;
            else if (p + 2 >= end) more = false;
            else if (p[2] == '>') stop(p), more = false;
            else ++p;
        } else if (c == '&') {
            if (p > run) m_handler.characters(run, static_cast<std::size_t>(p - run));
            run = p;
            char out[4];
            const char* after = p;
            const int n = reference(p, end, out, after);
            if (n <= 0) {
                if (n == 0) stop(p);
                return p;
            }
            m_handler.characters(out, static_cast<std::size_t>(n));
            p = run = after;
        } else {
            stop(p), more = false;  // a control character, or CR to normalise
        }
    }
    if (p > run) m_handler.characters(run, static_cast<std::size_t>(p - run));
    return p;
}

const char* ContentScanner::startTag(const char* p, const char* end) {
    const char* q = p + 1;
    if (q >= end) return p;
    if (!(classOf(q) & cNameStart)) return stop(p);  // "<!", "<?", or no tag at all
    while (q < end && (classOf(q) & cName)) ++q;
    const std::size_t nameLength = static_cast<std::size_t>(q - (p + 1));
    m_scratch.assign(p + 1, nameLength);
    m_scratch.push_back('\0');
    m_offsets.clear();
    bool empty = false;
    for (;;) {
        const char* gap = q;
        while (q < end && (classOf(q) & cSpace)) ++q;
        if (q >= end) return p;
        if (*q == '>') {
            ++q;
            break;
        }
        if (*q == '/') {
            if (q + 1 >= end) return p;
            if (q[1] != '>') return stop(p);
            q += 2;
            empty = true;
            break;
        }
        if (q == gap || !(classOf(q) & cNameStart) || m_offsets.size() >= 2 * kMaxAttributes) return stop(p);
        const char* name = q;
        while (q < end && (classOf(q) & cName)) ++q;
        const std::size_t length = static_cast<std::size_t>(q - name);
        // A declaration changes what the names mean, for expat's readers.
        if (length >= 5 && std::memcmp(name, "xmlns", 5) == 0 && (length == 5 || name[5] == ':')) return stop(p);
        m_offsets.push_back(m_scratch.size());
        m_scratch.append(name, length);
        m_scratch.push_back('\0');
        while (q < end && (classOf(q) & cSpace)) ++q;
        if (q >= end) return p;
        if (*q != '=') return stop(p);
        ++q;
        while (q < end && (classOf(q) & cSpace)) ++q;
        if (q >= end) return p;
        const char quote = *q++;
        if (quote != '"' && quote != '\'') return stop(p);
        m_offsets.push_back(m_scratch.size());
        for (;;) {
            if (q >= end) return p;
            const char* run = q;
            while (q < end && (classOf(q) & cValue)) ++q;
            m_scratch.append(run, static_cast<std::size_t>(q - run));
            if (q >= end) return p;
            const unsigned char c = static_cast<unsigned char>(*q);
            if (c == static_cast<unsigned char>(quote)) {
                ++q;
                break;
            }
            if (c == '"' || c == '\'') {
                m_scratch.push_back(static_cast<char>(c));
                ++q;
            } else if (c == '\t' || c == '\n') {
                m_scratch.push_back(' ');  // as expat normalises a value
                ++q;
            } else if (c == '&') {
                char out[4];
                const char* after = q;
                const int n = reference(q, end, out, after);
                if (n < 0) return p;
                if (n == 0) return stop(p);
                m_scratch.append(out, static_cast<std::size_t>(n));
                q = after;
            } else if (c >= 0x80) {
                const int n = utf8Char(q, end);
                if (n < 0) return p;
                if (n == 0) return stop(p);
                m_scratch.append(q, static_cast<std::size_t>(n));
                q += n;
            } else {
                return stop(p);  // '<', CR, a control character
            }
        }
        m_scratch.push_back('\0');
    }
    const char* name = m_scratch.data();
    const char* colon = static_cast<const char*>(std::memchr(name, ':', nameLength));
    const std::size_t localLength = colon != nullptr ? nameLength - static_cast<std::size_t>(colon + 1 - name) : nameLength;
    const char* local = name + nameLength - localLength;
    // Compatibility wrappers are for expat's readers to resolve.
    if ((localLength == 16 && std::memcmp(local, "AlternateContent", 16) == 0) ||
        (localLength == 6 && std::memcmp(local, "Choice", 6) == 0) || (localLength == 8 && std::memcmp(local, "Fallback", 8) == 0))
        return stop(p);
    m_attributes.clear();
    for (std::size_t i = 0; i < m_offsets.size(); i += 2) {
        const char* attribute = name + m_offsets[i];
        const std::size_t length = m_offsets[i + 1] - m_offsets[i];  // with its NUL
        for (std::size_t j = 0; j < i; j += 2)
            if (m_offsets[j + 1] - m_offsets[j] == length && std::memcmp(attribute, name + m_offsets[j], length) == 0)
                return stop(p);  // repeated: malformed
        m_attributes.push_back(attribute);
        m_attributes.push_back(name + m_offsets[i + 1]);
    }
    m_attributes.push_back(nullptr);
    if (!empty && m_depth >= kMaxDepth) return stop(p);
    m_handler.startElement(name, m_attributes.data());
    if (empty) {
        m_handler.endElement(name);
    } else {
        if (m_open.size() <= m_depth) m_open.emplace_back();
        m_open[m_depth++].assign(name, nameLength);
    }
    return q;
}

const char* ContentScanner::endTag(const char* p, const char* end) {
    const char* q = p + 2;
    if (q >= end) return p;
    if (!(classOf(q) & cNameStart)) return stop(p);
    while (q < end && (classOf(q) & cName)) ++q;
    const std::size_t length = static_cast<std::size_t>(q - (p + 2));
    while (q < end && (classOf(q) & cSpace)) ++q;
    if (q >= end) return p;
    // The end of the element read, or one that does not match: expat's.
    if (*q != '>' || m_depth == 0) return stop(p);
    const std::string& open = m_open[m_depth - 1];
    if (open.size() != length || std::memcmp(open.data(), p + 2, length) != 0) return stop(p);
    --m_depth;
    m_handler.endElement(open.c_str());
    return q + 1;
}

}  // namespace expatc
