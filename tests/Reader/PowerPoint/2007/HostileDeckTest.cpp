/*
 * Builds a deck in memory whose title, author, language, slide and table text, chart labels,
 * colours, font face, shape names and relationship targets all carry markup, script links or
 * outside references, converts it to HTML in a temporary folder through the 2007 reader and the
 * HTML writer, and then reads back every file written. The checks demand that such content arrive
 * as escaped text or be dropped: at most one script tag per page, no handler attribute, no iframe,
 * no href with a script or data scheme, no source or url() naming a host, and nothing written
 * outside the output folder. An ordinary web link must still survive as a link.
 */
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "Common/ExceptionContainer.h"
#include "Output/powerpoint/PowerPointHtmlWriter.h"
#include "Reader/PowerPoint/2007/PowerPoint2007Reader.h"
#include "Reader/PowerPoint/2007/PptxBuilder.h"
#include "TrDispatcher/EngineOptions.h"
#include "support/TempDir.h"

namespace {

using testsupport::PptxBuilder;
typedef PptxBuilder B;

// A deck written by someone who controls every name, text and relationship in it.
std::vector<unsigned char> HostileDeck() {
    PptxBuilder b;
    // The entities decode when the XML is read, so the values carry real angle brackets and quotes
    // that the writer has to escape again.
    b.part("docProps/core.xml",
           "<cp:coreProperties xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
           "xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:title>&lt;/title&gt;&lt;script&gt;alert(1)&lt;/script&gt;</dc:title>"
           "<dc:creator>\"&gt;&lt;img src=x onerror=alert(2)&gt;</dc:creator>"
           "<dc:language>en\"&gt;&lt;script&gt;alert(20)&lt;/script&gt;</dc:language></cp:coreProperties>");
    // A chart whose title, series name and category carry markup or a quote meant to close an
    // attribute; the slide reaches it through relationship ch.
    b.part("ppt/charts/chart1.xml",
           "<c:chartSpace xmlns:c=\"http://schemas.openxmlformats.org/drawingml/2006/chart\" "
           "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"><c:chart><c:title><c:tx><c:rich><a:p><a:r>"
           "<a:t>&lt;script&gt;alert(12)&lt;/script&gt;</a:t></a:r></a:p></c:rich></c:tx></c:title><c:plotArea><c:barChart>"
           "<c:ser><c:tx><c:strRef><c:strCache><c:pt idx=\"0\"><c:v>\" onfocus=\"alert(13)</c:v></c:pt></c:strCache></c:strRef></c:tx>"
           "<c:cat><c:strRef><c:strCache><c:pt idx=\"0\"><c:v>&lt;img src=//tracker.example/c.png&gt;</c:v></c:pt></c:strCache>"
           "</c:strRef></c:cat><c:val><c:numRef><c:numCache><c:pt idx=\"0\"><c:v>3</c:v></c:pt></c:numCache></c:numRef></c:val></c:ser>"
           "</c:barChart></c:plotArea></c:chart></c:chartSpace>");
    // The % stands for a relationship id; linked swaps in the id and wraps the run's text.
    const std::string link = "<a:rPr><a:hlinkClick r:id=\"%\"/></a:rPr>";
    auto linked = [&](const std::string& id, const std::string& text) {
        std::string r = link;
        r.replace(r.find('%'), 1, id);
        return "<a:r>" + r + "<a:t>" + text + "</a:t></a:r>";
    };
    // One table cell; tcPr carries cell properties such as borders, empty by default.
    auto cell = [](const std::string& text, const std::string& tcPr = "") {
        return "<a:tc><a:txBody><a:bodyPr/><a:p><a:r><a:t>" + text + "</a:t></a:r></a:p></a:txBody><a:tcPr>" + tcPr + "</a:tcPr></a:tc>";
    };
    // Properties that land in style attributes: faces, and colours that are no colours.
    const std::string evilRun =
        "<a:rPr sz=\"2400\"><a:solidFill><a:srgbClr val=\"red;background:url(//tracker.example/r)\"/></a:solidFill>"
        "<a:latin typeface=\"a;}&lt;/style&gt;&lt;script&gt;alert(14)&lt;/script&gt;\"/></a:rPr>";
    // One slide: a shape with the hostile run and five links, a picture named to break out of its
    // attributes, pictures pointing at an outside image by embed and by link and at a path
    // climbing out of the package, a table whose border colour tries to close a style, and the
    // chart frame. The relationships give each link and picture its target.
    b.slide(B::shape("", B::xfrm(0, 0, 4000000, 1000000),
                     B::para("&lt;script&gt;alert(3)&lt;/script&gt;", evilRun) + "<a:p>" + linked("js", "js link") +
                         linked("data", "data link") + linked("vb", "vb link") + linked("quote", "quote link") +
                         linked("web", "web link") + "</a:p>",
                     "x&quot; onmouseover=&quot;alert(4)") +
                // A shape whose description and name try to leave their attribute.
                "<p:pic><p:nvPicPr><p:cNvPr id=\"7\" name=\"&quot;&gt;&lt;script&gt;alert(5)&lt;/script&gt;\" "
                "descr=\"&quot; onerror=&quot;alert(6)\"/><p:cNvPicPr/><p:nvPr/></p:nvPicPr><p:blipFill><a:blip r:embed=\"far\"/>"
                "</p:blipFill><p:spPr>" + B::xfrm(0, 1000000, 1000000, 1000000) + "</p:spPr></p:pic>"
                "<p:pic><p:nvPicPr><p:cNvPr id=\"8\" name=\"p\"/><p:cNvPicPr/><p:nvPr/></p:nvPicPr><p:blipFill><a:blip r:link=\"far\"/>"
                "</p:blipFill><p:spPr>" + B::xfrm(0, 2000000, 1000000, 1000000) + "</p:spPr></p:pic>"
                "<p:pic><p:nvPicPr><p:cNvPr id=\"9\" name=\"p\"/><p:cNvPicPr/><p:nvPr/></p:nvPicPr><p:blipFill><a:blip r:embed=\"out\"/>"
                "</p:blipFill><p:spPr>" + B::xfrm(0, 3000000, 1000000, 1000000) + "</p:spPr></p:pic>"
                "<p:graphicFrame><p:nvGraphicFramePr><p:cNvPr id=\"4\" name=\"t\"/><p:cNvGraphicFramePr/><p:nvPr/></p:nvGraphicFramePr>"
                "<p:xfrm><a:off x=\"4000000\" y=\"0\"/><a:ext cx=\"3000000\" cy=\"600000\"/></p:xfrm><a:graphic><a:graphicData><a:tbl>"
                "<a:tblGrid><a:gridCol w=\"1500000\"/><a:gridCol w=\"1500000\"/></a:tblGrid><a:tr h=\"300000\">" +
                cell("&lt;script&gt;alert(7)&lt;/script&gt;",
                     "<a:lnL w=\"12700\"><a:solidFill><a:srgbClr val=\"0;}&lt;/style&gt;\"/></a:solidFill></a:lnL>") +
                cell("&lt;/td&gt;&lt;/tr&gt;&lt;/table&gt;&lt;iframe src=//x.example&gt;") + "</a:tr></a:tbl></a:graphicData>"
                "</a:graphic></p:graphicFrame>"
                "<p:graphicFrame><p:nvGraphicFramePr><p:cNvPr id=\"5\" name=\"c\"/><p:cNvGraphicFramePr/><p:nvPr/></p:nvGraphicFramePr>"
                "<p:xfrm><a:off x=\"4000000\" y=\"2000000\"/><a:ext cx=\"3000000\" cy=\"2000000\"/></p:xfrm><a:graphic><a:graphicData>"
                "<c:chart xmlns:c=\"http://schemas.openxmlformats.org/drawingml/2006/chart\" r:id=\"ch\"/></a:graphicData></a:graphic>"
                "</p:graphicFrame>",
            "",
            B::rel("js", "hyperlink", "javascript:alert(8)", true) +
                B::rel("data", "hyperlink", "data:text/html,&lt;script&gt;alert(9)&lt;/script&gt;", true) +
                B::rel("vb", "hyperlink", " VBScript:msgbox(10)", true) +
                B::rel("quote", "hyperlink", "http://x.example/&quot; onclick=&quot;alert(11)", true) +
                B::rel("web", "hyperlink", "https://example.org/ok", true) +
                B::rel("far", "image", "http://tracker.example/pixel.png", true) +
                B::rel("out", "image", "../../../../../../etc/passwd") + B::rel("ch", "chart", "../charts/chart1.xml"));
    return b.build();
}

using testsupport::FilesUnder;

// Reads the whole file as bytes; a file that cannot be opened gives an empty string, which the
// slide-page check relies on.
std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Counts every occurrence, overlapping ones included, since the search resumes one past each hit.
std::size_t Count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

}  // namespace

