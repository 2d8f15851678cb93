/*
 * Checks the spreadsheet-to-HTML writer end to end. Each test builds a small workbook in memory:
 * 97-2003 files as BIFF records in a compound file, or 2007 packages from XML parts. The workbook
 * goes through ExcelHtmlWriter into a temporary folder, and the test then searches the written
 * pages, style sheets and file list for exact strings. The conversion helpers all follow one
 * order: clear any pending error, capture stdout, hand the writer the package and a Recorded event
 * sink, set m_options with OUTPUTFILE, call __convert, then release stdout and look for a pending
 * error. The page helpers further down split the HTML by plain string search, so they depend on
 * the exact markup the writer emits, including cells written without end tags.
 */
#include <gtest/gtest.h>
#include <dirent.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include "Common/CompoundStorage.h"
#include "Common/ConversionContext.h"
#include "Common/ExceptionContainer.h"
#include "Common/FileSystem.h"
#include "Intermediate/src/odf/DocumentPackages.h"
#include "Common/chart/Chart.h"
#include "Output/excel/ExcelHtmlWriter.h"
#include "Reader/Excel/2007/Workbook.h"
#include "Reader/Excel/2007/XlsxBuilder.h"
#include "Reader/Excel/97_2003/Workbook.h"
#include "Reader/common/DrawingML.h"
#include "support/BiffBuilder.h"
#include "support/CfbBuilder.h"
#include "support/PropertySetBuilder.h"
#include "support/TempDir.h"

namespace {

using testsupport::BiffBuilder;
// Shorthand for the record bodies below, which are built field by field with u8, u16, u32, f64,
// str8, str16 and raw, in the order the fields sit in the record.
typedef BiffBuilder::Body Body;

using testsupport::slurp;

// Event sink that keeps every path the writer announces, in order. The writer owns it through its
// unique_ptr, so callers that hold the raw pointer must copy files before the writer is destroyed.
struct Recorded : INewFileEvent {
    // Paths in announcement order; tests rely on the first entry being the first sheet's page.
    std::vector<std::wstring> files;
    void __OnNewFile(const std::wstring& path) override { files.push_back(path); }
};

// A hostile little workbook: markup in names and cells, a script link, a
// merged range, a gap of rows, a rotated cell and a link to another sheet.
class ExcelHtmlWriterTest : public ::testing::Test {
protected:
    // Each test gets a fresh folder, and the fixture's output is named after the source path,
    // "evil".
    testsupport::TempDir dir;
    // Text of the first sheet's page and of its style sheet, read once in SetUp and shared by
    // every test of the fixture.
    std::string page, css;
    // The announced paths, copied out of the sink while the writer still lived.
    std::vector<std::wstring> files;

    // Builds a two-sheet 97-2003 workbook in which every piece of document text tries to become
    // markup, converts it with headings on, and keeps the first sheet's page, its CSS and the
    // announced files.
    void SetUp() override {
        // Clears an error left over from an earlier test, so that it is not taken as this
        // conversion's failure.
        common::clearError();
        BiffBuilder b;
        // Opens the workbook globals substream, which holds fonts, styles, the string table and
        // the sheet list; the sheet substreams follow.
        b.bof(0x0005);
        // Every font carries the same name, with a quote, a semicolon and braces in it, so
        // whichever font a style picks, the CSS must neutralise that name.
        for (int i = 0; i < 5; ++i)
            b.record(0x0031, Body().u16(200).u16(0).u16(8).u16(400).u16(0).u8(0).u8(0).u8(0).u8(0).str8(L"Arial\";}body{x"));
        // Seven style records that differ only at index 5 (A1's, whose differing field gives the
        // bordered class TableLayout finds) and index 6 (the stacked rotation used by D2).
        for (int i = 0; i < 7; ++i)  // XF 6 rotates: 255 stacked
            b.record(0x00E0, Body().u16(0).u16(0).u16(0).u8(0x20).u8(i == 6 ? 255 : 0).u8(0).u8(0).u16(i == 5 ? 0x1111 : 0).u16(0).u32(0).u16(0x20C0));
        // A string table of one entry, counts 1 and 1, whose only string is a script element; A1
        // refers to it by index 0.
        b.record(0x00FC, Body().u32(1).u32(1).str16(L"<script>alert(1)</script>"));
        // The record header is four bytes, so at1 points at the u32(0) placeholder in the body.
        // That placeholder receives the stream offset of the first sheet once that offset is
        // known.
        const std::size_t at1 = b.size() + 4;
        // The first sheet's name holds markup and an ampersand. It must reach the title and the
        // entry list escaped.
        b.record(0x0085, Body().u32(0).u8(0).u8(0).str8(L"<b>Sheet&1</b>"));
        const std::size_t at2 = b.size() + 4;
        b.record(0x0085, Body().u32(0).u8(0).u8(0).str8(L"Sheet2"));
        b.eof();
        // After the globals' EOF, b.size() is exactly where the first sheet's substream begins, so
        // that value is patched into the first sheet record.
        b.patch32(at1, static_cast<std::uint32_t>(b.size()));
        // The first sheet's substream; its cells are listed by zero-based row and column.
        b.bof(0x0010);
        b.record(0x00FD, Body().u16(0).u16(0).u16(5).u32(0));                      // A1: shared string, XF 5
        b.record(0x0204, Body().u16(1).u16(1).u16(5).str16(L"merged"));            // B2
        b.record(0x0204, Body().u16(1).u16(3).u16(6).str16(L"a b"));               // D2 stacked
        b.record(0x0204, Body().u16(5).u16(0).u16(0).str16(L"far"));               // A6
        b.record(0x0204, Body().u16(5).u16(1).u16(0).str16(L"evil"));              // B6: javascript link
        b.record(0x0204, Body().u16(5).u16(2).u16(0).str16(L"jump"));              // C6: to Sheet2
        b.record(0x00E5, Body().u16(1).u16(1).u16(2).u16(1).u16(2));               // B2:C3
        // Writes a hyperlink record for the single cell at row and col. The record holds the
        // one-cell range, two runs of twenty zero bytes, the flag words, and then the target with
        // each character narrowed to one 16-bit unit and closed by a zero unit.
        auto link = [&b](unsigned row, unsigned col, const std::wstring& url) {
            Body l;
            l.u16(row).u16(row).u16(col).u16(col).raw(BiffBuilder::Bytes(20, 0)).u32(0x17);
            l.u32(1).u16(0).raw(BiffBuilder::Bytes(20, 0));
            for (wchar_t c : url) l.u16(static_cast<unsigned>(c));
            l.u16(0);
            b.record(0x01B8, l);
        };
        // Leading spaces and mixed case must not get a script link past the writer. B6 is expected
        // to show "evil" as plain text with no anchor.
        link(5, 1, L"  JavaScript:alert(document.cookie)");
        // A reference to the second sheet, which DocumentTextNeverBecomesMarkup expects as a link
        // to that sheet's page in the frame named showframe.
        link(5, 2, L"Sheet2!A1");
        b.eof();
        // The second sheet starts here, so its placeholder gets the current size.
        b.patch32(at2, static_cast<std::uint32_t>(b.size()));
        // The second sheet is empty: just BOF and EOF. EntryPageAndAnnouncedFiles relies on this
        // to check that such a sheet is not announced.
        b.bof(0x0010);
        b.eof();

        // Declared before the workbook, so it is destroyed after it; the reader holds only a
        // pointer to it.
        CCompoundStorage storage;
        ASSERT_TRUE(storage.OpenStorage(dir.write("evil.xls", b.compound()).c_str()));
        ::testing::internal::CaptureStdout();
        std::unique_ptr<reader::excel97_2003::Workbook> wb(new reader::excel97_2003::Workbook(&storage));
        // Stops here if the reader rejected the built stream, rather than converting nothing.
        ASSERT_TRUE(wb->IsValid());
        // Wraps the 97-2003 reader so the writer sees the same IDocumentPackages interface a 2007
        // Workbook gives.
        std::unique_ptr<intermediate::common::IDocumentPackages> package(new intermediate::odf::DocumentPackages(std::move(wb)));
        // Raw pointer kept only to read the announced files; ownership moves to the writer on the
        // next line.
        Recorded* events = new Recorded;
        ExcelHtmlWriter writer(std::move(package), std::unique_ptr<INewFileEvent>(events), L"");
        const std::string out = dir.file("out.html");
        // Pages are named from the source path's base name, so they become evil_worksheet_N.html
        // in the folder of OUTPUTFILE. Options are separated by '#'; SPREADSHEETHEADINGS=Yes adds
        // the HEADING row and column that TableLayout counts on.
        writer.m_options.reset(new CEngineOptions(L"/x/evil.xls", (L"OUTPUTFILE=" + std::wstring(out.begin(), out.end()) + L"#SPREADSHEETHEADINGS=Yes#").c_str()));
        writer.__convert();
        ::testing::internal::GetCapturedStdout();
        // Copied while writer is still in scope, since writer owns events.
        files = events->files;
        // Both files are read even if missing; tests that need them assert that they are not
        // empty.
        page = slurp(dir.file("evil_worksheet_1.html"));
        css = slurp(dir.file("evil_worksheet_1.css"));
    }
};

TEST_F(ExcelHtmlWriterTest, DocumentTextNeverBecomesMarkup) {
    ASSERT_FALSE(page.empty());
    // The string-table text must appear only in escaped form, checked both ways: no raw tag, and
    // the escaped tag present.
    EXPECT_EQ(std::string::npos, page.find("<script>"));
    EXPECT_NE(std::string::npos, page.find("&lt;script&gt;alert(1)&lt;/script&gt;"));
    // Both spellings are checked, because the stored link mixes case and has leading spaces.
    EXPECT_EQ(std::string::npos, page.find("javascript:"));
    EXPECT_EQ(std::string::npos, page.find("JavaScript:"));
    EXPECT_NE(std::string::npos, page.find(">evil<"));  // the link became plain text
    // The sheet reference becomes the second sheet's page, opened in the frame named showframe.
    EXPECT_NE(std::string::npos, page.find("<a href=\"evil_worksheet_2.html\" target=\"showframe\">jump</a>"));
    // The font name cannot close its declaration or the rule.
    EXPECT_EQ(std::string::npos, css.find("}body{"));
    // A quote followed by a semicolon would mean the font name's quote closed the CSS string
    // early.
    EXPECT_EQ(std::string::npos, css.find("\";"));
}

TEST_F(ExcelHtmlWriterTest, TableLayout) {
    // B2:C3 is written once as a cell spanning two rows and two columns.
    EXPECT_NE(std::string::npos, page.find(" rowspan=\"2\" colspan=\"2\""));
    // The cells the range covers are not written: row 3 has A3 and D3 only.
    const std::size_t row3 = page.find("<td class=\"HEADING\">3</td>");
    ASSERT_NE(std::string::npos, row3);
    // From the heading cell up to the row's end, so every <td in it belongs to row 3.
    const std::string third = page.substr(row3, page.find("</tr>", row3) - row3);
    std::size_t cells = 0;
    for (std::size_t p = third.find("<td"); p != std::string::npos; p = third.find("<td", p + 1)) ++cells;
    // One of the counted cells is the heading. The remaining two are A3 and D3: B3 and C3 are
    // covered, and D2's text makes the grid four columns wide.
    EXPECT_EQ(2u, cells - 1);
    // Rows 4 and 5 are missing: two filler rows of the default height, each
    // with the heading cell and a cell for each of the four columns.
    std::size_t fillers = 0;
    // Filler rows end their height style with px, then have a blank heading cell and four bare
    // <td> tags. The writer leaves out a cell's end tag, and this pattern depends on that.
    const std::string filler = "px\"><td class=\"HEADING\"></td><td><td><td><td></tr>";
    for (std::size_t p = page.find(filler); p != std::string::npos; p = page.find(filler, p + 1)) ++fillers;
    EXPECT_EQ(2u, fillers);
    // Stacked text puts each character on its own line; the space in "a b" becomes the empty line
    // between the two <br>.
    EXPECT_NE(std::string::npos, page.find("<div class=\"vertical_text\">a<br><br>b</div>"));
    // A bordered style has a class of its own, which a cell takes.
    const std::size_t bordered = css.find("{ border-top-style:solid;");
    ASSERT_NE(std::string::npos, bordered);
    // The nearest "td." before the rule starts its selector. The class name runs from after "td."
    // up to the rule's brace.
    const std::size_t dot = css.rfind("td.", bordered);
    ASSERT_NE(std::string::npos, dot);
    // The class name of that rule must be on some cell of the page, not only in the CSS.
    EXPECT_NE(std::string::npos, page.find("class=\"" + css.substr(dot + 3, bordered - dot - 3) + "\""));
    // Column headings name the columns as the spreadsheet does.
    EXPECT_NE(std::string::npos, page.find("<td class=\"HEADING\">A</td>\n<td class=\"HEADING\">B</td>"));
}

TEST_F(ExcelHtmlWriterTest, EntryPageAndAnnouncedFiles) {
    // The sheet name is escaped in the entry list; the empty second sheet is not listed.
    EXPECT_FALSE(files.empty());
    // The first file announced is the first sheet's page.
    const std::wstring first = files.front();
    EXPECT_NE(std::wstring::npos, first.find(L"evil_worksheet_1.html"));
    // The empty second sheet produces no announced file of any kind.
    for (const std::wstring& f : files) EXPECT_EQ(std::wstring::npos, f.find(L"worksheet_2")) << std::string(f.begin(), f.end());
}

TEST(ExcelHtmlWriterNamesTest, ColumnsLinksAndFileNames) {
    // Column indexes are zero-based. IV and XFD are the last columns of 97-2003 and 2007 sheets.
    EXPECT_EQ(L"A", ExcelHtmlWriter::ColumnName(0));
    EXPECT_EQ(L"Z", ExcelHtmlWriter::ColumnName(25));
    EXPECT_EQ(L"AA", ExcelHtmlWriter::ColumnName(26));
    EXPECT_EQ(L"IV", ExcelHtmlWriter::ColumnName(255));
    EXPECT_EQ(L"XFD", ExcelHtmlWriter::ColumnName(16383));
    struct Case {
        const wchar_t* link;
        bool allowed;
        const wchar_t* href;
    };
    // Allowed: http, https in either case, mailto and ftp, kept as written; sheet references
    // become the sheet's page name, keeping a leading '#'. Refused: script, data, file and
    // vbscript schemes, even after leading blanks.
    const Case cases[] = {{L"http://a.example/x?a=1&b=2", true, L"http://a.example/x?a=1&b=2"},
                          {L"HTTPS://a.example", true, L"HTTPS://a.example"},
                          {L"mailto:x@example.com", true, L"mailto:x@example.com"},
                          {L"ftp://f.example/", true, L"ftp://f.example/"},
                          {L"Sheet2!A1", true, L"Sheet2.html"},
                          {L"#Sheet2!B3", true, L"#Sheet2.html"},
                          {L"javascript:alert(1)", false, L""},
                          {L" \tjavascript:alert(1)", false, L""},
                          {L"data:text/html,<script>", false, L""},
                          {L"file:///etc/passwd", false, L""},
                          {L"vbscript:x", false, L""}};
    for (const Case& c : cases) {
        std::wstring href;
        // The failure message shows only the link's length, since the case data is wide text.
        EXPECT_EQ(c.allowed, ExcelHtmlWriter::SafeLink(c.link, href)) << std::wstring(c.link).size();
        // href is compared only for allowed links; a refused link's href is left unchecked.
        if (c.allowed) {
            EXPECT_EQ(c.href, href);
        }
    }
    // The dots, the slash and the space in the later case each become an underscore. So
    // "../etc/passwd" gives three underscores before "etc", then one for the last slash.
    EXPECT_EQ(L"___etc_passwd", ExcelHtmlWriter::SafeFileName(L"../etc/passwd"));
    EXPECT_EQ(L"Sheet_1", ExcelHtmlWriter::SafeFileName(L"Sheet 1"));
}

}  // namespace

