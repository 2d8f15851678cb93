#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "Common/ConversionContext.h"
#include "Common/ExceptionContainer.h"
#include "Output/excel/ExcelHtmlWriter.h"
#include "Reader/Excel/2007/Workbook.h"
#include "Reader/Excel/2007/XlsxBuilder.h"
#include "TrDispatcher/EngineOptions.h"
#include "support/AllocationCounter.h"
#include "support/TempDir.h"

namespace {

// The entry page's template, for the pages written here.
const int kResources = setenv("OFFICE_PLUGINS_RESOURCES", TESSARO_RESOURCES, 1);

using testsupport::slurp;

std::size_t count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
    return n;
}

std::string column(unsigned index) {
    std::string name;
    for (unsigned long n = index + 1ul; n > 0; n = (n - 1) / 26) name.insert(name.begin(), static_cast<char>('A' + (n - 1) % 26));
    return name;
}

struct Ignored : INewFileEvent {
    void __OnNewFile(const std::wstring&) override {}
};

// Converts the built workbook as "book.xlsx" into dir; the work the writer
// did and the peak of memory above what was held before.
struct Converted {
    ExcelHtmlWriter::Work work;
    std::size_t peak = 0;
};

Converted convert(testsupport::TempDir& dir, const testsupport::XlsxBuilder& b) {
    const std::vector<unsigned char> package = b.build();
    Converted result;
    common::clearError();
    ::testing::internal::CaptureStdout();
    {
        std::unique_ptr<intermediate::common::IDocumentPackages> book(new reader::excel2007::Workbook(package.data(), package.size()));
        EXPECT_FALSE(common::errorPending());
        ExcelHtmlWriter writer(std::move(book), std::unique_ptr<INewFileEvent>(new Ignored), L"");
        const std::string out = dir.file("book.html");
        writer.m_options.reset(new CEngineOptions(L"/x/book.xlsx", (L"OUTPUTFILE=" + std::wstring(out.begin(), out.end())).c_str()));
        testsupport::PeakScope peak;
        writer.__convert();
        result.peak = peak.bytes();
        result.work = writer.WorkDone();
    }
    ::testing::internal::GetCapturedStdout();
    EXPECT_FALSE(common::errorPending());
    return result;
}

std::size_t pageLimit() { return common::ConversionContext::current().pageSizeLimit(); }

// A row of thousands of cells, each showing one long shared string: the row
// is built only while it can still fit the page.
TEST(ExcelHtmlWriterBounds, RowIsNotBuiltBeyondThePage) {
    testsupport::TempDir dir;
    testsupport::XlsxBuilder b;
    std::string cells;
    for (unsigned c = 0; c < 3000; ++c) cells += "<c r=\"" + column(c) + "1\" t=\"s\"><v>0</v></c>";
    b.strings("<si><t>" + std::string(40000, 'w') + "</t></si>")
        .sheet("<sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c></row><row r=\"2\">" + cells + "</row></sheetData>");
    const Converted c = convert(dir, b);
    const std::string page = slurp(dir.file("book_worksheet_1.html"));
    EXPECT_LE(page.size(), pageLimit());
    EXPECT_NE(std::string::npos, page.find("</html>"));
    // Whole rows only: the first row is there, none of the second.
    EXPECT_EQ(1u, count(page, "<tr"));
    // The first row's 3000 columns, then the second only until the page is
    // full: whole, it would be 3000 x 32767 characters.
    EXPECT_LT(c.work.columns, 3000u + 200u);
    EXPECT_LT(c.peak, 8 * pageLimit() + (8u << 20));
}

// Full-height merged ranges: each row looks at each active range a bounded
// number of times, not once for every column.
TEST(ExcelHtmlWriterBounds, MergedRangesCostTheirCountPerRow) {
    const struct {
        const char* label;
        unsigned ranges, width, rows;  // ranges of `width` columns each
    } cases[] = {{"single columns", 2000, 1, 20}, {"wide ranges", 50, 40, 20}};
    for (const auto& k : cases) {
        testsupport::TempDir dir;
        testsupport::XlsxBuilder b;
        const unsigned columns = k.ranges * k.width;
        std::string rows, merges;
        for (unsigned r = 1; r <= k.rows; ++r)
            rows += "<row r=\"" + std::to_string(r) + "\"><c r=\"A" + std::to_string(r) + "\"><v>1</v></c><c r=\"" +
                    column(columns - 1) + std::to_string(r) + "\"><v>2</v></c></row>";
        for (unsigned m = 0; m < k.ranges; ++m)
            merges += "<mergeCell ref=\"" + column(m * k.width) + "1:" + column(m * k.width + k.width - 1) + "1048576\"/>";
        b.sheet("<sheetData>" + rows + "</sheetData><mergeCells>" + merges + "</mergeCells>");
        const Converted c = convert(dir, b);
        const std::string page = slurp(dir.file("book_worksheet_1.html"));
        EXPECT_EQ(k.ranges, count(page, " rowspan=\"1048576\"")) << k.label;
        // The first row writes each range's first cell; the others nothing.
        EXPECT_EQ(1u + k.rows - 1, count(page, "<tr")) << k.label;
        EXPECT_LE(c.work.mergeSteps, 2ull * k.rows * k.ranges + k.ranges) << k.label;
        // Covered columns are passed over a range at a time.
        EXPECT_LE(c.work.columns, 2ull * k.rows * k.ranges + columns) << k.label;
    }
}

