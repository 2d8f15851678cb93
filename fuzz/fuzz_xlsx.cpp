// Builds a 2007 workbook package around the fuzzer's bytes and converts it.
// The bytes are split at NUL into the sheet, the shared strings, the styles,
// the drawing and the legacy drawing, so each part's reader sees mutated XML rather than a
// ZIP directory that is almost always broken.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "Common/ExceptionContainer.h"
#include "FuzzSupport.h"
#include "Output/excel/ExcelHtmlWriter.h"
#include "Reader/Excel/2007/Workbook.h"
#include "Reader/Excel/2007/XlsxBuilder.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::quietStdout();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::string> parts = fuzzsupport::splitAtNul(data, size, 5);
    testsupport::XlsxBuilder b;
    b.part("xl/worksheets/sheet1.xml", parts[0])
        .part("xl/sharedStrings.xml", parts[1])
        .part("xl/styles.xml", parts[2])
        .part("xl/drawings/drawing1.xml", parts[3])
        .part("xl/drawings/vmlDrawing1.vml", parts[4])
        .part("xl/worksheets/_rels/sheet1.xml.rels",
              testsupport::XlsxBuilder::rels("<Relationship Id=\"rId1\" Type=\"d\" Target=\"../drawings/drawing1.xml\"/>"
                                             "<Relationship Id=\"rId2\" Type=\"h\" Target=\"http://x/\" TargetMode=\"External\"/>"
                                             "<Relationship Id=\"rId3\" Type=\"v\" Target=\"../drawings/vmlDrawing1.vml\"/>"))
        .part("xl/drawings/_rels/drawing1.xml.rels",
              testsupport::XlsxBuilder::rels("<Relationship Id=\"rId1\" Type=\"i\" Target=\"../media/image1.png\"/>"))
        .part("xl/media/image1.png", "\x89PNG\r\n\x1a\n")
        .theme();
    const std::string& path = fuzzsupport::scratchFile("xlsx");
    const std::vector<unsigned char> bytes = b.build();
    common::clearError();
    std::unique_ptr<reader::excel2007::Workbook> wb;
    if (size % 2 == 1) {
        // Half the runs read the package where it lies, as embedded ones are.
        wb.reset(new reader::excel2007::Workbook(bytes.data(), bytes.size()));
    } else {
        FILE* f = std::fopen(path.c_str(), "wb");
        if (f == nullptr) return 0;
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
        wb.reset(new reader::excel2007::Workbook(std::wstring(path.begin(), path.end())));
    }
    if (!common::errorPending()) {
        static std::string folder;
        if (folder.empty()) {
            char pattern[] = "/tmp/tessaro-fuzz-out-XXXXXX";
            if (mkdtemp(pattern) != nullptr) folder = std::string(pattern) + "/";
        }
        ExcelHtmlWriter writer(std::unique_ptr<intermediate::common::IDocumentPackages>(wb.release()), nullptr,
                               std::wstring(folder.begin(), folder.end()));
        const std::wstring options = L"OUTPUTFILE=" + std::wstring(folder.begin(), folder.end()) + L"index.html#";
        writer.m_options.reset(new CEngineOptions(L"/fuzz/book.xlsx", options.c_str()));
        writer.__convert();
    }
    common::clearError();
    return 0;
}
