/*
 * Tests the text helpers used by the HTML output. They escape for element text and for attribute
 * values, decode bytes as UTF-8 with a per-byte fallback, quote names as CSS strings, filter
 * external link schemes and derive file names from a source name. Each case table is checked entry
 * by entry, and the other expected value is streamed to show which entry failed.
 */
#include <gtest/gtest.h>

#include <string>

#include "Output/HtmlEscape.h"
#include "Output/OutputNames.h"

namespace {

// One input with its expected escape for element text and for an attribute value.
struct EscapeCase {
    const wchar_t* in;
    const char* text;
    const char* attribute;
};

TEST(HtmlEscapeTest, TextAndAttributeValues) {
    // The apostrophe is escaped only in attributes. In text, a tab becomes three non-breaking
    // spaces and a newline becomes "<br />". Every non-ASCII character becomes a hex character
    // reference.
    const EscapeCase cases[] = {
        {L"", "", ""},
        {L"plain", "plain", "plain"},
        {L"x\"onmouseover=\"alert(1)", "x&quot;onmouseover=&quot;alert(1)", "x&quot;onmouseover=&quot;alert(1)"},
        {L"a'b", "a'b", "a&#39;b"},
        {L"<b>&</b>", "&lt;b&gt;&amp;&lt;/b&gt;", "&lt;b&gt;&amp;&lt;/b&gt;"},
        // Line breaks and tabs mean layout in text, nothing in an attribute.
        {L"a\nb\tc", "a<br />b&nbsp;&nbsp;&nbsp;c", "a&#xA;b&#x9;c"},
        {L"\u00DCbersicht \u8868", "&#xDC;bersicht &#x8868;", "&#xDC;bersicht &#x8868;"},
        // A pair of UTF-16 halves is one character, a lone half none.
        {L"\xD83D\xDE00 \xD800", "&#x1F600; &#xFFFD;", "&#x1F600; &#xFFFD;"},
    };
    for (const EscapeCase& c : cases) {
        EXPECT_EQ(c.text, output::EscapeText(c.in)) << c.attribute;
        EXPECT_EQ(c.attribute, output::EscapeAttribute(std::wstring(c.in))) << c.text;
    }
}

TEST(HtmlEscapeTest, BytesAreUtf8WhenTheyCanBe) {
    // Valid UTF-8 is decoded; otherwise each byte becomes the character with that code, as in the
    // "\xDC-" case. The narrow EscapeAttribute decodes the same way first, so UTF-8 "é" becomes
    // "&#xE9;".
    EXPECT_EQ(L"\u00DCbersicht", output::TextOfBytes("\xC3\x9C" "bersicht"));
    EXPECT_EQ(L"plain", output::TextOfBytes("plain"));
    EXPECT_EQ(L"\u00DC-", output::TextOfBytes("\xDC-"));  // not UTF-8: one character per byte
    EXPECT_EQ("/d&#xE9;p&#xF4;t/a.css", output::EscapeAttribute(std::string("/d\xC3\xA9p\xC3\xB4t/a.css")));
}

struct CssCase {
    const wchar_t* in;
    const char* out;
};

// Whatever a font name holds, it stays one quoted string: no quote, comment,
// bracket, backslash, brace or semicolon of its own reaches the style sheet.
TEST(HtmlEscapeTest, CssStringsCannotEndTheirDeclaration) {
    // Each dangerous or non-ASCII character becomes a backslash, its hex code and a space. For
    // example, "a';}body{x" gives \27 for the quote, \3B for ";", \7D for "}" and \7B for "{".
    const CssCase cases[] = {
        {L"", "''"},
        {L"Arial", "'Arial'"},
        {L"Times New Roman", "'Times New Roman'"},
        {L"a';}body{x", "'a\\27 \\3B \\7D body\\7B x'"},
        {L"x\"y", "'x\\22 y'"},
        {L"/*", "'\\2F \\2A '"},
        {L"url(x)", "'url\\28 x\\29 '"},
        {L"[a]\\", "'\\5B a\\5D \\5C '"},
        {L"<\n\x01>", "'\\3C \\3E '"},  // controls are dropped
        {L"\uFF2D\uFF33 \xD83D\xDE00\xD800", "'\\FF2D \\FF33  \\1F600 \\FFFD '"},
    };
    for (const CssCase& c : cases) {
        const std::string css = output::CssString(c.in);
        EXPECT_EQ(c.out, css);
        // One string: quotes only at its ends, nothing but ASCII inside.
        ASSERT_GE(css.size(), 2u);
        // Searching for a quote from index 1 must find only the closing one, so no quote appears
        // inside the string.
        EXPECT_EQ(css.size() - 1, css.find_first_of("'\"", 1)) << css;
        // Every byte must be printable ASCII, which proves controls were dropped or escaped.
        for (char ch : css) EXPECT_TRUE(ch >= 0x20 && ch < 0x7F) << css;
    }
}

struct StemCase {
    const wchar_t* source;
    const wchar_t* stem;
};

// Leading whitespace is skipped and the scheme matches in any case. A scheme split by a tab, a
// bare "http:", a relative name or an empty link is refused. A refused link leaves href empty.
TEST(HtmlEscapeTest, ExternalLinksKeepOnlyTheSchemesAViewerMayFollow) {
    const struct {
        const wchar_t* link;
        bool allowed;
        const wchar_t* href;
    } cases[] = {{L"http://example.com/a", true, L"http://example.com/a"},
                 {L"  HTTPS://example.com", true, L"HTTPS://example.com"},
                 {L"mailto:a@example.com", true, L"mailto:a@example.com"},
                 {L"\tftp://example.com/f", true, L"ftp://example.com/f"},
                 {L"javascript:alert(1)", false, L""},
                 {L"java\tscript:alert(1)", false, L""},
                 {L"data:text/html,x", false, L""},
                 {L"vbscript:x", false, L""},
                 {L"file:///etc/passwd", false, L""},
                 {L"http:", false, L""},
                 {L"report.doc", false, L""},
                 {L"", false, L""}};
    for (const auto& c : cases) {
        std::wstring href;
        // The link's length is streamed because the cases hold controls that print badly.
        EXPECT_EQ(c.allowed, output::ExternalLink(c.link, href)) << std::wstring(c.link).size();
        EXPECT_EQ(c.href, href);
    }
}

TEST(OutputNamesTest, StemsAreSafeAndShort) {
    const StemCase cases[] = {
        {L"budget", L"budget"},
        {L"My Budget (final)", L"My_Budget__final_"},
        {L"\u00DCbersicht 2024", L"_bersicht_2024"},
        {L"\u8868", L"document"},
        {L"", L"document"},
        {L"../../etc/passwd", L"______etc_passwd"},
        {L"x\"onmouseover=\"alert(1)", L"x_onmouseover__alert_1_"},
        {L"a name that is much longer than forty characters in all", L"a_name_that_is_much_longer_than_forty_ch"},
    };
    for (const StemCase& c : cases) EXPECT_EQ(c.stem, output::OutputNames(c.source).stem()) << c.stem;
}

TEST(OutputNamesTest, EveryKindOfFile) {
    // Each kind of file has its own pattern. Sheet and slide numbers and picture indexes go into
    // the name, and kinds that do not use an index ignore it, as 0 shows.
    const output::OutputNames n(L"My Budget");
    typedef output::OutputNames N;
    EXPECT_EQ(L"My_Budget_worksheet_2.html", n.name(N::eSheetPage, 2));
    EXPECT_EQ(L"My_Budget_worksheet_2.css", n.name(N::eSheetStyle, 2));
    EXPECT_EQ(L"My_Budget_worksheet_2-0.png", n.name(N::eSheetPicture, 2, 0));
    EXPECT_EQ(L"My_Budget_worksheet_2-CHART-1.png", n.name(N::eSheetChart, 2, 1));
    EXPECT_EQ(L"My_Budget_slide_3.html", n.name(N::eSlidePage, 3));
    EXPECT_EQ(L"My_Budget.css", n.name(N::eSlideStyle));
    EXPECT_EQ(L"My_Budget_slide_3_res_4.png", n.name(N::eSlidePicture, 3, 4));
    EXPECT_EQ(L"My_Budget_slide_3_chart_5.png", n.name(N::eSlideChart, 3, 5));
    EXPECT_EQ(L"My_Budget_res_6.png", n.name(N::eDocumentPicture, 0, 6));
    EXPECT_EQ(L"My_Budget_chart_7.png", n.name(N::eDocumentChart, 0, 7));
}

}  // namespace
