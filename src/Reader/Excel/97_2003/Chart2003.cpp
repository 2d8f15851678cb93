#include <sys/stat.h>

#include <atomic>
#include <memory>
#include <string>

#include "Common/CompoundStorage.h"
#include "Common/ExceptionContainer.h"
#include "Common/FileSystem.h"
#include "Common/chart/Chart.h"
#include "Reader/Excel/97_2003/Workbook.h"
#include "TrDispatcher/OfficeParams.h"

namespace {

std::atomic<unsigned> g_embeddedCharts{0};

// Removes the file when it goes out of scope, whatever the way out.
struct RemoveOnExit {
    std::string path;
    ~RemoveOnExit() {
        if (!path.empty()) FileSystem::unlink(path.c_str());
    }
};

}  // namespace

int CChart2003::addChartsFromMemory(const void* data, int size, const PSR_GRectAtom* rect, int slideWidth, int slideHeight,
                                    std::list<std::shared_ptr<CHART_INFO>>& list) {
    if (data == nullptr || size <= 0) return -1;
    std::string folder = COfficeParamsBase::getInstance().getValue(eScratchFolder);
    if (!folder.empty() && folder.back() != '/') folder += '/';
    folder += "tmpole";
    ::mkdir(folder.c_str(), 0700);  // an existing folder is fine
    // The counter keeps names readable; the random part and the exclusive
    // creation keep other processes from predicting or planting the file.
    const std::string stem = "xlchrt." + std::to_string(g_embeddedCharts++) + ".";
    RemoveOnExit file;
    if (FileSystem::writeUniqueFile(folder, stem, ".xls", data, static_cast<std::size_t>(size), file.path) != 0) return -1;

    CCompoundStorage storage;
    if (!storage.OpenStorage(file.path.c_str())) return -1;
    common::clearError();
    std::unique_ptr<reader::excel97_2003::Workbook> workbook;
    try {
        workbook.reset(new reader::excel97_2003::Workbook(&storage));
    } catch (...) {
        common::clearError();
        return -1;
    }
    if (common::errorPending() || !workbook->IsValid()) {
        common::clearError();
        return -1;
    }
    for (const std::unique_ptr<reader::excel97_2003::ExcelSheet>& sheet : workbook->sheets()) {
        if (sheet->charts().empty()) continue;
        std::shared_ptr<CHART_INFO> chart = sheet->charts().front();
        if (rect != nullptr) addSizeAndPosition(*chart, *rect, slideWidth, slideHeight);
        list.push_back(chart);
        return 0;
    }
    return -1;
}
