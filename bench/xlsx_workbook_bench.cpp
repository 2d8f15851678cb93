// Reading a large 2007 workbook against parsing its worksheet part alone:
// cells, styles and number formats should cost little beyond the parse.
// The conversion case adds the pages, which the output cap keeps bounded.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>

#include "Common/ExceptionContainer.h"
#include "Common/xml/DOM.h"
#include "Output/excel/ExcelHtmlWriter.h"
#include "Reader/Excel/2007/Workbook.h"
#include "Reader/Excel/2007/XlsxBuilder.h"

namespace {

const unsigned kRows = 40000;

struct Fixture {
    std::string sheet, path, folder;
    Fixture() {
        sheet = "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>";
        for (unsigned row = 1; row <= kRows; ++row) {
            sheet += "<row r=\"" + std::to_string(row) + "\">";
            for (unsigned col = 0; col < 8; ++col) {
                const std::string ref = std::string(1, static_cast<char>('A' + col)) + std::to_string(row);
                if (col % 3 == 0) sheet += "<c r=\"" + ref + "\" t=\"s\"><v>" + std::to_string(row % 500) + "</v></c>";
                else if (col % 3 == 1) sheet += "<c r=\"" + ref + "\" s=\"1\"><v>" + std::to_string(row * 1.25 + col) + "</v></c>";
                else sheet += "<c r=\"" + ref + "\" s=\"2\"><v>" + std::to_string(40000 + row % 3000) + "</v></c>";
            }
            sheet += "</row>";
        }
        sheet += "</sheetData></worksheet>";
        std::string strings;
        for (unsigned i = 0; i < 500; ++i) strings += "<si><t>item " + std::to_string(i) + "</t></si>";
        testsupport::XlsxBuilder b;
        b.part("xl/worksheets/sheet1.xml", sheet)
            .strings(strings)
            .styles("<numFmts count=\"1\"><numFmt numFmtId=\"164\" formatCode=\"#,##0.00\"/></numFmts>"
                    "<fonts count=\"1\"><font/></fonts><cellXfs count=\"3\"><xf/><xf numFmtId=\"164\"/><xf numFmtId=\"14\"/></cellXfs>");
        char dir[] = "/tmp/tessaro-bench-XXXXXX";
        if (mkdtemp(dir) == nullptr) return;
        folder = std::string(dir) + "/";
        path = folder + "big.xlsx";
        const std::vector<unsigned char> bytes = b.build();
        FILE* f = std::fopen(path.c_str(), "wb");
        if (f == nullptr) return;
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
};

const Fixture& fixture() {
    static Fixture f;
    return f;
}

void BM_ParseSheetPartAlone(benchmark::State& state) {
    const std::string& xml = fixture().sheet;
    for (auto _ : state) {
        expatc::DOMDocument doc;
        benchmark::DoNotOptimize(doc.parseXML(xml.data(), static_cast<int>(xml.size()), nullptr));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * xml.size()));
}
BENCHMARK(BM_ParseSheetPartAlone)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ReadWorkbook2007(benchmark::State& state) {
    const std::wstring path(fixture().path.begin(), fixture().path.end());
    for (auto _ : state) {
        common::clearError();
        reader::excel2007::Workbook book(path);
        if (common::errorPending() || book.GetTableCount() != 1) state.SkipWithError("workbook not read");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * fixture().sheet.size()));
}
BENCHMARK(BM_ReadWorkbook2007)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ConvertWorkbook2007(benchmark::State& state) {
    const std::wstring path(fixture().path.begin(), fixture().path.end());
    const std::wstring folder(fixture().folder.begin(), fixture().folder.end());
    for (auto _ : state) {
        common::clearError();
        std::unique_ptr<intermediate::common::IDocumentPackages> book(new reader::excel2007::Workbook(path));
        ExcelHtmlWriter writer(std::move(book), nullptr, folder);
        writer.m_options.reset(new CEngineOptions(L"/bench/big.xlsx", (L"OUTPUTFILE=" + folder + L"index.html").c_str()));
        writer.__convert();
        if (common::errorPending()) state.SkipWithError("conversion failed");
    }
}
BENCHMARK(BM_ConvertWorkbook2007)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
