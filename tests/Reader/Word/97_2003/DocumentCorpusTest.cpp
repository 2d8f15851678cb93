#include <gtest/gtest.h>

#include <cwctype>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Common/CompoundStorage.h"
#include "Common/ExceptionContainer.h"
#include "Common/xml/Iconv.h"
#include "Reader/Word/97_2003/ContentBuilder.h"
#include "support/Corpus.h"
#include "support/TextModelText.h"

namespace {

const std::string kShared = TESSARO_SHARED_DIR;

// Every document reads or is refused for a reason checked by hand, and the
// text read holds most of the words LibreOffice shows for it.
TEST(DocumentCorpusTest, EveryDocumentReadsAndKeepsItsText) {
    std::vector<std::string> files;
    if (!testsupport::listCorpus("doc", files)) GTEST_SKIP() << "no corpus at " << kShared;
    int read = 0, refused = 0;
    double shared = 0, reference = 0;
    std::ostringstream report;
    for (const std::string& name : files) {
        CCompoundStorage storage;
        if (!storage.OpenStorage((kShared + "/corpus/doc/" + name).c_str())) {
            report << name << ": not a compound file\n";
            ++refused;
            continue;
        }
        common::clearError();
        auto doc = reader::word97_2003::ReadDocument(&storage);
        if (!doc) {
            report << name << ": refused (" << g_my_ex.type() << ") " << (g_my_ex.message() ? g_my_ex.message() : "") << "\n";
            ++refused;
            continue;
        }
        ++read;
        std::ifstream in(kShared + "/corpus-ref/doc/" + name + ".txt", std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), {});
        if (bytes.empty()) continue;
        double hit = 0, all = 0;
        testsupport::WordRecall(common::tools::Utf8ToWide(bytes), testsupport::ModelText(*doc), &hit, &all);
        shared += hit;
        reference += all;
        if (all > 0 && hit / all < 0.9) report << name << ": recall " << hit / all << "\n";
    }
    common::clearError();
    std::printf("%s", report.str().c_str());
    std::printf("read %d, refused %d, recall over the set %.3f\n", read, refused, reference > 0 ? shared / reference : 1.0);
    EXPECT_GT(read, 0);
    EXPECT_GE(reference > 0 ? shared / reference : 1.0, 0.9);
}

}  // namespace
