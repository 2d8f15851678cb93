/*
 * Drives TextHtmlWriter end to end. Each test builds a text document model with TextModelBuilder,
 * or a Word 97-2003 file with DocBuilder that ReadDocument reads back. The Converted helper
 * converts it into a temporary folder, and the test checks the HTML page, the picture files and
 * the paths the writer announced. A few tests call the helpers behind the writer directly (number
 * formats, tokens, CSS strings, points, line heights, borders). Conversions share the
 * pending-error state in common, so each conversion clears it first and the failure tests clear it
 * again when done. Most checks are exact substring searches, so expected strings must match the
 * output byte for byte.
 */
#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "Common/ConversionContext.h"
#include "Common/ExceptionContainer.h"
#include "Common/FileSystem.h"
#include "Output/html/src/BorderPropertiesHtmlWriter.h"
#include "Output/html/src/TextHtmlHelpers.h"
#include "Output/html/src/TextHtmlWriter.h"
#include "Common/CompoundStorage.h"
#include "Reader/Word/97_2003/ContentBuilder.h"
#include "support/DocBuilder.h"
#include "support/EscherBuilder.h"
#include "support/Png.h"
#include "support/TempDir.h"
#include "support/TextModelBuilder.h"

namespace odf = intermediate::odf;
namespace tc = intermediate::common;
using testsupport::TextModelBuilder;

namespace {

// Reads the whole file as bytes. A file that cannot be opened gives an empty string instead of an
// exception, so a page that was never written shows up as an empty page.
std::string slurp(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// Lists the folder's entry names without "." and "..". A folder that cannot be opened gives an
// empty list.
std::vector<std::string> listFolder(const std::string& path) {
    std::vector<std::string> names;
    if (DIR* d = opendir(path.c_str())) {
        while (dirent* e = readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.push_back(e->d_name);
        closedir(d);
    }
    // Sorted so a test can compare against a fixed vector whatever order readdir returns the
    // entries in.
    std::sort(names.begin(), names.end());
    return names;
}

// Counts occurrences that do not overlap: after each hit the search resumes past the whole match,
// so "aa" in "aaa" counts once. Tests use it for things that must appear an exact number of times,
// such as the single script element of the page.
std::size_t count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
    return n;
}

// Every match of the first group of pattern, in order.
std::vector<std::string> all(const std::string& text, const std::string& pattern) {
    std::vector<std::string> out;
    const std::regex re(pattern);
    // Only capture group 1 of each match is kept, so every pattern passed here needs a group. A
    // group that took no part in a match gives an empty string.
    for (std::sregex_iterator it(text.begin(), text.end(), re), end; it != end; ++it) out.push_back((*it)[1].str());
    return out;
}

// Collects every path the writer reports through __OnNewFile, in call order. Tests read it to
// learn which files were announced and that the page comes last.
struct Recorded : INewFileEvent {
    std::vector<std::wstring> files;
    void __OnNewFile(const std::wstring& path) override { files.push_back(path); }
};

// Bytes handed to the writer as a PNG picture. The picture test expects the saved copy to report a
// width of 1 through inspectPng.
const std::vector<unsigned char> kPng = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48,
                                         0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00,
                                         0x00, 0x1F, 0x15, 0xC4, 0x89, 0x00, 0x00, 0x00, 0x0A, 0x49, 0x44, 0x41, 0x54, 0x78,
                                         0x9C, 0x63, 0x00, 0x01, 0x00, 0x00, 0x05, 0x00, 0x01, 0x0D, 0x0A, 0x2D, 0xB4, 0x00,
                                         0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};

// Converts a model into a private folder; the page and the files the
// writer announced.
struct Converted {
    // Folder that holds out.html and every picture file the writer saves; file() builds a path
    // inside it.
    testsupport::TempDir dir;
    std::string page;
    std::vector<std::wstring> files;

    // Both constructors convert at once, so a Converted is ready to inspect as soon as it exists.
    // The source path decides the stem of picture names: report.doc gives report_res_0.png and
    // report_chart_0.png.
    Converted(TextModelBuilder& b, const std::wstring& source = L"/docs/report.doc") { run(b.build(), source); }
    explicit Converted(std::unique_ptr<odf::TextDocumentPackages> doc) { run(std::move(doc), L"/docs/report.doc"); }

    void run(std::unique_ptr<odf::TextDocumentPackages> doc, const std::wstring& source) {
        // Clears any error an earlier test left pending. The writer writes nothing while an error
        // is pending, as the failure test further down shows.
        common::clearError();
        const std::string out = dir.file("out.html");
        // The options name the output file as OUTPUTFILE=<path>#. The temporary path is widened
        // character by character into the wide string the options take.
        std::unique_ptr<CEngineOptions> options(
            new CEngineOptions(source, (L"OUTPUTFILE=" + std::wstring(out.begin(), out.end()) + L"#").c_str()));
        // The writer receives ownership of this object through the unique_ptr below. The raw
        // pointer is read only while the writer is still in scope, which is why files is copied
        // before run returns.
        Recorded* events = new Recorded;
        ::testing::internal::CaptureStdout();
        // Standard output is captured around construction and conversion and then thrown away, so
        // anything the writer prints stays out of the test log.
        TextHtmlWriter writer(std::move(doc), std::unique_ptr<INewFileEvent>(events), L"/nowhere/", std::move(options));
        writer.__convert();
        ::testing::internal::GetCapturedStdout();
        files = events->files;
        // The page is read only after __convert has returned, so it holds the complete output, or
        // nothing if no file was written.
        page = slurp(out);
        // Setting TSRO_DUMP_PAGE in the environment prints every converted page to standard error,
        // to show what a failing expectation was compared with.
        if (std::getenv("TSRO_DUMP_PAGE")) std::fprintf(stderr, "%s\n", page.c_str());
    }
    std::string file(const std::string& name) const { return dir.file(name); }
};

}  // namespace

// ---------------------------------------------------------------- the page

TEST(TextHtmlWriterTest, AModernPageWithLanguageTitleAndOneInlineScript) {
    TextModelBuilder b;
    common::DocumentProperties properties;
    properties.title = L"Quarterly report";
    b.properties(properties);
    b.doc().setLanguage(L"en-GB");
    b.paragraph().run(L"Hello");
    Converted c(b);
    // Position 0: the page must begin with exactly this doctype, followed by the html element
    // carrying the document's language as its lang attribute.
    EXPECT_EQ(0u, c.page.find("<!DOCTYPE html>\n<html lang=\"en-GB\">"));
    EXPECT_NE(std::string::npos, c.page.find("<meta charset=\"utf-8\">"));
    EXPECT_NE(std::string::npos, c.page.find("<title>Quarterly report</title>"));
    EXPECT_EQ(1u, count(c.page, "<script>"));
    EXPECT_EQ(std::string::npos, c.page.find("src=\"http"));
    EXPECT_EQ(std::string::npos, c.page.find("innerHTML"));
    EXPECT_NE(std::string::npos, c.page.find("<p>Hello</p>"));
    // rfind must land exactly at the size minus the length of the closing tags, so nothing at all
    // follows them.
    EXPECT_EQ(c.page.size() - std::strlen("</body>\n</html>\n"), c.page.rfind("</body>\n</html>\n"));
    ASSERT_FALSE(c.files.empty());
    // The last announced file is the page itself; any picture files are announced before it.
    EXPECT_EQ(c.files.back(), FileSystem::stringToWstring(c.file("out.html")));
}

TEST(TextHtmlWriterTest, PageBreaksStartANewPage) {
    TextModelBuilder b;
    b.paragraph().run(L"one");
    b.paragraph().run(L"\ftwo");         // the break comes first: a page before
    b.paragraph().run(L"three\f");       // the break comes last: a page after
    b.paragraph().run(L"four");
    Converted c(b);
    const std::string br = "<div class=\"tsro-page-break\"></div>\n";
    // A form feed at the start of a run puts the break before its paragraph, and one at the end
    // puts it after. The form feed never reaches the text, so "two" and "three" appear as plain
    // paragraphs.
    EXPECT_NE(std::string::npos, c.page.find("<p>one</p>\n" + br + "<p>two</p>\n<p>three</p>\n" + br + "<p>four</p>"));
}

