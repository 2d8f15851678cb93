/*
 * Reads typed values out of DOM attributes and element text, and decodes the formats' _xHHHH_
 * escapes. AttrUtf8 is the one lookup the other Attr functions build on. It tries the exact
 * qualified name first, then an attribute with the same local part. Each typed reader parses that
 * UTF-8 string and gives its fallback when the value is absent or unreadable. AllText walks the
 * subtree recursively, and DecodeEscapedCharacters makes one pass in which EscapeAt recognises
 * each seven-character escape.
 */
#include "Reader/common/XmlValues.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "Common/NumberParse.h"
#include "Common/xml/Iconv.h"
#include "Common/xml/Traversal.h"

namespace reader {
namespace common {

const char* AttrUtf8(expatc::DOMNode* node, const char* name) {
    if (node == nullptr) return nullptr;
    expatc::DOMNamedNodeMap* map = node->getAttributes();
    // An element with no attributes can match nothing, so both lookups are skipped.
    if (map->getLength() == 0) return nullptr;
    if (const char* v = map->findUtf8(name)) return v;
    // When localPart hands back the very pointer it was given, the name had no prefix, and the
    // exact lookup above is the only one tried.
    const char* local = localPart(name);
    if (local == name) return nullptr;
    const std::wstring wanted = ::common::tools::Utf8ToWide(local);
    for (unsigned i = 0; i < map->getLength(); ++i) {
        const wchar_t* n = map->getItemLocalName(i);
        if (n != nullptr && wanted == n) {
            // The match is fetched again by its own qualified name, because findUtf8 is how a
            // value is read as UTF-8 here. For example, asking for "r:id" on an element written
            // with "rel:id" matches local name "id" and returns the value of "rel:id".
            const std::string qualified = ::common::tools::WideToUtf8(map->getItemName(i));
            return map->findUtf8(qualified.c_str());
        }
    }
    return nullptr;
}

std::wstring AttrText(expatc::DOMNode* node, const char* name) {
    const char* v = AttrUtf8(node, name);
    return v != nullptr ? ::common::tools::Utf8ToWide(v) : std::wstring();
}

bool AttrUnsigned(expatc::DOMNode* node, const char* name, unsigned long& out) {
    const char* v = AttrUtf8(node, name);
    if (v == nullptr || *v == '\0') return false;
    double d = 0;
    // !(d >= 0) also rejects NaN. A value such as "12.9" passes and becomes 12 through the cast
    // below.
    if (!::common::ParseDouble(v, d) || !(d >= 0) || d > 4294967295.0) return false;
    out = static_cast<unsigned long>(d);
    return true;
}

double AttrDouble(expatc::DOMNode* node, const char* name, double fallback) {
    const char* v = AttrUtf8(node, name);
    if (v == nullptr) return fallback;
    double d = 0;
    // Infinities and NaN give the fallback, so "INF" yields the fallback.
    return !::common::ParseDouble(v, d) || !std::isfinite(d) ? fallback : d;
}

double AttrPercent(expatc::DOMNode* node, const char* name, double fallback) {
    const char* v = AttrUtf8(node, name);
    if (v == nullptr || *v == '\0') return fallback;
    const std::size_t n = std::strlen(v);
    double d = 0;
    // The empty case returned above, so n is at least 1. "75%" gives 75 / 100 = 0.75, and the
    // unsigned form "75000" also gives 0.75 through the 100000 divisor.
    if (v[n - 1] == '%') {
        if (!::common::ParseDouble(std::string(v, n - 1).c_str(), d) || !std::isfinite(d)) return fallback;
        return d / 100.0;
    }
    if (!::common::ParseDouble(v, d) || !std::isfinite(d)) return fallback;
    return d / 100000.0;
}

bool AttrFlag(expatc::DOMNode* node, const char* name, bool fallback) {
    const char* v = AttrUtf8(node, name);
    if (v == nullptr) return fallback;
    // A present value other than "1" or "true", even "0" or "True", gives false, not the fallback.
    return std::strcmp(v, "1") == 0 || std::strcmp(v, "true") == 0;
}

unsigned HexValue(const char* text) {
    if (text == nullptr) return 0;
    // strtoul stops at the first non-hex character, so "FF0000" gives 0xFF0000 and text with no
    // hex digits gives 0. The mask keeps 32 bits where unsigned long is wider.
    return static_cast<unsigned>(std::strtoul(text, nullptr, 16) & 0xFFFFFFFFul);
}

std::wstring NodeText(expatc::DOMNode* node) {
    std::wstring value;
    if (node != nullptr) AssignTagValue(node, value);
    return value;
}

std::wstring AllText(expatc::DOMNode* node) {
    std::wstring out;
    if (node == nullptr) return out;
    // A childless element gives its own text; otherwise only the children's text is gathered.
    if (node->getFirstChild() == nullptr) return NodeText(node);
    for (expatc::DOMNode* c = node->getFirstChild(); c != nullptr; c = c->getNextSibling()) {
        // out holds only this call's text, so a break element that comes first among its siblings
        // adds no newline: <p>a</p><p>b</p> gives "a\nb".
        if (!out.empty() && (hasLocalName(c, "br") || hasLocalName(c, "div") || hasLocalName(c, "p"))) out += L"\n";
        out += AllText(c);
    }
    return out;
}

namespace {

int HexDigit(wchar_t c) {
    if (c >= L'0' && c <= L'9') return c - L'0';
    if (c >= L'a' && c <= L'f') return c - L'a' + 10;
    if (c >= L'A' && c <= L'F') return c - L'A' + 10;
    return -1;
}

// The code unit of an escape starting at i, or -1 when there is none.
long EscapeAt(const std::wstring& text, std::size_t i) {
    // All seven characters must lie inside the string. "_x0041_" at i gives 0x41; a shorter tail
    // or any non-hex digit gives -1. The value never exceeds 0xFFFF.
    if (i + 7 > text.size() || text[i] != L'_' || (text[i + 1] != L'x' && text[i + 1] != L'X') || text[i + 6] != L'_')
        return -1;
    long value = 0;
    for (std::size_t k = i + 2; k < i + 6; ++k) {
        const int d = HexDigit(text[k]);
        if (d < 0) return -1;
        value = value * 16 + d;
    }
    return value;
}

}  // namespace

void DecodeEscapedCharacters(std::wstring& text) {
    std::size_t i = text.find(L"_x");
    // Text without either marker is left as it is, and no copy is made.
    if (i == std::wstring::npos && text.find(L"_X") == std::wstring::npos) return;
    std::wstring out;
    out.reserve(text.size());
    i = 0;
    while (i < text.size()) {
        const long unit = EscapeAt(text, i);
        if (unit < 0) {
            out += text[i++];
            continue;
        }
        i += 7;
        // A high surrogate takes the low one that follows it: _xD83D__xDE00_ gives 0x10000 + (0x3D
        // << 10) + 0x200 = 0x1F600.
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            const long low = EscapeAt(text, i);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                out += static_cast<wchar_t>(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                i += 7;
            } else {
                // The unpaired high half becomes U+FFFD. Because i is not advanced, the text after
                // it is scanned as usual.
                out += static_cast<wchar_t>(0xFFFD);
            }
        } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
            out += static_cast<wchar_t>(0xFFFD);
        } else {
            out += static_cast<wchar_t>(unit);
        }
    }
    text.swap(out);
}

}  // namespace common
}  // namespace reader
