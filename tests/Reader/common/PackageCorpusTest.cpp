/*
 * Checks the zip reader against a reference listing made outside it. For each package entry in a
 * tab-separated file, the entry is extracted and its length and CRC-32 are compared with the
 * listing; .xml and .rels parts are also parsed into a DOM. Rows are grouped by package first, so
 * each archive is opened once. The test passes when every problem is the single known
 * damaged-package case and every extracted XML part parses.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Common/xml/DOM.h"
#include "Common/zip/UnZipStorage.h"

namespace {

const std::string kShared = TESSARO_SHARED_DIR;

struct Listed {
    std::string entry;
    unsigned long size;
    unsigned long crc;
};

bool endsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

TEST(PackageCorpusTest, EntriesMatchIndependentReader) {
    std::ifstream tsv(kShared + "/corpus-ref/zip-entries.tsv", std::ios::binary);
    if (!tsv) GTEST_SKIP() << "no corpus at " << kShared;
    std::map<std::string, std::vector<Listed>> files;
    std::string line;
    // The first line is a header. Each kept row has four fields: the package path under corpus,
    // the entry name, the size in decimal and the CRC in hexadecimal. Rows with any other number
    // of fields are dropped.
    std::getline(tsv, line);
    while (std::getline(tsv, line)) {
        std::vector<std::string> f;
        std::stringstream ss(line);
        std::string field;
        while (std::getline(ss, field, '\t')) f.push_back(field);
        if (f.size() != 4) continue;
        files[f[0]].push_back(Listed{f[1], std::stoul(f[2]), std::stoul(f[3], nullptr, 16)});
    }
    ASSERT_FALSE(files.empty());

    std::size_t listed = 0, matched = 0, xmlParts = 0, parsed = 0;
    std::vector<std::string> problems;
    for (const auto& file : files) {
        const std::string path = kShared + "/corpus/" + file.first;
        common::tools::UnZipStorage zip(std::wstring(path.begin(), path.end()), false);
        for (const Listed& l : file.second) {
            ++listed;
            ::testing::internal::CaptureStdout();
            _UzpBuffer* b = zip.unzip2Memory(std::wstring(l.entry.begin(), l.entry.end()));
            ::testing::internal::GetCapturedStdout();
            if (b == nullptr) {
                problems.push_back(file.first + " " + l.entry + ": not extracted");
                continue;
            }
            // zlib's crc32 seeded with 0 gives the standard CRC-32 of the extracted bytes. An
            // entry matches only when both its length and its CRC agree with the listing.
            const unsigned long crc = crc32(0, b->strptr, b->strlength);
            if (b->strlength == l.size && crc == l.crc) ++matched;
            else problems.push_back(file.first + " " + l.entry + ": size " + std::to_string(b->strlength));
            if (endsWith(l.entry, ".xml") || endsWith(l.entry, ".rels")) {
                ++xmlParts;
                expatc::DOMDocument doc;
                ::testing::internal::CaptureStdout();
                // A return of 0 from parseXML counts as a successful parse; stdout is captured so
                // parser messages do not clutter the run.
                if (doc.parseXML(reinterpret_cast<const char*>(b->strptr), static_cast<int>(b->strlength), nullptr) == 0)
                    ++parsed;
                else
                    problems.push_back(file.first + " " + l.entry + ": does not parse");
                ::testing::internal::GetCapturedStdout();
            }
            common::tools::UnZipStorage::freeMemBuffer(b);
        }
    }
    std::printf("package corpus: %zu of %zu entries match; %zu of %zu XML parts parse\n", matched, listed,
                parsed, xmlParts);
    // This damaged package's central directory does not list the entry that
    // another reader finds by scanning local headers; we trust the directory.
    const std::string known =
        "xlsx/spreadsheet__clusterfuzz-testcase-minimized-POIFuzzer-5040805309710336.xlsx [Content_Types].xml";
    std::size_t unexplained = 0;
    for (const std::string& p : problems) {
        const bool explained = p.rfind(known, 0) == 0;
        std::printf("  %s%s\n", p.c_str(), explained ? " (known)" : "");
        if (!explained) ++unexplained;
    }
    EXPECT_EQ(0u, unexplained);
    // Allows one unmatched entry, the known one. Parts that fail to extract never reach the XML
    // count, so every counted part must parse.
    EXPECT_GE(matched + 1, listed);
    EXPECT_EQ(xmlParts, parsed);
}

}  // namespace
