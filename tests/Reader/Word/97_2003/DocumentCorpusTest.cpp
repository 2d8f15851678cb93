#include <gtest/gtest.h>

#include "Common/CompoundStorage.h"
#include "Reader/Word/97_2003/ContentBuilder.h"
#include "support/TextCorpus.h"

// Every document reads, or is refused for the reason checked by hand, and
// the text read holds most of the words LibreOffice shows.
TEST(DocumentCorpusTest, EveryDocumentReadsAndKeepsItsText) {
    const auto result = testsupport::ReadTextCorpus("doc", [](const std::string& path) {
        CCompoundStorage storage;
        if (!storage.OpenStorage(path.c_str())) {
            // Word 1 and 2 files are not compound files.
            std::ifstream in(path, std::ios::binary);
            return reader::word97_2003::ReadBareDocument(
                std::vector<unsigned char>((std::istreambuf_iterator<char>(in)), {}));
        }
        return reader::word97_2003::ReadDocument(&storage);
    });
    if (!result.present) GTEST_SKIP() << "no corpus";
    // A property-set sample named .doc: it has no WordDocument stream.
    EXPECT_EQ(result.refused, std::set<std::string>{"hpsf__TestRobert_Flaherty.doc"});
    EXPECT_GE(result.recall, 0.95);
}
