/*
 * Drives Workbook over BIFF streams built byte by byte and checks what it yields: cell texts,
 * fonts, XFs, palette, layout, merged ranges, drawings and controls, document properties, and the
 * errors or warnings that damaged input leaves. Book and the other builder helpers lay out a
 * globals substream, patch each BOUNDSHEET position to where its sheet's BOF lands, and append the
 * sheet records a test passes in. The fixture writes the bytes as a compound file in a temporary
 * directory and constructs the Workbook with stdout captured into log. Around every test it sets
 * an English number locale and clears the global error state.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cwchar>
#include <initializer_list>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "Common/CompoundStorage.h"
#include "Common/ExceptionContainer.h"
#include "Intermediate/src/odf/DocumentPackages.h"
#include "Reader/Excel/97_2003/Workbook.h"
#include "support/BiffBuilder.h"
#include "support/EscherBuilder.h"
#include "support/GraphBuilder.h"
#include "support/PropertySetBuilder.h"
#include "support/TempDir.h"

namespace {

using namespace reader::excel97_2003;
using testsupport::BiffBuilder;
typedef BiffBuilder::Body Body;

// Globals with five fonts, two XFs (General, and a custom "0.0"), the given
// shared strings, then one worksheet whose records the caller writes.
struct Book {
    // The whole stream. Tests may patch it or append to it after construction.
    BiffBuilder b;
    // Offset of the BOUNDSHEET's stream-position field, kept so that a test can rewrite the
    // position later.
    std::size_t sheetPositionAt = 0;

    // Lays out the globals in this order: BOF, the caller's extra globals, five FONTs, format 164
    // "0.0", XF 0 (General), XF 1 (format 164), an optional SST, one BOUNDSHEET and EOF. Then
    // comes a sheet BOF of sheetType, the caller's sheet records and EOF. Extra globals come
    // before the FONTs and XFs, so an XF written there takes index 0 and moves Book's own pair to
    // indexes 1 and 2.
    Book(const std::vector<std::wstring>& sst, const std::function<void(BiffBuilder&)>& globalsExtra,
         const std::function<void(BiffBuilder&)>& sheet, unsigned sheetType = 0x0010) {
        b.bof(0x0005);
        globalsExtra(b);
        for (int i = 0; i < 5; ++i)
            b.record(0x0031, Body().u16(200 + i * 20).u16(i == 1 ? 2 : 0).u16(8).u16(i == 2 ? 700 : 400).u16(0).u8(0).u8(0).u8(0).u8(0).str8(L"Arial"));
        b.record(0x041E, Body().u16(164).str16(L"0.0"));
        // Fill 0x20C0 packs two 7-bit colour indexes: 0x20C0 & 0x7F = 64 and (0x20C0 >> 7) & 0x7F
        // = 65.
        b.record(0x00E0, Body().u16(0).u16(0).u16(0).u8(0x20).u8(0).u8(0).u8(0).u16(0).u16(0).u32(0).u16(0x20C0));
        // XF 1 uses format 164 and the border word 0x1111, which holds a style of 1 in each 4-bit
        // field. The tests read that style back as thin on every side they check.
        b.record(0x00E0, Body().u16(0).u16(164).u16(0).u8(0x20).u8(0).u8(0).u8(0).u16(0x1111).u16(0).u32(0).u16(0x20C0));
        if (!sst.empty()) {
            Body s;
            // The total and unique string counts are both set to the number of strings given.
            s.u32(static_cast<std::uint32_t>(sst.size())).u32(static_cast<std::uint32_t>(sst.size()));
            for (const std::wstring& t : sst) s.str16(t);
            b.record(0x00FC, s);
        }
        // The +4 skips the record header (id and length) and lands on the first u32 of the
        // BOUNDSHEET body, the sheet's stream offset. It stays 0 until the globals' length is
        // known.
        sheetPositionAt = b.size() + 4;
        b.record(0x0085, Body().u32(0).u8(0).u8(0).str8(L"Sheet1"));
        b.eof();
        // After the EOF, the builder's size is exactly the offset where the sheet's BOF will be
        // written.
        b.patch32(sheetPositionAt, static_cast<std::uint32_t>(b.size()));
        b.bof(sheetType);
        sheet(b);
        b.eof();
    }
};

class WorkbookTest : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    // Held as a member because setCurrent is given its address. Expected texts such as "2.3" and
    // "12.34" depend on this locale's decimal point.
    reader::excel_common::NumberLocale english = reader::excel_common::NumberLocale::english();
    void SetUp() override {
        reader::excel_common::NumberLocale::setCurrent(&english);
        common::clearError();
    }
    // Clears the locale pointer before the member it points to is destroyed.
    void TearDown() override {
        reader::excel_common::NumberLocale::setCurrent(nullptr);
        common::clearError();
    }

    // Returns null only when the compound file fails to open. Otherwise a Workbook is returned,
    // valid or not, and whatever the reader printed is left in log so tests can search it for
    // "[warning]".
    std::unique_ptr<Workbook> read(const BiffBuilder& b, const std::wstring& stream = L"Workbook") {
        storage.reset(new CCompoundStorage);
        const std::string path = dir.write("book.xls", b.compound(stream));
        if (!storage->OpenStorage(path.c_str())) return nullptr;
        ::testing::internal::CaptureStdout();
        std::unique_ptr<Workbook> wb(new Workbook(storage.get()));
        log = ::testing::internal::GetCapturedStdout();
        return wb;
    }
    // Owned by the fixture rather than by read, so the pointer handed to the Workbook stays valid
    // after read returns. Each call to read replaces it.
    std::unique_ptr<CCompoundStorage> storage;
    std::string log;
};

TEST_F(WorkbookTest, CellsOfEveryKind) {
    // SST index 0 is "shared one" and index 1 is "shared two". Each record's first two fields give
    // the cell's row and column.
    Book book({L"shared one", L"shared two"}, [](BiffBuilder&) {}, [](BiffBuilder& b) {
        b.record(0x0203, Body().u16(0).u16(0).u16(0).f64(3.5));               // A1 NUMBER General
        b.record(0x0203, Body().u16(0).u16(1).u16(1).f64(2.26));              // B1 NUMBER "0.0"
        // In an RK value, bit 1 marks an integer held in the upper 30 bits and bit 0 divides by
        // 100, so (1234 << 2) | 3 gives 12.34.
        b.record(0x027E, Body().u16(1).u16(0).u16(0).u32((1234u << 2) | 2));  // A2 RK integer
        b.record(0x027E, Body().u16(1).u16(1).u16(0).u32((1234u << 2) | 3));  // B2 RK integer / 100
        b.record(0x00FD, Body().u16(2).u16(0).u16(0).u32(1));                 // A3 LABELSST
        // Index 9, with only two strings in the table, is expected to give empty text rather than
        // a failure.
        b.record(0x00FD, Body().u16(2).u16(1).u16(0).u32(9));                 // B3 beyond the table
        b.record(0x0204, Body().u16(3).u16(0).u16(0).str16(L"flagged"));      // A4 LABEL with flags
        // Both LABELs without a flags byte are expected to read. One has length 4 and 8 bytes of
        // UTF-16; the other has length 3 and 3 bytes of 8-bit text.
        b.record(0x0204, Body().u16(3).u16(1).u16(0).u16(4).u16('w').u16('i').u16('d').u16('e'));  // UTF-16, no flags
        b.record(0x0204, Body().u16(3).u16(2).u16(0).u16(3).u8('a').u8('b').u8('c'));  // 8-bit, no flags
        b.record(0x0203, Body().u16(4).u16(0).u16(0).f64(7));                 // A5, then MULRK over it
        // MULRK over row 4 from column 0: (XF 0, 5) then (XF 1, 6), with last column 1. A5 keeps
        // the earlier NUMBER's "7", and B5 shows 6 through format "0.0" as "6.0".
        b.record(0x00BD, Body().u16(4).u16(0).u16(0).u32((5u << 2) | 2).u16(1).u32((6u << 2) | 2).u16(1));
        b.record(0x0201, Body().u16(5).u16(3).u16(1));                        // D6 BLANK
        // MULBLANK on row 6 from column 0 to column 2, with XFs 0, 1 and 0 in column order.
        b.record(0x00BE, Body().u16(6).u16(0).u16(0).u16(1).u16(0).u16(2));   // A7:C7 MULBLANK
        unsigned char nanBytes[8] = {0, 0, 0, 0, 0, 0, 0xF8, 0x7F};
        // The NaN cell at A8 is expected to show "0".
        b.record(0x0203, Body().u16(7).u16(0).u16(0).raw(BiffBuilder::Bytes(nanBytes, nanBytes + 8)));  // NaN
    });
    std::unique_ptr<Workbook> wb = read(book.b);
    ASSERT_TRUE(wb);
    ASSERT_TRUE(wb->IsValid()) << log;
    ASSERT_EQ(1u, wb->sheets().size());
    ExcelSheet& s = *wb->sheets()[0];
    EXPECT_EQ(L"Sheet1", s.GetName());
    struct Expect {
        unsigned row, col;
        const wchar_t* text;
    };
    // B1 shows 2.26 through format "0.0" as "2.3". B3 is empty because its SST index is out of
    // range.
    const Expect cells[] = {{0, 0, L"3.5"}, {0, 1, L"2.3"}, {1, 0, L"1234"}, {1, 1, L"12.34"}, {2, 0, L"shared two"},
                            {2, 1, L""}, {3, 0, L"flagged"}, {3, 1, L"wide"}, {3, 2, L"abc"}, {4, 0, L"7"},
                            {4, 1, L"6.0"}, {5, 3, L""}, {7, 0, L"0"}};
    for (const Expect& e : cells) EXPECT_EQ(e.text, s.getCellValue(e.row, e.col)) << e.row << "," << e.col;
    // A MULRK over a NUMBER keeps the NUMBER's text; blanks keep their styles.
    common::data::DataRow* row5 = *s.table().FindRow(5);
    // D6's BLANK record carried XF 1.
    EXPECT_EQ(1u, row5->GetCell(3)->GetIndexXFormat());
    common::data::DataRow* row6 = *s.table().FindRow(6);
    EXPECT_EQ(1u, row6->GetCell(1)->GetIndexXFormat());
    // Columns 1 and 2 of row 6 keep their own MULBLANK XFs (1, then 0) and no text.
    EXPECT_EQ(0u, row6->GetCell(2)->GetIndexXFormat());
    EXPECT_TRUE(row6->GetCell(2)->GetValue().empty());
    // Shared strings are fetched when read.
    common::data::DataCell* sst = (*s.table().FindRow(2))->GetCell(0);
    EXPECT_TRUE(sst->is_that_type("reader__excel97_2003__RefCell"));
    EXPECT_FALSE(sst->IsStoredValue());
    // Rows 0 through 7 each hold at least one cell, including the blank-only rows 5 and 6, so
    // eight rows count as filled.
    EXPECT_EQ(8u, s.table().getFilledRowCount());
}

TEST_F(WorkbookTest, GlobalsFontsFormatsPalette) {
    Book book({}, [](BiffBuilder& b) {
        // PALETTE with two entries, each R, G, B and an unused byte. Custom entries start at index
        // 8, so (1, 2, 3) is index 8 and (AA, BB, CC) is index 9.
        Body pal;
        pal.u16(2).u8(1).u8(2).u8(3).u8(0).u8(0xAA).u8(0xBB).u8(0xCC).u8(0);
        b.record(0x0092, pal);
        b.record(0x041E, Body().u16(14).str16(L"yyyy"));  // the workbook's own definition of a built-in id
    }, [](BiffBuilder& b) { b.record(0x0203, Body().u16(0).u16(0).u16(1).f64(1)); });
    std::unique_ptr<Workbook> wb = read(book.b);
    ASSERT_TRUE(wb && wb->IsValid()) << log;
    // Five FONT records: the list holds six, a copy of the fourth inserted at 4.
    ASSERT_EQ(6u, wb->fonts().size());
    // Heights run 200, 220, 240, 260, 260, 280. The copy at index 4 repeats font 3, and the last
    // FONT (280) lands at index 5.
    EXPECT_EQ(wb->fonts()[3].height, wb->fonts()[4].height);
    EXPECT_EQ(280u, wb->fonts()[5].height);
    EXPECT_EQ(700u, wb->fonts()[2].weight);
    // Index 10 lies past the two custom entries and falls back to 0xFF0000. Index 66 is out of
    // range and gives 0xFFFFFFFF. Black is found at index 0.
    EXPECT_EQ(0x010203u, wb->GetColorPaletteByIndex(8));
    EXPECT_EQ(0xAABBCCu, wb->GetColorPaletteByIndex(9));
    EXPECT_EQ(0xFF0000u, wb->GetColorPaletteByIndex(10));
    EXPECT_EQ(0xFFFFFFFFu, wb->GetColorPaletteByIndex(66));
    EXPECT_EQ(0, wb->FindColorIndexInPalette(0x000000));
    // The workbook's definition replaces the built-in one.
    EXPECT_EQ(L"yyyy", wb->GetFormatByIndex(14)->GetCode());
    // Only the two XF records become XFs. XF 1's border word 0x1111 yields style 1 at indexes 0
    // and 3.
    ASSERT_EQ(2u, wb->xfs().size());
    EXPECT_EQ(1u, wb->xfs()[1].borderStyle[0]);
    EXPECT_EQ(1u, wb->xfs()[1].borderStyle[3]);
}

TEST_F(WorkbookTest, SharedStringsAcrossContinue) {
    // A 300-character UTF-16 string whose second half continues in 8-bit form.
    std::wstring longText;
    for (int i = 0; i < 300; ++i) longText.push_back(static_cast<wchar_t>('a' + i % 26));
    BiffBuilder b;
    b.bof(0x0005);
    Body sst;
    // SST counts of 2, then a 300-character string with flags 1 (UTF-16). Only its first 100
    // characters fit in the SST record.
    sst.u32(2).u32(2).u16(300).u8(1);
    for (int i = 0; i < 100; ++i) sst.u16(static_cast<unsigned>(longText[i]));
    b.record(0x00FC, sst);
    Body cont;
    cont.u8(0);  // the continuation's own flags: 8-bit
    for (int i = 100; i < 300; ++i) cont.u8(static_cast<unsigned>(longText[i]));
    // The second string follows the first string's remaining 200 bytes inside the same CONTINUE.
    cont.str16(L"next");
    b.record(0x003C, cont);
    const std::size_t at = b.size() + 4;
    b.record(0x0085, Body().u32(0).u8(0).u8(0).str8(L"S"));
    b.eof();
    b.patch32(at, static_cast<std::uint32_t>(b.size()));
    b.bof(0x0010);
    b.record(0x00FD, Body().u16(0).u16(0).u16(0).u32(0));
    b.record(0x00FD, Body().u16(0).u16(1).u16(0).u32(1));
    b.eof();
    std::unique_ptr<Workbook> wb = read(b);
    ASSERT_TRUE(wb && wb->IsValid()) << log;
    std::wstring text;
    ASSERT_TRUE(wb->GetStringFromTable(0, text));
    EXPECT_EQ(longText, text);
    EXPECT_EQ(L"next", wb->sheets()[0]->getCellValue(0, 1));
    // Only indexes 0 and 1 exist, so index 2 reports false.
    EXPECT_FALSE(wb->GetStringFromTable(2, text));
}

TEST_F(WorkbookTest, MergedRangesAndLayout) {
    Book book({}, [](BiffBuilder&) {}, [](BiffBuilder& b) {
        b.record(0x0225, Body().u16(0).u16(300));                     // default row height 20 px
        b.record(0x0055, Body().u16(10));                             // default column width 10
        // COLINFO for columns 1 to 2 with width 20 * 256. Widths read back in units of 1/256
        // character, giving 20.0.
        b.record(0x007D, Body().u16(1).u16(2).u16(20 * 256).u16(0).u16(0));
        // ROW for row 1: 450 twips, read as 30.0 (twips / 15), with flags 0x80 and XF 1, which
        // becomes the row's style index.
        b.record(0x0208, Body().u16(1).u16(0).u16(3).u16(450).u32(0).u16(0x80).u16(1));
        b.record(0x023E, Body().u16(0));                              // no gridlines
        b.record(0x0014, Body().str16(L"&CHeader"));
        b.record(0x0203, Body().u16(0).u16(0).u16(0).f64(1));
        b.record(0x00E5, Body().u16(1).u16(0).u16(2).u16(0).u16(2));  // A1:C3
        b.record(0x00E5, Body().u16(1).u16(5).u16(6).u16(5).u16(6));  // a second record: ignored
        // A range covering rows and columns 0 to 0xFFFF. The single expected range, ending at row
        // 2, shows that this record, like the second one, is not kept.
        b.record(0x00E5, Body().u16(1).u16(0).u16(0xFFFF).u16(0).u16(0xFFFF));
    });
    std::unique_ptr<Workbook> wb = read(book.b);
    ASSERT_TRUE(wb && wb->IsValid()) << log;
    ExcelSheet& s = *wb->sheets()[0];
    ASSERT_EQ(1u, s.mergedRanges().size());
    EXPECT_EQ(2u, s.mergedRanges()[0].GetRowEnd());
    // Merging A1:C3 makes rows and columns 0 to 2 exist in the table, even though only A1 holds a
    // cell.
    for (unsigned r = 0; r < 3; ++r) EXPECT_NE(s.table().EndRow(), s.table().FindRow(r)) << r;
    for (unsigned c = 0; c < 3; ++c) EXPECT_NE(s.table().EndColumn(), s.table().FindColumn(c)) << c;
    EXPECT_DOUBLE_EQ(30.0, (*s.table().FindRow(1))->GetHeight());
    EXPECT_EQ(1u, (*s.table().FindRow(1))->GetStyleIndex());
    // Row 2 has no ROW record and takes the default of 300 twips, which is 20.0. Column 0 likewise
    // takes the default width of 10.
    EXPECT_DOUBLE_EQ(20.0, (*s.table().FindRow(2))->GetHeight());
    EXPECT_DOUBLE_EQ(20.0, (*s.table().FindColumn(1))->GetWidth());
    EXPECT_DOUBLE_EQ(10.0, (*s.table().FindColumn(0))->GetWidth());
    EXPECT_FALSE(s.GetGridLines());
    EXPECT_EQ(L"&CHeader", s.GetHeaderText());
}

TEST_F(WorkbookTest, EncryptionAndDamage) {
    struct Case {
        const char* what;
        std::function<void(BiffBuilder&)> globals;
        eExceptionType kind;
        const char* message;
    };
    // Each case pairs the globals it writes with the error type and message the reader must leave
    // in g_my_ex.
    const Case cases[] = {
        {"FILEPASS", [](BiffBuilder& b) { b.record(0x002F, Body().u16(0).u16(0x1234).u16(0x5678)); }, eEx_ReaderEncrypted,
         "Encrypted Spreadsheet"},
        {"record past the end", [](BiffBuilder& b) { b.record(0x0042, Body().u16(1252)); b.record(0x0042, Body()); },
         eEx_ExcelReaderException, "Small string"},
    };
    for (const Case& c : cases) {
        common::clearError();
        BiffBuilder b;
        b.bof(0x0005);
        c.globals(b);
        // This case needs a record header that overstates its length, which BiffBuilder does not
        // write. So the stream is rebuilt here and the bad header is appended as raw bytes.
        if (std::string(c.what) == "record past the end") {
            // A header that claims more than the stream holds, as the last bytes.
            BiffBuilder::Bytes bytes = b.bytes();
            b = BiffBuilder();
            // BOF of a BIFF8 (0x0600) globals substream (type 5).
            b.record(0x0809, Body().u16(0x0600).u16(5).u32(0).u32(0).u32(0));
            b.record(0x0042, Body().u16(1252));
            // These bytes go after the CONTINUE as the stream's last bytes, so nothing follows
            // this header.
            BiffBuilder::Bytes tail = {0x42, 0x00, 0xFF, 0x7F};
            b.record(0x003C, BiffBuilder::Bytes());  // harmless
            std::unique_ptr<Workbook> wb;
            storage.reset(new CCompoundStorage);
            BiffBuilder::Bytes stream = b.bytes();
            stream.insert(stream.end(), tail.begin(), tail.end());
            // The raw stream goes into CfbBuilder directly, because read() takes a BiffBuilder and
            // would lose the appended tail.
            testsupport::CfbBuilder cfb;
            cfb.addStream(L"Workbook", stream);
            ASSERT_TRUE(storage->OpenStorage(dir.write("short.xls", cfb.build()).c_str()));
            ::testing::internal::CaptureStdout();
            wb.reset(new Workbook(storage.get()));
            ::testing::internal::GetCapturedStdout();
        } else {
            b.eof();
            std::unique_ptr<Workbook> wb = read(b);
        }
        // g_my_ex is global: construction leaves its error there, and the loop clears it before
        // each case.
        EXPECT_EQ(c.kind, g_my_ex.type()) << c.what;
        EXPECT_STREQ(c.message, g_my_ex.message()) << c.what;
    }
}

TEST_F(WorkbookTest, BookStreamAndMissingStream) {
    Book book({}, [](BiffBuilder&) {}, [](BiffBuilder& b) { b.record(0x0203, Body().u16(0).u16(0).u16(0).f64(42)); });
    // "Book" is accepted as the stream name as well as "Workbook".
    std::unique_ptr<Workbook> wb = read(book.b, L"Book");
    ASSERT_TRUE(wb && wb->IsValid()) << log;
    EXPECT_EQ(L"42", wb->sheets()[0]->getCellValue(0, 0));

    // With neither name present, construction leaves a stringstream failure with the message
    // checked below.
    read(book.b, L"Other");
    EXPECT_EQ(eEx_StringstreamFailure, g_my_ex.type());
    EXPECT_STREQ("Workbook stream is absent.", g_my_ex.message());
}

TEST_F(WorkbookTest, StreamNamesInOtherLetterCases) {
    Book book({}, [](BiffBuilder&) {}, [](BiffBuilder& b) { b.record(0x0203, Body().u16(0).u16(0).u16(0).f64(42)); });
    // Stream names are matched without regard to letter case.
    for (const wchar_t* name : {L"WORKBOOK", L"workbook", L"BOOK", L"bOoK"}) {
        common::clearError();
        std::unique_ptr<Workbook> wb = read(book.b, name);
        ASSERT_TRUE(wb && wb->IsValid()) << log;
        EXPECT_EQ(L"42", wb->sheets()[0]->getCellValue(0, 0));
    }
}

// A graph saved as a workbook lists no sheet: its chart, with its
// datasheet's data, is the one sheet shown.
TEST_F(WorkbookTest, GraphSavedAsAWorkbookShowsItsChart) {
    testsupport::Graph g;
    // Headings are written with one-byte lengths: columns Dawn and Dusk, row Percent, and the
    // values 0.5 and 80.5.
    g.label(0, 1, "Dawn", true).label(0, 2, "Dusk", true).label(1, 0, "Percent", true).number(1, 1, 0.5).number(1, 2, 80.5);
    // Plotting by rows, with a series named after the row heading, makes that row one series and
    // the column headings its categories.
    g.plotBy(true).series(1, L"Percent").bars();
    // An EOF is appended to the graph's builder before it is stored as the Book stream.
    g.b.eof();
    std::unique_ptr<Workbook> wb = read(g.b, L"Book");
    ASSERT_TRUE(wb && wb->IsValid()) << log;
    ASSERT_EQ(1u, wb->sheets().size());
    const ExcelSheet& sheet = *wb->sheets()[0];
    EXPECT_TRUE(sheet.isChartSheet());
    ASSERT_EQ(1u, sheet.charts().size());
    const CHART_INFO& chart = *sheet.charts()[0];
    EXPECT_EQ((std::vector<std::wstring>{L"Dawn", L"Dusk"}), chart.categories);
    ASSERT_EQ(1u, chart.series.size());
    EXPECT_EQ(L"Percent", chart.series[0].name);
    EXPECT_EQ((std::vector<float>{0.5f, 80.5f}), chart.series[0].values);
}

TEST_F(WorkbookTest, SheetPositionThatHoldsNoBof) {
    // The listed position is off by two: the sheet that follows the globals is read.
    Book book({}, [](BiffBuilder&) {}, [](BiffBuilder& b) { b.record(0x0203, Body().u16(0).u16(0).u16(0).f64(9)); });
    BiffBuilder::Bytes bytes = book.b.bytes();
    // Reads the two low bytes of the stored position, which are enough here, and writes it back
    // minus 2. If the sheet starts at offset N, the position becomes N − 2, two bytes into the
    // globals' EOF record instead of at the sheet's BOF.
    book.b.patch32(book.sheetPositionAt, static_cast<std::uint32_t>(bytes[book.sheetPositionAt] | (bytes[book.sheetPositionAt + 1] << 8)) - 2);
    std::unique_ptr<Workbook> wb = read(book.b);
    ASSERT_TRUE(wb && wb->IsValid()) << log;
    EXPECT_EQ(L"9", wb->sheets()[0]->getCellValue(0, 0));
}

TEST_F(WorkbookTest, HyperlinksAndContinuations) {
    Book book({}, [](BiffBuilder&) {}, [](BiffBuilder& b) {
        Body link;
        // HLINK for the single cell at row 1, column 2 (first and last row 1, first and last
        // column 2), followed by 20 zero bytes and option flags 0x17.
        link.u16(1).u16(1).u16(2).u16(2).raw(BiffBuilder::Bytes(20, 0)).u32(0x17);
        link.u32(3).u16('h').u16('i').u16(0);  // description with its NUL counted
        link.raw(BiffBuilder::Bytes(20, 0));
        // The address as UTF-16 ending in a NUL, after 20 more zero bytes.
        for (wchar_t c : std::wstring(L"http://example.com/")) link.u16(static_cast<unsigned>(c));
        link.u16(0);
        b.record(0x01B8, link);
        // A TXO with three CONTINUE records: the third is an unknown record.
        b.record(0x01B6, Body().u16(0).u16(0).raw(BiffBuilder::Bytes(6, 0)).u16(3).u16(16).u32(0));
        // The first CONTINUE holds a flags byte of 0 and the 8-bit text "abc", which matches the
        // TXO's length of 3.
        b.record(0x003C, Body().u8(0).u8('a').u8('b').u8('c'));
        // The second CONTINUE holds the 16 bytes of formatting runs that the TXO announced.
        b.record(0x003C, Body().u16(0).u16(0).u32(0).u16(3).u16(0).u32(0));
        b.record(0x003C, Body().u8(0));
        // A cell after the chain must still read, which shows the extra CONTINUE does not derail
        // the rest of the sheet.
        b.record(0x0203, Body().u16(0).u16(0).u16(0).f64(5));
    });
    std::unique_ptr<Workbook> wb = read(book.b);
    ASSERT_TRUE(wb && wb->IsValid()) << log;
    ExcelSheet& s = *wb->sheets()[0];
    ASSERT_EQ(1u, s.hyperlinks().size());
    EXPECT_EQ(L"hi", s.hyperlinks()[0].title);
    EXPECT_EQ(L"http://example.com/", s.hyperlinks()[0].address);
    // The link is also attached to the cell it covers.
    EXPECT_EQ(L"http://example.com/", (*s.table().FindRow(1))->GetCell(2)->GetHyperlink());
    EXPECT_EQ(L"5", s.getCellValue(0, 0));
}

// One RK value and the double it must decode to.
struct RKCase {
    std::uint32_t rk;
    double value;
};

class RKTest : public ::testing::TestWithParam<RKCase> {};

TEST_P(RKTest, Decodes) { EXPECT_DOUBLE_EQ(GetParam().value, DecodeRK(GetParam().rk)); }

// Worked values: (1234 << 2) | 2 is the integer 1234, and | 3 divides it by 100. 0xFFFFFFFE has
// the integer bit set and -1 in its signed upper 30 bits. 0x3FF00000 is the top 32 bits of the
// double 1.0, and with bit 0 set (0x3FF00001) it becomes 1.0 / 100. 0x405EC000 is the top 32 bits
// of 123.0.
INSTANTIATE_TEST_SUITE_P(Values, RKTest,
                         ::testing::Values(RKCase{(1234u << 2) | 2, 1234}, RKCase{(1234u << 2) | 3, 12.34},
                                           RKCase{0xFFFFFFFEu, -1}, RKCase{0x3FF00000u, 1.0},
                                           RKCase{0x3FF00001u, 0.01}, RKCase{0x405EC000u, 123.0}));

}  // namespace

namespace {

using testsupport::Records;

// An 18-byte client anchor: a flags word, then column, offset, row and offset for the top-left
// corner and again for the bottom-right corner. All offsets are 0.
BiffBuilder::Bytes anchor18(unsigned col1, unsigned row1, unsigned col2, unsigned row2) {
    return Records().u16(0).u16(col1).u16(0).u16(row1).u16(0).u16(col2).u16(0).u16(row2).u16(0).bytes;
}

// OBJ body: a common-data subrecord (0x15, 18 bytes) holding the object type, id, zero flags and
// 12 reserved bytes, then an end subrecord. The test pairs type 8 with pictures, 7 with the button
// and 11 with the check box.
BiffBuilder::Bytes objRecord(unsigned type, unsigned id) {
    return Body().u16(0x15).u16(18).u16(type).u16(id).u16(0).raw(BiffBuilder::Bytes(12, 0)).u16(0).u16(0).b;
}

TEST_F(WorkbookTest, PicturesAndControlsFromDrawings) {
    const BiffBuilder::Bytes png = {0x89, 'P', 'N', 'G', 9, 9};
    // The drawing group, its picture store split over two records.
    Records blip;
    // Blip body: a 16-byte id, a tag byte, then the PNG bytes.
    blip.raw(testsupport::repeat(16, 1)).u8(0xFF).raw(png);
    Records fbse;
    // FBSE header for that blip, followed by the blip record itself.
    fbse.u8(6).u8(6).raw(testsupport::repeat(16, 2)).u16(0xFF).u32(25).u32(1).u32(0).u8(0).u8(0).u8(0).u8(0);
    fbse.record(0, 0x6E0, 0xF01E, blip.bytes);
    Records group;
    // The drawing-group container, holding a blip store with the one FBSE.
    group.container(0xF000, 0).container(0xF001, 0).record(2, 6, 0xF007, fbse.bytes);
    // The group's bytes are cut at byte 20, so they span two MSODRAWINGGROUP records that the
    // reader has to join.
    const BiffBuilder::Bytes first(group.bytes.begin(), group.bytes.begin() + 20);
    const BiffBuilder::Bytes second(group.bytes.begin() + 20, group.bytes.end());

    // A sheet drawing: the group shape, a picture at row 1200, a button at row 1200,
    // a picture and a check box in range.
    Records dg;
    dg.container(0xF002, 0).container(0xF003, 0);
    // The group shape comes first: a container with the group's own coordinates.
    dg.container(0xF004, 0).record(1, 0, 0xF009, Records().u32(0).u32(0).u32(0).u32(0).bytes);
    // Text properties (description 0x0381, name 0x0380) as UTF-16 with their NUL.
    auto shape = [&dg](unsigned type, unsigned row, bool picture, bool text,
                       const std::vector<std::pair<unsigned, std::wstring>>& texts = {}) {
        dg.container(0xF004, 0).record(2, type, 0xF00A, Records().u32(1024 + row).u32(0xA00).bytes);
        Records table, extra;
        table.u16(0x4104).u32(1);
        for (const auto& t : texts) {
            // A complex property sets flag 0x8000 on the id, and its size is (characters + 1) * 2
            // bytes. The characters themselves are appended after the table.
            table.u16(0x8000 | t.first).u32(static_cast<std::uint32_t>(t.second.size() + 1) * 2);
            for (wchar_t c : t.second) extra.u16(static_cast<unsigned>(c));
            extra.u16(0);
        }
        table.raw(extra.bytes);
        // The record instance is the property count: the picture index plus one per text.
        if (picture) dg.record(3, static_cast<unsigned>(1 + texts.size()), 0xF00B, table.bytes);
        dg.record(0, 0, 0xF010, anchor18(1, row, 3, row + 2));
        dg.record(0, 0, 0xF011, BiffBuilder::Bytes());
        if (text) dg.record(0, 0, 0xF00D, BiffBuilder::Bytes());
    };
    // Shapes in order: a picture at row 1200, a button at 1200, a picture at row 4 with a name and
    // a description, and a check box at row 6.
    shape(75, 1200, true, false, {{0x0380, L"Picture 1"}});
    shape(201, 1200, false, true);
    shape(75, 4, true, false, {{0x0380, L"Picture 2"}, {0x0381, L"Company logo"}});
    shape(201, 6, false, true);

    Book book({}, [&](BiffBuilder& b) {
        b.record(0x00EB, first);
        b.record(0x00EB, second);  // a repeated MSODRAWINGGROUP continues the first
    }, [&](BiffBuilder& b) {
        b.record(0x00EC, dg.bytes);
        // One OBJ per shape in shape order, ids 1 to 4. Each control's TXO and text CONTINUE
        // follow its OBJ.
        b.record(0x005D, objRecord(8, 1));
        b.record(0x005D, objRecord(7, 2));
        b.record(0x01B6, Body().u16(0).u16(0).raw(BiffBuilder::Bytes(6, 0)).u16(4).u16(0).u32(0));
        b.record(0x003C, Body().u8(0).u8('n').u8('o').u8('p').u8('e'));
        b.record(0x005D, objRecord(8, 3));
        b.record(0x005D, objRecord(11, 4));
        b.record(0x01B6, Body().u16(0).u16(0).raw(BiffBuilder::Bytes(6, 0)).u16(5).u16(0).u32(0));
        b.record(0x003C, Body().u8(0).u8('c').u8('h').u8('e').u8('c').u8('k'));
        b.record(0x0203, Body().u16(0).u16(0).u16(0).f64(1));
    });
    std::unique_ptr<Workbook> wb = read(book.b);
    ASSERT_TRUE(wb && wb->IsValid()) << log;
    // Blips are numbered from 1, so index 1 is the only stored picture.
    ASSERT_NE(nullptr, wb->GetBlipImage(1));
    EXPECT_EQ(png, wb->GetBlipImage(1)->bytes);
    ExcelSheet& s = *wb->sheets()[0];
    // Objects at row 1200 keep their place.
    ASSERT_EQ(2u, s.images().size());
    EXPECT_EQ(1200u, s.images()[0]->GetTop());
    // Pictures keep shape order, with the one at row 1200 first.
    EXPECT_EQ(4u, s.images()[1]->GetTop());
    // The description is the alt text; without one, the name.
    EXPECT_EQ(L"Picture 1", s.images()[0]->GetDescription());
    EXPECT_EQ(L"Company logo", s.images()[1]->GetDescription());
    ASSERT_EQ(1u, s.buttons().size());
    EXPECT_EQ(L"nope", s.buttons()[0]->GetText());
    ASSERT_EQ(1u, s.checkBoxes().size());
    EXPECT_EQ(L"check", s.checkBoxes()[0]->GetText());
    // The check box's rows exist for the writer.
    EXPECT_NE(s.table().EndRow(), s.table().FindRow(8));
}

}  // namespace

namespace {

TEST_F(WorkbookTest, ModelAdapters) {
    // One shared string "x", placed at row 3, column 2 with XF 1, and a merge of A1:B2.
    Book book({L"x"}, [](BiffBuilder&) {}, [](BiffBuilder& b) {
        b.record(0x00FD, Body().u16(3).u16(2).u16(1).u32(0));
        b.record(0x00E5, Body().u16(1).u16(0).u16(1).u16(0).u16(1));
    });
    std::unique_ptr<Workbook> wb = read(book.b);
    ASSERT_TRUE(wb && wb->IsValid()) << log;
    intermediate::odf::DocumentPackages package(std::move(wb));
    EXPECT_EQ(L"TSRO", package.GetGenerator());
    // Six faces: the five FONTs plus the copy inserted at index 4.
    EXPECT_EQ(6u, package.GetFontFaceCount());
    EXPECT_EQ(package.GetFontFaceAt(0), package.GetDefaultFont());
    EXPECT_EQ(10u, package.GetFontFaceAt(0)->GetHeight());   // 200 twips
    EXPECT_EQ(1u, package.GetFontFaceAt(1)->GetStyleText());  // italic
    EXPECT_EQ(L"Arial", package.GetFontFaceAt(1)->GetName());
    EXPECT_EQ(nullptr, package.GetFontFaceAt(99));
    ASSERT_EQ(2u, package.GetStyleCount());
    intermediate::common::IStyle* style = package.GetStyleAt(1);
    // Style 1 is XF 1: format 164 and the 0x1111 border word, whose left style reads as thin.
    EXPECT_EQ(164u, style->GetIndexFormat());
    EXPECT_EQ(intermediate::common::eBorderThin, style->GetLeftBorderType());
    // Fill 0x20C0: pattern colour 64, pattern background 65.
    EXPECT_EQ(0xFFFFFFu, style->GetBackColor());
    EXPECT_EQ(0x000000u, style->GetForeColor());
    style->SetRightBorderColor(0xFF0000);
    EXPECT_EQ(0xFF0000u, style->GetRightBorderColor());
    // A palette index beyond every entry gives 0xFFFFFFFF.
    EXPECT_EQ(0xFFFFFFFFu, package.GetColorFromPalette(200));
    ASSERT_EQ(1u, package.GetTableCount());
    intermediate::common::ITable* table = *package.BeginTable();
    EXPECT_EQ(L"Sheet1", table->GetName());
    // Row 3 exists because of its cell. Row 9 was never written, so it is absent.
    EXPECT_NE(table->EndRow(), table->GetRowIterAt(3));
    EXPECT_EQ(table->EndRow(), table->GetRowIterAt(9));
    EXPECT_EQ(L"x", (*table->GetRowIterAt(3))->getCellValue(2));
    ASSERT_EQ(1u, table->GetMergeCellCount());
    EXPECT_EQ(1u, (*table)[0]->GetColumnEnd());
    // Merge index 1 lies past the only range and gives null.
    EXPECT_EQ(nullptr, (*table)[1]);
    // No WINDOW2 record is written, so gridlines stay on.
    EXPECT_TRUE(table->GetGridLines());
    // No summary stream is present, and the creation date is expected to have a day of 1.
    EXPECT_EQ(1, package.GetCreationDate().tm_mday);
}

}  // namespace

namespace {

TEST_F(WorkbookTest, OlderFormulaWithItsString) {
    struct Case {
        const char* what;
        bool withString;
        eExceptionType kind;
    };
    // Both cases expect eExUnknown in g_my_ex: a FORMULA without its STRING does not fail the
    // workbook.
    for (const Case& c : {Case{"followed by STRING", true, eExUnknown}, Case{"without STRING", false, eExUnknown}}) {
        common::clearError();
        Book book({}, [](BiffBuilder&) {}, [&c](BiffBuilder& b) {
            // A FORMULA with the older id 0x0406 for A1, holding an 8-byte zero result and no
            // formula bytes.
            b.record(0x0406, Body().u16(0).u16(0).u16(0).u32(0).u32(0).u16(0));
            if (c.withString) b.record(0x0207, Body().str16(L"computed"));
            b.record(0x0203, Body().u16(1).u16(0).u16(0).f64(2));
        });
        std::unique_ptr<Workbook> wb = read(book.b);
        EXPECT_EQ(c.kind, g_my_ex.type()) << c.what;
        if (c.withString) {
            ASSERT_TRUE(wb && wb->IsValid()) << log;
            EXPECT_EQ(L"computed", wb->sheets()[0]->getCellValue(0, 0));
            EXPECT_EQ(L"2", wb->sheets()[0]->getCellValue(1, 0));
        } else {
            // The missing result costs that cell's text only.
            ASSERT_TRUE(wb && wb->IsValid()) << log;
            EXPECT_EQ(L"", wb->sheets()[0]->getCellValue(0, 0));
            EXPECT_EQ(L"2", wb->sheets()[0]->getCellValue(1, 0));
            // The lost result is reported as a warning in the captured output.
            EXPECT_NE(std::string::npos, log.find("[warning]")) << log;
        }
    }
}

TEST_F(WorkbookTest, StringFormulaResultAfterSharedFormula) {
    // The STRING after a SHRFMLA is the result of the FORMULA before it; the
    // other cells of the shared range keep their own results.
    Book book({}, [](BiffBuilder&) {}, [](BiffBuilder& b) {
        // Result bytes with a first byte of 0 and ending in 0xFFFF mark a string result held in
        // the following STRING record.
        const BiffBuilder::Bytes stringResult = {0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
        b.record(0x0006, Body().u16(0).u16(0).u16(0).raw(stringResult).u16(0).u32(0).u16(0));
        // SHRFMLA over rows 0 to 1 of column 0, placed between the FORMULA and its STRING.
        b.record(0x04BC, Body().u16(0).u16(1).u8(0).u8(0).u16(0).u16(0));
        b.record(0x0207, Body().str16(L"first"));
        // A2's FORMULA carries the number 7 directly.
        b.record(0x0006, Body().u16(1).u16(0).u16(0).f64(7).u16(0).u32(0).u16(0));
    });
    std::unique_ptr<Workbook> wb = read(book.b);
    ASSERT_TRUE(wb && wb->IsValid()) << log;
    EXPECT_EQ(L"first", wb->sheets()[0]->getCellValue(0, 0));
    EXPECT_EQ(L"7", wb->sheets()[0]->getCellValue(1, 0));
}

TEST_F(WorkbookTest, MacroSheetsShowTheirCellsModulesNothing) {
    struct Case {
        unsigned type;
        const wchar_t* shown;
    };
    // Sheet type 0x0040 shows its cells; type 0x0006 shows none of them.
    for (const Case& c : {Case{0x0040, L"Auto_Open"}, Case{0x0006, L""}}) {
        Book book({}, [](BiffBuilder&) {}, [](BiffBuilder& b) { b.record(0x0204, Body().u16(0).u16(0).u16(0).str16(L"Auto_Open")); },
                  c.type);
        std::unique_ptr<Workbook> wb = read(book.b);
        ASSERT_TRUE(wb && wb->IsValid()) << log;
        ASSERT_EQ(1u, wb->sheets().size());
        EXPECT_EQ(c.shown, wb->sheets()[0]->getCellValue(0, 0)) << c.type;
    }
}

TEST_F(WorkbookTest, DateSystemOf1904ReachesBuiltInFormats) {
    // Serial 1 is 1904-01-02 in the 1904 system, 1900-01-01 otherwise.
    for (const bool date1904 : {false, true}) {
        // The extra globals come before Book's own XFs, so this XF becomes index 0, the one the
        // cell uses.
        Book book({}, [date1904](BiffBuilder& b) {
            // DATEMODE: a value of 1 selects the 1904 system.
            b.record(0x0022, Body().u16(date1904 ? 1 : 0));
            // XF 0: the built-in format 15 (d-mmm-yy).
            b.record(0x00E0, Body().u16(0).u16(15).u16(0).u8(0x20).u8(0).u8(0).u8(0).u16(0).u16(0).u32(0).u16(0x20C0));
        }, [](BiffBuilder& b) { b.record(0x0203, Body().u16(0).u16(0).u16(0).f64(1)); });
        std::unique_ptr<Workbook> wb = read(book.b);
        ASSERT_TRUE(wb && wb->IsValid()) << log;
        EXPECT_EQ(date1904 ? L"2-Jan-04" : L"1-Jan-00", wb->sheets()[0]->getCellValue(0, 0));
    }
}

TEST_F(WorkbookTest, BooleansAndErrorsShowTheirText) {
    // Constants (BOOLERR) and formula results alike.
    Book book({}, [](BiffBuilder&) {}, [](BiffBuilder& b) {
        // BOOLERR holds a value byte, then a type byte: 0 for a boolean (value 1 is TRUE, 0 is
        // FALSE) and 1 for an error code.
        b.record(0x0205, Body().u16(0).u16(0).u16(0).u8(1).u8(0));
        b.record(0x0205, Body().u16(0).u16(1).u16(0).u8(0).u8(0));
        // Error 0x07 shows #DIV/0!, and the unknown code 0x99 shows #N/A.
        b.record(0x0205, Body().u16(0).u16(2).u16(0).u8(0x07).u8(1));
        b.record(0x0205, Body().u16(0).u16(3).u16(0).u8(0x99).u8(1));
        // In the formula result bytes, a first byte of 2 marks an error whose code is the third
        // byte (0x17 gives #REF!, 0x2A gives #N/A), and a first byte of 1 marks a boolean. The
        // 0xFFFF ending keeps these from reading as numbers.
        const BiffBuilder::Bytes refError = {2, 0, 0x17, 0, 0, 0, 0xFF, 0xFF};
        b.record(0x0006, Body().u16(1).u16(0).u16(0).raw(refError).u16(0).u32(0).u16(0));
        const BiffBuilder::Bytes naError = {2, 0, 0x2A, 0, 0, 0, 0xFF, 0xFF};
        b.record(0x0006, Body().u16(1).u16(1).u16(0).raw(naError).u16(0).u32(0).u16(0));
        const BiffBuilder::Bytes boolTrue = {1, 0, 1, 0, 0, 0, 0xFF, 0xFF};
        b.record(0x0006, Body().u16(1).u16(2).u16(0).raw(boolTrue).u16(0).u32(0).u16(0));
    });
    std::unique_ptr<Workbook> wb = read(book.b);
    ASSERT_TRUE(wb && wb->IsValid()) << log;
    const struct {
        unsigned row, column;
        const wchar_t* shown;
    } cases[] = {{0, 0, L"TRUE"}, {0, 1, L"FALSE"}, {0, 2, L"#DIV/0!"}, {0, 3, L"#N/A"},
                 {1, 0, L"#REF!"}, {1, 1, L"#N/A"}, {1, 2, L"TRUE"}};
    for (const auto& c : cases) EXPECT_EQ(c.shown, wb->sheets()[0]->getCellValue(c.row, c.column)) << c.row << "," << c.column;
}

}  // namespace

namespace {

TEST_F(WorkbookTest, ListSourceRangeFromItsFormula) {
    Records dg;
    dg.container(0xF002, 0).container(0xF003, 0);
    dg.container(0xF004, 0).record(1, 0, 0xF009, Records().u32(0).u32(0).u32(0).u32(0).bytes);
    // One host-control shape (type 201, id 1025), anchored over A1:B2.
    dg.container(0xF004, 0).record(2, 201, 0xF00A, Records().u32(1025).u32(0xA00).bytes);
    dg.record(0, 0, 0xF010, anchor18(0, 0, 1, 1));
    Book book({}, [](BiffBuilder&) {}, [&](BiffBuilder& b) {
        b.record(0x00EC, dg.bytes);
        Body obj;
        // Common data: object type 20, id 1 and flags 0x0011.
        obj.u16(0x15).u16(18).u16(20).u16(1).u16(0x0011).raw(BiffBuilder::Bytes(12, 0));
        // List data with a 16-byte formula: its range gives rows 4 to 9 of column 3.
        obj.u16(0x13).u16(0x1FEE).u16(16).raw(BiffBuilder::Bytes(7, 0)).u16(4).u16(9).u16(0).u16(0).u8(3);
        // Six items, with item 2 selected.
        obj.u16(6).u16(2).u8(0x08);
        // End subrecord.
        obj.u16(0).u16(0);
        b.record(0x005D, obj);
        b.record(0x0203, Body().u16(0).u16(0).u16(0).f64(1));
    });
    std::unique_ptr<Workbook> wb = read(book.b);
    ASSERT_TRUE(wb && wb->IsValid()) << log;
    ASSERT_EQ(1u, wb->sheets()[0]->comboBoxes().size());
    const ::common::ITableContentDrawObject& list = *wb->sheets()[0]->comboBoxes()[0];
    // The source range comes from the formula's bytes. GetSize gives 6, the item count written
    // above, which here matches the six rows 4 to 9.
    EXPECT_EQ(4u, list.GetSourceRowStart());
    EXPECT_EQ(9u, list.GetSourceRowEnd());
    EXPECT_EQ(3u, list.GetSourceCol());
    EXPECT_EQ(6u, list.GetSize());
    EXPECT_EQ(2u, list.GetSingleSelected());
}

TEST_F(WorkbookTest, AutofilterArrowsAreNotControls) {
    // With flags 0x2101 the drop-down must yield no combo box; with 0x0011 it yields one.
    for (unsigned flags : {0x2101u, 0x0011u}) {
        Records dg;
        dg.container(0xF002, 0).container(0xF003, 0);
        dg.container(0xF004, 0).record(1, 0, 0xF009, Records().u32(0).u32(0).u32(0).u32(0).bytes);
        dg.container(0xF004, 0).record(2, 201, 0xF00A, Records().u32(1025).u32(0xA00).bytes);
        dg.record(0, 0, 0xF010, anchor18(0, 0, 1, 1));
        Book book({}, [](BiffBuilder&) {}, [&](BiffBuilder& b) {
            b.record(0x00EC, dg.bytes);
            Body obj;
            obj.u16(0x15).u16(18).u16(20).u16(1).u16(flags).raw(BiffBuilder::Bytes(12, 0));
            obj.u16(0x13).u16(0x1FEE).u16(0).u16(3).u16(0).u8(0x08);  // list data: 3 items, no formula
            obj.u16(0).u16(0);
            b.record(0x005D, obj);
            b.record(0x0203, Body().u16(0).u16(0).u16(0).f64(1));
        });
        std::unique_ptr<Workbook> wb = read(book.b);
        ASSERT_TRUE(wb && wb->IsValid()) << log;
        EXPECT_EQ(flags == 0x2101u ? 0u : 1u, wb->sheets()[0]->comboBoxes().size()) << flags;
    }
}

}  // namespace

namespace {

// An older (BIFF5) workbook: 8-bit text without flags bytes, in the code
// page the CODEPAGE record names (none: the stream has no such record).
// borders are the last six bytes of the second XF.
BiffBuilder biff5Book(int codePage, const std::string& sheetName, const std::string& label,
                      const std::string& fontName, const std::string& format,
                      const BiffBuilder::Bytes& borders = BiffBuilder::Bytes(6, 0)) {
    // Writes a string's bytes as they are, with no length or flags.
    auto bytes = [](Body& body, const std::string& s) {
        for (unsigned char c : s) body.u8(c);
    };
    BiffBuilder b;
    // BOF with version 0x0500 (BIFF5) and type 5 for the globals.
    b.record(0x0809, Body().u16(0x0500).u16(0x0005).u16(0).u16(0));
    // A negative codePage writes no CODEPAGE record.
    if (codePage >= 0) b.record(0x0042, Body().u16(static_cast<unsigned>(codePage)));
    for (int i = 0; i < 5; ++i) {
        Body font;
        // The name's length is a single byte, followed by the raw name bytes.
        font.u16(200).u16(0).u16(8).u16(400).u16(0).u8(0).u8(0).u8(0).u8(0).u8(static_cast<unsigned>(fontName.size()));
        bytes(font, fontName);
        b.record(0x0031, font);
    }
    Body fmt;
    fmt.u16(164).u8(static_cast<unsigned>(format.size()));
    bytes(fmt, format);
    b.record(0x041E, fmt);
    // Two XFs of the BIFF5 layout: XF 0 with format 0, and XF 1 with format 164 whose last six
    // bytes are the caller's borders.
    b.record(0x00E0, Body().u16(0).u16(0).u16(0).u16(0x20).u16(0).raw(BiffBuilder::Bytes(6, 0)));
    b.record(0x00E0, Body().u16(0).u16(164).u16(0).u16(0x20).u16(0).raw(borders));
    // Position field of the BOUNDSHEET, patched once the globals end.
    const std::size_t at = b.size() + 4;
    Body sheet;
    sheet.u32(0).u8(0).u8(0).u8(static_cast<unsigned>(sheetName.size()));
    bytes(sheet, sheetName);
    b.record(0x0085, sheet);
    b.eof();
    b.patch32(at, static_cast<std::uint32_t>(b.size()));
    b.record(0x0809, Body().u16(0x0500).u16(0x0010).u16(0).u16(0));
    Body cell;
    // LABEL with a two-byte length, then the bytes alone.
    cell.u16(0).u16(0).u16(0).u16(static_cast<unsigned>(label.size()));
    bytes(cell, label);
    b.record(0x0204, cell);
    // Row 1 holds 5 under XF 1, so it is shown through the FORMAT string.
    b.record(0x0203, Body().u16(1).u16(0).u16(1).f64(5));
    b.eof();
    return b;
}

TEST_F(WorkbookTest, OlderTextIsReadInTheWorkbooksCodePage) {
    const struct {
        const char* what;
        int codePage;
        std::string sheet, label, font, format;
        std::wstring sheetText, labelText, fontText, numberText;
    } cases[] = {
        {"Cyrillic 1251", 1251, "\xCB\xE8\xF1\xF2", "\xCF\xF0\xE8\xE2\xE5\xF2", "\xC0\xF0\xE8\xE0\xEB", "0\" \xF0\xF3\xE1\"",
         L"\u041B\u0438\u0441\u0442", L"\u041F\u0440\u0438\u0432\u0435\u0442", L"\u0410\u0440\u0438\u0430\u043B",
         L"5 \u0440\u0443\u0431"},
        {"Greek 1253", 1253, "\xD6\xFD\xEB\xEB\xEF", "\xE1\xE2\xE3", "Arial", "0", L"\u03A6\u03CD\u03BB\u03BB\u03BF",
         L"\u03B1\u03B2\u03B3", L"Arial", L"5"},
        {"Japanese 932, double-byte", 932, "\x93\xFA", "\x93\xFA\x96\x7B", "\x82\x6C\x82\x72", "0", L"\u65E5",
         L"\u65E5\u672C", L"\uFF2D\uFF33", L"5"},
        {"Mac Roman by its BIFF number", 0x8000, "Caf\x8E", "\xA5", "Arial", "0", L"Caf\u00E9", L"\u2022", L"Arial", L"5"},
        {"no CODEPAGE record: 1252", -1, "\x80", "na\xEFve", "Arial", "0", L"\u20AC", L"na\u00EFve", L"Arial", L"5"},
        {"an unknown code page reads as 1252", 4321, "\x80", "\xE9", "Arial", "0", L"\u20AC", L"\u00E9", L"Arial", L"5"},
    };
    // In each case the sheet name, label, font name and the format's literal text all decode
    // through one code page. The number shows 5 through that FORMAT, so 0" руб" gives "5 руб". The
    // code page 0x8000 names Mac Roman, and the unknown 4321 falls back to 1252.
    for (const auto& c : cases) {
        common::clearError();
        std::unique_ptr<Workbook> wb = read(biff5Book(c.codePage, c.sheet, c.label, c.font, c.format), L"Book");
        ASSERT_TRUE(wb && wb->IsValid()) << c.what << log;
        ASSERT_EQ(1u, wb->sheets().size()) << c.what;
        EXPECT_EQ(c.sheetText, wb->sheets()[0]->GetName()) << c.what;
        EXPECT_EQ(c.labelText, wb->sheets()[0]->getCellValue(0, 0)) << c.what;
        EXPECT_EQ(c.numberText, wb->sheets()[0]->getCellValue(1, 0)) << c.what;
        ASSERT_FALSE(wb->fonts().empty()) << c.what;
        EXPECT_EQ(c.fontText, wb->fonts()[0].name) << c.what;
    }
}

TEST_F(WorkbookTest, OlderCellBordersAndTheirColours) {
    // Bottom style and colour end the fill's double word; the next one packs
    // top, left and right styles (3 bits each), then their 7-bit colours.
    const std::uint32_t fillHigh = (2u << 6) | (10u << 9);                                  // bottom
    // Styles top 3, left 1 and right 5 sit in bits 0 to 8. Colours top 12, left 8 and right 9 sit
    // in bits 9 to 15, 16 to 22 and 23 to 29.
    const std::uint32_t lines = 3u | (1u << 3) | (5u << 6) | (12u << 9) | (8u << 16) | (9u << 23);  // top, left, right
    // The six border bytes are the fill's high word, then this whole double word, little-endian.
    BiffBuilder::Bytes borders = {static_cast<unsigned char>(fillHigh), static_cast<unsigned char>(fillHigh >> 8)};
    for (int i = 0; i < 4; ++i) borders.push_back(static_cast<unsigned char>(lines >> (8 * i)));
    std::unique_ptr<Workbook> wb = read(biff5Book(1252, "S", "x", "Arial", "0", borders), L"Book");
    ASSERT_TRUE(wb && wb->IsValid()) << log;
    ASSERT_EQ(2u, wb->xfs().size());
    const BiffFormatEx& xf = wb->xfs()[1];
    // Styles and colours come back in the order left, right, top, bottom: styles 1, 5, 3, 2 and
    // colours 8, 9, 12, 10.
    EXPECT_EQ((std::vector<unsigned>{1, 5, 3, 2}), std::vector<unsigned>(xf.borderStyle, xf.borderStyle + 4));
    EXPECT_EQ((std::vector<unsigned>{8, 9, 12, 10}), std::vector<unsigned>(xf.borderColor, xf.borderColor + 4));
}

TEST_F(WorkbookTest, CompressedBiff8TextStaysLatin1WhateverTheCodePage) {
    // In BIFF8 the 8-bit form of a string is UTF-16 with the high bytes left
    // out: the code page does not apply.
    Book book({}, [](BiffBuilder& b) { b.record(0x0042, Body().u16(1251)); },
              [](BiffBuilder& b) {
                  // Flags 0, then bytes 0xCF and 0xE9, expected as U+00CF and U+00E9 even though
                  // CODEPAGE 1251 is present.
                  b.record(0x0204, Body().u16(0).u16(0).u16(0).u16(2).u8(0).u8(0xCF).u8(0xE9));
                  b.record(0x0204, Body().u16(0).u16(1).u16(0).u16(1).u8(0xE9));  // no flags byte at all
              });
    std::unique_ptr<Workbook> wb = read(book.b);
    ASSERT_TRUE(wb && wb->IsValid()) << log;
    EXPECT_EQ(L"\u00CF\u00E9", wb->sheets()[0]->getCellValue(0, 0));
    EXPECT_EQ(L"\u00E9", wb->sheets()[0]->getCellValue(0, 1));
}

TEST_F(WorkbookTest, SummaryPropertiesOfTheCompoundFile) {
    Book book({}, [](BiffBuilder&) {}, [](BiffBuilder& b) { b.record(0x0203, Body().u16(0).u16(0).u16(0).f64(1)); });
    typedef testsupport::PropertySetBuilder P;
    // The Workbook stream is padded with zero bytes to 4096 after its EOF.
    BiffBuilder::Bytes stream = book.b.bytes();
    stream.resize(4096, 0);
    testsupport::CfbBuilder cfb;
    cfb.addStream(L"Workbook", stream);
    // Summary section: code page 1251, the title (2) as 1251 bytes with a NUL, two author names
    // (4, 8) and the creation time (12). Unix seconds plus 11644473600 give seconds since 1601,
    // and times 10^7 gives FILETIME's 100-ns ticks.
    cfb.addStream(L"\005SummaryInformation",
                  P().section(P::summaryId(), {{1, P::i2(1251)}, {2, P::lpstr(std::string("\xCE\xF2\xF7\xE5\xF2\0", 6))},
                                               {4, P::lpstr(std::string("Ann\0", 4))}, {8, P::lpstr(std::string("Bob\0", 4))},
                                               {12, P::filetime((1614834367ull + 11644473600ull) * 10000000ull)}})
                      .build());
    // Document summary section in code page 1252, holding only the company (15).
    cfb.addStream(L"\005DocumentSummaryInformation",
                  P().section(P::docSummaryId(), {{1, P::i2(1252)}, {15, P::lpstr(std::string("ACME\0", 5))}}).build());
    storage.reset(new CCompoundStorage);
    ASSERT_TRUE(storage->OpenStorage(dir.write("props.xls", cfb.build()).c_str()));
    ::testing::internal::CaptureStdout();
    std::unique_ptr<Workbook> wb(new Workbook(storage.get()));
    ::testing::internal::GetCapturedStdout();
    ASSERT_TRUE(wb->IsValid());
    intermediate::odf::DocumentPackages package(std::move(wb));
    EXPECT_EQ(L"Ann", package.GetInitialCreator());
    EXPECT_EQ(L"Bob", package.GetCreator());
    // The creation date comes from that FILETIME. tm_year counts years since 1900.
    EXPECT_EQ(121, package.GetCreationDate().tm_year);
    EXPECT_EQ(1, package.GetModifiedDate().tm_mday);  // none: the empty date
    // Only the title and company are listed as name and value pairs, in that order, and the title
    // is decoded through code page 1251.
    const std::list<std::pair<std::wstring, std::wstring>> expected = {{L"Title", L"\u041E\u0442\u0447\u0435\u0442"},
                                                                       {L"Company", L"ACME"}};
    const std::list<std::pair<std::wstring, std::wstring>> listed(package.begin(), package.end());
    EXPECT_EQ(expected, listed);
}

// One cell format: General.
void GeneralFormat(BiffBuilder& b) {
    // The helpers below write no FONT records, only this XF 0 with format 0.
    b.record(0x00E0, Body().u16(0).u16(0).u16(0).u8(0x20).u8(0).u8(0).u8(0).u16(0).u16(0).u32(0).u16(0x20C0));
}

// A globals substream with the given SST pieces (the first is the SST's
// body, the others CONTINUE bodies), then one sheet with a LABELSST for each
// of the first `count` strings in row 0, and the records the caller adds.
BiffBuilder SplitTableBook(const std::vector<Body>& pieces, unsigned count,
                           const std::function<void(BiffBuilder&)>& sheet = [](BiffBuilder&) {}) {
    BiffBuilder b;
    b.bof(0x0005);
    GeneralFormat(b);
    b.record(0x00FC, pieces[0]);
    for (std::size_t i = 1; i < pieces.size(); ++i) b.record(0x003C, pieces[i]);
    const std::size_t at = b.size() + 4;
    b.record(0x0085, Body().u32(0).u8(0).u8(0).str8(L"S"));
    b.eof();
    b.patch32(at, static_cast<std::uint32_t>(b.size()));
    b.bof(0x0010);
    // LABELSST at row 0, column i, pointing at string i.
    for (unsigned i = 0; i < count; ++i) b.record(0x00FD, Body().u16(0).u16(i).u16(0).u32(i));
    sheet(b);
    b.eof();
    return b;
}

TEST_F(WorkbookTest, StringsContinuedInEveryAllowedWay) {
    struct Case {
        const char* what;
        std::vector<Body> pieces;
        std::vector<std::wstring> strings;
    };
    const std::wstring omega(1, static_cast<wchar_t>(0x03A9));
    // In each case, pieces[0] is the SST body with its counts, and every later piece becomes a
    // CONTINUE. Only a continuation that resumes characters starts with a flags byte; run and
    // phonetic bytes carry on without one. In the combined case, 4 characters, one 4-byte run and
    // 3 phonetic bytes split as "ab"; then flags, "cd", the run and 2 phonetic bytes; then the
    // last phonetic byte and "z".
    std::vector<Case> cases;
    // The header ends the record: the characters start the continuation,
    // after a flags byte of their own.
    cases.push_back({"characters start at the continuation",
                     {Body().u32(2).u32(2).u16(3).u8(0), Body().u8(1).u16('a').u16(0x03A9).u16('c').str16(L"end")},
                     {L"a" + omega + L"c", L"end"}});
    // Rich-text runs: two runs of 4 bytes, the second in the continuation.
    cases.push_back({"runs split", {Body().u32(2).u32(2).u16(2).u8(0x08).u16(2).u8('h').u8('i').u32(0x00010000),
                                    Body().u32(0x00020001).str16(L"next")},
                     {L"hi", L"next"}});
    // A phonetic block of 10 bytes, 3 of them in the record.
    cases.push_back({"phonetic block split",
                     {Body().u32(2).u32(2).u16(2).u8(0x04).u32(10).u8('o').u8('k').u8(1).u8(2).u8(3),
                      Body().u32(0).u16(0).u8(0).str16(L"after")},
                     {L"ok", L"after"}});
    // Runs and a phonetic block both, the string's characters split too.
    cases.push_back({"runs, phonetic block and characters split",
                     {Body().u32(2).u32(2).u16(4).u8(0x0C).u16(1).u32(3).u8('a').u8('b'),
                      Body().u8(0).u8('c').u8('d').u32(0).u16(7), Body().u8(8).str16(L"z")},
                     {L"abcd", L"z"}});
    // 8-bit characters, then 16-bit ones after the boundary, then 8-bit again.
    cases.push_back({"8-bit to 16-bit and back",
                     {Body().u32(1).u32(1).u16(5).u8(0).u8('x').u8('y'), Body().u8(1).u16(0x03A9).u16(0x03A9),
                      Body().u8(0).u8('z')},
                     {L"xy" + omega + omega + L"z"}});
    // A 16-bit character cut in two by the boundary: the lone byte is dropped.
    cases.push_back({"odd byte before the boundary",
                     {Body().u32(1).u32(1).u16(2).u8(1).u16('p').u8(0), Body().u8(0).u8('q')},
                     {L"pq"}});
    // Each case reads string i back from cell (0, i).
    for (const Case& c : cases) {
        common::clearError();
        std::unique_ptr<Workbook> wb = read(SplitTableBook(c.pieces, static_cast<unsigned>(c.strings.size())));
        ASSERT_TRUE(wb && wb->IsValid()) << c.what << log;
        for (std::size_t i = 0; i < c.strings.size(); ++i)
            EXPECT_EQ(c.strings[i], wb->sheets()[0]->getCellValue(0, static_cast<unsigned>(i))) << c.what << " " << i;
        // None of the splits may produce a log line containing "ends after".
        EXPECT_EQ(std::string::npos, log.find("ends after")) << c.what << log;
    }
}

TEST_F(WorkbookTest, FormulaTextResultsContinued) {
    const std::wstring omega(1, static_cast<wchar_t>(0x03A9));
    // An empty SST (counts 0) and no LABELSST cells. The sheet records below carry the text.
    BiffBuilder b = SplitTableBook({Body().u32(0).u32(0)}, 0, [](BiffBuilder& s) {
        // A string result split by a CONTINUE that switches to 16-bit.
        s.record(0x0006, Body().u16(1).u16(0).u16(0).u8(0).u8(0).u8(0).u8(0).u8(0).u8(0).u16(0xFFFF).u16(0).u32(0).u16(0));
        // STRING of 4 characters: flags 0 and "ab" here, then a CONTINUE with flags 1 and the
        // 16-bit omega and d.
        s.record(0x0207, Body().u16(4).u8(0).u8('a').u8('b'));
        s.record(0x003C, Body().u8(1).u16(0x03A9).u16('d'));
        // A text cell whose characters run on into a CONTINUE.
        s.record(0x0204, Body().u16(2).u16(0).u16(0).u16(5).u8(0).u8('l').u8('a'));
        // The LABEL claims 5 characters but has only "la" in its body. This CONTINUE carries "bel"
        // after its own flags byte.
        s.record(0x003C, Body().u8(0).u8('b').u8('e').u8('l'));
        s.record(0x0203, Body().u16(3).u16(0).u16(0).f64(7));
    });
    std::unique_ptr<Workbook> wb = read(b);
    ASSERT_TRUE(wb && wb->IsValid()) << log;
    ExcelSheet& s = *wb->sheets()[0];
    EXPECT_EQ(L"ab" + omega + L"d", s.getCellValue(1, 0));
    EXPECT_EQ(L"label", s.getCellValue(2, 0));
    // The NUMBER after the chain still reads.
    EXPECT_EQ(L"7", s.getCellValue(3, 0));
}

// A workbook of three sheets whose BOUNDSHEET positions the caller sets.
BiffBuilder ThreeSheets(const std::function<std::uint32_t(unsigned sheet, const std::vector<std::uint32_t>& real)>& position) {
    BiffBuilder b;
    b.bof(0x0005);
    GeneralFormat(b);
    std::vector<std::size_t> at;
    for (unsigned i = 0; i < 3; ++i) {
        // Offset of each BOUNDSHEET's position field.
        at.push_back(b.size() + 4);
        b.record(0x0085, Body().u32(0).u8(0).u8(0).str8(L"S" + std::to_wstring(i + 1)));
    }
    b.eof();
    std::vector<std::uint32_t> real;
    for (unsigned i = 0; i < 3; ++i) {
        // real[i] is the true offset of sheet i's BOF, and it is passed to the callback.
        real.push_back(static_cast<std::uint32_t>(b.size()));
        b.bof(0x0010);
        b.record(0x0203, Body().u16(0).u16(0).u16(0).f64(10 + i));
        b.eof();
    }
    // Positions are patched only after every sheet is written, so the callback can point anywhere.
    for (unsigned i = 0; i < 3; ++i) b.patch32(at[i], position(i, real));
    return b;
}

TEST_F(WorkbookTest, SheetsFoundByWalkingWhenPositionsAreWrong) {
    struct Case {
        const char* what;
        std::function<std::uint32_t(unsigned, const std::vector<std::uint32_t>&)> position;
    };
    // "only the second wrong" points three bytes into the first sheet's BOF, and "past the end"
    // lies far beyond the stream. In every case the sheets must come out in BOUNDSHEET order, with
    // values 10, 11 and 12.
    const Case cases[] = {
        {"all zero", [](unsigned, const std::vector<std::uint32_t>&) { return 0u; }},
        {"all the first sheet", [](unsigned, const std::vector<std::uint32_t>& r) { return r[0]; }},
        {"past the end", [](unsigned i, const std::vector<std::uint32_t>&) { return 0x100000u + i; }},
        {"only the second wrong", [](unsigned i, const std::vector<std::uint32_t>& r) { return i == 1 ? r[0] + 3 : r[i]; }},
        {"right", [](unsigned i, const std::vector<std::uint32_t>& r) { return r[i]; }},
    };
    for (const Case& c : cases) {
        common::clearError();
        std::unique_ptr<Workbook> wb = read(ThreeSheets(c.position));
        ASSERT_TRUE(wb && wb->IsValid()) << c.what << log;
        ASSERT_EQ(3u, wb->sheets().size()) << c.what;
        for (unsigned i = 0; i < 3; ++i) {
            EXPECT_EQ(L"S" + std::to_wstring(i + 1), wb->sheets()[i]->GetName()) << c.what;
            EXPECT_EQ(std::to_wstring(10 + i), wb->sheets()[i]->getCellValue(0, 0)) << c.what << " " << i;
        }
    }
}

TEST_F(WorkbookTest, OneMalformedRecordIsSkippedWithAWarning) {
    struct Case {
        const char* what;
        std::function<void(BiffBuilder&)> globals, sheet;
        std::function<void(const Workbook&)> check;
    };
    const auto none = [](BiffBuilder&) {};
    // For the short FONT, the count is 1 + Book's 5 + the inserted copy = 7.
    const Case cases[] = {
        {"older formula followed by another record", none,
         [](BiffBuilder& b) {
             // An older-id FORMULA for A3 with no formula bytes. A3 comes out empty, and the
             // NUMBER after it still reads.
             b.record(0x0406, Body().u16(2).u16(0).u16(1).u32(0).u32(0).u16(0));
             b.record(0x0203, Body().u16(1).u16(0).u16(0).f64(2));
         },
         [](const Workbook& wb) {
             EXPECT_EQ(L"", wb.sheets()[0]->getCellValue(2, 0));
             EXPECT_EQ(L"2", wb.sheets()[0]->getCellValue(1, 0));
         }},
        {"cell format of an odd length",
         [](BiffBuilder& b) {
             b.record(0x00E0, Body().u16(1).u8(0));  // three bytes: damaged
             // These two XFs precede Book's two, so the list holds 4. This one shows up at index
             // 1, which shows the damaged record still took index 0.
             b.record(0x00E0, Body().u16(2).u16(164).u16(0).u8(0x20).u8(0).u8(0).u8(0).u16(0).u16(0).u32(0).u16(0x20C0));
         },
         none,
         [](const Workbook& wb) {
             // Four XFs: the damaged one, this one, then Book's pair.
             ASSERT_EQ(4u, wb.xfs().size());
             EXPECT_EQ(164u, wb.xfs()[1].formatId);  // the damaged one kept its place
         }},
        {"cell format naming a missing font",
         [](BiffBuilder& b) {
             // Font index 99 does not exist, so the XF falls back to font 0.
             b.record(0x00E0, Body().u16(99).u16(0).u16(0).u8(0x20).u8(0).u8(0).u8(0).u16(0).u16(0).u32(0).u16(0x20C0));
         },
         none, [](const Workbook& wb) { EXPECT_EQ(0u, wb.xfs()[0].fontIndex); }},
        {"short font record",
         [](BiffBuilder& b) { b.record(0x0031, Body().u16(200).u16(0)); }, none,
         [](const Workbook& wb) { EXPECT_EQ(7u, wb.fonts().size()); }},
        {"short cell record", none,
         [](BiffBuilder& b) { b.record(0x0203, Body().u16(1).u16(0).u16(0).u16(0)); },
         [](const Workbook&) {}},
        {"short string result", none,
         [](BiffBuilder& b) {
             // A string-result FORMULA for A2.
             b.record(0x0006, Body().u16(1).u16(0).u16(0).u8(0).u8(0).u8(0).u8(0).u8(0).u8(0).u16(0xFFFF).u16(0).u32(0).u16(0));
             // A STRING that claims 40 characters, with only one present.
             b.record(0x0207, Body().u16(40).u8(0).u8('x'));
         },
         [](const Workbook&) {}},
    };
    for (const Case& c : cases) {
        common::clearError();
        // Each damaged record sits between A1 = 5 and A5 = 6, and both of those must survive.
        Book book({}, c.globals, [&c](BiffBuilder& b) {
            b.record(0x0203, Body().u16(0).u16(0).u16(0).f64(5));
            c.sheet(b);
            b.record(0x0203, Body().u16(4).u16(0).u16(0).f64(6));
        });
        std::unique_ptr<Workbook> wb = read(book.b);
        ASSERT_TRUE(wb && wb->IsValid()) << c.what << log;
        EXPECT_EQ(L"5", wb->sheets()[0]->getCellValue(0, 0)) << c.what;
        EXPECT_EQ(L"6", wb->sheets()[0]->getCellValue(4, 0)) << c.what;
        EXPECT_NE(std::string::npos, log.find("[warning]")) << c.what << log;
        c.check(*wb);
    }
}

TEST_F(WorkbookTest, DamagedSheetKeepsWhatWasReadAndOthersConvert) {
    struct Case {
        const char* what;
        bool cutStream;  // else: the first sheet's EOF is missing
    };
    for (const Case& c : {Case{"first sheet without its end", false}, Case{"last sheet cut in a record", true}}) {
        common::clearError();
        BiffBuilder b;
        b.bof(0x0005);
        GeneralFormat(b);
        // Position fields of both BOUNDSHEETs. A's is patched right after the globals, and B's
        // after sheet A is written.
        const std::size_t at1 = b.size() + 4;
        b.record(0x0085, Body().u32(0).u8(0).u8(0).str8(L"A"));
        const std::size_t at2 = b.size() + 4;
        b.record(0x0085, Body().u32(0).u8(0).u8(0).str8(L"B"));
        b.eof();
        b.patch32(at1, static_cast<std::uint32_t>(b.size()));
        b.bof(0x0010);
        b.record(0x0203, Body().u16(0).u16(0).u16(0).f64(1));
        // Sheet A gets its EOF only in the cut case.
        if (c.cutStream) b.eof();
        // In the other case, B's position lands right after A's NUMBER, where B's BOF follows with
        // no EOF in between.
        b.patch32(at2, static_cast<std::uint32_t>(b.size()));
        b.bof(0x0010);
        b.record(0x0203, Body().u16(0).u16(0).u16(0).f64(2));
        BiffBuilder::Bytes bytes = b.bytes();
        if (c.cutStream) {
            // A NUMBER whose body stops short at the stream's end.
            const BiffBuilder::Bytes cut = {0x03, 0x02, 0x0E, 0x00, 0x01, 0x00};
            bytes.insert(bytes.end(), cut.begin(), cut.end());
        } else {
            // Here sheet B closes normally, so only sheet A is damaged.
            const BiffBuilder::Bytes eof = {0x0A, 0x00, 0x00, 0x00};
            bytes.insert(bytes.end(), eof.begin(), eof.end());
        }
        storage.reset(new CCompoundStorage);
        // The raw bytes go straight into a compound file, because the appended tail bypasses
        // BiffBuilder.
        testsupport::CfbBuilder cfb;
        cfb.addStream(L"Workbook", bytes);
        ASSERT_TRUE(storage->OpenStorage(dir.write("damaged.xls", cfb.build()).c_str()));
        ::testing::internal::CaptureStdout();
        std::unique_ptr<Workbook> wb(new Workbook(storage.get()));
        log = ::testing::internal::GetCapturedStdout();
        // Both sheets must be present with their values, and the damage must be reported as a
        // warning.
        ASSERT_TRUE(wb->IsValid()) << c.what << log;
        ASSERT_EQ(2u, wb->sheets().size()) << c.what;
        EXPECT_EQ(L"1", wb->sheets()[0]->getCellValue(0, 0)) << c.what;
        EXPECT_EQ(L"2", wb->sheets()[1]->getCellValue(0, 0)) << c.what;
        EXPECT_NE(std::string::npos, log.find("[warning]")) << c.what << log;
    }
}

// Bytes of a code page, as characters of a test's text.
std::wstring bytesOf(std::initializer_list<unsigned> bytes) {
    // Widens each byte to one wchar_t, so code-page bytes can be kept in a wstring and written
    // back one byte each.
    std::wstring out;
    for (unsigned b : bytes) out.push_back(static_cast<wchar_t>(b));
    return out;
}

TEST_F(WorkbookTest, OlderWorkbooksOfExcel2To4) {
    // "Привет" in code page 1251.
    const std::wstring cyrillicBytes = bytesOf({0xCF, 0xF0, 0xE8, 0xE2, 0xE5, 0xF2});
    const std::wstring cyrillic = L"\u041F\u0440\u0438\u0432\u0435\u0442";
    struct Case {
        const char* what;
        unsigned bofId, version;
    };
    for (const Case& c : {Case{"Excel 2", 0x0009, 0x0200}, Case{"Excel 3", 0x0209, 0x0300}, Case{"Excel 4", 0x0409, 0x0400}}) {
        common::clearError();
        // Excel 2 uses its own record ids and cell layout (three attribute bytes, one-byte
        // lengths). Excel 3 and 4 use the same cell ids as the BIFF8 books above.
        const bool two = c.version == 0x0200;
        BiffBuilder b;
        // Excel 2's BOF has no third field.
        b.record(c.bofId, two ? Body().u16(c.version).u16(0x0010) : Body().u16(c.version).u16(0x0010).u16(0));
        b.record(0x0042, Body().u16(1251));
        // Formats by their place: 0 General, 1 "0.00".
        for (const wchar_t* code : {L"General", L"0.00"}) {
            Body f;
            // Excel 4's FORMAT has a leading word before the one-byte length; the earlier versions
            // start with the length.
            if (c.version == 0x0400) f.u16(0);
            f.u8(static_cast<unsigned>(std::wcslen(code)));
            for (const wchar_t* p = code; *p != 0; ++p) f.u8(static_cast<unsigned>(*p));
            // FORMAT ids differ: 0x041E in Excel 4 and 0x001E before it. Formats are numbered by
            // their order, 0 then 1.
            b.record(c.version == 0x0400 ? 0x041E : 0x001E, f);
        }
        if (two) {
            // FONT with option word 1, read as weight 700, which is checked at the end.
            b.record(0x0031, Body().u16(200).u16(1).u8(5).raw({'A', 'r', 'i', 'a', 'l'}));
            b.record(0x0024, Body().u8(0).u8(1).u16(20 * 256));  // columns A-B: 20 characters
            Body label;
            label.u16(0).u16(0).u8(0).u8(0).u8(0).u8(static_cast<unsigned>(cyrillicBytes.size()));
            for (wchar_t ch : cyrillicBytes) label.u8(static_cast<unsigned>(ch));
            b.record(0x0004, label);
            b.record(0x0003, Body().u16(1).u16(0).u8(0).u8(1).u8(0).f64(3.14159));  // format 1
            // INTEGER cell holding 42.
            b.record(0x0002, Body().u16(2).u16(0).u8(0).u8(0).u8(0).u16(42));
            // A formula with a text result, then its STRING.
            b.record(0x0006, Body().u16(3).u16(0).u8(0).u8(0).u8(0).u8(0).u8(0).u8(0).u8(0).u8(0).u8(0).u16(0xFFFF).u8(0).u8(0));
            // In Excel 2, the STRING has a one-byte length.
            b.record(0x0007, Body().u8(3).raw({'t', 'x', 't'}));
        } else {
            b.record(0x0231, Body().u16(200).u16(1).u16(8).u8(5).raw({'A', 'r', 'i', 'a', 'l'}));
            // XF ids and sizes differ by version: 10 bytes after the two leading bytes in Excel 3,
            // 14 in Excel 4. The second XF's second byte selects format 1.
            const unsigned xfId = c.version == 0x0300 ? 0x0243 : 0x0443;
            b.record(xfId, Body().u8(0).u8(0).raw(BiffBuilder::Bytes(c.version == 0x0300 ? 10 : 14, 0)));
            b.record(xfId, Body().u8(0).u8(1).raw(BiffBuilder::Bytes(c.version == 0x0300 ? 10 : 14, 0)));
            // COLINFO for columns 0 to 1 at 20 characters.
            b.record(0x007D, Body().u16(0).u16(1).u16(20 * 256).u16(0).u16(0));
            Body label;
            label.u16(0).u16(0).u16(0).u16(static_cast<unsigned>(cyrillicBytes.size()));
            for (wchar_t ch : cyrillicBytes) label.u8(static_cast<unsigned>(ch));
            b.record(0x0204, label);
            b.record(0x0203, Body().u16(1).u16(0).u16(1).f64(3.14159));
            b.record(0x027E, Body().u16(2).u16(0).u16(0).u32((42u << 2) | 0x02));
            const unsigned formula = c.version == 0x0300 ? 0x0206 : 0x0406;
            b.record(formula, Body().u16(3).u16(0).u16(0).u8(0).u8(0).u8(0).u8(0).u8(0).u8(0).u16(0xFFFF).u16(0).u16(0));
            // STRING with a two-byte length, giving the result of the FORMULA above.
            b.record(0x0207, Body().u16(3).raw({'t', 'x', 't'}));
            // A numeric FORMULA under XF 1, shown through "0.00" as "2.00".
            b.record(formula, Body().u16(4).u16(0).u16(1).f64(2).u16(0).u16(0));
        }
        b.eof();
        const BiffBuilder::Bytes& bytes = b.bytes();
        // The stream is checked as a bare BIFF stream and handed to the Workbook as a string, with
        // no compound file.
        ASSERT_TRUE(Workbook::IsBareStream(bytes.data(), bytes.size())) << c.what;
        ::testing::internal::CaptureStdout();
        Workbook wb(std::string(bytes.begin(), bytes.end()));
        log = ::testing::internal::GetCapturedStdout();
        ASSERT_TRUE(wb.IsValid()) << c.what << log;
        ASSERT_EQ(1u, wb.sheets().size()) << c.what;
        ExcelSheet& sheet = *wb.sheets()[0];
        EXPECT_EQ(cyrillic, sheet.getCellValue(0, 0)) << c.what;
        EXPECT_EQ(L"3.14", sheet.getCellValue(1, 0)) << c.what;
        EXPECT_EQ(L"42", sheet.getCellValue(2, 0)) << c.what;
        EXPECT_EQ(L"txt", sheet.getCellValue(3, 0)) << c.what;
        if (!two) {
            EXPECT_EQ(L"2.00", sheet.getCellValue(4, 0)) << c.what;
        }
        EXPECT_DOUBLE_EQ(20.0, (*sheet.table().FindColumn(0))->GetWidth()) << c.what;
        EXPECT_EQ(700u, wb.fonts()[0].weight) << c.what;
    }
    const unsigned char text[8] = {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o'};
    // Plain text is not taken for a BIFF stream.
    EXPECT_FALSE(Workbook::IsBareStream(text, sizeof text));
}

TEST_F(WorkbookTest, Excel95WorkbookInABookStream) {
    const std::wstring sheetBytes = bytesOf({0xCB, 0xE8, 0xF1, 0xF2});  // "Лист" in code page 1251
    BiffBuilder b;
    // BIFF5 BOF for the globals, followed by CODEPAGE 1251 for the sheet-name and label bytes.
    b.record(0x0809, Body().u16(0x0500).u16(0x0005).u16(0).u16(0));
    b.record(0x0042, Body().u16(1251));
    b.record(0x0031, Body().u16(200).u16(0).u16(8).u16(400).u16(0).u8(0).u8(0).u8(0).u8(0).u8(5).raw({'A', 'r', 'i', 'a', 'l'}));
    // FORMAT 164 "0.00" with a one-byte length.
    b.record(0x041E, Body().u16(164).u8(4).raw({'0', '.', '0', '0'}));
    // Two cell formats of the older layout: General, and format 164.
    b.record(0x00E0, Body().u16(0).u16(0).u16(0).u16(0x20).u16(0).raw(BiffBuilder::Bytes(6, 0)));
    b.record(0x00E0, Body().u16(0).u16(164).u16(0).u16(0x20).u16(0).raw(BiffBuilder::Bytes(6, 0)));
    const std::size_t at = b.size() + 4;
    Body bound;
    bound.u32(0).u8(0).u8(0).u8(static_cast<unsigned>(sheetBytes.size()));
    for (wchar_t ch : sheetBytes) bound.u8(static_cast<unsigned>(ch));
    b.record(0x0085, bound);
    b.eof();
    b.patch32(at, static_cast<std::uint32_t>(b.size()));
    b.record(0x0809, Body().u16(0x0500).u16(0x0010).u16(0).u16(0));
    // COLINFO for column 0 at 12 * 256, read as 12.0.
    b.record(0x007D, Body().u16(0).u16(0).u16(12 * 256).u16(0).u16(0));
    Body label;
    // LABEL with the same 1251 bytes as the sheet name.
    label.u16(0).u16(0).u16(0).u16(static_cast<unsigned>(sheetBytes.size()));
    for (wchar_t ch : sheetBytes) label.u8(static_cast<unsigned>(ch));
    b.record(0x0204, label);
    // A text cell with formatting runs.
    b.record(0x00D6, Body().u16(1).u16(0).u16(0).u16(4).raw({'r', 'i', 'c', 'h'}).u8(1).u8(0).u8(1));
    // A NUMBER under XF 1 (format 164), shown as "1.50".
    b.record(0x0203, Body().u16(2).u16(0).u16(1).f64(1.5));
    b.eof();
    std::unique_ptr<Workbook> wb = read(b, L"Book");
    ASSERT_TRUE(wb && wb->IsValid()) << log;
    const std::wstring name = L"\u041B\u0438\u0441\u0442";
    ExcelSheet& s = *wb->sheets()[0];
    EXPECT_EQ(name, s.GetName());
    EXPECT_EQ(name, s.getCellValue(0, 0));
    // The formatting runs after the text do not reach the cell's value.
    EXPECT_EQ(L"rich", s.getCellValue(1, 0));
    EXPECT_EQ(L"1.50", s.getCellValue(2, 0));
    EXPECT_DOUBLE_EQ(12.0, (*s.table().FindColumn(0))->GetWidth());
}

}  // namespace
