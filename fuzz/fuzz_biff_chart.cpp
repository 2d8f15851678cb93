// Reads the fuzzer's bytes as the records of a BIFF8 chart substream (after
// its BOF), or of a Microsoft Graph one with its datasheet, and draws what
// they make.
#include <cstdint>
#include <sstream>
#include <string>

#include "Common/ExceptionContainer.h"
#include "Common/FileSystem.h"
#include "FuzzSupport.h"
#include "Reader/Excel/97_2003/ChartObject.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::quietStdout();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::stringstream s(std::string(reinterpret_cast<const char*>(data), size));
    reader::excel97_2003::ChartObject chart;
    common::clearError();
    const bool anchored = size % 2 == 0;
    reader::excel97_2003::ChartAnchor anchor;
    anchor.v[4] = 4;
    anchor.v[6] = 10;
    if (chart.readChartData(s, anchored ? &anchor : nullptr) == 0) {
        // A Microsoft Graph chart takes its data from its datasheet instead.
        if (size % 3 == 0) chart.resolveDatasheet();
        else chart.resolveCellReferences(nullptr, nullptr);
        if (anchored) chart.info->width = 300, chart.info->height = 200;
        CChartDrawer::Draw(FileSystem::stringToWstring(fuzzsupport::scratchFile("biffchart")), chart.info);
    }
    common::clearError();
    return 0;
}
