#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "Common/CompoundStorage.h"
#include "Common/ExceptionContainer.h"
#include "Common/FileSystem.h"
#include "Intermediate/src/odf/DocumentPackages.h"
#include "Output/excel/ExcelHtmlWriter.h"
#include "Reader/Excel/2007/Workbook.h"
#include "Reader/Excel/2007/XlsxBuilder.h"
#include "Reader/Excel/97_2003/Workbook.h"
#include "support/BiffBuilder.h"
#include "support/CfbBuilder.h"
#include "support/PropertySetBuilder.h"
#include "support/TempDir.h"

namespace {

using testsupport::BiffBuilder;
typedef BiffBuilder::Body Body;

std::string slurp(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

struct Recorded : INewFileEvent {
    std::vector<std::wstring> files;
    void __OnNewFile(const std::wstring& path) override { files.push_back(path); }
};

// A hostile little workbook: markup in names and cells, a script link, a
// merged range, a gap of rows, a rotated cell and a link to another sheet.
class ExcelHtmlWriterTest : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    std::string page, css;
    std::vector<std::wstring> files;

    void SetUp() override {
        common::clearError();
        BiffBuilder b;
        b.bof(0x0005);
        for (int i = 0; i < 5; ++i)
            b.record(0x0031, Body().u16(200).u16(0).u16(8).u16(400).u16(0).u8(0).u8(0).u8(0).u8(0).str8(L"Arial\";}body{x"));
        for (int i = 0; i < 7; ++i)  // XF 6 rotates: 255 stacked
            b.record(0x00E0, Body().u16(0).u16(0).u16(0).u8(0x20).u8(i == 6 ? 255 : 0).u8(0).u8(0).u16(i == 5 ? 0x1111 : 0).u16(0).u32(0).u16(0x20C0));
        b.record(0x00FC, Body().u32(1).u32(1).str16(L"<script>alert(1)</script>"));
        const std::size_t at1 = b.size() + 4;
        b.record(0x0085, Body().u32(0).u8(0).u8(0).str8(L"<b>Sheet&1</b>"));
        const std::size_t at2 = b.size() + 4;
        b.record(0x0085, Body().u32(0).u8(0).u8(0).str8(L"Sheet2"));
        b.eof();
        b.patch32(at1, static_cast<std::uint32_t>(b.size()));
        b.bof(0x0010);
        b.record(0x00FD, Body().u16(0).u16(0).u16(5).u32(0));                      // A1: shared string, XF 5
        b.record(0x0204, Body().u16(1).u16(1).u16(5).str16(L"merged"));            // B2
        b.record(0x0204, Body().u16(1).u16(3).u16(6).str16(L"a b"));               // D2 stacked
        b.record(0x0204, Body().u16(5).u16(0).u16(0).str16(L"far"));               // A6
        b.record(0x0204, Body().u16(5).u16(1).u16(0).str16(L"evil"));              // B6: javascript link
        b.record(0x0204, Body().u16(5).u16(2).u16(0).str16(L"jump"));              // C6: to Sheet2
        b.record(0x00E5, Body().u16(1).u16(1).u16(2).u16(1).u16(2));               // B2:C3
        auto link = [&b](unsigned row, unsigned col, const std::wstring& url) {
            Body l;
            l.u16(row).u16(row).u16(col).u16(col).raw(BiffBuilder::Bytes(20, 0)).u32(0x17);
            l.u32(1).u16(0).raw(BiffBuilder::Bytes(20, 0));
            for (wchar_t c : url) l.u16(static_cast<unsigned>(c));
            l.u16(0);
            b.record(0x01B8, l);
        };
        link(5, 1, L"  JavaScript:alert(document.cookie)");
        link(5, 2, L"Sheet2!A1");
        b.eof();
        b.patch32(at2, static_cast<std::uint32_t>(b.size()));
        b.bof(0x0010);
        b.eof();

        CCompoundStorage storage;
        ASSERT_TRUE(storage.OpenStorage(dir.write("evil.xls", b.compound()).c_str()));
        ::testing::internal::CaptureStdout();
        std::unique_ptr<reader::excel97_2003::Workbook> wb(new reader::excel97_2003::Workbook(&storage));
        ASSERT_TRUE(wb->IsValid());
        std::unique_ptr<intermediate::common::IDocumentPackages> package(new intermediate::odf::DocumentPackages(std::move(wb)));
        Recorded* events = new Recorded;
        ExcelHtmlWriter writer(std::move(package), std::unique_ptr<INewFileEvent>(events), L"");
        const std::string out = dir.file("out.html");
        writer.m_options.reset(new CEngineOptions(L"/x/evil.xls", (L"OUTPUTFILE=" + std::wstring(out.begin(), out.end()) + L"#SPREADSHEETHEADINGS=Yes#").c_str()));
        writer.__convert();
        ::testing::internal::GetCapturedStdout();
        files = events->files;
        page = slurp(dir.file("evil_worksheet_1.html"));
        css = slurp(dir.file("evil_worksheet_1.css"));
    }
};

TEST_F(ExcelHtmlWriterTest, DocumentTextNeverBecomesMarkup) {
    ASSERT_FALSE(page.empty());
    EXPECT_EQ(std::string::npos, page.find("<script>"));
    EXPECT_NE(std::string::npos, page.find("&lt;script&gt;alert(1)&lt;/script&gt;"));
    EXPECT_EQ(std::string::npos, page.find("javascript:"));
    EXPECT_EQ(std::string::npos, page.find("JavaScript:"));
    EXPECT_NE(std::string::npos, page.find(">evil</td>"));  // the link became plain text
    EXPECT_NE(std::string::npos, page.find("<a href=\"evil_worksheet_2.html\"  target=\"showframe\">jump</a>"));
    // The font name cannot close its declaration or the rule.
    EXPECT_EQ(std::string::npos, css.find("}body{"));
    EXPECT_EQ(std::string::npos, css.find("\";"));
}

TEST_F(ExcelHtmlWriterTest, TableLayout) {
    EXPECT_NE(std::string::npos, page.find(" rowspan=\"2\" colspan=\"2\""));
    // The cells the range covers are not written: row 3 has A3 and D3 only.
    const std::size_t row3 = page.find("<td class=\"HEADING\">3</td>");
    ASSERT_NE(std::string::npos, row3);
    const std::string third = page.substr(row3, page.find("</tr>", row3) - row3);
    EXPECT_EQ(2u, static_cast<std::size_t>(std::count(third.begin(), third.end(), '\n')) - 1);
    // Rows 3 and 4 are missing: two filler rows.
    std::size_t fillers = 0;
    for (std::size_t p = page.find("<tr>\n<td class=\"cstlNone\">&nbsp;</td>\n</tr>"); p != std::string::npos;
         p = page.find("<tr>\n<td class=\"cstlNone\">&nbsp;</td>\n</tr>", p + 1))
        ++fillers;
    EXPECT_EQ(2u, fillers);
    EXPECT_NE(std::string::npos, page.find("<div class=\"vertical_text\">a<br><br>b</div>"));
    EXPECT_NE(std::string::npos, page.find("class=\"cstl05\""));
    EXPECT_NE(std::string::npos, css.find("table.TSRO_WORKSHEET_TABLE td.cstl05{ border-top-style:solid;"));
    // Column headings name the columns as the spreadsheet does.
    EXPECT_NE(std::string::npos, page.find("<td class=\"HEADING\">A</td>\n<td class=\"HEADING\">B</td>"));
}

TEST_F(ExcelHtmlWriterTest, EntryPageAndAnnouncedFiles) {
    // The sheet name is escaped in the entry list; the empty second sheet is not listed.
    EXPECT_FALSE(files.empty());
    const std::wstring first = files.front();
    EXPECT_NE(std::wstring::npos, first.find(L"evil_worksheet_1.html"));
    for (const std::wstring& f : files) EXPECT_EQ(std::wstring::npos, f.find(L"worksheet_2")) << std::string(f.begin(), f.end());
}

TEST(ExcelHtmlWriterNamesTest, ColumnsLinksAndFileNames) {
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
        EXPECT_EQ(c.allowed, ExcelHtmlWriter::SafeLink(c.link, href)) << std::wstring(c.link).size();
        if (c.allowed) {
            EXPECT_EQ(c.href, href);
        }
    }
    EXPECT_EQ(L"___etc_passwd", ExcelHtmlWriter::SafeFileName(L"../etc/passwd"));
    EXPECT_EQ(L"Sheet_1", ExcelHtmlWriter::SafeFileName(L"Sheet 1"));
}

}  // namespace

