// Building the DOM of a large worksheet part against expat alone on the same
// bytes: the DOM should cost little beyond the parse itself.
#include <benchmark/benchmark.h>
#include <expat.h>

#include <string>

#include "Common/xml/DOM.h"

namespace {

// A worksheet part of about the given size: numbers, shared-string indexes
// and formulas, as a spreadsheet application writes them.
const std::string& worksheet(std::size_t bytes) {
    static std::string xml;
    if (xml.size() >= bytes) return xml;
    xml = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
          "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>";
    for (unsigned row = 1; xml.size() < bytes; ++row) {
        xml += "<row r=\"" + std::to_string(row) + "\" spans=\"1:8\">";
        for (unsigned col = 0; col < 8; ++col) {
            const std::string ref = std::string(1, static_cast<char>('A' + col)) + std::to_string(row);
            if (col % 3 == 0)
                xml += "<c r=\"" + ref + "\" t=\"s\"><v>" + std::to_string((row * 7 + col) % 5000) + "</v></c>";
            else if (col % 3 == 1)
                xml += "<c r=\"" + ref + "\" s=\"2\"><v>" + std::to_string(row * 1.25 + col) + "</v></c>";
            else
                xml += "<c r=\"" + ref + "\"><f>SUM(A" + std::to_string(row) + ":B" + std::to_string(row) +
                       ")</f><v>" + std::to_string(row + col) + "</v></c>";
        }
        xml += "</row>";
    }
    xml += "</sheetData></worksheet>";
    return xml;
}

const std::size_t kSize = 50u << 20;

void BM_ExpatAlone(benchmark::State& state) {
    const std::string& xml = worksheet(kSize);
    for (auto _ : state) {
        XML_Parser p = XML_ParserCreate(nullptr);
        XML_SetElementHandler(p, [](void*, const XML_Char*, const XML_Char**) {}, [](void*, const XML_Char*) {});
        XML_SetCharacterDataHandler(p, [](void*, const XML_Char*, int) {});
        benchmark::DoNotOptimize(XML_Parse(p, xml.data(), static_cast<int>(xml.size()), XML_TRUE));
        XML_ParserFree(p);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * xml.size()));
}
BENCHMARK(BM_ExpatAlone)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ParseXML(benchmark::State& state) {
    const std::string& xml = worksheet(kSize);
    for (auto _ : state) {
        expatc::DOMDocument doc;
        benchmark::DoNotOptimize(doc.parseXML(xml.data(), static_cast<int>(xml.size()), nullptr));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * xml.size()));
}
BENCHMARK(BM_ParseXML)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
