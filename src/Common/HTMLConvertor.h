#pragma once

#include <string>

namespace common {

class HTMLSpecialCharacters {
public:
    // The replacement of a markup or line-break character, or null.
    static const wchar_t* getHTMLString(wchar_t c);
};

// Turns document text into pure ASCII HTML, safe both as element text and
// inside a double-quoted attribute value.
class HTMLConvertor {
public:
    static std::wstring commonValidateText(const wchar_t* text, unsigned int length);
    static std::wstring ValidateText(const wchar_t* text);
    static std::wstring ValidateTextWord(const wchar_t* text);
    // Appends text[i] (with its low surrogate, when it starts a pair, which
    // moves i on) as a numeric character reference.
    static void AppendReference(std::wstring& out, const wchar_t* text, unsigned& i, unsigned length);
};

}  // namespace common
