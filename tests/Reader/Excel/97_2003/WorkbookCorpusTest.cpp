/*
 * Reads every .xls file of the shared corpus with Workbook and sorts each outcome into read,
 * refused as encrypted or damaged, by whether an error is pending afterwards and of which type. A
 * listed encrypted file that reads, any other refusal, and any failure of a file not named as a
 * fuzzer case go on the unexpected list. The tallies and that list are printed, the list must be
 * empty, and at least 140 files must read.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "Common/CompoundStorage.h"
#include "Common/ExceptionContainer.h"
#include "support/Corpus.h"
#include "Reader/Excel/97_2003/Workbook.h"

namespace {

const std::string kShared = TESSARO_SHARED_DIR;

TEST(WorkbookCorpusTest, EveryWorkbookReadsOrFailsCleanly) {
    std::vector<std::string> files;
    if (!testsupport::listCorpus("xls", files)) GTEST_SKIP() << "no corpus at " << kShared;

    // What the failures really are, checked by hand: encrypted files, and
    // fuzzer-made files whose streams are cut or whose records are garbage.
    // Those with a password of their own; the default password opens the others.
    const std::vector<std::string> encrypted = {"spreadsheet__35897-type4.xls", "spreadsheet__xor-encryption-abc.xls"};
    int read = 0, refused = 0, damaged = 0;
    std::vector<std::string> unexpected;
    for (const std::string& name : files) {
        CCompoundStorage storage;
        // Files that do not open as compound storage are skipped and not counted in any tally.
        if (!storage.OpenStorage((kShared + "/corpus/xls/" + name).c_str())) continue;
        // The error state is global, so it is cleared before each file and inspected right after
        // construction.
        common::clearError();
        ::testing::internal::CaptureStdout();
        reader::excel97_2003::Workbook wb(&storage);
        ::testing::internal::GetCapturedStdout();
        const bool isEncrypted = std::find(encrypted.begin(), encrypted.end(), name) != encrypted.end();
        if (!common::errorPending()) {
            ++read;
            if (isEncrypted) unexpected.push_back(name + ": read although encrypted");
        } else if (g_my_ex.type() == eEx_ReaderEncrypted) {
            ++refused;
            if (!isEncrypted) unexpected.push_back(name + ": refused as encrypted");
        } else {
            ++damaged;
            if (name.find("clusterfuzz-testcase") == std::string::npos) unexpected.push_back(name + ": failed");
        }
        common::clearError();
    }
    std::printf("workbook corpus: %d read, %d refused as encrypted, %d damaged\n", read, refused, damaged);
    for (const std::string& u : unexpected) std::printf("  %s\n", u.c_str());
    EXPECT_TRUE(unexpected.empty());
    // A floor on successful reads, so a corpus that fails wholesale in a way matching the expected
    // categories still fails the test.
    EXPECT_GE(read, 140);
}

}  // namespace
