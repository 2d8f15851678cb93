#pragma once

#include <dirent.h>

#include <algorithm>
#include <string>
#include <vector>

namespace testsupport {

// The shared test documents of one format, sorted; false when the corpus is absent.
inline bool listCorpus(const std::string& ext, std::vector<std::string>& files) {
    files.clear();
    DIR* d = opendir((std::string(TESSARO_SHARED_DIR) + "/corpus/" + ext).c_str());
    if (d == nullptr) return false;
    while (dirent* e = readdir(d))
        if (e->d_name[0] != '.') files.push_back(e->d_name);
    closedir(d);
    std::sort(files.begin(), files.end());
    return true;
}

}  // namespace testsupport