TEST(HostilePowerPoint2007Test, DeckTextNeverBecomesMarkupAFetchOrAFileElsewhere) {
    testsupport::TempDir dir;
    const std::vector<unsigned char> bytes = HostileDeck();
    // The temporary stream is closed at the end of this statement, so the package is complete on
    // disk before the reader opens it.
    std::ofstream(dir.file("in.pptx"), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    ::mkdir(dir.file("out").c_str(), 0700);
    // Clears any pending error so the check after conversion sees only this run's.
    common::clearError();
    const std::string input = dir.file("in.pptx");
    ::testing::internal::CaptureStdout();
    // The path is widened one byte to one wide character.
    auto deck = reader::PowerPoint::ReadPresentation2007(std::wstring(input.begin(), input.end()));
    ASSERT_TRUE(deck);
    const std::string entry = dir.file("out/index.html");
    // The options name the output entry page through OUTPUTFILE.
    auto options = std::make_unique<CEngineOptions>(L"/decks/in.pptx",
                                                    (L"OUTPUTFILE=" + std::wstring(entry.begin(), entry.end()) + L"#").c_str());
    auto writer = PowerPointHtmlWriterFor(std::move(deck), nullptr, L"/nowhere/", std::move(options));
    writer->__convert();
    ::testing::internal::GetCapturedStdout();
    // A pending error fails here, with its message from g_my_ex.
    ASSERT_FALSE(common::errorPending()) << g_my_ex.message();

    // Every page and the style sheet, as a browser would get them.
    std::string all;
    std::size_t pages = 0;
    for (const std::string& name : FilesUnder(dir.file("out"))) {
        const std::string text = Slurp(dir.file("out/" + name));
        // Only .html files count as pages; the style sheet joins all but skips the per-page
        // checks.
        if (name.size() > 5 && name.compare(name.size() - 5, 5, ".html") == 0) {
            ++pages;
            // The pages' own scripts only: each page has at most its one.
            EXPECT_LE(Count(text, "<script"), 1u) << name;
            // Attribute values are quoted and escaped: what is left outside
            // the quotes are names, and none is a handler.
            const std::string names = std::regex_replace(text, std::regex("\"[^\"]*\""), "\"\"");
            // With every quoted value blanked, any whitespace followed by on-something= inside a
            // tag is an attribute name of its own, which would be an event handler.
            EXPECT_FALSE(std::regex_search(names, std::regex("<[^>]*\\son[a-z]+\\s*=", std::regex::icase))) << name;
            EXPECT_EQ(0u, Count(text, "<iframe")) << name;
            // An unquoted src pointing at another host would show the chart category's text turned
            // into a tag.
            EXPECT_EQ(0u, Count(text, "<img src=//")) << name;
        }
        // Setting TSRO_DUMP_PAGE prints each file to stderr for inspection.
        if (std::getenv("TSRO_DUMP_PAGE")) std::fprintf(stderr, "== %s\n%s\n", name.c_str(), text.c_str());
        all += text;
    }
    // The slide's page; the entry page too when this process found its template.
    EXPECT_GE(pages, 1u);
    // The slide's page must exist and hold something; Slurp gives empty for a missing file.
    EXPECT_FALSE(Slurp(dir.file("out/in_slide_1.html")).empty());
    // Both with and without a leading space, since one link target starts with a space.
    for (const char* scheme : {"javascript:", "data:", "vbscript:", " vbscript:"})
        EXPECT_EQ(std::string::npos, all.find(std::string("href=\"") + scheme)) << scheme;
    // The quote link must not survive cut short at its quote, as a bare href to the host.
    EXPECT_EQ(std::string::npos, all.find("href=\"http://x.example/\""));
    // The ordinary link stays a link.
    EXPECT_NE(std::string::npos, all.find("href=\"https://example.org/ok\""));
    // Nothing reaches the network: no source or style names a host.
    EXPECT_FALSE(std::regex_search(all, std::regex("\\ssrc\\s*=\\s*\"(https?:)?//", std::regex::icase)));  // attributes are always quoted
    // No url( anywhere, which the injected colour tried to bring into a style.
    EXPECT_FALSE(std::regex_search(all, std::regex("url\\s*\\(", std::regex::icase)));
    // The outside picture's address appears nowhere, neither fetched nor linked.
    EXPECT_EQ(std::string::npos, all.find("tracker.example/pixel"));
    // The font face's attempt to close the style element and open a script.
    EXPECT_EQ(std::string::npos, all.find("</style><script"));
    // The texts are still there, as text: slide, table cell, chart title and data.
    for (const char* text : {"&lt;script&gt;alert(3)&lt;/script&gt;", "&lt;script&gt;alert(7)&lt;/script&gt;",
                             "&lt;/td&gt;&lt;/tr&gt;&lt;/table&gt;&lt;iframe", "<caption>&lt;script&gt;alert(12)&lt;/script&gt;</caption>",
                             "&lt;img src=//tracker.example/c.png&gt;", "js link", "quote link"})
        EXPECT_NE(std::string::npos, all.find(text)) << text;
    // Only what the conversion wrote, in its folder: the package's way out
    // of itself named no file, and no picture came from elsewhere.
    for (const std::string& name : FilesUnder(dir.file("out")))
        EXPECT_TRUE(name == "index.html" || name.compare(0, 2, "in") == 0) << name;
    // The temporary folder holds just the input and the output folder, so the climbing image path
    // wrote nothing beside them.
    EXPECT_EQ(2u, FilesUnder(dir.path()).size());  // in.pptx and out
    // No output file took its name from the climbing path's target.
    for (const std::string& name : FilesUnder(dir.file("out"))) EXPECT_EQ(std::string::npos, name.find("passwd")) << name;
    // Leaves no error pending for tests that run after this one.
    common::clearError();
}
