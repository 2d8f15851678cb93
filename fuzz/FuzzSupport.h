#pragma once

// What the fuzz targets share: a private scratch file per process and quiet
// standard output (the library logs every damage it meets).
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace fuzzsupport {

inline const std::string& scratchFile(const char* tag) {
    static std::string path;
    if (path.empty()) {
        std::string pattern = std::string("/tmp/tessaro-fuzz-") + tag + "-XXXXXX";
        const int fd = mkstemp(&pattern[0]);
        if (fd >= 0) close(fd);
        path = pattern;
    }
    return path;
}

// Writes the bytes to the scratch file; false when that fails.
inline bool writeScratch(const char* tag, const std::uint8_t* data, std::size_t size) {
    FILE* f = std::fopen(scratchFile(tag).c_str(), "wb");
    if (f == nullptr) return false;
    const bool ok = size == 0 || std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && ok;
}

inline void quietStdout() {
    if (std::freopen("/dev/null", "w", stdout) == nullptr) std::abort();
}

// The bytes cut at NUL into count parts (the last takes any further NULs);
// missing parts are empty.
inline std::vector<std::string> splitAtNul(const std::uint8_t* data, std::size_t size, std::size_t count) {
    std::vector<std::string> parts(1);
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0 && parts.size() < count) parts.emplace_back();
        else parts.back().push_back(static_cast<char>(data[i]));
    }
    parts.resize(count);
    return parts;
}

// Reads choices off the fuzzer's bytes; past their end every choice is 0.
class Recipe {
public:
    Recipe(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
    bool more() const { return m_at < m_size; }
    unsigned byte() { return m_at < m_size ? m_data[m_at++] : 0; }
    int small(int n) { return static_cast<int>(byte() % static_cast<unsigned>(n)); }
    // Up to eleven characters: markup, controls, now and then one from
    // beyond Latin, a lone surrogate or a symbol-font code.
    std::wstring text() {
        std::wstring t;
        for (unsigned n = byte() % 12; n > 0 && more(); --n) {
            const unsigned c = byte();
            t.push_back(static_cast<wchar_t>(c < 0xF0 ? c : c == 0xF0 ? 0xD800 : c == 0xF1 ? 0x1F600 : 0xF000 + (c & 0xF) * 0x10 + 7));
        }
        return t;
    }

private:
    const std::uint8_t* m_data;
    std::size_t m_size, m_at = 0;
};

}  // namespace fuzzsupport
