// What sheet pages tell those who cannot see them, and pages of empty sheets.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Common/ExceptionContainer.h"
#include "Common/FileSystem.h"
#include "Output/excel/ExcelHtmlWriter.h"
#include "Reader/Excel/2007/Workbook.h"
#include "Reader/Excel/2007/XlsxBuilder.h"
#include "TrDispatcher/EngineOptions.h"
#include "TrDispatcher/OfficeParams.h"
#include "support/TempDir.h"

namespace {

using testsupport::XlsxBuilder;

using testsupport::slurp;

// Tests that the HTML pages ExcelHtmlWriter writes for worksheets carry what screen readers need:
// the page language, the title, alt text for pictures and charts, and hidden tables of chart data.
// They also test how empty sheets are written. Each test builds an .xlsx package in memory through
// book() or chartBook(), then converts it with Converted into a temporary directory. It then reads
// the written worksheet pages and style sheets back and counts substrings in them. Converted does
// the whole conversion in its constructor, so every output file exists once the object is built.
struct Recorded : INewFileEvent {
    std::vector<std::wstring> files;
    void __OnNewFile(const std::wstring& path) override { files.push_back(path); }
};

// A workbook of the given sheets (name, worksheet body), its parts added.
XlsxBuilder book(const std::vector<std::pair<std::string, std::string>>& sheets) {
    XlsxBuilder b;
    std::string list, rels;
    for (std::size_t i = 0; i < sheets.size(); ++i) {
        // Sheet numbers start at 1, so with two sheets n is "1" then "2". That gives
        // rId1/sheet1.xml and rId2/sheet2.xml, and the r:id in workbook.xml matches its
        // relationship target.
        const std::string n = std::to_string(i + 1);
        list += "<sheet name=\"" + sheets[i].first + "\" sheetId=\"" + n + "\" r:id=\"rId" + n + "\"/>";
        rels += "<Relationship Id=\"rId" + n + "\" Type=\"" + XlsxBuilder::type("worksheet") + "\" Target=\"worksheets/sheet" + n + ".xml\"/>";
        b.part("xl/worksheets/sheet" + n + ".xml",
               "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
               "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">" + sheets[i].second + "</worksheet>");
    }
    // The workbook part and its relationships are added after the loop because they need the full
    // sheet list and relationship list.
    b.part("xl/workbook.xml",
           "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
           "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>" + list + "</sheets></workbook>");
    b.part("xl/_rels/workbook.xml.rels", XlsxBuilder::rels(rels));
    return b;
}

struct Converted {
    // Declared first so the directory exists before the constructor body writes the package into
    // it; it also owns every file the checks read later.
    testsupport::TempDir dir;
    std::vector<std::wstring> files;
    // The writer's sheet list markup; EmptySheets counts its <option entries to see which sheets
    // got a tab.
    std::string tabs;
    std::string name;

    // Clears the shared error state and captures stdout so the writer's console output stays out
    // of the test log.
    Converted(const XlsxBuilder& b, const std::string& stem) : name(stem) {
        const std::string path = dir.write(stem + ".xlsx", b.build());
        common::clearError();
        ::testing::internal::CaptureStdout();
        // The workbook path is widened one char at a time.
        std::unique_ptr<intermediate::common::IDocumentPackages> workbook(new reader::excel2007::Workbook(std::wstring(path.begin(), path.end())));
        // A raw pointer is kept because ownership passes to the writer. The writer lives until the
        // end of this constructor, so reading events->files below is still valid.
        Recorded* events = new Recorded;
        ExcelHtmlWriter writer(std::move(workbook), std::unique_ptr<INewFileEvent>(events), L"");
        const std::string out = dir.file("index.html");
        // Only the stem of this source name is shared with the package written to dir; the
        // directory part is /x/.
        const std::wstring source = L"/x/" + std::wstring(stem.begin(), stem.end()) + L".xlsx";
        // Options are set directly on the writer before __convert. OUTPUTFILE names index.html in
        // dir, and the pages and style sheets checked below are read from that same directory.
        writer.m_options.reset(new CEngineOptions(source.c_str(), (L"OUTPUTFILE=" + std::wstring(out.begin(), out.end())).c_str()));
        writer.__convert();
        ::testing::internal::GetCapturedStdout();
        files = events->files;
        tabs = writer.SheetList();
    }
    // Pages are numbered from 1 in workbook order. Stem "charts" and k = 1 give
    // charts_worksheet_1.html.
    std::string page(unsigned k) const { return slurp(dir.file(name + "_worksheet_" + std::to_string(k) + ".html")); }
    bool exists(const std::string& file) const { return FileSystem::fileExists(FileSystem::stringToWstring(dir.file(file))); }
};

std::size_t countOf(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    // The next search starts at p + 1, so overlapping matches count: "aaa" holds "aa" twice.
    for (std::size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
    return n;
}

// One numeric cell in A1, so a sheet built with it has content.
const char* const kCell = "<sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c></row></sheetData>";

// Wraps the given elements in a core-properties part with the Dublin Core namespace, so dc:title
// and dc:language are recognised.
std::string core(const std::string& inner) {
    return "<cp:coreProperties xmlns:cp=\"c\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">" + inner + "</cp:coreProperties>";
}

// A page says its language when the workbook does, and is called by the
// workbook's title (else its file's name) and its sheet's name.
TEST(ExcelPageAccess, LanguageAndTitles) {
    // Each case gives the core properties, the file stem, the expected opening html tag and the
    // expected title element.
    const struct {
        std::string properties, stem;
        const char* html;
        const char* title;
    } cases[] = {
        {core("<dc:title>Budget &amp; plan</dc:title><dc:language>de-DE</dc:language>"), "b", "<html lang=\"de-DE\">",
         "<title>Budget &amp; plan - Costs &lt;2&gt;</title>"},
        {core("<dc:language>en</dc:language>"), "plain", "<html lang=\"en\">", "<title>plain - Costs &lt;2&gt;</title>"},
        // No language, or none that is a language tag: the page claims none.
        {core(""), "none", "<html>", "<title>none - Costs &lt;2&gt;</title>"},
        {core("<dc:language>\"&gt;&lt;script&gt;</dc:language>"), "odd", "<html>", "<title>odd - Costs &lt;2&gt;</title>"},
    };
    for (const auto& c : cases) {
        // The sheet name is escaped in the XML, so the sheet is named "Costs <2>" and must be
        // escaped again in the title.
        XlsxBuilder b = book({{"Costs &lt;2&gt;", kCell}});
        b.part("docProps/core.xml", c.properties);
        const Converted out(b, c.stem);
        const std::string page = out.page(1);
        EXPECT_NE(std::string::npos, page.find(c.html)) << c.stem;
        // Exactly one <html guards against the language being written as a second tag.
        EXPECT_EQ(1u, countOf(page, "<html")) << c.stem;
        EXPECT_NE(std::string::npos, page.find(c.title)) << c.stem << page.substr(0, 600);
        EXPECT_EQ(1u, countOf(page, "<title>")) << c.stem;
        // The last case's language holds escaped script markup. No "<script" on the page shows it
        // was neither accepted as a tag nor written unescaped.
        EXPECT_EQ(std::string::npos, page.find("<script")) << c.stem;
    }
}

// A bar chart "Sales <2024>" of one series "East & West" over Q1 and Q2,
// drawn twice on a sheet whose cells are given.
// Without labels the series has neither name nor categories.
XlsxBuilder chartBook(const std::string& cells, bool labels = true) {
    // Series name plus categories Q1 and Q2; left out entirely when labels is false.
    const std::string named =
        "<c:tx><c:strRef><c:strCache><c:pt idx=\"0\"><c:v>East &amp; West</c:v>"
        "</c:pt></c:strCache></c:strRef></c:tx><c:cat><c:strRef><c:strCache><c:pt idx=\"0\"><c:v>Q1</c:v></c:pt><c:pt idx=\"1\"><c:v>Q2</c:v>"
        "</c:pt></c:strCache></c:strRef></c:cat>";
    // Values 3.5 and -4, one per category, under the escaped title.
    const std::string chart =
        "<c:chartSpace xmlns:c=\"c\" xmlns:a=\"a\"><c:chart><c:title><c:tx><c:rich><a:p><a:r><a:t>Sales &lt;2024&gt;</a:t></a:r></a:p>"
        "</c:rich></c:tx></c:title><c:plotArea><c:barChart><c:ser>" + (labels ? named : std::string()) + "<c:val><c:numRef><c:numCache><c:pt idx=\"0\"><c:v>3.5</c:v></c:pt><c:pt idx=\"1\"><c:v>-4</c:v>"
        "</c:pt></c:numCache></c:numRef></c:val></c:ser></c:barChart></c:plotArea></c:chart></c:chartSpace>";
    // The same chart twice: its data is on the page once, for both pictures.
    const std::string anchor =
        "<xdr:twoCellAnchor><xdr:from><xdr:col>1</xdr:col><xdr:row>1</xdr:row></xdr:from><xdr:to><xdr:col>8</xdr:col><xdr:row>16</xdr:row>"
        "</xdr:to><xdr:graphicFrame><a:graphic><a:graphicData><c:chart xmlns:c=\"c\" r:id=\"rId1\"/></a:graphicData></a:graphic>"
        "</xdr:graphicFrame></xdr:twoCellAnchor>";
    // The sheet's drawing element points through rId1 to the drawing, which points through its own
    // rId1 to the chart.
    XlsxBuilder b = book({{"S", cells + "<drawing r:id=\"rId1\"/>"}});
    b.part("xl/worksheets/_rels/sheet1.xml.rels",
           XlsxBuilder::rels("<Relationship Id=\"rId1\" Type=\"d\" Target=\"../drawings/drawing1.xml\"/>"))
        .part("xl/drawings/drawing1.xml",
              "<xdr:wsDr xmlns:xdr=\"x\" xmlns:a=\"a\" xmlns:r=\"r\">" + anchor + anchor + "</xdr:wsDr>")
        .part("xl/drawings/_rels/drawing1.xml.rels",
              XlsxBuilder::rels("<Relationship Id=\"rId1\" Type=\"c\" Target=\"../charts/chart1.xml\"/>"))
        .part("xl/charts/chart1.xml", chart);
    return b;
}

// A chart's picture is described by its title and kind and by a table of
// its data that screen readers find and eyes do not.
TEST(ExcelPageAccess, ChartsCarryTheirDataAsAHiddenTable) {
    const XlsxBuilder b = chartBook(kCell);
    const Converted out(b, "charts");
    const std::string page = out.page(1);
    // Both anchors show the same chart, so both pictures share alt text and describe themselves by
    // the one id tsro-chart-0.
    EXPECT_EQ(2u, countOf(page, "alt=\"Sales &lt;2024&gt; (bar chart)\" aria-describedby=\"tsro-chart-0\"")) << page;
    EXPECT_EQ(1u, countOf(page, "id=\"tsro-chart-0\""));
    EXPECT_EQ(1u, countOf(page, "<table class=\"tsro-sr\""));
    const std::size_t at = page.find("<table class=\"tsro-sr\" id=\"tsro-chart-0\">");
    ASSERT_NE(std::string::npos, at);
    // Cuts the table out so the row checks cannot match text elsewhere on the page.
    const std::string table = page.substr(at, page.find("</table>", at) - at);
    for (const char* part : {"<caption>Sales &lt;2024&gt;</caption>", "<th scope=\"col\">East &amp; West</th>",
                             "<tr><th scope=\"row\">Q1</th><td>3.5</td></tr>", "<tr><th scope=\"row\">Q2</th><td>-4</td></tr>"})
        EXPECT_NE(std::string::npos, table.find(part)) << part;
    // Out of sight, yet not out of reach: no display:none.
    const std::string css = slurp(out.dir.file("charts_worksheet_1.css"));
    // The table is shrunk to one pixel and taken out of the flow, which keeps it in the
    // accessibility tree.
    EXPECT_NE(std::string::npos, css.find(".tsro-sr{position:absolute!important;width:1px;height:1px;"));
    EXPECT_EQ(std::string::npos, css.find("tsro-sr{display:none"));
}

// A chart whose labels are all cells of the page needs no hidden copy of its
// data: the cells are there for screen readers already.
TEST(ExcelPageAccess, ChartsOfTheCellsOnThePageAreNotRepeated) {
    // Builds a row of two inline-string cells in columns A and B.
    auto row = [](int r, const std::string& a, const std::string& b) {
        return "<row r=\"" + std::to_string(r) + "\"><c r=\"A" + std::to_string(r) + "\" t=\"inlineStr\"><is><t>" + a +
               "</t></is></c><c r=\"B" + std::to_string(r) + "\" t=\"inlineStr\"><is><t>" + b + "</t></is></c></row>";
    };
    // Each case says whether the chart has labels and whether a hidden table is still expected.
    const struct {
        const char* what;
        std::string cells;
        bool labels, table;
    } cases[] = {
        {"all labels", "<sheetData>" + row(1, "", "East &amp; West") + row(2, "Q1", "3.5") + row(3, " Q2 ", "-4") + "</sheetData>", true, false},
        {"a category missing", "<sheetData>" + row(1, "", "East &amp; West") + row(2, "Q1", "3.5") + "</sheetData>", true, true},
        {"no labels on the page", kCell, true, true},
        // A chart without labels is its values: cells showing them are its data.
        {"every value", "<sheetData>" + row(1, "3.5", "x") + row(2, "y", "-4") + "</sheetData>", false, false},
        {"a value missing", "<sheetData>" + row(1, "3.5", "x") + row(2, "y", "-4.5") + "</sheetData>", false, true},
    };
    for (const auto& c : cases) {
        const Converted out(chartBook(c.cells, c.labels), "cells");
        const std::string page = out.page(1);
        // With a table, both pictures point to it and give two aria-describedby attributes;
        // without one there are none.
        EXPECT_EQ(c.table ? 1u : 0u, countOf(page, "<table class=\"tsro-sr\"")) << c.what;
        EXPECT_EQ(c.table ? 2u : 0u, countOf(page, "aria-describedby=")) << c.what;
        // Alt text does not depend on the table; both pictures always keep it.
        EXPECT_EQ(2u, countOf(page, "alt=\"Sales &lt;2024&gt; (bar chart)\"")) << c.what;
    }
}

// A picture's alternative text is its description, else its title, else its
// name; never markup.
TEST(ExcelPageAccess, PicturesTakeTheirDescriptions) {
    // Builds one picture anchored at column col with cNvPr id col; every picture embeds the same
    // image through rId1.
    auto picture = [](unsigned col, const std::string& properties) {
        const std::string c = std::to_string(col);
        return "<xdr:twoCellAnchor><xdr:from><xdr:col>" + c + "</xdr:col><xdr:row>1</xdr:row></xdr:from><xdr:to><xdr:col>" + c +
               "</xdr:col><xdr:row>3</xdr:row></xdr:to><xdr:pic><xdr:nvPicPr><xdr:cNvPr id=\"" + c + "\" " + properties +
               "/></xdr:nvPicPr><xdr:blipFill><a:blip r:embed=\"rId1\"/></xdr:blipFill></xdr:pic><xdr:clientData/></xdr:twoCellAnchor>";
    };
    XlsxBuilder b = book({{"S", std::string(kCell) + "<drawing r:id=\"rId1\"/>"}});
    b.part("xl/worksheets/_rels/sheet1.xml.rels",
           XlsxBuilder::rels("<Relationship Id=\"rId1\" Type=\"" + XlsxBuilder::type("drawing") + "\" Target=\"../drawings/drawing1.xml\"/>"))
        .part("xl/drawings/drawing1.xml",
              "<xdr:wsDr xmlns:xdr=\"http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing\" "
              "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
              "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">" +
                  picture(1, "name=\"Picture 1\" descr=\"Company logo &lt;b&gt;&quot;\"") + picture(3, "name=\"Picture 2\" title=\"Map\"") +
                  picture(5, "name=\"Picture 3\"") + picture(7, "name=\" \" descr=\"\"") + "</xdr:wsDr>")
        .part("xl/drawings/_rels/drawing1.xml.rels",
              XlsxBuilder::rels("<Relationship Id=\"rId1\" Type=\"" + XlsxBuilder::type("image") + "\" Target=\"../media/image1.png\"/>"))
        .part("xl/media/image1.png", std::string("\x89PNG\r\n\x1A\n", 8) + std::string(64, 'p'));
    const Converted out(b, "pics");
    const std::string page = out.page(1);
    // Four pictures give four images, so none is dropped for lacking text.
    EXPECT_EQ(4u, countOf(page, "<img "));
    // The blank name yields alt="", and the escaped description stays escaped.
    for (const char* alt : {"alt=\"Company logo &lt;b&gt;&quot;\"", "alt=\"Map\"", "alt=\"Picture 3\"", "alt=\"\""})
        EXPECT_EQ(1u, countOf(page, alt)) << alt;
}

// A workbook of empty sheets shows each as an empty grid with its tab; where
// other sheets have content, an empty one is left out and its page links no
// style sheet, for none is written.
TEST(ExcelPageAccess, EmptySheets) {
    {
        // Sheet One has no sheetData at all and Two has an empty one; both count as empty.
        const Converted out(book({{"One", ""}, {"Two", "<sheetData/>"}}), "blank");
        // With no sheet holding content, both still get a tab.
        EXPECT_EQ(2u, countOf(out.tabs, "<option ")) << out.tabs;
        for (unsigned k = 1; k <= 2; ++k) {
            const std::string page = out.page(k);
            const std::string css = "blank_worksheet_" + std::to_string(k) + ".css";
            EXPECT_NE(std::string::npos, page.find("<table ")) << k;
            // The grid is a table with at least one non-breaking-space cell.
            EXPECT_NE(std::string::npos, page.find("<td>&nbsp;</td>")) << k;
            EXPECT_NE(std::string::npos, page.find("href=\"" + css + "\"")) << k;
            EXPECT_TRUE(out.exists(css)) << k;
        }
    }
    {
        // Here one sheet has content, so the empty one should be treated differently.
        const Converted out(book({{"Data", kCell}, {"Empty", ""}}), "mixed");
        // Only the sheet with data gets a tab.
        EXPECT_EQ(1u, countOf(out.tabs, "<option ")) << out.tabs;
        const std::string empty = out.page(2);
        // The empty sheet's page is still written, though no tab leads to it.
        ASSERT_FALSE(empty.empty());
        EXPECT_EQ(std::string::npos, empty.find("<link")) << empty;
        // No style sheet is written for the empty page, matching the missing link above.
        EXPECT_FALSE(out.exists("mixed_worksheet_2.css"));
        EXPECT_TRUE(out.exists("mixed_worksheet_1.css"));
        EXPECT_NE(std::string::npos, out.page(1).find("href=\"mixed_worksheet_1.css\""));
    }
}

}  // namespace
