// A deck with titles and speaker's notes converted by the command: the entry
// page names the slides, each slide page steps to its neighbours and keeps
// its notes out of sight until asked for. Where Chromium is at hand the
// pages' scripts are run too.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "support/TempDir.h"

namespace {

std::string python() { return access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3"; }

bool run(const std::string& line) {
    const int rc = std::system(line.c_str());
    return WIFEXITED(rc) && WEXITSTATUS(rc) == 0;
}

using testsupport::slurp;

std::size_t count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// The page's document after its scripts ran; empty without Chromium.
std::string dom(const testsupport::TempDir& dir, const std::string& url) {
    const char* const browsers[] = {"/usr/bin/chromium", "/usr/bin/chromium-browser"};
    std::string browser;
    for (const char* b : browsers)
        if (access(b, X_OK) == 0) browser = b;
    if (browser.empty()) return std::string();
    const std::string out = dir.file("dom.html");
    std::remove(out.c_str());
    run("'" + browser + "' --headless --no-sandbox --disable-gpu --no-first-run --disable-background-networking "
        "--user-data-dir='" + dir.file("profile") + "' --virtual-time-budget=3000 --dump-dom '" + url + "' >'" + out +
        "' 2>/dev/null");
    return slurp(out);
}

class SlidePages : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(run(python() + " '" + std::string(TESSARO_TEST_DATA) + "/make_notes_deck.py' '" + dir.file("notes.pptx") + "'"));
        ASSERT_TRUE(run("'" + std::string(TESSARO_CLI) + "' -q '" + dir.file("notes.pptx") + "' '" + dir.file("out/index.html") + "'"));
    }
    std::string page(int k) const { return slurp(dir.file("out/notes_slide_" + std::to_string(k) + ".html")); }
    testsupport::TempDir dir;
};

TEST_F(SlidePages, TheEntryPageNamesEachSlideByItsTitle) {
    const std::string entry = slurp(dir.file("out/index.html"));
    EXPECT_NE(std::string::npos, entry.find("<option value=\"notes_slide_1.html\" label=\"1 &#x2013; Welcome\"></option>"));
    EXPECT_NE(std::string::npos, entry.find("<option value=\"notes_slide_2.html\" label=\"2 &#x2013; Results &lt;script&gt;"
                                            "alert(&quot;t&quot;)&lt;/script&gt; &amp; &#39;quotes&#39;\"></option>"));
    EXPECT_NE(std::string::npos, entry.find("<option value=\"notes_slide_3.html\" label=\"3\"></option>"));
    EXPECT_EQ(1u, count(entry, "<script"));
}

TEST_F(SlidePages, EachPageStepsToItsNeighboursAndHoldsItsNotes) {
    const struct {
        int k;
        bool previous, next;
        const char* notes;  // the panel's paragraphs, null for none
    } cases[] = {
        {1, false, true, "[\"Thank the hosts first.\",\"Then the agenda:\\u000athree parts, ten minutes\"]"},
        {2, true, true, "[\"\\u003cb\\u003eStress\\u003c/b\\u003e \\u0026 \\\"quotes\\\" stay text\"]"},
        {3, true, false, nullptr},
    };
    for (const auto& c : cases) {
        const std::string html = page(c.k);
        ASSERT_FALSE(html.empty()) << c.k;
        EXPECT_EQ(c.previous, html.find("<a href=\"notes_slide_" + std::to_string(c.k - 1) + ".html\" rel=\"prev\"") != std::string::npos)
            << c.k;
        EXPECT_EQ(c.next, html.find("<a href=\"notes_slide_" + std::to_string(c.k + 1) + ".html\" rel=\"next\"") != std::string::npos)
            << c.k;
        EXPECT_EQ(c.notes != nullptr, html.find("<aside id=\"tsro-notes\" class=\"tsro-notes\" aria-label=\"Speaker notes\" hidden></aside>") !=
                                          std::string::npos)
            << c.k;
        if (c.notes != nullptr) {
            EXPECT_NE(std::string::npos, html.find(c.notes)) << c.k;
        }
        // Neither the notes page's date nor its slide number is a note.
        EXPECT_EQ(std::string::npos, html.find("1/2/2024")) << c.k;
        EXPECT_EQ(c.notes != nullptr ? 2u : 1u, count(html, "<script")) << c.k;
    }
}

TEST_F(SlidePages, NotesShowWhenAskedForAloneAndInAFrame) {
    const std::string alone = dom(dir, "file://" + dir.file("out/notes_slide_1.html"));
    if (alone.empty()) GTEST_SKIP() << "Chromium is missing";
    // Alone: hidden at first, the strip steps on.
    EXPECT_NE(std::string::npos, alone.find("aria-label=\"Speaker notes\" hidden"));
    EXPECT_NE(std::string::npos, alone.find("rel=\"next\""));
    const std::string asked = dom(dir, "file://" + dir.file("out/notes_slide_1.html") + "#notes");
    EXPECT_NE(std::string::npos, asked.find("<aside id=\"tsro-notes\""));
    EXPECT_EQ(std::string::npos, asked.find("aria-label=\"Speaker notes\" hidden"));
    EXPECT_NE(std::string::npos, asked.find("aria-expanded=\"true\""));

    // In a frame: the page says whether it has notes, and opens them when
    // the page around it asks.
    std::ofstream(dir.file("out/frame.html"))
        << "<!DOCTYPE html><html><body><iframe id=\"f\" src=\"notes_slide_1.html\"></iframe><pre id=\"log\"></pre><script>\n"
           "var log=document.getElementById('log'),f=document.getElementById('f'),n=0;\n"
           "window.addEventListener('message',function(e){\n"
           " if(!e.data||typeof e.data.tsroHasNotes!=='boolean')return;\n"
           " log.textContent+=(e.data.tsroHasNotes?'has':'none')+'/'+(e.data.tsroNotesOpen?'open':'closed')+';';\n"
           " if(++n===1)f.contentWindow.postMessage({tsroNotes:1},'*');\n"
           "});\n</script></body></html>\n";
    const std::string framed = dom(dir, "file://" + dir.file("out/frame.html"));
    EXPECT_NE(std::string::npos, framed.find("<pre id=\"log\">has/closed;has/open;</pre>")) << framed;
}

}  // namespace
