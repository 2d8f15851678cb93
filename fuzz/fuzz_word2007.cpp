// Builds a Word 2007 package around the fuzzer's bytes and reads it into the
// text model. The bytes are split at NUL into the body, the styles, the
// lists, the footnotes and a header, so each part's reader sees mutated XML
// rather than a ZIP directory that is almost always broken.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Common/ExceptionContainer.h"
#include "FuzzSupport.h"
#include "Reader/Word/2007/Document.h"
#include "support/TextModelText.h"
#include "support/ZipBuilder.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::quietStdout();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::string> parts = fuzzsupport::splitAtNul(data, size, 5);
    const std::string ns = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
    testsupport::ZipBuilder zip;
    zip.add("[Content_Types].xml", "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>");
    zip.add("_rels/.rels", "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                           "<Relationship Id=\"r1\" Type=\"" + ns + "officeDocument\" Target=\"word/document.xml\"/>"
                           "</Relationships>");
    zip.add("word/_rels/document.xml.rels",
            "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
            "<Relationship Id=\"rId1\" Type=\"" + ns + "styles\" Target=\"styles.xml\"/>"
            "<Relationship Id=\"rId2\" Type=\"" + ns + "numbering\" Target=\"numbering.xml\"/>"
            "<Relationship Id=\"rId3\" Type=\"" + ns + "footnotes\" Target=\"footnotes.xml\"/>"
            "<Relationship Id=\"rId4\" Type=\"" + ns + "header\" Target=\"header1.xml\"/>"
            "<Relationship Id=\"rId5\" Type=\"" + ns + "image\" Target=\"media/image1.png\"/>"
            "<Relationship Id=\"rId6\" Type=\"" + ns + "hyperlink\" Target=\"http://example.org/\" TargetMode=\"External\"/>"
            "</Relationships>");
    zip.add("word/document.xml", parts[0]);
    zip.add("word/styles.xml", parts[1]);
    zip.add("word/numbering.xml", parts[2]);
    zip.add("word/footnotes.xml", parts[3]);
    zip.add("word/header1.xml", parts[4]);
    zip.add("word/media/image1.png", "\x89PNG\r\n\x1a\n");
    const std::vector<unsigned char> bytes = zip.build();
    const std::string& path = fuzzsupport::scratchFile("docx");
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return 0;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    common::clearError();
    auto doc = reader::word2007::ReadDocument(std::wstring(path.begin(), path.end()));
    if (doc) {
        const std::wstring text = testsupport::ModelText(*doc);
        // Every character of the model came from the parts' bytes.
        if (text.size() > size * 2 + 4096) std::abort();
    }
    common::clearError();
    return 0;
}
