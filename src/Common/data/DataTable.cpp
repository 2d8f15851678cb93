/*
 * Holds a sheet in memory. A DataTable owns sorted lists of columns and rows, each backed by a map
 * from index to list position; the first 1024 column indexes also have a direct vector. Each
 * DataRow owns its cells, kept in a dense slot vector or, for stray far columns, a sorted list. A
 * cell keeps its text in one length-prefixed block. Cells and short texts are carved from a shared
 * pool of per-size mapped blocks unless AddressSanitizer is on. A value change goes from the cell
 * through its row to the table, which only widens its filled extent. Hyperlinks sit in a table map
 * keyed by cell address, and each cell's destructor clears its entry, so the table and row must
 * outlive their cells.
 */
#include "Common/data/DataTable.h"

#include <sys/mman.h>

#include <mutex>
#include <new>

#include <algorithm>

#include "Common/Assert.h"

namespace common {
namespace data {

// ---- DataColumn

DataColumn::DataColumn(DataTable* table, unsigned int index, double width, const std::wstring& name)
    : m_index(index), m_name(name), m_table(table), m_width(width) {
    TSRO_ASSERT(0 != table);
}

// ---- DataCell

DataCell::DataCell(DataRow* row, DataColumn* column)
    : m_column(column), m_row(row), m_indexXFormat(kNoStyle) {
    TSRO_ASSERT(0 != column);
    TSRO_ASSERT(0 != row);
}

// The text goes through textOf, so an empty value stores no block at all.
DataCell::DataCell(DataRow* row, DataColumn* column, const std::wstring& value)
    : m_column(column), m_row(row), m_value(textOf(value)), m_indexXFormat(kNoStyle) {
    TSRO_ASSERT(0 != column);
    TSRO_ASSERT(0 != row);
}

// Compares against a fixed name; KindCell does not override it and answers the same.
bool DataCell::is_that_type(const char* type) const {
    return type != nullptr && std::string("common__data__DataCell") == type;
}

void DataCell::SetValue(const std::wstring& value) {
    // The stored length is the block's first character. With no block it is 0, and the comparison
    // range is empty.
    const std::size_t length = m_value ? static_cast<std::size_t>(m_value.get()[0]) : 0;
    // Setting "ab" on a cell holding {2,'a','b',0} returns here without telling anyone, so the
    // table's filled extent grows only on real changes.
    if (value.size() == length && std::equal(value.begin(), value.end(), m_value ? m_value.get() + 1 : value.data())) return;
    // Assigning the new block releases the old one through TextRelease. An empty value leaves the
    // cell with no block but still notifies the row.
    m_value = textOf(value);
    m_row->OnCellDataChanged(*this);
}

// ---- DataRow

DataRow::DataRow(DataTable* table, unsigned int index, double height, unsigned int styleIndex)
    : m_table(table), m_index(index), m_height(height), m_styleIndex(styleIndex) {
    TSRO_ASSERT(0 != table);
    // Cells come on demand: a wide sheet must not cost its width in every row.
}

// Each cell's destructor reaches the table through this row to drop its link, so rows must be
// destroyed while their table still exists.
DataRow::~DataRow() {
    for (DataCell* cell : m_cells) delete cell;
    for (const std::pair<unsigned int, DataCell*>& far : m_far) delete far.second;
}

void DataRow::OnCellDataChanged(DataCell& cell) { m_table->OnCellDataChanged(cell); }

// Counts the table's columns, not the cells this row holds.
unsigned int DataRow::GetCellsCount() const { return m_table->getTotalColumnCount(); }

// A missing column is made with width 0 and handed to the table, which owns it from then on.
DataColumn* DataRow::ColumnFor(unsigned int column) {
    DataTable::ColumnIterator it = m_table->FindColumn(column);
    if (it != m_table->EndColumn()) return *it;
    DataColumn* created = new DataColumn(m_table, column, 0.0);
    m_table->InsertDataColumnByIndex(created);
    return created;
}

// An empty link erases the map entry, so no link outlives its cell and a later cell at the same
// address starts without one.
DataCell::~DataCell() { m_row->GetTable()->SetLink(this, std::wstring()); }

const std::wstring& DataCell::GetHyperlink() const { return m_row->GetTable()->LinkOf(this); }

void DataCell::SetHyperlink(const std::wstring& link) { m_row->GetTable()->SetLink(this, link); }

const std::wstring& DataTable::LinkOf(const DataCell* cell) const {
    static const std::wstring kNone;
    // Sheets without links skip the hash lookup; a cell with no link gets a shared empty string.
    if (m_links.empty()) return kNone;
    const std::unordered_map<const DataCell*, std::wstring>::const_iterator it = m_links.find(cell);
    return it != m_links.end() ? it->second : kNone;
}

void DataTable::SetLink(const DataCell* cell, const std::wstring& link) {
    // An empty link means removal, so the map holds only non-empty links.
    if (link.empty()) {
        if (!m_links.empty()) m_links.erase(cell);
    } else {
        m_links[cell] = link;
    }
}

namespace {

#if defined(__SANITIZE_ADDRESS__)
// Under AddressSanitizer every cell and text goes through the global allocator, so the sanitizer
// tracks each one separately.
#define TESSARO_CELL_POOL 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TESSARO_CELL_POOL 0
#endif
#endif
#ifndef TESSARO_CELL_POOL
#define TESSARO_CELL_POOL 1
#endif

// Blocks of equal-sized cells, per size in steps of 8 bytes; a block set is
// handed back to the system once all its cells are gone, so a finished
// conversion keeps nothing.
class CellPool {
public:
    // Requests above 256 bytes bypass the pool. Smaller sizes round up to a multiple of 8, with
    // one bin per multiple.
    static constexpr std::size_t kLargest = 256;
    static constexpr std::size_t kBlock = 1u << 20;
    // Each bin's blocks start at 64 KiB and double with each new block up to kBlock: 64, 128, 256
    // and 512 KiB, then 1 MiB from the fifth block on.
    static constexpr std::size_t kFirstBlock = 1u << 16;

