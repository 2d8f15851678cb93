#pragma once

#include <cstddef>
#include <string>

namespace common {

// Paths and option strings are carried one byte per character, so any byte
// sequence survives the round trip.
std::wstring widenBytes(const char* bytes);
std::wstring widenBytes(const std::string& bytes);
std::string narrowBytes(const std::wstring& text);

// The text without the blanks (space, tab, line ends) around it.
std::wstring TrimBlanks(const std::wstring& text);

// For log lines: characters up to 0xFF as bytes (they came from bytes),
// anything wider as UTF-8.
std::string toLogText(const wchar_t* text);

// Compact storage of wide text: every code point up to 0x10FFFF, lone
// surrogates included, survives the round trip; anything beyond becomes
// U+FFFD.
void AppendCompactText(std::string& out, const wchar_t* text, std::size_t length);
std::wstring ExpandCompactText(const char* bytes, std::size_t length);

}  // namespace common
