// Reads the fuzzer's bytes as a DrawingML chart part and draws the record.
#include <cstdint>
#include <string>

#include "Common/ExceptionContainer.h"
#include "Common/FileSystem.h"
#include "Common/chart/Chart.h"
#include "FuzzSupport.h"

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
    common::clearError();
    return 0;
}
