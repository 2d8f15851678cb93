/*
 * Wraps POSIX file calls for callers that hold wide-string paths. Each wide path is narrowed by
 * common::narrowBytes before it reaches the system, and the same byte/wide conversions are exposed
 * as the first two methods. The write helpers return 0 or -1 and remove the file they created when
 * writing or closing fails. readFile and getExtension report problems as empty strings instead.
 */
#include "Common/FileSystem.h"
#include <cstdlib>
#include <vector>

#include <cerrno>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include "Common/WideString.h"

std::string FileSystem::wstringToString(const std::wstring& text) { return common::narrowBytes(text); }
std::wstring FileSystem::stringToWstring(const std::string& text) { return common::widenBytes(text); }

FILE* FileSystem::fopen(const std::wstring& path, const char* mode) {
    return std::fopen(common::narrowBytes(path).c_str(), mode);
}

// A null path returns -1 without a system call, the same value ::unlink returns on failure.
int FileSystem::unlink(const char* path) { return path != nullptr ? ::unlink(path) : -1; }
int FileSystem::unlink(const std::wstring& path) { return ::unlink(common::narrowBytes(path).c_str()); }

bool FileSystem::createFolder(const std::wstring& path) {
    const std::string narrow = common::narrowBytes(path);
    // An empty narrowed path is refused before mkdir is tried.
    if (narrow.empty()) return false;
    if (mkdir(narrow.c_str(), 0755) == 0) return true;
    // Among mkdir failures, only EEXIST counts as success. errno is read immediately after the
    // failed call, before anything can overwrite it.
    return errno == EEXIST;
}

bool FileSystem::fileExists(const std::wstring& path) {
    struct stat st;
    return stat(common::narrowBytes(path).c_str(), &st) == 0;
}

int FileSystem::writeBufferToFile(const void* data, unsigned int size, const char* path) {
    if (data == nullptr || path == nullptr) return -1;
    FILE* f = std::fopen(path, "wb");
    if (f == nullptr) return -1;
    // Both the write and the close are checked, because buffered data can first fail at fclose.
    // fclose also runs after a short write, so the stream is always released.
    const bool written = std::fwrite(data, 1, size, f) == size;
    const bool closed = std::fclose(f) == 0;
    if (!written || !closed) {
        ::unlink(path);
        return -1;
    }
    return 0;
}

int FileSystem::writeUniqueFile(const std::string& folder, const std::string& stem, const std::string& suffix,
                                const void* data, std::size_t size, std::string& path) {
    path.clear();
    // Null data is accepted only with size 0, which creates an empty file.
    if (data == nullptr && size != 0) return -1;
    std::string name = folder;
    // Example: folder "/tmp", stem "img", suffix ".png" gives the pattern "/tmp/imgXXXXXX.png". An
    // empty folder gets no slash, so the file is created relative to the working directory.
    if (!name.empty() && name.back() != '/') name += '/';
    name += stem + "XXXXXX" + suffix;
    std::vector<char> pattern(name.begin(), name.end());
    pattern.push_back('\0');
    // mkstemps needs a writable, terminated buffer, hence the vector copy. The suffix length tells
    // it that the six X's sit just before the suffix, which it leaves unchanged.
    const int fd = ::mkstemps(pattern.data(), static_cast<int>(suffix.size()));
    if (fd < 0) return -1;
    const char* bytes = static_cast<const char*>(data);
    std::size_t done = 0;
    while (done < size) {
        // write may accept fewer bytes than asked, so it loops. EINTR is retried; an error or a
        // zero return stops the loop with done short, and the check below turns that into -1.
        const ssize_t n = ::write(fd, bytes + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    const bool closed = ::close(fd) == 0;
    if (done != size || !closed) {
        ::unlink(pattern.data());
        return -1;
    }
    // The path is set only on success. It was cleared on entry, so every failure leaves it empty.
    path = pattern.data();
    return 0;
}

std::string FileSystem::readFile(const std::wstring& path) {
    std::string content;
    // Uses the class's own fopen, so the path is narrowed. A read error ends the loop just as end
    // of file does, so the content read so far is returned.
    FILE* f = fopen(path, "rb");
    if (f == nullptr) return content;
    char buffer[65536];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) content.append(buffer, n);
    std::fclose(f);
    return content;
}

std::wstring FileSystem::getExtension(const std::wstring& path) {
    // Example: "a/b.tar.gz" gives "gz". "dir.v2/file" gives empty, since its last dot lies before
    // the last separator, and "file." also gives empty. Both '/' and '\\' count as separators.
    const std::wstring::size_type slash = path.find_last_of(L"/\\");
    const std::wstring::size_type dot = path.rfind(L'.');
    if (dot == std::wstring::npos || (slash != std::wstring::npos && dot < slash)) return std::wstring();
    return path.substr(dot + 1);
}