    void* allocate(std::size_t size) {
        std::lock_guard<std::mutex> lock(m_mutex);
        // A 20-byte request uses bin 3 and takes 24-byte slots. A freed slot's first word links to
        // the next free one.
        Bin& bin = m_bins[(size + 7) / 8];
        const std::size_t step = (size + 7) / 8 * 8;
        // live counts slots handed out and not yet released; it is what lets release drop the
        // whole bin.
        ++bin.live;
        if (bin.free != nullptr) {
            void* p = bin.free;
            bin.free = *static_cast<void**>(p);
            return p;
        }
        // When the current block cannot hold another slot, a new one is mapped; the tail left in
        // the old block stays unused.
        if (bin.next == nullptr || bin.next + step > bin.end) {
            // Small first: a small workbook maps little.
            const std::size_t bytes = std::min<std::size_t>(kBlock, kFirstBlock << std::min<std::size_t>(bin.blocks.size(), 8));
            bin.blocks.emplace_back(bytes);
            bin.next = bin.blocks.back().bytes;
            bin.end = bin.next + bytes;
        }
        void* p = bin.next;
        bin.next += step;
        return p;
    }

    // The caller must pass the size it allocated with, or the slot lands in another bin's list and
    // count.
    void release(void* p, std::size_t size) {
        std::lock_guard<std::mutex> lock(m_mutex);
        Bin& bin = m_bins[(size + 7) / 8];
        *static_cast<void**>(p) = bin.free;
        bin.free = p;
        // With no live slot left, replacing the bin destroys its blocks. This unmaps them and
        // discards the free list that pointed into them.
        if (--bin.live == 0) bin = Bin();
    }

private:
    // A block's pages are mapped when it is made: the cells fill it in
    // order anyway, and one call costs less than a fault per page.
    struct Block {
        char* bytes;
        std::size_t size;
        explicit Block(std::size_t n) : size(n) {
            void* p = mmap(nullptr, n, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
            // Failure surfaces as bad_alloc, as operator new must.
            if (p == MAP_FAILED) throw std::bad_alloc();
            bytes = static_cast<char*>(p);
        }
        // Moving empties the source so that only one Block unmaps the pages; the vector of blocks
        // relies on this when it grows.
        Block(Block&& other) noexcept : bytes(other.bytes), size(other.size) { other.bytes = nullptr; }
        Block(const Block&) = delete;
        Block& operator=(const Block&) = delete;
        ~Block() {
            if (bytes != nullptr) munmap(bytes, size);
        }
    };
    struct Bin {
        std::vector<Block> blocks;
        // next and end bound the unused part of the newest block.
        char* next = nullptr;
        char* end = nullptr;
        void* free = nullptr;
        std::size_t live = 0;
    };
    std::mutex m_mutex;
    // 33 bins: index 0 for a size of 0, then one per 8 bytes up to 256.
    Bin m_bins[kLargest / 8 + 1];
};

CellPool& cellPool() {
    static CellPool* pool = new CellPool;  // outlives every static model
    return *pool;
}

}  // namespace

void* DataCell::operator new(std::size_t size) {
    // This size test must match operator delete's, so each cell returns to where it came from.
    if (!TESSARO_CELL_POOL || size > CellPool::kLargest) return ::operator new(size);
    return cellPool().allocate(size);
}

// A cell's own text: its length, its characters and a NUL, carved from the
// cells' blocks when short.
DataCell::Text DataCell::textOf(const std::wstring& value) {
    if (value.empty()) return nullptr;
    // With 4-byte wchar_t, "abc" needs (3 + 2) * 4 = 20 bytes, taken from bin 3; texts of up to 62
    // characters stay in the pool.
    const std::size_t bytes = (value.size() + 2) * sizeof(wchar_t);
    wchar_t* text = static_cast<wchar_t*>(TESSARO_CELL_POOL && bytes <= CellPool::kLargest ? cellPool().allocate(bytes) : ::operator new(bytes));
    // TextRelease recomputes the block's size from this length, so it must stay the stored text's
    // true length.
    text[0] = static_cast<wchar_t>(value.size());
    std::copy(value.begin(), value.end(), text + 1);
    text[value.size() + 1] = L'\0';
    return Text(text);
}

void DataCell::TextRelease::operator()(wchar_t* text) const {
    if (text == nullptr) return;
    // Uses the same arithmetic as textOf, so the block goes back to the bin it was taken from.
    const std::size_t bytes = (static_cast<std::size_t>(text[0]) + 2) * sizeof(wchar_t);
    if (TESSARO_CELL_POOL && bytes <= CellPool::kLargest) cellPool().release(text, bytes);
    else ::operator delete(text);
}

void DataCell::operator delete(void* p, std::size_t size) {
    if (p == nullptr) return;
    if (!TESSARO_CELL_POOL || size > CellPool::kLargest) {
        ::operator delete(p);
        return;
    }
    cellPool().release(p, size);
}

namespace {

bool farBefore(const std::pair<unsigned int, DataCell*>& far, unsigned int column) { return far.first < column; }

}  // namespace

// Binary search over the far list, which slot keeps sorted by column.
DataCell* DataRow::farCell(unsigned int column) const {
    const std::vector<std::pair<unsigned int, DataCell*>>::const_iterator it =
        std::lower_bound(m_far.begin(), m_far.end(), column, farBefore);
    return it != m_far.end() && it->first == column ? it->second : nullptr;
}

// The returned reference points into m_cells or m_far and is valid only until the next call, which
// may grow either vector.
DataCell*& DataRow::slot(unsigned int column) {
    if (column < m_cells.size()) return m_cells[column];
    const std::size_t need = static_cast<std::size_t>(column) + 1;
    // Dense while the slots stay within a small multiple of the cells.
    if (need <= 2 * static_cast<std::size_t>(m_count) + 16) {
        // Rows fill left to right: one step at a time would reallocate often.
        if (m_cells.capacity() < need)
            m_cells.reserve(std::min<std::size_t>(std::max<std::size_t>(std::max<std::size_t>(need, 8), 2 * m_cells.capacity()),
                                                  2 * static_cast<std::size_t>(m_count) + 16));
        // A row holding no cells takes column 10 densely (11 slots, within 16) but sends column
        // 100 to the far list; each cell held allows two more dense slots.
        m_cells.resize(need, nullptr);
        // Far cells now inside the dense range move into their slots.
        std::size_t moved = 0;
        // The far list is sorted, so the entries now inside the dense range form its front.
        while (moved < m_far.size() && m_far[moved].first < need) {
            m_cells[m_far[moved].first] = m_far[moved].second;
            ++moved;
        }
        if (moved != 0) m_far.erase(m_far.begin(), m_far.begin() + static_cast<std::ptrdiff_t>(moved));
        return m_cells[column];
    }
    std::vector<std::pair<unsigned int, DataCell*>>::iterator it =
        m_far.empty() || m_far.back().first < column ? m_far.end() : std::lower_bound(m_far.begin(), m_far.end(), column, farBefore);
    if (it != m_far.end() && it->first == column) return it->second;
    // A new far entry starts null for the caller to fill.
    return m_far.insert(it, std::make_pair(column, static_cast<DataCell*>(nullptr)))->second;
}

void DataRow::Compact() {
    // Copy and swap trims the capacity to the size; the far list is left as it is.
    if (m_cells.capacity() > m_cells.size()) std::vector<DataCell*>(m_cells.begin(), m_cells.end()).swap(m_cells);
}

void DataTable::Compact() {
    for (DataRow* row : m_rows) row->Compact();
}

DataCell& DataRow::operator[](unsigned int column) {
    DataCell*& cell = slot(column);
    // A new cell also makes its column if the table lacks it. m_count counts the cells held and
    // sets the dense limit in slot.
    if (cell == nullptr) {
        cell = new DataCell(this, ColumnFor(column));
        ++m_count;
    }
    return *cell;
}

DataCell& DataRow::SetCell(unsigned int column, DataCell* cell) {
    TSRO_ASSERT(0 != cell);
    DataCell*& at = slot(column);
    // Only an empty slot adds to the count; an existing cell is deleted and replaced.
    if (at == nullptr) ++m_count;
    delete at;
    at = cell;
    return *cell;
}

std::wstring DataRow::getCellValue(unsigned int column) const {
    const DataCell* cell = GetCell(column);
    return cell != nullptr ? cell->GetValue() : std::wstring();
}

// ---- DataTable

DataTable::DataTable(const std::wstring& name, unsigned int /*rows*/, unsigned int columns)
    : m_name(name), m_filledRows(0), m_filledColumns(0) {
    // Pre-sized slots: indexes 0..columns-1, made on demand later otherwise.
    for (unsigned int c = 0; c < columns; ++c) {
        // Columns are pushed in index order, so the list starts sorted and both indexes agree with
        // it.
        m_columns.push_back(new DataColumn(this, c, 0.0));
        m_columnIndex[c] = std::prev(m_columns.end());
        rememberColumn(c, std::prev(m_columns.end()));
    }
}

void DataTable::rememberColumn(unsigned int index, ColumnIterator it) {
    // Indexes from 1024 up are found through the map only. The vector grows on demand, with end()
    // marking columns that do not exist.
    if (index >= kFastColumns) return;
    if (m_columnFast.size() <= index) m_columnFast.resize(index + 1, m_columns.end());
    m_columnFast[index] = it;
}

DataTable::~DataTable() {
    // Columns go first, then rows. The cells' destructors still reach this table's link map, which
    // lives until the body ends.
    for (DataColumn* c : m_columns) delete c;
    for (DataRow* r : m_rows) delete r;
}

void DataTable::OnCellDataChanged(DataCell& cell) {
    markCellAsChanged(cell.GetRow()->GetIndex(), cell.GetColumn()->GetIndex());
}

void DataTable::markCellAsChanged(unsigned int row, unsigned int column) {
    // The extent is one past the highest changed index and never shrinks: a change at row 4,
    // column 2 makes it at least 5 by 3.
    if (row + 1 > m_filledRows) m_filledRows = row + 1;
    if (column + 1 > m_filledColumns) m_filledColumns = column + 1;
}

// An empty table and one whose last row is row 0 both give 0.
unsigned int DataTable::LastRow() const { return m_rows.empty() ? 0 : m_rows.back()->GetIndex(); }

DataTable::RowIterator DataTable::FindRow(unsigned int index) {
    if (m_rows.empty()) return m_rows.end();
    // The last row is checked first, which answers rows added in order, and any index past it is
    // absent without a map lookup.
    if (m_rows.back()->GetIndex() == index) return std::prev(m_rows.end());
    if (index > m_rows.back()->GetIndex()) return m_rows.end();
    const std::map<unsigned int, RowIterator>::const_iterator it = m_rowIndex.find(index);
    return it != m_rowIndex.end() ? it->second : m_rows.end();
}

DataTable::ColumnIterator DataTable::FindColumn(unsigned int index) {
    // Every insertion path records columns below 1024 in the fast vector, so an index below 1024
    // that the vector does not cover has no column.
    if (index < m_columnFast.size()) return m_columnFast[index];
    if (index < kFastColumns || m_columns.empty()) return m_columns.end();
    if (m_columns.back()->GetIndex() == index) return std::prev(m_columns.end());
    if (index > m_columns.back()->GetIndex()) return m_columns.end();
    const std::map<unsigned int, ColumnIterator>::const_iterator it = m_columnIndex.find(index);
    return it != m_columnIndex.end() ? it->second : m_columns.end();
}

DataRow* DataTable::AddRow(unsigned int index, double height, unsigned int styleIndex) {
    // An existing row is returned as it is, and the height and style given here are ignored.
    RowIterator it = FindRow(index);
    if (it != m_rows.end()) return *it;
    DataRow* row = new DataRow(this, index, height, styleIndex);
    InsertDataRowByIndex(row);
    return row;
}

DataColumn* DataTable::AddColumn(unsigned int index, double width) {
    ColumnIterator it = FindColumn(index);
    if (it != m_columns.end()) return *it;
    DataColumn* column = new DataColumn(this, index, width);
    InsertDataColumnByIndex(column);
    return column;
}

void DataTable::InsertDataRow(RowIterator position, DataRow* row) {
    TSRO_ASSERT(row);
    // The caller picks the position, and the list stays sorted only if that position is right.
    m_rowIndex[row->GetIndex()] = m_rows.insert(position, row);
}

void DataTable::InsertDataColumn(ColumnIterator position, DataColumn* column) {
    TSRO_ASSERT(column);
    m_columnIndex[column->GetIndex()] = m_columns.insert(position, column);
    rememberColumn(column->GetIndex(), m_columnIndex[column->GetIndex()]);
}

namespace {

// Keeps the list sorted by index; the index map finds the place, so rows
// arriving in any order cost a logarithmic step each.
template <class T>
void insertSorted(std::list<T*>& list, std::map<unsigned int, typename std::list<T*>::iterator>& index, T* item) {
    const unsigned int key = item->GetIndex();
    // lower_bound finds the first entry at or past the key, and the item goes in before it: with 1
    // and 5 present, 3 is placed before 5.
    typename std::map<unsigned int, typename std::list<T*>::iterator>::iterator found = index.lower_bound(key);
    if (found != index.end() && found->first == key) {
        // Same index and same object: nothing to do. Same index and another object: the old one is
        // deleted and the new one takes its list position, so the map entry stays valid.
        if (*found->second == item) return;
        delete *found->second;
        *found->second = item;
        return;
    }
    const typename std::list<T*>::iterator at = found == index.end() ? list.end() : found->second;
    index.emplace_hint(found, key, list.insert(at, item));
}

}  // namespace

void DataTable::InsertDataRowByIndex(DataRow* row) {
    TSRO_ASSERT(row);
    insertSorted(m_rows, m_rowIndex, row);
}

void DataTable::InsertDataColumnByIndex(DataColumn* col) {
    TSRO_ASSERT(col);
    // Cells point at their column: move them to the replacement before the
    // old column is deleted.
    ColumnIterator old = FindColumn(col->GetIndex());
    if (old != m_columns.end() && *old != col) {
        for (DataRow* row : m_rows) {
            DataCell* cell = row->GetCell(col->GetIndex());
            // Only cells still pointing at the old column are moved; reaching m_column uses
            // DataTable's friendship.
            if (cell != nullptr && cell->GetColumn() == *old) cell->m_column = col;
        }
    }
    insertSorted(m_columns, m_columnIndex, col);
    // A replaced column keeps its list position, so recording it again stores the same iterator; a
    // new column is recorded here for the first time.
    rememberColumn(col->GetIndex(), m_columnIndex[col->GetIndex()]);
    // Adding a column widens the filled extent even with no data in it, while adding a row does
    // not.
    if (col->GetIndex() + 1 > m_filledColumns) m_filledColumns = col->GetIndex() + 1;
}

}  // namespace data
}  // namespace common
