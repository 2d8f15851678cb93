/*
 * Tests the sheet data model, the colour palette, HSL conversion and the merged cell style. The
 * data tests cover rows and columns kept in index order, replacement at an existing index, cells
 * made on first use and the filled row and column counts. Each test builds its own DataTable,
 * palette or style, so no state passes between tests. The two helpers walk the row or column
 * iterators into a vector of indexes, so one vector comparison checks both membership and order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Common/ColorPalette.h"
#include "Common/data/DataTable.h"
#include "Intermediate/src/odf/MergeStyle.h"

namespace {

using namespace common::data;

// Records each row's index in iteration order; a sorted result shows the table keeps rows ordered
// by index whatever order they arrived in.
std::vector<unsigned> rowIndexes(DataTable& t) {
    std::vector<unsigned> out;
    for (DataTable::RowIterator it = t.BeginRow(); it != t.EndRow(); ++it) out.push_back((*it)->GetIndex());
    return out;
}

// Same walk as rowIndexes, over the column iterators.
std::vector<unsigned> columnIndexes(DataTable& t) {
    std::vector<unsigned> out;
    for (DataTable::ColumnIterator it = t.BeginColumn(); it != t.EndColumn(); ++it) out.push_back((*it)->GetIndex());
    return out;
}

TEST(DataTableTest, SortedInsertionAndReplacement) {
    DataTable t(L"Sheet1");
    // Rows go in as 5, 1, 9, 3 and come out as 1, 3, 5, 9, so each insertion finds its place by
    // index; the rows are made with new and never deleted by the test.
    for (unsigned i : {5u, 1u, 9u, 3u}) t.InsertDataRowByIndex(new DataRow(&t, i));
    EXPECT_EQ((std::vector<unsigned>{1, 3, 5, 9}), rowIndexes(t));
    // A second row at index 3, here with height 20.0, takes the old row's place, so the count
    // stays 4 and FindRow(3) returns the new pointer.
    DataRow* replacement = new DataRow(&t, 3, 20.0);
    t.InsertDataRowByIndex(replacement);  // the old row 3 is deleted (ASan would see a leak or double free)
    EXPECT_EQ((std::vector<unsigned>{1, 3, 5, 9}), rowIndexes(t));
    EXPECT_EQ(replacement, *t.FindRow(3));
    EXPECT_EQ(4u, t.getTotalRowCount());
    EXPECT_EQ(9u, t.LastRow());

    // AddRow returns what is there, or appends.
    EXPECT_EQ(replacement, t.AddRow(3));
    // The test checks that the third argument becomes the style index (7) and that row 12, past
    // the last row, is appended.
    DataRow* r12 = t.AddRow(12, 15.0, 7);
    EXPECT_EQ(12u, r12->GetIndex());
    EXPECT_EQ(7u, r12->GetStyleIndex());
    // Index 4 lies between present rows 3 and 5, so the search must end at EndRow rather than stop
    // on a neighbour.
    EXPECT_EQ(t.EndRow(), t.FindRow(4));
    EXPECT_EQ(t.EndRow(), t.FindRow(100));  // beyond the last: end at once
    EXPECT_EQ(r12, *t.FindRow(12));          // the last row: fast path

    // Column 4 arrives twice and the second replaces the first, leaving {2, 4}; the filled column
    // count then becomes 5, the highest index 4 plus one, while no cell has a value so the filled
    // row count stays 0.
    for (unsigned i : {4u, 2u, 4u}) t.InsertDataColumnByIndex(new DataColumn(&t, i, 1.5));
    EXPECT_EQ((std::vector<unsigned>{2, 4}), columnIndexes(t));
    EXPECT_EQ(5u, t.getFilledColumnCount());  // a column insertion extends the filled count
    EXPECT_EQ(0u, t.getFilledRowCount());
}

TEST(DataTableTest, LazyCellsAndFilledCounts) {
    // The table starts with 3 total columns, so a new row reports 3 cells though none exists yet:
    // GetCell gives nullptr and getCellValue gives an empty string, even at column 5000, past the
    // row.
    DataTable t(L"S", 0, 3);
    EXPECT_EQ(3u, t.getTotalColumnCount());
    DataRow* row = t.AddRow(2);
    EXPECT_EQ(3u, row->GetCellsCount());
    EXPECT_EQ(nullptr, row->GetCell(1));
    EXPECT_EQ(L"", row->getCellValue(1));
    EXPECT_EQ(L"", row->getCellValue(5000));

    // Indexing column 300 makes the cell and a column of width 0, raising the total column count
    // from 3 to 4; a second index returns the same cell, not a new one.
    DataCell& far = (*row)[300];  // grows the row and creates column 300
    EXPECT_EQ(300u, far.GetColumn()->GetIndex());
    EXPECT_EQ(0.0, far.GetColumn()->GetWidth());
    EXPECT_NE(t.EndColumn(), t.FindColumn(300));
    EXPECT_EQ(4u, t.getTotalColumnCount());
    EXPECT_EQ(&far, &(*row)[300]);  // the same cell the second time

    EXPECT_EQ(0u, t.getFilledRowCount());
    far.SetValue(L"");  // unchanged: no count moves
    EXPECT_EQ(0u, t.getFilledRowCount());
    // The first non-empty value, in row 2 at column 300, sets the filled counts to index plus one:
    // 3 rows and 301 columns.
    far.SetValue(L"x");
    EXPECT_EQ(3u, t.getFilledRowCount());
    EXPECT_EQ(301u, t.getFilledColumnCount());
    (*row)[1].SetValue(L"y");
    EXPECT_EQ(301u, t.getFilledColumnCount());  // never shrinks
    EXPECT_EQ(L"x", row->getCellValue(300));
    // is_that_type compares against a type name string; a cell matches its own name and not
    // another class's, and a new cell has no style.
    EXPECT_TRUE(far.is_that_type("common__data__DataCell"));
    EXPECT_FALSE(far.is_that_type("reader__excel97_2003__RefCell"));
    EXPECT_EQ(DataCell::kNoStyle, far.GetIndexXFormat());
}

// A cell's own text and link: any characters (a NUL too), kept as given,
// changed and cleared; a link leaves with its cell, so a cell made in its
// place (perhaps at the same address) has none.
TEST(DataTableTest, TextAndLinksOfCells) {
    DataTable t(L"S");
    DataRow* row = t.AddRow(0);
    // The second text is built with an explicit length of 10, so the NUL and what follows it are
    // kept; the last holds a character outside the basic plane, which needs two units where
    // wchar_t is 16 bits.
    const std::wstring texts[] = {L"a", std::wstring(L"nul\0inside", 10), std::wstring(300, L'w'), L"\u20AC\U0001F600"};
    for (const std::wstring& text : texts) {
        // Every pass indexes the same column, so each value overwrites the last one in a single
        // cell.
        DataCell& cell = (*row)[1];
        cell.SetValue(text);
        EXPECT_EQ(text, cell.GetValue());
        EXPECT_EQ(text[0], cell.getCValue()[0]);
    }
    DataCell& cell = (*row)[1];
    cell.SetValue(L"");
    EXPECT_EQ(L"", cell.GetValue());
    // A cleared value still gives a C string whose first character is the terminator.
    EXPECT_EQ(L'\0', cell.getCValue()[0]);

    cell.SetHyperlink(L"http://example.com/");
    (*row)[2].SetHyperlink(L"Sheet2!A1");
    EXPECT_EQ(L"http://example.com/", cell.GetHyperlink());
    EXPECT_EQ(L"Sheet2!A1", (*row)[2].GetHyperlink());
    EXPECT_EQ(L"", (*row)[3].GetHyperlink());
    cell.SetHyperlink(L"");
    EXPECT_EQ(L"", cell.GetHyperlink());
    (*row)[2].SetHyperlink(L"mailto:x@example.com");
    EXPECT_EQ(L"mailto:x@example.com", (*row)[2].GetHyperlink());
    // Column 2 held a mailto link; the cell put in its place by SetCell reads back an empty link,
    // so the link went with the replaced cell.
    DataCell& fresh = row->SetCell(2, new DataCell(row, row->ColumnFor(2), L"new"));
    EXPECT_EQ(L"", fresh.GetHyperlink());
    EXPECT_EQ(L"new", fresh.GetValue());
    // The replaced cell's room is given out again first.
    DataCell& reused = row->SetCell(4, new DataCell(row, row->ColumnFor(4)));
    EXPECT_EQ(L"", reused.GetHyperlink());
}

TEST(DataTableTest, ReplacingAColumnKeepsCellsValid) {
    DataTable t(L"S");
    DataRow* row = t.AddRow(0);
    DataCell& cell = (*row)[2];
    DataColumn* wide = new DataColumn(&t, 2, 30.0);
    // Column 2 was made by the indexing above; inserting a new column at index 2 replaces it, and
    // the existing cell must now point at the new column (width 30) rather than the replaced one.
    t.InsertDataColumnByIndex(wide);
    EXPECT_EQ(wide, cell.GetColumn());
    EXPECT_EQ(30.0, cell.GetColumn()->GetWidth());
}

TEST(ColorPaletteTest, SixAccentColours) {
    ColorPalette p(6);
    // For the first six, k = 2: the middle table keeps these lightnesses.
    const unsigned expected[6] = {0x4F81BD, 0xC0504D, 0x9BBB59, 0x8064A2, 0x4BACC6, 0xF79646};
    for (unsigned i = 0; i < 6; ++i) EXPECT_EQ(expected[i], p.getColor(i)) << i;
    // Past the six colours getColor gives 0; RGB2Long packs red into the high byte, so (1, 2, 3)
    // gives 0x010203.
    EXPECT_EQ(0u, p.getColor(6));
    EXPECT_EQ(0xFFFFFFu, ColorPalette::getBackgroundColor());
    EXPECT_EQ(0x010203u, ColorPalette::RGB2Long(1, 2, 3));
}

TEST(ColorPaletteTest, RoundsShiftTheLightness) {
    // Twelve colours: k = 2 - 1 = 1 in the first round (0.75: darker), then
    // k = 3 - 1 = 2 (1.0: the accent itself).
    ColorPalette p(12);
    EXPECT_EQ(0x4F81BDu, p.getColor(6));
    // The low byte of colour 0 falls below the accent's because coefficient 0.75 darkens it.
    EXPECT_LT(p.getColor(0) & 0xFF, 0xBDu);
    // Eight colours: i = 6 has k = 3, 1.4: lighter than the accent.
    ColorPalette q(8);
    EXPECT_GT(q.getColor(6) & 0xFF, 0xBDu);
}

// An input colour with its expected hue in degrees and its saturation and lightness as fractions
// of 1.
struct HslCase {
    ColorPalette::RGB rgb;
    double h, s, l;
};

class HslTest : public ::testing::TestWithParam<HslCase> {};

TEST_P(HslTest, HandComputed) {
    const HslCase& c = GetParam();
    const ColorPalette::HSL hsl = ColorModelConverter::RGB2HSL(c.rgb);
    EXPECT_NEAR(c.h, hsl.h, 1e-6);
    EXPECT_NEAR(c.s, hsl.s, 1e-6);
    EXPECT_NEAR(c.l, hsl.l, 1e-6);
    // Only saturated colours round-trip; grey carries the sentinel hue, so HSL2RGB is not checked
    // on it.
    if (c.s > 0) {
        const ColorPalette::RGB back = ColorModelConverter::HSL2RGB(hsl);
        EXPECT_EQ(c.rgb.r, back.r);
        EXPECT_EQ(c.rgb.g, back.g);
        EXPECT_EQ(c.rgb.b, back.b);
    }
}

// Lightness is (max + min) / 2 / 255, e.g. (189 + 79) / 2 = 134, giving 134/255; saturation
// divides max - min by 1 - |2L - 1| and by 255.
INSTANTIATE_TEST_SUITE_P(
    Colours, HslTest,
    ::testing::Values(
        HslCase{{255, 0, 0}, 0.0, 1.0, 0.5},
        HslCase{{0, 255, 0}, 120.0, 1.0, 0.5},
        HslCase{{0, 0, 255}, 240.0, 1.0, 0.5},
        // (79,129,189): max 189 (blue), d = 110: H = 60*((79-129)/110 + 4) = 212.7272...
        HslCase{{79, 129, 189}, 60.0 * (4.0 - 50.0 / 110.0), 110.0 / (1.0 - std::fabs(2.0 * 134.0 / 255.0 - 1.0)) / 255.0, 134.0 / 255.0},
        // (192,80,77): red maximum, (80-77)/115 mod 6
        HslCase{{192, 80, 77}, 60.0 * (3.0 / 115.0), 115.0 / (1.0 - std::fabs(2.0 * 134.5 / 255.0 - 1.0)) / 255.0, 134.5 / 255.0},
        // Grey: no saturation, the sentinel hue.
        HslCase{{128, 128, 128}, -7.5, 0.0, 128.0 / 255.0}));

TEST(ColorPaletteTest, BrightnessTables) {
    // Three greys differing only in lightness select the dark, middle and light entries; EXPECT_EQ
    // compares the doubles exactly, so each coefficient must come back as the literal value.
    const ColorPalette::HSL dark{0, 0, 0.2}, mid{0, 0, 0.5}, light{0, 0, 0.9};
    EXPECT_EQ(1.15, ColorPalette::calculateBrightnessCoefficient(dark, 0, 6));
    EXPECT_EQ(1.0, ColorPalette::calculateBrightnessCoefficient(mid, 0, 6));
    EXPECT_EQ(0.75, ColorPalette::calculateBrightnessCoefficient(light, 0, 6));
    // k negative: the defaults.
    EXPECT_EQ(1.5, ColorPalette::calculateBrightnessCoefficient(dark, 4, 120));
    EXPECT_EQ(1.8, ColorPalette::calculateBrightnessCoefficient(mid, 4, 120));
    EXPECT_EQ(1.0, ColorPalette::calculateBrightnessCoefficient(light, 4, 120));
}

// A style whose getters return constants and whose setters do nothing; only the right border type
// and colour depend on the constructor argument, so two instances differ just at the right edge.
struct FixedStyle : intermediate::common::IStyle {
    unsigned int right;
    explicit FixedStyle(unsigned int r) : right(r) {}
    unsigned int GetIndexFont() const override { return 3; }
    unsigned int GetIndexFormat() const override { return 14; }
    bool IsHidden() const override { return false; }
    intermediate::common::TypeHorizontalAlignment GetHAlignment() const override { return intermediate::common::eHAlignCenter; }
    bool IsWrapText() const override { return true; }
    intermediate::common::TypeVerticalAlignment GetVAlignmentText() const override { return intermediate::common::eVAlignTop; }
    bool IsMergeCell() const override { return true; }
    intermediate::common::TypeBorderLine GetLeftBorderType() const override { return intermediate::common::eBorderThin; }
    intermediate::common::TypeBorderLine GetRightBorderType() const override { return static_cast<intermediate::common::TypeBorderLine>(right); }
    intermediate::common::TypeBorderLine GetTopBorderType() const override { return intermediate::common::eBorderNone; }
    intermediate::common::TypeBorderLine GetBottomBorderType() const override { return intermediate::common::eBorderDouble; }
    unsigned int GetLeftBorderColor() const override { return 1; }
    unsigned int GetRightBorderColor() const override { return right * 100; }
    unsigned int GetTopBorderColor() const override { return 3; }
    unsigned int GetBottomBorderColor() const override { return 4; }
    unsigned int GetForeColor() const override { return 5; }
    unsigned int GetBackColor() const override { return 6; }
    void SetLeftBorderType(intermediate::common::TypeBorderLine) override {}
    void SetRightBorderType(intermediate::common::TypeBorderLine) override {}
    void SetTopBorderType(intermediate::common::TypeBorderLine) override {}
    void SetBottomBorderType(intermediate::common::TypeBorderLine) override {}
    void SetLeftBorderColor(unsigned int) override {}
    void SetRightBorderColor(unsigned int) override {}
    void SetTopBorderColor(unsigned int) override {}
    void SetBottomBorderColor(unsigned int) override {}
    unsigned int GetTextRotation() const override { return 90; }
};

TEST(MergeStyleTest, SnapshotThenRightEdgeOfTheRange) {
    FixedStyle first(1), last(5);
    // The merged style first takes the first cell's values; after Merge, the right border type and
    // colour come from the last style (5 reads as eBorderThick, colour 5 * 100 = 500), while the
    // left border, bottom border and rotation keep their values.
    intermediate::odf::MergeStyle m(&first);
    EXPECT_EQ(3u, m.GetIndexFont());
    EXPECT_EQ(14u, m.GetIndexFormat());
    EXPECT_EQ(intermediate::common::eBorderThin, m.GetRightBorderType());
    m.Merge(&last);
    EXPECT_EQ(intermediate::common::eBorderThick, m.GetRightBorderType());
    EXPECT_EQ(500u, m.GetRightBorderColor());
    EXPECT_EQ(intermediate::common::eBorderThin, m.GetLeftBorderType());
    EXPECT_EQ(intermediate::common::eBorderDouble, m.GetBottomBorderType());
    EXPECT_EQ(90u, m.GetTextRotation());
}

}  // namespace
