#include "Output/HtmlEscape.h"

#include "Common/HTMLConvertor.h"
#include "Common/WideString.h"

namespace output {

std::string EscapeText(const std::wstring& text) {
    if (text.empty()) return std::string();
    return common::narrowBytes(common::HTMLConvertor::ValidateText(text.c_str()));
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

std::string EscapeAttribute(const std::string& bytes) { return EscapeAttribute(common::widenBytes(bytes)); }

}  // namespace output
