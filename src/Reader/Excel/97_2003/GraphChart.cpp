#include "Reader/Excel/97_2003/GraphChart.h"

#include <sstream>

#include "Common/ExceptionContainer.h"
#include "Common/chart/Chart.h"
#include "Reader/Excel/97_2003/ChartObject.h"

namespace reader {
namespace excel97_2003 {

namespace {

const unsigned kChart = 0x0020;

// The substream type of the BOF at the stream's position, which is read;
// -1 when there is none.
long readBof(std::stringstream& s) {
    RecordHeader h;
    if (!ReadHeader(s, h) || !IsBof(h.id)) return -1;
    BiffReader r(s, h.end());
    r.u16();
    const long type = r.u16();
    s.clear();
    s.seekg(h.end());
    return type;
}

}  // namespace

std::shared_ptr<CHART_INFO> ReadGraphChart(const std::string& workbookStream) {
    std::stringstream s(workbookStream);
    try {
        // The globals come first; the chart is the first substream after
        // them that is one (a handful at most in a real graph).
        if (readBof(s) < 0) return nullptr;
        SkipSubstream(s);
        for (int substream = 0; substream < 16; ++substream) {
            const long type = readBof(s);
            if (type < 0) return nullptr;
            if (type != kGraphSubstream && type != kChart) {
                SkipSubstream(s);
                continue;
            }
            ChartObject chart;
            if (chart.readChartData(s, nullptr) != 0) return nullptr;
            chart.resolveDatasheet();
            if (chart.info->series.empty()) return nullptr;
            return chart.info;
        }
    } catch (const ShortRead&) {
        // a damaged header ends the stream: no chart
    }
    return nullptr;
}

}  // namespace excel97_2003
}  // namespace reader
