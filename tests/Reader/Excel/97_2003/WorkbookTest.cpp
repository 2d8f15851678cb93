#include <gtest/gtest.h>

#include <cmath>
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
#include "support/PropertySetBuilder.h"
#include "support/TempDir.h"

namespace {

using namespace reader::excel97_2003;
using testsupport::BiffBuilder;
typedef BiffBuilder::Body Body;

// Globals with five fonts, two XFs (General, and a custom "0.0"), the given
// shared strings, then one worksheet whose records the caller writes.
struct Book {
    BiffBuilder b;
    std::size_t sheetPositionAt = 0;

    Book(const std::vector<std::wstring>& sst, const std::function<void(BiffBuilder&)>& globalsExtra,
         const std::function<void(BiffBuilder&)>& sheet, unsigned sheetType = 0x0010) {
        b.bof(0x0005);
        globalsExtra(b);
        for (int i = 0; i < 5; ++i)
            b.record(0x0031, Body().u16(200 + i * 20).u16(i == 1 ? 2 : 0).u16(8).u16(i == 2 ? 700 : 400).u16(0).u8(0).u8(0).u8(0).u8(0).str8(L"Arial"));
        b.record(0x041E, Body().u16(164).str16(L"0.0"));
        b.record(0x00E0, Body().u16(0).u16(0).u16(0).u8(0x20).u8(0).u8(0).u8(0).u16(0).u16(0).u32(0).u16(0x20C0));
        b.record(0x00E0, Body().u16(0).u16(164).u16(0).u8(0x20).u8(0).u8(0).u8(0).u16(0x1111).u16(0).u32(0).u16(0x20C0));
        if (!sst.empty()) {
            Body s;
            s.u32(static_cast<std::uint32_t>(sst.size())).u32(static_cast<std::uint32_t>(sst.size()));
            for (const std::wstring& t : sst) s.str16(t);
            b.record(0x00FC, s);
        }
        sheetPositionAt = b.size() + 4;
        b.record(0x0085, Body().u32(0).u8(0).u8(0).str8(L"Sheet1"));
        b.eof();
        b.patch32(sheetPositionAt, static_cast<std::uint32_t>(b.size()));
        b.bof(sheetType);
        sheet(b);
        b.eof();
    }
};

class WorkbookTest : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    reader::excel_common::NumberLocale english = reader::excel_common::NumberLocale::english();
    void SetUp() override {
        reader::excel_common::NumberLocale::setCurrent(&english);
        common::clearError();
    }
    void TearDown() override {
        reader::excel_common::NumberLocale::setCurrent(nullptr);
        common::clearError();
    }

    std::unique_ptr<Workbook> read(const BiffBuilder& b, const std::wstring& stream = L"Workbook") {
        storage.reset(new CCompoundStorage);
        const std::string path = dir.write("book.xls", b.compound(stream));
        if (!storage->OpenStorage(path.c_str())) return nullptr;
        ::testing::internal::CaptureStdout();
        std::unique_ptr<Workbook> wb(new Workbook(storage.get()));
        log = ::testing::internal::GetCapturedStdout();
        return wb;
    }
    std::unique_ptr<CCompoundStorage> storage;
    std::string log;
};

