/*
 * Compares every stream of a corpus of compound files with a reference list of stream paths, sizes
 * and CRC-32 values. The list is a tab-separated file under TESSARO_SHARED_DIR, grouped here by
 * corpus file. Each listed path is resolved through the directory's sibling trees, opened by index
 * and read in changing piece sizes while a running CRC is kept. Every mismatch is printed; those
 * from one known damaged file are tolerated, with at most three mismatches in all. The test is
 * skipped when the list is missing.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Common/CompoundStorage.h"

namespace {

// The directory is fixed at build time by a macro; the corpus and its reference list lie below it.
const std::string kShared = TESSARO_SHARED_DIR;

// Decodes by lead-byte range with no validation. For example, C3 A9 gives (0x03 << 6) | 0x29 =
// 0xE9. A byte below 0xC0 is kept as its own value, and a sequence cut short at the end yields
// only the bits gathered so far.
std::wstring fromUtf8(const std::string& s) {
    std::wstring out;
    for (std::size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        unsigned long cp = c;
        int extra = 0;
        if (c >= 0xF0) { cp = c & 0x07; extra = 3; }
        else if (c >= 0xE0) { cp = c & 0x0F; extra = 2; }
        else if (c >= 0xC0) { cp = c & 0x1F; extra = 1; }
        ++i;
        for (int k = 0; k < extra && i < s.size(); ++k, ++i)
            cp = (cp << 6) | (static_cast<unsigned char>(s[i]) & 0x3F);
        out.push_back(static_cast<wchar_t>(cp));
    }
    return out;
}

// Finds a path of names ("a/b/c") by walking the sibling trees from the root.
int resolve(const CCompoundStorage& storage, const std::vector<std::wstring>& path) {
    // Starts at the root, entry 0, and searches the current entry's children for each name. The
    // search starts at the parent's child and follows left and right siblings on an explicit
    // stack. It skips indices that have no entry and any it has already seen, so cyclic sibling
    // links still end. An empty path returns 0, and any name that is not found returns -1.
    unsigned long parent = 0;
    for (const std::wstring& name : path) {
        const ContainerEntry* p = storage.entry(parent);
        if (p == nullptr) return -1;
        std::vector<unsigned long> pending(1, p->child);
        std::vector<bool> seen(storage.entryCount(), false);
        int found = -1;
        while (!pending.empty() && found < 0) {
            const unsigned long node = pending.back();
            pending.pop_back();
            const ContainerEntry* e = storage.entry(node);
            if (e == nullptr || seen[node]) continue;
            seen[node] = true;
            if (e->name == name) found = static_cast<int>(node);
            pending.push_back(e->leftSibling);
            pending.push_back(e->rightSibling);
        }
        if (found < 0) return -1;
        parent = static_cast<unsigned long>(found);
    }
    return static_cast<int>(parent);
}

// One reference row: the stream's path within its file, its length in bytes, and its CRC-32 parsed
// from hex.
struct Listed {
    std::string stream;
    unsigned long size;
    unsigned long crc;
};

TEST(CompoundCorpusTest, StreamsMatchIndependentReader) {
    std::ifstream tsv(kShared + "/corpus-ref/cfb-streams.tsv", std::ios::binary);
    if (!tsv) GTEST_SKIP() << "no corpus at " << kShared;
    std::map<std::string, std::vector<Listed>> files;
    std::string line;
    std::getline(tsv, line);  // header
    while (std::getline(tsv, line)) {
        std::vector<std::string> f;
        std::stringstream ss(line);
        std::string field;
        while (std::getline(ss, field, '\t')) f.push_back(field);
        // Rows without exactly four fields are skipped; the first field names the corpus file and
        // is used as the map key.
        if (f.size() != 4) continue;
        files[f[0]].push_back(Listed{f[1], std::stoul(f[2]), std::stoul(f[3], nullptr, 16)});
    }
    ASSERT_FALSE(files.empty());

    // Pieces cycle through five sizes so that reads start and end at many offsets within sectors;
    // the buffer holds the largest, 65537 bytes.
    const unsigned long pieces[] = {1, 7, 333, 4099, 65537};
    std::size_t listed = 0, matched = 0;
    std::vector<std::string> mismatches;
    for (const auto& file : files) {
        CCompoundStorage storage;
        ::testing::internal::CaptureStdout();
        // Output is captured around the open so that messages from damaged files do not reach the
        // test log.
        const bool opened = storage.OpenStorage((kShared + "/corpus/" + file.first).c_str());
        ::testing::internal::GetCapturedStdout();
        for (const Listed& l : file.second) {
            ++listed;
            std::vector<std::wstring> path;
            std::stringstream ss(l.stream);
            std::string segment;
            // Names are C strings here: one with a NUL inside is known by
            // what comes before it.
            while (std::getline(ss, segment, '/')) path.push_back(fromUtf8(segment.substr(0, segment.find('\0'))));
            const int index = opened ? resolve(storage, path) : -1;
            // Index 0 is the root and counts as not found, as does a path that does not resolve or
            // a file that failed to open.
            std::unique_ptr<CCompoundStream> s(index > 0 ? storage.OpenStreamByIndex(index) : nullptr);
            if (!s) {
                mismatches.push_back(file.first + " " + l.stream + ": not found");
                continue;
            }
            uLong crc = crc32(0, Z_NULL, 0);
            unsigned long total = 0;
            std::vector<unsigned char> buffer(65537);
            for (std::size_t i = 0;; ++i) {
                unsigned long got = 0;
                const long rc = s->Read(buffer.data(), pieces[i % 5], &got);
                // got is added to the CRC and the total before rc is checked, so bytes delivered
                // by the call that reports the end are still counted.
                crc = crc32(crc, buffer.data(), static_cast<uInt>(got));
                total += got;
                if (rc != 0) break;
            }
            if (total == l.size && crc == l.crc) {
                ++matched;
            } else {
                mismatches.push_back(file.first + " " + l.stream + ": size " + std::to_string(total) +
                                     " of " + std::to_string(l.size));
            }
        }
    }
    std::printf("compound corpus: %zu of %zu listed streams match\n", matched, listed);
    // In this damaged file the root's chain runs to sectors past the end of
    // the file, and mini-FAT links of 0 end chains; another reader follows
    // them and reads what is not there.
    const std::string known = "ppt/slideshow__clusterfuzz-testcase-minimized-POIHSLFFuzzer-5018229722382336.ppt ";
    std::size_t unexplained = 0;
    for (const std::string& m : mismatches) {
        // A mismatch is explained only when its text starts with the known name; the trailing
        // space keeps a longer file name from matching.
        const bool explained = m.rfind(known, 0) == 0;
        std::printf("  mismatch%s: %s\n", explained ? " (known)" : "", m.c_str());
        if (!explained) ++unexplained;
    }
    // Every mismatch must come from that one file, and there may be no more than three.
    EXPECT_EQ(0u, unexplained);
    EXPECT_LE(mismatches.size(), 3u);
}

}  // namespace
