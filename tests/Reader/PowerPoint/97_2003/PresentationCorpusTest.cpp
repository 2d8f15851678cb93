#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "Common/CompoundStorage.h"
#include "Common/ExceptionContainer.h"
#include "Common/xml/Iconv.h"
#include "Reader/PowerPoint/97_2003/PowerPointReader.h"
#include "support/Corpus.h"
#include "support/PresentationText.h"
#include "support/TextModelText.h"

namespace {

const std::string kShared = TESSARO_SHARED_DIR;

// Every presentation reads, is refused as encrypted, or is damaged past
// reading, each failure checked by hand; the text read holds most of the
// words LibreOffice shows.
TEST(PresentationCorpusTest, EveryPresentationReadsOrFailsCleanly) {
    std::vector<std::string> files;
    if (!testsupport::listCorpus("ppt", files)) GTEST_SKIP() << "no corpus at " << kShared;

    // Two decks with a password, and an encrypted 2007 package named .ppt.
    const std::set<std::string> encrypted = {"slideshow__Password_Protected-np-hello.ppt",
                                             "slideshow__ppt_with_png_encrypted.ppt",
                                             "slideshow__clusterfuzz-testcase-minimized-POIFuzzer-5429732352851968.ppt"};
    // Checked by hand: a deck without a slide and a fuzzer-made one whose
    // slide list is gone. (One whose current user record is cut short is
    // read from the last edit in its stream.)
    const std::set<std::string> damaged = {"slideshow__empty.ppt",
                                           "slideshow__clusterfuzz-testcase-minimized-POIHSLFFuzzer-5962760801091584.ppt"};
    int read = 0, refused = 0, failed = 0;
    double hit = 0, all = 0, fileRecalls = 0;
    int scored = 0;
    std::vector<std::string> unexpected;
    for (const std::string& name : files) {
        common::clearError();
        CCompoundStorage storage;
        ::testing::internal::CaptureStdout();
        const bool opened = storage.OpenStorage((kShared + "/corpus/ppt/" + name).c_str());
        auto deck = opened ? reader::PowerPoint::ReadPresentation(storage) : nullptr;
        ::testing::internal::GetCapturedStdout();
        const std::string message = g_my_ex.message() ? g_my_ex.message() : "";
        if (deck) {
            ++read;
            if (encrypted.count(name)) unexpected.push_back(name + ": read although encrypted");
            std::ifstream in(kShared + "/corpus-ref/ppt/" + name + ".txt", std::ios::binary);
            const std::string bytes((std::istreambuf_iterator<char>(in)), {});
            double fileHit = 0, fileAll = 0;
            testsupport::WordRecall(common::tools::Utf8ToWide(bytes), testsupport::PresentationText(*deck), &fileHit, &fileAll);
            hit += fileHit;
            all += fileAll;
            if (fileAll > 0) {
                fileRecalls += fileHit / fileAll;
                ++scored;
            }
            if (fileAll > 0 && fileHit / fileAll < 0.9) std::printf("  %s: recall %.3f\n", name.c_str(), fileHit / fileAll);
        } else if (g_my_ex.type() == eEx_ReaderEncrypted) {
            ++refused;
            if (!encrypted.count(name)) unexpected.push_back(name + ": refused as encrypted");
        } else {
            ++failed;
            std::printf("  %s: failed (%d) %s\n", name.c_str(), g_my_ex.type(), message.c_str());
            if (!damaged.count(name)) unexpected.push_back(name + ": failed: " + message);
        }
        common::clearError();
    }
    const double recall = all > 0 ? hit / all : 1.0;
    std::printf("presentation corpus: %d read, %d refused as encrypted, %d damaged; recall over the set %.3f, "
                "mean of the files %.3f\n", read, refused, failed, recall, scored ? fileRecalls / scored : 1.0);
    for (const std::string& u : unexpected) std::printf("  unexpected: %s\n", u.c_str());
    EXPECT_TRUE(unexpected.empty());
    EXPECT_EQ(3, refused);
    EXPECT_GE(read, 44);
    EXPECT_GE(recall, 0.9);
}

}  // namespace
