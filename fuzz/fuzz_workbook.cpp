// Reads the fuzzer's bytes as the workbook stream of a compound file, and
// every cell of every sheet as the writer would.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Common/CompoundStorage.h"
#include "FuzzSupport.h"
#include "Common/ExceptionContainer.h"
#include "Reader/Excel/97_2003/Workbook.h"
#include "support/CfbBuilder.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::quietStdout();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string& path = fuzzsupport::scratchFile("xls");
    std::vector<unsigned char> stream(data, data + size);
    if (stream.size() < 4096) stream.resize(4096, 0);
    testsupport::CfbBuilder cfb;
    cfb.addStream(L"Workbook", stream);
    if (!testsupport::CfbBuilder::writeFile(path, cfb.build())) return 0;
    CCompoundStorage storage;
    if (!storage.OpenStorage(path.c_str())) return 0;
    common::clearError();
    reader::excel97_2003::Workbook wb(&storage);
    if (!common::errorPending()) {
        for (const auto& sheet : wb.sheets()) {
            for (auto row = sheet->table().BeginRow(); row != sheet->table().EndRow(); ++row)
                for (unsigned c = 0; c < (*row)->GetCellsCount() && c < 300; ++c) (*row)->getCellValue(c);
        }
    }
    common::clearError();
    return 0;
}