// List boxes whose options are looked up only while the page has room.
TEST(ExcelHtmlWriterBounds, ListOptionsStopWithThePage) {
    testsupport::TempDir dir;
    testsupport::XlsxBuilder b;
    std::string rows;
    for (unsigned r = 1; r <= 1000; ++r) rows += "<row r=\"" + std::to_string(r) + "\"><c r=\"A" + std::to_string(r) + "\" t=\"s\"><v>0</v></c></row>";
    std::string shapes;
    for (unsigned k = 0; k < 300; ++k)
        shapes += "<v:shape><x:ClientData ObjectType=\"List\"><x:Anchor>1, 0, 1, 0, 3, 0, 6, 0</x:Anchor>"
                  "<x:FmlaRange>$A$1:$A$1000</x:FmlaRange></x:ClientData></v:shape>";
    std::string escaped;
    for (int i = 0; i < 3000; ++i) escaped += "&lt;";
    b.strings("<si><t>" + escaped + "</t></si>")
        .sheet("<sheetData>" + rows + "</sheetData><legacyDrawing r:id=\"rV\"/>")
        .part("xl/worksheets/_rels/sheet1.xml.rels",
              testsupport::XlsxBuilder::rels("<Relationship Id=\"rV\" Type=\"" + testsupport::XlsxBuilder::type("vmlDrawing") +
                                             "\" Target=\"../drawings/vmlDrawing1.vml\"/>"))
        .part("xl/drawings/vmlDrawing1.vml",
              "<xml xmlns:v=\"urn:schemas-microsoft-com:vml\" xmlns:x=\"urn:schemas-microsoft-com:office:excel\">" + shapes + "</xml>");
    const Converted c = convert(dir, b);
    const std::string page = slurp(dir.file("book_worksheet_1.html"));
    EXPECT_LE(page.size(), pageLimit());
    EXPECT_GT(count(page, "<option>"), 100u);
    // Each option written costs 12 KB of page: the lookups end with the room.
    EXPECT_LE(c.work.options, pageLimit() / 12000 + 2);
}

// Many sheets: each style sheet holds its own sheet's rules only, and the
// entry page lists the sheets within the size of a page, names cut short.
TEST(ExcelHtmlWriterBounds, StyleSheetsAndEntryPageStayWithinTheirSheet) {
    testsupport::TempDir dir;
    testsupport::XlsxBuilder b;
    const unsigned sheets = 60;
    std::string fonts, xfs, list, rels;
    for (unsigned k = 0; k < sheets; ++k) {
        // A look of its own for each sheet: a font size of its own.
        fonts += "<font><sz val=\"" + std::to_string(20 + k) + "\"/></font>";
        xfs += "<xf numFmtId=\"0\" fontId=\"" + std::to_string(k) + "\"/>";
        const std::string n = std::to_string(k + 1);
        list += "<sheet name=\"" + std::string(20000, static_cast<char>('a' + k % 26)) + n + "\" sheetId=\"" + n + "\" r:id=\"s" + n + "\"/>";
        rels += "<Relationship Id=\"s" + n + "\" Type=\"" + testsupport::XlsxBuilder::type("worksheet") + "\" Target=\"worksheets/s" + n + ".xml\"/>";
        b.part("xl/worksheets/s" + n + ".xml",
               "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData><row r=\"1\"><c r=\"A1\" s=\"" +
                   std::to_string(k) + "\"><v>1</v></c></row></sheetData></worksheet>");
    }
    b.styles("<fonts>" + fonts + "</fonts><fills count=\"1\"><fill/></fills><borders count=\"1\"><border/></borders><cellXfs>" + xfs +
             "</cellXfs>")
        .part("xl/workbook.xml",
              "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
              "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>" + list + "</sheets></workbook>")
        .part("xl/_rels/workbook.xml.rels",
              testsupport::XlsxBuilder::rels(rels + "<Relationship Id=\"rSt\" Type=\"" + testsupport::XlsxBuilder::type("styles") +
                                             "\" Target=\"styles.xml\"/>"));
    convert(dir, b);
    for (unsigned k = 0; k < sheets; ++k) {
        const std::string css = slurp(dir.file("book_worksheet_" + std::to_string(k + 1) + ".css"));
        // One class, with the sheet's own size (the first sheet's is the
        // workbook's, which every cell has already), and no other sheet's.
        EXPECT_EQ(1u, count(css, "td.s")) << k;
        for (unsigned other = 1; other < sheets; ++other)
            EXPECT_EQ(other == k, count(css, "font-size:" + std::to_string(20 + other) + "pt;") > 0) << k << " " << other;
    }
    const std::string entry = slurp(dir.file("book.html"));
    ASSERT_FALSE(entry.empty());
    EXPECT_LE(entry.size(), pageLimit());
    EXPECT_EQ(sheets, count(entry, "<option value="));
    // A tab shows the first 31 characters of its name.
    EXPECT_NE(std::string::npos, entry.find(">" + std::string(31, 'a') + "</option>"));
    EXPECT_EQ(std::string::npos, entry.find(std::string(32, 'a')));
}

}  // namespace
