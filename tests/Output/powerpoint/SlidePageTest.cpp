#include <gtest/gtest.h>

#include "Common/xml/Iconv.h"

#include <string>
#include <vector>

#include "Output/powerpoint/SlidePage.h"

namespace {

using namespace output::slides;

TEST(SlidePage, LabelsAreTheNumberAndTheTitleInOneShortLine) {
    const std::wstring sixty(60, L'x');
    const struct {
        unsigned number;
        std::wstring title, expected;
    } cases[] = {
        {3, L"Results", L"3 \u2013 Results"},
        {1, L"", L"1"},
        {12, L" \t\r\n\v\u00A0 ", L"12"},
        {2, L"  Two\r\nlines\tand   blanks  ", L"2 \u2013 Two lines and blanks"},
        {4, L"<script>alert(\"x\")</script> & 'q'", L"4 \u2013 <script>alert(\"x\")</script> & 'q'"},
        {5, sixty, L"5 \u2013 " + sixty},
        {6, sixty + L"y", L"6 \u2013 " + sixty + L"\u2026"},
        // A long title is cut between words where a space is near the cut.
        {7, L"The quarterly results of all regions compared with the forecast of last spring",
         L"7 \u2013 The quarterly results of all regions compared with the\u2026"},
        // A word longer than the room is cut inside.
        {8, L"Short " + std::wstring(80, L'w'), L"8 \u2013 Short " + std::wstring(54, L'w') + L"\u2026"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.expected, SlideLabel(c.number, c.title)) << c.number;
}

TEST(SlidePage, TheStripLinksOnlyToNeighboursThatExist) {
    const struct {
        std::string previous, next;
        bool notes;
        std::vector<std::string> present, absent;
    } cases[] = {
        {"", "d_slide_2.html", false, {"href=\"d_slide_2.html\" rel=\"next\""}, {"rel=\"prev\"", "tsro-notes-button"}},
        {"d_slide_1.html", "d_slide_3.html", true,
         {"href=\"d_slide_1.html\" rel=\"prev\"", "href=\"d_slide_3.html\" rel=\"next\"", "aria-controls=\"tsro-notes\""}, {}},
        {"d_slide_2.html", "", false, {"href=\"d_slide_2.html\" rel=\"prev\""}, {"rel=\"next\"", "<button"}},
    };
    for (const auto& c : cases) {
        const std::string html = SlideNavHtml(c.previous, c.next, c.notes);
        for (const std::string& p : c.present) EXPECT_NE(std::string::npos, html.find(p)) << p;
        for (const std::string& a : c.absent) EXPECT_EQ(std::string::npos, html.find(a)) << a;
    }
    // A lone slide without notes has nothing to step to.
    EXPECT_EQ("", SlideNavHtml("", "", false));
}

TEST(SlidePage, NotesAreHiddenEscapedParagraphs) {
    EXPECT_EQ("", NotesPanelHtml({}));
    const std::string html = NotesPanelHtml({L"First <b>point</b> & \"more\"", L"", L"Line one\nline two"});
    // An empty hidden panel, its paragraphs kept beside it as data the
    // page's script turns into text.
    EXPECT_EQ(0u, html.find("<aside id=\"tsro-notes\" class=\"tsro-notes\" aria-label=\"Speaker notes\" hidden></aside>\n"
                            "<script type=\"application/json\" id=\"tsro-notes-data\">"));
    EXPECT_NE(std::string::npos, html.find("[\"First \\u003cb\\u003epoint\\u003c/b\\u003e \\u0026 \\\"more\\\"\",\"\",\"Line one\\u000aline two\"]"))
        << html;
    EXPECT_EQ(std::string::npos, html.find("<b>"));
    EXPECT_EQ(html.find("</script"), html.rfind("</script"));
    EXPECT_EQ(html.size() - 10, html.rfind("</script>\n"));
}

TEST(SlidePage, NotesDataCannotEndItsScriptOrString) {
    const struct {
        const wchar_t* text;
        const char* json;
    } cases[] = {
        {L"</script><script>alert(1)</script>", "\"\\u003c/script\\u003e\\u003cscript\\u003ealert(1)\\u003c/script\\u003e\""},
        {L"a\\b\"c", "\"a\\\\b\\\"c\""},
        {L"tab\tand\u2028line\u2029end\x7f", "\"tab\\u0009and\\u2028line\\u2029end\\u007f\""},
        {L"<!--", "\"\\u003c!--\""},
        {L"\xD800 lone", "\"\\ufffd lone\""},
        {L"\u00E9\u4E2D", "\"\xC3\xA9\xE4\xB8\xAD\""},
    };
    for (const auto& c : cases) EXPECT_EQ(c.json, common::tools::WideToUtf8(output::slides::JsonText(c.text))) << c.json;
}

TEST(SlidePage, TheScriptStepsOnlyWhenAloneAndTogglesTheNotes) {
    const std::string script = SlidePageScript();
    // Framed pages still hand their keys to the entry page.
    EXPECT_NE(std::string::npos, script.find("window.parent.postMessage({tsroKey:k},'*')"));
    for (const char* key : {"k===37", "k===33", "k===39", "k===34", "k===78"}) EXPECT_NE(std::string::npos, script.find(key)) << key;
    EXPECT_NE(std::string::npos, script.find("notes.hidden=!on"));
    EXPECT_EQ(std::string::npos, script.find("</script"));
    // No rule overrides what the hidden attribute does to the strip and the panel.
    const std::string css = SlidePageCss();
    for (const char* rule : {".tsro-nav{", ".tsro-notes{"}) {
        const std::size_t at = css.find(rule);
        ASSERT_NE(std::string::npos, at) << rule;
        EXPECT_EQ(std::string::npos, css.substr(at, css.find('}', at) - at).find("display")) << rule;
    }
}

}  // namespace
