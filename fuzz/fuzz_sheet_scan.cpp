// The sheet cell scanner against expat, expat as the oracle. The first
// byte chooses the pieces the rest comes in, and whether a sheet is read
// too (a quarter of the runs: it is slow); the rest is an element's content
// for the scanner, and the sheet's cells: both must report, and the sheet
// hold, what expat alone gives. A difference aborts.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Common/ExceptionContainer.h"
#include "Common/xml/ScanOracle.h"
#include "FuzzSupport.h"
#include "Reader/Excel/2007/Workbook.h"
#include "Reader/Excel/2007/XlsxBuilder.h"

namespace {

std::string dump(reader::excel2007::Workbook& book) {
    std::ostringstream out;
    out << common::errorPending() << "\n";
    for (auto t = book.BeginTable(); t != book.EndTable(); ++t) {
        out << "sheet " << (*t)->GetColumnCount() << " " << (*t)->GetMergeCellCount() << "\n";
        for (auto r = (*t)->BeginRow(); r != (*t)->EndRow(); ++r) {
            out << "row " << (*r)->GetIndex() << " " << (*r)->GetHeight() << " " << (*r)->GetStyleIndex() << " "
                << (*r)->IsHidden() << (*r)->IsCustomHeight() << "\n";
            for (auto c = (*t)->BeginColumn(); c != (*t)->EndColumn(); ++c) {
                const common::data::DataCell* cell = (*r)->GetCell((*c)->GetIndex());
                if (cell == nullptr) continue;
                out << (*c)->GetIndex() << " " << cell->GetValueKind() << " " << cell->GetIndexXFormat() << " ";
                for (wchar_t ch : cell->GetValue()) out << static_cast<unsigned long>(ch) << ",";
                out << "\n";
            }
        }
    }
    return out.str();
}

std::string readSheet(const std::vector<unsigned char>& package, bool scan) {
    reader::excel2007::ExcelSheet::scanCells = scan;
    common::clearError();
    reader::excel2007::Workbook book(package.data(), package.size());
    reader::excel2007::ExcelSheet::scanCells = true;
    const std::string result = dump(book);
    common::clearError();
    return result;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::quietStdout();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::size_t every = data[0] % 16 == 0 ? 0 : data[0] % 16;
    const std::string content(reinterpret_cast<const char*>(data) + 1, size - 1);

    const testsupport::ScanResult expected = testsupport::expatOnly(testsupport::cutInto(content, 0));
    const testsupport::ScanResult got = testsupport::scannedThenExpat(testsupport::cutInto(content, every));
    if (expected.ok != got.ok || expected.log != got.log) {
        std::fprintf(stderr, "scanner and expat differ: ok %d/%d\n--- expat\n%s--- scanner\n%s", expected.ok, got.ok,
                     expected.log.c_str(), got.log.c_str());
        std::abort();
    }

    if ((data[0] & 0x30) != 0) return 0;
    testsupport::XlsxBuilder b;
    b.part("xl/worksheets/sheet1.xml",
           "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
           "xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\"><sheetData>" + content +
               "</sheetData><mergeCells><mergeCell ref=\"A1:B2\"/></mergeCells></worksheet>")
        .strings("<si><t>s</t></si>")
        .styles("<cellXfs count=\"2\"><xf/><xf numFmtId=\"14\"/></cellXfs>");
    const std::vector<unsigned char> package = b.build();
    const std::string byExpat = readSheet(package, false), scanned = readSheet(package, true);
    if (byExpat != scanned) {
        std::fprintf(stderr, "sheets differ\n--- expat\n%s--- scanner\n%s", byExpat.c_str(), scanned.c_str());
        std::abort();
    }
    return 0;
}
