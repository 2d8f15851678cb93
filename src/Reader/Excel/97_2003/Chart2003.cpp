/*
 * Opens an embedded Excel 97-2003 workbook that sits in memory as a compound file and reads it as
 * a workbook. It then appends to the caller's list the first chart of the first sheet that has any
 * chart, sized to the given rectangle when one is given.
 */
#include <cstddef>
#include <memory>
#include <new>
#include <string>

#include "Common/ConversionContext.h"
#include "Common/CompoundStorage.h"
#include "Common/ExceptionContainer.h"
#include "Common/chart/Chart.h"
#include "Reader/Excel/97_2003/Workbook.h"

int CChart2003::addChartsFromMemory(const void* data, int size, const PSR_GRectAtom* rect, int slideWidth, int slideHeight,
                                    std::list<std::shared_ptr<CHART_INFO>>& list) {
    // Returns -1 for no data; 0 only when one chart has been appended.
    if (data == nullptr || size <= 0) return -1;
    // The embedded workbook is read where it lies, with no file in between.
    // Whatever fails inside is the embedded workbook's, never the caller's.
    common::NestedConversion part("embedded workbook");
    // Errors raised while opening or reading the workbook are raised inside the nested conversion
    // scope, and any failure in that scope makes this function return -1.
    CCompoundStorage storage;
    if (!storage.OpenStorage(static_cast<const unsigned char*>(data), static_cast<std::size_t>(size))) {
        common::raise(eEx_ReaderExceptionCorrupt, "Not a compound file.");
        return -1;
    }
    std::unique_ptr<reader::excel97_2003::Workbook> workbook;
    // Exceptions that escape the workbook's constructor are turned into raised errors rather than
    // passed to the caller.
    try {
        workbook.reset(new reader::excel97_2003::Workbook(&storage));
    } catch (const std::bad_alloc&) {
        common::raise(eEx_BadAlloc, "Out of memory.");
        return -1;
    } catch (...) {
        common::raise(eEx_Generic, "Unexpected failure.");
        return -1;
    }
    if (part.failed() || !workbook->IsValid()) return -1;
    for (const std::unique_ptr<reader::excel97_2003::ExcelSheet>& sheet : workbook->sheets()) {
        if (sheet->charts().empty()) continue;
        std::shared_ptr<CHART_INFO> chart = sheet->charts().front();
        if (rect != nullptr) addSizeAndPosition(*chart, *rect, slideWidth, slideHeight);
        list.push_back(chart);
        // Only one chart is taken, even when several sheets have charts.
        return 0;
    }
    return -1;
}
