#pragma once

// Microsoft Graph objects (the charts of 97-2003 slides and documents) keep
// a "Workbook" stream: a globals substream, then one substream holding the
// graph's datasheet and its chart records.

#include <memory>
#include <string>

struct CHART_INFO;

namespace reader {
namespace excel97_2003 {

// The chart of such a stream, its series filled from the datasheet; null
// when there is none or it holds no series. An error raised inside is left
// pending for the caller's nested conversion.
std::shared_ptr<CHART_INFO> ReadGraphChart(const std::string& workbookStream);

}  // namespace excel97_2003
}  // namespace reader
