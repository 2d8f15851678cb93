#pragma once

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

}  // namespace common
