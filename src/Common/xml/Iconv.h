#pragma once

#include <cstddef>
#include <string>

namespace iconvx {

// Opens a handle from UTF-8 to wide characters (and back); (void*)-1 on failure.
void* open_from_utf8();
void* open_to_utf8();
void close(void* handle);

// Converts NUL-terminated UTF-8 through the handle in 1024-byte steps,
// appending to out. 0 on success, (size_t)-1 on a conversion error.
std::size_t iconvert_from(void* handle, const char* text, std::wstring& out);
std::size_t iconvert_from(void* handle, const char* text, std::size_t length, std::wstring& out);

}  // namespace iconvx

namespace expatcx {

// Narrows each character to its low 8 bits and appends.
template <class From, class To>
void convert_plain(const std::basic_string<From>& in, std::basic_string<To>& out) {
    out.reserve(out.size() + in.size());
    for (From c : in) out.push_back(static_cast<To>(static_cast<unsigned long>(c) & 0xFFu));
}

}  // namespace expatcx

namespace common {
namespace tools {

// Latin-1 reading: each byte becomes the character of the same value.
std::wstring AnsiToWide(const std::string& text);
std::string WideToAnsi(const std::wstring& text);
// Real text conversions, for document text.
std::wstring Utf8ToWide(const std::string& text);
std::string WideToUtf8(const std::wstring& text);

}  // namespace tools
}  // namespace common
