#pragma once

#include <cstdint>
#include <map>
#include <sstream>
#include <string>

#include "Common/chart/Chart.h"
#include "Reader/Excel/97_2003/BiffStream.h"

namespace reader {
namespace excel97_2003 {

class ExcelSheet;
class Workbook;

// Where a drawing object sits on the grid: first column, its offset, first
// row, its offset, last column, its offset, last row, its offset (offsets in
// 1/1024 of a column and 1/256 of a row).
struct ChartAnchor {
    std::uint16_t v[8] = {0, 0, 0, 0, 0, 0, 0, 0};
};

// The consumer of one chart substream.
class ChartObject : public chartx::CHART_DATA_INT, public IBiffEngine {
public:
    // Cells a series reference may name; larger ranges are cut there.
    static constexpr unsigned kMaxReferencedCells = 4096;

    // Reads the substream whose BOF has just been read; 0, or -1 when an
    // error is pending.
    int readChartData(std::stringstream& s, const ChartAnchor* anchor);
    IBiffEngine* __Handle(const BIFFRECORDTYPE& id, std::stringstream& s) override;
    // Labels and values from the cells the series name.
    void resolveCellReferences(ExcelSheet* sheet, const Workbook* workbook);
    // A Microsoft Graph chart keeps its data in a datasheet ahead of its
    // chart records: categories and values from there.
    void resolveDatasheet();
    void printChartData() const;

private:
    void readBrai(std::stringstream& s, const RecordHeader& h);
    void readChartFormat(std::stringstream& s);
    void readDatasheetCell(const RecordHeader& h, std::stringstream& s);
    std::wstring seriesTextAfter(std::stringstream& s);

    // Marks, legend and pie slices, settled once the substream is read.
    void finishLook();

    std::wstring m_pendingTitle;
    // The point (0xFFFF: all) and series the formats that follow apply to.
    unsigned m_formatPoint = 0xFFFF, m_formatSeries = 0xFFFF;
    bool m_legend = false;
    std::map<unsigned, bool> m_seriesMarkers;          // series -> shows markers
    std::map<unsigned, std::uint16_t> m_pieExplosion;  // point of the first series (0xFFFF: all) -> percent
    unsigned m_braiCount = 0;
    // The values the file keeps with the chart, for references this
    // workbook cannot resolve (other files): kind (1 values, 2
    // categories) -> series -> point -> text or number.
    unsigned m_cacheKind = 0;
    std::map<unsigned, std::map<unsigned, std::map<unsigned, std::wstring>>> m_cache;
    // The datasheet's cells, (row, column) -> text; its first row and column
    // hold the headings. Each series names its row or column there (0: none).
    std::map<std::pair<unsigned, unsigned>, std::wstring> m_datasheet;
    std::vector<unsigned> m_datasheetIndex;
    bool m_seriesInRows = true;
};

// The last client anchor among drawing records, when there is one.
bool LastClientAnchor(const std::string& drawing, ChartAnchor& anchor);

// A cell's text as a number: "1,234.50", "12%", "(3)" and "$5" read as
// the numbers they show; anything else is 0.
double CellNumber(const std::wstring& text);

}  // namespace excel97_2003
}  // namespace reader