namespace {

// Writes the 2007 workbook the builder makes as "<name>.xlsx" into dir and
// returns the text of its first sheet page; the files announced go to files.
std::string convert2007(testsupport::TempDir& dir, const testsupport::XlsxBuilder& b, const std::string& name,
                        std::vector<std::wstring>* files = nullptr, std::string* tabs = nullptr) {
    // Writes the package to disk and opens it by path, unlike the in-memory conversion of the
    // bounds tests.
    const std::string path = dir.write(name + ".xlsx", b.build());
    // Clears an error left by an earlier conversion, so that only this one's errors are checked.
    common::clearError();
    ::testing::internal::CaptureStdout();
    std::unique_ptr<intermediate::common::IDocumentPackages> book(
        new reader::excel2007::Workbook(std::wstring(path.begin(), path.end())));
    // A reader error is reported here, before the writer has run.
    EXPECT_FALSE(common::errorPending());
    Recorded* events = new Recorded;
    ExcelHtmlWriter writer(std::move(book), std::unique_ptr<INewFileEvent>(events), L"");
    // Only the folder of out.html decides where pages go. Their names come from source.
    const std::string out = dir.file("out.html");
    // Only the base name of this path shows in the output, as <name>_worksheet_N.html.
    const std::wstring source = L"/x/" + std::wstring(name.begin(), name.end()) + L".xlsx";
    writer.m_options.reset(new CEngineOptions(source.c_str(), (L"OUTPUTFILE=" + std::wstring(out.begin(), out.end())).c_str()));
    writer.__convert();
    ::testing::internal::GetCapturedStdout();
    EXPECT_FALSE(common::errorPending());
    // Both outputs are optional and are copied while the writer, which owns events, is still
    // alive.
    if (files != nullptr) *files = events->files;
    // The entry page's list of sheets, taken from the writer after the conversion.
    if (tabs != nullptr) *tabs = writer.SheetList();
    // Callers always get the first sheet's page; other pages are read by name.
    return slurp(dir.file(name + "_worksheet_1.html"));
}

// A 2007 sheet wider than any 97-2003 one: ranges far right still merge.
TEST(ExcelHtmlWriter2007Test, RangesBeyondOldSheetWidthMerge) {
    testsupport::TempDir dir;
    testsupport::XlsxBuilder b;
    // KO is column index 300 (K=11 and O=15 give 11*26+15 = 301 in one-based terms), well past IV
    // at 255. The range KO1:KP2 therefore lies wholly beyond a 97-2003 sheet's width.
    b.sheet("<sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"KO1\"><v>2</v></c><c r=\"KP1\"><v>3</v></c></row>"
            "<row r=\"2\"><c r=\"KO2\"><v>4</v></c><c r=\"KQ2\"><v>5</v></c></row></sheetData>"
            "<mergeCells count=\"2\"><mergeCell ref=\"KO1:KP2\"/><mergeCell ref=\"A1:A2\"/></mergeCells>");
    const std::string page = convert2007(dir, b, "wide");
    // KO1:KP2 merges two rows by two columns.
    EXPECT_NE(std::string::npos, page.find(" rowspan=\"2\" colspan=\"2\""));
    // A1:A2 spans two rows and one column, so it has no colspan. It would match the find above as
    // well, but it is listed for its own sake.
    EXPECT_NE(std::string::npos, page.find(" rowspan=\"2\""));
    // The covered cells' values are not written; the one beside the range is.
    EXPECT_EQ(std::string::npos, page.find(">3<"));
    EXPECT_EQ(std::string::npos, page.find(">4<"));
    // KQ2 sits just right of the range, so its value 5 is written.
    EXPECT_NE(std::string::npos, page.find(">5<"));
}

// A number format's colour section colours the value; text stays as it is.
TEST(ExcelHtmlWriter2007Test, NumberFormatColours) {
    testsupport::TempDir dir;
    testsupport::XlsxBuilder b;
    // Format 170 has two sections: positives as #,##0.00 followed by a ")"-wide space, and
    // negatives red in parentheses. Only the negative section carries a colour.
    b.styles("<numFmts count=\"1\"><numFmt numFmtId=\"170\" formatCode=\"#,##0.00_);[Red]\\(#,##0.00\\)\"/></numFmts>"
             "<fonts count=\"1\"><font/></fonts><fills count=\"1\"><fill/></fills><borders count=\"1\"><border/></borders>"
             "<cellXfs count=\"2\"><xf numFmtId=\"0\"/><xf numFmtId=\"170\"/></cellXfs>")
        .sheet("<sheetData><row r=\"1\"><c r=\"A1\" s=\"1\"><v>-125.5</v></c><c r=\"B1\" s=\"1\"><v>7</v></c>"
               "<c r=\"C1\" s=\"1\" t=\"str\"><v>text</v></c></row></sheetData>");
    const std::string page = convert2007(dir, b, "red");
    // -125.5 takes the second section: red, in parentheses, with two decimals.
    EXPECT_NE(std::string::npos, page.find(" style=\"color:#FF0000\">(125.50)<"));
    // 7 takes the first section. "_)" leaves a space the width of ")", so the text is "7.00 " with
    // a trailing space.
    EXPECT_NE(std::string::npos, page.find(">7.00 <"));
    std::size_t colours = 0;
    for (std::size_t p = page.find("color:#"); p != std::string::npos; p = page.find("color:#", p + 1)) ++colours;
    // Only the negative cell is coloured; the positive number and the text cell with the same
    // style are not.
    EXPECT_EQ(1u, colours);
}

// Charts: a sheet with only a chart is listed; a chart that cannot be drawn
// is left out; the title never becomes markup.
TEST(ExcelHtmlWriterNamesTest, ChartAltTextSaysTitleAndKind) {
    // One chart object is reused, with its title and type set for each case.
    CHART_INFO chart;
    const struct {
        const wchar_t* title;
        std::uint32_t type;
        const wchar_t* alt;
    } cases[] = {{L"Sales", CHART_INFO::ePie, L"Sales (pie chart)"}, {L"  ", CHART_INFO::eLine, L"Line chart"},
                 {L"", CHART_INFO::eBar3D, L"3-D bar chart"}, {L"Odd", 99, L"Odd (chart)"}};
    // A blank title gives the kind alone, capitalised. An unknown type, 99 here, gives "(chart)"
    // after the title.
    for (const auto& c : cases) {
        chart.title = c.title;
        chart.type = c.type;
        EXPECT_EQ(c.alt, ExcelHtmlWriter::ChartAltText(chart));
    }
}

TEST(ExcelHtmlWriter2007Test, ChartsArePicturesBesideTheGrid) {
    testsupport::TempDir dir;
    // A single series of two numbers, enough for the bar chart to be drawn.
    const std::string series =
        "<c:ser><c:val><c:numRef><c:numCache><c:pt><c:v>3</c:v></c:pt><c:pt><c:v>4</c:v></c:pt></c:numCache></c:numRef></c:val></c:ser>";
    // Wraps a plot area and a title into a chart part; the title is inserted as given, so it may
    // hold escaped markup.
    auto chart = [&](const std::string& kind, const std::string& title) {
        return "<c:chartSpace xmlns:c=\"c\" xmlns:a=\"a\"><c:chart><c:title><c:tx><c:rich><a:p><a:r><a:t>" + title +
               "</a:t></a:r></a:p></c:rich></c:tx></c:title><c:plotArea>" + kind + "</c:plotArea></c:chart></c:chartSpace>";
    };
    // Places a chart four columns wide and ten rows high, from row 1 at column col.
    auto anchor = [](const std::string& id, int col) {
        return "<xdr:twoCellAnchor><xdr:from><xdr:col>" + std::to_string(col) + "</xdr:col><xdr:row>1</xdr:row></xdr:from>"
               "<xdr:to><xdr:col>" + std::to_string(col + 4) + "</xdr:col><xdr:row>11</xdr:row></xdr:to><xdr:graphicFrame><a:graphic>"
               "<a:graphicData><c:chart xmlns:c=\"c\" r:id=\"" + id + "\"/></a:graphicData></a:graphic></xdr:graphicFrame></xdr:twoCellAnchor>";
    };
    testsupport::XlsxBuilder b;
    // The sheet has a drawing and no cells, so the chart alone must cause its page and style sheet
    // to be written.
    b.sheet("<drawing r:id=\"rId1\"/>")
        .part("xl/worksheets/_rels/sheet1.xml.rels",
              testsupport::XlsxBuilder::rels("<Relationship Id=\"rId1\" Type=\"d\" Target=\"../drawings/drawing1.xml\"/>"))
        .part("xl/drawings/drawing1.xml",
              "<xdr:wsDr xmlns:xdr=\"x\" xmlns:a=\"a\" xmlns:r=\"r\">" + anchor("rId1", 1) + anchor("rId2", 6) + "</xdr:wsDr>")
        .part("xl/drawings/_rels/drawing1.xml.rels",
              testsupport::XlsxBuilder::rels("<Relationship Id=\"rId1\" Type=\"c\" Target=\"../charts/chart1.xml\"/>"
                                             "<Relationship Id=\"rId2\" Type=\"c\" Target=\"../charts/chart2.xml\"/>"))
        .part("xl/charts/chart1.xml", chart("<c:barChart>" + series + "</c:barChart>", "&lt;b&gt;Sales&quot; &amp; more"))
        .part("xl/charts/chart2.xml", chart("<c:lineChart/>", "Nothing to draw"));
    std::vector<std::wstring> files;
    const std::string page = convert2007(dir, b, "charts", &files);
    // The alternative text names the chart and says what kind it is.
    EXPECT_NE(std::string::npos, page.find("src=\"charts_worksheet_1-CHART-0.png\" alt=\"&lt;b&gt;Sales&quot; &amp; more (bar chart)\""));
    // The second chart produces neither an element nor a file.
    EXPECT_EQ(std::string::npos, page.find("CHART-1"));
    // 64-pixel default columns (eight 7-pixel digits and the padding, rounded up to
    // 8 pixels) and 20-pixel rows (15 points), as the spreadsheet shows them: one
    // column and one row in, ten rows high.
    EXPECT_NE(std::string::npos, page.find("top:20px; left:64px; height:200px;"));
    EXPECT_TRUE(FileSystem::fileExists(FileSystem::stringToWstring(dir.file("charts_worksheet_1-CHART-0.png"))));
    EXPECT_FALSE(FileSystem::fileExists(FileSystem::stringToWstring(dir.file("charts_worksheet_1-CHART-1.png"))));
    // A sheet with only a chart is written in full: its style sheet too.
    const std::wstring css = FileSystem::stringToWstring(dir.file("charts_worksheet_1.css"));
    // The style sheet of a chart-only sheet is among the announced files.
    EXPECT_NE(files.end(), std::find(files.begin(), files.end(), css));
}

}  // namespace

