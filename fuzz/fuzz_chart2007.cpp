// Reads the fuzzer's bytes as a DrawingML chart part, with and without
// theme colours, and draws the record both ways: as a picture and in place.
#include <cstdint>
#include <string>

#include "Common/ExceptionContainer.h"
#include "Common/FileSystem.h"
#include "Common/chart/Chart.h"
#include "FuzzSupport.h"
#include "Common/xml/DOM.h"
#include "Output/ChartSvg.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::quietStdout();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::shared_ptr<CHART_INFO> chart = CChart2007::fromString(reinterpret_cast<const char*>(data), size);
    if (chart) {
        // A picture size of a few hundred pixels, as sheets give them.
        chart->width = static_cast<std::int16_t>(100 + size % 300);
        chart->height = static_cast<std::int16_t>(80 + size % 200);
        CChartDrawer::Draw(FileSystem::stringToWstring(fuzzsupport::scratchFile("chart2007")), chart);
        // What the writer asks to draw each chart once.
        if (!CChartDrawer::SameDrawing(*chart, CChartDrawer::DrawnView(*chart)) ||
            CChartDrawer::Fingerprint(*chart) != CChartDrawer::Fingerprint(CChartDrawer::DrawnView(*chart)))
            __builtin_trap();
    }
    // Every series and slice coloured through the callbacks a deck's reader gives.
    expatc::DOMDocument document;
    if (size < 0x7FFFFFFF && document.parseXML(reinterpret_cast<const char*>(data), static_cast<int>(size), nullptr) == 0) {
        const CChart2007::ShapeColour own = [size](expatc::DOMNode* spPr, bool line) {
            return spPr != nullptr && (size + line) % 3 == 0 ? 0x123456 : -1;
        };
        const CChart2007::AccentColour accent = [](int k) { return k * 0x202020; };
        std::shared_ptr<CHART_INFO> coloured = CChart2007::FromXML(&document, own, accent);
        if (coloured) output::chartsvg::ChartSvg(*coloured, 100 + size % 900, 80 + size % 700, "");
    }
    common::clearError();
    return 0;
}
