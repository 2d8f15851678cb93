// Reads the fuzzer's bytes as the workbook stream of a compound file and
// writes the pages, as a conversion does.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Common/CompoundStorage.h"
#include "FuzzSupport.h"
#include "Common/ExceptionContainer.h"
#include "Intermediate/src/odf/DocumentPackages.h"
#include "Output/excel/ExcelHtmlWriter.h"
#include "Reader/Excel/97_2003/Workbook.h"
#include "support/CfbBuilder.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::quietStdout();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<unsigned char> stream(data, data + size);
    common::clearError();
    std::unique_ptr<reader::excel97_2003::Workbook> wb;
    CCompoundStorage storage;
    if (reader::excel97_2003::Workbook::IsBareStream(data, size)) {
        // An Excel 2-4 file is the record stream itself.
        wb.reset(new reader::excel97_2003::Workbook(std::string(stream.begin(), stream.end())));
    } else {
        if (stream.size() < 4096) stream.resize(4096, 0);
        testsupport::CfbBuilder cfb;
        cfb.addStream(L"Workbook", stream);
        // Read in place: no file between the fuzzer and the reader.
        if (!storage.OpenStorage(cfb.build())) return 0;
        common::clearError();
        wb.reset(new reader::excel97_2003::Workbook(&storage));
    }
    if (!common::errorPending()) {
        static std::string folder;
        if (folder.empty()) {
            char pattern[] = "/tmp/tessaro-fuzz-out-XXXXXX";
            if (mkdtemp(pattern) != nullptr) folder = std::string(pattern) + "/";
        }
        std::unique_ptr<intermediate::common::IDocumentPackages> package(new intermediate::odf::DocumentPackages(std::move(wb)));
        ExcelHtmlWriter writer(std::move(package), nullptr, std::wstring(folder.begin(), folder.end()));
        const std::wstring options = L"OUTPUTFILE=" + std::wstring(folder.begin(), folder.end()) + L"index.html#SPREADSHEETHEADINGS=Yes#";
        writer.m_options.reset(new CEngineOptions(L"/fuzz/book.xls", options.c_str()));
        writer.__convert();
    }
    common::clearError();
    return 0;
}
