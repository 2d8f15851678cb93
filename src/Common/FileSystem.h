#pragma once

#include <string>

// Static file functions over the system library.
class FileSystem {
public:
    // Creates one directory level with mode 0755; an existing folder is fine.
    static bool createFolder(const std::wstring& path);
    static bool fileExists(const std::wstring& path);
};