namespace {

// Writes the 2007 workbook the builder makes as "<name>.xlsx" into dir and
// returns the text of its first sheet page; the files announced go to files.
std::string convert2007(testsupport::TempDir& dir, const testsupport::XlsxBuilder& b, const std::string& name,
                        std::vector<std::wstring>* files = nullptr) {
    const std::string path = dir.write(name + ".xlsx", b.build());
    common::clearError();
    ::testing::internal::CaptureStdout();
    std::unique_ptr<intermediate::common::IDocumentPackages> book(
        new reader::excel2007::Workbook(std::wstring(path.begin(), path.end())));
    EXPECT_FALSE(common::errorPending());
    Recorded* events = new Recorded;
    ExcelHtmlWriter writer(std::move(book), std::unique_ptr<INewFileEvent>(events), L"");
    const std::string out = dir.file("out.html");
    const std::wstring source = L"/x/" + std::wstring(name.begin(), name.end()) + L".xlsx";
    writer.m_options.reset(new CEngineOptions(source.c_str(), (L"OUTPUTFILE=" + std::wstring(out.begin(), out.end())).c_str()));
    writer.__convert();
    ::testing::internal::GetCapturedStdout();
    EXPECT_FALSE(common::errorPending());
    if (files != nullptr) *files = events->files;
    return slurp(dir.file(name + "_worksheet_1.html"));
}

// A 2007 sheet wider than any 97-2003 one: ranges far right still merge.
TEST(ExcelHtmlWriter2007Test, RangesBeyondOldSheetWidthMerge) {
    testsupport::TempDir dir;
    testsupport::XlsxBuilder b;
    b.sheet("<sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"KO1\"><v>2</v></c><c r=\"KP1\"><v>3</v></c></row>"
            "<row r=\"2\"><c r=\"KO2\"><v>4</v></c><c r=\"KQ2\"><v>5</v></c></row></sheetData>"
            "<mergeCells count=\"2\"><mergeCell ref=\"KO1:KP2\"/><mergeCell ref=\"A1:A2\"/></mergeCells>");
    const std::string page = convert2007(dir, b, "wide");
    EXPECT_NE(std::string::npos, page.find(" rowspan=\"2\" colspan=\"2\""));
    EXPECT_NE(std::string::npos, page.find(" rowspan=\"2\""));
    // The covered cells' values are not written; the one beside the range is.
    EXPECT_EQ(std::string::npos, page.find(">3<"));
    EXPECT_EQ(std::string::npos, page.find(">4<"));
    EXPECT_NE(std::string::npos, page.find(">5<"));
}

// A number format's colour section colours the value; text stays as it is.
TEST(ExcelHtmlWriter2007Test, NumberFormatColours) {
    testsupport::TempDir dir;
    testsupport::XlsxBuilder b;
    b.styles("<numFmts count=\"1\"><numFmt numFmtId=\"170\" formatCode=\"#,##0.00_);[Red]\\(#,##0.00\\)\"/></numFmts>"
             "<fonts count=\"1\"><font/></fonts><fills count=\"1\"><fill/></fills><borders count=\"1\"><border/></borders>"
             "<cellXfs count=\"2\"><xf numFmtId=\"0\"/><xf numFmtId=\"170\"/></cellXfs>")
        .sheet("<sheetData><row r=\"1\"><c r=\"A1\" s=\"1\"><v>-125.5</v></c><c r=\"B1\" s=\"1\"><v>7</v></c>"
               "<c r=\"C1\" s=\"1\" t=\"str\"><v>text</v></c></row></sheetData>");
    const std::string page = convert2007(dir, b, "red");
    EXPECT_NE(std::string::npos, page.find("class=\"cstl01\" style=\"color:#FF0000\" align=\"right\">(125.50)</td>"));
    EXPECT_NE(std::string::npos, page.find("class=\"cstl01\" align=\"right\">7.00 </td>"));
    std::size_t colours = 0;
    for (std::size_t p = page.find("color:#"); p != std::string::npos; p = page.find("color:#", p + 1)) ++colours;
    EXPECT_EQ(1u, colours);
}

// Charts: a sheet with only a chart is listed; a chart that cannot be drawn
// is left out; the title never becomes markup.
TEST(ExcelHtmlWriter2007Test, ChartsArePicturesBesideTheGrid) {
    testsupport::TempDir dir;
    const std::string series =
        "<c:ser><c:val><c:numRef><c:numCache><c:pt><c:v>3</c:v></c:pt><c:pt><c:v>4</c:v></c:pt></c:numCache></c:numRef></c:val></c:ser>";
    auto chart = [&](const std::string& kind, const std::string& title) {
        return "<c:chartSpace xmlns:c=\"c\" xmlns:a=\"a\"><c:chart><c:title><c:tx><c:rich><a:p><a:r><a:t>" + title +
               "</a:t></a:r></a:p></c:rich></c:tx></c:title><c:plotArea>" + kind + "</c:plotArea></c:chart></c:chartSpace>";
    };
    auto anchor = [](const std::string& id, int col) {
        return "<xdr:twoCellAnchor><xdr:from><xdr:col>" + std::to_string(col) + "</xdr:col><xdr:row>1</xdr:row></xdr:from>"
               "<xdr:to><xdr:col>" + std::to_string(col + 4) + "</xdr:col><xdr:row>11</xdr:row></xdr:to><xdr:graphicFrame><a:graphic>"
               "<a:graphicData><c:chart xmlns:c=\"c\" r:id=\"" + id + "\"/></a:graphicData></a:graphic></xdr:graphicFrame></xdr:twoCellAnchor>";
    };
    testsupport::XlsxBuilder b;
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
    EXPECT_NE(std::string::npos, page.find("src=\"charts_worksheet_1-CHART-0.png\" alt=\"&lt;b&gt;Sales&quot; &amp; more\""));
    EXPECT_EQ(std::string::npos, page.find("CHART-1"));
    // 80-pixel default columns and 15-pixel rows: one column and one row in, ten rows high.
    EXPECT_NE(std::string::npos, page.find("top:15px; left:80px; height:150px;"));
    EXPECT_TRUE(FileSystem::fileExists(FileSystem::stringToWstring(dir.file("charts_worksheet_1-CHART-0.png"))));
    EXPECT_FALSE(FileSystem::fileExists(FileSystem::stringToWstring(dir.file("charts_worksheet_1-CHART-1.png"))));
    // A sheet with only a chart is written in full: its style sheet too.
    const std::wstring css = FileSystem::stringToWstring(dir.file("charts_worksheet_1.css"));
    EXPECT_NE(files.end(), std::find(files.begin(), files.end(), css));
}

}  // namespace

