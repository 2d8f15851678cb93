#include "Output/HtmlEscape.h"

#include "Common/HTMLConvertor.h"
#include "Common/WideString.h"
#include "Common/xml/Iconv.h"

namespace output {

std::string EscapeText(const std::wstring& text) {
    if (text.empty()) return std::string();
    // The whole value: document text may hold a NUL.
    return common::narrowBytes(common::HTMLConvertor::commonValidateText(text.data(), static_cast<unsigned>(text.size())));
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

std::wstring TextOfBytes(const std::string& bytes) {
    bool ascii = true;
    for (char c : bytes) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    if (ascii) return common::widenBytes(bytes);
    const std::wstring text = common::tools::Utf8ToWide(bytes);
    return text.empty() ? common::widenBytes(bytes) : text;
}

}  // namespace output