namespace {

// Text before </head>, or the whole page if there is none, so checks that something is absent
// still search everything.
std::string headOf(const std::string& page) {
    const std::size_t end = page.find("</head>");
    return end == std::string::npos ? page : page.substr(0, end);
}

TEST_F(ExcelHtmlWriterTest, NoPropertiesNoPlaceholdersAndTheFileNameAsTitle) {
    const std::string head = headOf(page);
    // With no title property the title is "<source base name> - <sheet name>", the sheet's markup
    // escaped.
    EXPECT_NE(std::string::npos, head.find("<title>evil - &lt;b&gt;Sheet&amp;1&lt;/b&gt;</title>"));
    // No template placeholder marked with "_the_" may be left in the head.
    EXPECT_EQ(std::string::npos, head.find("_the_"));
    // None of these properties exist in the built workbook, so none of their meta elements may
    // appear.
    for (const char* name : {"\"Creator\"", "\"InitialCreator\"", "\"CreationDate\"", "\"ModifiedDate\"", "\"Title\""})
        EXPECT_EQ(std::string::npos, head.find(name)) << name;
    EXPECT_NE(std::string::npos, head.find("<meta name=\"Generator\" content=\"TSRO\">"));
    // Small screens show the sheet at its own scale.
    EXPECT_NE(std::string::npos, head.find("<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"));
}

TEST(ExcelHtmlWriterMetaTest, PropertiesOfA97Workbook) {
    testsupport::TempDir dir;
    BiffBuilder b;
    b.bof(0x0005);
    // The same patch pattern as in the fixture: at points at the sheet record's offset
    // placeholder.
    const std::size_t at = b.size() + 4;
    b.record(0x0085, Body().u32(0).u8(0).u8(0).str8(L"S"));
    b.eof();
    b.patch32(at, static_cast<std::uint32_t>(b.size()));
    b.bof(0x0010);
    // One number cell, so the sheet has content and its page is written.
    b.record(0x0203, Body().u16(0).u16(0).u16(0).f64(1));
    b.eof();
    BiffBuilder::Bytes stream = b.bytes();
    // 4096 bytes is the size from which the compound-file format keeps a stream in regular sectors
    // instead of its mini stream.
    stream.resize(4096, 0);
    typedef testsupport::PropertySetBuilder P;
    testsupport::CfbBuilder cfb;
    cfb.addStream(L"Workbook", stream);
    // The property set stream's name begins with the character \005, as compound-file property
    // streams do. Properties 1, 2, 8 and 13 are the code page, title, last author and last-saved
    // time.
    cfb.addStream(L"\005SummaryInformation",
                  P().section(P::summaryId(), {{1, P::i2(1252)}, {2, P::lpstr(std::string("<Budget> & \"Co\"\0", 17))},
                                               {8, P::lpstr(std::string("Bob\0", 4))},
                                               {13, P::filetime((1614834367ull + 11644473600ull) * 10000000ull)}})
                      .build());
    CCompoundStorage storage;
    ASSERT_TRUE(storage.OpenStorage(dir.write("budget.xls", cfb.build()).c_str()));
    common::clearError();
    ::testing::internal::CaptureStdout();
    std::unique_ptr<reader::excel97_2003::Workbook> wb(new reader::excel97_2003::Workbook(&storage));
    ASSERT_TRUE(wb->IsValid());
    ExcelHtmlWriter writer(std::unique_ptr<intermediate::common::IDocumentPackages>(new intermediate::odf::DocumentPackages(std::move(wb))),
                           std::unique_ptr<INewFileEvent>(new Recorded), L"");
    const std::string out = dir.file("out.html");
    writer.m_options.reset(new CEngineOptions(L"/x/budget.xls", (L"OUTPUTFILE=" + std::wstring(out.begin(), out.end())).c_str()));
    writer.__convert();
    ::testing::internal::GetCapturedStdout();
    const std::string head = headOf(slurp(dir.file("budget_worksheet_1.html")));
    // A title property replaces the file name in the title and is escaped there like text.
    EXPECT_NE(std::string::npos, head.find("<title>&lt;Budget&gt; &amp; &quot;Co&quot; - S</title>")) << head;
    EXPECT_NE(std::string::npos, head.find("<meta name=\"Title\" content=\"&lt;Budget&gt; &amp; &quot;Co&quot;\">")) << head;
    // The last author property is published as Creator.
    EXPECT_NE(std::string::npos, head.find("<meta name=\"Creator\" content=\"Bob\">"));
    EXPECT_NE(std::string::npos, head.find("<meta name=\"ModifiedDate\" content=\"2021-03-04 05:06:07\">"));
    // Only properties the file holds get meta elements.
    EXPECT_EQ(std::string::npos, head.find("InitialCreator"));
    EXPECT_EQ(std::string::npos, head.find("CreationDate"));
    EXPECT_EQ(std::string::npos, head.find("_the_"));
}

TEST(ExcelHtmlWriterMetaTest, PropertiesOfA2007Workbook) {
    testsupport::TempDir dir;
    testsupport::XlsxBuilder b;
    // Core properties: title, creator and created time. The title's bytes outside ASCII are
    // expected back as a hexadecimal character reference.
    b.part("docProps/core.xml",
           "<cp:coreProperties xmlns:cp=\"c\" xmlns:dc=\"e\" xmlns:dcterms=\"d\"><dc:title>Q1 \xE2\x82\xAC</dc:title>"
           "<dc:creator>Ann</dc:creator><dcterms:created>2021-03-04T05:06:07Z</dcterms:created></cp:coreProperties>")
        .part("docProps/app.xml", "<Properties><Company>ACME</Company></Properties>");
    const std::string head = headOf(convert2007(dir, b, "quarter"));
    // The default builder sheet is named First, which supplies the text after the dash.
    EXPECT_NE(std::string::npos, head.find("<title>Q1 &#x20AC; - First</title>")) << head;
    EXPECT_NE(std::string::npos, head.find("<meta name=\"Company\" content=\"ACME\">"));
    // In a 2007 workbook, dc:creator and dcterms:created are published as InitialCreator and
    // CreationDate, the created time shown without its T and Z.
    EXPECT_NE(std::string::npos, head.find("<meta name=\"InitialCreator\" content=\"Ann\">"));
    EXPECT_NE(std::string::npos, head.find("<meta name=\"CreationDate\" content=\"2021-03-04 05:06:07\">"));
    // The writer gives the first author of a 2007 book no Creator meta.
    EXPECT_EQ(std::string::npos, head.find("\"Creator\""));
    EXPECT_EQ(std::string::npos, head.find("ModifiedDate"));

    testsupport::XlsxBuilder bare;
    // A title that is only a space counts as none: the title falls back to the file name and no
    // Title meta is written.
    bare.part("docProps/core.xml", "<cp:coreProperties xmlns:cp=\"c\" xmlns:dc=\"e\"><dc:title> </dc:title></cp:coreProperties>");
    const std::string bareHead = headOf(convert2007(dir, bare, "plain"));
    EXPECT_NE(std::string::npos, bareHead.find("<title>plain - First</title>")) << bareHead;
    EXPECT_EQ(std::string::npos, bareHead.find("Creator"));
    EXPECT_EQ(std::string::npos, bareHead.find("\"Title\""));
}

// Property values are attribute values: quotes, markup and line breaks
// become references, never tags or &nbsp;.
TEST(ExcelHtmlWriterMetaTest, PropertiesAreEscapedAsAttributes) {
    testsupport::TempDir dir;
    testsupport::XlsxBuilder b;
    // The title holds escaped markup, a newline, quotes and a tab. The creator tries to close its
    // attribute and open another.
    b.part("docProps/core.xml",
           "<cp:coreProperties xmlns:cp=\"c\" xmlns:dc=\"e\"><dc:title>a&lt;b&gt;\n\"c\"\t</dc:title>"
           "<dc:creator>x\" onload=\"alert(1)</dc:creator></cp:coreProperties>")
        .part("docProps/app.xml", "<Properties><Company>A &amp; B\nLtd</Company></Properties>");
    const std::string head = headOf(convert2007(dir, b, "quoted"));
    // A newline and a tab become &#xA; and &#x9;, and quotes become &quot;.
    EXPECT_NE(std::string::npos, head.find("<title>a&lt;b&gt;&#xA;&quot;c&quot;&#x9; - First</title>")) << head;
    // The quote in the creator is escaped, so the onload text stays inside the content value.
    EXPECT_NE(std::string::npos, head.find("content=\"x&quot; onload=&quot;alert(1)\"")) << head;
    // The company's ampersand arrives unescaped from the XML and is escaped again for the
    // attribute.
    EXPECT_NE(std::string::npos, head.find("<meta name=\"Company\" content=\"A &amp; B&#xA;Ltd\">")) << head;
    EXPECT_EQ(std::string::npos, head.find("<br />"));
    EXPECT_EQ(std::string::npos, head.find("&nbsp;"));
}

}  // namespace

