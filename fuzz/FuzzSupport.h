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

}  // namespace fuzzsupport
