#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Common/ExceptionContainer.h"
#include "Common/xml/Iconv.h"
#include "Reader/PowerPoint/2007/PowerPoint2007Reader.h"
#include "support/Corpus.h"
#include "support/PresentationLines.h"
#include "support/TextModelText.h"

namespace {

const std::string kShared = TESSARO_SHARED_DIR;

// Every shared deck reads, or is refused for the reason checked by hand, and
// the model holds most of the words LibreOffice shows and little besides.
TEST(PowerPoint2007CorpusTest, EveryDeckReadsAndKeepsItsText) {
    std::vector<std::string> files;
    if (!testsupport::listCorpus("pptx", files)) GTEST_SKIP() << "no corpus at " << kShared;
    int read = 0, encrypted = 0, damaged = 0, scored = 0;
    double recall = 0, precision = 0;
    std::vector<std::string> refused;
    for (const std::string& name : files) {
        const std::string path = kShared + "/corpus/pptx/" + name;
        common::clearError();
        ::testing::internal::CaptureStdout();
        auto deck = reader::PowerPoint::ReadPresentation2007(std::wstring(path.begin(), path.end()));
        ::testing::internal::GetCapturedStdout();
        if (!deck) {
            (g_my_ex.type() == eEx_ReaderEncrypted ? encrypted : damaged)++;
            refused.push_back(name + ": " + (g_my_ex.message() != nullptr ? g_my_ex.message() : ""));
            common::clearError();
            continue;
        }
        ++read;
        std::ifstream in(kShared + "/corpus-ref/pptx/" + name + ".txt", std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), {});
        const std::wstring reference = common::tools::Utf8ToWide(bytes), text = testsupport::pptx::PresentationText(*deck);
        double hit = 0, all = 0, made = 0;
        testsupport::WordRecall(reference, text, &hit, &all);
        if (all == 0) continue;
        testsupport::WordRecall(text, reference, nullptr, &made);
        ++scored;
        recall += hit / all;
        precision += made > 0 ? hit / made : 0;
        if (hit / all < 0.9 || (made > 0 && hit / made < 0.8))
            std::printf("  %s: recall %.3f precision %.3f\n", name.c_str(), hit / all, made > 0 ? hit / made : 0.0);
    }
    common::clearError();
    for (const std::string& r : refused) std::printf("  refused %s\n", r.c_str());
    recall = scored > 0 ? recall / scored : 1;
    precision = scored > 0 ? precision / scored : 1;
    std::printf("pptx corpus: %d read, %d refused as encrypted, %d damaged; recall %.3f precision %.3f over %d\n", read,
                encrypted, damaged, recall, precision, scored);
    // Checked by hand: a ZIP cut before its directory and two fuzzer-made
    // files whose directories are broken.
    const std::vector<std::string> damagedOk = {
        "slideshow__Divino_Revelado.pptx: The file is not a presentation package.",
        "slideshow__clusterfuzz-testcase-minimized-POIXSLFFuzzer-5463285576892416.pptx: The file is not a presentation package.",
        "slideshow__clusterfuzz-testcase-minimized-POIXSLFFuzzer-5471515212382208.pptx: The file is not a presentation package.",
    };
    EXPECT_EQ(damagedOk, refused);
    EXPECT_EQ(27, read);
    EXPECT_EQ(0, encrypted);
    // What the model cannot hold as text: the labels of two chart-only
    // decks (drawn as pictures) and words inside metafile pictures.
    EXPECT_GE(recall, 0.89);
    EXPECT_GE(precision, 0.95);
}

}  // namespace