TEST(TextHtmlWriterTest, ThePageHasTheDocumentsSizeAndMargins) {
    struct Case {
        const char* name;
        intermediate::common::TextPageGeometry page;
        const char* width;
        const char* padding;
    };
    // Geometry values are twips, twenty to a point: 12240 gives 612pt, 1440 gives 72pt, 1800 gives
    // 90pt, 16838 gives 841.9pt and 720 gives 36pt. The fallback width of 595.3pt is 11906 twips,
    // and the fallback margin of 72pt is 1440 twips.
    const Case cases[] = {
        {"letter", {12240, 15840, 1440, 1800, 1440, 1800}, "width:612pt", "padding:72pt 90pt 72pt 90pt"},
        {"landscape", {16838, 11906, 720, 720, 720, 720}, "width:841.9pt", "padding:36pt 36pt 36pt 36pt"},
        // Not a page anyone prints: an A4 page stands in.
        {"too small", {100, 100, 0, 0, 0, 0}, "width:595.3pt", "padding:72pt 72pt 72pt 72pt"},
        {"not given", {}, "width:595.3pt", "padding:72pt 72pt 72pt 72pt"},
        // Margins that leave no room for text are narrowed.
        {"margins overlap", {12240, 15840, 9000, 9000, 9000, 9000}, "width:612pt", "padding:72pt 72pt 72pt 72pt"},
    };
    {
        // Nothing gives a size: the word processor's ten points.
        TextModelBuilder b;
        b.paragraph().run(L"text");
        Converted c(b);
        // With no style giving a font size, the body rule carries 10pt, and the header sits 36pt
        // down with 72pt side insets.
        EXPECT_NE(std::string::npos, c.page.find("body{margin:0;padding:12pt 0;color:#000;font-size:10pt}")) << c.page;
        // Headers stand in the top margin.
        EXPECT_NE(std::string::npos, c.page.find(".tsro-page>.tsro-header{position:absolute;top:36pt;left:72pt;right:72pt;"));
    }
    for (const Case& k : cases) {
        TextModelBuilder b;
        b.doc().setPageGeometry(k.page);
        b.paragraph().run(L"text");
        Converted c(b);
        // The check is limited to the one rule that starts with this selector. Cut off at its
        // closing brace, it keeps a width or padding written elsewhere on the page from satisfying
        // the expectation.
        const std::size_t rule = c.page.find(".tsro-document,.tsro-page{");
        ASSERT_NE(std::string::npos, rule) << k.name;
        const std::string css = c.page.substr(rule, c.page.find('}', rule) - rule);
        EXPECT_NE(std::string::npos, css.find(k.width)) << k.name << ": " << css;
        EXPECT_NE(std::string::npos, css.find(k.padding)) << k.name << ": " << css;
    }
}

TEST(TextHtmlWriterTest, WithoutATitleThePageIsCalledByItsFileName) {
    TextModelBuilder b;
    b.paragraph().run(L"x");
    Converted c(b, L"/docs/Annual plan.doc");
    EXPECT_NE(std::string::npos, c.page.find("<title>Annual plan</title>"));
    EXPECT_EQ(std::string::npos, c.page.find(" lang="));
}

// ---------------------------------------------------------------- styles

TEST(TextHtmlWriterTest, StyleRulesCarryTheStylesFormatting) {
    // Each case fills one paragraph style and gives the exact CSS rule expected for it. Style ids
    // become class names with a cstl prefix, and a space turns into _20_, as in Heading 1.
    const struct {
        const wchar_t* id;
        std::function<void(odf::TextStyle&)> fill;
        const char* expected;
    } cases[] = {
        {L"Normal", [](odf::TextStyle& s) { s.character().fontName = L"Times New Roman"; s.character().fontSize = 12; },
         ".cstlNormal{font-family:\"Times New Roman\",'Liberation Serif',Tinos,serif;font-size:12pt;}"},
        {L"Red", [](odf::TextStyle& s) { s.character().fontColor = 0xFF0000; }, ".cstlRed{color:#FF0000;}"},
        {L"Strong", [](odf::TextStyle& s) { s.character().bold = tc::eFlagOn; s.character().italic = tc::eFlagOn; },
         ".cstlStrong{font-weight:bold;font-style:italic;}"},
        {L"Both", [](odf::TextStyle& s) { s.character().underline = tc::eFlagOn; s.character().strike = tc::eFlagOn; },
         ".cstlBoth{text-decoration:underline line-through;}"},
        {L"Caps", [](odf::TextStyle& s) { s.character().caps = tc::eFlagOn; }, ".cstlCaps{text-transform:uppercase;}"},
        {L"Hidden", [](odf::TextStyle& s) { s.character().vanish = tc::eFlagOn; }, ".cstlHidden{display:none;}"},
        {L"Spaced", [](odf::TextStyle& s) { s.paragraph().spacingBefore = 240; s.paragraph().spacingAfter = 130; },
         ".cstlSpaced{margin-top:12pt;margin-bottom:6.5pt;}"},
        {L"Indented", [](odf::TextStyle& s) { s.paragraph().indentLeft = 720; s.paragraph().indentHanging = 360; },
         ".cstlIndented{margin-left:36pt;text-indent:-18pt;}"},
        {L"Airy", [](odf::TextStyle& s) { s.paragraph().lineSpacing = 360; }, ".cstlAiry{line-height:1.72;}"},
        {L"Centred", [](odf::TextStyle& s) { s.paragraph().alignment = tc::eAlignCenter; }, ".cstlCentred{text-align:center;}"},
        {L"Justified", [](odf::TextStyle& s) { s.paragraph().alignment = tc::eAlignBoth; }, ".cstlJustified{text-align:justify;}"},
        {L"Shaded", [](odf::TextStyle& s) { s.paragraph().bgColor = 0xE0E0E0; }, ".cstlShaded{background-color:#E0E0E0;}"},
        {L"Boxed", [](odf::TextStyle& s) {
             s.paragraph().borders.set(intermediate::odfconverters::BorderProperties(
                 tc::ITextBorderProperties::eBottom, tc::ITextBorderProperties::eDouble, 0x0000FF, 255, 0));
         }, ".cstlBoxed{border-bottom:3px double #0000FF;}"},
        {L"Heading 1", [](odf::TextStyle& s) { s.character().fontSize = 16; }, ".cstlHeading_20_1{font-size:16pt;}"},
        {L"Exact", [](odf::TextStyle& s) { s.paragraph().lineSpacing = 300; s.paragraph().lineRule = tc::eLineExact; },
         ".cstlExact{line-height:15pt;}"},
        // List items of one style touch; the space stays before and after the list.
        {L"ListItem", [](odf::TextStyle& s) { s.paragraph().spacingAfter = 200; s.paragraph().contextual = tc::eFlagOn; },
         ".cstlListItem+.cstlListItem{margin-top:0}\n.cstlListItem:has(+.cstlListItem){margin-bottom:0}"},
    };
    TextModelBuilder b;
    // Every style is registered, but only Red is used by a paragraph. The rules must appear
    // anyway, so style sheet output does not depend on use.
    for (const auto& k : cases) b.style(k.id, k.id, tc::eStyleParagraph, L"", k.fill);
    b.paragraph(L"Red").run(L"text");
    Converted c(b);
    for (const auto& k : cases) EXPECT_NE(std::string::npos, c.page.find(k.expected)) << k.expected;
    // The default style sets the page's font.
    EXPECT_NE(std::string::npos, c.page.find("font-family:\"Times New Roman\",'Liberation Serif',Tinos,serif;font-size:12pt}"));
    EXPECT_NE(std::string::npos, c.page.find("<p class=\"cstlRed\">text</p>"));
}

// Text in the Symbol font shows the characters that font draws (its Greek
// and signs), stored plainly or in the private range; other faces keep theirs.
TEST(TextHtmlWriterTest, SymbolFontTextShowsWhatTheFontDraws) {
    TextModelBuilder b;
    b.style(L"Greek", L"greek", tc::eStyleCharacter, L"", [](odf::TextStyle& s) { s.character().fontName = L"SYMBOL"; });
    b.paragraph(L"")
        .run(L"q\uF061=\xB9", [](odf::TextCharacterProperties& p) { p.fontName = L"Symbol"; })
        .run(L" p", [](odf::TextCharacterProperties& p) { p.styleId = L"Greek"; })
        .run(L" q", [](odf::TextCharacterProperties& p) { p.fontName = L"Symbolic"; });
    Converted c(b);
    // In the Symbol face, q becomes U+03B8, private-use U+F061 becomes U+03B1 and byte 0xB9
    // becomes U+2260, each written as a hexadecimal character reference.
    EXPECT_NE(std::string::npos, c.page.find("&#x3B8;&#x3B1;=&#x2260;")) << c.page;
    // The Greek character style names the font as SYMBOL in capitals, and its p still becomes
    // U+03C0, so the font name match ignores case.
    EXPECT_NE(std::string::npos, c.page.find(" &#x3C0;"));
    // A face whose name only begins with Symbol keeps its own characters.
    EXPECT_NE(std::string::npos, c.page.find(" q"));
}

// Raised and lowered text keeps its size and moves by its own amount.
TEST(TextHtmlWriterTest, RaisedAndLoweredText) {
    TextModelBuilder b;
    b.paragraph(L"")
        .run(L"10", nullptr)
        .run(L"-4", [](odf::TextCharacterProperties& p) { p.position = 6; })
        .run(L"x", [](odf::TextCharacterProperties& p) { p.position = -5; })
        .run(L"far", [](odf::TextCharacterProperties& p) { p.position = 30000; });
    Converted c(b);
    // Positions are in half points: 6 raises the run by 3pt and -5 lowers it by 2.5pt. The run
    // with 30000 gets no span at all, and the run with no properties is written bare.
    EXPECT_NE(std::string::npos, c.page.find("10<span style=\"vertical-align:3pt;\">-4</span><span style=\"vertical-align:-2.5pt;\">x</span>far"))
        << c.page;
}