TEST_F(WorkbookTest, CellsOfEveryKind) {
    Book book({L"shared one", L"shared two"}, [](BiffBuilder&) {}, [](BiffBuilder& b) {
        b.record(0x0203, Body().u16(0).u16(0).u16(0).f64(3.5));               // A1 NUMBER General
        b.record(0x0203, Body().u16(0).u16(1).u16(1).f64(2.26));              // B1 NUMBER "0.0"
        b.record(0x027E, Body().u16(1).u16(0).u16(0).u32((1234u << 2) | 2));  // A2 RK integer
        b.record(0x027E, Body().u16(1).u16(1).u16(0).u32((1234u << 2) | 3));  // B2 RK integer / 100
        b.record(0x00FD, Body().u16(2).u16(0).u16(0).u32(1));                 // A3 LABELSST
        b.record(0x00FD, Body().u16(2).u16(1).u16(0).u32(9));                 // B3 beyond the table
        b.record(0x0204, Body().u16(3).u16(0).u16(0).str16(L"flagged"));      // A4 LABEL with flags
        b.record(0x0204, Body().u16(3).u16(1).u16(0).u16(4).u16('w').u16('i').u16('d').u16('e'));  // UTF-16, no flags
        b.record(0x0204, Body().u16(3).u16(2).u16(0).u16(3).u8('a').u8('b').u8('c'));  // 8-bit, no flags
        b.record(0x0203, Body().u16(4).u16(0).u16(0).f64(7));                 // A5, then MULRK over it
        b.record(0x00BD, Body().u16(4).u16(0).u16(0).u32((5u << 2) | 2).u16(1).u32((6u << 2) | 2).u16(1));
        b.record(0x0201, Body().u16(5).u16(3).u16(1));                        // D6 BLANK
        b.record(0x00BE, Body().u16(6).u16(0).u16(0).u16(1).u16(0).u16(2));   // A7:C7 MULBLANK
        unsigned char nanBytes[8] = {0, 0, 0, 0, 0, 0, 0xF8, 0x7F};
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
    const Expect cells[] = {{0, 0, L"3.5"}, {0, 1, L"2.3"}, {1, 0, L"1234"}, {1, 1, L"12.34"}, {2, 0, L"shared two"},
                            {2, 1, L""}, {3, 0, L"flagged"}, {3, 1, L"wide"}, {3, 2, L"abc"}, {4, 0, L"7"},
                            {4, 1, L"6.0"}, {5, 3, L""}, {7, 0, L"0"}};
    for (const Expect& e : cells) EXPECT_EQ(e.text, s.getCellValue(e.row, e.col)) << e.row << "," << e.col;
    // A MULRK over a NUMBER keeps the NUMBER's text; blanks keep their styles.
    common::data::DataRow* row5 = *s.table().FindRow(5);
    EXPECT_EQ(1u, row5->GetCell(3)->GetIndexXFormat());
    common::data::DataRow* row6 = *s.table().FindRow(6);
    EXPECT_EQ(1u, row6->GetCell(1)->GetIndexXFormat());
    EXPECT_EQ(0u, row6->GetCell(2)->GetIndexXFormat());
    EXPECT_TRUE(row6->GetCell(2)->GetValue().empty());
    // Shared strings are fetched when read.
    common::data::DataCell* sst = (*s.table().FindRow(2))->GetCell(0);
    EXPECT_TRUE(sst->is_that_type("reader__excel97_2003__RefCell"));
    EXPECT_FALSE(sst->IsStoredValue());
    EXPECT_EQ(8u, s.table().getFilledRowCount());
}

TEST_F(WorkbookTest, GlobalsFontsFormatsPalette) {
    Book book({}, [](BiffBuilder& b) {
        Body pal;
        pal.u16(2).u8(1).u8(2).u8(3).u8(0).u8(0xAA).u8(0xBB).u8(0xCC).u8(0);
        b.record(0x0092, pal);
        b.record(0x041E, Body().u16(14).str16(L"yyyy"));  // reuses a built-in id: never used
    }, [](BiffBuilder& b) { b.record(0x0203, Body().u16(0).u16(0).u16(1).f64(1)); });
    std::unique_ptr<Workbook> wb = read(book.b);
    ASSERT_TRUE(wb && wb->IsValid()) << log;
    // Five FONT records: the list holds six, a copy of the fourth inserted at 4.
    ASSERT_EQ(6u, wb->fonts().size());
    EXPECT_EQ(wb->fonts()[3].height, wb->fonts()[4].height);
    EXPECT_EQ(280u, wb->fonts()[5].height);
    EXPECT_EQ(700u, wb->fonts()[2].weight);
    EXPECT_EQ(0x010203u, wb->GetColorPaletteByIndex(8));
    EXPECT_EQ(0xAABBCCu, wb->GetColorPaletteByIndex(9));
    EXPECT_EQ(0xFF0000u, wb->GetColorPaletteByIndex(10));
    EXPECT_EQ(0xFFFFFFFFu, wb->GetColorPaletteByIndex(66));
    EXPECT_EQ(0, wb->FindColorIndexInPalette(0x000000));
    EXPECT_EQ(L"m/d/yy", wb->GetFormatByIndex(14)->GetCode());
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
    sst.u32(2).u32(2).u16(300).u8(1);
    for (int i = 0; i < 100; ++i) sst.u16(static_cast<unsigned>(longText[i]));
    b.record(0x00FC, sst);
    Body cont;
    cont.u8(0);  // the continuation's own flags: 8-bit
    for (int i = 100; i < 300; ++i) cont.u8(static_cast<unsigned>(longText[i]));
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
    EXPECT_FALSE(wb->GetStringFromTable(2, text));
}

TEST_F(WorkbookTest, MergedRangesAndLayout) {
    Book book({}, [](BiffBuilder&) {}, [](BiffBuilder& b) {
        b.record(0x0225, Body().u16(0).u16(300));                     // default row height 20 px
        b.record(0x0055, Body().u16(10));                             // default column width 10
        b.record(0x007D, Body().u16(1).u16(2).u16(20 * 256).u16(0).u16(0));
        b.record(0x0208, Body().u16(1).u16(0).u16(3).u16(450).u32(0).u16(0x80).u16(1));
        b.record(0x023E, Body().u16(0));                              // no gridlines
        b.record(0x0014, Body().str16(L"&CHeader"));
        b.record(0x0203, Body().u16(0).u16(0).u16(0).f64(1));
        b.record(0x00E5, Body().u16(1).u16(0).u16(2).u16(0).u16(2));  // A1:C3
        b.record(0x00E5, Body().u16(1).u16(5).u16(6).u16(5).u16(6));  // a second record: ignored
        b.record(0x00E5, Body().u16(1).u16(0).u16(0xFFFF).u16(0).u16(0xFFFF));
    });
    std::unique_ptr<Workbook> wb = read(book.b);
    ASSERT_TRUE(wb && wb->IsValid()) << log;
    ExcelSheet& s = *wb->sheets()[0];
    ASSERT_EQ(1u, s.mergedRanges().size());
    EXPECT_EQ(2u, s.mergedRanges()[0].GetRowEnd());
    for (unsigned r = 0; r < 3; ++r) EXPECT_NE(s.table().EndRow(), s.table().FindRow(r)) << r;
    for (unsigned c = 0; c < 3; ++c) EXPECT_NE(s.table().EndColumn(), s.table().FindColumn(c)) << c;
    EXPECT_DOUBLE_EQ(30.0, (*s.table().FindRow(1))->GetHeight());
    EXPECT_EQ(1u, (*s.table().FindRow(1))->GetStyleIndex());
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
        if (std::string(c.what) == "record past the end") {
            // A header that claims more than the stream holds, as the last bytes.
            BiffBuilder::Bytes bytes = b.bytes();
            b = BiffBuilder();
            b.record(0x0809, Body().u16(0x0600).u16(5).u32(0).u32(0).u32(0));
            b.record(0x0042, Body().u16(1252));
            BiffBuilder::Bytes tail = {0x42, 0x00, 0xFF, 0x7F};
            b.record(0x003C, BiffBuilder::Bytes());  // harmless
            std::unique_ptr<Workbook> wb;
            storage.reset(new CCompoundStorage);
            BiffBuilder::Bytes stream = b.bytes();
            stream.insert(stream.end(), tail.begin(), tail.end());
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
        EXPECT_EQ(c.kind, g_my_ex.type()) << c.what;
        EXPECT_STREQ(c.message, g_my_ex.message()) << c.what;
    }
}

TEST_F(WorkbookTest, BookStreamAndMissingStream) {
    Book book({}, [](BiffBuilder&) {}, [](BiffBuilder& b) { b.record(0x0203, Body().u16(0).u16(0).u16(0).f64(42)); });
    std::unique_ptr<Workbook> wb = read(book.b, L"Book");
    ASSERT_TRUE(wb && wb->IsValid()) << log;
    EXPECT_EQ(L"42", wb->sheets()[0]->getCellValue(0, 0));

    read(book.b, L"Other");
    EXPECT_EQ(eEx_StringstreamFailure, g_my_ex.type());
    EXPECT_STREQ("Workbook stream is absent.", g_my_ex.message());
}

TEST_F(WorkbookTest, SheetPositionThatHoldsNoBof) {
    // The listed position is off by two: the sheet that follows the globals is read.
    Book book({}, [](BiffBuilder&) {}, [](BiffBuilder& b) { b.record(0x0203, Body().u16(0).u16(0).u16(0).f64(9)); });
    BiffBuilder::Bytes bytes = book.b.bytes();
    book.b.patch32(book.sheetPositionAt, static_cast<std::uint32_t>(bytes[book.sheetPositionAt] | (bytes[book.sheetPositionAt + 1] << 8)) - 2);
    std::unique_ptr<Workbook> wb = read(book.b);
    ASSERT_TRUE(wb && wb->IsValid()) << log;
    EXPECT_EQ(L"9", wb->sheets()[0]->getCellValue(0, 0));
}

TEST_F(WorkbookTest, HyperlinksAndContinuations) {
    Book book({}, [](BiffBuilder&) {}, [](BiffBuilder& b) {
        Body link;
        link.u16(1).u16(1).u16(2).u16(2).raw(BiffBuilder::Bytes(20, 0)).u32(0x17);
        link.u32(3).u16('h').u16('i').u16(0);  // description with its NUL counted
        link.raw(BiffBuilder::Bytes(20, 0));
        for (wchar_t c : std::wstring(L"http://example.com/")) link.u16(static_cast<unsigned>(c));
        link.u16(0);
        b.record(0x01B8, link);
        // A TXO with three CONTINUE records: the third is an unknown record.
        b.record(0x01B6, Body().u16(0).u16(0).raw(BiffBuilder::Bytes(6, 0)).u16(3).u16(16).u32(0));
        b.record(0x003C, Body().u8(0).u8('a').u8('b').u8('c'));
        b.record(0x003C, Body().u16(0).u16(0).u32(0).u16(3).u16(0).u32(0));
        b.record(0x003C, Body().u8(0));
        b.record(0x0203, Body().u16(0).u16(0).u16(0).f64(5));
    });
    std::unique_ptr<Workbook> wb = read(book.b);
    ASSERT_TRUE(wb && wb->IsValid()) << log;
    ExcelSheet& s = *wb->sheets()[0];
    ASSERT_EQ(1u, s.hyperlinks().size());
    EXPECT_EQ(L"hi", s.hyperlinks()[0].title);
    EXPECT_EQ(L"http://example.com/", s.hyperlinks()[0].address);
    EXPECT_EQ(L"http://example.com/", (*s.table().FindRow(1))->GetCell(2)->GetHyperlink());
    EXPECT_EQ(L"5", s.getCellValue(0, 0));
}

struct RKCase {
    std::uint32_t rk;
    double value;
};

class RKTest : public ::testing::TestWithParam<RKCase> {};

TEST_P(RKTest, Decodes) { EXPECT_DOUBLE_EQ(GetParam().value, DecodeRK(GetParam().rk)); }

INSTANTIATE_TEST_SUITE_P(Values, RKTest,
                         ::testing::Values(RKCase{(1234u << 2) | 2, 1234}, RKCase{(1234u << 2) | 3, 12.34},
                                           RKCase{0xFFFFFFFEu, -1}, RKCase{0x3FF00000u, 1.0},
                                           RKCase{0x3FF00001u, 0.01}, RKCase{0x405EC000u, 123.0}));

}  // namespace

namespace {

using testsupport::Records;

BiffBuilder::Bytes anchor18(unsigned col1, unsigned row1, unsigned col2, unsigned row2) {
    return Records().u16(0).u16(col1).u16(0).u16(row1).u16(0).u16(col2).u16(0).u16(row2).u16(0).bytes;
}

BiffBuilder::Bytes objRecord(unsigned type, unsigned id) {
    return Body().u16(0x15).u16(18).u16(type).u16(id).u16(0).raw(BiffBuilder::Bytes(12, 0)).u16(0).u16(0).b;
}

TEST_F(WorkbookTest, PicturesAndControlsFromDrawings) {
    const BiffBuilder::Bytes png = {0x89, 'P', 'N', 'G', 9, 9};
    // The drawing group, its picture store split over two records.
    Records blip;
    blip.raw(testsupport::repeat(16, 1)).u8(0xFF).raw(png);
    Records fbse;
    fbse.u8(6).u8(6).raw(testsupport::repeat(16, 2)).u16(0xFF).u32(25).u32(1).u32(0).u8(0).u8(0).u8(0).u8(0);
    fbse.record(0, 0x6E0, 0xF01E, blip.bytes);
    Records group;
    group.container(0xF000, 0).container(0xF001, 0).record(2, 6, 0xF007, fbse.bytes);
    const BiffBuilder::Bytes first(group.bytes.begin(), group.bytes.begin() + 20);
    const BiffBuilder::Bytes second(group.bytes.begin() + 20, group.bytes.end());

    // A sheet drawing: the group shape, a picture at row 1200, a button at row 1200,
    // a picture and a check box in range.
    Records dg;
    dg.container(0xF002, 0).container(0xF003, 0);
    dg.container(0xF004, 0).record(1, 0, 0xF009, Records().u32(0).u32(0).u32(0).u32(0).bytes);
    auto shape = [&dg](unsigned type, unsigned row, bool picture, bool text) {
        dg.container(0xF004, 0).record(2, type, 0xF00A, Records().u32(1024 + row).u32(0xA00).bytes);
        if (picture) dg.record(3, 1, 0xF00B, Records().u16(0x4104).u32(1).bytes);
        dg.record(0, 0, 0xF010, anchor18(1, row, 3, row + 2));
        dg.record(0, 0, 0xF011, BiffBuilder::Bytes());
        if (text) dg.record(0, 0, 0xF00D, BiffBuilder::Bytes());
    };
    shape(75, 1200, true, false);
    shape(201, 1200, false, true);
    shape(75, 4, true, false);
    shape(201, 6, false, true);

    Book book({}, [&](BiffBuilder& b) {
        b.record(0x00EB, first);
        b.record(0x00EB, second);  // a repeated MSODRAWINGGROUP continues the first
    }, [&](BiffBuilder& b) {
        b.record(0x00EC, dg.bytes);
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
    ASSERT_NE(nullptr, wb->GetBlipImage(1));
    EXPECT_EQ(png, wb->GetBlipImage(1)->bytes);
    ExcelSheet& s = *wb->sheets()[0];
    // Objects at row 1200 keep their place.
    ASSERT_EQ(2u, s.images().size());
    EXPECT_EQ(1200u, s.images()[0]->GetTop());
    EXPECT_EQ(4u, s.images()[1]->GetTop());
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
    Book book({L"x"}, [](BiffBuilder&) {}, [](BiffBuilder& b) {
        b.record(0x00FD, Body().u16(3).u16(2).u16(1).u32(0));
        b.record(0x00E5, Body().u16(1).u16(0).u16(1).u16(0).u16(1));
    });
    std::unique_ptr<Workbook> wb = read(book.b);
    ASSERT_TRUE(wb && wb->IsValid()) << log;
    intermediate::odf::DocumentPackages package(std::move(wb));
    EXPECT_EQ(L"TSRO", package.GetGenerator());
    EXPECT_EQ(6u, package.GetFontFaceCount());
    EXPECT_EQ(package.GetFontFaceAt(0), package.GetDefaultFont());
    EXPECT_EQ(10u, package.GetFontFaceAt(0)->GetHeight());   // 200 twips
    EXPECT_EQ(1u, package.GetFontFaceAt(1)->GetStyleText());  // italic
    EXPECT_EQ(L"Arial", package.GetFontFaceAt(1)->GetName());
    EXPECT_EQ(nullptr, package.GetFontFaceAt(99));
    ASSERT_EQ(2u, package.GetStyleCount());
    intermediate::common::IStyle* style = package.GetStyleAt(1);
    EXPECT_EQ(164u, style->GetIndexFormat());
    EXPECT_EQ(intermediate::common::eBorderThin, style->GetLeftBorderType());
    // Fill 0x20C0: pattern colour 64, pattern background 65.
    EXPECT_EQ(0xFFFFFFu, style->GetBackColor());
    EXPECT_EQ(0x000000u, style->GetForeColor());
    style->SetRightBorderColor(0xFF0000);
    EXPECT_EQ(0xFF0000u, style->GetRightBorderColor());
    EXPECT_EQ(0xFFFFFFFFu, package.GetColorFromPalette(200));
    ASSERT_EQ(1u, package.GetTableCount());
    intermediate::common::ITable* table = *package.BeginTable();
    EXPECT_EQ(L"Sheet1", table->GetName());
    EXPECT_NE(table->EndRow(), table->GetRowIterAt(3));
    EXPECT_EQ(table->EndRow(), table->GetRowIterAt(9));
    EXPECT_EQ(L"x", (*table->GetRowIterAt(3))->getCellValue(2));
    ASSERT_EQ(1u, table->GetMergeCellCount());
    EXPECT_EQ(1u, (*table)[0]->GetColumnEnd());
    EXPECT_EQ(nullptr, (*table)[1]);
    EXPECT_TRUE(table->GetGridLines());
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
    for (const Case& c : {Case{"followed by STRING", true, eExUnknown}, Case{"without STRING", false, eEx_ExcelReaderException}}) {
        common::clearError();
        Book book({}, [](BiffBuilder&) {}, [&c](BiffBuilder& b) {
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
            EXPECT_STREQ("Corrupted file.", g_my_ex.message());
        }
    }
}

TEST_F(WorkbookTest, StringFormulaResultAfterSharedFormula) {
    // The STRING after a SHRFMLA is the result of the FORMULA before it; the
    // other cells of the shared range keep their own results.
    Book book({}, [](BiffBuilder&) {}, [](BiffBuilder& b) {
        const BiffBuilder::Bytes stringResult = {0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
        b.record(0x0006, Body().u16(0).u16(0).u16(0).raw(stringResult).u16(0).u32(0).u16(0));
        b.record(0x04BC, Body().u16(0).u16(1).u8(0).u8(0).u16(0).u16(0));
        b.record(0x0207, Body().str16(L"first"));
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
        Book book({}, [date1904](BiffBuilder& b) {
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
        b.record(0x0205, Body().u16(0).u16(0).u16(0).u8(1).u8(0));
        b.record(0x0205, Body().u16(0).u16(1).u16(0).u8(0).u8(0));
        b.record(0x0205, Body().u16(0).u16(2).u16(0).u8(0x07).u8(1));
        b.record(0x0205, Body().u16(0).u16(3).u16(0).u8(0x99).u8(1));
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
    dg.container(0xF004, 0).record(2, 201, 0xF00A, Records().u32(1025).u32(0xA00).bytes);
    dg.record(0, 0, 0xF010, anchor18(0, 0, 1, 1));
    Book book({}, [](BiffBuilder&) {}, [&](BiffBuilder& b) {
        b.record(0x00EC, dg.bytes);
        Body obj;
        obj.u16(0x15).u16(18).u16(20).u16(1).u16(0x0011).raw(BiffBuilder::Bytes(12, 0));
        // List data with a 16-byte formula: its range gives rows 4 to 9 of column 3.
        obj.u16(0x13).u16(0x1FEE).u16(16).raw(BiffBuilder::Bytes(7, 0)).u16(4).u16(9).u16(0).u16(0).u8(3);
        obj.u16(6).u16(2).u8(0x08);
        obj.u16(0).u16(0);
        b.record(0x005D, obj);
        b.record(0x0203, Body().u16(0).u16(0).u16(0).f64(1));
    });
    std::unique_ptr<Workbook> wb = read(book.b);
    ASSERT_TRUE(wb && wb->IsValid()) << log;
    ASSERT_EQ(1u, wb->sheets()[0]->comboBoxes().size());
    const ::common::ITableContentDrawObject& list = *wb->sheets()[0]->comboBoxes()[0];
    EXPECT_EQ(4u, list.GetSourceRowStart());
    EXPECT_EQ(9u, list.GetSourceRowEnd());
    EXPECT_EQ(3u, list.GetSourceCol());
    EXPECT_EQ(6u, list.GetSize());
    EXPECT_EQ(2u, list.GetSingleSelected());
}

TEST_F(WorkbookTest, AutofilterArrowsAreNotControls) {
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
    auto bytes = [](Body& body, const std::string& s) {
        for (unsigned char c : s) body.u8(c);
    };
    BiffBuilder b;
    b.record(0x0809, Body().u16(0x0500).u16(0x0005).u16(0).u16(0));
    if (codePage >= 0) b.record(0x0042, Body().u16(static_cast<unsigned>(codePage)));
    for (int i = 0; i < 5; ++i) {
        Body font;
        font.u16(200).u16(0).u16(8).u16(400).u16(0).u8(0).u8(0).u8(0).u8(0).u8(static_cast<unsigned>(fontName.size()));
        bytes(font, fontName);
        b.record(0x0031, font);
    }
    Body fmt;
    fmt.u16(164).u8(static_cast<unsigned>(format.size()));
    bytes(fmt, format);
    b.record(0x041E, fmt);
    b.record(0x00E0, Body().u16(0).u16(0).u16(0).u16(0x20).u16(0).raw(BiffBuilder::Bytes(6, 0)));
    b.record(0x00E0, Body().u16(0).u16(164).u16(0).u16(0x20).u16(0).raw(borders));
    const std::size_t at = b.size() + 4;
    Body sheet;
    sheet.u32(0).u8(0).u8(0).u8(static_cast<unsigned>(sheetName.size()));
    bytes(sheet, sheetName);
    b.record(0x0085, sheet);
    b.eof();
    b.patch32(at, static_cast<std::uint32_t>(b.size()));
    b.record(0x0809, Body().u16(0x0500).u16(0x0010).u16(0).u16(0));
    Body cell;
    cell.u16(0).u16(0).u16(0).u16(static_cast<unsigned>(label.size()));
    bytes(cell, label);
    b.record(0x0204, cell);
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
    const std::uint32_t lines = 3u | (1u << 3) | (5u << 6) | (12u << 9) | (8u << 16) | (9u << 23);  // top, left, right
    BiffBuilder::Bytes borders = {static_cast<unsigned char>(fillHigh), static_cast<unsigned char>(fillHigh >> 8)};
    for (int i = 0; i < 4; ++i) borders.push_back(static_cast<unsigned char>(lines >> (8 * i)));
    std::unique_ptr<Workbook> wb = read(biff5Book(1252, "S", "x", "Arial", "0", borders), L"Book");
    ASSERT_TRUE(wb && wb->IsValid()) << log;
    ASSERT_EQ(2u, wb->xfs().size());
    const BiffFormatEx& xf = wb->xfs()[1];
    EXPECT_EQ((std::vector<unsigned>{1, 5, 3, 2}), std::vector<unsigned>(xf.borderStyle, xf.borderStyle + 4));
    EXPECT_EQ((std::vector<unsigned>{8, 9, 12, 10}), std::vector<unsigned>(xf.borderColor, xf.borderColor + 4));
}

TEST_F(WorkbookTest, CompressedBiff8TextStaysLatin1WhateverTheCodePage) {
    // In BIFF8 the 8-bit form of a string is UTF-16 with the high bytes left
    // out: the code page does not apply.
    Book book({}, [](BiffBuilder& b) { b.record(0x0042, Body().u16(1251)); },
              [](BiffBuilder& b) {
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
    BiffBuilder::Bytes stream = book.b.bytes();
    stream.resize(4096, 0);
    testsupport::CfbBuilder cfb;
    cfb.addStream(L"Workbook", stream);
    cfb.addStream(L"\005SummaryInformation",
                  P().section(P::summaryId(), {{1, P::i2(1251)}, {2, P::lpstr(std::string("\xCE\xF2\xF7\xE5\xF2\0", 6))},
                                               {4, P::lpstr(std::string("Ann\0", 4))}, {8, P::lpstr(std::string("Bob\0", 4))},
                                               {12, P::filetime((1614834367ull + 11644473600ull) * 10000000ull)}})
                      .build());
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
    EXPECT_EQ(121, package.GetCreationDate().tm_year);
    EXPECT_EQ(1, package.GetModifiedDate().tm_mday);  // none: the empty date
    const std::list<std::pair<std::wstring, std::wstring>> expected = {{L"Title", L"\u041E\u0442\u0447\u0435\u0442"},
                                                                       {L"Company", L"ACME"}};
    const std::list<std::pair<std::wstring, std::wstring>> listed(package.begin(), package.end());
    EXPECT_EQ(expected, listed);
}

}  // namespace
