#pragma once

#include <cstdio>
#include <string>

// Static file functions over the system library. Paths are carried one byte
// per character.
class FileSystem {
public:
    static std::string wstringToString(const std::wstring& text);
    static std::wstring stringToWstring(const std::string& text);

    static FILE* fopen(const std::wstring& path, const char* mode);
    static int unlink(const char* path);
    static int unlink(const std::wstring& path);
    // Creates one directory level with mode 0755; an existing folder is fine.
    static bool createFolder(const std::wstring& path);
    static bool fileExists(const std::wstring& path);
    // 0 on success; -1 (and no file left behind) on failure.
    static int writeBufferToFile(const void* data, unsigned int size, const char* path);
    // Writes data to a new file of its own in folder, named stem + six
    // random characters + suffix, created exclusively and readable by its
    // owner only; 0 and the path on success, -1 (nothing left) on failure.
    static int writeUniqueFile(const std::string& folder, const std::string& stem, const std::string& suffix,
                               const void* data, std::size_t size, std::string& path);
    // The whole file, or empty when it cannot be read.
    static std::string readFile(const std::wstring& path);
    // What follows the last "." of the last path segment, or empty.
    static std::wstring getExtension(const std::wstring& path);
};
