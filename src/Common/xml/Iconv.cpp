/*
 * Wraps iconv between UTF-8 and wchar_t behind void* handles, using (void*)-1 for no handle.
 * Conversion runs in fixed-size output steps, appending each step to the caller's string. Also
 * provides a hand-written wide-to-UTF-8 encoder and byte-wise Latin-1 widening.
 */
#include "Common/xml/Iconv.h"

#include <cerrno>
#include <cstring>
#include <iconv.h>

#include "Common/Logger.h"
#include "Common/WideString.h"

namespace iconvx {

// glibc names the host's 4-byte wchar_t encoding "WCHAR_T".
void* open_from_utf8() { return reinterpret_cast<void*>(iconv_open("WCHAR_T", "UTF-8")); }
void* open_to_utf8() { return reinterpret_cast<void*>(iconv_open("UTF-8", "WCHAR_T")); }

// Accepts both the failure value and null, so closing a handle that never opened does nothing.
void close(void* handle) {
    if (handle != reinterpret_cast<void*>(-1) && handle != nullptr)
        iconv_close(reinterpret_cast<iconv_t>(handle));
}

std::size_t iconvert_from(void* handle, const char* text, std::wstring& out) {
    if (text == nullptr) return static_cast<std::size_t>(-1);
    return iconvert_from(handle, text, std::strlen(text), out);
}

std::size_t iconvert_from(void* handle, const char* text, std::size_t length, std::wstring& out) {
    if (handle == reinterpret_cast<void*>(-1) || handle == nullptr || text == nullptr)
        return static_cast<std::size_t>(-1);
    iconv_t cd = reinterpret_cast<iconv_t>(handle);
    // Clears state left by an earlier conversion on the same handle.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);  // reset the shift state
    char* in = const_cast<char*>(text);
    std::size_t inLeft = length;
    wchar_t buffer[256];  // 1024 bytes per step
    while (inLeft > 0) {
        char* outPtr = reinterpret_cast<char*>(buffer);
        std::size_t outLeft = sizeof buffer;
        const std::size_t rc = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        // Output from this step is kept even when iconv then reports an error.
        out.append(buffer, (sizeof buffer - outLeft) / sizeof(wchar_t));
        if (rc == static_cast<std::size_t>(-1)) {
            // E2BIG only means the buffer filled; the loop continues with in and inLeft already
            // advanced.
            if (errno == E2BIG) continue;
            // Any other error ends the conversion, and the characters already appended remain in
            // out.
            TSRO_LOG_ERROR("iconv failed: %s", std::strerror(errno));
            return static_cast<std::size_t>(-1);
        }
    }
    return 0;
}

}  // namespace iconvx

namespace common {
namespace tools {

std::wstring AnsiToWide(const std::string& text) { return common::widenBytes(text); }
std::string WideToAnsi(const std::wstring& text) { return common::narrowBytes(text); }

std::wstring Utf8ToWide(const std::string& text) {
    std::wstring out;
    void* h = iconvx::open_from_utf8();
    // Opens a handle per call; a failed conversion returns an empty string instead of a partial
    // one.
    if (iconvx::iconvert_from(h, text.data(), text.size(), out) != 0) out.clear();
    iconvx::close(h);
    return out;
}

std::string WideToUtf8(const std::wstring& text) {
    std::string out;
    for (wchar_t wc : text) {
        unsigned long c = static_cast<unsigned long>(wc);
        // Values beyond Unicode and surrogates become U+FFFD.
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
        // The length grows with the value: 0xE9 gives C3 A9, 0x20AC gives E2 82 AC.
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

}  // namespace tools
}  // namespace common