namespace {

struct LinkCase {
    // Written into the relationship's Target attribute as it stands, so "&amp;" there is a plain
    // ampersand in the link.
    const char* target;  // as the relationship holds it
    const char* href;    // what the page links to; empty for no link
};

// A link without a scheme may only open a page the conversion wrote; a
// network path or a walk out of the output folder gets no link, whatever
// slashes it is written with.
TEST(ExcelHtmlWriter2007Test, RelativeLinksOnlyNamePagesThatWereWritten) {
    // Refused: network paths with either slash style, parent walks (even one naming a page that
    // was written), pages the conversion never wrote, a tab inside a script scheme, and file
    // links. Allowed: the sheet's own page, a reference to sheet First, and http.
    const LinkCase cases[] = {
        {"//evil.example/x.html", ""},
        {"\\\\evil.example\\share\\x.html", ""},
        {"..\\..\\x.html", ""},
        {"../links_worksheet_1.html", ""},
        {"other.html", ""},
        {"links_worksheet_1.html", "links_worksheet_1.html"},
        {"#First!A1:B2", "links_worksheet_1.html"},
        {"http://ok.example/a?b=1&amp;c=2", "http://ok.example/a?b=1&amp;c=2"},
        {"java\tscript:alert(1)", ""},
        {"file:///etc/passwd", ""},
    };
    std::string rows, links, rels;
    const unsigned n = sizeof cases / sizeof cases[0];
    // Row i+1 shows "link<i>" in column A and carries the i-th target as an external relationship.
    for (unsigned i = 0; i < n; ++i) {
        const std::string ref = "A" + std::to_string(i + 1), id = "rId" + std::to_string(i + 1);
        rows += "<row r=\"" + std::to_string(i + 1) + "\"><c r=\"" + ref + "\" t=\"inlineStr\"><is><t>link" + std::to_string(i) +
                "</t></is></c></row>";
        links += "<hyperlink ref=\"" + ref + "\" r:id=\"" + id + "\"/>";
        rels += "<Relationship Id=\"" + id + "\" Type=\"" + testsupport::XlsxBuilder::type("hyperlink") + "\" Target=\"" +
                cases[i].target + "\" TargetMode=\"External\"/>";
    }
    testsupport::TempDir dir;
    testsupport::XlsxBuilder b;
    b.sheet("<sheetData>" + rows + "</sheetData><hyperlinks>" + links + "</hyperlinks>")
        .part("xl/worksheets/_rels/sheet1.xml.rels", testsupport::XlsxBuilder::rels(rels));
    // Named "links", so the first sheet's page is links_worksheet_1.html, the only relative target
    // that may be kept.
    const std::string page = convert2007(dir, b, "links");
    for (unsigned i = 0; i < n; ++i) {
        const std::string text = "link" + std::to_string(i) + "</";
        // Searches for "link<i></" so that link1 does not match inside link10.
        const std::size_t at = page.find(text);
        ASSERT_NE(std::string::npos, at) << cases[i].target;
        // The cell's content from its opening tag up to the text; any anchor around the text
        // starts in this stretch.
        const std::size_t cell = page.rfind("<td", at);
        const std::string content = page.substr(cell, at - cell);
        // An empty expected href means no anchor at all.
        if (*cases[i].href == '\0') {
            EXPECT_EQ(std::string::npos, content.find("<a ")) << cases[i].target << ": " << content;
        } else {
            EXPECT_NE(std::string::npos, content.find("<a href=\"" + std::string(cases[i].href) + "\"")) << cases[i].target << ": " << content;
        }
    }
}

}  // namespace

namespace {

// Names in a folder, "." and ".." left out, sorted so that runs compare alike. The list is empty
// if the folder cannot be opened.
std::vector<std::string> outputFiles(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d)) {
            const std::string n = e->d_name;
            if (n != "." && n != "..") names.push_back(n);
        }
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::size_t countOf(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    // Steps one character past each match, so overlapping matches are counted too.
    for (std::size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
    return n;
}

// Lays anchor i on a grid ten anchors wide. It starts at column (i%10)*3 and row (i/10)*5 and
// spans two columns and four rows; anchor 23, for example, goes from column 9, row 10 to column
// 11, row 14.
std::string anchorXml(unsigned i, const std::string& inner) {
    const std::string c = std::to_string(i % 10 * 3), r = std::to_string(i / 10 * 5);
    return "<xdr:twoCellAnchor><xdr:from><xdr:col>" + c + "</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>" + r +
           "</xdr:row><xdr:rowOff>0</xdr:rowOff></xdr:from><xdr:to><xdr:col>" + std::to_string(i % 10 * 3 + 2) +
           "</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>" + std::to_string(i / 10 * 5 + 4) +
           "</xdr:row><xdr:rowOff>0</xdr:rowOff></xdr:to>" + inner + "<xdr:clientData/></xdr:twoCellAnchor>";
}

// Wraps anchors in a drawing root that declares the spreadsheet-drawing, DrawingML, relationship
// and chart namespaces the anchors use.
std::string drawingXml(const std::string& anchors) {
    return "<xdr:wsDr xmlns:xdr=\"http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing\" "
           "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
           "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
           "xmlns:c=\"http://schemas.openxmlformats.org/drawingml/2006/chart\">" + anchors + "</xdr:wsDr>";
}

// A picture whose image is found through relationship rid of the drawing.
std::string pictureXml(const std::string& rid) {
    return "<xdr:pic><xdr:nvPicPr><xdr:cNvPr id=\"2\" name=\"p\"/><xdr:cNvPicPr/></xdr:nvPicPr><xdr:blipFill><a:blip r:embed=\"" + rid +
           "\"/></xdr:blipFill><xdr:spPr/></xdr:pic>";
}

// A sheet whose drawing holds the given anchors, with the given
// relationships of the drawing and extra parts.
testsupport::XlsxBuilder drawingBook(const std::string& anchors, const std::string& drawingRels) {
    testsupport::XlsxBuilder b;
    b.sheet("<sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c></row></sheetData><drawing r:id=\"rId1\"/>")
        .part("xl/worksheets/_rels/sheet1.xml.rels",
              testsupport::XlsxBuilder::rels("<Relationship Id=\"rId1\" Type=\"" + testsupport::XlsxBuilder::type("drawing") +
                                             "\" Target=\"../drawings/drawing1.xml\"/>"))
        .part("xl/drawings/drawing1.xml", drawingXml(anchors))
        .part("xl/drawings/_rels/drawing1.xml.rels", testsupport::XlsxBuilder::rels(drawingRels));
    return b;
}

// One picture placed by forty anchors is written once and shown forty
// times; parts that are no picture (SVG, a page) are never written, whatever
// they are called; a JPEG called ".png" keeps what it is.
TEST(ExcelHtmlWriterPicturesTest, EachPictureOnceAndOnlyRealPictures) {
    std::string anchors, rels;
    // Forty anchors on the same image, then one anchor each for the SVG, the page and the JPEG.
    for (unsigned i = 0; i < 40; ++i) anchors += anchorXml(i, pictureXml("rId1"));
    anchors += anchorXml(40, pictureXml("rId2")) + anchorXml(41, pictureXml("rId3")) + anchorXml(42, pictureXml("rId4"));
    const std::string image = testsupport::XlsxBuilder::type("image");
    rels = "<Relationship Id=\"rId1\" Type=\"" + image + "\" Target=\"../media/image1.png\"/>"
           "<Relationship Id=\"rId2\" Type=\"" + image + "\" Target=\"../media/image2.png\"/>"
           "<Relationship Id=\"rId3\" Type=\"" + image + "\" Target=\"../media/image3.png\"/>"
           "<Relationship Id=\"rId4\" Type=\"" + image + "\" Target=\"../media/image4.png\"/>";
    testsupport::XlsxBuilder b = drawingBook(anchors, rels);
    // The image with a PNG signature is 8 + 100000 = 100008 bytes, and the JPEG-signed one is 4 +
    // 7 = 11 bytes. All four parts are named .png whatever they hold.
    b.part("xl/media/image1.png", std::string("\x89PNG\r\n\x1A\n", 8) + std::string(100000, 'p'))
        .part("xl/media/image2.png", "<svg xmlns=\"http://www.w3.org/2000/svg\" onload=\"alert(1)\"/>")
        .part("xl/media/image3.png", "<html><script>alert(1)</script></html>")
        .part("xl/media/image4.png", "\xFF\xD8\xFF\xE0 a jpeg");
    testsupport::TempDir dir;
    std::vector<std::wstring> files;
    const std::string page = convert2007(dir, b, "pics", &files);
    const std::vector<std::string> names = outputFiles(dir.path());
    std::size_t pictures = 0, written = 0;
    for (const std::string& n : names) {
        // Only files named after the first page with a "-" suffix are pictures of that page.
        if (n.find("pics_worksheet_1-") != 0) continue;
        ++pictures;
        const std::string content = slurp(dir.file(n));
        written += content.size();
        // Neither the SVG's nor the page's content may reach any written file.
        EXPECT_EQ(std::string::npos, content.find("<svg")) << n;
        EXPECT_EQ(std::string::npos, content.find("<html")) << n;
    }
    EXPECT_EQ(2u, pictures);                 // the PNG and the JPEG
    // 100008 + 11: each real picture is written exactly once, however many anchors show it.
    EXPECT_EQ(100008u + 11u, written);       // each written once
    EXPECT_EQ(40u, countOf(page, "src=\"pics_worksheet_1-0.png\""));
    // The JPEG is named by its content, not by its .png part name.
    EXPECT_EQ(1u, countOf(page, ".jpg\""));
    // 40 shows of the PNG plus one of the JPEG; the SVG and the page get no element.
    EXPECT_EQ(41u, countOf(page, "<img "));
    std::size_t announced = 0;
    // The shared picture is announced once, not for every anchor.
    for (const std::wstring& f : files) announced += f.find(L"-0.png") != std::wstring::npos;
    EXPECT_EQ(1u, announced);
}

// Builds a line chart of series × points values, each (p*7+s)%50; series 1 at point 3 gives 22.
std::string chartPartXml(const std::string& title, unsigned series, unsigned points) {
    std::string ser;
    for (unsigned s = 0; s < series; ++s) {
        std::string pts;
        for (unsigned p = 0; p < points; ++p)
            pts += "<c:pt idx=\"" + std::to_string(p) + "\"><c:v>" + std::to_string((p * 7 + s) % 50) + "</c:v></c:pt>";
        ser += "<c:ser><c:val><c:numRef><c:numCache>" + pts + "</c:numCache></c:numRef></c:val></c:ser>";
    }
    return "<c:chartSpace xmlns:c=\"http://schemas.openxmlformats.org/drawingml/2006/chart\" "
           "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"><c:chart><c:title><c:tx><c:rich><a:p><a:r><a:t>" +
           title + "</a:t></a:r></a:p></c:rich></c:tx></c:title><c:plotArea><c:lineChart>" + ser +
           "</c:lineChart></c:plotArea></c:chart></c:chartSpace>";
}

// A chart frame always pointing at rId1, so every anchor that uses it shows the same chart part.
std::string chartFrameXml() {
    return "<xdr:graphicFrame><xdr:nvGraphicFramePr><xdr:cNvPr id=\"3\" name=\"c\"/><xdr:cNvGraphicFramePr/></xdr:nvGraphicFramePr>"
           "<xdr:xfrm/><a:graphic><a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/chart\">"
           "<c:chart r:id=\"rId1\"/></a:graphicData></a:graphic></xdr:graphicFrame>";
}

// Fifty anchors on one chart: one picture, drawn once, shown fifty times;
// the chart's long title reaches neither the picture nor the page whole.
TEST(ExcelHtmlWriterPicturesTest, EachChartDrawnOnce) {
    std::string anchors;
    // Fifty anchors laid out by anchorXml, all on the one chart.
    for (unsigned i = 0; i < 50; ++i) anchors += anchorXml(i, chartFrameXml());
    testsupport::XlsxBuilder b = drawingBook(
        anchors, "<Relationship Id=\"rId1\" Type=\"" + testsupport::XlsxBuilder::type("chart") + "\" Target=\"../charts/chart1.xml\"/>");
    // The title is 200000 characters, with three series of twenty points each.
    b.part("xl/charts/chart1.xml", chartPartXml(std::string(200000, 'T'), 3, 20));
    testsupport::TempDir dir;
    const std::string page = convert2007(dir, b, "charts");
    std::size_t charts = 0;
    for (const std::string& n : outputFiles(dir.path())) charts += n.find("-CHART-") != std::string::npos;
    // Any output file with -CHART- in its name counts, so this checks that the chart is drawn only
    // once.
    EXPECT_EQ(1u, charts);
    EXPECT_EQ(50u, countOf(page, "src=\"charts_worksheet_1-CHART-0.png\""));
    // Under 2000 bytes per anchor on average, where a single copy of the title would be 200000.
    EXPECT_LT(page.size(), 50u * 2000u);  // no anchor carries the whole title
}

}  // namespace

