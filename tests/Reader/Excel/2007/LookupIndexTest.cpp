/*
 * Checks that the reader picks the right entry when several could match. The last column entry
 * naming a column sets its width. The first number format of a repeated id formats cells. A run
 * font equal in every set property to one already added returns that font's index. Each test
 * builds a package in memory, reads it through read(), and queries the first table or the
 * workbook.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Common/ExceptionContainer.h"
#include "Reader/Excel/2007/Workbook.h"
#include "Reader/Excel/2007/XlsxBuilder.h"

namespace {

using reader::excel2007::Workbook;

// Builds the package into the caller's vector and constructs the Workbook over its bytes. The
// error is cleared first so only this read is judged, and stdout is captured and dropped.
std::unique_ptr<Workbook> read(const testsupport::XlsxBuilder& b, std::vector<unsigned char>& package) {
    package = b.build();
    common::clearError();
    ::testing::internal::CaptureStdout();
    std::unique_ptr<Workbook> book(new Workbook(package.data(), package.size()));
    ::testing::internal::GetCapturedStdout();
    EXPECT_FALSE(common::errorPending());
    return book;
}

// Column entries found through their index answer as the walk did: the last
// entry naming a column gives its width, whatever the spans and their order.
TEST(LookupIndex, ColumnEntriesLastOneWins) {
    const struct {
        const char* label;
        std::string cols;
        std::vector<double> widths;  // columns A..F
    } cases[] = {
        {"none", "", {8, 8, 8, 8, 8, 8}},
        {"overlapping", "<col min=\"1\" max=\"10\" width=\"5\"/><col min=\"3\" max=\"4\" width=\"20\"/><col min=\"4\" max=\"16384\" width=\"7\"/>",
         {5, 5, 20, 7, 7, 7}},
        {"later wider entry covers earlier", "<col min=\"2\" max=\"2\" width=\"30\"/><col min=\"1\" max=\"5\" width=\"6\"/>", {6, 6, 6, 6, 6, 8}},
        {"zero and huge bounds", "<col min=\"0\" max=\"2\" width=\"9\"/><col min=\"4000000000\" max=\"4000000001\" width=\"3\"/>",
         {9, 9, 8, 8, 8, 8}},
        {"many entries of every column", std::string(), {4, 4, 4, 4, 4, 4}},
    };
    // In "overlapping", column D is named by the second and third entries, so the later 7 wins. In
    // the next case the 1..5 entry overrides B's 30 with 6. Min 0 to max 2 sets A and B, while
    // bounds near four billion reach none of A..F.
    for (const auto& c : cases) {
        std::string cols = c.cols;
        // The last case is marked by empty XML and first width 4. It gets 2000 entries over every
        // column, alternating 3 and 4; the last, k = 1999, is odd, so 4 wins.
        if (cols.empty() && c.widths[0] == 4)
            for (int k = 0; k < 2000; ++k) cols += "<col min=\"1\" max=\"16384\" width=\"" + std::to_string(k % 2 == 0 ? 3 : 4) + "\"/>";
        testsupport::XlsxBuilder b;
        b.sheet((cols.empty() ? std::string() : "<cols>" + cols + "</cols>") +
                "<sheetData><row r=\"1\"><c r=\"F1\"><v>1</v></c></row></sheetData>");
        std::vector<unsigned char> package;
        std::unique_ptr<Workbook> book = read(b, package);
        intermediate::common::ITable* t = *book->BeginTable();
        for (unsigned k = 0; k < c.widths.size(); ++k) {
            auto it = t->GetColumnIterAt(k);
            ASSERT_NE(t->EndColumn(), it) << c.label << " " << k;
            EXPECT_DOUBLE_EQ(c.widths[k], (*it)->GetWidth()) << c.label << " " << k;
        }
    }
}

// Of two formats of the workbook's own with one id the first is the one cells
// show, as before.
TEST(LookupIndex, FirstFormatOfAnIdIsUsed) {
    testsupport::XlsxBuilder b;
    // Id 170 appears twice, "0.0" then "0.000". Style 1 expects 2.5 shown as "2.5", the first
    // one's output.
    b.styles("<numFmts count=\"3\"><numFmt numFmtId=\"170\" formatCode=\"0.0\"/><numFmt numFmtId=\"170\" formatCode=\"0.000\"/>"
             "<numFmt numFmtId=\"171\" formatCode=\"0%\"/></numFmts>"
             "<fonts count=\"1\"><font/></fonts><fills count=\"1\"><fill/></fills><borders count=\"1\"><border/></borders>"
             "<cellXfs count=\"4\"><xf numFmtId=\"0\"/><xf numFmtId=\"170\"/><xf numFmtId=\"171\"/><xf numFmtId=\"999\"/></cellXfs>")
        .sheet("<sheetData><row r=\"1\"><c r=\"A1\" s=\"1\"><v>2.5</v></c><c r=\"B1\" s=\"2\"><v>0.25</v></c>"
               "<c r=\"C1\" s=\"3\"><v>7</v></c></row></sheetData>");
    std::vector<unsigned char> package;
    std::unique_ptr<Workbook> book = read(b, package);
    reader::excel2007::ExcelSheet* sheet = static_cast<reader::excel2007::ExcelSheet*>(*book->BeginTable());
    const common::data::DataRow* row = *sheet->table().BeginRow();
    EXPECT_EQ(L"2.5", row->getCellValue(0));
    EXPECT_EQ(L"25%", row->getCellValue(1));
    EXPECT_EQ(L"7", row->getCellValue(2));  // no format of that id: the text as stored
    // Style 3 names id 999, which has no format here, and style 4 lies past the four cellXfs; both
    // give null.
    EXPECT_EQ(nullptr, book->FormatForStyle(3));
    EXPECT_EQ(nullptr, book->FormatForStyle(4));
}

// Equal text-run fonts are one font; a font differing in any property is another.
TEST(LookupIndex, FontsOfRunsAreFoundByTheirProperties) {
    std::vector<unsigned char> package;
    std::unique_ptr<Workbook> book = read(testsupport::XlsxBuilder(), package);
    // Fonts from the default package's styles; added fonts take indices from here on.
    const unsigned before = book->GetFontFaceCount();
    // Only height, underline and name are set, so the cases differ in exactly one property.
    auto font = [](unsigned height, bool underline, const wchar_t* name) {
        std::unique_ptr<reader::excel2007::FontFace> f(new reader::excel2007::FontFace);
        f->height = height;
        f->underline = underline;
        f->name = name;
        return f;
    };
    const unsigned a = book->AddFont(font(11, false, L"Arial"));
    EXPECT_EQ(before, a);
    // An equal font returns the existing index instead of adding another.
    EXPECT_EQ(a, book->AddFont(font(11, false, L"Arial")));
    const unsigned b = book->AddFont(font(11, true, L"Arial"));
    const unsigned c = book->AddFont(font(12, false, L"Arial"));
    const unsigned d = book->AddFont(font(11, false, L"Arial Black"));
    EXPECT_EQ((std::vector<unsigned>{a + 1, a + 2, a + 3}), (std::vector<unsigned>{b, c, d}));
    EXPECT_EQ(c, book->AddFont(font(12, false, L"Arial")));
    // Four distinct fonts in all: the repeats of a and c added none.
    EXPECT_EQ(before + 4, book->GetFontFaceCount());
}

}  // namespace
