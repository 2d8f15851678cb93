#pragma once

#include <list>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace common {
namespace data {

class DataCell;
class DataRow;
class DataTable;

// A stretch of a cell's text in a font of its own, from character
// firstChar to the next run's; font is an index in the workbook's fonts.
struct TextRun {
    static constexpr unsigned int kCellFont = 0xFFFFFFFFu;  // the cell's own
    unsigned int firstChar;
    unsigned int font;
};
typedef std::vector<TextRun> TextRuns;

class ICellDataChanged {
public:
    virtual ~ICellDataChanged() {}
    virtual void OnCellDataChanged(DataCell& cell) = 0;
};

class DataColumn {
public:
    DataColumn(DataTable* table, unsigned int index, double width = 0.0, const std::wstring& name = std::wstring());
    virtual ~DataColumn() {}

    unsigned int GetIndex() const { return m_index; }
    const std::wstring& GetName() const { return m_name; }
    DataTable* GetTable() const { return m_table; }
    double GetWidth() const { return m_width; }
    void SetWidth(double width) { m_width = width; }
    // A hidden column takes no room on the page.
    bool IsHidden() const { return m_hidden; }
    void SetHidden(bool hidden) { m_hidden = hidden; }

private:
    unsigned int m_index;
    std::wstring m_name;
    DataTable* m_table;
    double m_width;
    bool m_hidden = false;
};

// A cell's displayed text, its style index and the hyperlink covering it.
class DataCell {
public:
    static constexpr unsigned int kNoStyle = 0xFFFFFFFFu;

    DataCell(DataRow* row, DataColumn* column);
    DataCell(DataRow* row, DataColumn* column, const std::wstring& value);

    virtual bool is_that_type(const char* type) const;
    virtual ~DataCell();

    // Cells come by the million: they are carved from shared blocks.
    static void* operator new(std::size_t size);
    static void operator delete(void* p, std::size_t size);
    virtual std::wstring GetValue() const { return storedValue(); }
    // Does nothing for an unchanged value; otherwise stores it and tells the row.
    virtual void SetValue(const std::wstring& value);
    virtual const wchar_t* getCValue() const { return m_value ? m_value.get() + 1 : L""; }
    virtual bool IsStoredValue() const { return true; }
    // The text colour the cell's number format gives its value (0xRRGGBB),
    // or kNoColor.
    static constexpr unsigned int kNoColor = 0xFFFFFFFFu;
    virtual unsigned int GetTextColor() const { return kNoColor; }
    // What the value is: the spreadsheet aligns each kind its own way.
    enum ValueKind { eText, eNumber, eLogical, eError };
    virtual ValueKind GetValueKind() const { return eText; }
    // Rich text: the runs of the value's text, each in its own font; null
    // when the whole text is in the cell's font.
    virtual const TextRuns* GetRuns() const { return nullptr; }
    // The value and where its number format fills the cell with spaces
    // (accounting formats: the sign at the left, the number at the right);
    // npos for none.
    virtual std::wstring GetValueFilled(std::size_t& fillAt) const {
        fillAt = std::wstring::npos;
        return GetValue();
    }

    unsigned int GetIndexXFormat() const { return m_indexXFormat; }
    void SetIndexXFormat(unsigned int index) { m_indexXFormat = index; }
    const std::wstring& GetHyperlink() const;
    void SetHyperlink(const std::wstring& link);
    DataColumn* GetColumn() const { return m_column; }
    DataRow* GetRow() const { return m_row; }

protected:
    std::wstring storedValue() const {
        return m_value ? std::wstring(m_value.get() + 1, static_cast<std::size_t>(m_value.get()[0])) : std::wstring();
    }
    bool hasStoredValue() const { return m_value != nullptr; }

private:
    friend class DataTable;
    // Most cells of a large sheet are numbers or shared strings: text is
    // held apart, only by the cells that have it, and links by the table. A derived
    // cell's first 4-byte field takes the padding after the style index.
    DataColumn* m_column;
    DataRow* m_row;
    // Its length, its characters and a NUL in one block: a third of a
    // large sheet's cells may hold text of their own.
    struct TextRelease {
        void operator()(wchar_t* text) const;
    };
    typedef std::unique_ptr<wchar_t, TextRelease> Text;
    Text m_value;
    static Text textOf(const std::wstring& value);
    unsigned int m_indexXFormat;
};

// A logical value or an error code, shown as its text.
class KindCell : public DataCell {
public:
    KindCell(DataRow* row, DataColumn* column, ValueKind kind) : DataCell(row, column), m_kind(kind) {}
    ValueKind GetValueKind() const override { return m_kind; }

private:
    ValueKind m_kind;
};

class DataRow : public ICellDataChanged {
public:
    static constexpr unsigned int kNoStyle = 0xFFFFFFFFu;

    DataRow(DataTable* table, unsigned int index, double height = 0.0, unsigned int styleIndex = kNoStyle);
    ~DataRow() override;

    void OnCellDataChanged(DataCell& cell) override;

