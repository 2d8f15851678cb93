/*
 * Tests how BIFF chart substreams become CHART_INFO: type, series values, categories, title,
 * legend, markers, slice explosion, anchor and size. It covers charts in a worksheet and on a
 * chart sheet, damaged records and a decimal-comma locale. Chart writes a substream record by
 * record. book wraps a worksheet and an optional chart sheet in small globals. read stores the
 * result as a compound file in a temp folder and loads it with Workbook. The EmbeddedChartTest
 * suite passes 2003 and 2007 workbooks from memory to CChart2003 and
 * CChart2007::addChartsFromMemory, after pointing the scratch folder at a folder of its own.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Common/CompoundStorage.h"
#include "Common/ConversionContext.h"
#include "Common/ExceptionContainer.h"
#include "Reader/Excel/97_2003/ChartObject.h"
#include "Reader/Excel/97_2003/Workbook.h"
#include "support/BiffBuilder.h"
#include "support/EscherBuilder.h"
#include "support/Locale.h"
#include "support/TempDir.h"

namespace {

using namespace reader::excel97_2003;
using testsupport::BiffBuilder;
using testsupport::Records;
typedef BiffBuilder::Body Body;

// A chart substream, record by record.
struct Chart {
    BiffBuilder& b;
    // The constructor writes the BOF (substream type 0x0020), so every builder call after it lands
    // inside the chart. end() writes the closing EOF.
    explicit Chart(BiffBuilder& b) : b(b) { b.bof(0x0020); }
    Chart& rect(double x, double y, double dx, double dy) {
        // Converts to 16.16 fixed point: 7.5 becomes 491520. Going through int32 keeps a negative
        // value's two's-complement bits.
        auto fixed = [](double v) { return static_cast<std::uint32_t>(static_cast<std::int32_t>(v * 65536)); };
        b.record(0x1002, Body().u32(fixed(x)).u32(fixed(y)).u32(fixed(dx)).u32(fixed(dy)));
        return *this;
    }
    Chart& series() {
        b.record(0x1003, Body().u16(1).u16(1).u16(3).u16(3).u16(1).u16(0));
        return *this;
    }
    // A link record with a 3-D area (token 0x3B) or no formula.
    Chart& brai(unsigned id, int ixti = -1, unsigned r1 = 0, unsigned r2 = 0, unsigned c1 = 0, unsigned c2 = 0) {
        Body body;
        // The link id, then a u8 of 2 and two u16 fields, then the formula length: 0 for none, 11
        // for the area.
        body.u8(id).u8(2).u16(0).u16(0);
        if (ixti < 0) body.u16(0);
        else body.u16(11).u8(0x3B).u16(static_cast<unsigned>(ixti)).u16(r1).u16(r2).u16(c1 | 0xC000).u16(c2 | 0xC000);
        b.record(0x1051, body);
        return *this;
    }
    Chart& text(const std::wstring& t) {
        b.record(0x100D, Body().u16(0).str8(t));
        return *this;
    }
    Chart& group(unsigned kindId, unsigned barFlags = 0) {
        // A 20-byte zero record, then the 0x1033/0x1034 pair around the kind record. Only bar
        // (0x1017) gets a body with 150 and the caller's flags.
        b.record(0x1014, Body().raw(BiffBuilder::Bytes(20, 0)));
        b.record(0x1033, Body());
        if (kindId == 0x1017) b.record(kindId, Body().u16(0).u16(150).u16(barFlags));
        else b.record(kindId, Body().u16(0));
        b.record(0x1034, Body());
        return *this;
    }
    Chart& record(unsigned id, const Body& body = Body()) {
        b.record(id, body);
        return *this;
    }
    void end() { b.eof(); }
};

// Globals that point external references at the workbook itself, one
// worksheet with the caller's records, and optionally a chart sheet.
BiffBuilder book(const std::function<void(BiffBuilder&)>& sheet, const std::function<void(BiffBuilder&)>& chartSheet = nullptr) {
    // The globals in order: font, XF, a sheet entry per sheet, two SUPBOOKs (index 0 is this
    // workbook, index 1 another file) and a two-entry table mapping reference 0 to the first and
    // reference 1 to the second.
    BiffBuilder b;
    b.bof(0x0005);
    b.record(0x0031, Body().u16(200).u16(0).u16(8).u16(400).u16(0).u8(0).u8(0).u8(0).u8(0).str8(L"Arial"));
    b.record(0x00E0, Body().u16(0).u16(0).u16(0).u8(0x20).u8(0).u8(0).u8(0).u16(0).u16(0).u32(0).u16(0x20C0));
    // The offset of the sheet entry's u32 position field, just past its 4-byte header. It stays 0
    // until the sheet's start is known.
    const std::size_t at1 = b.size() + 4;
    b.record(0x0085, Body().u32(0).u8(0).u8(0).str8(L"Data"));
    std::size_t at2 = 0;
    if (chartSheet) {
        at2 = b.size() + 4;
        // Type byte 2 marks the second sheet as a chart sheet.
        b.record(0x0085, Body().u32(0).u8(0).u8(2).str8(L"Chart1"));
    }
    b.record(0x01AE, Body().u16(2).u16(0x0401));                        // this workbook
    b.record(0x01AE, Body().u16(1).u16(3).u8(0).u8('x').u8('.').u8('x'));  // another file
    b.record(0x0017, Body().u16(2).u16(0).u16(0).u16(0).u16(1).u16(0).u16(0));
    b.eof();
    // Patched once the globals' EOF is written, so the position is the offset where the
    // worksheet's BOF begins. The chart sheet is patched the same way below.
    b.patch32(at1, static_cast<std::uint32_t>(b.size()));
    b.bof(0x0010);
    sheet(b);
    b.eof();
    if (chartSheet) {
        b.patch32(at2, static_cast<std::uint32_t>(b.size()));
        chartSheet(b);
    }
    return b;
}

class ChartObjectTest : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    std::unique_ptr<CCompoundStorage> storage;
    // Returns null if the compound file cannot be opened. The storage stays in the fixture and is
    // replaced on the next read. Workbook's console output is captured and dropped.
    std::unique_ptr<Workbook> read(const BiffBuilder& b) {
        common::clearError();
        storage.reset(new CCompoundStorage);
        if (!storage->OpenStorage(dir.write("book.xls", b.compound()).c_str())) return nullptr;
        ::testing::internal::CaptureStdout();
        std::unique_ptr<Workbook> wb(new Workbook(storage.get()));
        ::testing::internal::GetCapturedStdout();
        return wb;
    }
    void TearDown() override { common::clearError(); }
};

// Labels Jan, Feb and Mar fill column 1 at rows 0 to 2. Column 2 holds 1.5 at row 1, the label
// "abc" at row 2 and -4 at row 3. Fields are row, column, XF.
void cells(BiffBuilder& b) {
    b.record(0x0204, Body().u16(0).u16(1).u16(0).str16(L"Jan"));
    b.record(0x0204, Body().u16(1).u16(1).u16(0).str16(L"Feb"));
    b.record(0x0204, Body().u16(2).u16(1).u16(0).str16(L"Mar"));
    b.record(0x0203, Body().u16(1).u16(2).u16(0).f64(1.5));
    b.record(0x0204, Body().u16(2).u16(2).u16(0).str16(L"abc"));
    b.record(0x0203, Body().u16(3).u16(2).u16(0).f64(-4));
}

TEST_F(ChartObjectTest, EmbeddedChartSeriesTitleAndType) {
    std::unique_ptr<Workbook> wb = read(book([](BiffBuilder& b) {
        cells(b);
        // The first series links its name to the text "Sales", its values to rows 1 to 3 of column
        // 2 and its categories to rows 0 to 2 of column 1. The second links values to row 1 only.
        // The 0x103A after the groups makes the pie 3-D, and the trailing link with text and
        // 0x1027 gives the title.
        Chart(b)
            .rect(10, 20, 300, 150)
            .series().brai(0).text(L"Sales").brai(1, 0, 1, 3, 2, 2).brai(2, 0, 0, 2, 1, 1).brai(3)
            .series().brai(0).brai(1, 0, 1, 1, 2, 2).brai(2).brai(3)
            .group(0x1019)   // a pie first:
            .group(0x1017)   // the first group decides
            .record(0x103A, Body().raw(BiffBuilder::Bytes(14, 0)))
            .brai(0).text(L"Quarterly").record(0x1027, Body().u16(1).u16(0).u16(0))
            .end();
    }));
    ASSERT_TRUE(wb && wb->IsValid());
    const ExcelSheet& s = *wb->sheets()[0];
    ASSERT_EQ(1u, s.charts().size());
    const CHART_INFO& c = *s.charts()[0];
    EXPECT_EQ(CHART_INFO::ePie3D, c.type);
    EXPECT_TRUE(c.hasTitle);
    EXPECT_EQ(L"Quarterly", c.title);
    ASSERT_EQ(2u, c.series.size());
    EXPECT_EQ(L"Sales", c.series[0].name);
    // The label in row 2 has no number, so it becomes 0.
    EXPECT_EQ((std::vector<float>{1.5f, 0.0f, -4.0f}), c.series[0].values);  // "abc" reads as 0
    EXPECT_EQ(L"", c.series[1].name);
    EXPECT_EQ(std::vector<float>{1.5f}, c.series[1].values);
    EXPECT_EQ((std::vector<std::wstring>{L"Jan", L"Feb", L"Mar"}), c.categories);
    // Before any drawing: the default anchor, and a size left to the writer.
    EXPECT_FALSE(c.absolutePosition);
    // With no drawing record the anchor defaults to columns 0 to 10 and row 20, and width stays 0.
    EXPECT_EQ(0u, c.col1);
    EXPECT_EQ(10u, c.col2);
    EXPECT_EQ(20u, c.row2);
    EXPECT_EQ(0, c.width);
}

TEST_F(ChartObjectTest, TypesFromTheFirstGroup) {
    const struct {
        unsigned kind, flags;
        bool threeD;
        std::uint32_t type;
    } cases[] = {
        {0x1017, 0x0000, false, 1}, {0x1017, 0x0002, false, 2}, {0x1017, 0x0002, true, 4}, {0x1018, 0, true, 8},
        {0x101A, 0, false, 5},      {0x101A, 0, true, 6},       {0x1061, 0, false, 9},   {0x101B, 0, false, 7},
        {0x1040, 0, false, 5},      {0x103F, 0, true, 6},       {0x1034, 0, false, 0},  // a filled radar is an area
    };
    // Each case pairs a kind record and its flags with the 3-D record and the expected numeric
    // type. Bar flag 0x0002 turns type 1 into 2, and into 4 with 3-D. The kind prints in hex when
    // a case fails.
    for (const auto& k : cases) {
        std::unique_ptr<Workbook> wb = read(book([&](BiffBuilder& b) {
            Chart c(b);
            c.group(k.kind, k.flags);
            if (k.threeD) c.record(0x103A, Body().raw(BiffBuilder::Bytes(14, 0)));
            c.end();
        }));
        ASSERT_TRUE(wb && wb->IsValid());
        ASSERT_EQ(1u, wb->sheets()[0]->charts().size());
        EXPECT_EQ(k.type, wb->sheets()[0]->charts()[0]->type) << std::hex << k.kind;
    }
}

// What the chart shows besides its data: a legend when it has a LEGEND
// record, line markers unless every series turns them off, and how far pie
// slices stand out (the series' own, then a point's).
TEST_F(ChartObjectTest, LegendMarkersAndPulledOutSlices) {
    // Point index, then the series index twice, then 0. Point 0xFFFF formats the whole series.
    auto dataFormat = [](unsigned point, unsigned series) { return Body().u16(point).u16(series).u16(series).u16(0); };
    // The third field is the marker kind. When every series sets kind 0, markers turn off; kind 2
    // on one series is enough to keep them.
    auto marker = [](unsigned kind, unsigned flags) { return Body().u32(0).u32(0xFFFFFF).u16(kind).u16(flags).u16(0).u16(0).u32(100); };
    const struct {
        const char* what;
        unsigned kind;
        std::function<void(Chart&)> records;
        std::uint8_t legend;
        bool markers;
        std::vector<std::uint16_t> explosion;
    } cases[] = {
        {"plain line", 0x1018, [](Chart&) {}, CHART_INFO::eLegendNone, true, {}},
        {"legend", 0x1018, [](Chart& c) { c.record(0x1015, Body().raw(BiffBuilder::Bytes(20, 0))); }, CHART_INFO::eLegendShown, true, {}},
        {"no markers", 0x1018, [&](Chart& c) {
             c.record(0x1006, dataFormat(0xFFFF, 0)).record(0x1009, marker(0, 0));
             c.record(0x1006, dataFormat(0xFFFF, 1)).record(0x1009, marker(0, 0));
         }, CHART_INFO::eLegendNone, false, {}},
        {"one series marked", 0x1018, [&](Chart& c) {
             c.record(0x1006, dataFormat(0xFFFF, 0)).record(0x1009, marker(0, 0));
             c.record(0x1006, dataFormat(0xFFFF, 1)).record(0x1009, marker(2, 0));
         }, CHART_INFO::eLegendNone, true, {}},
        {"bars have none", 0x1017, [](Chart&) {}, CHART_INFO::eLegendNone, false, {}},
        {"one slice out", 0x1019, [&](Chart& c) { c.record(0x1006, dataFormat(2, 0)).record(0x100B, Body().u16(25)); },
         CHART_INFO::eLegendNone, false, {0, 0, 25}},
        {"second series ignored", 0x1019, [&](Chart& c) { c.record(0x1006, dataFormat(1, 1)).record(0x100B, Body().u16(25)); },
         CHART_INFO::eLegendNone, false, {}},
        {"too far", 0x1019, [&](Chart& c) { c.record(0x1006, dataFormat(0, 0)).record(0x100B, Body().u16(60000)); },
         CHART_INFO::eLegendNone, false, {400}},
    };
    // Every case has two series over the same values, rows 1 to 3 of column 2.
    for (const auto& k : cases) {
        std::unique_ptr<Workbook> wb = read(book([&](BiffBuilder& b) {
            cells(b);
            Chart c(b);
            c.series().brai(1, 0, 1, 3, 2, 2).series().brai(1, 0, 1, 3, 2, 2);
            c.group(k.kind);
            k.records(c);
            c.end();
        }));
        ASSERT_TRUE(wb && wb->IsValid()) << k.what;
        ASSERT_EQ(1u, wb->sheets()[0]->charts().size()) << k.what;
        const CHART_INFO& chart = *wb->sheets()[0]->charts()[0];
        EXPECT_EQ(k.legend, chart.legend) << k.what;
        EXPECT_EQ(k.markers, chart.markers) << k.what;
        EXPECT_EQ(k.explosion, chart.explosion) << k.what;
    }
}

TEST_F(ChartObjectTest, WhereTheLegendIsDocked) {
    const std::pair<unsigned, std::uint8_t> cases[] = {{0, CHART_INFO::eLegendBottom}, {1, CHART_INFO::eLegendRight},
                                                       {2, CHART_INFO::eLegendTop},    {3, CHART_INFO::eLegendRight},
                                                       {4, CHART_INFO::eLegendLeft},   {7, CHART_INFO::eLegendRight}};
    for (const auto& k : cases) {
        std::unique_ptr<Workbook> wb = read(book([&](BiffBuilder& b) {
            Chart c(b);
            // After 16 zero bytes comes the docking byte. 0, 2 and 4 give bottom, top and left. 1,
            // 3 and 7 all give right.
            c.group(0x1017).record(0x1015, Body().raw(BiffBuilder::Bytes(16, 0)).u8(k.first).u8(1).u16(0x1F));
            c.end();
        }));
        ASSERT_TRUE(wb && wb->IsValid());
        ASSERT_EQ(1u, wb->sheets()[0]->charts().size());
        EXPECT_EQ(k.second, wb->sheets()[0]->charts()[0]->legendPosition) << k.first;
    }
}

TEST_F(ChartObjectTest, AnchorOfTheDrawingBeforeIt) {
    Records dg;
    dg.container(0xF002, 0).container(0xF004, 0);
    // After the first u16 come column 2, dx 512, row 5, dy 128, column 6, dx 0, row 1200 and dy
    // 256. Offsets are fractions: dx over 1024 (512 gives 0.5) and dy over 256 (128 gives 0.5, 256
    // gives 1.0).
    dg.record(0, 0, 0xF010, Records().u16(0).u16(2).u16(512).u16(5).u16(128).u16(6).u16(0).u16(1200).u16(256).bytes);
    std::unique_ptr<Workbook> wb = read(book([&](BiffBuilder& b) {
        // The drawing record comes before the chart, and the chart takes that drawing's anchor.
        b.record(0x00EC, dg.bytes);
        Chart(b).end();
    }));
    ASSERT_TRUE(wb && wb->IsValid());
    ASSERT_EQ(1u, wb->sheets()[0]->charts().size());
    const CHART_INFO& c = *wb->sheets()[0]->charts()[0];
    EXPECT_EQ(2u, c.col1);
    EXPECT_EQ(5u, c.row1);
    EXPECT_EQ(6u, c.col2);
    EXPECT_EQ(1200u, c.row2);
    EXPECT_DOUBLE_EQ(0.5, c.dx1);
    EXPECT_DOUBLE_EQ(0.5, c.dy1);
    EXPECT_DOUBLE_EQ(1.0, c.dy2);
}

TEST_F(ChartObjectTest, ChartSheetAndReferencesToOtherFiles) {
    std::unique_ptr<Workbook> wb = read(book(cells, [](BiffBuilder& b) {
        Chart c(b);
        // Values in another file: the numbers the chart keeps are used.
        c.series().brai(0).text(L"Away").brai(1, 1, 0, 2, 0, 0).brai(2, 1, 0, 2, 1, 1).brai(3);
        // Records after a 0x1065 with 2 fill the categories, and those after a 0x1065 with 1 fill
        // the values, each placed by row. Values at rows 0 and 2 give {7, 0, 9}: the gap is 0.
        c.record(0x1065, Body().u16(2));
        c.record(0x0204, Body().u16(0).u16(0).u16(0).str16(L"x"));
        c.record(0x0204, Body().u16(1).u16(0).u16(0).str16(L"y"));
        c.record(0x1065, Body().u16(1));
        c.record(0x0203, Body().u16(0).u16(0).u16(0).f64(7));
        c.record(0x0203, Body().u16(2).u16(0).u16(0).f64(9));
        c.group(0x1018).end();
    }));
    ASSERT_TRUE(wb && wb->IsValid());
    ASSERT_EQ(2u, wb->sheets().size());
    const ExcelSheet& sheet = *wb->sheets()[1];
    EXPECT_TRUE(sheet.isChartSheet());
    ASSERT_EQ(1u, sheet.charts().size());
    const CHART_INFO& c = *sheet.charts()[0];
    // Without a CHART record, a chart sheet is placed absolutely at 0 with a 960 by 480 frame.
    EXPECT_TRUE(c.absolutePosition);
    EXPECT_EQ(0, c.left);
    EXPECT_EQ(960, c.width);
    EXPECT_EQ(480, c.height);
    ASSERT_EQ(1u, c.series.size());
    EXPECT_EQ((std::vector<float>{7, 0, 9}), c.series[0].values);
    EXPECT_EQ((std::vector<std::wstring>{L"x", L"y"}), c.categories);

    // A CHART record gives a chart sheet its size: points to pixels.
    wb = read(book(cells, [](BiffBuilder& b) { Chart(b).rect(7.5, 0, 600, 300).end(); }));
    ASSERT_TRUE(wb && wb->IsValid());
    const CHART_INFO& sized = *wb->sheets()[1]->charts()[0];
    // Points become pixels at 4/3: 7.5 gives 10, 600 gives 800 and 300 gives 400.
    EXPECT_EQ(10, sized.left);
    EXPECT_EQ(800, sized.width);
    EXPECT_EQ(400, sized.height);
}

// Under a host locale whose decimal point is a comma, the numbers a chart
// keeps for another file's cells and the cells of its own workbook both keep
// their fractions.
TEST_F(ChartObjectTest, NumbersUnderADecimalCommaLocale) {
    testsupport::CommaDecimalLocale comma;
    TESSARO_REQUIRE_COMMA_LOCALE(comma);
    // Fractions, a negative, and very small and very large exponents, written as the other file's
    // values at rows 0 to 5.
    const double kept[] = {1.5, -2.25, 0.1, 1234.5, 1e-7, 3e20};
    const std::size_t count = sizeof kept / sizeof kept[0];
    std::unique_ptr<Workbook> wb = read(book(cells, [&](BiffBuilder& b) {
        Chart c(b);
        c.series().brai(0).brai(1, 1, 0, static_cast<unsigned>(count - 1), 0, 0).brai(2).brai(3);  // another file
        // The second series reads this workbook's own cells, so it should give the same {1.5, 0,
        // -4} as under the default locale.
        c.series().brai(0).brai(1, 0, 1, 3, 2, 2).brai(2).brai(3);                                 // this workbook
        c.record(0x1065, Body().u16(1));
        for (std::size_t i = 0; i < count; ++i)
            c.record(0x0203, Body().u16(static_cast<unsigned>(i)).u16(0).u16(0).f64(kept[i]));
        c.group(0x1018).end();
    }));
    ASSERT_TRUE(wb && wb->IsValid());
    ASSERT_EQ(2u, wb->sheets().size());
    ASSERT_EQ(1u, wb->sheets()[1]->charts().size());
    const CHART_INFO& c = *wb->sheets()[1]->charts()[0];
    ASSERT_EQ(2u, c.series.size());
    std::vector<float> expected;
    for (double v : kept) expected.push_back(static_cast<float>(v));
    EXPECT_EQ(expected, c.series[0].values) << comma.name();
    EXPECT_EQ((std::vector<float>{1.5f, 0.0f, -4.0f}), c.series[1].values) << comma.name();
}

TEST_F(ChartObjectTest, DamagedChartRecords) {
    // A series text longer than its record is no text; a record shorter
    // than its fields (the empty OBJECTLINK) costs the sheet its chart,
    // with a warning, and the workbook converts.
    std::unique_ptr<Workbook> wb = read(book([](BiffBuilder& b) {
        // The link record is 1 byte long, the text claims 200 characters but holds one, and the
        // OBJECTLINK (0x1027) and 0x1014 records are empty.
        Chart(b).series().record(0x1051, Body().u8(1)).record(0x100D, Body().u16(0).u8(200).u8(0).u8('a'))
            .record(0x1027, Body()).record(0x1014, Body()).end();
    }));
    ASSERT_TRUE(wb);
    EXPECT_TRUE(wb->IsValid());
    EXPECT_FALSE(common::errorPending());
    ASSERT_EQ(1u, wb->sheets().size());
    EXPECT_TRUE(wb->sheets()[0]->charts().empty());
}

struct NumberCase {
    const wchar_t* text;
    double value;
};

TEST(ChartCellNumber, ShownNumbers) {
    // Thousands separators are dropped, a percent divides by 100, parentheses negate and a
    // currency sign is skipped. Empty text, words, trailing words and an overflowing exponent all
    // give 0.
    const NumberCase cases[] = {{L"12", 12}, {L"1,234.50", 1234.5}, {L"12%", 0.12}, {L"(3)", -3}, {L"$5", 5},
                                {L"-2.5E3", -2500}, {L"", 0}, {L"abc", 0}, {L"12 apples", 0}, {L"1e999", 0}};
    for (const NumberCase& c : cases) EXPECT_DOUBLE_EQ(c.value, CellNumber(c.text)) << std::string(c.text, c.text + wcslen(c.text));
}

}  // namespace

#include <dirent.h>

#include "Reader/Excel/2007/XlsxBuilder.h"
#include "TrDispatcher/OfficeParams.h"

namespace {

// Names in a folder that start with prefix.
std::vector<std::string> filesLike(const std::string& folder, const std::string& prefix) {
    std::vector<std::string> names;
    // An unreadable folder gives an empty list, not an error.
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d))
            if (std::string(e->d_name).rfind(prefix, 0) == 0) names.push_back(e->d_name);
        closedir(d);
    }
    return names;
}

std::string scratch() {
    // The folder comes from the office parameters. A trailing slash is added unless the value is
    // empty.
    std::string folder = COfficeParamsBase::getInstance().getValue(eScratchFolder);
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder;
}

// The scratch folder is read once per process: these tests point it at a
// folder of their own before anything reads it.
class EmbeddedChartTest : public ChartObjectTest {
protected:
    static testsupport::TempDir* data;
    static void SetUpTestSuite() {
        // The variable is set before any test reads the parameters. SetUp skips the test if they
        // were already read with a different folder.
        data = new testsupport::TempDir;
        setenv("OFFICE_PLUGINS_DATA", data->path().c_str(), 1);
    }
    static void TearDownTestSuite() { delete data; }
    void SetUp() override {
        if (scratch() != data->path() + "/") GTEST_SKIP() << "parameters were read before this test";
    }
};
testsupport::TempDir* EmbeddedChartTest::data = nullptr;

TEST_F(EmbeddedChartTest, EmbeddedWorkbooksGiveTheirFirstChart) {
    const BiffBuilder xls = book([](BiffBuilder& b) {
        cells(b);
        // Two charts sit in one worksheet: a pie over the values, then a line.
        Chart(b).series().brai(1, 0, 1, 3, 2, 2).group(0x1019).end();
        Chart(b).group(0x1018).end();
    });
    const BiffBuilder::Bytes bytes = xls.compound();
    PSR_GRectAtom rect;
    // Against extents of 5760 by 4320, the rectangle maps into a 640 by 480 frame: 576 gives left
    // 64, 432 gives top 48, 2304 wide gives 256 and 1728 high gives 192.
    rect.left = 576, rect.top = 432, rect.right = 2880, rect.bottom = 2160;
    const std::vector<std::string> before = filesLike(scratch() + "tmpole", "xlchrt.");
    std::list<std::shared_ptr<CHART_INFO>> charts;
    ::testing::internal::CaptureStdout();
    // Each successful call adds one chart, the workbook's first. The two calls give the two charts
    // counted below, the placed one at the front.
    EXPECT_EQ(0, CChart2003::addChartsFromMemory(bytes.data(), static_cast<int>(bytes.size()), &rect, 5760, 4320, charts));
    EXPECT_EQ(0, CChart2003::addChartsFromMemory(bytes.data(), static_cast<int>(bytes.size()), nullptr, 0, 0, charts));
    // Damaged or chartless workbooks add nothing and leave nothing behind.
    const BiffBuilder::Bytes noChart = book(cells).compound();
    // A workbook with no chart, one cut to 600 bytes and a null buffer each return -1 and add
    // nothing.
    EXPECT_EQ(-1, CChart2003::addChartsFromMemory(noChart.data(), static_cast<int>(noChart.size()), &rect, 5760, 4320, charts));
    const BiffBuilder::Bytes cut(bytes.begin(), bytes.begin() + 600);
    EXPECT_EQ(-1, CChart2003::addChartsFromMemory(cut.data(), static_cast<int>(cut.size()), &rect, 5760, 4320, charts));
    EXPECT_EQ(-1, CChart2003::addChartsFromMemory(nullptr, 10, &rect, 5760, 4320, charts));
    ::testing::internal::GetCapturedStdout();
    EXPECT_FALSE(common::errorPending());
    // No xlchrt. file is left behind in the tmpole folder.
    EXPECT_EQ(before, filesLike(scratch() + "tmpole", "xlchrt."));
    ASSERT_EQ(2u, charts.size());
    const CHART_INFO& placed = *charts.front();
    EXPECT_EQ(CHART_INFO::ePie, placed.type);
    EXPECT_EQ((std::vector<float>{1.5f, 0.0f, -4.0f}), placed.series[0].values);
    EXPECT_TRUE(placed.absolutePosition);
    EXPECT_EQ(64, placed.left);
    EXPECT_EQ(48, placed.top);
    EXPECT_EQ(256, placed.width);
    EXPECT_EQ(192, placed.height);
    EXPECT_FALSE(charts.back()->absolutePosition);  // no rectangle: placed by its sheet anchor
}

// The workbook is read where it lies: a scratch folder that cannot take a
// file does not matter.
TEST_F(EmbeddedChartTest, EmbeddedWorkbooksNeedNoScratchFile) {
    const BiffBuilder::Bytes bytes = book([](BiffBuilder& b) {
        cells(b);
        Chart(b).series().brai(1, 0, 1, 3, 2, 2).group(0x1019).end();
    }).compound();
    const std::string blocker = scratch() + "tmpole";
    // An existing tmpole folder belongs to something else, so the test does not replace it.
    if (DIR* d = opendir(blocker.c_str())) {
        closedir(d);
        GTEST_SKIP() << "the scratch folder is in use";
    }
    FILE* f = std::fopen(blocker.c_str(), "w");  // a file where the folder would be
    ASSERT_NE(nullptr, f);
    std::fclose(f);
    std::list<std::shared_ptr<CHART_INFO>> charts;
    ::testing::internal::CaptureStdout();
    const int result = CChart2003::addChartsFromMemory(bytes.data(), static_cast<int>(bytes.size()), nullptr, 0, 0, charts);
    ::testing::internal::GetCapturedStdout();
    // The blocking file is removed before any assertion, so a failure does not leave it behind.
    std::remove(blocker.c_str());
    EXPECT_EQ(0, result);
    ASSERT_EQ(1u, charts.size());
    EXPECT_EQ(CHART_INFO::ePie, charts.front()->type);
    EXPECT_EQ((std::vector<float>{1.5f, 0.0f, -4.0f}), charts.front()->series[0].values);
    EXPECT_FALSE(common::errorPending());
}

TEST_F(EmbeddedChartTest, Embedded2007Workbooks) {
    testsupport::XlsxBuilder withChart;
    // The relationships lead from the sheet to the drawing and from the drawing's graphic frame to
    // a chart part holding a line chart.
    withChart.sheet("<drawing r:id=\"rId1\"/>")
        .part("xl/worksheets/_rels/sheet1.xml.rels",
              testsupport::XlsxBuilder::rels("<Relationship Id=\"rId1\" Type=\"d\" Target=\"../drawings/drawing1.xml\"/>"))
        .part("xl/drawings/drawing1.xml",
              "<xdr:wsDr xmlns:xdr=\"x\" xmlns:a=\"a\" xmlns:r=\"r\"><xdr:twoCellAnchor><xdr:graphicFrame><a:graphic><a:graphicData>"
              "<c:chart xmlns:c=\"c\" r:id=\"rId1\"/></a:graphicData></a:graphic></xdr:graphicFrame></xdr:twoCellAnchor></xdr:wsDr>")
        .part("xl/drawings/_rels/drawing1.xml.rels",
              testsupport::XlsxBuilder::rels("<Relationship Id=\"rId1\" Type=\"c\" Target=\"../charts/chart1.xml\"/>"))
        .part("xl/charts/chart1.xml", "<c:chartSpace xmlns:c=\"c\"><c:chart><c:plotArea><c:lineChart/></c:plotArea></c:chart></c:chartSpace>");
    const std::vector<unsigned char> good = withChart.build();
    const std::vector<unsigned char> none = testsupport::XlsxBuilder().build();
    const std::vector<unsigned char> junk(300, 'x');
    PSR_GRectAtom rect;
    rect.right = 5760, rect.bottom = 4320;
    const std::vector<std::string> before = filesLike(scratch(), "temp");
    std::list<std::shared_ptr<CHART_INFO>> charts;
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(0, CChart2007::addChartsFromMemory(good.data(), static_cast<int>(good.size()), &rect, 5760, 4320, charts));
    // Unlike the 2003 reader, the 2007 reader returns -1 when no rectangle is given.
    EXPECT_EQ(-1, CChart2007::addChartsFromMemory(good.data(), static_cast<int>(good.size()), nullptr, 5760, 4320, charts));
    EXPECT_EQ(-1, CChart2007::addChartsFromMemory(none.data(), static_cast<int>(none.size()), &rect, 5760, 4320, charts));
    EXPECT_EQ(-1, CChart2007::addChartsFromMemory(junk.data(), static_cast<int>(junk.size()), &rect, 5760, 4320, charts));
    ::testing::internal::GetCapturedStdout();
    EXPECT_FALSE(common::errorPending());
    EXPECT_EQ(before, filesLike(scratch(), "temp"));
    ASSERT_EQ(1u, charts.size());
    EXPECT_EQ(CHART_INFO::eLine, charts.front()->type);
    // The rectangle covers the full 5760 by 4320 extents, so the chart fills 640 by 480.
    EXPECT_EQ(640, charts.front()->width);
    EXPECT_EQ(480, charts.front()->height);
}

// A document that embeds workbooks reads them while its own conversion
// goes on: whatever they do, the caller's pending error stays as it was, and
// a damaged one reaches the caller as a warning.
TEST_F(EmbeddedChartTest, EmbeddedWorkbooksLeaveTheCallersErrorAlone) {
    const BiffBuilder::Bytes xls = book([](BiffBuilder& b) {
        cells(b);
        Chart(b).series().brai(1, 0, 1, 3, 2, 2).group(0x1019).end();
    }).compound();
    const BiffBuilder::Bytes cutXls(xls.begin(), xls.begin() + 600);
    testsupport::XlsxBuilder noChart;
    const std::vector<unsigned char> xlsx = noChart.build();
    const std::vector<unsigned char> junk(300, 'x');
    PSR_GRectAtom rect;
    rect.right = 5760, rect.bottom = 4320;
    const std::function<int(std::list<std::shared_ptr<CHART_INFO>>&)> reads[] = {
        [&](std::list<std::shared_ptr<CHART_INFO>>& l) { return CChart2003::addChartsFromMemory(xls.data(), static_cast<int>(xls.size()), &rect, 5760, 4320, l); },
        [&](std::list<std::shared_ptr<CHART_INFO>>& l) { return CChart2003::addChartsFromMemory(cutXls.data(), static_cast<int>(cutXls.size()), &rect, 5760, 4320, l); },
        [&](std::list<std::shared_ptr<CHART_INFO>>& l) { return CChart2007::addChartsFromMemory(xlsx.data(), static_cast<int>(xlsx.size()), &rect, 5760, 4320, l); },
        [&](std::list<std::shared_ptr<CHART_INFO>>& l) { return CChart2007::addChartsFromMemory(junk.data(), static_cast<int>(junk.size()), &rect, 5760, 4320, l); },
    };
    // Only the intact 2003 workbook succeeds. The cut workbook, the chartless package and the junk
    // bytes all return -1.
    const int expected[] = {0, -1, -1, -1};
    for (std::size_t i = 0; i < 4; ++i) {
        ::testing::internal::CaptureStdout();
        {
            common::ConversionContext conversion;
            // An error is raised before each read, and it must come out unchanged in type and
            // message.
            common::raise(eEx_WordReaderException, "the caller's own failure");
            std::list<std::shared_ptr<CHART_INFO>> charts;
            EXPECT_EQ(expected[i], reads[i](charts)) << i;
            EXPECT_EQ(eEx_WordReaderException, common::pendingError().type()) << i;
            EXPECT_STREQ("the caller's own failure", common::pendingError().message()) << i;
        }
        ::testing::internal::GetCapturedStdout();
    }
    // A damaged embedded workbook is a warning of the caller, not an error.
    ::testing::internal::CaptureStdout();
    // A fresh context with no pending error shows how the cut workbook is reported: one warning,
    // logged as "embedded workbook skipped", and no error.
    common::ConversionContext conversion;
    std::list<std::shared_ptr<CHART_INFO>> charts;
    EXPECT_EQ(-1, reads[1](charts));
    const std::string log = ::testing::internal::GetCapturedStdout();
    EXPECT_FALSE(common::errorPending());
    EXPECT_EQ(1u, conversion.warnings()) << log;
    EXPECT_NE(std::string::npos, log.find("embedded workbook skipped")) << log;
}

// The embedded package is read where it lies: no scratch folder is needed.
TEST_F(EmbeddedChartTest, Embedded2007WorkbooksNeedNoScratchFolder) {
    testsupport::XlsxBuilder withChart;
    withChart.sheet("<drawing r:id=\"rId1\"/>")
        .part("xl/worksheets/_rels/sheet1.xml.rels",
              testsupport::XlsxBuilder::rels("<Relationship Id=\"rId1\" Type=\"d\" Target=\"../drawings/drawing1.xml\"/>"))
        .part("xl/drawings/drawing1.xml",
              "<xdr:wsDr xmlns:xdr=\"x\" xmlns:a=\"a\" xmlns:r=\"r\"><xdr:twoCellAnchor><xdr:graphicFrame><a:graphic><a:graphicData>"
              "<c:chart xmlns:c=\"c\" r:id=\"rId1\"/></a:graphicData></a:graphic></xdr:graphicFrame></xdr:twoCellAnchor></xdr:wsDr>")
        .part("xl/drawings/_rels/drawing1.xml.rels",
              testsupport::XlsxBuilder::rels("<Relationship Id=\"rId1\" Type=\"c\" Target=\"../charts/chart1.xml\"/>"))
        .part("xl/charts/chart1.xml", "<c:chartSpace xmlns:c=\"c\"><c:chart><c:plotArea><c:pieChart/></c:plotArea></c:chart></c:chartSpace>");
    const std::vector<unsigned char> good = withChart.build();
    PSR_GRectAtom rect;
    rect.right = 5760, rect.bottom = 4320;
    const std::string folder = data->path();
    const std::string away = folder + ".away";
    // The scratch folder is moved away during the read and moved back before any assertion, so a
    // failure does not leave it missing.
    ASSERT_EQ(0, std::rename(folder.c_str(), away.c_str()));
    std::list<std::shared_ptr<CHART_INFO>> charts;
    ::testing::internal::CaptureStdout();
    const int result = CChart2007::addChartsFromMemory(good.data(), static_cast<int>(good.size()), &rect, 5760, 4320, charts);
    ::testing::internal::GetCapturedStdout();
    ASSERT_EQ(0, std::rename(away.c_str(), folder.c_str()));
    EXPECT_EQ(0, result);
    ASSERT_EQ(1u, charts.size());
    EXPECT_EQ(CHART_INFO::ePie, charts.front()->type);
}

}  // namespace
