/*
 * slurp and FilesUnder read back what tests produce. TempDir makes a unique folder in its
 * constructor, builds and writes paths inside it, and deletes the tree in its destructor.
 */
#pragma once

#include <dirent.h>
#include <ftw.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace testsupport {

// A file's whole content; empty when it cannot be read.
inline std::string slurp(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// The names in a folder, hidden ones left out, sorted.
inline std::vector<std::string> FilesUnder(const std::string& folder) {
    std::vector<std::string> out;
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.') out.push_back(e->d_name);
        closedir(d);
    }
    std::sort(out.begin(), out.end());
    return out;
}

// A private folder under /tmp, removed with its content at the end.
class TempDir {
public:
    TempDir() {
        char pattern[] = "/tmp/tessaro-test-XXXXXX";
        // mkdtemp replaces the XXXXXX in place; when it fails, m_path stays empty and the
        // destructor removes nothing.
        if (mkdtemp(pattern) != nullptr) m_path = pattern;
    }
    ~TempDir() {
        if (!m_path.empty())
            nftw(m_path.c_str(), [](const char* p, const struct stat*, int, struct FTW*) {
                return std::remove(p);
            }, 16, FTW_DEPTH | FTW_PHYS);
    }
    const std::string& path() const { return m_path; }
    std::string file(const std::string& name) const { return m_path + "/" + name; }

    std::string write(const std::string& name, const std::vector<unsigned char>& bytes) const {
        const std::string p = file(name);
        FILE* f = std::fopen(p.c_str(), "wb");
        if (f != nullptr) {
            // An empty vector still creates an empty file.
            if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
            std::fclose(f);
        }
        // The path is returned even when the file could not be opened.
        return p;
    }
    std::string write(const std::string& name, const std::string& text) const {
        return write(name, std::vector<unsigned char>(text.begin(), text.end()));
    }

private:
    std::string m_path;
};

}  // namespace testsupport