// A paragraph whose every run is smaller than its style takes the largest
// run's size, so that its lines are not the style's height.
TEST(TextHtmlWriterTest, LinesAreAsTallAsTheirText) {
    TextModelBuilder b;
    b.style(L"Title", L"title", tc::eStyleParagraph, L"", [](odf::TextStyle& s) { s.character().fontSize = 26; });
    b.paragraph(L"Title")
        .run(L"small ", [](odf::TextCharacterProperties& p) { p.fontSize = 18; })
        .run(L"smaller", [](odf::TextCharacterProperties& p) { p.fontSize = 12; });
    b.paragraph(L"Title").run(L"mixed ", [](odf::TextCharacterProperties& p) { p.fontSize = 18; }).run(L"own", nullptr);
    b.paragraph(L"Title").run(L"bigger", [](odf::TextCharacterProperties& p) { p.fontSize = 30; });
    Converted c(b);
    // The first paragraph's runs are 18 and 12, both below the style's 26, so the paragraph takes
    // 18pt, the largest.
    EXPECT_NE(std::string::npos, c.page.find("<p class=\"cstlTitle\" style=\"font-size:18pt;\"><span")) << c.page;
    const std::size_t first = c.page.find("style=\"font-size:18pt;\"><span");
    // Only one paragraph gets the override. The second has a run without its own size, which keeps
    // the style's 26. The third's 30 is larger than the style.
    EXPECT_EQ(std::string::npos, c.page.find("style=\"font-size:18pt;\"><span", first + 1));
}

TEST(TextHtmlWriterTest, RunsSayOnlyWhatDiffersFromTheirParagraphStyle) {
    TextModelBuilder b;
    b.style(L"Body", L"body", tc::eStyleParagraph, L"", [](odf::TextStyle& s) {
        s.character().fontName = L"Georgia";
        s.character().fontSize = 11;
        s.character().bold = tc::eFlagOn;
    });
    b.style(L"Code", L"code", tc::eStyleCharacter, L"", [](odf::TextStyle& s) { s.character().fontName = L"Courier"; });
    b.paragraph(L"Body")
        .run(L"same", [](odf::TextCharacterProperties& p) { p.fontName = L"Georgia"; p.fontSize = 11; })
        .run(L"plain", [](odf::TextCharacterProperties& p) { p.bold = tc::eFlagOff; })
        .run(L"big", [](odf::TextCharacterProperties& p) { p.fontSize = 20; p.italic = tc::eFlagOn; })
        .run(L"up", [](odf::TextCharacterProperties& p) { p.script = tc::eScriptSuperscript; p.underline = tc::eFlagOn; })
        .run(L"marked", [](odf::TextCharacterProperties& p) { p.highlight = 0xFFFF00; })
        .run(L"secret", [](odf::TextCharacterProperties& p) { p.vanish = tc::eFlagOn; })
        .run(L"code", [](odf::TextCharacterProperties& p) { p.styleId = L"Code"; })
        .run(L"a\tb", nullptr)
        .lastRun([](odf::TextRun& r) { r.setLineBreak(true); });
    Converted c(b);
    // "same" repeats the style's font and size, so it gets no span. Turning the inherited bold off
    // is written as font-weight:normal.
    EXPECT_NE(std::string::npos, c.page.find(">same<span style=\"font-weight:normal;\">plain</span>"));
    EXPECT_NE(std::string::npos, c.page.find("<span style=\"font-size:20pt;font-style:italic;\">big</span>"));
    // Superscript is a sup element around the span that carries the run's other differences.
    EXPECT_NE(std::string::npos, c.page.find("<sup><span style=\"text-decoration:underline;\">up</span></sup>"));
    EXPECT_NE(std::string::npos, c.page.find("<span style=\"background-color:#FFFF00;\">marked</span>"));
    // Vanished text is dropped entirely: the word never appears on the page.
    EXPECT_EQ(std::string::npos, c.page.find("secret"));
    EXPECT_NE(std::string::npos, c.page.find("<span class=\"cstlCode\">code</span>"));
    // Tabs stay tabs, each its own element for the page's tab stops; the
    // break ends the line.
    EXPECT_NE(std::string::npos, c.page.find("a<span class=\"tsro-tab\">\t</span>b<br></p>"));
}

TEST(TextHtmlWriterTest, SmallCapsAndSmallerRaisedText) {
    TextModelBuilder b;
    b.style(L"Normal", L"normal", tc::eStyleParagraph);
    b.style(L"Caps", L"caps", tc::eStyleParagraph, L"", [](odf::TextStyle& s) { s.character().smallCaps = tc::eFlagOn; });
    b.paragraph()
        .run(L"small", [](odf::TextCharacterProperties& p) { p.smallCaps = tc::eFlagOn; })
        .run(L"up", [](odf::TextCharacterProperties& p) { p.script = tc::eScriptSuperscript; p.fontSize = 12; })
        .run(L"down", [](odf::TextCharacterProperties& p) { p.script = tc::eScriptSubscript; });
    b.paragraph(L"Caps").run(L"normal", [](odf::TextCharacterProperties& p) { p.smallCaps = tc::eFlagOff; });
    Converted c(b);
    // The first paragraph has no style, so small caps is written on the run itself.
    EXPECT_NE(std::string::npos, c.page.find("<span style=\"font-variant:small-caps;\">small</span>"));
    // Two thirds of its own size; without one, the browser's smaller size.
    EXPECT_NE(std::string::npos, c.page.find("<sup><span style=\"font-size:12pt;font-size:8pt;\">up</span></sup>"));
    EXPECT_NE(std::string::npos, c.page.find("<sub>down</sub>"));
    EXPECT_NE(std::string::npos, c.page.find(".cstlCaps{font-variant:small-caps;}"));
    // Inside the Caps style, a run that switches small caps off is written as font-variant:normal.
    EXPECT_NE(std::string::npos, c.page.find("<span style=\"font-variant:normal;\">normal</span>"));
}

// The document's default tab stops reach the page script; the page's
// blocks stack without collapsing their margins.
TEST(TextHtmlWriterTest, DefaultTabStopsAndSpacingThatAddsUp) {
    struct Case {
        int tab;
        const char* attribute;
    } cases[] = {{0, "data-default-tab=\"36\""}, {567, "data-default-tab=\"28.35\""}, {50000, "data-default-tab=\"36\""}};
    for (const Case& k : cases) {
        TextModelBuilder b;
        intermediate::common::TextPageGeometry g;
        g.defaultTab = k.tab;
        b.doc().setPageGeometry(g);
        b.paragraph().run(L"a\tb");
        Converted c(b);
        EXPECT_NE(std::string::npos, c.page.find("<div class=\"tsro-document\" " + std::string(k.attribute) + ">")) << k.tab;
        EXPECT_NE(std::string::npos,
                  c.page.find(".tsro-flow,.tsro-page-body,.tsro-header,.tsro-footer,.tsro-cell,.tsro-textbox{display:flex;"));
    }
}

TEST(TextHtmlWriterTest, TabStopsOfTheStyleAndTheParagraphGoToThePage) {
    using Stop = tc::TextTabStop;
    TextModelBuilder b;
    b.style(L"Toc", L"toc", tc::eStyleParagraph, L"", [](odf::TextStyle& s) {
        s.paragraph().tabs = {Stop{720, Stop::eLeft, Stop::eNone}, Stop{9360, Stop::eRight, Stop::eDots}};
    });
    b.paragraph(L"Toc").run(L"1\tIntroduction\t3");
    // The paragraph clears the style's first stop and adds a centred one.
    b.paragraph([](odf::TextParagraphProperties& p) {
         p.styleId = L"Toc";
         p.tabs = {Stop{720, Stop::eClear, 0}, Stop{4320, Stop::eCenter, 0}};
     }).run(L"x\ty");
    Converted c(b);
    // Stops are written as position in points, an alignment letter and a leader number: 720 gives
    // 36 l 0 and 9360 gives 468 r 1.
    EXPECT_NE(std::string::npos, c.page.find("data-tabs=\"36 l 0,468 r 1\">1<span class=\"tsro-tab\">")) << c.page;
    // The paragraph's clear removes the style's stop at 720 and its 4320 adds 216 c 0. The style's
    // right stop at 468 stays.
    EXPECT_NE(std::string::npos, c.page.find("data-tabs=\"216 c 0,468 r 1\">x<span")) << c.page;
    EXPECT_NE(std::string::npos, c.page.find("function layoutTabs(root)"));

    // MergeTabs applied directly: a clear removes the style stop at the same position, and a
    // paragraph stop at an existing position replaces it. Two stops remain, in position order, the
    // second taking the paragraph's line leader.
    const std::vector<Stop> merged = tc::MergeTabs({Stop{720, Stop::eLeft, 0}, Stop{9360, Stop::eRight, Stop::eDots}},
                                                   {Stop{720, Stop::eClear, 0}, Stop{4320, Stop::eCenter, 0},
                                                    Stop{9360, Stop::eLeft, Stop::eLine}});
    ASSERT_EQ(2u, merged.size());
    EXPECT_EQ(4320, merged[0].position);
    EXPECT_EQ(Stop::eCenter, merged[0].align);
    EXPECT_EQ(9360, merged[1].position);
    EXPECT_EQ(Stop::eLine, merged[1].leader);
}

