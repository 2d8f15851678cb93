#include <gtest/gtest.h>

#include "Reader/Word/2007/Document.h"
#include "support/TextCorpus.h"

// Every package reads, or is refused for the reason checked by hand, and
// the text read holds most of the words LibreOffice shows.
TEST(Word2007CorpusTest, EveryDocumentReadsAndKeepsItsText) {
    const auto result = testsupport::ReadTextCorpus("docx", [](const std::string& path) {
        return reader::word2007::ReadDocument(std::wstring(path.begin(), path.end()));
    });
    if (!result.present) GTEST_SKIP() << "no corpus";
    // One document under a password, and fuzzer-made or cut files that are
    // not packages at all.
    const std::set<std::string> refused = {
        "document__bug53475-password-is-pass.docx",
        "document__clusterfuzz-testcase-minimized-POIFuzzer-6709287337197568.docx",
        "document__clusterfuzz-testcase-minimized-POIXWPFFuzzer-4959857092198400.docx",
        "document__clusterfuzz-testcase-minimized-POIXWPFFuzzer-6061520554164224.docx",
        "document__clusterfuzz-testcase-minimized-POIXWPFFuzzer-6442791109263360.docx",
        "document__crash-517626e815e0afa9decd0ebb6d1dee63fb9907dd.docx",
        "document__truncated62886.docx",
    };
    EXPECT_EQ(result.refused, refused);
    EXPECT_GE(result.recall, 0.95);
}
