/*
 * Reads one sheet substream of a BIFF workbook into a data table, together with the charts, drawn
 * objects, controls, pictures and hyperlinks the sheet carries. Read checks the BOF's substream
 * type, sends chart and graph sheets to readChart, skips modules, and otherwise lets __Parse pass
 * each record to __Handle, which hands it to handle. Cell records become DataCells through
 * CreateDataCell, CreateKindCell and setNumber. These create columns and rows on demand with
 * InsertColumn and InsertRow, which apply the stored column and row descriptions and cache the
 * last column and row touched. Drawing, OBJ, TXO and HLINK records are only collected while
 * parsing; __Commit later pairs them with the drawing's shapes and places the links.
 */
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "Common/ConversionContext.h"
#include "Common/ExceptionContainer.h"
#include "Common/Logger.h"
#include "Common/WideString.h"
#include "Reader/common/Mso/EscherLook.h"
#include "Reader/Excel/97_2003/Workbook.h"

namespace reader {
namespace excel97_2003 {

using common::data::DataCell;
using common::data::DataColumn;
using common::data::DataRow;

namespace {


// The text the application shows for an error value.
const wchar_t* errorText(unsigned code) {
    // Each listed code has its own text; any other code shows as #N/A, the same as 0x2A.
    switch (code) {
        case 0x00: return L"#NULL!";
        case 0x07: return L"#DIV/0!";
        case 0x0F: return L"#VALUE!";
        case 0x17: return L"#REF!";
        case 0x1D: return L"#NAME?";
        case 0x24: return L"#NUM!";
        case 0x2A: return L"#N/A";
        default: return L"#N/A";
    }
}

}  // namespace

// The table is named after the sheet; the workbook pointer is used later for formats, text
// decoding and number rendering.
ExcelSheet::ExcelSheet(Workbook* workbook, const std::wstring& name, unsigned index, unsigned version)
    : m_workbook(workbook), m_name(name), m_index(index), m_version(version), m_table(name) {}

// Returns an empty string when the row does not exist; otherwise the row gives the column's text,
// which it may render on demand.
std::wstring ExcelSheet::getCellValue(unsigned row, unsigned column) {
    common::data::DataTable::RowIterator it = m_table.FindRow(row);
    if (it == m_table.EndRow()) return std::wstring();
    return (*it)->getCellValue(column);
}

// Returns the cached current row when the index matches, so a run of cells in one row skips the
// lookup. Otherwise it looks the row up, and only creates it when it is missing.
DataRow* ExcelSheet::InsertRow(unsigned row) {
    if (m_curRow != nullptr && m_curRow->GetIndex() == row) return m_curRow;
    // Cells come row by row: the row left behind keeps room for its own only.
    if (m_curRow != nullptr) m_curRow->Compact();
    common::data::DataTable::RowIterator it = m_table.FindRow(row);
    if (it != m_table.EndRow()) return m_curRow = *it;
    double height = m_defRowHeight;
    unsigned xf = DataRow::kNoStyle;
    const BiffRowDescription* description = nullptr;
    // m_rowDescriptionAt holds a position plus one, so 0 means no description. For example, the
    // third ROW record, for row 7, stores 3 there and is read back as m_rowDescriptions[2]. Its
    // height of 300 becomes 300 / 15 = 20.
    if (row < m_rowDescriptionAt.size() && m_rowDescriptionAt[row] != 0) {
        description = &m_rowDescriptions[m_rowDescriptionAt[row] - 1];
        height = description->height / 15.0;
        xf = description->xf;
    }
    m_curRow = m_table.AddRow(row, height, xf);
    if (description != nullptr) {
        m_curRow->SetHidden(description->hidden);
        m_curRow->SetCustomHeight(description->customHeight);
    }
    return m_curRow;
}

// Same caching as InsertRow, through m_curColumn; an existing column is returned without any width
// work.
DataColumn* ExcelSheet::InsertColumn(unsigned column) {
    if (m_curColumn != nullptr && m_curColumn->GetIndex() == column) return m_curColumn;
    common::data::DataTable::ColumnIterator it = m_table.FindColumn(column);
    if (it != m_table.EndColumn()) return m_curColumn = *it;
    // The last description of a column gives its width; descriptions are
    // painted onto the sheet's columns once each, as they come.
    if (m_columnWidths.empty()) m_columnWidths.assign(kMaxColumns, -1);
    // m_columnsPainted counts descriptions already applied, so COLINFO records read after earlier
    // cells still take effect on the next new column. A later description of the same column
    // overwrites an earlier one.
    for (; m_columnsPainted < m_columnDescriptions.size(); ++m_columnsPainted) {
        const BiffColumnDescription& d = m_columnDescriptions[m_columnsPainted];
        // A hidden column keeps no width: it takes no room.
        for (unsigned c = d.first; c <= d.last && c < kMaxColumns; ++c) m_columnWidths[c] = d.hidden ? 0 : static_cast<long>(d.width);
    }
    // A stored width of 2560 gives 2560 / 256 = 10. The default width is used as read, with no
    // division.
    const double width = column < kMaxColumns && m_columnWidths[column] >= 0 ? m_columnWidths[column] / 256.0 : m_defColumnWidth;
    m_curColumn = m_table.AddColumn(column, width);
    // Both a hidden description (width 0) and an explicit zero width leave the column hidden.
    m_curColumn->SetHidden(width <= 0);
    return m_curColumn;
}

// Returns nullptr past the last column, so every caller must check. The column is made first so
// that the row's cell can find it.
DataCell* ExcelSheet::CreateDataCell(unsigned row, unsigned column) {
    if (column >= kMaxColumns) return nullptr;  // beyond any BIFF8 sheet
    InsertColumn(column);
    DataRow* r = InsertRow(row);
    return &(*r)[column];
}

// Replaces whatever cell the column held with a KindCell that marks a logical or error value; the
// reference SetCell returns is the new cell.
DataCell* ExcelSheet::CreateKindCell(unsigned row, unsigned column, DataCell::ValueKind kind) {
    if (column >= kMaxColumns) return nullptr;
    InsertColumn(column);
    DataRow* r = InsertRow(row);
    return &r->SetCell(column, new common::data::KindCell(r, r->ColumnFor(column), kind));
}

// Makes columns and rows exist over a range, so that merged cells and objects have room. A
// reversed range does nothing, and columns are clamped to the sheet. Rows are cut to
// kMaxExtendRows counted from r1. New rows also draw on a budget for the whole sheet of 20 *
// kMaxExtendRows; rows that already exist cost nothing. Once the budget is spent, the remaining
// rows are silently left out.
void ExcelSheet::ExtendWorkSpace(unsigned r1, unsigned c1, unsigned r2, unsigned c2) {
    if (r2 < r1 || c2 < c1) return;
    c2 = std::min(c2, kMaxColumns - 1);
    r2 = std::min(r2, r1 + kMaxExtendRows - 1);
    for (unsigned c = c1; c <= c2 && c1 < kMaxColumns; ++c) InsertColumn(c);
    for (unsigned r = r1; r <= r2; ++r) {
        if (m_table.FindRow(r) != m_table.EndRow()) continue;
        if (m_extendedRows >= 20 * kMaxExtendRows) return;  // the sheet's whole budget
        ++m_extendedRows;
        InsertRow(r);
    }
}

// With onlyWhenEmpty, a cell that already shows text keeps it. MULRK and formula results use this,
// so earlier text such as a string result is not lost.
void ExcelSheet::setNumber(unsigned row, unsigned column, unsigned xf, double value, bool onlyWhenEmpty) {
    if (column >= kMaxColumns) return;
    InsertColumn(column);
    DataRow* r = InsertRow(row);
    const DataCell* existing = r->GetCell(column);
    if (onlyWhenEmpty && existing != nullptr && !existing->GetValue().empty()) return;
    // The NumberCell keeps the raw double and the workbook, and renders its text only when asked.
    DataCell& cell = r->SetCell(column, new NumberCell(r, r->ColumnFor(column), value, m_workbook));
    // The format index must be set before HasNumberFormat is checked, because rendering depends on
    // it.
    cell.SetIndexXFormat(xf);
    // A number its format can show fills the cell, as stored text would.
    if (m_workbook->HasNumberFormat(xf)) r->OnCellDataChanged(cell);
}

// Text stored on the cell wins. Otherwise the number is rendered through its format on every call,
// and the text is empty when there is no workbook.
std::wstring NumberCell::GetValue() const {
    if (hasStoredValue()) return storedValue();
    return m_workbook != nullptr ? m_workbook->RenderNumber(GetIndexXFormat(), m_number) : std::wstring();
}

// fillAt stays npos unless the renderer reports where a fill character repeats; stored text never
// has one.
std::wstring NumberCell::GetValueFilled(std::size_t& fillAt) const {
    fillAt = std::wstring::npos;
    if (hasStoredValue()) return storedValue();
    return m_workbook != nullptr ? m_workbook->RenderNumber(GetIndexXFormat(), m_number, &fillAt) : std::wstring();
}

// The colour comes from the format's section for this value. NaN is treated as 0 when choosing
// that section.
unsigned int NumberCell::GetTextColor() const {
    if (hasStoredValue() || m_workbook == nullptr) return kNoColor;
    return m_workbook->NumberColor(GetIndexXFormat(), std::isnan(m_number) ? 0 : m_number);
}

// A missing header throws ShortRead, and a first record other than BOF raises a corrupt-file
// error. The BOF's second 16-bit field is the substream type.
void ExcelSheet::Read(std::stringstream& s) {
    RecordHeader h;
    if (!ReadHeader(s, h)) throw ShortRead();
    if (h.id != BOF) {
        common::raise(eEx_ReaderExceptionCorrupt, nullptr);
        return;
    }
    BiffReader bof(s, h.end());
    bof.u16();
    const unsigned type = bof.u16();
    // After reading the type, the stream returns to the end of the BOF so that parsing starts at
    // the next record.
    s.clear();
    s.seekg(h.end());
    // Both types read exactly one chart. The datasheet is resolved only for a graph substream, and
    // only when its chart was kept.
    if (type == 0x0020 || type == kGraphSubstream) {
        // A chart sheet is one chart, placed at the page's origin; a graph's
        // series come from the datasheet its substream carries.
        m_chartSheet = true;
        readChart(s, nullptr);
        if (type == kGraphSubstream && !m_chartObjects.empty()) m_chartObjects.back()->resolveDatasheet();
        return;
    }
    // BiffMockBofEof consumes the module's records up to its end.
    if (type == 0x0006) {
        // A module holds code, not cells.
        BiffMockBofEof skip(s);
        return;
    }
    // Macro sheets hold cells like worksheets and are shown as they are.
    // An unknown substream type in a sheet that the sheet list calls a
    // worksheet is read as one: one odd sheet must not fail the workbook.
    if (type == 0x0005) {
        common::raise(eEx_NotSupportedSheetException, "Not supported sheet type,");
        return;
    }
    // __Parse pulls records through __Handle until __IsBiffEnd stops it; Compact then trims the
    // table's storage.
    __Parse(s, this);
    m_table.Compact();
    // Rows the sheet hides or gives a height of their own keep it even
    // when empty, within the rows that hold data.
    if (m_table.getTotalRowCount() == 0) return;
    const unsigned last = m_table.LastRow();
    for (const BiffRowDescription& d : m_rowDescriptions)
        if ((d.hidden || d.customHeight) && d.row < last) InsertRow(d.row);
}

// Ends wherever the base engine ends. For any other record but EOF it logs that the sheet is
// damaged, and reading goes on.
bool ExcelSheet::__IsBiffEnd(BIFFRECORDTYPE id, std::stringstream& s) {
    if (IBiffEngine::__IsBiffEnd(id, s)) return true;
    if (id != BIFFEOF) TSRO_LOG_WARNING("Sheet %u is damaged: it keeps what was read before", m_index + 1);
    return false;
}

void ExcelSheet::__OnStreamEnd(bool) {
    // The sheet's records stop before its end: what was read is shown.
    TSRO_LOG_WARNING("Sheet %u ends early: it keeps what was read before", m_index + 1);
}

// EOF is consumed here and returns this sheet as the engine, without reaching handle.
IBiffEngine* ExcelSheet::__Handle(const BIFFRECORDTYPE& id, std::stringstream& s) {
    RecordHeader h;
    ReadHeader(s, h);
    if (id == BIFFEOF) {
        s.clear();
        s.seekg(h.end());
        return this;
    }
    // A string result comes right after its formula, or after the shared
    // formula, array or table record that follows it.
    if (id != STRING && id != SHRFMLA && id != ARRAY && id != TABLEOP && id != CONTINUE &&
        !(id == STRING2 && m_version < 0x0500))
        m_pendingString.active = false;
    try {
        return handle(h, s);
    } catch (const ShortRead&) {
        // One record shorter than its fields costs that record only.
        TSRO_LOG_WARNING("Record 0x%04X of sheet %u skipped: shorter than its fields", h.id, m_index + 1);
        s.clear();
        // Seeks to whichever is further, the record's end or the current position, so the stream
        // never moves back over bytes already read.
        s.seekg(std::max(h.end(), static_cast<std::streamoff>(s.tellg())));
        return this;
    }
}

// Does nothing unless a formula is waiting. The pending flag is cleared before the cell is
// written, and a cell that already shows text or an empty result leaves the cell unchanged.
void ExcelSheet::takeFormulaString(const std::wstring& read) {
    if (!m_pendingString.active) return;
    // Read a character per byte in older versions: decoded here.
    const std::wstring text = m_workbook->DecodeBytes(read);
    m_pendingString.active = false;
    DataCell* cell = CreateDataCell(m_pendingString.row, m_pendingString.column);
    if (cell != nullptr && !text.empty() && cell->GetValue().empty()) cell->SetValue(text);
}

// Fields: the first row, last row, first column and last column, 20 bytes that are skipped, then
// flags. The flags' low byte selects one of three layouts; any other value drops the link. Only
// the first row and column are used later, in __Commit.
void ExcelSheet::readHLink(BiffReader& r) {
    BiffHLink link;
    link.r1 = r.u16();
    link.r2 = r.u16();
    link.c1 = r.u16();
    link.c2 = r.u16();
    r.skip(20);
    const std::uint32_t flags = r.u32();
    // Reads at most the given number of 16-bit units and stops at the first zero unit.
    auto utf16 = [&r](std::uint32_t units) {
        std::wstring out;
        for (std::uint32_t i = 0; i < units; ++i) {
            const wchar_t c = static_cast<wchar_t>(r.u16());
            if (c == 0) break;
            out.push_back(c);
        }
        return out;
    };
    // The length counts characters, including the terminating zero, so a length of 6 reads 5
    // units. A length larger than the remaining bytes allow throws ShortRead, which handle
    // catches.
    auto description = [&]() {
        const std::uint32_t length = r.u32();
        if (length > r.left() / 2 + 1) throw ShortRead();
        std::wstring text;
        for (std::uint32_t i = 0; i + 1 < length; ++i) text.push_back(static_cast<wchar_t>(r.u16()));
        return text;
    };
    switch (flags & 0xFF) {
        case 0x17:
            link.title = description();
            r.skip(2 + 20);
            link.address = utf16(static_cast<std::uint32_t>(r.left() / 2));
            break;
        case 0x1C:
            link.title = description();
            r.skip(2 + 4);
            link.address = utf16(static_cast<std::uint32_t>(r.left() / 2));
            break;
        case 0x15: {
            link.title = description();
            r.skip(2 + 18);
            const std::uint32_t length = r.u32();
            // Here the address is 8-bit: one byte per character, with a length that again includes
            // the terminator.
            if (length > r.left() + 1) throw ShortRead();
            for (std::uint32_t i = 0; i + 1 < length; ++i) link.address.push_back(static_cast<wchar_t>(r.u8()));
            break;
        }
        default:
            return;
    }
    m_links.push_back(link);
}

// Returns the engine for the following records: this sheet, or a sub-engine for OBJ, SHRFMLA and
// TXO that then takes their continuations. Every path that returns this leaves the stream after
// the record or its continuations.
IBiffEngine* ExcelSheet::handle(const RecordHeader& h, std::stringstream& s) {
    const bool older = m_version < 0x0500;  // Excel 2-4: one stream, no globals
    // Excel 2 to 4 keep formats, fonts and codepage in the sheet stream itself, so these records
    // go to the workbook, and the sheet moves past them.
    if (older) {
        switch (h.id) {
            case FONT: case FONT_OLD: case FORMAT: case FORMAT_OLD: case XF2: case XF3: case XF4:
            case CODEPAGE: case DATEMODE: case PALETTE:
                m_workbook->handle(h, s);
                s.clear();
                s.seekg(h.end());
                return this;
            default:
                break;
        }
    }
    // The reader is bounded by the record's end, so a field past it throws ShortRead instead of
    // reading into the next record.
    BiffReader r(s, h.end());
    const bool biff8 = m_version >= 0x0600;
    // Excel 3 and 4 formulas share the layout of later ones.
    const unsigned id = older && (h.id == FORMULA3 || h.id == FORMULA_OLD) ? static_cast<unsigned>(FORMULA) : h.id;
    switch (id) {
        case BLANK2:
        case INTEGER2:
        case NUMBER2:
        case LABEL2:
        case BOOLERR2: {
            // These ids are honoured only in older versions; otherwise the record is skipped.
            if (!older) break;
            // Excel 2 cells: three attribute bytes instead of a format index.
            const unsigned row = r.u16(), column = r.u16();
            unsigned char attributes[3];
            r.bytes(attributes, 3);
            const unsigned xf = m_workbook->OlderCellFormat(attributes);
            if (id == INTEGER2) {
                // The value is an unsigned 16-bit integer, so it ranges from 0 to 65535.
                setNumber(row, column, xf, r.u16(), false);
            } else if (id == NUMBER2) {
                setNumber(row, column, xf, r.f64(), false);
            } else if (id == BOOLERR2) {
                // The first byte is an error code when the second is set, or else 0 for FALSE and
                // nonzero for TRUE.
                const unsigned value = r.u8(), isError = r.u8();
                if (DataCell* c = CreateKindCell(row, column, isError ? DataCell::eError : DataCell::eLogical)) {
                    c->SetValue(isError ? errorText(value) : value ? L"TRUE" : L"FALSE");
                    c->SetIndexXFormat(xf);
                }
            } else if (DataCell* c = CreateDataCell(row, column)) {
                if (id == LABEL2) {
                    const unsigned n = r.u8();
                    c->SetValue(m_workbook->ReadText(r, n, false));
                }
                c->SetIndexXFormat(xf);
            }
            break;
        }
        case STRING2:
            // In older versions STRING2 carries a formula's text result as a byte count followed
            // by bytes.
            if (older && m_pendingString.active) {
                const unsigned count = r.u8();
                takeFormulaString(r.chars(count, false));
            }
            break;
        case COLWIDTH2: {
            if (!older) break;
            BiffColumnDescription d;
            d.first = r.u8();
            d.last = r.u8();
            d.width = r.u16();
            m_columnDescriptions.push_back(d);
            break;
        }
        case DEFAULTROWHEIGHT2:
            // The top bit of the 16-bit field is masked off, and the rest is divided by 15: 255
            // becomes 17.
            if (older) m_defRowHeight = (r.u16() & 0x7FFF) / 15.0;
            break;
        case RSTRING: {
            // A text cell with formatting runs: the runs are not shown.
            const unsigned row = r.u16(), column = r.u16(), xf = r.u16();
            const unsigned n = r.u16();
            const std::wstring text = m_workbook->ReadText(r, n, biff8);
            if (DataCell* c = CreateDataCell(row, column)) {
                c->SetValue(text);
                c->SetIndexXFormat(xf);
            }
            break;
        }
        case BLANK: {
            const unsigned row = r.u16(), column = r.u16(), xf = r.u16();
            if (DataCell* c = CreateDataCell(row, column)) c->SetIndexXFormat(xf);
            break;
        }
        case NUMBER: {
            const unsigned row = r.u16(), column = r.u16(), xf = r.u16();
            setNumber(row, column, xf, r.f64(), false);
            break;
        }
        case RK: {
            const unsigned row = r.u16(), column = r.u16(), xf = r.u16();
            setNumber(row, column, xf, DecodeRK(r.u32()), false);
            break;
        }
        case MULRK: {
            const unsigned row = r.u16(), first = r.u16();
            // The body is the row, the first column, one 6-byte (format, RK) pair per cell, then a
            // 2-byte last column. A 22-byte body gives (22 - 6) / 6 = 2 cells, at first and first
            // + 1. A body shorter than 6 bytes gives none.
            const std::uint64_t n = h.size >= 6 ? (h.size - 6) / 6 : 0;
            for (std::uint64_t i = 0; i < n; ++i) {
                const unsigned xf = r.u16();
                const double v = DecodeRK(r.u32());
                setNumber(row, first + static_cast<unsigned>(i), xf, v, true);
            }
            break;
        }
        case MULBLANK: {
            const unsigned row = r.u16(), first = r.u16();
            // Same layout with 2-byte format entries: a 12-byte body gives (12 - 6) / 2 = 3 blank
            // cells.
            const std::uint64_t n = h.size >= 6 ? (h.size - 6) / 2 : 0;
            for (std::uint64_t i = 0; i < n; ++i) {
                const unsigned xf = r.u16();
                if (DataCell* c = CreateDataCell(row, first + static_cast<unsigned>(i))) c->SetIndexXFormat(xf);
            }
            break;
        }
        case LABELSST: {
            const unsigned row = r.u16(), column = r.u16(), xf = r.u16();
            const std::uint32_t index = r.u32();
            // Past the last column the record is ignored, just as CreateDataCell would do.
            if (column >= kMaxColumns) break;
            InsertColumn(column);
            DataRow* dr = InsertRow(row);
            // The cell keeps the shared-string index and this sheet, and its text is looked up
            // from them later. m_curColumn is the column that InsertColumn has just set.
            RefCell* cell = new RefCell(dr, m_curColumn, index, this);
            dr->SetCell(column, cell);
            m_table.markCellAsChanged(row, column);
            cell->SetIndexXFormat(xf);
            break;
        }
        case LABEL: {
            RecordHeader next;
            s.clear();
            s.seekg(h.end());
            // The peek needs the stream at the record's end; that is why it is reset first and
            // moved back to the body afterwards.
            if (PeekHeader(s, next) && next.id == CONTINUE) {
                // The text runs on into continuations.
                ContinuedReader c(s, GatherContinues(h, s, 0xFFFF));
                const unsigned row = c.u16(), column = c.u16(), xf = c.u16(), n = c.u16();
                // BIFF8 text has its own per-piece flags; older text is bytes decoded with the
                // workbook's codepage.
                const std::wstring text = biff8 ? c.flaggedCharacters(n) : m_workbook->DecodeBytes(c.characters(n, false));
                if (DataCell* cell = CreateDataCell(row, column)) {
                    cell->SetValue(text);
                    cell->SetIndexXFormat(xf);
                }
                return this;
            }
            s.clear();
            s.seekg(h.body());
            BiffReader lr(s, h.end());
            const unsigned row = lr.u16(), column = lr.u16(), xf = lr.u16();
            const unsigned n = lr.u16();
            // The layout is guessed from the bytes left after the character count n. For n = 5, 11
            // bytes mean a flag byte and wide characters, 10 mean bare UTF-16, 5 mean 8-bit, and 6
            // mean a flag byte before 8-bit text. When n is 0 and 1 byte is left, the first test
            // matches. Fewer bytes than n leave the text empty.
            const std::uint64_t a = lr.left();
            std::wstring text;
            if (a == 2ull * n + 1) text = lr.chars(n, true);
            else if (a == 2ull * n) for (unsigned i = 0; i < n; ++i) text.push_back(static_cast<wchar_t>(lr.u16()));
            else if (a == n) text = m_workbook->ReadText(lr, n, false);
            else if (a == n + 1ull) text = lr.chars(n, true);
            else if (a > n) text = m_workbook->ReadText(lr, n, biff8);  // longer than any layout: read the usual one
            if (DataCell* c = CreateDataCell(row, column)) {
                c->SetValue(text);
                c->SetIndexXFormat(xf);
            }
            break;
        }
        case BOOLERR: {
            const unsigned row = r.u16(), column = r.u16(), xf = r.u16();
            const unsigned value = r.u8(), isError = r.u8();
            if (DataCell* c = CreateKindCell(row, column, isError ? DataCell::eError : DataCell::eLogical)) {
                c->SetValue(isError ? errorText(value) : value ? L"TRUE" : L"FALSE");
                c->SetIndexXFormat(xf);
            }
            break;
        }
        case FORMULA: {
            const unsigned row = r.u16(), column = r.u16();
            unsigned xf = 0;
            // Excel 2 formulas carry three attribute bytes where later versions have a format
            // index.
            if (m_version < 0x0300) {
                unsigned char attributes[3];
                r.bytes(attributes, 3);
                xf = m_workbook->OlderCellFormat(attributes);
            } else {
                xf = r.u16();
            }
            unsigned char result[8];
            r.bytes(result, 8);
            DataCell* cell = CreateDataCell(row, column);
            // When the last two bytes of the result are both 0xFF, the result is not a number.
            // Byte 0 then gives its kind: 0 for a string in a following STRING record, 1 for a
            // boolean, 2 for an error, with the value in byte 2.
            if (result[6] == 0xFF && result[7] == 0xFF) {
                // A string result follows in a STRING record; others show as the format says.
                if (result[0] == 0x00) {
                    // No text is written yet: the next STRING, STRING2 or intervening
                    // shared-formula record decides what the cell gets.
                    m_pendingString.active = true;
                    m_pendingString.row = row;
                    m_pendingString.column = column;
                    if (cell != nullptr) cell->SetIndexXFormat(xf);
                    break;
                }
                // Boolean and error results replace the cell only when it shows no text yet. Any
                // other kind only sets the format.
                if (result[0] == 0x01 && cell != nullptr && cell->GetValue().empty()) {
                    cell = CreateKindCell(row, column, DataCell::eLogical);
                    cell->SetValue(result[2] ? L"TRUE" : L"FALSE");
                    cell->SetIndexXFormat(xf);
                } else if (result[0] == 0x02 && cell != nullptr && cell->GetValue().empty()) {
                    cell = CreateKindCell(row, column, DataCell::eError);
                    cell->SetValue(errorText(result[2]));
                    cell->SetIndexXFormat(xf);
                } else if (cell != nullptr) {
                    cell->SetIndexXFormat(xf);
                }
                break;
            }
            double v;
            // Otherwise the 8 bytes are the result as a double, written only into an empty cell.
            std::memcpy(&v, result, 8);
            setNumber(row, column, xf, v, true);
            break;
        }
        case ROW: {
            BiffRowDescription d;
            d.row = r.u16();
            // Skips the first and last column fields, and after the height, two more 16-bit
            // fields.
            r.skip(4);
            d.height = r.u16() & 0x7FFF;
            r.skip(4);
            const unsigned options = r.u16();
            d.hidden = (options & 0x20) != 0;
            d.customHeight = (options & 0x40) != 0;
            // The format index is the low 12 bits of the field after the options. It is used only
            // when option bit 0x80 is set, and is kNoStyle when the field is missing.
            d.xf = r.left() >= 2 ? (r.u16() & 0x0FFF) : DataRow::kNoStyle;
            if ((options & 0x80) == 0) d.xf = DataRow::kNoStyle;
            if (m_rowDescriptionAt.size() <= d.row) m_rowDescriptionAt.resize(static_cast<std::size_t>(d.row) + 1, 0);
            m_rowDescriptions.push_back(d);
            // A later ROW record for the same row takes over the index; the earlier description
            // stays in the vector, unused.
            m_rowDescriptionAt[d.row] = static_cast<std::uint32_t>(m_rowDescriptions.size());
            break;
        }
        case COLINFO: {
            BiffColumnDescription d;
            d.first = r.u16();
            d.last = r.u16();
            d.width = r.u16();
            d.xf = r.u16();
            // Bit 0 of the options field hides the column. Without that field the description is
            // left at its default.
            if (r.left() >= 2) d.hidden = (r.u16() & 0x0001) != 0;
            m_columnDescriptions.push_back(d);
            break;
        }
        case DEFCOLWIDTH:
            // Kept as read and used unscaled as the default width, unlike COLINFO widths, which
            // are divided by 256.
            m_defColumnWidth = r.u16();
            break;
        case DEFAULTROWHEIGHT:
            // The first field is the options, which are skipped; the height is the second field
            // divided by 15.
            r.u16();
            m_defRowHeight = r.u16() / 15.0;
            break;
        case WINDOW2:
            // Only bit 0x02 of the first field is read: whether grid lines are shown.
            m_gridLines = (r.u16() & 0x02) != 0;
            break;
        case MERGEDCELLS: {
            if (m_haveMerged) break;  // only the first is kept
            m_haveMerged = true;
            const unsigned count = r.u16();
            // Each range takes 8 bytes, so a count larger than the record holds stops at the bytes
            // left. Reversed ranges are dropped, and every range kept gets its cells made through
            // ExtendWorkSpace.
            for (unsigned i = 0; i < count && r.left() >= 8; ++i) {
                MergedRange m;
                m.r1 = r.u16();
                m.r2 = r.u16();
                m.c1 = r.u16();
                m.c2 = r.u16();
                if (m.r2 < m.r1 || m.c2 < m.c1) continue;
                m_merged.push_back(m);
                ExtendWorkSpace(m.r1, m.c1, m.r2, m.c2);
            }
            break;
        }
        case HEADER:
        case FOOTER: {
            std::wstring text;
            // An empty record clears the header or footer. The character count is 16-bit in BIFF8
            // and 8-bit before it.
            if (h.size > 0) {
                const unsigned count = biff8 ? r.u16() : r.u8();
                if (count > 0) text = m_workbook->ReadText(r, count, biff8);
            }
            (h.id == HEADER ? m_header : m_footer) = text;
            break;
        }
        case HLINK:
            try {
                readHLink(r);
            } catch (const ShortRead&) {
                // A damaged link is dropped; the sheet goes on.
            }
            break;
        case MSODRAWING: {
            // The drawing pieces from this record and its continuations are kept for __Commit,
            // across all MSODRAWING records of the sheet.
            const std::vector<_SHOT> shots = GatherContinues(h, s, 0xFFFF);
            m_drawingShots.insert(m_drawingShots.end(), shots.begin(), shots.end());
            // An embedded chart takes the place of the object drawn last.
            const std::streampos here = s.tellg();
            // GatherShots reads elsewhere in the stream, so the position after the continuations
            // is saved and restored. The anchor stays until a later drawing replaces it, so
            // several charts after one drawing share it.
            if (LastClientAnchor(GatherShots(s, shots), m_lastAnchor)) m_haveAnchor = true;
            s.clear();
            s.seekg(here);
            return this;
        }
        case OBJ:
            // The object collects its continuations. Older object records
            // make no objects.
            s.clear();
            // The object engine reads from the record's start, its own header included.
            s.seekg(h.start);
            // Only version 0x0600 objects go to m_objs, the list that __Commit pairs with shapes;
            // objects of other versions are kept apart and are not placed.
            if (m_version != 0x0600) {
                m_biff7Objs.emplace_back(new Biff7Obj(s, this));
                return m_biff7Objs.back().get();
            }
            m_objs.emplace_back(new BiffObj(s, this));
            return m_objs.back().get();
        case SHRFMLA:
            s.clear();
            s.seekg(h.start);
            // The shared formula read before this one is kept in m_previousSharedFormula, and the
            // new one becomes current.
            m_previousSharedFormula = std::move(m_sharedFormula);
            m_sharedFormula.reset(new BiffSHFMLA(s, this, this, biff8));
            return m_sharedFormula.get();
        case STRING:
            // A STRING with no formula waiting for it is skipped.
            if (m_pendingString.active) {
                takeFormulaString(ReadStringRecord(h, s, biff8));
                return this;
            }
            break;
        // Reached only in later versions, since older ones map this id to FORMULA. The text result
        // must be the very next record.
        case FORMULA_OLD: {
            const unsigned row = r.u16(), column = r.u16(), xf = r.u16();
            s.clear();
            s.seekg(h.end());
            RecordHeader next;
            DataCell* cell = CreateDataCell(row, column);
            if (cell != nullptr) cell->SetIndexXFormat(xf);
            if (!PeekHeader(s, next) || next.id != STRING) {
                // The text result is missing: the cell stays empty.
                TSRO_LOG_WARNING("Formula at row %u, column %u has no text result", row, column);
                return this;
            }
            ReadHeader(s, next);
            // ReadStringRecord reads past the STRING record, so this path returns without seeking.
            const std::wstring text = m_workbook->DecodeBytes(ReadStringRecord(next, s, biff8));
            if (cell != nullptr && !text.empty()) cell->SetValue(text);
            return this;
        }
        case TXO:
            s.clear();
            s.seekg(h.start);
            m_txos.emplace_back(new BiffTxo(s, this));
            return m_txos.back().get();
        default:
            // A BOF inside a sheet starts an embedded substream. Only charts are read; anything
            // else is consumed up to its EOF.
            if (IsBof(h.id)) {
                BiffReader bof(s, h.end());
                bof.u16();
                const unsigned type = bof.u16();
                s.clear();
                s.seekg(h.end());
                if (type != 0x0020) {
                    BiffMockBofEof skip(s);  // nothing else inside a sheet is shown
                    return this;
                }
                ChartAnchor fallback;  // columns 0-10, rows 0-20
                fallback.v[4] = 10;
                fallback.v[6] = 20;
                // The chart is placed at the last drawing anchor, or when there is none, over
                // columns 0 to 10 and rows 0 to 20.
                readChart(s, m_haveAnchor ? &m_lastAnchor : &fallback);
                return this;
            }
            break;
    }
    // Cases that break skip whatever the reader left unread, so the next record starts where this
    // one ends.
    s.clear();
    s.seekg(h.end());
    return this;
}

void ExcelSheet::readChart(std::stringstream& s, const ChartAnchor* anchor) {
    std::unique_ptr<ChartObject> chart(new ChartObject);
    // A chart whose reading fails is dropped. Otherwise its info is copied into m_charts and the
    // object is kept for later resolution.
    if (chart->readChartData(s, anchor) != 0) return;
    m_charts.push_back(chart->info);
    m_chartObjects.push_back(std::move(chart));
}

void ExcelSheet::resolveChartsCellReferences(const Workbook* workbook) {
    // Run after all sheets are read, so that series can name cells of any sheet through the
    // workbook.
    for (std::unique_ptr<ChartObject>& chart : m_chartObjects) chart->resolveCellReferences(this, workbook);
}

// Builds the sheet's drawing and pairs its shapes, in order, with the BIFF8 OBJ records: the first
// shape after the group shape goes with the first object, and so on. Pairing stops at whichever
// list ends first. The TXO records are taken in order, one for each shape that has text.
void ExcelSheet::__Commit(std::stringstream& s) {
    if (!m_drawingShots.empty()) {
        std::stringstream drawing(GatherShots(s, m_drawingShots));
        reader::escher::MsoDispatcher d;
        {
            // A damaged drawing loses its objects, not the sheet.
            common::NestedConversion part("drawing");
            d.__Dispatch(drawing);
        }
        // Only a drawing that holds exactly one container is placed; with none or several, no
        // object is made.
        if (d.GetCount() == 1) {
            const reader::escher::MsofbtDgContainer& dg = **d.Begin();
            std::size_t obj = 0, txo = 0;
            reader::escher::MsofbtDgContainer::Iterator shape = dg.Begin();
            if (shape != dg.End()) ++shape;  // the drawing's group shape
            // The all-zero anchor places a picture with no usable anchor at the sheet's origin.
            static const reader::escher::MsofbtClientAnchor kZero;
            for (; obj < m_objs.size() && shape != dg.End(); ++obj, ++shape) {
                const ObjData& o = m_objs[obj]->data();
                const reader::escher::MsofbtSpContainer& sp = **shape;
                const reader::escher::MsofbtClientAnchor* a = sp.GetClientAnchor();
                // Objects anywhere on the sheet's grid keep their place; the
                // rows they make exist are bounded by ExtendWorkSpace.
                const bool inRange = a != nullptr && a->left < kMaxColumns && a->right < kMaxColumns &&
                                     a->top < 65536 && a->bottom < 65536;
                const TxoData none;
                // The text of the next unused TXO, or empty text when all have been used.
                const TxoData& text = txo < m_txos.size() ? m_txos[txo]->data() : none;
                // Objects the application draws for itself (the arrows of an
                // autofilter) are not part of the sheet's content.
                if (o.hasCmo && !o.uiObject) {
                    switch (o.objectType) {
                        case 1:   // line
                        case 2:   // rectangle
                        case 3:   // oval
                        case 4:   // arc
                        case 6:   // text box
                        case 9:   // polygon
                        case 30:  // drawn shape
                            if (inRange) {
                                // Drawn as its properties say; a shape without
                                // text only when it shows something.
                                reader::escher::LookDefaults defaults;
                                // Lines and arcs default to no fill; the other shapes default to
                                // filled.
                                defaults.filled = o.objectType != 1 && o.objectType != 4;
                                auto look = std::make_shared<::common::drawing::ShapeLook>(reader::escher::ReadLook(sp, defaults));
                                const bool shows = look->fill.visible() || look->line.visible;
                                // A shape that is not a text box, with no visible fill or line and
                                // no text, is not kept.
                                if (o.objectType != 6 && !shows && text.text.empty()) break;
                                m_textBlocks.emplace_back(new TextBlock(text, *a));
                                m_textBlocks.back()->look = look;
                                m_textBoxViews.push_back(m_textBlocks.back().get());
                                ExtendWorkSpace(a->top, a->left, a->bottom, a->right);
                            }
                            break;
                        case 7:
                        case 11:
                        case 19:
                            if (inRange) {
                                const TextControl::Kind kind = o.objectType == 7 ? TextControl::eButton
                                                               : o.objectType == 11 ? TextControl::eCheckBox
                                                                                    : TextControl::eGroupBox;
                                TextControl* c = new TextControl(kind, text, *a);
                                m_objects.emplace_back(c);
                                (kind == TextControl::eButton ? m_buttons : kind == TextControl::eCheckBox ? m_checkBoxes : m_groupBoxes).push_back(c);
                                ExtendWorkSpace(a->top, a->left, a->bottom, a->right);
                            }
                            break;
                        case 8: {
                            reader::escher::_FOPTE p;
                            // Without a picture property, or when the workbook has no such
                            // picture, nothing is made.
                            if (!sp.GetProperty(0x0104, p)) break;
                            const reader::escher::BlipImage* picture = m_workbook->GetBlipImage(p.value);
                            if (picture == nullptr) break;
                            // Off the grid or without an anchor: still listed, at the origin.
                            // Its alt text: the shape's description, else its name.
                            std::wstring description;
                            reader::escher::_FOPTE text;
                            if (sp.GetProperty(0x0381, text) && text.isComplex()) description = reader::escher::PropertyText(text);
                            if (::common::TrimBlanks(description).empty() && sp.GetProperty(0x0380, text) && text.isComplex())
                                description = reader::escher::PropertyText(text);
                            SheetImage* image = new SheetImage(picture, inRange ? *a : kZero, description);
                            m_objects.emplace_back(image);
                            m_imageViews.push_back(image);
                            break;
                        }
                        case 18:
                        case 20:
                            // List and combo boxes are made only when the object carries list
                            // data.
                            if (inRange && o.lbs.present) {
                                ListControl* c = new ListControl(o.objectType == 20, o.lbs, *a);
                                m_objects.emplace_back(c);
                                (c->combo ? m_comboBoxes : m_listBoxes).push_back(c);
                                ExtendWorkSpace(a->top, a->left, a->bottom, a->right);
                            }
                            break;
                        default:
                            break;
                    }
                }
                // The TXO index moves on only for shapes with text, keeping later texts paired
                // with their own shapes.
                if (sp.hasText) ++txo;
            }
        }
    }
    // Each link goes on the top-left cell of its range, which is created if needed. A link past
    // the last column is dropped.
    for (const BiffHLink& link : m_links)
        if (DataCell* cell = CreateDataCell(link.r1, link.c1)) cell->SetHyperlink(link.address);
}

}  // namespace excel97_2003
}  // namespace reader