namespace {

// Outcome of a bounded conversion: whether an error is pending afterwards, its message if it has
// one, and the bytes the conversion counted as written.
struct Outcome {
    bool failed = false;
    std::string message;
    std::uint64_t counted = 0;
};

// Converts the 2007 workbook as "<name>.xlsx" into folder (ending in "/")
// inside a conversion of its own whose output may reach ceiling bytes.
Outcome convertFileWithin(const std::string& path, const std::string& name, const std::string& folder, std::uint64_t ceiling) {
    Outcome o;
    ::testing::internal::CaptureStdout();
    {
        common::ConversionContext conversion;
        conversion.setOutputLimit(ceiling);
        std::unique_ptr<intermediate::common::IDocumentPackages> book(
            new reader::excel2007::Workbook(std::wstring(path.begin(), path.end())));
        ExcelHtmlWriter writer(std::move(book), std::unique_ptr<INewFileEvent>(new Recorded), L"");
        const std::string out = folder + "out.html";
        const std::wstring source = L"/x/" + std::wstring(name.begin(), name.end()) + L".xlsx";
        writer.m_options.reset(new CEngineOptions(source.c_str(), (L"OUTPUTFILE=" + std::wstring(out.begin(), out.end())).c_str()));
        writer.__convert();
        o.failed = common::errorPending();
        // Some errors have no message, and a null one is not copied.
        if (o.failed && common::pendingError().message() != nullptr) o.message = common::pendingError().message();
        o.counted = conversion.outputWritten();
    }
    ::testing::internal::GetCapturedStdout();
    return o;
}

Outcome convertWithin(testsupport::TempDir& dir, const testsupport::XlsxBuilder& b, const std::string& name,
                      const std::string& folder, std::uint64_t ceiling) {
    // Writes the package next to the test's inputs and converts it into folder, which may be a
    // different TempDir.
    return convertFileWithin(dir.write(name + ".xlsx", b.build()), name, folder, ceiling);
}

// One inline string per row in column A, "row <r>", so the page grows with rows and each row is
// recognisable.
testsupport::XlsxBuilder manyCells(unsigned rows) {
    std::string data;
    for (unsigned r = 1; r <= rows; ++r)
        data += "<row r=\"" + std::to_string(r) + "\"><c r=\"A" + std::to_string(r) + "\" t=\"inlineStr\"><is><t>row " +
                std::to_string(r) + "</t></is></c></row>";
    testsupport::XlsxBuilder b;
    b.sheet("<sheetData>" + data + "</sheetData>");
    return b;
}

std::uint64_t bytesIn(const std::string& folder) {
    std::uint64_t total = 0;
    // Adds up the sizes of every file the conversion left in the folder, whatever its kind.
    for (const std::string& n : outputFiles(folder)) total += slurp(folder + "/" + n).size();
    return total;
}

// The whole output of a conversion has a ceiling: beyond it the conversion
// stops with an error, having written no more than the ceiling.
TEST(ExcelHtmlWriterOutputTest, TheOutputCeilingStopsTheConversion) {
    testsupport::TempDir dir, out, roomy;
    const testsupport::XlsxBuilder b = manyCells(2000);
    // A 1 GiB ceiling will not be reached, giving the full output size to compare against.
    const Outcome fits = convertWithin(dir, b, "big", roomy.path() + "/", 1u << 30);
    ASSERT_FALSE(fits.failed) << fits.message;
    const std::uint64_t whole = bytesIn(roomy.path());
    // The counter must agree with the bytes actually on disk, or the ceiling would measure
    // something else.
    EXPECT_EQ(whole, fits.counted);  // every byte written is counted
    // Half of the full output, so the conversion has to stop partway through.
    const std::uint64_t ceiling = whole / 2;
    const Outcome cut = convertWithin(dir, b, "big", out.path() + "/", ceiling);
    EXPECT_TRUE(cut.failed);
    EXPECT_NE(std::string::npos, cut.message.find("limit")) << cut.message;
    // Both what reached the disk and what was counted stay at or under the ceiling.
    EXPECT_LE(bytesIn(out.path()), ceiling);
    EXPECT_LE(cut.counted, ceiling);
}

struct WriteFailure {
    // The symlink is made at the exact name the writer will use, so opening the file succeeds and
    // its writes fail.
    const char* file;  // made a link to /dev/full, or "" for a missing folder
};

// A file that cannot be written fails the conversion with a message naming
// it; it never reports success over a page without its style sheet.
TEST(ExcelHtmlWriterOutputTest, AFileThatCannotBeWrittenFailsTheConversion) {
    // (The entry page's failures are the master slide's, tested with it.)
    const WriteFailure cases[] = {{"full_worksheet_1.html"}, {"full_worksheet_1.css"}, {""}};
    for (const WriteFailure& c : cases) {
        // Cases that need the full device are skipped where /dev/full cannot be written.
        if (*c.file != '\0' && access("/dev/full", W_OK) != 0) continue;  // no full device here
        testsupport::TempDir dir, out;
        std::string folder = out.path() + "/";
        // The missing folder is never created, so the writer's first file open in it fails.
        if (*c.file == '\0') folder = out.path() + "/missing/";
        else ASSERT_EQ(0, symlink("/dev/full", out.file(c.file).c_str()));
        const Outcome o = convertWithin(dir, manyCells(50), "full", folder, 1u << 30);
        EXPECT_TRUE(o.failed) << c.file;
        // The message names the folder followed by the file. In the missing-folder case, naming
        // the folder is enough.
        EXPECT_NE(std::string::npos, o.message.find("Can't write " + folder + (*c.file ? c.file : ""))) << o.message;
    }
}

// A disk that takes no more than a few kilobytes per file (the file size
// limit fails writes as a full disk does): the first page beyond it fails
// the conversion, naming the page.
TEST(ExcelHtmlWriterOutputTest, AWriteThatFailsMidwayFailsTheConversion) {
    testsupport::TempDir dir, out;
    const std::string path = dir.write("small.xlsx", manyCells(2000).build());
    // The current limits are kept so they can be restored before any check runs.
    struct rlimit old;
    ASSERT_EQ(0, getrlimit(RLIMIT_FSIZE, &old));
    // Ignoring SIGXFSZ makes a write past the limit fail with an error instead of ending the test
    // process.
    void (*previous)(int) = signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    // 4096 bytes per file; a page of 2000 rows is larger than that.
    small.rlim_cur = 4096;
    ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &small));
    const Outcome o = convertFileWithin(path, "small", out.path() + "/", 1u << 30);
    // Restored before the checks, since a failed EXPECT continues and later tests share the
    // process.
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, previous);
    EXPECT_TRUE(o.failed);
    // The page is the first file to pass the limit, and the message names it.
    EXPECT_NE(std::string::npos, o.message.find("Can't write " + out.path() + "/small_worksheet_1.html")) << o.message;
}

}  // namespace