// ---------------------------------------------------------------- lists

TEST(TextHtmlWriterTest, ListsCountPerListAndLevelAsAWordProcessorDoes) {
    TextModelBuilder b;
    b.list(1, {tc::eNumDecimal, tc::eNumLowerLetter, tc::eNumLowerRoman});
    b.list(2, {tc::eNumUpperRoman, tc::eNumBullet});
    b.list(3, {tc::eNumUpperLetter});
    // List 3 starts at 26, so its first item is Z and the next AA.
    static_cast<odf::TextNumLevel*>(b.doc().numbering().getAbstractNumById(3)->getLevelAt(0))->start = 26;
    // Level 1 of list 1 combines both counters, so "one a" reads 1.a).
    static_cast<odf::TextNumLevel*>(b.doc().numbering().getAbstractNumById(1)->getLevelAt(1))->text = L"%1.%2)";
    // The private-use bullet character is shown as U+25AA, the square expected among the labels.
    static_cast<odf::TextNumLevel*>(b.doc().numbering().getAbstractNumById(2)->getLevelAt(1))->text = L"\uF0A7";
    b.listItem(1, 0).run(L"one");     // 1.
    b.listItem(1, 1).run(L"one a");   // 1.a)
    b.listItem(2, 0).run(L"other");   // I.   another list in between
    b.listItem(1, 1).run(L"one b");   // 1.b)
    b.listItem(1, 2).run(L"deep");    // i.
    b.listItem(1, 0).run(L"two");     // 2.
    b.listItem(1, 1).run(L"two a");   // 2.a)  the deeper level starts again
    b.listItem(2, 1).run(L"bullet");  // a square
    b.listItem(2, 0).run(L"other 2"); // II.
    b.listItem(3, 0).run(L"z");       // Z.   start value 26
    b.listItem(3, 0).run(L"aa");      // AA.
    b.paragraph().run(L"plain");
    b.listItem(1, 0).run(L"three");   // 3.   a paragraph between does not restart
    b.listItem(7, 0).run(L"unknown"); // a list the document lacks: no number
    Converted c(b);
    const std::vector<std::string> expected = {"1.", "1.a)", "I.", "1.b)", "i.", "2.", "2.a)", "&#x25AA;", "II.",
                                               "Z.", "AA.", "3."};
    // Captures each number label, with the tab span that may follow it left out of the capture.
    EXPECT_EQ(expected, all(c.page, "<span class=\"tsro-num\"[^>]*>([^<]*)(?:<span class=\"tsro-tab\">\t</span>)?</span>"));
    // The item of the list the document lacks is an ordinary paragraph with no number span.
    EXPECT_NE(std::string::npos, c.page.find("<p>unknown</p>"));
    // The level's indent, the label hanging in it.
    EXPECT_NE(std::string::npos, c.page.find("<p style=\"margin-left:36pt;text-indent:-18pt;\"><span class=\"tsro-num\""));
}

// A number wears its paragraph mark's look, then what its level sets; a
// bullet's symbol font is not named, its character having been read.
TEST(TextHtmlWriterTest, ListNumbersWearTheMarksLook) {
    TextModelBuilder b;
    b.style(L"Normal", L"normal", tc::eStyleParagraph);
    b.style(L"Red", L"red", tc::eStyleParagraph, L"", [](odf::TextStyle& s) { s.character().fontColor = 0xFF0000; });
    b.list(1, {tc::eNumDecimal, tc::eNumBullet});
    auto* numbers = b.doc().numbering().getAbstractNumById(1);
    auto* bullet = static_cast<odf::TextNumLevel*>(numbers->getLevelAt(1));
    bullet->character = std::make_unique<odf::TextCharacterProperties>();
    bullet->character->fontName = L"Symbol";
    bullet->character->bold = tc::eFlagOn;
    b.paragraph([](odf::TextParagraphProperties& p) {
         p.styleId = L"Red";
         p.numberingId = 1;
         p.numberingLevel = 0;
     }).run(L"black");
    // The paragraph mark's color 0 and Arial override the Red style, so the first number is black
    // and in Arial.
    b.mark([](odf::TextCharacterProperties& p) { p.fontColor = 0; p.fontName = L"Arial"; });
    b.listItem(1, 1).run(L"bold bullet");
    Converted c(b);
    const std::vector<std::string> looks = all(c.page, "<span class=\"tsro-num\"([^>]*)>");
    ASSERT_EQ(2u, looks.size());
    EXPECT_NE(std::string::npos, looks[0].find("color:#000000;")) << looks[0];
    EXPECT_NE(std::string::npos, looks[0].find("font-family:&quot;Arial&quot;")) << looks[0];
    // A tab follows the number: it takes the hanging indent at least.
    EXPECT_EQ(" style=\"min-width:18pt;font-weight:bold;\"", looks[1]);
    // The tab after a number is laid out as any tab is.
    EXPECT_NE(std::string::npos, c.page.find(">1.<span class=\"tsro-tab\">\t</span></span>black</p>"));
}

TEST(TextHtmlWriterTest, NumberFormats) {
    const struct {
        long value;
        int format;
        const wchar_t* text;
    } cases[] = {{4, tc::eNumDecimal, L"4"},      {1994, tc::eNumUpperRoman, L"MCMXCIV"}, {9, tc::eNumLowerRoman, L"ix"},
                 {1, tc::eNumUpperLetter, L"A"},  {28, tc::eNumLowerLetter, L"bb"},       {0, tc::eNumUpperRoman, L"0"},
                 {5000, tc::eNumLowerRoman, L"5000"}, {7, 22, L"07"},                     {3, 255, L""},
                 {100000, tc::eNumUpperLetter, L"100000"}};
    for (const auto& k : cases) EXPECT_EQ(k.text, output::texthtml::FormatNumber(k.value, k.format)) << k.value;
    // Private-use U+F0A7 gives U+25AA and U+F0B7 gives U+2022. An empty bullet text also gives
    // U+2022; an ordinary character is kept.
    EXPECT_EQ(L"\u25AA", output::texthtml::BulletText(L"\uF0A7"));
    EXPECT_EQ(L"o", output::texthtml::BulletText(L"o"));
    EXPECT_EQ(L"\u2022", output::texthtml::BulletText(L"\uF0B7"));
    EXPECT_EQ(L"\u2022", output::texthtml::BulletText(L""));
}

// A Word 97-2003 document's lists, read and written: labels as the word
// processor shows them, restarts by a list override, counting across
// other paragraphs, and bullets in the character their font draws.
TEST(TextHtmlWriterTest, ListsOfAWord97DocumentNumberAsTheWordProcessorDoes) {
    using testsupport::DocBuilder;
    DocBuilder d;
    d.font(L"Times New Roman").font(L"Wingdings").font(L"Symbol");
    // Level placeholders are the characters 0 to 8.
    const std::wstring one(L"\x00.", 2), oneDotTwo(L"\x00.\x01.", 4);
    std::vector<DocBuilder::ListLevel> outline = {{1, 0, one}, {1, 4, L"\x01)"}, {1, 2, L"\x02."}};
    std::vector<DocBuilder::ListLevel> legal = {{1, 0, one}, {1, 0, oneDotTwo}};
    std::vector<DocBuilder::ListLevel> bullets = {{1, 23, L"\uF0A7", 1}, {1, 23, L"\uF0A8", 2}};
    while (outline.size() < 9) outline.push_back({1, 0, L"x"});
    while (legal.size() < 9) legal.push_back({1, 0, L"x"});
    while (bullets.size() < 9) bullets.push_back({1, 23, L"-"});
    // Each list is first padded to nine levels with filler entries.
    d.list(100, outline).list(200, legal).list(300, bullets);
    // Four overrides, and ListItem picks them in this order: 1 to 3 point at lists 100, 200 and
    // 300, and 4 restarts list 100's first level at five.
    d.listOverride(100).listOverride(200).listOverride(300).listOverride(100, 0, 5);
    d.paragraph(L"one", DocBuilder::ListItem(1, 0))        // 1.
        .paragraph(L"one a", DocBuilder::ListItem(1, 1))   // a)
        .paragraph(L"one b", DocBuilder::ListItem(1, 1))   // b)
        .paragraph(L"deep", DocBuilder::ListItem(1, 2))    // i.
        .paragraph(L"two", DocBuilder::ListItem(1, 0))     // 2.
        .paragraph(L"two a", DocBuilder::ListItem(1, 1))   // a)  the deeper level starts again
        .paragraph(L"between")
        .paragraph(L"three", DocBuilder::ListItem(1, 0))   // 3.  counts on across a plain paragraph
        .paragraph(L"chapter", DocBuilder::ListItem(2, 0)) // 1.
        .paragraph(L"section", DocBuilder::ListItem(2, 1)) // 1.1.
        .paragraph(L"section", DocBuilder::ListItem(2, 1)) // 1.2.
        .paragraph(L"square", DocBuilder::ListItem(3, 0))  // Wingdings: a small square
        .paragraph(L"dot", DocBuilder::ListItem(3, 1))     // Symbol: a diamond (Wingdings would draw a square)
        .paragraph(L"again", DocBuilder::ListItem(4, 0))   // 5.  the override restarts at five
        .paragraph(L"again", DocBuilder::ListItem(4, 0));  // 6.
    CCompoundStorage storage;
    // The compound storage opens the bytes DocBuilder produced. The pending error is cleared
    // before reading so an earlier test cannot stop the reader.
    ASSERT_TRUE(storage.OpenStorage(d.build()));
    common::clearError();
    auto doc = reader::word97_2003::ReadDocument(&storage);
    ASSERT_TRUE(doc != nullptr);
    Converted c(std::move(doc));
    // The override restarts only its own items (5. and 6.), while the items through the first
    // override count on across the plain paragraph to 3.
    const std::vector<std::string> expected = {"1.", "a)", "b)", "i.", "2.", "a)", "3.", "1.", "1.1.", "1.2.",
                                               "&#x25AA;", "&#x2666;", "5.", "6."};
    EXPECT_EQ(expected, all(c.page, "<span class=\"tsro-num\"[^>]*>([^<]*)(?:<span class=\"tsro-tab\">\t</span>)?</span>"));
}

