#include "Common/FileSystem.h"

#include <cerrno>
#include <sys/stat.h>
#include <sys/types.h>

#include "Common/WideString.h"

bool FileSystem::createFolder(const std::wstring& path) {
    const std::string narrow = common::narrowBytes(path);
    if (narrow.empty()) return false;
    if (mkdir(narrow.c_str(), 0755) == 0) return true;
    return errno == EEXIST;
}

bool FileSystem::fileExists(const std::wstring& path) {
    struct stat st;
    return stat(common::narrowBytes(path).c_str(), &st) == 0;
}
