#include <memory>
#include <new>
#include <string>

#include "Common/ConversionContext.h"
#include "Common/ExceptionContainer.h"
#include "Common/chart/Chart.h"
#include "Reader/Excel/2007/Workbook.h"

int CChart2007::addChartsFromMemory(const void* data, int size, const PSR_GRectAtom* rect, int slideWidth, int slideHeight,
                                    std::list<std::shared_ptr<CHART_INFO>>& list) {
    if (data == nullptr || size <= 0 || rect == nullptr) return -1;
    // Whatever fails inside is the embedded workbook's, never the caller's.
    common::NestedConversion part("embedded workbook");
    int result = -1;
    try {
        // Read in place: no copy of the package goes to disk.
        reader::excel2007::Workbook workbook(data, static_cast<std::size_t>(size));
        for (auto it = workbook.BeginTable(); !part.failed() && it != workbook.EndTable() && result != 0; ++it) {
            if ((*it)->GetChartsCount() == 0) continue;
            std::shared_ptr<CHART_INFO> chart = *(*it)->BeginChart();
            CChart2003::addSizeAndPosition(*chart, *rect, slideWidth, slideHeight);
            list.push_back(chart);
            result = 0;
        }
    } catch (const std::bad_alloc&) {
        common::raise(eEx_BadAlloc, "Out of memory.");
        result = -1;
    } catch (...) {
        common::raise(eEx_Generic, "Unexpected failure.");
        result = -1;
    }
    return result;
}
