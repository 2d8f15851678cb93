#pragma once

#include <cstddef>
#include <string>

namespace common {

// Decodes text of a Windows code page (single-byte, the double-byte East
// Asian ones, UTF-16LE 1200 and UTF-8 65001) into wide characters. The
// converter is opened on first use and kept for the decoder's life, so one
// decoder per document serves all its strings. Bytes the page does not
// define, and a sequence cut short at the end, become U+FFFD; nothing is
// thrown.
class CodePageDecoder {
public:
    static constexpr unsigned kFallback = 1252;

    explicit CodePageDecoder(unsigned codePage = kFallback);
    ~CodePageDecoder();
    CodePageDecoder(const CodePageDecoder&) = delete;
    CodePageDecoder& operator=(const CodePageDecoder&) = delete;

    // The page asked for, and the page really used (the fallback for an
    // unknown one).
    unsigned requested() const { return m_requested; }
    unsigned codePage() const { return m_codePage; }

    std::wstring decode(const char* bytes, std::size_t length) const;
    std::wstring decode(const std::string& bytes) const { return decode(bytes.data(), bytes.size()); }

    // The converter name for a code page, or null when it is not one we know.
    static const char* IconvName(unsigned codePage);

private:
    unsigned m_requested;
    unsigned m_codePage;
    mutable void* m_handle;  // iconv_t, opened on first use
    mutable bool m_opened = false;
};

// The ANSI code page Windows uses for a language id (LCID), 1252 when the
// language is unknown or written in Western script.
unsigned CodePageOfLanguage(unsigned languageId);

// The code page of a font's character set (a LOGFONT lfCharSet value); 0
// for the ANSI, default, symbol and OEM sets, which name no one page.
unsigned CodePageOfCharset(unsigned charset);

// The character a symbol-font code point (U+F020-U+F0FF, as bullets of the
// Symbol and Wingdings fonts are stored) shows; other characters as they are.
wchar_t SymbolFontCharacter(wchar_t c);

// The character a bullet shows, given the face it is drawn in: Wingdings and
// Symbol code points (plain or in U+F0xx) become the Unicode characters they
// draw; any other face keeps its character.
wchar_t BulletCharacter(const std::wstring& face, wchar_t c);

// Text in the Symbol or Wingdings font stores the font's codes: made the
// characters they draw, blanks kept. True when the face is one of those
// (the text no longer needs it).
bool ShowSymbolText(std::wstring& text, const std::wstring& face);

// The character the Symbol font draws for a code (0x20-0xFE, or the same in
// U+F020-U+F0FE): Greek letters, mathematical signs, arrows; 0 for codes the
// font leaves empty; other characters as they are.
wchar_t SymbolEncodingCharacter(wchar_t c);

// One-off decoding; a decoder kept for many strings is cheaper.
std::wstring DecodeCodePage(unsigned codePage, const std::string& bytes);

}  // namespace common
