/*
 * Makes a private folder with mkdtemp under $TMPDIR, or /tmp when that is unset or empty, and
 * removes it with its whole content when the ScratchFolder is destroyed.
 */
#include "Scratch.h"

#include <ftw.h>
#include <stdlib.h>

#include <cstdio>
#include <vector>

namespace tessaro_cli {

namespace {

int removeEntry(const char* path, const struct stat*, int, struct FTW*) {
    // Returning 0 keeps the walk going past entries that cannot be removed. FTW_DEPTH visits a
    // folder's content before the folder itself, so each folder is empty when removed.
    std::remove(path);
    return 0;
}

}  // namespace

void removeTree(const std::string& path) {
    if (!path.empty()) nftw(path.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
}

ScratchFolder::ScratchFolder() {
    const char* tmp = getenv("TMPDIR");
    const std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/tessaro-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data()) != nullptr) m_path = buffer.data();
}

ScratchFolder::~ScratchFolder() {
    removeTree(m_path);
}

}  // namespace tessaro_cli
