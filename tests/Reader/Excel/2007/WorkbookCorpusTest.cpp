/*
 * Reads every spreadsheet of the shared corpus from disk and sorts each by the error its
 * construction leaves: none, encrypted, or any other kind. Failures are allowed only for names on
 * the two lists or names containing the fuzz test-case marker. Any other failure is collected and
 * printed with the counts, and fails the test, as do fewer than 115 successful reads.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "Common/ExceptionContainer.h"
#include "support/Corpus.h"
#include "Reader/Excel/2007/Workbook.h"

namespace {

// Root of the shared test data, fixed at build time by TESSARO_SHARED_DIR.
const std::string kShared = TESSARO_SHARED_DIR;

TEST(Workbook2007CorpusTest, EveryWorkbookReadsOrFailsCleanly) {
    std::vector<std::string> files;
    if (!testsupport::listCorpus("xlsx", files)) GTEST_SKIP() << "no corpus at " << kShared;

    // Checked by hand: one encrypted package, a file that is no ZIP, fuzzer
    // leftovers, and a proof of concept whose cells name row 0.
    const std::vector<std::string> refusedOk = {"poifs__60320-protected.xlsx"};
    const std::vector<std::string> damagedOk = {"openxml4j__invalid.xlsx", "spreadsheet__poc-shared-strings.xlsx"};
    int read = 0, refused = 0, damaged = 0;
    std::vector<std::string> unexpected;
    for (const std::string& name : files) {
        const std::string path = kShared + "/corpus/xlsx/" + name;
        // Cleared per file so each verdict reflects only that file's read.
        common::clearError();
        ::testing::internal::CaptureStdout();
        std::unique_ptr<reader::excel2007::Workbook> wb(new reader::excel2007::Workbook(std::wstring(path.begin(), path.end())));
        ::testing::internal::GetCapturedStdout();
        auto listed = [&name](const std::vector<std::string>& l) { return std::find(l.begin(), l.end(), name) != l.end(); };
        if (!common::errorPending()) {
            ++read;
        } else if (g_my_ex.type() == eEx_ReaderEncrypted) {
            ++refused;
            if (!listed(refusedOk)) unexpected.push_back(name + ": refused as encrypted");
        } else {
            ++damaged;
            if (!listed(damagedOk) && name.find("clusterfuzz-testcase") == std::string::npos)
                unexpected.push_back(name + ": " + g_my_ex.message());
        }
        // Cleared again so the last file's error does not outlast the loop.
        common::clearError();
    }
    std::printf("xlsx corpus: %d read, %d refused as encrypted, %d damaged\n", read, refused, damaged);
    for (const std::string& u : unexpected) std::printf("  %s\n", u.c_str());
    EXPECT_TRUE(unexpected.empty());
    EXPECT_GE(read, 115);
}

}  // namespace
