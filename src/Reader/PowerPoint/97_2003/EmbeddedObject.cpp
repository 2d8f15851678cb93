#include "Reader/PowerPoint/97_2003/EmbeddedObject.h"

#include <new>

#include "Common/CompoundStorage.h"
#include "Common/ConversionContext.h"
#include "Common/ExceptionContainer.h"
#include "Common/chart/Chart.h"
// The 97-2003 readers first: the 2007 reader brings a reader::common that
// their unqualified names would find.
#include "Reader/Excel/97_2003/GraphChart.h"
#include "Reader/Excel/97_2003/Workbook.h"
#include "Reader/Word/97_2003/Document.h"
#include "Reader/Excel/2007/Workbook.h"

namespace reader {
namespace PowerPoint {

namespace {

using intermediate::presentation::PPTableCellData;
using intermediate::presentation::PPTableData;
using intermediate::presentation::PPTableRowData;

const unsigned kExcelWorkbook = 3, kGraph = 4, kExcelChart = 14;
const unsigned kMaxRows = 200, kMaxColumns = 50;
// Characters of an embedded document's text kept for its picture.
const std::size_t kMaxDocumentText = 20000;

// A stream of the storage, as long as its sectors really are; empty when
// missing.
std::vector<unsigned char> streamBytes(CCompoundStorage& storage, const wchar_t* name) {
    std::vector<unsigned char> out;
    ReadWholeStream(storage, name, out);
    return out;
}

// The used cells of a worksheet, as the object shows them; null when none.
template <class Rows, class Columns>
std::unique_ptr<PPTableData> cellsOf(Rows rowsBegin, Rows rowsEnd, Columns columnsBegin, Columns columnsEnd) {
    std::vector<unsigned> columns;
    for (Columns c = columnsBegin; c != columnsEnd && columns.size() < kMaxColumns; ++c) columns.push_back((*c)->GetIndex());
    std::unique_ptr<PPTableData> table(new PPTableData);
    for (Rows r = rowsBegin; r != rowsEnd && table->rows.size() < kMaxRows; ++r) {
        std::unique_ptr<PPTableRowData> row(new PPTableRowData);
        bool any = false;
        for (unsigned c : columns) {
            std::unique_ptr<PPTableCellData> cell(new PPTableCellData);
            const ::common::data::DataCell* data = (*r)->GetCell(c);
            const std::wstring value = data ? data->GetValue() : std::wstring();
            if (!value.empty()) {
                cell->text.appendText(value, nullptr, 0);
                any = true;
            }
            row->cells.push_back(std::move(cell));
        }
        if (any) table->rows.push_back(std::move(row));
    }
    if (table->rows.empty()) return nullptr;
    return table;
}

EmbeddedContent fromWorkbook97(CCompoundStorage& storage, unsigned subType) {
    EmbeddedContent out;
    std::unique_ptr<reader::excel97_2003::Workbook> workbook;
    try {
        workbook.reset(new reader::excel97_2003::Workbook(&storage));
    } catch (const std::bad_alloc&) {
        ::common::raise(eEx_BadAlloc, "Out of memory.");
        return out;
    } catch (...) {
        ::common::raise(eEx_Generic, "Unexpected failure.");
        return out;
    }
    if (::common::errorPending() || !workbook->IsValid()) return out;
    // Charts of workbooks only: other programs keeping a workbook (a graph's
    // data sheet) show their stored picture, which draws them as they were.
    if (subType == kExcelWorkbook || subType == kExcelChart) {
        for (const auto& sheet : workbook->sheets()) {
            if (!sheet->charts().empty()) {
                out.chart = sheet->charts().front();
                return out;
            }
        }
    }
    if (subType == kExcelChart) return out;
    for (const auto& sheet : workbook->sheets()) {
        if (sheet->isChartSheet()) continue;
        ::common::data::DataTable& t = sheet->table();
        out.table = cellsOf(t.BeginRow(), t.EndRow(), t.BeginColumn(), t.EndColumn());
        return out;
    }
    return out;
}

EmbeddedContent fromPackage2007(const std::vector<unsigned char>& package, unsigned subType) {
    EmbeddedContent out;
    try {
        reader::excel2007::Workbook workbook(package.data(), package.size());
        if (::common::errorPending()) return out;
        for (auto it = workbook.BeginTable(); it != workbook.EndTable(); ++it) {
            if ((*it)->GetChartsCount() == 0) continue;
            out.chart = *(*it)->BeginChart();
            return out;
        }
        if (subType == kExcelChart) return out;
        for (auto it = workbook.BeginTable(); it != workbook.EndTable(); ++it) {
            intermediate::common::ITable& sheet = **it;
            out.table = cellsOf(sheet.BeginRow(), sheet.EndRow(), sheet.BeginColumn(), sheet.EndColumn());
            if (out.table) return out;
        }
    } catch (const std::bad_alloc&) {
        ::common::raise(eEx_BadAlloc, "Out of memory.");
    } catch (...) {
        ::common::raise(eEx_Generic, "Unexpected failure.");
    }
    return out;
}

}  // namespace

EmbeddedContent ReadEmbeddedObject(const std::vector<unsigned char>& bytes, unsigned subType) {
    EmbeddedContent out;
    if (bytes.empty()) return out;
    // Whatever fails inside is the object's, never the deck's.
    ::common::NestedConversion part("embedded object");
    CCompoundStorage storage;
    if (!storage.OpenStorage(bytes.data(), bytes.size())) return out;
    if (storage.GetIndexByName(L"package_stream") >= 0) {
        const std::vector<unsigned char> package = streamBytes(storage, L"package_stream");
        if (!package.empty()) out.chart = CChartOdf::FromPackage(package.data(), package.size());
    } else if (storage.GetIndexByName(L"Package") >= 0) {
        const std::vector<unsigned char> package = streamBytes(storage, L"Package");
        if (!package.empty()) out = fromPackage2007(package, subType);
    } else if (subType == kGraph && storage.GetIndexByName(L"Workbook") >= 0) {
        const std::vector<unsigned char> stream = streamBytes(storage, L"Workbook");
        out.chart = reader::excel97_2003::ReadGraphChart(std::string(stream.begin(), stream.end()));
        out.pictureShowsChart = true;
    } else if (storage.GetIndexByName(L"Workbook") >= 0 || storage.GetIndexByName(L"Book") >= 0) {
        out = fromWorkbook97(storage, subType);
    } else if (storage.GetIndexByName(L"WordDocument") >= 0) {
        reader::word97_2003::Document document(&storage);
        if (document.ok()) out.text = reader::word97_2003::MainText(document, kMaxDocumentText);
    }
    if (part.failed()) return EmbeddedContent();
    return out;
}

}  // namespace PowerPoint
}  // namespace reader
