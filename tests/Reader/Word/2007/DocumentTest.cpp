#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "Common/ExceptionContainer.h"
#include "Output/html/src/TextHtmlWriter.h"
#include "Reader/Word/2007/Document.h"
#include "TrDispatcher/EngineOptions.h"
#include "support/OfficeEncryptor.h"
#include "support/TempDir.h"
#include "support/TextModelText.h"
#include "support/ZipBuilder.h"

namespace {

const char kRels[] = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
const char kRelsOpen[] = "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";

// A package whose body is the given XML, with a chart part beside it.
std::string WritePackage(const testsupport::TempDir& dir, const std::string& body, const std::string& styles = "",
                         const std::string& numbering = "") {
    testsupport::ZipBuilder zip;
    zip.add("[Content_Types].xml", "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>");
    zip.add("_rels/.rels", std::string(kRelsOpen) + "<Relationship Id=\"r1\" Type=\"" + kRels +
                               "officeDocument\" Target=\"word/document.xml\"/></Relationships>");
    zip.add("word/_rels/document.xml.rels",
            std::string(kRelsOpen) + "<Relationship Id=\"c1\" Type=\"" + kRels + "chart\" Target=\"charts/chart1.xml\"/>" +
                "<Relationship Id=\"t1\" Type=\"" + kRels + "theme\" Target=\"theme/theme1.xml\"/>" +
                (styles.empty() ? "" : "<Relationship Id=\"s1\" Type=\"" + std::string(kRels) + "styles\" Target=\"styles.xml\"/>") +
                (numbering.empty() ? "" : "<Relationship Id=\"n1\" Type=\"" + std::string(kRels) + "numbering\" Target=\"numbering.xml\"/>") +
                "</Relationships>");
    zip.add("word/theme/theme1.xml",
            "<a:theme xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"><a:themeElements><a:fontScheme>"
            "<a:majorFont><a:latin typeface=\"Cambria\"/></a:majorFont><a:minorFont><a:latin typeface=\"Calibri\"/>"
            "</a:minorFont></a:fontScheme></a:themeElements></a:theme>");
    if (!numbering.empty())
        zip.add("word/numbering.xml", "<w:numbering xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">" +
                                          numbering + "</w:numbering>");
    if (!styles.empty())
        zip.add("word/styles.xml", "<w:styles xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">" +
                                       styles + "</w:styles>");
    zip.add("word/charts/chart1.xml",
            "<c:chartSpace xmlns:c=\"http://schemas.openxmlformats.org/drawingml/2006/chart\"><c:chart><c:plotArea>"
            "<c:barChart><c:barDir val=\"col\"/><c:ser><c:idx val=\"0\"/><c:val><c:numRef><c:numCache><c:ptCount val=\"2\"/>"
            "<c:pt idx=\"0\"><c:v>3</c:v></c:pt><c:pt idx=\"1\"><c:v>5</c:v></c:pt></c:numCache></c:numRef></c:val></c:ser>"
            "</c:barChart></c:plotArea></c:chart></c:chartSpace>");
    zip.add("word/document.xml",
            "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
            "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
            "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
            "xmlns:c=\"http://schemas.openxmlformats.org/drawingml/2006/chart\" "
            "xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\"><w:body>" +
                body + "</w:body></w:document>");
    const std::vector<unsigned char> bytes = zip.build();
    const std::string path = dir.file("in.docx");
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return path;
}

// The page the writer makes of a document, as text.
std::string Html(testsupport::TempDir& dir, std::unique_ptr<intermediate::odf::TextDocumentPackages> doc) {
    ::mkdir(dir.file("out").c_str(), 0700);
    const std::string page = dir.file("out/index.html");
    auto options = std::make_unique<CEngineOptions>(L"/docs/in.docx",
                                                    (L"OUTPUTFILE=" + std::wstring(page.begin(), page.end()) + L"#").c_str());
    ::testing::internal::CaptureStdout();
    auto writer = TextDocumentHtmlWriter(std::move(doc), nullptr, L"/nowhere/", std::move(options));
    writer->__convert();
    ::testing::internal::GetCapturedStdout();
    std::ifstream in(page);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::unique_ptr<intermediate::odf::TextDocumentPackages> Read(const std::string& path) {
    common::clearError();
    return reader::word2007::ReadDocument(std::wstring(path.begin(), path.end()));
}

}  // namespace

TEST(Word2007DocumentTest, TheFirstSectionGivesThePage) {
    struct Case {
        const char* name;
        std::string body;
        intermediate::common::TextPageGeometry page;
    };
    const std::string landscape =
        "<w:sectPr><w:pgSz w:w=\"16838\" w:h=\"11906\" w:orient=\"landscape\"/>"
        "<w:pgMar w:top=\"-720\" w:right=\"1000\" w:bottom=\"900\" w:left=\"1100\" w:header=\"0\"/></w:sectPr>";
    const std::string letter = "<w:sectPr><w:pgSz w:w=\"12240\" w:h=\"15840\"/></w:sectPr>";
    const Case cases[] = {
        {"one section", "<w:p><w:r><w:t>a</w:t></w:r></w:p>" + landscape, {16838, 11906, 720, 1000, 900, 1100}},
        // The first section ends at the paragraph that carries its
        // properties; the body's own are the last section's.
        {"two sections", "<w:p><w:pPr>" + landscape + "</w:pPr><w:r><w:t>a</w:t></w:r></w:p><w:p/>" + letter,
         {16838, 11906, 720, 1000, 900, 1100}},
        // Margins left out are the application's defaults.
        {"size only", "<w:p/>" + letter, {12240, 15840, 0, 0, 0, 0}},
        {"none", "<w:p/>", {}},
    };
    for (const Case& c : cases) {
        testsupport::TempDir dir;
        auto doc = Read(WritePackage(dir, c.body));
        ASSERT_TRUE(doc) << c.name;
        const auto page = doc->getPageGeometry();
        EXPECT_EQ(c.page.width, page.width) << c.name;
        EXPECT_EQ(c.page.height, page.height) << c.name;
        EXPECT_EQ(c.page.top, page.top) << c.name;
        EXPECT_EQ(c.page.right, page.right) << c.name;
        EXPECT_EQ(c.page.bottom, page.bottom) << c.name;
        EXPECT_EQ(c.page.left, page.left) << c.name;
    }
}

// A document under the default password opens; under any other it is refused.
TEST(Word2007DocumentTest, DefaultPasswordDocumentsOpen) {
    testsupport::TempDir dir;
    std::ifstream in(WritePackage(dir, "<w:p><w:r><w:t>kept under a password</w:t></w:r></w:p>"), std::ios::binary);
    const std::vector<unsigned char> zip((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    testsupport::OfficeEncryptor::Agile quick;
    quick.spinCount = 1000;
    struct Case {
        const char* name;
        testsupport::OfficeEncryptor::Encrypted e;
        bool opens;
    } cases[] = {
        {"standard", testsupport::OfficeEncryptor::standard(zip, u"VelvetSweatshop"), true},
        {"agile", testsupport::OfficeEncryptor::agile(zip, u"VelvetSweatshop", quick), true},
        {"another password", testsupport::OfficeEncryptor::agile(zip, u"VelvetSweatshop!", quick), false},
    };
    for (const Case& c : cases) {
        const std::vector<unsigned char> file = c.e.compoundFile();
        const std::string path = dir.file("locked.docx");
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), file.size());
        ::testing::internal::CaptureStdout();
        auto doc = Read(path);
        ::testing::internal::GetCapturedStdout();
        if (c.opens) {
            ASSERT_TRUE(doc) << c.name << ": " << g_my_ex.message();
            EXPECT_NE(std::wstring::npos, testsupport::ModelText(*doc).find(L"kept under a password")) << c.name;
        } else {
            EXPECT_FALSE(doc) << c.name;
            EXPECT_EQ(eEx_ReaderEncrypted, g_my_ex.type()) << c.name;
        }
        common::clearError();
    }
}

TEST(Word2007DocumentTest, AChartInTheTextIsDrawn) {
    testsupport::TempDir dir;
    auto doc = Read(WritePackage(dir, "<w:p><w:r><w:t>before</w:t></w:r><w:r><w:drawing><wp:inline>"
                                      "<wp:extent cx=\"3810000\" cy=\"2857500\"/><wp:docPr id=\"1\" name=\"c\"/>"
                                      "<a:graphic><a:graphicData><c:chart r:id=\"c1\"/></a:graphicData></a:graphic>"
                                      "</wp:inline></w:drawing></w:r></w:p>"));
    ASSERT_TRUE(doc);
    const std::string html = Html(dir, std::move(doc));
    ASSERT_FALSE(common::errorPending());
    // Drawn at the drawing's size: 400 by 300 pixels.
    const std::size_t img = html.find("<img");
    ASSERT_NE(std::string::npos, img) << html;
    const std::string tag = html.substr(img, html.find('>', img) - img);
    EXPECT_NE(std::string::npos, tag.find(".png\"")) << tag;
    EXPECT_NE(std::string::npos, tag.find("400")) << tag;
    std::size_t pictures = 0;
    for (const std::string& name : testsupport::FilesUnder(dir.file("out"))) pictures += name.find(".png") != std::string::npos;
    EXPECT_EQ(1u, pictures);
}

// A drawing inside a run of text stands where it is in that run.
TEST(Word2007DocumentTest, ADrawingStandsWhereItIsInItsRun) {
    testsupport::TempDir dir;
    auto doc = Read(WritePackage(dir, "<w:p><w:r><w:t xml:space=\"preserve\">before </w:t><w:drawing><wp:inline>"
                                      "<wp:extent cx=\"3810000\" cy=\"2857500\"/><wp:docPr id=\"1\" name=\"c\"/>"
                                      "<a:graphic><a:graphicData><c:chart r:id=\"c1\"/></a:graphicData></a:graphic>"
                                      "</wp:inline></w:drawing><w:t xml:space=\"preserve\"> after</w:t></w:r></w:p>"));
    ASSERT_TRUE(doc);
    const std::string html = Html(dir, std::move(doc));
    const std::size_t before = html.find("before"), img = html.find("<img"), after = html.find(" after");
    ASSERT_NE(std::string::npos, before) << html;
    ASSERT_NE(std::string::npos, img) << html;
    ASSERT_NE(std::string::npos, after) << html;
    EXPECT_LT(before, img);
    EXPECT_LT(img, after);
}

// A table takes its style's edges, cell margins, fills and first row and
// column looks, folded over the style's bases; its own say wins.
TEST(Word2007DocumentTest, TablesTakeTheirStylesLook) {
    namespace tc = intermediate::common;
    const std::string styles =
        "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/>"
        "<w:pPr><w:spacing w:after=\"200\"/></w:pPr></w:style>"
        "<w:style w:type=\"paragraph\" w:styleId=\"Quote\"><w:name w:val=\"Quote\"/></w:style>"
        "<w:style w:type=\"table\" w:styleId=\"Base\"><w:name w:val=\"Base\"/><w:tblPr><w:tblCellMar><w:left w:w=\"108\" "
        "w:type=\"dxa\"/><w:top w:w=\"0\" w:type=\"dxa\"/></w:tblCellMar></w:tblPr></w:style>"
        "<w:style w:type=\"table\" w:styleId=\"Grid\"><w:name w:val=\"Grid\"/><w:basedOn w:val=\"Base\"/>"
        "<w:pPr><w:spacing w:after=\"0\"/></w:pPr><w:tblPr><w:tblBorders><w:top w:val=\"single\" w:sz=\"4\" w:color=\"FF0000\"/>"
        "<w:insideH w:val=\"single\" w:sz=\"4\"/></w:tblBorders></w:tblPr>"
        "<w:tblStylePr w:type=\"firstRow\"><w:rPr><w:b/><w:color w:val=\"FFFFFF\"/></w:rPr><w:tcPr><w:shd w:val=\"clear\" "
        "w:fill=\"000000\"/></w:tcPr></w:tblStylePr>"
        "<w:tblStylePr w:type=\"firstCol\"><w:rPr><w:b/></w:rPr></w:tblStylePr>"
        "<w:tblStylePr w:type=\"band1Horz\"><w:tcPr><w:shd w:val=\"clear\" w:fill=\"CCCCCC\"/></w:tcPr></w:tblStylePr></w:style>";
    auto cell = [](const std::string& text, const std::string& tcPr = "", const std::string& pPr = "") {
        return "<w:tc><w:tcPr>" + tcPr + "</w:tcPr><w:p>" + pPr + "<w:r><w:t>" + text + "</w:t></w:r></w:p></w:tc>";
    };
    auto table = [&](const std::string& tblPr) {
        return "<w:tbl><w:tblPr>" + tblPr + "</w:tblPr><w:tblGrid><w:gridCol w:w=\"2000\"/><w:gridCol w:w=\"2000\"/></w:tblGrid>"
               "<w:tr>" + cell("Head") + cell("Er") + "</w:tr>"
               "<w:tr>" + cell("a", "<w:tcMar><w:left w:w=\"0\" w:type=\"dxa\"/></w:tcMar>") + cell("b") + "</w:tr>"
               "<w:tr>" + cell("c") + cell("d", "<w:shd w:val=\"clear\" w:fill=\"00FF00\"/>",
                                             "<w:pPr><w:pStyle w:val=\"Quote\"/></w:pPr>") + "</w:tr></w:tbl>";
    };
    testsupport::TempDir dir;
    auto doc = Read(WritePackage(dir,
                                 table("<w:tblStyle w:val=\"Grid\"/><w:tblBorders><w:insideH w:val=\"nil\"/></w:tblBorders>"
                                       "<w:tblLook w:val=\"04A0\"/>") +
                                     table("<w:tblCellMar><w:left w:w=\"50\" w:type=\"dxa\"/></w:tblCellMar>") + "<w:p/>",
                                 styles));
    ASSERT_TRUE(doc);
    ASSERT_GE(doc->getUnitsCount(), 2u);
    auto* styled = static_cast<const tc::ITextTable*>(doc->getUnitAt(0));
    auto* plain = static_cast<const tc::ITextTable*>(doc->getUnitAt(1));
    ASSERT_EQ(tc::ITextContentUnit::eTable, styled->getType());
    ASSERT_EQ(tc::ITextContentUnit::eTable, plain->getType());
    // Edges: the style's top, its inside line turned off by the table.
    std::map<int, int> edges;
    for (auto* b : styled->getTextTableProperties()->getBorders()) edges[b->getPos()] = b->getType();
    EXPECT_EQ(1u, edges.count(tc::ITextBorderProperties::eTop));
    EXPECT_EQ(tc::ITextBorderProperties::eNone, edges[tc::ITextBorderProperties::eInsideH]);
    EXPECT_EQ(108, styled->getTextTableProperties()->getCellMarginLeft());  // from the base style
    // Margins are not edges.
    EXPECT_TRUE(plain->getTextTableProperties()->getBorders().empty());
    EXPECT_EQ(50, plain->getTextTableProperties()->getCellMarginLeft());
    EXPECT_TRUE(styled->getRowAt(1)->getCellAt(0)->getCellProperties()->getBorders().empty());
    // Fills: the first row's, every other row's after it, the cell's own.
    auto fill = [&](unsigned r, unsigned c) { return styled->getRowAt(r)->getCellAt(c)->getCellProperties()->getFillColor(); };
    EXPECT_EQ(0x000000, fill(0, 1));
    EXPECT_EQ(0xCCCCCC, fill(1, 1));
    EXPECT_EQ(0xFFFFFF, fill(2, 0));
    EXPECT_EQ(0x00FF00, fill(2, 1));
    EXPECT_EQ(0xFFFFFF, plain->getRowAt(0)->getCellAt(0)->getCellProperties()->getFillColor());
    // Text: bold and white in the first row, bold in the first column.
    auto run = [&](const tc::ITextTable* t, unsigned r, unsigned c) {
        auto* p = static_cast<const tc::ITextParagraph*>(t->getRowAt(r)->getCellAt(c)->getUnitAt(0));
        return p;
    };
    const auto* head = run(styled, 0, 1)->getRunAt(0)->getRunProperties();
    ASSERT_TRUE(head);
    EXPECT_EQ(tc::eFlagOn, head->isBold());
    EXPECT_EQ(0xFFFFFF, head->getFontColor());
    const auto* side = run(styled, 2, 0)->getRunAt(0)->getRunProperties();
    ASSERT_TRUE(side);
    EXPECT_EQ(tc::eFlagOn, side->isBold());
    const auto* body = run(styled, 2, 1)->getRunAt(0)->getRunProperties();
    EXPECT_TRUE(body == nullptr || body->isBold() != tc::eFlagOn);
    // Spacing: the style's for paragraphs of the default style only.
    EXPECT_EQ(0, run(styled, 1, 1)->getParagraphProperties()->getSpacingAfter());
    const auto* quoted = run(styled, 2, 1)->getParagraphProperties();
    EXPECT_TRUE(quoted == nullptr || quoted->getSpacingAfter() != 0);
}

// A section starts on a new page unless its own properties (which come at
// its end) say it goes on.
TEST(Word2007DocumentTest, SectionsStartOnANewPageUnlessContinuous) {
    testsupport::TempDir dir;
    auto doc = Read(WritePackage(
        dir, "<w:p><w:r><w:t>one</w:t></w:r></w:p><w:p><w:pPr><w:sectPr><w:type w:val=\"continuous\"/></w:sectPr></w:pPr></w:p>"
             "<w:p><w:r><w:t>two</w:t></w:r></w:p><w:p><w:pPr><w:sectPr><w:pgSz w:w=\"15840\" w:h=\"12240\" w:orient=\"landscape\"/>"
             "<w:pgMar w:top=\"720\" w:right=\"1440\" w:bottom=\"720\" w:left=\"1440\"/></w:sectPr></w:pPr></w:p>"
             "<w:tbl><w:tr><w:tc><w:p><w:pPr><w:sectPr/></w:pPr><w:r><w:t>cell</w:t></w:r></w:p></w:tc></w:tr></w:tbl>"
             "<w:p><w:r><w:t>three</w:t></w:r></w:p>"
             "<w:sectPr><w:type w:val=\"continuous\"/></w:sectPr>"));
    ASSERT_TRUE(doc);
    const std::string html = Html(dir, std::move(doc));
    const std::size_t one = html.find(">one<"), two = html.find(">two<"), three = html.find(">three<");
    ASSERT_NE(std::string::npos, three) << html;
    // The second section starts on a new page; the third goes on.
    const std::string firstBreak = html.substr(one, two - one), secondBreak = html.substr(two, three - two);
    EXPECT_NE(std::string::npos, firstBreak.find("tsro-page-break")) << firstBreak;
    EXPECT_EQ(std::string::npos, secondBreak.find("tsro-page-break")) << secondBreak;
    EXPECT_NE(std::string::npos, secondBreak.find("tsro-section")) << secondBreak;
    // The second section's pages lie sideways with their own margins; the
    // third gives no page of its own.
    EXPECT_NE(std::string::npos, firstBreak.find("data-page=\"792 612 36 72 36 72\"")) << firstBreak;
    EXPECT_EQ(std::string::npos, secondBreak.find("data-page")) << secondBreak;
}

// Spacing "as a web page does" is fourteen points before and none after.
TEST(Word2007DocumentTest, AutomaticSpacing) {
    namespace tc = intermediate::common;
    testsupport::TempDir dir;
    auto doc = Read(WritePackage(
        dir, "<w:p><w:pPr><w:spacing w:before=\"100\" w:beforeAutospacing=\"1\" w:after=\"200\" w:afterAutospacing=\"1\"/></w:pPr>"
             "<w:r><w:t>web</w:t></w:r></w:p>"
             "<w:p><w:pPr><w:spacing w:before=\"100\" w:beforeAutospacing=\"0\" w:after=\"200\"/></w:pPr><w:r><w:t>given</w:t></w:r></w:p>"));
    ASSERT_TRUE(doc);
    ASSERT_GE(doc->getUnitsCount(), 2u);
    const auto* web = static_cast<const tc::ITextParagraph*>(doc->getUnitAt(0))->getParagraphProperties();
    const auto* given = static_cast<const tc::ITextParagraph*>(doc->getUnitAt(1))->getParagraphProperties();
    ASSERT_TRUE(web && given);
    EXPECT_EQ(280, web->getSpacingBefore());
    EXPECT_EQ(0, web->getSpacingAfter());
    EXPECT_EQ(100, given->getSpacingBefore());
    EXPECT_EQ(200, given->getSpacingAfter());
}

TEST(Word2007DocumentTest, RaisedTextKeepsItsPosition) {
    testsupport::TempDir dir;
    auto doc = Read(WritePackage(dir, "<w:p><w:r><w:t>10</w:t></w:r><w:r><w:rPr><w:position w:val=\"6\"/></w:rPr><w:t>-4</w:t></w:r></w:p>"));
    ASSERT_TRUE(doc);
    const std::string html = Html(dir, std::move(doc));
    EXPECT_NE(std::string::npos, html.find("10<span style=\"vertical-align:3pt;\">-4</span>")) << html;
}

// A form check box shows its state, else its default; other form fields'
// defaults are not states.
TEST(Word2007DocumentTest, FormCheckBoxesShowTheirState) {
    auto field = [](const std::string& ffData, const std::string& result = "") {
        return "<w:r><w:fldChar w:fldCharType=\"begin\"><w:ffData><w:name w:val=\"x\"/>" + ffData +
               "</w:ffData></w:fldChar></w:r><w:r><w:instrText> FORMCHECKBOX </w:instrText></w:r>" +
               (result.empty() ? "" : "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:t>" + result + "</w:t></w:r>") +
               "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>";
    };
    testsupport::TempDir dir;
    auto doc = Read(WritePackage(
        dir, "<w:p>" + field("<w:checkBox><w:sizeAuto/><w:default w:val=\"1\"/></w:checkBox>") + "<w:r><w:t>A</w:t></w:r>" +
                 field("<w:checkBox><w:sizeAuto/><w:default w:val=\"0\"/><w:checked/></w:checkBox>") + "<w:r><w:t>B</w:t></w:r>" +
                 field("<w:checkBox><w:sizeAuto/><w:default w:val=\"1\"/><w:checked w:val=\"0\"/></w:checkBox>") +
                 "<w:r><w:t>C</w:t></w:r>" + field("<w:textInput><w:default w:val=\"1\"/></w:textInput>", "typed") + "</w:p>"));
    ASSERT_TRUE(doc);
    const std::string html = Html(dir, std::move(doc));
    EXPECT_NE(std::string::npos, html.find("&#x2612;A&#x2612;B&#x2610;Ctyped")) << html;
}

TEST(Word2007DocumentTest, FontsNamedByTheThemeAreItsFaces) {
    testsupport::TempDir dir;
    auto doc = Read(WritePackage(
        dir, "<w:p><w:pPr><w:pStyle w:val=\"Title\"/></w:pPr><w:r><w:t>t</w:t></w:r></w:p>",
        "<w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:asciiTheme=\"minorHAnsi\" w:hAnsiTheme=\"minorHAnsi\"/>"
        "</w:rPr></w:rPrDefault></w:docDefaults>"
        "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/></w:style>"
        "<w:style w:type=\"paragraph\" w:styleId=\"Title\"><w:name w:val=\"Title\"/><w:basedOn w:val=\"Normal\"/>"
        "<w:rPr><w:rFonts w:asciiTheme=\"majorHAnsi\"/></w:rPr></w:style>"
        "<w:style w:type=\"paragraph\" w:styleId=\"Code\"><w:name w:val=\"Code\"/>"
        "<w:rPr><w:rFonts w:ascii=\"Courier New\" w:asciiTheme=\"minorHAnsi\"/></w:rPr></w:style>"));
    ASSERT_TRUE(doc);
    auto face = [&](const wchar_t* id) {
        const auto* style = doc->getStyleById(id);
        return style ? style->getFontName() : std::wstring(L"(no style)");
    };
    EXPECT_EQ(L"Calibri", face(L"Normal"));
    EXPECT_EQ(L"Cambria", face(L"Title"));
    // A face named outright wins over the theme's.
    EXPECT_EQ(L"Courier New", face(L"Code"));
}

TEST(Word2007DocumentTest, HeadingsNumberedByTheirStyle) {
    testsupport::TempDir dir;
    const std::string level = "<w:lvl w:ilvl=\"%\"><w:start w:val=\"1\"/><w:numFmt w:val=\"decimal\"/><w:lvlText w:val=\"%T\"/></w:lvl>";
    std::string levels;
    const char* texts[] = {"%1.", "%1.%2.", "%1.%2.%3."};
    for (int i = 0; i < 3; ++i) {
        std::string l = level;
        l.replace(l.find('%'), 1, std::to_string(i));
        l.replace(l.find("%T"), 2, texts[i]);
        levels += l;
    }
    auto doc = Read(WritePackage(
        dir,
        "<w:p><w:pPr><w:pStyle w:val=\"H1\"/></w:pPr><w:r><w:t>Intro</w:t></w:r></w:p>"
        "<w:p><w:pPr><w:pStyle w:val=\"H3\"/></w:pPr><w:r><w:t>Acronyms</w:t></w:r></w:p>"
        // Numbering switched off on the paragraph beats the style's.
        "<w:p><w:pPr><w:pStyle w:val=\"H1\"/><w:numPr><w:numId w:val=\"0\"/></w:numPr></w:pPr><w:r><w:t>Annex</w:t></w:r></w:p>",
        "<w:style w:type=\"paragraph\" w:styleId=\"H1\"><w:name w:val=\"h1\"/><w:pPr><w:numPr><w:numId w:val=\"7\"/></w:numPr></w:pPr></w:style>"
        "<w:style w:type=\"paragraph\" w:styleId=\"H3\"><w:name w:val=\"h3\"/><w:basedOn w:val=\"H1\"/>"
        "<w:pPr><w:numPr><w:ilvl w:val=\"2\"/></w:numPr></w:pPr></w:style>",
        "<w:abstractNum w:abstractNumId=\"3\">" + levels + "</w:abstractNum><w:num w:numId=\"7\"><w:abstractNumId w:val=\"3\"/></w:num>"));
    ASSERT_TRUE(doc);
    const std::string html = Html(dir, std::move(doc));
    EXPECT_NE(std::string::npos, html.find("1.")) << html;
    // A level never reached counts from its start, as the word processor shows it.
    EXPECT_NE(std::string::npos, html.find(">1.1.1.<")) << html;
    const std::size_t annex = html.find("Annex");
    ASSERT_NE(std::string::npos, annex);
    EXPECT_EQ(std::string::npos, html.substr(html.rfind("<", annex - 1) - 40, 40).find("2.")) << html;
}

TEST(Word2007DocumentTest, PageNumbersAreLeftToThePage) {
    testsupport::TempDir dir;
    auto doc = Read(WritePackage(
        dir, "<w:p><w:r><w:t xml:space=\"preserve\">Page </w:t></w:r>"
             "<w:fldSimple w:instr=\" PAGE \"><w:r><w:t>7</w:t></w:r></w:fldSimple>"
             "<w:r><w:t xml:space=\"preserve\"> of </w:t></w:r>"
             "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText> NUMPAGES </w:instrText></w:r>"
             "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:t>9</w:t></w:r>"
             "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r><w:r><w:t xml:space=\"preserve\"> end</w:t></w:r></w:p>"
             "<w:p><w:fldSimple w:instr=\" PAGE \"><w:r><w:rPr><w:b/></w:rPr><w:t>3</w:t></w:r></w:fldSimple></w:p>"));
    ASSERT_TRUE(doc);
    const std::string html = Html(dir, std::move(doc));
    // A number's look stays when the script puts another number in.
    EXPECT_NE(std::string::npos, html.find("<span style=\"font-weight:bold;\"><span class=\"tsro-page-number\">3</span></span>"))
        << html;
    // The saved numbers stay (a page without script shows them) inside
    // what the page script fills in.
    EXPECT_NE(std::string::npos, html.find("Page <span class=\"tsro-page-number\">7</span> of "
                                           "<span class=\"tsro-page-count\">9</span> end")) << html;
    EXPECT_NE(std::string::npos, html.find("querySelectorAll('.tsro-page-number')"));
}

TEST(Word2007DocumentTest, TabStopsOfStylesAndParagraphs) {
    testsupport::TempDir dir;
    auto doc = Read(WritePackage(
        dir,
        "<w:p><w:pPr><w:pStyle w:val=\"Toc\"/><w:tabs><w:tab w:val=\"clear\" w:pos=\"720\"/>"
        "<w:tab w:val=\"center\" w:pos=\"4320\"/><w:tab w:val=\"bar\" w:pos=\"100\"/></w:tabs></w:pPr>"
        "<w:r><w:t>a</w:t><w:tab/><w:t>b</w:t></w:r></w:p>",
        "<w:style w:type=\"paragraph\" w:styleId=\"Toc\"><w:name w:val=\"toc\"/><w:pPr><w:tabs>"
        "<w:tab w:val=\"left\" w:pos=\"720\"/><w:tab w:val=\"right\" w:leader=\"dot\" w:pos=\"9360\"/>"
        "</w:tabs></w:pPr></w:style>"));
    ASSERT_TRUE(doc);
    const std::string html = Html(dir, std::move(doc));
    EXPECT_NE(std::string::npos, html.find("data-tabs=\"216 c 0,468 r 1\">a<span class=\"tsro-tab\">\t</span>b")) << html;
}