namespace {

std::string headOf(const std::string& page) {
    const std::size_t end = page.find("</head>");
    return end == std::string::npos ? page : page.substr(0, end);
}

TEST_F(ExcelHtmlWriterTest, NoPropertiesNoPlaceholdersAndTheFileNameAsTitle) {
    const std::string head = headOf(page);
    EXPECT_NE(std::string::npos, head.find("<title>evil</title>"));
    EXPECT_EQ(std::string::npos, head.find("_the_"));
    for (const char* name : {"\"Creator\"", "\"InitialCreator\"", "\"CreationDate\"", "\"ModifiedDate\"", "\"Title\""})
        EXPECT_EQ(std::string::npos, head.find(name)) << name;
    EXPECT_NE(std::string::npos, head.find("<meta name=\"Generator\" content=\"TSRO\">"));
}

TEST(ExcelHtmlWriterMetaTest, PropertiesOfA97Workbook) {
    testsupport::TempDir dir;
    BiffBuilder b;
    b.bof(0x0005);
    const std::size_t at = b.size() + 4;
    b.record(0x0085, Body().u32(0).u8(0).u8(0).str8(L"S"));
    b.eof();
    b.patch32(at, static_cast<std::uint32_t>(b.size()));
    b.bof(0x0010);
    b.record(0x0203, Body().u16(0).u16(0).u16(0).f64(1));
    b.eof();
    BiffBuilder::Bytes stream = b.bytes();
    stream.resize(4096, 0);
    typedef testsupport::PropertySetBuilder P;
    testsupport::CfbBuilder cfb;
    cfb.addStream(L"Workbook", stream);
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
    EXPECT_NE(std::string::npos, head.find("<title>&lt;Budget&gt; &amp; &quot;Co&quot;</title>")) << head;
    EXPECT_NE(std::string::npos, head.find("<meta name=\"Title\" content=\"&lt;Budget&gt; &amp; &quot;Co&quot;\">")) << head;
    EXPECT_NE(std::string::npos, head.find("<meta name=\"Creator\" content=\"Bob\">"));
    EXPECT_NE(std::string::npos, head.find("<meta name=\"ModifiedDate\" content=\"2021-03-04 05:06:07\">"));
    EXPECT_EQ(std::string::npos, head.find("InitialCreator"));
    EXPECT_EQ(std::string::npos, head.find("CreationDate"));
    EXPECT_EQ(std::string::npos, head.find("_the_"));
}

TEST(ExcelHtmlWriterMetaTest, PropertiesOfA2007Workbook) {
    testsupport::TempDir dir;
    testsupport::XlsxBuilder b;
    b.part("docProps/core.xml",
           "<cp:coreProperties xmlns:cp=\"c\" xmlns:dc=\"e\" xmlns:dcterms=\"d\"><dc:title>Q1 \xE2\x82\xAC</dc:title>"
           "<dc:creator>Ann</dc:creator><dcterms:created>2021-03-04T05:06:07Z</dcterms:created></cp:coreProperties>")
        .part("docProps/app.xml", "<Properties><Company>ACME</Company></Properties>");
    const std::string head = headOf(convert2007(dir, b, "quarter"));
    EXPECT_NE(std::string::npos, head.find("<title>Q1 &#x20AC;</title>")) << head;
    EXPECT_NE(std::string::npos, head.find("<meta name=\"Company\" content=\"ACME\">"));
    EXPECT_NE(std::string::npos, head.find("<meta name=\"InitialCreator\" content=\"Ann\">"));
    EXPECT_NE(std::string::npos, head.find("<meta name=\"CreationDate\" content=\"2021-03-04 05:06:07\">"));
    EXPECT_EQ(std::string::npos, head.find("\"Creator\""));
    EXPECT_EQ(std::string::npos, head.find("ModifiedDate"));

    testsupport::XlsxBuilder bare;
    bare.part("docProps/core.xml", "<cp:coreProperties xmlns:cp=\"c\" xmlns:dc=\"e\"><dc:title> </dc:title></cp:coreProperties>");
    const std::string bareHead = headOf(convert2007(dir, bare, "plain"));
    EXPECT_NE(std::string::npos, bareHead.find("<title>plain</title>")) << bareHead;
    EXPECT_EQ(std::string::npos, bareHead.find("Creator"));
    EXPECT_EQ(std::string::npos, bareHead.find("\"Title\""));
}

// Property values are attribute values: quotes, markup and line breaks
// become references, never tags or &nbsp;.
TEST(ExcelHtmlWriterMetaTest, PropertiesAreEscapedAsAttributes) {
    testsupport::TempDir dir;
    testsupport::XlsxBuilder b;
    b.part("docProps/core.xml",
           "<cp:coreProperties xmlns:cp=\"c\" xmlns:dc=\"e\"><dc:title>a&lt;b&gt;\n\"c\"\t</dc:title>"
           "<dc:creator>x\" onload=\"alert(1)</dc:creator></cp:coreProperties>")
        .part("docProps/app.xml", "<Properties><Company>A &amp; B\nLtd</Company></Properties>");
    const std::string head = headOf(convert2007(dir, b, "quoted"));
    EXPECT_NE(std::string::npos, head.find("<title>a&lt;b&gt;&#xA;&quot;c&quot;&#x9;</title>")) << head;
    EXPECT_NE(std::string::npos, head.find("content=\"x&quot; onload=&quot;alert(1)\"")) << head;
    EXPECT_NE(std::string::npos, head.find("<meta name=\"Company\" content=\"A &amp; B&#xA;Ltd\">")) << head;
    EXPECT_EQ(std::string::npos, head.find("<br />"));
    EXPECT_EQ(std::string::npos, head.find("&nbsp;"));
}

}  // namespace

namespace {

struct LinkCase {
    const char* target;  // as the relationship holds it
    const char* href;    // what the page links to; empty for no link
};

// A link without a scheme may only open a page the conversion wrote; a
// network path or a walk out of the output folder gets no link, whatever
// slashes it is written with.
TEST(ExcelHtmlWriter2007Test, RelativeLinksOnlyNamePagesThatWereWritten) {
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
    const std::string page = convert2007(dir, b, "links");
    for (unsigned i = 0; i < n; ++i) {
        const std::string text = "link" + std::to_string(i) + "</";
        const std::size_t at = page.find(text);
        ASSERT_NE(std::string::npos, at) << cases[i].target;
        const std::size_t cell = page.rfind("<td", at);
        const std::string content = page.substr(cell, at - cell);
        if (*cases[i].href == '\0') {
            EXPECT_EQ(std::string::npos, content.find("<a ")) << cases[i].target << ": " << content;
        } else {
            EXPECT_NE(std::string::npos, content.find("<a href=\"" + std::string(cases[i].href) + "\"")) << cases[i].target << ": " << content;
        }
    }
}

}  // namespace
