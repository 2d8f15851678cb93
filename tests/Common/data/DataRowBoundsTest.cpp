#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "Common/data/DataTable.h"
#include "support/AllocationCounter.h"

namespace {

using namespace common::data;

// A row costs the cells it holds: one cell in the last column of 20,000
// rows must not reserve every column before it in each row.
TEST(DataRowBounds, OneCellInTheLastColumnOfManyRows) {
    testsupport::PeakScope peak;
    {
        DataTable t(L"Sheet1");
        for (unsigned r = 0; r < 20000; ++r) (*t.AddRow(r))[16383].SetValue(L"x");
        EXPECT_EQ(16384u, t.getFilledColumnCount());
        EXPECT_EQ(L"x", (*t.FindRow(19999))->getCellValue(16383));
        EXPECT_EQ(nullptr, (*t.FindRow(19999))->GetCell(16382));
    }
    // Rows, list nodes and index entries: well under a kilobyte a row
    // (the slots of every column would be 128 KiB a row).
    EXPECT_LT(peak.bytes(), 20000u * 1024u);
}

// Whatever the order cells come in, each is found in its column and no
// other column has one.
TEST(DataRowBounds, SparseAndDenseCellsAreFoundInAnyOrder) {
    const std::vector<std::vector<unsigned>> orders = {
        {0, 1, 2, 3, 4},                   // left to right
        {16383},                           // only the last column
        {0, 16383, 1, 2, 3},               // one far, then dense
        {5000, 4000, 3000, 2, 1, 0},       // descending
        {100, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25,
         26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50},  // the far cell is reached
        {7, 7, 9000, 9000},                // the same columns twice
    };
    for (const std::vector<unsigned>& order : orders) {
        DataTable t(L"Sheet1");
        DataRow* row = t.AddRow(0);
        std::set<unsigned> placed;
        for (unsigned c : order) {
            if (c % 2 == 0) (*row)[c].SetValue(std::to_wstring(c));
            else row->SetCell(c, new DataCell(row, row->ColumnFor(c), std::to_wstring(c)));
            placed.insert(c);
        }
        const unsigned last = *placed.rbegin();
        for (unsigned c = 0; c <= last + 1; ++c) {
            const DataCell* cell = row->GetCell(c);
            if (placed.count(c) != 0) {
                ASSERT_NE(nullptr, cell) << c;
                EXPECT_EQ(std::to_wstring(c), cell->GetValue());
                EXPECT_EQ(c, cell->GetColumn()->GetIndex());
            } else {
                EXPECT_EQ(nullptr, cell) << c;
            }
        }
    }
}

}  // namespace