// ---------------------------------------------------------------- tables

TEST(TextHtmlWriterTest, TablesKeepMergesBordersShadingAndWidths) {
    TextModelBuilder b;
    // A caret marks a cell covered by the cell above and "<" one covered by the cell to its left.
    // That yields one rowspan of 3 for "tall" and one colspan of 2 for "wide".
    b.table({{L"tall", L"wide", L"<", L"d"},
             {L"^", L"e", L"f", L"g"},
             {L"^", L"h", L"i", L"j"},
             {L"k", L"l", L"m", L"n"}});
    odf::TextTable* t = b.lastTable();
    t->properties().borders.set(intermediate::odfconverters::BorderProperties(
        tc::ITextBorderProperties::eInsideH, tc::ITextBorderProperties::eDotted, 0x00FF00, 2, 0));
    for (unsigned r = 0; r < t->getRowCount(); ++r) {
        auto* row = static_cast<odf::TextTableRow*>(t->getRowAt(r));
        for (unsigned i = 0; i < row->getCellCount(); ++i) {
            auto& cell = static_cast<odf::TextTableCell*>(row->getCellAt(i))->properties();
            // Each cell is 1440 twips, 72pt, for every grid column it spans, so every column ends
            // up 72pt wide.
            cell.width = 1440 * cell.gridSpan;
            cell.widthType = tc::eWidthTwips;
        }
    }
    // Row 3 is the last row, and its cell 1 is "l", the one shaded and given a red dashed left
    // border.
    auto* first = static_cast<odf::TextTableRow*>(t->getRowAt(3));
    auto& shaded = static_cast<odf::TextTableCell*>(first->getCellAt(1))->properties();
    shaded.fill = 0xCCDDEE;
    shaded.borders.set(intermediate::odfconverters::BorderProperties(tc::ITextBorderProperties::eLeft,
                                                                      tc::ITextBorderProperties::eDashed, 0xFF0000, 3, 0));
    // An exact row height of 400 twips is written as 20pt.
    first->properties().height = 400;
    first->properties().heightRule = tc::eHeightExact;
    // A table inside a cell.
    b.cell(1, 1).table({{L"in1", L"in2"}});
    Converted c(b);
    EXPECT_NE(std::string::npos, c.page.find("<td rowspan=\"3\""));
    EXPECT_NE(std::string::npos, c.page.find("<td colspan=\"2\""));
    EXPECT_EQ(1u, count(c.page, "rowspan="));
    // Sixteen grid places less the two covered and the one the span takes.
    const std::size_t outer = c.page.find("<table"), inner = c.page.find("<table", outer + 1);
    ASSERT_NE(std::string::npos, inner);
    // A 4 by 4 grid has sixteen places. The two places under "tall" and the one under "wide" have
    // no cell, giving 13 outer cells, plus 2 inner ones.
    EXPECT_EQ(13u + 2u, count(c.page, "<td"));
    // A cell's paragraphs stand in a column of blocks, their spacing adding up.
    EXPECT_NE(std::string::npos, c.page.find("><div class=\"tsro-cell\"><p>f</p>\n</div></td>"));
    EXPECT_LT(c.page.find("in1"), c.page.find(">g<"));
    EXPECT_EQ(2u, count(c.page, "</table>"));
    // The table's own top border is 1px solid black; the inside-horizontal border then appears as
    // top and bottom borders of the cells.
    EXPECT_NE(std::string::npos, c.page.find("border-top:1px solid #000000;"));  // the table's own
    EXPECT_NE(std::string::npos, c.page.find("border-top:2px dotted #00FF00;border-bottom:2px dotted #00FF00;"));
    // A cell's own border adds to the inside border it inherits, after its fill and width.
    EXPECT_NE(std::string::npos, c.page.find("background-color:#CCDDEE;width:72pt;border-top:2px dotted #00FF00;"
                                             "border-left:3px dashed #FF0000;"));
    EXPECT_NE(std::string::npos, c.page.find("<colgroup><col style=\"width:72pt\"><col style=\"width:72pt\">"));
    EXPECT_NE(std::string::npos, c.page.find("<tr style=\"height:20pt\">"));
}

// A table whose columns all give their width is as wide as they are, even
// wider than the text; a centred one overflows both sides as it would in
// the word processor. A width the table gives itself stays.
TEST(TextHtmlWriterTest, WideTablesKeepTheirColumnWidths) {
    struct Case {
        const char* what;
        int columnTwips, align, prefType, prefValue;
        const char* expected;
    } cases[] = {
        {"wider than the text, centred", 5000, tc::eAlignCenter, tc::eWidthNone, 0,
         "margin-left:auto;margin-right:auto;width:500pt;align-self:center;\">"},
        {"narrow, to the right", 1440, tc::eAlignRight, tc::eWidthNone, 0,
         ";margin-left:auto;width:144pt;align-self:flex-end;\">"},
        {"a width of its own", 5000, tc::eAlignNotSet, tc::eWidthPercent, 5000,
         ";width:100%;\">"},
    };
    for (const Case& k : cases) {
        TextModelBuilder b;
        b.table({{L"a", L"b"}});
        odf::TextTable* t = b.lastTable();
        t->properties().alignment = k.align;
        t->properties().prefWidthType = k.prefType;
        t->properties().prefWidthValue = k.prefValue;
        auto* row = static_cast<odf::TextTableRow*>(t->getRowAt(0));
        for (unsigned i = 0; i < row->getCellCount(); ++i) {
            auto& cell = static_cast<odf::TextTableCell*>(row->getCellAt(i))->properties();
            cell.width = k.columnTwips;
            cell.widthType = tc::eWidthTwips;
        }
        Converted c(b);
        EXPECT_NE(std::string::npos, c.page.find(k.expected)) << k.what << "\n" << c.page.substr(c.page.find("<table"), 200);
    }
    // Columns that only a spanning cell covers have no width of their own:
    // the table is not narrowed to the ones that do.
    TextModelBuilder b;
    b.table({{L"bar", L"text", L"<"}});
    auto* row = static_cast<odf::TextTableRow*>(b.lastTable()->getRowAt(0));
    for (unsigned i = 0; i < row->getCellCount(); ++i) {
        auto& cell = static_cast<odf::TextTableCell*>(row->getCellAt(i))->properties();
        // The first column is 360 twips and the other two are covered only by the 9000-twip
        // spanning cell, so the table gets neither a width nor a colgroup.
        cell.width = i == 0 ? 360 : 9000;
        cell.widthType = tc::eWidthTwips;
    }
    Converted c(b);
    EXPECT_NE(std::string::npos, c.page.find("<table class=\"tsro-table\" style=\"border-top:1px solid #000000;\">"))
        << c.page.substr(c.page.find("<table"), 200);
    EXPECT_EQ(std::string::npos, c.page.find("<colgroup>"));
}

TEST(TextHtmlWriterTest, BorderStyles) {
    using B = tc::ITextBorderProperties;
    const struct {
        int type;
        unsigned width;
        const char* css;
    } cases[] = {{B::eSingle, 1, "border-top:1px solid #123456;"},  {B::eSingle, 255, "border-top:1px solid #123456;"},
                 {B::eThick, 0, "border-top:2px solid #123456;"},   {B::eDouble, 1, "border-top:3px double #123456;"},
                 {B::eDotted, 2, "border-top:2px dotted #123456;"}, {B::eDashed, 4, "border-top:4px dashed #123456;"},
                 {B::eNone, 4, "border-top:none;"},                 {B::eWave, 400, "border-top:20px solid #123456;"}};
    for (const auto& k : cases)
        EXPECT_EQ(k.css, output::BorderPropertiesHtmlWriter::generateBorderStyle("top", k.type, 0x123456, k.width)) << k.type;
    const intermediate::odfconverters::BorderProperties inside(B::eInsideV, B::eSingle, 0, 1, 0);
    // An inside-vertical border has no side of its own and gives nothing until a side is named.
    EXPECT_EQ("", output::BorderPropertiesHtmlWriter::getCssString(&inside));
    EXPECT_EQ("border-left:1px solid #000000;", output::BorderPropertiesHtmlWriter::getCssString(&inside, "left"));
}