namespace {

// The cells of one row of a page, each as "<td...>...</td>", found by the
// text one of them shows; empty when no row shows it. A cell ends where the
// next one begins or its row ends (the page leaves the end tags out).
std::vector<std::string> rowCells(const std::string& page, const std::string& text) {
    // Empty when the text is not on the page.
    std::vector<std::string> cells;
    const std::size_t at = page.find(text);
    if (at == std::string::npos) return cells;
    // The row is bounded by the last <tr before the text and the first </tr> after it.
    const std::size_t start = page.rfind("<tr", at), end = page.find("</tr>", at);
    for (std::size_t p = page.find("<td", start); p != std::string::npos && p < end;) {
        // A cell ends at the next <td or at the row's end, whichever comes first.
        const std::size_t next = std::min(page.find("<td", p + 1), end);
        std::string cell = page.substr(p, next - p);
        // Adds </td> only when the cell lacks it; the size check keeps compare within the string.
        if (cell.size() < 5 || cell.compare(cell.size() - 5, 5, "</td>") != 0) cell += "</td>";
        cells.push_back(cell);
        p = next;
    }
    return cells;
}

// The declarations that give a cell its look: its class's rule, or the rule
// of cells without a class.
std::string lookOf(const std::string& cell, const std::string& css) {
    const std::size_t at = cell.find("class=\"");
    const std::string cls = at == std::string::npos ? std::string() : cell.substr(at + 7, cell.find('"', at + 7) - at - 7);
    // Classes n and b are taken to mean right and centred without reading the CSS, so they must
    // match the writer's fixed rules for those names.
    if (cls == "n") return "text-align:right;";
    if (cls == "b") return "text-align:center;";
    // Cells without a class take the td:not([class]) rule.
    const std::string selector = cls.empty() ? "td:not([class]){" : "td." + cls + "{";
    const std::size_t rule = css.find(selector);
    return rule == std::string::npos ? std::string() : css.substr(rule + selector.size(), css.find('}', rule) - rule - selector.size());
}

// The grid positions a row covers: one per cell, more for a cell spanning
// columns; a cell shown as nothing has none.
unsigned spanned(const std::vector<std::string>& cells) {
    unsigned n = 0;
    for (const std::string& c : cells) {
        if (c.find("<td class=\"x\"") == 0) continue;
        const std::size_t at = c.find("colspan=\"");
        // std::stoul reads the digits after colspan=" and stops at the closing quote.
        n += at == std::string::npos ? 1u : static_cast<unsigned>(std::stoul(c.substr(at + 9)));
    }
    return n;
}

unsigned colspanOf(const std::string& cell) {
    const std::size_t at = cell.find("colspan=\"");
    return at == std::string::npos ? 1u : static_cast<unsigned>(std::stoul(cell.substr(at + 9)));
}

// Returns a reference into cells, so callers can compare addresses with cells.front() or
// cells.back(). When no cell matches it refers to a static empty string.
const std::string& cellWith(const std::vector<std::string>& cells, const std::string& text) {
    static const std::string none;
    for (const std::string& c : cells)
        if (c.find(text) != std::string::npos) return c;
    return none;
}

// An inline-string cell whose text is inserted as given, with style index style.
std::string inline2007(const std::string& ref, const std::string& text, unsigned style = 0) {
    return "<c r=\"" + ref + "\" s=\"" + std::to_string(style) + "\" t=\"inlineStr\"><is><t>" + text + "</t></is></c>";
}

// Text that does not wrap runs over the empty cells beside it, as far as it
// reaches and no further than the next filled cell; the cell spans them.
// Right-aligned text runs to the left, centred text both ways; wrapped text,
// numbers and cells of another fill keep to their cell.
TEST(ExcelHtmlWriterGridTest, TextRunsOverEmptyNeighbours) {
    // Sixteen columns 4 characters wide; a 30-character tail is wider than any one of them.
    const std::string longText(30, 'x');  // far wider than a 40-pixel column
    // Styles: 0 general, 1 wrapped, 2 right, 3 centred, 4 a yellow fill.
    testsupport::XlsxBuilder b;
    b.styles("<fonts count=\"1\"><font><sz val=\"11\"/><name val=\"Calibri\"/></font></fonts>"
             "<fills count=\"3\"><fill/><fill/><fill><patternFill patternType=\"solid\"><fgColor rgb=\"FFFFFF00\"/></patternFill></fill></fills>"
             "<borders count=\"1\"><border/></borders>"
             "<cellXfs count=\"5\"><xf/><xf applyAlignment=\"1\"><alignment wrapText=\"1\"/></xf>"
             "<xf applyAlignment=\"1\"><alignment horizontal=\"right\"/></xf>"
             "<xf applyAlignment=\"1\"><alignment horizontal=\"center\"/></xf><xf fillId=\"2\"/></cellXfs>")
        .sheet("<cols><col min=\"1\" max=\"16\" width=\"4\" customWidth=\"1\"/></cols><sheetData>"
               "<row r=\"1\">" + inline2007("A1", "left" + longText) + "</row>"
               "<row r=\"2\">" + inline2007("A2", "stopped" + longText) + inline2007("C2", "next") + "</row>"
               "<row r=\"3\">" + inline2007("A3", "wrapped" + longText, 1) + "</row>"
               "<row r=\"4\">" + inline2007("P4", "right" + longText, 2) + "</row>"
               "<row r=\"5\">" + inline2007("H5", "centre" + longText, 3) + "</row>"
               "<row r=\"6\"><c r=\"A6\"><v>12345678</v></c></row>"
               "<row r=\"7\">" + inline2007("A7", "filled" + longText) + "<c r=\"B7\" s=\"4\"/></row>"
               "<row r=\"8\">" + inline2007("A8", "ok") + "</row>"
               "</sheetData>");
    testsupport::TempDir dir;
    const std::string page = convert2007(dir, b, "spill");
    struct Case {
        const char* text;
        // Bounds on the cell's colspan. "stopped" must span exactly 2 because C2 holds "next";
        // "centre" runs both ways from H, so at least 3.
        unsigned minSpan, maxSpan;  // columns the cell spans
        bool first;                 // the cell opens its row
    };
    const Case cases[] = {{"left", 2, 15, true},     {"stopped", 2, 2, true}, {"wrapped", 1, 1, true},
                          {"right", 2, 15, false},   {"centre", 3, 15, false}, {"12345678", 1, 1, true},
                          {"filled", 1, 1, true},    {"ok", 1, 1, true}};
    for (const Case& c : cases) {
        // Searches for ">" followed by the text, so that only the cell's text matches and not an
        // attribute or another word.
        const std::vector<std::string> cells = rowCells(page, ">" + std::string(c.text));
        ASSERT_FALSE(cells.empty()) << c.text;
        const std::string& cell = cellWith(cells, ">" + std::string(c.text));
        EXPECT_GE(colspanOf(cell), c.minSpan) << c.text << ": " << cell;
        EXPECT_LE(colspanOf(cell), c.maxSpan) << c.text << ": " << cell;
        // Compares addresses: right and centred text starts in a later cell, after the empty cells
        // before it.
        EXPECT_EQ(c.first, &cell == &cells.front()) << c.text;
        // Every row covers the whole grid: the gridlined area is a rectangle.
        EXPECT_EQ(16u, spanned(cells)) << c.text;
    }
    // Right-aligned text ends at its own cell, the last one.
    const std::vector<std::string> right = rowCells(page, ">right");
    // P is the last column, so right-aligned text can only spill leftwards and its cell closes the
    // row.
    EXPECT_EQ(&cellWith(right, ">right"), &right.back());
    // Text is not wrapped unless the style wraps it; no word is broken.
    EXPECT_EQ(std::string::npos, slurp(dir.file("spill_worksheet_1.css")).find("break-all"));
}

struct HiddenBook {
    const char* format;
    // The first sheet's page; tabs gets the entry page's list of sheets.
    std::function<std::string(testsupport::TempDir&, std::string& tabs)> convert;
};

// Hidden rows and columns show nothing and take no room: their text is in
// the page only inside markup shown as nothing; a range across a hidden
// column spans only the columns that show; a hidden sheet is listed without
// a tab and its page is still written.
TEST(ExcelHtmlWriterGridTest, HiddenRowsColumnsAndSheets) {
    // Both formats hide column B, row 2 and a second sheet, and merge A3:C3 and D1:D4.
    const HiddenBook books[] = {
        {"2007",
         [](testsupport::TempDir& dir, std::string& tabs) {
             testsupport::XlsxBuilder b;
             // Replaces the builder's workbook part to add a second sheet with state hidden.
             b.part("xl/workbook.xml",
                    "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>"
                    "<sheet name=\"Shown\" sheetId=\"1\" r:id=\"rId1\"/><sheet name=\"Secret\" sheetId=\"2\" state=\"hidden\" r:id=\"rId5\"/>"
                    "</sheets></workbook>")
                 .part("xl/_rels/workbook.xml.rels",
                       testsupport::XlsxBuilder::rels(
                           "<Relationship Id=\"rId1\" Type=\"" + testsupport::XlsxBuilder::type("worksheet") +
                           "\" Target=\"worksheets/sheet1.xml\"/><Relationship Id=\"rId5\" Type=\"" +
                           testsupport::XlsxBuilder::type("worksheet") + "\" Target=\"worksheets/sheet2.xml\"/>"))
                 .part("xl/worksheets/sheet2.xml",
                       "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData><row r=\"1\">" +
                           inline2007("A1", "secret") + "</row></sheetData></worksheet>")
                 .sheet("<cols><col min=\"2\" max=\"2\" width=\"9\" hidden=\"1\"/></cols><sheetData>"
                        "<row r=\"1\">" + inline2007("A1", "a1") + inline2007("B1", "hiddencolumn") + inline2007("C1", "c1") + "</row>"
                        "<row r=\"2\" hidden=\"1\">" + inline2007("A2", "hiddenrow") + "</row>"
                        "<row r=\"3\">" + inline2007("A3", "merged") + "</row>"
                        "<row r=\"4\">" + inline2007("A4", "a4") + inline2007("D4", "d4") + "</row></sheetData>"
                        "<mergeCells><mergeCell ref=\"A3:C3\"/><mergeCell ref=\"D1:D4\"/></mergeCells>");
             return convert2007(dir, b, "hidden", nullptr, &tabs);
         }},
        {"97-2003",
         [](testsupport::TempDir& dir, std::string& tabs) {
             BiffBuilder b;
             b.bof(0x0005);
             b.record(0x0031, Body().u16(220).u16(0).u16(8).u16(400).u16(0).u8(0).u8(0).u8(0).u8(0).str8(L"Arial"));
             // Sixteen identical style records, because the labels use XF 15.
             for (int i = 0; i < 16; ++i) b.record(0x00E0, Body().u16(0).u16(0).u16(0).u8(0x20).u8(0).u8(0).u8(0).u16(0).u16(0).u32(0).u16(0x20C0));
             const std::size_t at1 = b.size() + 4;
             b.record(0x0085, Body().u32(0).u8(0).u8(0).str8(L"Shown"));
             const std::size_t at2 = b.size() + 4;
             // Only the visibility byte differs from the first sheet record; this sheet is the
             // hidden one.
             b.record(0x0085, Body().u32(0).u8(1).u8(0).str8(L"Secret"));
             b.eof();
             b.patch32(at1, static_cast<std::uint32_t>(b.size()));
             b.bof(0x0010);
             b.record(0x007D, Body().u16(1).u16(1).u16(9 * 256).u16(15).u16(0x0001).u16(0));  // column B hidden
             b.record(0x0208, Body().u16(1).u16(0).u16(1).u16(300).u16(0).u16(0).u16(0x0120).u16(15));  // row 2 hidden
             auto label = [&b](unsigned row, unsigned col, const std::wstring& text) {
                 b.record(0x0204, Body().u16(row).u16(col).u16(15).str16(text));
             };
             label(0, 0, L"a1");
             label(0, 1, L"hiddencolumn");
             label(0, 2, L"c1");
             label(1, 0, L"hiddenrow");
             label(2, 0, L"merged");
             label(3, 0, L"a4");
             label(3, 3, L"d4");
             // Two ranges, each given as first row, last row, first column, last column, all
             // zero-based.
             b.record(0x00E5, Body().u16(2).u16(2).u16(2).u16(0).u16(2).u16(0).u16(3).u16(3).u16(3));  // A3:C3, D1:D4
             b.eof();
             b.patch32(at2, static_cast<std::uint32_t>(b.size()));
             b.bof(0x0010);
             label(0, 0, L"secret");
             b.eof();
             // Local to the lambda and declared before the reader, so it outlives the writer
             // below.
             CCompoundStorage storage;
             EXPECT_TRUE(storage.OpenStorage(dir.write("hidden.xls", b.compound()).c_str()));
             common::clearError();
             ::testing::internal::CaptureStdout();
             std::unique_ptr<reader::excel97_2003::Workbook> wb(new reader::excel97_2003::Workbook(&storage));
             ExcelHtmlWriter writer(std::unique_ptr<intermediate::common::IDocumentPackages>(new intermediate::odf::DocumentPackages(std::move(wb))),
                                    std::unique_ptr<INewFileEvent>(new Recorded), L"");
             const std::string out = dir.file("out.html");
             writer.m_options.reset(new CEngineOptions(L"/x/hidden.xls", (L"OUTPUTFILE=" + std::wstring(out.begin(), out.end())).c_str()));
             writer.__convert();
             ::testing::internal::GetCapturedStdout();
             // Read while the writer is still in scope.
             tabs = writer.SheetList();
             return slurp(dir.file("hidden_worksheet_1.html"));
         }},
    };
    for (const HiddenBook& book : books) {
        testsupport::TempDir dir;
        std::string tabs;
        const std::string page = book.convert(dir, tabs);
        ASSERT_NE(std::string::npos, page.find(">a1<")) << book.format;
        // The hidden column's cell stays in the page with class x, which the CSS shows as nothing.
        EXPECT_NE(std::string::npos, page.find("<td class=\"x\">hiddencolumn<")) << book.format;
        // The hidden row keeps its text inside a row of class x, the cell left without an end tag.
        EXPECT_NE(std::string::npos, page.find("<tr class=\"x\"><td>hiddenrow</tr>")) << book.format;
        // Hidden text appears once, only in that markup, and never in a title or another cell.
        EXPECT_EQ(1u, countOf(page, "hiddencolumn")) << book.format;
        EXPECT_EQ(1u, countOf(page, "hiddenrow")) << book.format;
        EXPECT_NE(std::string::npos, slurp(dir.file("hidden_worksheet_1.css"))
                                         .find("table.TSRO_WORKSHEET_TABLE tr.x, table.TSRO_WORKSHEET_TABLE td.x { display: none; }"))
            << book.format;
        // Three columns show: A, C and D.
        EXPECT_EQ(3u, countOf(page, "<col ")) << book.format;
        // Row 1 covers A, C and D: B1 is of class x and spanned skips it.
        EXPECT_EQ(3u, spanned(rowCells(page, ">a1<"))) << book.format;
        // A3:C3 spans only the two shown columns, A and C.
        EXPECT_NE(std::string::npos, cellWith(rowCells(page, ">merged<"), ">merged<").find(" colspan=\"2\"")) << book.format;
        // D1:D4 spans the three rows that show.
        EXPECT_NE(std::string::npos, page.find(" rowspan=\"3\"")) << book.format;
        // Visible rows open either with a style or bare; a hidden row opens with its class and is
        // not counted.
        EXPECT_EQ(3u, countOf(page, "<tr style=") + countOf(page, "<tr>")) << book.format;
        EXPECT_NE(std::string::npos, tabs.find("_1.html\">Shown</option>")) << book.format;
        // The hidden sheet is still listed, with a hidden attribute.
        EXPECT_NE(std::string::npos, tabs.find("_2.html\" hidden>Secret</option>")) << book.format;
        // The hidden sheet's page is written in full.
        EXPECT_NE(std::string::npos, slurp(dir.file("hidden_worksheet_2.html")).find(">secret<")) << book.format;
    }
}

// General alignment aligns by the value: numbers and dates (whatever their
// format spells) right, logical values and errors centred, text left; a
// style's own alignment is in its class, never an attribute of the cell.
TEST(ExcelHtmlWriterGridTest, GeneralAlignmentFollowsTheValue) {
    testsupport::XlsxBuilder b;
    // Style 1 is a spelled-out date format, style 2 an explicit centre.
    b.styles("<numFmts count=\"1\"><numFmt numFmtId=\"170\" formatCode=\"mmmm d, yyyy\"/></numFmts>"
             "<fonts count=\"1\"><font/></fonts><fills count=\"1\"><fill/></fills><borders count=\"1\"><border/></borders>"
             "<cellXfs count=\"3\"><xf/><xf numFmtId=\"170\"/><xf applyAlignment=\"1\"><alignment horizontal=\"center\"/></xf></cellXfs>")
        .sheet("<sheetData><row r=\"1\"><c r=\"A1\"><v>42</v></c><c r=\"B1\" s=\"1\"><v>40000</v></c>"
               "<c r=\"C1\" t=\"b\"><v>1</v></c><c r=\"D1\" t=\"e\"><v>#DIV/0!</v></c>" + inline2007("E1", "words") +
               "<c r=\"F1\" s=\"2\"><v>7</v></c></row></sheetData>");
    testsupport::TempDir dir;
    const std::string page = convert2007(dir, b, "align");
    const std::vector<std::string> cells = rowCells(page, ">42<");
    // A1 through F1, one cell each.
    ASSERT_EQ(6u, cells.size());
    const std::string css = slurp(dir.file("align_worksheet_1.css"));
    const struct {
        const char* text;
        const char* align;  // the text-align the cell's look declares
    } expected[] = {{">42<", "right"}, {"2009<", "right"}, {">TRUE<", "center"}, {">#DIV/0!<", "center"}, {">words<", ""}, {">7<", "center"}};
    for (const auto& e : expected) {
        const std::string& cell = cellWith(cells, e.text);
        ASSERT_FALSE(cell.empty()) << e.text;
        const std::string look = lookOf(cell, css);
        const std::size_t at = look.find("text-align:");
        // Takes the value between "text-align:" (11 characters) and the next semicolon.
        const std::string align = at == std::string::npos ? std::string() : look.substr(at + 11, look.find(';', at) - at - 11);
        EXPECT_EQ(e.align, align) << e.text << ": " << cell << " " << look;
        // One class says it all: no second class, no attribute.
        EXPECT_EQ(std::string::npos, cell.find("align=")) << cell;
        const std::size_t cls = cell.find("class=\"");
        if (cls != std::string::npos) {
            // A class attribute holding a space would carry a second class.
            EXPECT_EQ(std::string::npos, cell.substr(cls + 7, cell.find('"', cls + 7) - cls - 7).find(' ')) << cell;
        }
    }
}

// Rows keep the height the sheet gives them: wrapped text in a row of fixed
// height is cut at its foot; a row of automatic height may grow.
TEST(ExcelHtmlWriterGridTest, FixedRowsDoNotGrow) {
    testsupport::XlsxBuilder b;
    b.styles("<fonts count=\"1\"><font/></fonts><fills count=\"1\"><fill/></fills><borders count=\"1\"><border/></borders>"
             "<cellXfs count=\"2\"><xf/><xf applyAlignment=\"1\"><alignment wrapText=\"1\"/></xf></cellXfs>")
        .sheet("<sheetData><row r=\"1\" ht=\"15\" customHeight=\"1\">" + inline2007("A1", "fixed words to wrap", 1) +
               "</row><row r=\"2\" ht=\"15\">" + inline2007("A2", "growing words to wrap", 1) + "</row></sheetData>");
    testsupport::TempDir dir;
    const std::string page = convert2007(dir, b, "rows");
    // Only the fixed row's cell wraps its text in a div of class fix with a max-height, which cuts
    // the text at the row's foot.
    EXPECT_NE(std::string::npos, cellWith(rowCells(page, "fixed words"), "fixed words").find("<div class=\"fix\" style=\"max-height:19px\">"));
    // The growing row has no div, so its cell grows with the text.
    EXPECT_EQ(std::string::npos, cellWith(rowCells(page, "growing words"), "growing words").find("<div"));
    // The wrap style breaks lines at spaces and only breaks within a word that would overflow.
    EXPECT_NE(std::string::npos, slurp(dir.file("rows_worksheet_1.css")).find("white-space:normal;overflow-wrap:break-word;"));
}

TEST(ExcelHtmlWriterNamesTest, FontsFallBackToTheirKind) {
    const struct {
        const wchar_t* name;
        const char* family;
    } cases[] = {{L"Calibri", "'Calibri',Carlito,sans-serif"},
                 {L"Times New Roman", "'Times New Roman','Liberation Serif',Tinos,serif"},
                 {L"Courier New", "'Courier New','Liberation Mono',Cousine,monospace"},
                 {L"Garamond", "'Garamond',serif"},
                 {L"Lucida Sans", "'Lucida Sans',sans-serif"},
                 {L"Verdana", "'Verdana',sans-serif"},
                 {L"\uFF2D\uFF33 \u660E\u671D", "'\\FF2D \\FF33  \\660E \\671D ',serif"},
                 {L"A';}b{", "'A\\27 \\3B \\7D b\\7B ',sans-serif"},
                 {L"", "sans-serif"}};
    for (const auto& c : cases) EXPECT_EQ(c.family, ExcelHtmlWriter::FontFamily(c.name)) << c.family;
}

// A link to a place in the workbook opens that sheet's page in the sheet
// frame; a link out of it opens outside, without a hold on the page.
TEST(ExcelHtmlWriter2007Test, LinksOpenWhereTheyBelong) {
    testsupport::XlsxBuilder b;
    // A1 links to a place in the workbook, B1 to an external address through a relationship.
    b.sheet("<sheetData><row r=\"1\">" + inline2007("A1", "inside") + inline2007("B1", "outside") + "</row></sheetData>"
            "<hyperlinks><hyperlink ref=\"A1\" location=\"'First'!B2\"/><hyperlink ref=\"B1\" r:id=\"rId1\"/></hyperlinks>")
        .part("xl/worksheets/_rels/sheet1.xml.rels",
              testsupport::XlsxBuilder::rels("<Relationship Id=\"rId1\" Type=\"" + testsupport::XlsxBuilder::type("hyperlink") +
                                             "\" Target=\"https://example.com/a\" TargetMode=\"External\"/>"));
    testsupport::TempDir dir;
    const std::string page = convert2007(dir, b, "jump");
    // The internal link opens sheet First's page in the sheet frame; the cell part of the
    // reference is not in the href.
    EXPECT_NE(std::string::npos, page.find("<a href=\"jump_worksheet_1.html\" target=\"showframe\">inside</a>")) << page;
    // An external link opens a new window with rel noopener.
    EXPECT_NE(std::string::npos, page.find("<a href=\"https://example.com/a\" target=\"_blank\" rel=\"noopener\">outside</a>"));
}

}  // namespace