    unsigned int GetIndex() const { return m_index; }
    DataTable* GetTable() const { return m_table; }
    double GetHeight() const { return m_height; }
    void SetHeight(double height) { m_height = height; }
    unsigned int GetStyleIndex() const { return m_styleIndex; }
    void SetStyleIndex(unsigned int index) { m_styleIndex = index; }
    bool IsHidden() const { return m_hidden; }
    void SetHidden(bool hidden) { m_hidden = hidden; }
    // A height the sheet fixes: wrapped text may not make the row taller.
    bool IsCustomHeight() const { return m_customHeight; }
    void SetCustomHeight(bool custom) { m_customHeight = custom; }

    unsigned int GetCellsCount() const;
    // The cell of column c, created (with its column) on demand.
    DataCell& operator[](unsigned int column);
    // The cell if it exists, else null; never creates.
    DataCell* GetCell(unsigned int column) const {
        if (column < m_cells.size()) return m_cells[column];
        return m_far.empty() ? nullptr : farCell(column);
    }
    std::wstring getCellValue(unsigned int column) const;

    // Puts a ready-made cell into slot c (creating the column when needed),
    // replacing any cell there. Takes ownership.
    DataCell& SetCell(unsigned int column, DataCell* cell);
    DataColumn* ColumnFor(unsigned int column);
    // Gives back the room kept for cells that did not come.
    void Compact();

private:
    // The slot of column c, dense or far; made empty when missing.
    DataCell*& slot(unsigned int column);
    DataCell* farCell(unsigned int column) const;
    DataRow(const DataRow&) = delete;
    DataRow& operator=(const DataRow&) = delete;

    DataTable* m_table;
    unsigned int m_index;
    // Slots by column from column 0 while the row is dense enough; cells far
    // beyond the others (one cell in the last column) sit in a list sorted
    // by column, so a row costs what it holds, not its last column.
    std::vector<DataCell*> m_cells;
    std::vector<std::pair<unsigned int, DataCell*>> m_far;
    unsigned int m_count = 0;
    double m_height;
    unsigned int m_styleIndex;
    bool m_hidden = false, m_customHeight = false;
};

// One sheet: sorted lists of rows and columns, and the extent that holds data.
class DataTable : public ICellDataChanged {
public:
    typedef std::list<DataRow*>::iterator RowIterator;
    typedef std::list<DataColumn*>::iterator ColumnIterator;

    DataTable(const std::wstring& name, unsigned int rows = 0, unsigned int columns = 0);
    ~DataTable() override;

    void OnCellDataChanged(DataCell& cell) override;

    const std::wstring& GetName() const { return m_name; }
    void SetName(const std::wstring& name) { m_name = name; }
    unsigned int getFilledRowCount() const { return m_filledRows; }
    unsigned int getFilledColumnCount() const { return m_filledColumns; }
    unsigned int getTotalRowCount() const { return static_cast<unsigned int>(m_rows.size()); }
    unsigned int getTotalColumnCount() const { return static_cast<unsigned int>(m_columns.size()); }

    RowIterator BeginRow() { return m_rows.begin(); }
    RowIterator EndRow() { return m_rows.end(); }
    ColumnIterator BeginColumn() { return m_columns.begin(); }
    ColumnIterator EndColumn() { return m_columns.end(); }

    unsigned int LastRow() const;
    RowIterator FindRow(unsigned int index);
    ColumnIterator FindColumn(unsigned int index);

    DataRow* AddRow(unsigned int index, double height = 0.0, unsigned int styleIndex = DataRow::kNoStyle);
    DataColumn* AddColumn(unsigned int index, double width = 0.0);

    void InsertDataRow(RowIterator position, DataRow* row);
    void InsertDataColumn(ColumnIterator position, DataColumn* column);
    void InsertDataRowByIndex(DataRow* row);
    void InsertDataColumnByIndex(DataColumn* column);
    void markCellAsChanged(unsigned int row, unsigned int column);
    // Links of cells, few in any sheet: kept here, not in every cell.
    const std::wstring& LinkOf(const DataCell* cell) const;
    void SetLink(const DataCell* cell, const std::wstring& link);
    // Once read: each row keeps room for the cells it holds only.
    void Compact();

private:
    DataTable(const DataTable&) = delete;
    DataTable& operator=(const DataTable&) = delete;

    std::wstring m_name;
    std::list<DataColumn*> m_columns;
    std::list<DataRow*> m_rows;
    // Index to list position: lookups and out-of-order inserts stay
    // logarithmic however rows arrive.
    std::map<unsigned int, RowIterator> m_rowIndex;
    std::map<unsigned int, ColumnIterator> m_columnIndex;
    // The columns of the usual width found without the map; end() where
    // there is none.
    static const unsigned int kFastColumns = 1024;
    std::vector<ColumnIterator> m_columnFast;
    void rememberColumn(unsigned int index, ColumnIterator it);
    unsigned int m_filledRows;
    unsigned int m_filledColumns;
    std::unordered_map<const DataCell*, std::wstring> m_links;
};

}  // namespace data
}  // namespace common