// ---------------------------------------------------------------- pictures and charts

TEST(TextHtmlWriterTest, EachDistinctPictureIsSavedOnceAndKeepsItsSize) {
    TextModelBuilder b;
    // The shared pointer is used twice and an equal copy once. All three show the single file
    // report_res_0.png, so pictures are matched by content.
    auto shared = std::make_shared<const std::vector<unsigned char>>(kPng);
    std::vector<unsigned char> jpeg = {0xFF, 0xD8, 0xFF, 0xE0, 0, 0x10, 'J', 'F', 'I', 'F', 0};
    b.paragraph().picture(200, 100, shared, L"png", L"A \"logo\"");
    b.paragraph().picture(50, 25, shared, L"png");  // the same bytes, shown smaller
    b.paragraph().picture(10, 10, kPng, L"png");    // equal bytes of its own
    b.paragraph().picture(30, 20, jpeg, L"jpg");
    // Bytes no page can show produce neither a file nor an img element.
    b.paragraph().picture(30, 20, std::vector<unsigned char>{1, 2, 3}, L"tif");  // nothing a page shows
    b.paragraph().linkedPicture(L"https://example.com/a.png", L"remote");
    // A linked picture with a file scheme becomes bracketed text in a span; the https one becomes
    // a link opening in a new tab.
    b.paragraph().linkedPicture(L"file:///etc/passwd");
    Converted c(b);
    // The TIF is skipped, so the JPEG takes the next index, 1.
    EXPECT_EQ((std::vector<std::string>{"out.html", "report_res_0.png", "report_res_1.jpg"}), listFolder(c.dir.path()));
    EXPECT_EQ(3u, count(c.page, "src=\"report_res_0.png\""));
    EXPECT_NE(std::string::npos, c.page.find("<img src=\"report_res_0.png\" width=\"200\" height=\"100\" alt=\"A &quot;logo&quot;\" style=\"aspect-ratio:200/100;\">"));
    EXPECT_NE(std::string::npos, c.page.find("<img src=\"report_res_0.png\" width=\"50\" height=\"25\" alt=\"\" style=\"aspect-ratio:50/25;\">"));
    EXPECT_NE(std::string::npos, c.page.find("src=\"report_res_1.jpg\""));
    EXPECT_EQ(4u, count(c.page, "<img"));  // none for the linked or unreadable pictures
    EXPECT_NE(std::string::npos, c.page.find("<a class=\"tsro-linked-picture\" href=\"https://example.com/a.png\" "
                                             "target=\"_blank\" rel=\"noopener noreferrer\">[remote]</a>"));
    EXPECT_NE(std::string::npos, c.page.find("<span class=\"tsro-linked-picture\">[file:///etc/passwd]</span>"));
    EXPECT_EQ(3u, c.files.size());  // two pictures and the page
    // The saved PNG is the kPng bytes, whose width reads back as 1.
    EXPECT_EQ(1, testsupport::inspectPng(c.file("report_res_0.png")).width);
}

TEST(TextHtmlWriterTest, MetafilesBecomePngPictures) {
    TextModelBuilder b;
    // The metafile's 1000 by 500 drawing is rendered to a PNG.
    b.paragraph().picture(100, 50, testsupport::tinyWmf(1000, 500), L"wmf", L"drawing");
    Converted c(b);
    EXPECT_NE(std::string::npos, c.page.find("<img src=\"report_res_0.png\" width=\"100\" height=\"50\" alt=\"drawing\" style=\"aspect-ratio:100/50;\">"));
    const testsupport::Picture png = testsupport::inspectPng(c.file("report_res_0.png"));
    ASSERT_GT(png.height, 0);
    // The rendered PNG keeps the 2:1 proportion of the 1000 by 500 drawing.
    EXPECT_EQ(2, png.width / png.height);  // the drawing keeps its proportions
}

TEST(TextHtmlWriterTest, ChartsAreDrawnAsInWorkbooks) {
    auto chart = std::make_shared<CHART_INFO>();
    chart->type = CHART_INFO::eBar;
    chart->title = L"Sales <2026>";
    chart->categories = {L"Q1", L"Q2", L"Q3"};
    chart->series.push_back(CHART_SERIES{L"North", {1.f, 3.f, 2.f}});
    // The anchor spans columns 1 to 5 and rows 2 to 12; with no size of its own, the chart's 256
    // by 150 pixels come from these cells.
    chart->col1 = 1;
    chart->col2 = 5;
    chart->row1 = 2;
    chart->row2 = 12;
    TextModelBuilder b;
    b.paragraph().run(L"Before").chart(chart);
    Converted c(b);
    // No size of its own: the anchor's cells give it.
    EXPECT_NE(std::string::npos, c.page.find("<img class=\"tsro-chart\" src=\"report_chart_0.png\" width=\"256\" "
                                             "height=\"150\" alt=\"Sales &lt;2026&gt;\">"));
    const testsupport::Picture png = testsupport::inspectPng(c.file("report_chart_0.png"));
    EXPECT_GT(png.width, 0);
    EXPECT_GT(png.colours, 1);
    // The size the writer works out stays out of the chart object, whose width is still 0.
    EXPECT_EQ(0, chart->width);  // the model is left as it was
}

// ---------------------------------------------------------------- page content

TEST(TextHtmlWriterTest, HeadersFootersAndNotesWithBackLinks) {
    TextModelBuilder b;
    b.header().paragraph().run(L"Head line");
    // A header paragraph of only spaces adds nothing; a single header element stays.
    b.header().paragraph().run(L"  ");  // an empty header is left out
    b.footer().paragraph().run(L"Foot line");
    int first = -1, second = -1;
    b.note(&first).paragraph().run(L"First note.");
    b.note(&second).paragraph().run(L"Second <note>.");
    // The first reference's mark is the character 0x02, which makes the note number itself (1).
    // The second reference gives its own mark, "*".
    b.body().paragraph().run(L"Text").noteReference(first, std::wstring(1, L'\x02')).run(L" more").noteReference(second, L"*");
    b.paragraph().run(L"Again").noteReference(first);
    Converted c(b);
    const std::size_t header = c.page.find("<div class=\"tsro-header\" data-pages=\"rest\">"),
                      flow = c.page.find("<div class=\"tsro-flow\">"),
                      footer = c.page.find("<div class=\"tsro-footer\" data-pages=\"rest\">");
    ASSERT_NE(std::string::npos, header);
    ASSERT_NE(std::string::npos, footer);
    EXPECT_LT(header, flow);
    EXPECT_LT(flow, footer);
    EXPECT_EQ(1u, count(c.page, "tsro-header\""));
    EXPECT_LT(c.page.find("Head line"), flow);
    EXPECT_GT(c.page.find("Foot line"), footer);
    // The first reference to a note carries the id the note's back link points to.
    EXPECT_NE(std::string::npos, c.page.find("Text<sup class=\"tsro-noteref\"><a id=\"tsro-ref-1\" href=\"#tsro-note-1\">1</a></sup>"));
    EXPECT_NE(std::string::npos, c.page.find("<a id=\"tsro-ref-2\" href=\"#tsro-note-2\">*</a>"));
    // A second reference to a note links to it without a second id.
    EXPECT_NE(std::string::npos, c.page.find("Again<sup class=\"tsro-noteref\"><a href=\"#tsro-note-1\">1</a></sup>"));
    // The second reference to note 1 has no id, so the id stays unique.
    EXPECT_EQ(1u, count(c.page, "id=\"tsro-ref-1\""));
    const std::size_t notes = c.page.find("<hr class=\"tsro-notes-rule\">");
    ASSERT_NE(std::string::npos, notes);
    // The notes, under their rule, come after the flow and before the footer.
    EXPECT_LT(notes, footer);
    EXPECT_NE(std::string::npos, c.page.find("<div class=\"tsro-note\" id=\"tsro-note-1\"><a class=\"tsro-note-back\" "
                                             "href=\"#tsro-ref-1\">1</a><p>First note.</p>"));
    // The note's text is escaped like any other text.
    EXPECT_NE(std::string::npos, c.page.find("href=\"#tsro-ref-2\">*</a><p>Second &lt;note&gt;.</p>"));
}