namespace {

// A page cut at its size limit ends with a note saying how far it goes.
TEST(ExcelHtmlWriterOutputTest, ACutPageSaysSo) {
    testsupport::TempDir dir, out;
    // 200000 rows with a 4 GiB output ceiling, so only the page size limit can cut the page.
    const Outcome o = convertWithin(dir, manyCells(200000), "long", out.path() + "/", 1ull << 32);
    ASSERT_FALSE(o.failed) << o.message;
    const std::string page = slurp(out.file("long_worksheet_1.html"));
    EXPECT_LE(page.size(), common::ConversionContext::current().pageSizeLimit());
    // &#8211; is the dash between the first and the last row shown.
    const std::size_t note = page.find("<p class=\"cut\">This sheet continues beyond what is shown here: rows 1&#8211;");
    ASSERT_NE(std::string::npos, note);
    // The total row count is written with a comma between thousands.
    EXPECT_NE(std::string::npos, page.find(" of 200,000.</p>", note));
    EXPECT_LT(note, page.find("</body>"));
    // The last row the page shows is the one the note names.
    const std::size_t last = page.rfind(">row ");
    const std::string shown = page.substr(last + 5, page.find('<', last) - last - 5);
    std::string grouped = shown;
    // One comma is enough while N stays below 1,000,000, which holds since N is at most 200000;
    // for example 12345 becomes 12,345.
    if (grouped.size() > 3) grouped.insert(grouped.size() - 3, ",");
    EXPECT_NE(std::string::npos, page.find("1&#8211;" + grouped + " of", note)) << shown;

    testsupport::TempDir small;
    EXPECT_FALSE(convertWithin(dir, manyCells(10), "short", small.path() + "/", 1ull << 32).failed);
    // A sheet that fits gets no note.
    EXPECT_EQ(std::string::npos, slurp(small.file("short_worksheet_1.html")).find("class=\"cut\""));
}

}  // namespace

namespace {

std::string convert97(testsupport::TempDir& dir, const BiffBuilder& b, const std::string& name) {
    // The storage is declared first, so it outlives the reader and the writer.
    CCompoundStorage storage;
    EXPECT_TRUE(storage.OpenStorage(dir.write(name + ".xls", b.compound()).c_str()));
    common::clearError();
    ::testing::internal::CaptureStdout();
    std::unique_ptr<reader::excel97_2003::Workbook> wb(new reader::excel97_2003::Workbook(&storage));
    ExcelHtmlWriter writer(std::unique_ptr<intermediate::common::IDocumentPackages>(new intermediate::odf::DocumentPackages(std::move(wb))),
                           std::unique_ptr<INewFileEvent>(new Recorded), L"");
    const std::string out = dir.file("out.html");
    // Pages are named <name>_worksheet_N.html, after this path's base name.
    const std::wstring source = L"/x/" + std::wstring(name.begin(), name.end()) + L".xls";
    writer.m_options.reset(new CEngineOptions(source.c_str(), (L"OUTPUTFILE=" + std::wstring(out.begin(), out.end())).c_str()));
    writer.__convert();
    ::testing::internal::GetCapturedStdout();
    EXPECT_FALSE(common::errorPending());
    return slurp(dir.file(name + "_worksheet_1.html"));
}

// The class a run of text has in a page: the span just before the text.
std::string spanClassBefore(const std::string& page, const std::string& text) {
    // "<missing>" when the text is absent; an empty string when the text does not directly follow
    // a span's opening tag.
    const std::size_t at = page.find(text);
    if (at == std::string::npos) return "<missing>";
    const std::size_t open = page.rfind("<span class=\"", at);
    if (open == std::string::npos || page.find('>', open) + 1 != at) return std::string();
    // 13 is the length of <span class=", so the substring is the class name.
    return page.substr(open + 13, page.find('"', open + 13) - open - 13);
}

std::string ruleOf(const std::string& css, const std::string& cls) {
    // From "span.<cls>{" up to, but not including, the closing brace; empty when the rule is
    // absent.
    const std::size_t at = css.find("span." + cls + "{");
    return at == std::string::npos ? std::string() : css.substr(at, css.find('}', at) - at);
}

struct RichBook {
    const char* format;
    // Returns the first page, and fills css with its style sheet.
    std::function<std::string(testsupport::TempDir&, std::string& css)> convert;
};

// Rich text keeps its runs: each run in its own font, size, weight, slant and
// colour, the text before the first run in the cell's own; in cells of both
// formats and in text boxes, whose lines stay lines.
TEST(ExcelHtmlWriterGridTest, RichTextKeepsItsRuns) {
    const RichBook books[] = {
        {"2007",
         [](testsupport::TempDir& dir, std::string& css) {
             testsupport::XlsxBuilder b;
             b.styles("<fonts count=\"1\"><font><sz val=\"11\"/><name val=\"Calibri\"/></font></fonts>"
                      "<cellXfs count=\"1\"><xf/></cellXfs>")
                 .strings("<si><r><t xml:space=\"preserve\">plain </t></r><r><rPr><b/><sz val=\"14\"/><color rgb=\"FFFF0000\"/>"
                          "<rFont val=\"Arial\"/></rPr><t>bold red</t></r><r><rPr><i/><sz val=\"11\"/><rFont val=\"Calibri\"/></rPr>"
                          "<t xml:space=\"preserve\"> italic</t></r></si><si><t>lone</t></si>")
                 .sheet("<sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B3\" t=\"s\"><v>1</v></c></row></sheetData>"
                        "<drawing r:id=\"rId1\"/>")
                 .part("xl/worksheets/_rels/sheet1.xml.rels",
                       testsupport::XlsxBuilder::rels("<Relationship Id=\"rId1\" Type=\"d\" Target=\"../drawings/drawing1.xml\"/>"))
                 .part("xl/drawings/drawing1.xml",
                       "<xdr:wsDr xmlns:xdr=\"x\" xmlns:a=\"a\"><xdr:twoCellAnchor>"
                       "<xdr:from><xdr:col>2</xdr:col><xdr:row>4</xdr:row></xdr:from><xdr:to><xdr:col>4</xdr:col><xdr:row>8</xdr:row></xdr:to>"
                       "<xdr:sp><xdr:txBody><a:p><a:r><a:rPr sz=\"1400\" b=\"1\"><a:solidFill><a:srgbClr val=\"0000FF\"/></a:solidFill>"
                       "</a:rPr><a:t>Boxed </a:t></a:r><a:r><a:rPr sz=\"1100\" i=\"1\"/><a:t>slanted</a:t></a:r></a:p>"
                       "<a:p><a:r><a:rPr sz=\"1100\"/><a:t>second line</a:t></a:r></a:p></xdr:txBody></xdr:sp></xdr:twoCellAnchor></xdr:wsDr>");
             const std::string page = convert2007(dir, b, "rich");
             css = slurp(dir.file("rich_worksheet_1.css"));
             return page;
         }},
        {"97-2003",
         [](testsupport::TempDir& dir, std::string& css) {
             BiffBuilder b;
             b.bof(0x0005);
             // Fonts 0-3 the default; 5 bold red 14 pt Arial, 6 italic 11 pt Calibri (4 does not exist).
             auto font = [&b](unsigned twips, unsigned flags, unsigned colour, unsigned weight, const wchar_t* name) {
                 // Size is in twentieths of a point: 280 is 14 pt and 220 is 11 pt. 700 is the
                 // bold weight.
                 b.record(0x0031, Body().u16(twips).u16(flags).u16(colour).u16(weight).u16(0).u8(0).u8(0).u8(0).u8(0).str8(name));
             };
             for (int i = 0; i < 4; ++i) font(220, 0, 8, 400, L"Calibri");
             font(280, 0, 10, 700, L"Arial");
             // Like the default fonts, except for flags 0x02, which the test expects as italic.
             font(220, 0x02, 8, 400, L"Calibri");
             for (int i = 0; i < 16; ++i) b.record(0x00E0, Body().u16(0).u16(0).u16(0).u8(0x20).u8(0).u8(0).u8(0).u16(0).u16(0).u32(0).u16(0x20C0));
             // One rich string: "plain " in the cell's font, then two runs.
             const std::wstring text = L"plain bold red italic";
             Body sst;
             // Two strings. The first has 8-bit characters and flag 0x08 with a run count of 2, so
             // its run list follows the characters.
             sst.u32(2).u32(2).u16(static_cast<unsigned>(text.size())).u8(0x08).u16(2);
             for (wchar_t c : text) sst.u8(static_cast<unsigned>(c));
             // Runs are pairs of first character and font: "plain " is 6 characters, so "bold red"
             // starts at 6 with font 5; "plain bold red" is 14, so " italic" starts at 14 with
             // font 6.
             sst.u16(6).u16(5).u16(14).u16(6);
             sst.str16(L"lone");
             b.record(0x00FC, sst);
             const std::size_t at = b.size() + 4;
             b.record(0x0085, Body().u32(0).u8(0).u8(0).str8(L"Rich"));
             b.eof();
             b.patch32(at, static_cast<std::uint32_t>(b.size()));
             b.bof(0x0010);
             b.record(0x00FD, Body().u16(0).u16(0).u16(15).u32(0));
             // B3 is row 2, column 1, and shows the plain second string.
             b.record(0x00FD, Body().u16(2).u16(1).u16(15).u32(1));
             b.eof();
             const std::string page = convert97(dir, b, "rich");
             css = slurp(dir.file("rich_worksheet_1.css"));
             return page;
         }},
    };
    for (const RichBook& book : books) {
        testsupport::TempDir dir;
        std::string css;
        const std::string page = book.convert(dir, css);
        // The text before the first run keeps the cell's font: no span.
        EXPECT_NE(std::string::npos, page.find(">plain <span")) << book.format;
        const std::string bold = spanClassBefore(page, "bold red</span>"), italic = spanClassBefore(page, " italic</span>");
        ASSERT_FALSE(bold.empty()) << book.format << ": " << page;
        ASSERT_FALSE(italic.empty()) << book.format;
        // The two runs must have different classes, each with its own rule.
        EXPECT_NE(bold, italic) << book.format;
        const std::string boldRule = ruleOf(css, bold), italicRule = ruleOf(css, italic);
        for (const char* d : {"font-family:'Arial',", "font-size:14pt;", "font-weight:700;", "font-style:normal;", "color:#FF0000;"})
            EXPECT_NE(std::string::npos, boldRule.find(d)) << book.format << ": " << d << " in " << boldRule;
        for (const char* d : {"font-family:'Calibri',", "font-size:11pt;", "font-weight:400;", "font-style:italic;"})
            EXPECT_NE(std::string::npos, italicRule.find(d)) << book.format << ": " << d << " in " << italicRule;
        // A plain shared string is plain text.
        EXPECT_NE(std::string::npos, page.find(">lone<")) << book.format;
    }
    // A text box: each run in its font, each paragraph a line.
    testsupport::TempDir dir;
    std::string css;
    const std::string page = books[0].convert(dir, css);
    // A paragraph's line break sits inside its last span, before </span>.
    const std::string boxed = spanClassBefore(page, "Boxed </span>"), slanted = spanClassBefore(page, "slanted<br></span>");
    const std::string second = spanClassBefore(page, "second line</span>");
    ASSERT_FALSE(boxed.empty()) << page;
    ASSERT_FALSE(second.empty()) << page;
    EXPECT_NE(std::string::npos, ruleOf(css, boxed).find("color:#0000FF;"));
    EXPECT_NE(std::string::npos, ruleOf(css, boxed).find("font-weight:700;"));
    EXPECT_NE(std::string::npos, ruleOf(css, slanted).find("font-style:italic;"));
    EXPECT_NE(std::string::npos, ruleOf(css, second).find("font-style:normal;"));
}

}  // namespace

