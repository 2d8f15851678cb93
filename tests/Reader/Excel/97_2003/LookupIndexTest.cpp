/*
 * Builds one BIFF8 workbook in memory with BiffBuilder, wraps it in a compound file and reads it
 * with Workbook, then checks the row heights and column widths found through the table's lookups
 * against the order of the records. The sheet holds 3000 rows of four NUMBER cells, so the lookups
 * run over a large table. The reader's stdout is captured and dropped, and the global error state
 * is cleared before the read and after the checks.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Common/CompoundStorage.h"
#include "Common/ExceptionContainer.h"
#include "Reader/Excel/97_2003/Workbook.h"
#include "support/BiffBuilder.h"

namespace {

using testsupport::BiffBuilder;
typedef BiffBuilder::Body Body;

// Row and column descriptions found through their indexes answer as the
// walks did: the last ROW record of a row and the last COLINFO naming a
// column win.
TEST(LookupIndex97, LastRowAndColumnDescriptionsWin) {
    BiffBuilder b;
    b.bof(0x0005);
    for (int i = 0; i < 5; ++i) b.record(0x0031, Body().u16(200).u16(0).u16(8).u16(400).u16(0).u8(0).u8(0).u8(0).u8(0).str8(L"Arial"));
    for (int i = 0; i < 16; ++i) b.record(0x00E0, Body().u16(0).u16(0).u16(0).u8(0x20).u8(0).u8(0).u8(0).u16(0).u16(0).u32(0).u16(0x20C0));
    // The +4 steps over the record header, so this is the offset of the BOUNDSHEET's
    // stream-position field. It is written as 0 and patched once the globals end.
    const std::size_t at = b.size() + 4;
    b.record(0x0085, Body().u32(0).u8(0).u8(0).str8(L"Sheet1"));
    b.eof();
    b.patch32(at, static_cast<std::uint32_t>(b.size()));
    b.bof(0x0010);
    auto row = [&b](unsigned r, unsigned twips) { b.record(0x0208, Body().u16(r).u16(0).u16(3).u16(twips).u32(0).u16(0).u16(0)); };
    row(0, 300);
    row(1, 450);
    row(0, 600);  // row 0 again: the later record counts
    // Filler rows of 240 twips. Heights come back as twips / 15, so row 2999 reads 16.0, row 1
    // reads 450 / 15 = 30.0, and row 0's later 600 reads 40.0.
    for (unsigned r = 2; r < 3000; ++r) row(r, 240);
    auto colinfo = [&b](unsigned first, unsigned last, unsigned width) {
        b.record(0x007D, Body().u16(first).u16(last).u16(width).u16(0).u16(0).u16(0));
    };
    colinfo(0, 255, 512);
    colinfo(1, 2, 2560);
    // Widths come back as units / 256, and where ranges overlap the last record wins. Column 0
    // keeps 512, giving 2.0. Column 1 gets 2560, giving 10.0. Columns 2 and 3 get 1280, giving
    // 5.0.
    colinfo(2, 1000, 1280);
    for (unsigned r = 0; r < 3000; ++r)
        for (unsigned c = 0; c < 4; ++c) b.record(0x0203, Body().u16(r).u16(c).u16(0).f64(r + c));
    b.eof();
    CCompoundStorage storage;
    const BiffBuilder::Bytes file = b.compound();
    ASSERT_TRUE(storage.OpenStorage(file.data(), file.size()));
    common::clearError();
    ::testing::internal::CaptureStdout();
    std::unique_ptr<reader::excel97_2003::Workbook> book(new reader::excel97_2003::Workbook(&storage));
    ::testing::internal::GetCapturedStdout();
    ASSERT_TRUE(book->IsValid());
    ASSERT_EQ(1u, book->sheets().size());
    common::data::DataTable& t = book->sheets()[0]->table();
    EXPECT_DOUBLE_EQ(40.0, (*t.FindRow(0))->GetHeight());
    EXPECT_DOUBLE_EQ(30.0, (*t.FindRow(1))->GetHeight());
    EXPECT_DOUBLE_EQ(16.0, (*t.FindRow(2999))->GetHeight());
    const double widths[4] = {2.0, 10.0, 5.0, 5.0};
    for (unsigned c = 0; c < 4; ++c) EXPECT_DOUBLE_EQ(widths[c], (*t.FindColumn(c))->GetWidth()) << c;
    common::clearError();
}

}  // namespace