// A header or footer for the first page or the even pages is written
// apart, even empty (those pages then show none); read top to bottom the
// page shows the first page's header and the last page's footer.
TEST(TextHtmlWriterTest, HeadersAndFootersByThePagesTheyStandOn) {
    struct Case {
        const char* what;
        bool first, emptyFirst, even;
        std::vector<std::string> headers;  // in order: pages, then " hidden" when hidden
    } cases[] = {
        {"default only", false, false, false, {"rest"}},
        {"title page", true, false, false, {"rest hidden", "first"}},
        {"title page without a header of its own", true, true, false, {"rest hidden", "first"}},
        {"facing pages", false, false, true, {"rest", "even hidden"}},
        {"both", true, false, true, {"rest hidden", "first", "even hidden"}},
    };
    for (const Case& k : cases) {
        TextModelBuilder b;
        b.header().paragraph().run(L"Every page");
        if (k.first) {
            b.header(tc::eHeaderFirst);
            if (!k.emptyFirst) b.paragraph().run(L"Page one");
        }
        if (k.even) b.header(tc::eHeaderEven).paragraph().run(L"Even page");
        b.footer().paragraph().run(L"Foot");
        if (k.first) b.footer(tc::eHeaderFirst).paragraph().run(L"First foot");
        b.body().paragraph().run(L"Text");
        Converted c(b);
        std::vector<std::string> got;
        // The capture is the page kind, optionally followed by a quote and " hidden". The loop
        // rewrites that into the plain "kind hidden" form the cases list.
        for (const std::string& m : all(c.page, "<div class=\"tsro-header\" data-pages=\"([a-z]+(?:\" hidden)?)")) {
            std::string v = m;
            const std::size_t quote = v.find('"');
            if (quote != std::string::npos) v = v.substr(0, quote) + " hidden";
            got.push_back(v);
        }
        EXPECT_EQ(k.headers, got) << k.what;
        // Hidden ones stay hidden although headers are laid out as flex boxes.
        EXPECT_NE(std::string::npos, c.page.find(".tsro-document>[hidden]{display:none}"));
        // "Page one" appears only when the first-page header has text.
        EXPECT_EQ(!k.first || k.emptyFirst, c.page.find("Page one") == std::string::npos) << k.what;
        const std::vector<std::string> footers =
            all(c.page, "<div class=\"tsro-footer\" data-pages=\"([a-z]+\"(?: hidden)?)>");
        const std::vector<std::string> expected =
            k.first ? std::vector<std::string>{"rest\"", "first\" hidden"} : std::vector<std::string>{"rest\""};
        EXPECT_EQ(expected, footers) << k.what;
    }
}

// A later section's headers and footers carry its number; where it begins
// the body says so for the page script. Its default block stands even
// empty: it replaces the one before.
TEST(TextHtmlWriterTest, HeadersAndFootersOfLaterSections) {
    TextModelBuilder b;
    b.header().paragraph().run(L"First section");
    b.header(tc::eHeaderDefault, 2).paragraph().run(L"Third section");
    b.header(tc::eHeaderFirst, 2).paragraph().run(L"Third, first page");
    b.footer().paragraph().run(L"Foot");
    // Section 2's default footer is empty but still written, and it hides section 1's footer.
    b.footer(tc::eHeaderDefault, 2);
    b.body().paragraph().run(L"one");
    b.paragraph().run(L"two");
    // Body item 1 is the paragraph "two". Its section break puts the section 2 marker right after
    // it.
    static_cast<odf::TextParagraph*>(b.doc().content().body().at(1))->setSectionBreak(2);
    b.paragraph().run(L"three");
    Converted c(b);
    const std::vector<std::string> headers = all(c.page, "<div class=\"tsro-header\" ([^>]*)>");
    const std::vector<std::string> expected = {"data-pages=\"rest\"", "data-pages=\"rest\" data-section=\"2\" hidden",
                                               "data-pages=\"first\" data-section=\"2\" hidden"};
    EXPECT_EQ(expected, headers);
    // Read top to bottom the last section's footer shows.
    EXPECT_EQ((std::vector<std::string>{"data-pages=\"rest\" hidden", "data-pages=\"rest\" data-section=\"2\""}),
              all(c.page, "<div class=\"tsro-footer\" ([^>]*)>"));
    EXPECT_NE(std::string::npos, c.page.find("<p>two</p>\n<div class=\"tsro-section\" data-section=\"2\"></div>\n<p>three</p>"));
}

// Indents may be negative; the model's "not set" is none of them.
TEST(TextHtmlWriterTest, NegativeIndentsReachThePage) {
    TextModelBuilder b;
    b.paragraph([](odf::TextParagraphProperties& p) { p.indentLeft = -360; p.indentRight = -1; }).run(L"out");
    b.paragraph().run(L"plain");
    // A number hangs out into the margin when the indent is smaller.
    b.list(1, {tc::eNumDecimal});
    b.paragraph([](odf::TextParagraphProperties& p) {
         p.numberingId = 1;
         p.numberingLevel = 0;
         p.indentLeft = 0;
     }).run(L"outdented");
    Converted c(b);
    // -360 twips give -18pt and -1 gives -0.05pt; the paragraph with no indents gets no style
    // attribute.
    EXPECT_NE(std::string::npos, c.page.find("<p style=\"margin-left:-18pt;margin-right:-0.05pt;\">out</p>")) << c.page;
    EXPECT_NE(std::string::npos, c.page.find("<p>plain</p>"));
    // An explicit left indent of 0 with the level's 18pt hanging puts the number 18pt out into the
    // margin.
    EXPECT_NE(std::string::npos, c.page.find("margin-left:0pt;text-indent:-18pt;\"><span class=\"tsro-num\""));
}

TEST(TextHtmlWriterTest, BookmarksInternalLinksTextBoxesAndHeadings) {
    TextModelBuilder b;
    b.style(L"Normal", L"Normal", tc::eStyleParagraph);
    b.style(L"H1", L"heading 1", tc::eStyleParagraph, L"", [](odf::TextStyle& s) { s.paragraph().outlineLevel = 0; });
    b.paragraph(L"H1").bookmark(L"_Toc 1").run(L"Title");
    b.paragraph().link(L"go", L"_Toc 1", true, L"To the title").run(L" and ").link(L"web", L"HTTP://example.com/?a=1&b=2");
    b.paragraph().run(L"outside").textBox(144, 72).paragraph().run(L"inside box");
    Converted c(b);
    // An outline level of 0 makes the paragraph an h1. The bookmark id takes a bm_ prefix, with
    // the underscore encoded as _5F_ and the space as _20_.
    EXPECT_NE(std::string::npos, c.page.find("<h1 class=\"cstlH1\"><a id=\"bm__5F_Toc_20_1\"></a>Title</h1>"));
    // The internal link points at the encoded bookmark and keeps its tooltip. The external one has
    // its ampersand escaped and opens in a new tab with noopener noreferrer.
    EXPECT_NE(std::string::npos, c.page.find("<a href=\"#bm__5F_Toc_20_1\" title=\"To the title\">go</a> and "
                                             "<a href=\"HTTP://example.com/?a=1&amp;b=2\" target=\"_blank\" "
                                             "rel=\"noopener noreferrer\">web</a>"));
    // The text box follows its paragraph as a block 144pt wide and at least 72pt tall, holding its
    // own paragraphs.
    EXPECT_NE(std::string::npos, c.page.find("<p class=\"cstlNormal\">outside</p>\n<div class=\"tsro-textbox\" "
                                             "style=\"width:144pt;min-height:72pt;\">\n<p class=\"cstlNormal\">inside box</p>\n</div>"));
    // Paragraphs of the default style are no headings.
    EXPECT_EQ(1u, count(c.page, "<h1"));
}

// ---------------------------------------------------------------- hostile documents

