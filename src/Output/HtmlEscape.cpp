#include "Output/HtmlEscape.h"

#include <cstdint>
#include <cstdio>

#include "Common/HTMLConvertor.h"
#include "Common/WideString.h"
#include "Common/xml/Iconv.h"

#include <cwchar>

namespace output {

std::string EscapeText(const std::wstring& text) {
    std::string out;
    // The whole value: document text may hold a NUL.
    AppendEscapedText(out, text.data(), text.size());
    return out;
}

void AppendEscapedText(std::string& out, const wchar_t* text, std::size_t length) {
    const unsigned n = static_cast<unsigned>(length);
    std::wstring reference;
    for (unsigned i = 0; i < n; ++i) {
        const wchar_t c = text[i];
        if (c >= 32 && c <= 127 && c != L'"' && c != L'&' && c != L'<' && c != L'>') {
            out.push_back(static_cast<char>(c));
            continue;
        }
        if (const wchar_t* replacement = common::HTMLSpecialCharacters::getHTMLString(c)) {
            for (; *replacement != 0; ++replacement) out.push_back(static_cast<char>(*replacement));
            continue;
        }
        reference.clear();
        common::HTMLConvertor::AppendReference(reference, text, i, n);
        for (wchar_t r : reference) out.push_back(static_cast<char>(r));
    }
}

std::string EscapeAttribute(const std::wstring& value) {
    std::wstring out;
    out.reserve(value.size() + value.size() / 4);
    const unsigned length = static_cast<unsigned>(value.size());
    for (unsigned i = 0; i < length; ++i) {
        const wchar_t c = value[i];
        switch (c) {
            case L'&': out += L"&amp;"; continue;
            case L'"': out += L"&quot;"; continue;
            case L'\'': out += L"&#39;"; continue;
            case L'<': out += L"&lt;"; continue;
            case L'>': out += L"&gt;"; continue;
            default: break;
        }
        if (c >= 32 && c < 127) {
            out.push_back(c);
            continue;
        }
        common::HTMLConvertor::AppendReference(out, value.data(), i, length);
    }
    return common::narrowBytes(out);
}

std::string EscapeAttribute(const std::string& bytes) { return EscapeAttribute(TextOfBytes(bytes)); }

std::string CssString(const std::wstring& value) {
    std::string out = "'";
    out.reserve(value.size() + 2);
    for (std::size_t i = 0; i < value.size(); ++i) {
        unsigned long c = static_cast<unsigned long>(static_cast<std::uint32_t>(value[i]));
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' || c == '-' || c == '_' ||
            c == '.') {
            out.push_back(static_cast<char>(c));
            continue;
        }
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < value.size()) {
            const unsigned long low = static_cast<unsigned long>(static_cast<std::uint32_t>(value[i + 1]));
            if (low >= 0xDC00 && low <= 0xDFFF) {
                c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                ++i;
            }
        }
        if (c < 0x20 || c == 0x7F) continue;
        if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) c = 0xFFFD;
        // The blank ends the escape, so a following hex digit stays itself.
        char hex[16];
        std::snprintf(hex, sizeof hex, "\\%lX ", c);
        out += hex;
    }
    out.push_back('\'');
    return out;
}

std::wstring TextOfBytes(const std::string& bytes) {
    bool ascii = true;
    for (char c : bytes) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    if (ascii) return common::widenBytes(bytes);
    const std::wstring text = common::tools::Utf8ToWide(bytes);
    return text.empty() ? common::widenBytes(bytes) : text;
}

bool ExternalLink(const std::wstring& link, std::wstring& href) {
    // Leading blanks and controls would let "java\tscript:" through.
    std::size_t start = 0;
    while (start < link.size() && link[start] <= L' ') ++start;
    static const wchar_t* const kSchemes[] = {L"http://", L"https://", L"mailto:", L"ftp://"};
    for (const wchar_t* scheme : kSchemes) {
        const std::size_t n = std::wcslen(scheme);
        if (link.size() - start < n) continue;
        bool same = true;
        for (std::size_t i = 0; i < n && same; ++i) {
            wchar_t c = link[start + i];
            if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
            same = c == scheme[i];
        }
        if (same) {
            href = link.substr(start);
            return true;
        }
    }
    return false;
}

}  // namespace output