namespace {

struct Placed {
    long top, left, height;
};

// For each <img style=", reads the first top:, left: and height: found from there, or -1 when one
// is absent.
std::vector<Placed> placedPictures(const std::string& page) {
    std::vector<Placed> out;
    for (std::size_t p = page.find("<img style=\""); p != std::string::npos; p = page.find("<img style=\"", p + 1)) {
        auto number = [&](const char* key) {
            const std::size_t at = page.find(key, p);
            // std::stol stops at the "px" that follows the number.
            return at == std::string::npos ? -1L : std::stol(page.substr(at + std::strlen(key)));
        };
        out.push_back(Placed{number("top:"), number("left:"), number("height:")});
    }
    return out;
}

// Pictures sit where their anchors say: an offset is a part of the cell it
// is in however wide that cell is, a one-cell anchor reaches as far as its
// size, a picture placed on the page goes on the cells under it.
TEST(ExcelHtmlWriterPicturesTest, PicturesSitWhereTheirAnchorsSay) {
    // Column A is 10 characters (70 pixels, in the spreadsheet as on the
    // page), column B 50 (350); rows are of the default height, 20 pixels.
    const double pixel = 9525, aPixels = 70, row = reader::common::kEmuPerRow;
    // Truncates to whole EMU, written as a decimal string.
    auto emu = [](double v) { return std::to_string(static_cast<long long>(v)); };
    // From column B plus 100 pixels, row 1, to column B plus 200 pixels, row 3. The offset is 100
    // pixels even though B is 350 wide, so left is 70 + 100 = 170, top is 20, and height is two
    // rows, 40.
    const std::string twoCell =
        "<xdr:twoCellAnchor><xdr:from><xdr:col>1</xdr:col><xdr:colOff>" + emu(100 * pixel) + "</xdr:colOff><xdr:row>1</xdr:row>"
        "<xdr:rowOff>0</xdr:rowOff></xdr:from><xdr:to><xdr:col>1</xdr:col><xdr:colOff>" + emu(200 * pixel) +
        "</xdr:colOff><xdr:row>3</xdr:row><xdr:rowOff>0</xdr:rowOff></xdr:to>" + pictureXml("rId1") + "<xdr:clientData/></xdr:twoCellAnchor>";
    // Column A, row 5, and 3 rows high: top 5 × 20 = 100, left 0, height 60.
    const std::string oneCell =
        "<xdr:oneCellAnchor><xdr:from><xdr:col>0</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>5</xdr:row><xdr:rowOff>0</xdr:rowOff>"
        "</xdr:from><xdr:ext cx=\"" + emu(140 * pixel) + "\" cy=\"" + emu(3 * row) + "\"/>" + pictureXml("rId1") +
        "<xdr:clientData/></xdr:oneCellAnchor>";
    // Placed by position: x = 120 pixels past the sheet's left edge, y = two rows, so top 40; the
    // height is two rows, 40.
    const std::string absolute = "<xdr:absoluteAnchor><xdr:pos x=\"" + emu((aPixels + 50) * pixel) + "\" y=\"" + emu(2 * row) +
                                 "\"/><xdr:ext cx=\"" + emu(100 * pixel) + "\" cy=\"" + emu(2 * row) + "\"/>" + pictureXml("rId1") +
                                 "<xdr:clientData/></xdr:absoluteAnchor>";
    testsupport::XlsxBuilder b = drawingBook(twoCell + oneCell + absolute, "<Relationship Id=\"rId1\" Type=\"" +
                                                                                 testsupport::XlsxBuilder::type("image") +
                                                                                 "\" Target=\"../media/image1.png\"/>");
    b.part("xl/media/image1.png", std::string("\x89PNG\r\n\x1A\n", 8) + std::string(100, 'p'))
        .sheet("<cols><col min=\"1\" max=\"1\" width=\"10\" customWidth=\"1\"/><col min=\"2\" max=\"2\" width=\"50\" customWidth=\"1\"/></cols>"
               "<sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c></row></sheetData><drawing r:id=\"rId1\"/>");
    testsupport::TempDir dir;
    const std::string page = convert2007(dir, b, "anchors");
    const std::vector<Placed> placed = placedPictures(page);
    ASSERT_EQ(3u, placed.size()) << page;
    const struct {
        const char* what;
        long top, left, height;
    } expected[] = {
        {"two cells, offsets in a wide column", 20, 70 + 100, 40},
        {"one cell and a size", 100, 0, 60},
        {"a place on the page", 40, 70 + 50, 40},
    };
    for (std::size_t i = 0; i < 3; ++i) {
        // A tolerance of one pixel allows for rounding the EMU values.
        EXPECT_NEAR(expected[i].top, placed[i].top, 1) << expected[i].what;
        EXPECT_NEAR(expected[i].left, placed[i].left, 1) << expected[i].what;
        EXPECT_NEAR(expected[i].height, placed[i].height, 1) << expected[i].what;
    }
}

}  // namespace

namespace {

struct FormatBook {
    const char* format;
    std::function<std::string(testsupport::TempDir&)> convert;
};

// Accounting formats keep the sign at the cell's left and the amount at its
// right; a workbook's own definition of a built-in format id is the one its
// cells show.
TEST(ExcelHtmlWriterGridTest, AccountingAndRedefinedFormats) {
    const FormatBook books[] = {
        {"2007",
         [](testsupport::TempDir& dir) {
             testsupport::XlsxBuilder b;
             // Format 44 is the built-in accounting format. The workbook redefines id 7 as EUR
             // with two decimals; C1 stays general.
             b.styles("<numFmts count=\"1\"><numFmt numFmtId=\"7\" formatCode=\"&quot;EUR&quot; #,##0.00\"/></numFmts>"
                      "<fonts count=\"1\"><font/></fonts><fills count=\"1\"><fill/></fills><borders count=\"1\"><border/></borders>"
                      "<cellXfs count=\"3\"><xf/><xf numFmtId=\"44\"/><xf numFmtId=\"7\"/></cellXfs>")
                 .sheet("<sheetData><row r=\"1\"><c r=\"A1\" s=\"1\"><v>198</v></c><c r=\"B1\" s=\"2\"><v>100</v></c>"
                        "<c r=\"C1\"><v>5</v></c></row></sheetData>");
             return convert2007(dir, b, "money");
         }},
        {"97-2003",
         [](testsupport::TempDir& dir) {
             BiffBuilder b;
             b.bof(0x0005);
             for (int i = 0; i < 5; ++i)
                 b.record(0x0031, Body().u16(200).u16(0).u16(8).u16(400).u16(0).u8(0).u8(0).u8(0).u8(0).str8(L"Arial"));
             // Redefines format id 7 in the 97-2003 book, as the 2007 styles part does.
             b.record(0x041E, Body().u16(7).str16(L"\"EUR\" #,##0.00"));
             const unsigned formats[3] = {0, 44, 7};
             // XFs 15, 16 and 17 use formats 0, 44 and 7; all earlier XFs use format 0.
             for (int i = 0; i < 18; ++i)
                 b.record(0x00E0, Body().u16(0).u16(i >= 15 ? formats[i - 15] : 0).u16(0).u8(0x20).u8(0).u8(0).u8(0).u16(0).u16(0).u32(0).u16(0x20C0));
             const std::size_t at = b.size() + 4;
             b.record(0x0085, Body().u32(0).u8(0).u8(0).str8(L"Money"));
             b.eof();
             b.patch32(at, static_cast<std::uint32_t>(b.size()));
             b.bof(0x0010);
             // A1 uses XF 16 (accounting), B1 XF 17 (the redefined 7), and C1 XF 15 (general).
             b.record(0x0203, Body().u16(0).u16(0).u16(16).f64(198));
             b.record(0x0203, Body().u16(0).u16(1).u16(17).f64(100));
             b.record(0x0203, Body().u16(0).u16(2).u16(15).f64(5));
             b.eof();
             return convert97(dir, b, "money");
         }},
    };
    for (const FormatBook& book : books) {
        testsupport::TempDir dir;
        const std::string page = book.convert(dir);
        // The row is found by the EUR text in B1 and must hold exactly three cells.
        const std::vector<std::string> cells = rowCells(page, "EUR");
        ASSERT_EQ(3u, cells.size()) << book.format << ": " << page;
        // The currency sign sits in a span of class fl at the cell's left; the amount follows with
        // a trailing space from the format.
        EXPECT_NE(std::string::npos, cells[0].find("><span class=\"fl\"> $</span>198.00 </td>")) << book.format << ": " << cells[0];
        EXPECT_NE(std::string::npos, cells[1].find(">EUR 100.00</td>")) << book.format << ": " << cells[1];
        EXPECT_NE(std::string::npos, cells[2].find(">5</td>")) << book.format;
        // The built-in meaning of format 7 must not show anywhere.
        EXPECT_EQ(std::string::npos, page.find("$100")) << book.format;
    }
}

}  // namespace
