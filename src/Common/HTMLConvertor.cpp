/*
 * Escapes wide document text into ASCII HTML. commonValidateText walks the text once: markup and
 * line-break characters take fixed replacements from HTMLSpecialCharacters, printable ASCII passes
 * through, and everything else goes to AppendReference. AppendReference joins surrogate pairs and
 * writes a hexadecimal character reference through appendReference. ValidateText measures a
 * terminated string and passes it on, and ValidateTextWord simply calls ValidateText.
 */
#include "Common/HTMLConvertor.h"

#include <cstdint>
#include <cwchar>

namespace common {

const wchar_t* HTMLSpecialCharacters::getHTMLString(wchar_t c) {
    switch (c) {
        // A tab becomes three non-breaking spaces. Line feed, vertical tab and carriage return
        // each become a line break, so a CR LF pair gives two breaks.
        case 9: return L"&nbsp;&nbsp;&nbsp;";
        case 10:
        case 11:
        case 13: return L"<br />";
        case 34: return L"&quot;";
        case 38: return L"&amp;";
        case 60: return L"&lt;";
        case 62: return L"&gt;";
        default: return nullptr;
    }
}

namespace {

void appendReference(std::wstring& out, unsigned long code) {
    // Digits are collected lowest first and emitted in reverse, in upper case, with no leading
    // zeros. For example, 0xE9 gives "&#xE9;" and 0 gives "&#x0;". Eight digits cover any 32-bit
    // value.
    static const wchar_t kDigits[] = L"0123456789ABCDEF";
    wchar_t digits[8];
    int n = 0;
    do {
        digits[n++] = kDigits[code & 0xF];
        code >>= 4;
    } while (code != 0 && n < 8);
    out.append(L"&#x");
    while (n > 0) out.push_back(digits[--n]);
    out.push_back(L';');
}

}  // namespace

std::wstring HTMLConvertor::commonValidateText(const wchar_t* text, unsigned int length) {
    // Null or empty text yields one non-breaking space rather than an empty string.
    if (text == nullptr || length == 0) return L"&nbsp;";
    std::wstring out;
    // Reserves a quarter extra for longer replacements; the string still grows beyond that when
    // needed.
    out.reserve(length + length / 4);
    for (unsigned int i = 0; i < length; ++i) {
        const wchar_t c = text[i];
        if (const wchar_t* replacement = HTMLSpecialCharacters::getHTMLString(c)) {
            out.append(replacement);
            continue;
        }
        // Code 127 passes through unchanged. Control characters not handled by getHTMLString fall
        // through and become references.
        if (c >= 32 && c <= 127) {
            out.push_back(c);
            continue;
        }
        AppendReference(out, text, i, length);
    }
    return out;
}

void HTMLConvertor::AppendReference(std::wstring& out, const wchar_t* text, unsigned& i, unsigned length) {
    // Casting through uint32_t turns a negative signed wchar_t into a large value, which the range
    // check below then maps to U+FFFD.
    unsigned long code = static_cast<unsigned long>(static_cast<std::uint32_t>(text[i]));
    // 16-bit text of the binary formats arrives one UTF-16 unit per
    // character: a surrogate pair is one code point, a lone half none.
    if (code >= 0xD800 && code <= 0xDBFF && i + 1 < length) {
        const unsigned long low = static_cast<unsigned long>(static_cast<std::uint32_t>(text[i + 1]));
        if (low >= 0xDC00 && low <= 0xDFFF) {
            // Example: D83D followed by DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600,
            // written as "&#x1F600;". i then skips the low half.
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
            ++i;
        }
    }
    // Lone surrogate halves and values above U+10FFFF are written as U+FFFD.
    if ((code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) code = 0xFFFD;
    appendReference(out, code);
}

std::wstring HTMLConvertor::ValidateText(const wchar_t* text) {
    return commonValidateText(text, text != nullptr ? static_cast<unsigned int>(std::wcslen(text)) : 0);
}

std::wstring HTMLConvertor::ValidateTextWord(const wchar_t* text) { return ValidateText(text); }

}  // namespace common
