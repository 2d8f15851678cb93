/*
 * Builds in memory a Word 2007 package whose metadata, style, bookmark, link, image and field
 * strings carry markup and script. The test writes the package to a temporary folder, reads it
 * with the word2007 reader and converts it to HTML with TextDocumentHtmlWriter. It then checks the
 * page as plain text. The page may hold at most one script tag and no on-handler attribute names.
 * No href may use a javascript, data or vbscript scheme, and no src may name a host. The text must
 * survive in escaped form, and the output folder must hold only the page.
 */
#include <dirent.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "Common/ExceptionContainer.h"
#include "Output/html/src/TextHtmlWriter.h"
#include "Reader/Word/2007/Document.h"
#include "TrDispatcher/EngineOptions.h"
#include "support/TempDir.h"
#include "support/ZipBuilder.h"

namespace {

// Joined with a tail such as officeDocument, styles, hyperlink or image, this forms each
// relationship Type URI below.
const char kRels[] = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

// A package written by someone who controls every name and text in it.
std::vector<unsigned char> HostilePackage() {
    // This opening tag is shared by both relationship parts, each of which appends its entries and
    // its own closing tag.
    const std::string rel = std::string("<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">");
    testsupport::ZipBuilder zip;
    zip.add("[Content_Types].xml", "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>");
    // The core-properties relationship is what leads the reader to the title and creator strings,
    // which try to close a title tag and break out of an attribute.
    zip.add("_rels/.rels", rel + "<Relationship Id=\"r1\" Type=\"" + kRels + "officeDocument\" Target=\"word/document.xml\"/>"
                                 "<Relationship Id=\"r2\" Type=\"http://schemas.openxmlformats.org/package/2006/relationships/"
                                 "metadata/core-properties\" Target=\"docProps/core.xml\"/></Relationships>");
    zip.add("docProps/core.xml",
            "<cp:coreProperties xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
            "xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:title>&lt;/title&gt;&lt;script&gt;alert(1)&lt;/script&gt;</dc:title>"
            "<dc:creator>\"&gt;&lt;img src=x onerror=alert(2)&gt;</dc:creator></cp:coreProperties>");
    // Three hyperlink targets use an unsafe scheme or an escaped quote that would end an href
    // value. The image targets are one external URL and one path that climbs out of the package
    // with ../; neither names a part added to this zip.
    zip.add("word/_rels/document.xml.rels",
            rel + "<Relationship Id=\"s\" Type=\"" + kRels + "styles\" Target=\"styles.xml\"/>"
                  "<Relationship Id=\"js\" Type=\"" + kRels + "hyperlink\" Target=\"javascript:alert(3)\" TargetMode=\"External\"/>"
                  "<Relationship Id=\"data\" Type=\"" + kRels + "hyperlink\" Target=\"data:text/html,&lt;script&gt;alert(4)&lt;/script&gt;\" TargetMode=\"External\"/>"
                  "<Relationship Id=\"quote\" Type=\"" + kRels + "hyperlink\" Target=\"http://x.example/&quot; onmouseover=&quot;alert(5)\" TargetMode=\"External\"/>"
                  "<Relationship Id=\"far\" Type=\"" + kRels + "image\" Target=\"http://tracker.example/pixel.png\" TargetMode=\"External\"/>"
                  "<Relationship Id=\"out\" Type=\"" + kRels + "image\" Target=\"../../../../etc/passwd\"/>"
                  "</Relationships>");
    // The style id is marked default, so every paragraph meets it; its font name tries to close a
    // CSS rule and a style block.
    zip.add("word/styles.xml",
            "<w:styles xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
            "<w:style w:type=\"paragraph\" w:styleId=\"x&quot;&gt;&lt;script&gt;alert(6)&lt;/script&gt;\" w:default=\"1\">"
            "<w:name w:val=\"evil\"/><w:rPr><w:rFonts w:ascii=\"a;}&lt;/style&gt;&lt;script&gt;alert(7)&lt;/script&gt;\"/></w:rPr>"
            "</w:style></w:styles>");
    // Each paragraph exercises one route: a style reference with a bookmark name and escaped run
    // text, four hyperlinks (three by relationship id and one by anchor), two inline drawings, and
    // a HYPERLINK field whose target uses vbscript.
    zip.add("word/document.xml",
            "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
            "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
            "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
            "xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\"><w:body>"
            "<w:p><w:pPr><w:pStyle w:val=\"x&quot;&gt;&lt;script&gt;alert(6)&lt;/script&gt;\"/></w:pPr>"
            "<w:bookmarkStart w:id=\"1\" w:name=\"a&quot; onclick=&quot;alert(8)\"/>"
            "<w:r><w:t>&lt;script&gt;alert(9)&lt;/script&gt;</w:t></w:r></w:p>"
            "<w:p><w:hyperlink r:id=\"js\"><w:r><w:t>js link</w:t></w:r></w:hyperlink>"
            "<w:hyperlink r:id=\"data\"><w:r><w:t>data link</w:t></w:r></w:hyperlink>"
            "<w:hyperlink r:id=\"quote\"><w:r><w:t>quote link</w:t></w:r></w:hyperlink>"
            "<w:hyperlink w:anchor=\"&quot;&gt;&lt;b&gt;x\"><w:r><w:t>anchor link</w:t></w:r></w:hyperlink></w:p>"
            "<w:p><w:r><w:drawing><wp:inline><wp:extent cx=\"952500\" cy=\"952500\"/>"
            "<wp:docPr id=\"1\" name=\"p\" descr=\"&quot;&gt;&lt;script&gt;alert(10)&lt;/script&gt;\"/>"
            "<a:graphic><a:graphicData><a:blip r:embed=\"far\"/></a:graphicData></a:graphic></wp:inline></w:drawing></w:r>"
            "<w:r><w:drawing><wp:inline><wp:extent cx=\"952500\" cy=\"952500\"/>"
            "<a:graphic><a:graphicData><a:blip r:embed=\"out\"/></a:graphicData></a:graphic></wp:inline></w:drawing></w:r></w:p>"
            "<w:p><w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText> HYPERLINK \"vbscript:msgbox(11)\" </w:instrText></w:r>"
            "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:t>vb link</w:t></w:r><w:r><w:fldChar w:fldCharType=\"end\"/></w:r></w:p>"
            "</w:body></w:document>");
    return zip.build();
}

using testsupport::FilesUnder;

}  // namespace

TEST(HostileWord2007Test, DocumentTextNeverBecomesMarkupOrAFetch) {
    testsupport::TempDir dir;
    const std::vector<unsigned char> bytes = HostilePackage();
    // The reader takes a path, so the bytes go to disk; the temporary stream closes at the end of
    // the statement, before the read.
    std::ofstream(dir.file("in.docx"), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    ::mkdir(dir.file("out").c_str(), 0700);
    // Without this, an error left pending by an earlier test would fail the check after
    // conversion.
    common::clearError();
    const std::string input = dir.file("in.docx");
    // The path is widened one char at a time, which holds only for single-byte path characters.
    auto doc = reader::word2007::ReadDocument(std::wstring(input.begin(), input.end()));
    // Every later step needs the document, so the test stops here if reading failed.
    ASSERT_TRUE(doc);
    const std::string page = dir.file("out/index.html");
    auto options = std::make_unique<CEngineOptions>(L"/docs/in.docx",
                                                    (L"OUTPUTFILE=" + std::wstring(page.begin(), page.end()) + L"#").c_str());
    ::testing::internal::CaptureStdout();
    auto writer = TextDocumentHtmlWriter(std::move(doc), nullptr, L"/nowhere/", std::move(options));
    // Standard output is captured around the conversion only to keep it out of the test log; the
    // captured text is thrown away.
    writer->__convert();
    ::testing::internal::GetCapturedStdout();
    // Failures are reported through a pending-error flag rather than an exception, and the message
    // comes from g_my_ex.
    ASSERT_FALSE(common::errorPending()) << g_my_ex.message();
    std::ifstream in(page, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string html = ss.str();
    // An empty page would pass every negative check below, so it must have content.
    ASSERT_FALSE(html.empty());
    // Setting TSRO_DUMP_PAGE prints the page to stderr for inspection.
    if (std::getenv("TSRO_DUMP_PAGE")) std::fprintf(stderr, "%s\n", html.c_str());

    // The page's own script is its only one, and no handler attribute exists.
    std::size_t scripts = 0;
    // The search restarts one char past each hit, so every case-sensitive occurrence is counted
    // once.
    for (std::size_t at = html.find("<script"); at != std::string::npos; at = html.find("<script", at + 1)) ++scripts;
    EXPECT_LE(scripts, 1u);
    // (Attribute values are quoted and escaped: what is left outside the
    // quotes are names.)
    const std::string names = std::regex_replace(html, std::regex("\"[^\"]*\""), "\"\"");
    // Once every quoted string is blanked, an on-name followed by = inside a tag can only be an
    // attribute name. For example, the quote link's onmouseover shows up only if its escaped quote
    // ended the href value.
    EXPECT_FALSE(std::regex_search(names, std::regex("<[^>]*\\son[a-z]+\\s*=", std::regex::icase)));
    for (const char* scheme : {"javascript:", "data:", "vbscript:"})
        EXPECT_EQ(html.find(std::string("href=\"") + scheme), std::string::npos) << scheme;
    // This catches the javascript target reaching an attribute in a form other than
    // href="javascript:.
    EXPECT_EQ(html.find("alert(3)\""), std::string::npos);
    // Nothing is fetched from the network: no src names a host.
    EXPECT_FALSE(std::regex_search(html, std::regex("src\\s*=\\s*\"?(https?:)?//", std::regex::icase)));
    // The texts are still there, as text.
    EXPECT_NE(html.find("&lt;script&gt;alert(9)"), std::string::npos);
    // The link text stays even where its target is dropped.
    EXPECT_NE(html.find("js link"), std::string::npos);
    // Only the page, beside the input, in its folder: the package's way out
    // of itself named no file, and no picture came from elsewhere.
    EXPECT_EQ(FilesUnder(dir.file("out")), std::vector<std::string>{"index.html"});
    // A picture fetched, or a file written through the ../ target beside the input, would raise
    // this count.
    EXPECT_EQ(FilesUnder(dir.path()).size(), 2u);  // in.docx and out
    // Clearing again keeps this test's error state from reaching later tests.
    common::clearError();
}