// Every piece of document text that reaches the page tries to become markup,
// script or a path; none may.
TEST(TextHtmlWriterTest, DocumentTextNeverBecomesMarkupScriptOrAPath) {
    // Reused for author, generator, bookmark, link targets, tooltips and alt text, so each of
    // those paths is exercised.
    const std::wstring evil = L"\"'><script>alert(1)</script><!--";
    TextModelBuilder b;
    common::DocumentProperties properties;
    properties.title = L"</title><script>alert(1)</script>";
    properties.author = evil;
    b.properties(properties);
    b.doc().setLanguage(L"en\"><script>");
    b.doc().setGenerator(evil);
    b.style(L"x\"><script>{}", L"n", tc::eStyleParagraph, L"", [](odf::TextStyle& s) {
        s.character().fontName = L"Arial\";}</style><script>alert(1)</script>\\";
    });
    b.style(L"../../c", L"n", tc::eStyleCharacter, L"", [](odf::TextStyle& s) { s.character().fontName = L"a\nb\u00e9"; });
    b.paragraph(L"x\"><script>{}").bookmark(evil).run(L"<b>not bold</b>");
    // Mixed case, leading spaces, a tab inside the scheme name, data, vbscript, file and UNC
    // targets; the last is a plain file name.
    for (const wchar_t* target : {L"javascript:alert(1)", L"  JaVaScRiPt:alert(1)", L"java\tscript:alert(1)",
                                  L"data:text/html,<script>alert(1)</script>", L"vbscript:msgbox(1)", L"file:///etc/passwd",
                                  L"\\\\server\\share", L"report.doc"})
        b.paragraph().link(L"link text", target, false, evil);
    b.paragraph().link(L"inside", evil, true, evil);
    b.paragraph().run(L"run", [](odf::TextCharacterProperties& p) {
        p.styleId = L"../../c";
        p.fontName = L"Evil\"; background:url(http://x/)";
    });
    // The picture's extension is a path of parent steps, and its alt text is the hostile string.
    b.paragraph().picture(10, 10, kPng, L"../../../etc/passwd", evil);
    b.paragraph().linkedPicture(L"javascript:alert(1)", evil);
    b.paragraph().linkedPicture(L"http://tracker.example/pixel.gif\" onerror=\"alert(1)");
    // The source path holds parent steps, angle brackets and quotes; it decides the picture's file
    // name and the title.
    Converted c(b, L"/docs/../../<evil> \"name\".doc");

    ASSERT_FALSE(c.page.empty());
    // The page's own script, style and title elements each occur once, so no text opened another.
    EXPECT_EQ(1u, count(c.page, "<script>"));  // the page's own
    EXPECT_EQ(1u, count(c.page, "</script>"));
    EXPECT_EQ(1u, count(c.page, "</style>"));
    EXPECT_EQ(1u, count(c.page, "<title>"));
    EXPECT_EQ(std::string::npos, c.page.find("<!--"));
    EXPECT_EQ(std::string::npos, c.page.find("<b>"));
    EXPECT_EQ(std::string::npos, c.page.find("\\\\server"));
    std::string lower = c.page;
    // The page is lowercased so a scheme in any mix of cases is caught by the search that follows.
    for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    for (const char* scheme : {"javascript:", "vbscript:", "data:", "file:"})
        EXPECT_EQ(std::string::npos, lower.find(scheme)) << scheme;
    // No link survives but the one inside the document; the rest is text.
    EXPECT_EQ(8u, count(c.page, ">link text</p>"));
    EXPECT_EQ(1u, count(c.page, "<a href="));
    EXPECT_EQ(std::string::npos, c.page.find("\" onerror"));
    // A font name stays inside its CSS string, the string inside its attribute.
    EXPECT_NE(std::string::npos,
              c.page.find(" style=\"font-family:&quot;Evil\\22 ; background:url(http://x/)&quot;,sans-serif;\">run</span>"));
    EXPECT_EQ(std::string::npos, c.page.find("lang="));
    // Names in the style sheet and attributes are tokens and CSS strings.
    EXPECT_NE(std::string::npos, c.page.find("font-family:\"Arial\\22 ;}\\3C /style\\3E \\3C script\\3E alert(1)\\3C /script\\3E \\5C \""));
    // A newline becomes \A and the é becomes \E9, so CSS strings are plain ASCII.
    EXPECT_NE(std::string::npos, c.page.find("font-family:\"a\\A b\\E9 \""));
    // In class names each character outside the token set becomes its hex code between
    // underscores: " is _22_, > is _3E_ and { is _7B_.
    EXPECT_NE(std::string::npos, c.page.find("<p class=\"cstlx_22__3E__3C_script_3E__7B__7D_\">"));
    EXPECT_NE(std::string::npos, c.page.find("<span class=\"cstl_2E__2E__2F__2E__2E__2F_c\""));
    // Every file stays in the output folder under a safe name.
    for (const std::string& name : listFolder(c.dir.path()))
        EXPECT_TRUE(name == "out.html" || name == "_evil___name__res_0.png") << name;
    // Every announced path begins with the output folder.
    for (const std::wstring& file : c.files) EXPECT_EQ(0u, file.find(FileSystem::stringToWstring(c.dir.path() + "/")));
}

TEST(TextHtmlWriterTest, SafeTokensAreOneToOneAndCssStringsPlainAscii) {
    EXPECT_EQ("Heading1", output::texthtml::SafeToken(L"Heading1"));
    // "a b" encodes to a_20_b, so the underscore itself is encoded (as _5F_, per the bookmark
    // test); otherwise the two names would collide.
    EXPECT_NE(output::texthtml::SafeToken(L"a b"), output::texthtml::SafeToken(L"a_20_b"));
    EXPECT_NE(output::texthtml::SafeToken(L"a-b"), output::texthtml::SafeToken(L"a_2D_b"));
    EXPECT_EQ("a_4E2D_", output::texthtml::SafeToken(L"a\u4e2d"));
    // A NUL character becomes \FFFD, and a character beyond the 16-bit range is written by its
    // full code point, \1F600, ended by a space.
    EXPECT_EQ("\"\\FFFD  x\\1F600 \"", output::texthtml::CssString(std::wstring(1, L'\0') + L" x\U0001F600"));
    const struct {
        long twips;
        const char* points;
    } cases[] = {{0, "0"}, {20, "1"}, {30, "1.5"}, {1, "0.05"}, {-130, "-6.5"}, {11906, "595.3"}};
    for (const auto& k : cases) EXPECT_EQ(k.points, output::texthtml::Points(k.twips)) << k.twips;
    // Multiples scale the font's own line (about 1.15 of its size).
    EXPECT_EQ("normal", output::texthtml::LineHeight(240));
    EXPECT_EQ("2.3", output::texthtml::LineHeight(480));
    EXPECT_EQ("1.32", output::texthtml::LineHeight(276));
    // Zero and an absurdly large spacing give an empty string, meaning no line-height is written.
    EXPECT_EQ("", output::texthtml::LineHeight(0));
    EXPECT_EQ("", output::texthtml::LineHeight(1000000));
    // Exact 240 is 12pt. At-least 360 keeps the font's own line unless 18pt is taller. A negative
    // exact value is dropped.
    EXPECT_EQ("12pt", output::texthtml::LineHeight(240, intermediate::common::eLineExact));
    EXPECT_EQ("max(1.15em,18pt)", output::texthtml::LineHeight(360, intermediate::common::eLineAtLeast));
    EXPECT_EQ("", output::texthtml::LineHeight(-20, intermediate::common::eLineExact));
}

// ---------------------------------------------------------------- failures and limits

TEST(TextHtmlWriterTest, NoPackageIsAnErrorAndAPendingErrorStopsTheWriter) {
    common::clearError();
    {
        // A null package raises the error as the writer is built; converting afterwards must
        // simply return.
        TextHtmlWriter writer(nullptr, nullptr, L"/tmp/", nullptr);
        EXPECT_TRUE(common::errorPending());
        EXPECT_STREQ("Invalid odf received.", common::pendingError().message());
        writer.__convert();
    }
    common::clearError();
    testsupport::TempDir dir;
    TextModelBuilder b;
    b.paragraph().run(L"x");
    const std::string out = dir.file("out.html");
    std::unique_ptr<CEngineOptions> options(
        new CEngineOptions(L"/d/x.doc", (L"OUTPUTFILE=" + std::wstring(out.begin(), out.end()) + L"#").c_str()));
    // A writer without an event sink is allowed.
    TextHtmlWriter writer(b.build(), nullptr, L"", std::move(options));
    // The error is raised after construction, so the conversion itself must notice it and write no
    // page.
    common::raise(eEx_Exception, "stop");
    writer.__convert();
    EXPECT_FALSE(FileSystem::fileExists(FileSystem::stringToWstring(out)));
    common::clearError();
}

TEST(TextHtmlWriterTest, AnUnwritablePageIsAnError) {
    TextModelBuilder b;
    b.paragraph().run(L"x");
    // The output folder does not exist, so writing the page fails and leaves an error pending.
    std::unique_ptr<CEngineOptions> options(new CEngineOptions(L"/d/x.doc", L"OUTPUTFILE=/nonexistent-folder/x/out.html#"));
    common::clearError();
    ::testing::internal::CaptureStdout();
    TextHtmlWriter writer(b.build(), nullptr, L"", std::move(options));
    writer.__convert();
    ::testing::internal::GetCapturedStdout();
    EXPECT_TRUE(common::errorPending());
    common::clearError();
}

// A body larger than the page limit ends after its last whole paragraph,
// with its closing tags.
TEST(TextHtmlWriterTest, APageBeyondTheSizeLimitEndsWithWholeUnits) {
    // The limit comes from the current conversion context, so the test follows whatever it is set
    // to.
    const std::uint32_t limit = common::ConversionContext::current().pageSizeLimit();
    ASSERT_GT(limit, 0u);
    TextModelBuilder b;
    const std::wstring line(200, L'w');
    // Each 200-character paragraph is counted as 210 bytes, and the loop runs 100000 bytes past
    // the limit so the cut must happen.
    for (std::uint32_t written = 0; written < limit + 100000; written += 210) b.paragraph().run(line);
    b.footer().paragraph().run(L"the end");
    Converted c(b);
    // The page stays within the limit but is cut late, not early, and no paragraph is left open.
    EXPECT_LE(c.page.size(), limit);
    EXPECT_GT(c.page.size(), limit / 2);
    EXPECT_EQ(count(c.page, "<p>"), count(c.page, "</p>"));
    // The page still ends with the closing html tag, so the footer and closing tags are written
    // after the cut.
    EXPECT_EQ(c.page.size() - std::strlen("</html>\n"), c.page.rfind("</html>\n"));
}
