#include <gtest/gtest.h>
#include <gd.h>

#include <cstdlib>
#include <limits>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Common/ExceptionContainer.h"
#include "Common/chart/Chart.h"
#include "Intermediate/src/presentation/PresentationModel.h"
#include "Output/powerpoint/PowerPointHtmlWriter.h"
#include "TrDispatcher/OfficeParams.h"
#include "support/EscherBuilder.h"
#include "support/Png.h"
#include "support/TempDir.h"

namespace {

using namespace intermediate::common;
using namespace intermediate::presentation;

std::string slurp(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

std::size_t count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// Opening tags of an element, not of others that begin alike (<li, <link).
std::size_t opened(const std::string& text, const std::string& tag) {
    return count(text, "<" + tag + ">") + count(text, "<" + tag + " ");
}

// The text a page shows: no tags, no attributes, no scripts or styles.
std::string shownText(const std::string& html) {
    std::string out;
    bool inTag = false;
    for (std::size_t i = 0; i < html.size(); ++i) {
        for (const char* skipped : {"<script", "<style", "<title"}) {
            const std::string open = skipped;
            if (html.compare(i, open.size(), open) == 0) {
                const std::size_t end = html.find("</" + open.substr(1), i);
                i = end == std::string::npos ? html.size() : end;
            }
        }
        if (i >= html.size()) break;
        if (html[i] == '<') inTag = true;
        else if (html[i] == '>') inTag = false;
        else if (!inTag) out += html[i];
    }
    return out;
}

std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

std::shared_ptr<const std::vector<unsigned char>> png(int w, int h) {
    gdImagePtr im = gdImageCreateTrueColor(w, h);
    gdImageFilledRectangle(im, 0, 0, w - 1, h - 1, gdTrueColor(200, 40, 40));
    int size = 0;
    void* data = gdImagePngPtr(im, &size);
    auto bytes = std::make_shared<std::vector<unsigned char>>(static_cast<unsigned char*>(data),
                                                              static_cast<unsigned char*>(data) + size);
    gdFree(data);
    gdImageDestroy(im);
    return bytes;
}

std::shared_ptr<IPPTextStyle> look(double size = 0, int listType = eListNone, int level = 0) {
    auto s = std::make_shared<IPPTextStyle>();
    s->fontSize = size;
    s->listType = listType;
    s->level = level;
    return s;
}

PPRect rect(long long l, long long t, long long r, long long b) {
    PPRect x;
    x.left = l, x.top = t, x.right = r, x.bottom = b;
    return x;
}

// A deck in EMU, 4:3 unless said otherwise.
struct DeckBuilder {
    std::unique_ptr<PresentationPackages> deck{new PresentationPackages};
    explicit DeckBuilder(unsigned w = 9144000, unsigned h = 6858000, unsigned units = 914400) {
        deck->content.width = w;
        deck->content.height = h;
        deck->content.unitsPerInch = units;
    }
    SlideData& slide() {
        deck->content.slides.emplace_back(new SlideData);
        return static_cast<SlideData&>(*deck->content.slides.back());
    }
    static PPTextBoxData& box(SlideData& s, PPRect r = rect(0, 0, 9144000, 914400)) {
        s.textBoxes.emplace_back(new PPTextBoxData);
        PPTextBoxData& b = static_cast<PPTextBoxData&>(*s.textBoxes.back());
        b.rect = r;
        return b;
    }
    static PPTextBoxData& title(SlideData& s, const std::wstring& text) {
        PPTextBoxData& b = box(s);
        b.title = true;
        b.text.appendText(text, look(44), 0);
        return b;
    }
    static PPImageData& picture(SlideData& s, PPRect r, std::shared_ptr<const std::vector<unsigned char>> bytes) {
        s.images.emplace_back(new PPImageData);
        PPImageData& p = static_cast<PPImageData&>(*s.images.back());
        p.rect = r;
        p.bytes = std::move(bytes);
        return p;
    }
};

struct Recorded : INewFileEvent {
    std::vector<std::wstring> files;
    void __OnNewFile(const std::wstring& path) override { files.push_back(path); }
};

// A conversion of a model into a private folder, as a worker runs it.
struct Converted {
    testsupport::TempDir dir;
    std::vector<std::wstring> announced;
    bool failed = false;

    explicit Converted(std::unique_ptr<PresentationPackages> deck, const std::wstring& source = L"/in/deck.pptx",
                       const std::wstring& more = L"") {
        common::clearError();
        Recorded* events = new Recorded;
        const std::string out = dir.file("index.html");
        std::unique_ptr<CEngineOptions> options(
            new CEngineOptions(source, (L"OUTPUTFILE=" + std::wstring(out.begin(), out.end()) + L"#" + more).c_str()));
        std::unique_ptr<WriterBase> writer =
            PowerPointHtmlWriterFor(std::move(deck), std::unique_ptr<INewFileEvent>(events), L"", std::move(options));
        ::testing::internal::CaptureStdout();
        writer->__convert();
        ::testing::internal::GetCapturedStdout();
        failed = common::errorPending();
        announced = events->files;
        common::clearError();
    }
    std::string file(const std::string& name) const { return slurp(dir.file(name)); }
    std::string slide(unsigned k) const { return file("deck_slide_" + std::to_string(k) + ".html"); }
    bool exists(const std::string& name) const { return std::ifstream(dir.file(name)).good(); }
    bool wasAnnounced(const std::string& name) const {
        for (const std::wstring& f : announced)
            if (std::string(f.begin(), f.end()) == dir.file(name)) return true;
        return false;
    }
};

TEST(PowerPointHtmlWriter, SmallDeckWritesAPagePerSlideAndOneStyleSheet) {
    DeckBuilder b;
    SlideData& one = b.slide();
    DeckBuilder::title(one, L"Quarterly review");
    PPTextBoxData& body = DeckBuilder::box(one, rect(914400, 1828800, 8229600, 6400800));
    body.text.appendText(L"First point", look(24), 0);
    SlideData& two = b.slide();
    DeckBuilder::title(two, L"Next steps");
    two.background = 0x102030;
    b.deck->title = L"Review 2024";
    Converted c(std::move(b.deck));

    ASSERT_FALSE(c.failed);
    const std::string s1 = c.slide(1), s2 = c.slide(2), css = c.file("deck.css");
    ASSERT_FALSE(s1.empty());
    ASSERT_FALSE(s2.empty());
    EXPECT_FALSE(c.exists("deck_slide_3.html"));
    EXPECT_NE(std::string::npos, s1.find(">Quarterly review<"));
    EXPECT_NE(std::string::npos, s1.find(">First point<"));
    EXPECT_NE(std::string::npos, s2.find(">Next steps<"));
    EXPECT_NE(std::string::npos, s2.find("class=\"TSRO_SLIDE\" style=\"background-color:#102030\""));
    EXPECT_NE(std::string::npos, s1.find("<link rel=\"stylesheet\" type=\"text/css\" href=\"deck.css\">"));
    EXPECT_NE(std::string::npos, s1.find("<title>Quarterly review &#x2013; Slide 1 of 2 &#x2013; Review 2024</title>"));
    EXPECT_NE(std::string::npos, css.find(".TSRO_SLIDE{"));
    for (const char* name : {"deck_slide_1.html", "deck_slide_2.html", "deck.css"}) EXPECT_TRUE(c.wasAnnounced(name)) << name;
    // Body box: one inch in from the left of a ten-inch slide is 64 pixels.
    EXPECT_NE(std::string::npos, s1.find("left:64px;top:128px;width:512px;height:320px;"));
    // 24 points on a ten-inch slide drawn 640 pixels wide.
    EXPECT_NE(std::string::npos, s1.find("font-size:21.33px"));
    // No page refers to anything outside the folder.
    for (const std::string& page : {s1, s2, css}) {
        EXPECT_EQ(std::string::npos, page.find("http:"));
        EXPECT_EQ(std::string::npos, page.find("https:"));
        EXPECT_EQ(std::string::npos, page.find("url("));
    }
}

TEST(PowerPointHtmlWriter, SlideBoxKeepsTheDecksProportions) {
    const struct {
        unsigned w, h, units;
        const char* height;
    } cases[] = {
        {9144000, 6858000, 914400, "height:480px"},   // 4:3 in EMU
        {12192000, 6858000, 914400, "height:360px"},  // 16:9
        {5760, 4320, 576, "height:480px"},            // 4:3 in master units
        {7680, 4320, 576, "height:360px"},            // 16:9 in master units
        {9144000, 5715000, 914400, "height:400px"},   // 16:10
        {6858000, 9144000, 914400, "height:853.33px"}, // portrait
        {0, 0, 576, "height:480px"},                  // no size: 10 x 7.5 inches
        {1000, 1000000, 576, "height:6400px"},        // no side over ten times the other
    };
    for (const auto& t : cases) {
        DeckBuilder b(t.w, t.h, t.units);
        b.slide();
        Converted c(std::move(b.deck));
        const std::string css = c.file("deck.css");
        const std::size_t at = css.find(".TSRO_SLIDE{");
        ASSERT_NE(std::string::npos, at) << t.w << "x" << t.h;
        const std::string rule = css.substr(at, css.find('}', at) - at);
        EXPECT_NE(std::string::npos, rule.find("width:640px")) << rule;
        EXPECT_NE(std::string::npos, rule.find(t.height)) << t.w << "x" << t.h << ": " << rule;
    }
    // Half the width of a 16:9 deck is half the slide box.
    const auto g = PowerPointHtmlWriter::GeometryOf(12192000, 6858000, 914400);
    EXPECT_DOUBLE_EQ(320, g.scale.px(6096000));
    EXPECT_DOUBLE_EQ(180, g.scale.px(3429000));
    // 18 points on a 13.33-inch slide 640 pixels wide: 12 pixels.
    EXPECT_NEAR(12.0, 18 * g.scale.pxPerPoint, 1e-9);
}

// Items of a list, by their look, and the labels the page must show.
struct ListCase {
    const char* name;
    std::vector<std::shared_ptr<IPPTextStyle>> items;
    std::vector<std::string> labels;
    std::vector<std::string> present;
};

std::shared_ptr<IPPTextStyle> numbered(int level, int scheme, int start) {
    auto s = look(18, eListNumbered, level);
    s->numberScheme = scheme;
    s->numberStart = start;
    return s;
}
std::shared_ptr<IPPTextStyle> bullet(int level, const std::wstring& c) {
    auto s = look(18, eListBullet, level);
    s->bulletChar = c;
    return s;
}

std::vector<std::string> labels(const std::string& page) {
    std::vector<std::string> out;
    const std::string open = "class=\"tsro-label\"";
    for (std::size_t at = page.find(open); at != std::string::npos; at = page.find(open, at + 1)) {
        const std::size_t start = page.find('>', at) + 1;
        out.push_back(page.substr(start, page.find("</span>", start) - start));
    }
    return out;
}

TEST(PowerPointHtmlWriter, ListsNumberAndBulletAsTheirLooksSay) {
    const ListCase cases[] = {
        {"start index", {numbered(0, eNumArabicPeriod, 3), numbered(0, eNumArabicPeriod, 3)}, {"3.", "4."}, {"<ol class=\"tsro-list\" start=\"3\">"}},
        {"letters in parentheses", {numbered(0, eNumAlphaLcParen, 1), numbered(0, eNumAlphaLcParen, 1)}, {"a)", "b)"}, {}},
        {"capital Roman", {numbered(0, eNumRomanUcPeriod, 1), numbered(0, eNumRomanUcPeriod, 1), numbered(0, eNumRomanUcPeriod, 1)},
         {"I.", "II.", "III."}, {}},
        {"nested levels count on their own",
         {numbered(0, eNumArabicPeriod, 1), numbered(0, eNumArabicPeriod, 1), numbered(1, eNumAlphaLcPeriod, 1),
          numbered(1, eNumAlphaLcPeriod, 1), numbered(0, eNumArabicPeriod, 1), numbered(1, eNumAlphaLcPeriod, 1)},
         {"1.", "2.", "a.", "b.", "3.", "a."}, {"<li", "<ol class=\"tsro-list\" start=\"1\"><li"}},
        {"bullets at three levels", {bullet(0, L"\u2022"), bullet(1, L"\u2013"), bullet(2, L"\u25AA")},
         {"&#x2022;", "&#x2013;", "&#x25AA;"}, {"<ul class=\"tsro-list\">"}},
        {"a bullet without a character", {bullet(0, L"")}, {"&#x2022;"}, {}},
        {"a bullet that is markup", {bullet(0, L"<b>")}, {"&lt;b&gt;"}, {}},
        {"bullets then numbers", {bullet(0, L"*"), numbered(0, eNumArabicParen, 5)}, {"*", "5)"}, {"</ul><ol"}},
        {"letters from c in parentheses", {numbered(0, eNumAlphaLcParen, 3), numbered(0, eNumAlphaLcParen, 3)}, {"c)", "d)"}, {}},
        {"wrapped in parentheses", {numbered(0, eNumArabicParenBoth, 9), numbered(0, eNumAlphaUcParenBoth, 1), numbered(0, eNumRomanLcParenBoth, 4)},
         {"(9)", "(A)", "(iv)"}, {}},
        {"Roman closed by a parenthesis", {numbered(0, eNumRomanLcParen, 2), numbered(0, eNumRomanUcParen, 14)}, {"ii)", "XIV)"}, {}},
    };
    for (const ListCase& t : cases) {
        DeckBuilder b;
        SlideData& s = b.slide();
        PPTextBoxData& box = DeckBuilder::box(s);
        int run = 0;
        for (const auto& item : t.items) {
            box.text.appendOpCode(PP_LIST_ITEM, run, item);
            box.text.appendText(L"item " + std::to_wstring(run), item, run);
            ++run;
        }
        Converted c(std::move(b.deck));
        const std::string page = c.slide(1);
        EXPECT_EQ(t.labels, labels(page)) << t.name;
        for (const std::string& p : t.present) EXPECT_NE(std::string::npos, page.find(p)) << t.name << ": " << p;
        // Lists are closed as they were opened.
        for (const char* tag : {"ul", "ol", "li"})
            EXPECT_EQ(opened(page, tag), count(page, std::string("</") + tag + ">")) << t.name << ": " << tag;
    }
}

TEST(PowerPointHtmlWriter, EachTextBoxRestartsItsNumbering) {
    DeckBuilder b;
    SlideData& s = b.slide();
    for (int start : {4, 7}) {
        PPTextBoxData& box = DeckBuilder::box(s);
        for (int i = 0; i < 2; ++i) {
            box.text.appendOpCode(PP_LIST_ITEM, i, numbered(0, eNumArabicPeriod, start));
            box.text.appendText(L"x", numbered(0, eNumArabicPeriod, start), i);
        }
    }
    Converted c(std::move(b.deck));
    EXPECT_EQ((std::vector<std::string>{"4.", "5.", "7.", "8."}), labels(c.slide(1)));
}

TEST(PowerPointHtmlWriter, OpcodesAndParagraphMarksMakeParagraphs) {
    // As the 97-2003 reader gives them: list levels by opcodes, numbering
    // asked of the box, runs without list types.
    struct Box97 : PPTextBoxData {
        bool IsBulletNumeric(int run) const override { return run >= 10; }
        int GetBulletNumericStartIndex(int) const override { return 2; }
    };
    DeckBuilder b;
    SlideData& s = b.slide();
    s.textBoxes.emplace_back(new Box97);
    PPTextBoxData& box = static_cast<PPTextBoxData&>(*s.textBoxes.back());
    box.rect = rect(0, 0, 9144000, 6858000);
    auto plain = look(18);
    box.text.appendText(L"Intro\rSecond line\r\rAfter a blank\v(broken)", plain, 0);
    box.text.appendOpCode(PP_LIST_BEGIN, 1);
    box.text.appendOpCode(PP_LIST_ITEM, 1);
    box.text.appendText(L"bullet one", plain, 1);
    box.text.appendOpCode(PP_LIST_BEGIN, 2);
    box.text.appendOpCode(PP_LIST_ITEM, 2);
    box.text.appendText(L"deeper", plain, 2);
    box.text.appendOpCode(PP_LIST_END, 2);
    box.text.appendOpCode(PP_EMPTY_LINE, 3);
    box.text.appendOpCode(PP_LIST_ITEM, 10);
    box.text.appendText(L"numbered", plain, 10);
    box.text.appendOpCode(PP_LIST_ITEM, 11);
    box.text.appendText(L"numbered too", plain, 11);
    box.text.appendOpCode(PP_LIST_END, 11);
    Converted c(std::move(b.deck));
    const std::string page = c.slide(1);
    const std::string p = "<p style=\"font-size:16px;\"><span style=\"font-size:16px;\">";
    EXPECT_NE(std::string::npos, page.find(">Intro</span></p>" + p + "Second line</span></p>"));
    EXPECT_NE(std::string::npos, page.find(p + "<br></span></p>"));  // the blank line
    EXPECT_NE(std::string::npos, page.find("After a blank<br />(broken)"));
    EXPECT_EQ((std::vector<std::string>{"&#x2022;", "&#x2022;", "2.", "3."}), labels(page));
    // Without indents of their own, items hang their labels in 0.3 inch.
    EXPECT_NE(std::string::npos, page.find("class=\"tsro-label\" aria-hidden=\"true\" style=\"font-size:16px;padding-right:0.3em;min-width:19.2px;\">2.</span>"));
    // The deeper item sits inside the item above it.
    EXPECT_NE(std::string::npos, page.find("bullet one</span><ul class=\"tsro-list\"><li"));
    EXPECT_NE(std::string::npos, page.find("<li class=\"tsro-blank\""));
    EXPECT_EQ(opened(page, "li"), count(page, "</li>"));
}

// A break that ends a paragraph makes a line of its own, so a centred title
// written "\vTitle\v" keeps the empty lines about it; breaks inside stay one.
TEST(PowerPointHtmlWriter, TrailingBreaksMakeTheirLines) {
    struct Case {
        std::wstring text;
        std::string html;
    } cases[] = {
        {L"\vTitle\v", "<br />Title<br /><br></span>"},
        {L"Title\n", "Title<br /><br></span>"},
        {L"Two\vlines", "Two<br />lines</span>"},
        {L"Plain", "Plain</span>"},
    };
    for (const Case& c : cases) {
        DeckBuilder b;
        SlideData& s = b.slide();
        s.textBoxes.emplace_back(new PPTextBoxData);
        PPTextBoxData& box = static_cast<PPTextBoxData&>(*s.textBoxes.back());
        box.rect = rect(0, 0, 9144000, 6858000);
        box.text.appendText(c.text, look(18), 0);
        Converted converted(std::move(b.deck));
        const std::string page = converted.slide(1);
        EXPECT_NE(std::string::npos, page.find(">" + c.html + "</p>")) << page;
    }
}

TEST(PowerPointHtmlWriter, HostileDeckNeverBecomesMarkupOrAScript) {
    DeckBuilder b;
    SlideData& s = b.slide();
    b.deck->title = L"</title><script>alert('title')</script>";
    b.deck->creator = L"\"><script>alert('meta')</script>";
    b.deck->language = L"en\"><script>";
    PPTextBoxData& box = DeckBuilder::box(s);
    box.name = L"\" onmouseover=\"alert('name')";
    box.title = true;
    auto evil = look(18);
    evil->faceName = L"Arial';}</style><script>alert('font')</script>";
    box.text.appendText(L"<script>alert('text')</script>", evil, 0);
    const wchar_t* links[] = {L"javascript:alert(1)", L"  JaVaScRiPt:alert(2)", L"\tjava\tscript:alert(3)",
                              L"data:text/html,<script>alert(4)</script>", L"vbscript:msgbox(5)",
                              L"http://example.com/\" onmouseover=\"alert(6)", L"file:///etc/passwd", L"\\\\host\\share"};
    int run = 1;
    for (const wchar_t* link : links) {
        auto linked = look(18);
        linked->hyperlink = link;
        box.text.appendText(L"link " + std::to_wstring(run), linked, run);
        ++run;
    }
    auto table = new PPTableData;
    table->rect = rect(0, 3000000, 9144000, 6000000);
    table->rows.emplace_back(new PPTableRowData);
    for (const wchar_t* text : {L"<img src=x onerror=alert(7)>", L"</td></tr></table><script>alert(8)</script>"}) {
        table->rows.back()->cells.emplace_back(new PPTableCellData);
        table->rows.back()->cells.back()->text.appendText(text, look(12), 0);
    }
    s.tables.emplace_back(table);
    PPImageData& picture = DeckBuilder::picture(s, rect(0, 0, 914400, 914400), png(4, 4));
    picture.description = L"\"><script>alert('alt')</script>";
    Converted c(std::move(b.deck));

    const std::string page = c.slide(1);
    ASSERT_FALSE(page.empty());
    // Our own fitting script is the only script.
    EXPECT_EQ(1u, count(lower(page), "<script"));
    EXPECT_EQ(std::string::npos, lower(page).find("javascript:"));
    EXPECT_EQ(std::string::npos, lower(page).find("vbscript:"));
    EXPECT_EQ(std::string::npos, page.find("data:"));
    EXPECT_EQ(std::string::npos, page.find("file:"));
    EXPECT_EQ(std::string::npos, page.find("\\\\host"));
    EXPECT_EQ(std::string::npos, page.find("<img src=x"));
    EXPECT_EQ(std::string::npos, page.find("</td></tr></table><script"));
    EXPECT_EQ(std::string::npos, page.find("\" onmouseover"));
    EXPECT_EQ(std::string::npos, page.find("alert('name')"));  // a shape's name is not shown
    EXPECT_EQ(std::string::npos, page.find("</style>"));
    // Only the web link is a link, its quote a reference.
    EXPECT_EQ(1u, count(page, "<a href="));
    EXPECT_NE(std::string::npos, page.find("<a href=\"http://example.com/&quot; onmouseover=&quot;alert(6)\" target=\"_parent\""));
    for (int i = 1; i <= 8; ++i) EXPECT_NE(std::string::npos, page.find("link " + std::to_string(i) + "<")) << i;
    EXPECT_NE(std::string::npos, page.find("&lt;script&gt;alert('text')&lt;/script&gt;"));
    EXPECT_NE(std::string::npos, page.find("&lt;img src=x onerror=alert(7)&gt;"));
    EXPECT_NE(std::string::npos, page.find("alt=\"&quot;&gt;&lt;script&gt;alert(&#39;alt&#39;)&lt;/script&gt;\""));
    EXPECT_NE(std::string::npos, page.find("<meta name=\"author\" content=\"&quot;&gt;&lt;script&gt;"));
    EXPECT_EQ(std::string::npos, page.find("lang=\"en"));  // not a language tag: no lang at all
    EXPECT_NE(std::string::npos, page.find("&#x2013; &lt;/title&gt;&lt;script&gt;alert(&#39;title&#39;)&lt;/script&gt;</title>"));
    // The entry page's list too.
    EXPECT_EQ("<option value=\"a_slide_1.html&quot;&gt;&lt;script&gt;\" label=\"1 &#x2013; &quot;&gt;&lt;script&gt;"
              "alert(&#39;t&#39;)&lt;/script&gt;\"></option>\n",
              PowerPointHtmlWriter::SlideListEntry("a_slide_1.html\"><script>", L"1 \u2013 \"><script>alert('t')</script>"));
}

TEST(PowerPointHtmlWriter, SlidePagesLinkToTheirNeighbours) {
    DeckBuilder b;
    for (const wchar_t* title : {L"One", L"Two", L"Three"}) DeckBuilder::title(b.slide(), title);
    Converted c(std::move(b.deck));
    const struct {
        unsigned k;
        const char *previous, *next;
    } cases[] = {{1, nullptr, "deck_slide_2.html"}, {2, "deck_slide_1.html", "deck_slide_3.html"}, {3, "deck_slide_2.html", nullptr}};
    for (const auto& e : cases) {
        const std::string page = c.slide(e.k);
        ASSERT_FALSE(page.empty()) << e.k;
        EXPECT_EQ(e.previous != nullptr, page.find("rel=\"prev\"") != std::string::npos) << e.k;
        EXPECT_EQ(e.next != nullptr, page.find("rel=\"next\"") != std::string::npos) << e.k;
        if (e.previous) {
            EXPECT_NE(std::string::npos, page.find("<a href=\"" + std::string(e.previous) + "\" rel=\"prev\"")) << e.k;
        }
        if (e.next) {
            EXPECT_NE(std::string::npos, page.find("<a href=\"" + std::string(e.next) + "\" rel=\"next\"")) << e.k;
        }
        // Below the slide, not on it; no notes, no notes button.
        EXPECT_GT(page.find("<nav class=\"tsro-nav\""), page.find("class=\"TSRO_SLIDE\"")) << e.k;
        EXPECT_EQ(std::string::npos, page.find("class=\"tsro-notes")) << e.k;
        EXPECT_EQ(1u, count(lower(page), "<script")) << e.k;
        EXPECT_EQ(page.size() - 16, page.rfind("</body>\n</html>\n")) << e.k;
    }
    // A lone slide has nowhere to go.
    DeckBuilder one;
    DeckBuilder::title(one.slide(), L"Alone");
    Converted lone(std::move(one.deck));
    EXPECT_EQ(std::string::npos, lone.slide(1).find("<nav"));
}

TEST(PowerPointHtmlWriter, NotesWaitHiddenBelowTheSlide) {
    DeckBuilder b;
    SlideData& first = b.slide();
    DeckBuilder::title(first, L"With notes");
    first.notes = {L"Thank the hosts.", L"<b>Bold</b> & \"quoted\"", L"Line\nbreak"};
    DeckBuilder::title(b.slide(), L"Without notes");
    Converted c(std::move(b.deck));

    const std::string page = c.slide(1);
    const std::size_t panel = page.find("<aside id=\"tsro-notes\" class=\"tsro-notes\" aria-label=\"Speaker notes\" hidden></aside>");
    ASSERT_NE(std::string::npos, panel);
    EXPECT_GT(panel, page.find("</div>\n</div>\n"));  // after the slide and its stage
    EXPECT_LT(panel, page.find("<script>"));
    EXPECT_NE(std::string::npos, page.find("<script type=\"application/json\" id=\"tsro-notes-data\">[\"Thank the hosts.\","
                                           "\"\\u003cb\\u003eBold\\u003c/b\\u003e \\u0026 \\\"quoted\\\"\",\"Line\\u000abreak\"]</script>"));
    EXPECT_EQ(std::string::npos, page.find("<b>Bold"));
    EXPECT_NE(std::string::npos, page.find("class=\"tsro-notes-button\" aria-controls=\"tsro-notes\""));
    // Notes are not slide text: once on the page, in the panel only.
    EXPECT_EQ(1u, count(page, "Thank the hosts."));

    const std::string second = c.slide(2);
    EXPECT_EQ(std::string::npos, second.find("<aside"));
    EXPECT_EQ(std::string::npos, second.find("<button"));
    EXPECT_NE(std::string::npos, c.file("deck.css").find(".tsro-notes{"));
}

TEST(PowerPointHtmlWriter, NotesLargerThanHalfThePageAreLeftOut) {
    DeckBuilder b;
    SlideData& s = b.slide();
    DeckBuilder::title(s, L"Long talk");
    const std::uint32_t limit = COfficeParamsBase::getInstance().getFileSizeLimit();
    ASSERT_GT(limit, 0u);
    if (limit > (64u << 20)) GTEST_SKIP() << "the page size limit is set too high for this test";
    s.notes = {std::wstring(limit / 2 + 1, L'a')};
    Converted c(std::move(b.deck));
    const std::string page = c.slide(1);
    EXPECT_NE(std::string::npos, page.find(">Long talk<"));
    EXPECT_EQ(std::string::npos, page.find("<aside"));
    EXPECT_EQ(std::string::npos, page.find("<button"));
    EXPECT_EQ(page.size() - 16, page.rfind("</body>\n</html>\n"));
}

TEST(PowerPointHtmlWriter, PicturesThatCannotBeSavedGetNoImage) {
    DeckBuilder b;
    SlideData& s = b.slide();
    DeckBuilder::picture(s, rect(0, 0, 914400, 914400), png(8, 6)).description = L"A red square";
    auto svg = std::make_shared<std::vector<unsigned char>>();
    for (char ch : std::string("<svg onload=\"alert(1)\"></svg>")) svg->push_back(static_cast<unsigned char>(ch));
    DeckBuilder::picture(s, rect(914400, 0, 1828800, 914400), svg);
    DeckBuilder::picture(s, rect(1828800, 0, 2743200, 914400), nullptr);
    DeckBuilder::picture(s, rect(0, 0, 0, 0), png(2, 2));  // no size
    // The same bytes placed again share one file.
    DeckBuilder::picture(s, rect(0, 914400, 914400, 1828800), s.images.empty() ? nullptr
                         : static_cast<PPImageData&>(*s.images.front()).bytes);
    Converted c(std::move(b.deck));
    const std::string page = c.slide(1);
    EXPECT_EQ(2u, count(page, "<img "));
    EXPECT_EQ(2u, count(page, "src=\"deck_slide_1_res_0.png\""));
    EXPECT_NE(std::string::npos, page.find("alt=\"A red square\""));
    EXPECT_EQ(8, testsupport::inspectPng(c.dir.file("deck_slide_1_res_0.png")).width);
    EXPECT_FALSE(c.exists("deck_slide_1_res_1.svg"));
    EXPECT_FALSE(c.exists("deck_slide_1_res_1.png"));
    EXPECT_TRUE(c.wasAnnounced("deck_slide_1_res_0.png"));
}

TEST(PowerPointHtmlWriter, CroppedRotatedAndMirroredPictures) {
    DeckBuilder b;
    SlideData& s = b.slide();
    PPImageData& cropped = DeckBuilder::picture(s, rect(0, 0, 1828800, 914400), png(10, 10));
    cropped.cropLeft = 0.25, cropped.cropRight = 0.25, cropped.cropTop = 0.5;
    PPImageData& turned = DeckBuilder::picture(s, rect(0, 0, 914400, 914400), png(3, 3));
    turned.rotation = 90, turned.flipH = true;
    PPImageData& nonsense = DeckBuilder::picture(s, rect(0, 0, 914400, 914400), png(5, 5));
    nonsense.cropLeft = 0.7, nonsense.cropRight = 0.7;  // cuts more than there is: shown whole
    Converted c(std::move(b.deck));
    const std::string page = c.slide(1);
    // 128 x 64 pixels showing the middle half across and the lower half down.
    EXPECT_NE(std::string::npos, page.find("<div class=\"tsro-crop\" style=\"left:0px;top:0px;width:128px;height:64px;"));
    EXPECT_NE(std::string::npos, page.find("style=\"left:-64px;top:-64px;width:256px;height:128px\""));
    EXPECT_NE(std::string::npos, page.find("transform:rotate(90deg) scaleX(-1);"));
    EXPECT_EQ(1u, count(page, "tsro-crop"));
}

TEST(PowerPointHtmlWriter, ChartsAreDrawnAndReplaceTheirStandIns) {
    DeckBuilder b;
    SlideData& s = b.slide();
    auto chart = std::make_shared<CHART_INFO>();
    chart->type = CHART_INFO::eBar;
    chart->title = L"Sales\n<by> region";
    chart->categories = {L"North", L"South"};
    chart->series.push_back({L"2024", {3, 5}});
    PPChart placed;
    placed.chart = chart;
    placed.rect = rect(914400, 914400, 5486400, 4114800);
    s.charts.push_back(placed);
    // The picture a 97-2003 deck keeps in the chart's place.
    DeckBuilder::picture(s, placed.rect, png(4, 4));
    Converted c(std::move(b.deck));
    const std::string page = c.slide(1);
    // Drawn in place, its words as text; no picture file.
    EXPECT_NE(std::string::npos, page.find("<svg class=\"tsro-pic\" role=\"img\" aria-label=\"Sales &lt;by&gt; region\""));
    EXPECT_NE(std::string::npos, page.find("left:64px;top:64px;width:320px;height:224px;"));
    EXPECT_NE(std::string::npos, page.find(">North</text>"));
    EXPECT_NE(std::string::npos, page.find(">&lt;by&gt; region</text>"));
    EXPECT_FALSE(c.exists("deck_slide_1_chart_0.png"));
    EXPECT_EQ(0u, count(page, "<img "));
    EXPECT_FALSE(c.exists("deck_slide_1_res_0.png"));
    // The model's record is left as the reader made it.
    EXPECT_EQ(0, chart->width);
}

TEST(PowerPointHtmlWriter, ChartsCarryTheirDataAsAHiddenTableTiedToThePicture) {
    DeckBuilder b;
    SlideData& s = b.slide();
    auto chart = std::make_shared<CHART_INFO>();
    chart->type = CHART_INFO::eLine;
    chart->title = L"Sales <2024>";
    chart->categories = {L"1st Qtr", L"<b>2nd</b>"};
    chart->series.push_back({L"East & West", {8.2f, 3.25f, -1.5f}});
    chart->series.push_back({L"", {1e6f, std::numeric_limits<float>::quiet_NaN()}});
    PPChart placed;
    placed.chart = chart;
    placed.rect = rect(914400, 914400, 5486400, 4114800);
    s.charts.push_back(placed);
    auto untitled = std::make_shared<CHART_INFO>(*chart);
    untitled->title.clear();
    placed.chart = untitled;
    placed.rect = rect(5486400, 914400, 8229600, 4114800);
    s.charts.push_back(placed);
    Converted c(std::move(b.deck));
    const std::string page = c.slide(1);
    // The picture names its table; the table is the only one of that id.
    EXPECT_NE(std::string::npos, page.find("aria-label=\"Sales &lt;2024&gt;\" aria-describedby=\"tsro-chart-0\""));
    EXPECT_EQ(1u, count(page, "id=\"tsro-chart-0\""));
    EXPECT_EQ(1u, count(page, "id=\"tsro-chart-1\""));
    const std::size_t at = page.find("<table class=\"tsro-sr\" id=\"tsro-chart-0\">");
    ASSERT_NE(std::string::npos, at);
    const std::string table = page.substr(at, page.find("</table>", at) - at);
    const char* const present[] = {
        "<caption>Sales &lt;2024&gt;</caption>",
        "<th scope=\"col\">East &amp; West</th><th scope=\"col\">Series 2</th>",
        "<tr><th scope=\"row\">1st Qtr</th><td>8.2</td><td>1000000</td></tr>",
        "<tr><th scope=\"row\">&lt;b&gt;2nd&lt;/b&gt;</th><td>3.25</td><td></td></tr>",
        // More values than categories: the row is numbered.
        "<tr><th scope=\"row\">3</th><td>-1.5</td><td></td></tr>",
    };
    for (const char* p : present) EXPECT_NE(std::string::npos, table.find(p)) << p;
    // A chart without a title still says what it is.
    EXPECT_NE(std::string::npos, page.find("aria-label=\"Chart\" aria-describedby=\"tsro-chart-1\""));
    EXPECT_NE(std::string::npos, page.find("<table class=\"tsro-sr\" id=\"tsro-chart-1\"><caption>Chart</caption><thead>"));
    // Hidden from sight, not from screen readers: no display:none.
    const std::string css = c.file("deck.css");
    EXPECT_NE(std::string::npos, css.find(".tsro-sr{position:absolute!important;width:1px;height:1px;"));
    EXPECT_EQ(std::string::npos, css.find("display:none"));
}

// A picture that shows a chart (an embedded graph's own drawing) stays the
// picture, named by its description or the chart's title, with the chart's
// data tied to it.
TEST(PowerPointHtmlWriter, PicturesOfChartsCarryTheChartsData) {
    DeckBuilder b;
    SlideData& s = b.slide();
    auto chart = std::make_shared<CHART_INFO>();
    chart->title = L"Growth <%>";
    chart->categories = {L"1990"};
    chart->series.push_back({L"Bus", {5}});
    PPImageData& titled = DeckBuilder::picture(s, rect(0, 0, 914400, 914400), png(4, 4));
    titled.chart = chart;
    PPImageData& described = DeckBuilder::picture(s, rect(914400, 0, 1828800, 914400), png(4, 4));
    described.chart = chart;
    described.description = L"Figure 2";
    described.cropLeft = 0.25;
    DeckBuilder::picture(s, rect(0, 914400, 914400, 1828800), png(4, 4));
    Converted c(std::move(b.deck));
    const std::string page = c.slide(1);
    EXPECT_NE(std::string::npos, page.find("alt=\"Growth &lt;%&gt;\" aria-describedby=\"tsro-chart-0p\" style="));
    EXPECT_NE(std::string::npos, page.find("alt=\"Figure 2\" aria-describedby=\"tsro-chart-1p\" style="));
    for (const char* id : {"tsro-chart-0p", "tsro-chart-1p"}) {
        const std::size_t at = page.find(std::string("<table class=\"tsro-sr\" id=\"") + id + "\">");
        ASSERT_NE(std::string::npos, at) << id;
        EXPECT_NE(std::string::npos, page.find("<tr><th scope=\"row\">1990</th><td>5</td></tr>", at)) << id;
    }
    // Other pictures are left alone.
    EXPECT_EQ(2u, count(page, "aria-describedby"));
    EXPECT_EQ(3u, count(page, "<img "));
}

// A picture of an embedded document carries the document's text, line by
// line and escaped, hidden from sight but not from screen readers.
TEST(PowerPointHtmlWriter, PicturesOfDocumentsCarryTheirText) {
    DeckBuilder b;
    SlideData& s = b.slide();
    PPImageData& picture = DeckBuilder::picture(s, rect(0, 0, 914400, 914400), png(4, 4));
    picture.text = L"Dear <reader>,\n\nsee & sign";
    Converted c(std::move(b.deck));
    const std::string page = c.slide(1);
    EXPECT_NE(std::string::npos, page.find("alt=\"Embedded document\" aria-describedby=\"tsro-object-0\""));
    EXPECT_NE(std::string::npos,
              page.find("<div class=\"tsro-sr\" id=\"tsro-object-0\"><p>Dear &lt;reader&gt;,</p><p>see &amp; sign</p></div>"));
}

// A drawing's words come with its picture too; its first line names it.
TEST(PowerPointHtmlWriter, DrawingsCarryTheirWords) {
    DeckBuilder b;
    SlideData& s = b.slide();
    PPImageData& picture = DeckBuilder::picture(s, rect(0, 0, 914400, 914400),
                                                std::make_shared<const std::vector<unsigned char>>(testsupport::tinyWmf()));
    picture.text = L"Sales <2024>\nNorth";
    Converted c(std::move(b.deck));
    const std::string page = c.slide(1);
    EXPECT_NE(std::string::npos, page.find("alt=\"Sales &lt;2024&gt;\" aria-describedby=\"tsro-object-0\"")) << page;
    EXPECT_NE(std::string::npos, page.find("<p>Sales &lt;2024&gt;</p><p>North</p>"));
}

TEST(PowerPointHtmlWriter, CellEdgesAreDrawnAsTheDocumentGivesThem) {
    DeckBuilder b;
    SlideData& s = b.slide();
    auto table = new PPTableData;
    table->rect = rect(0, 0, 9144000, 914400);
    table->columnWidths = {4572000, 4572000};
    table->rows.emplace_back(new PPTableRowData);
    for (int col = 0; col < 2; ++col) {
        table->rows.back()->cells.emplace_back(new PPTableCellData);
        table->rows.back()->cells.back()->text.appendText(L"c" + std::to_wstring(col), look(), 0);
    }
    PPTableCellData& first = *table->rows.back()->cells[0];
    first.borders[PPCellBorder::eLeft] = PPCellBorder{true, 0xFF0000, 2.25, 0};
    first.borders[PPCellBorder::eTop] = PPCellBorder{true, -1, 1, 0};        // a line of no colour: none
    first.borders[PPCellBorder::eRight] = PPCellBorder{true, 0x00FF00, 0.1, 1};  // a hairline stays visible
    first.borders[PPCellBorder::eBottom] = PPCellBorder{true, 0x0000FF, 1e9, 2};  // absurd widths are bounded
    s.tables.emplace_back(table);
    // A table that says nothing of its edges keeps the page's rule.
    auto plain = new PPTableData;
    plain->rect = rect(0, 914400, 9144000, 1828800);
    plain->rows.emplace_back(new PPTableRowData);
    plain->rows.back()->cells.emplace_back(new PPTableCellData);
    s.tables.emplace_back(plain);
    Converted c(std::move(b.deck));
    const std::string page = c.slide(1);
    EXPECT_NE(std::string::npos,
              page.find("border-left:2px solid #FF0000;border-top:none;border-right:1px dashed #00FF00;border-bottom:20px dotted #0000FF;"));
    // The second cell says nothing: it stays bare in a ruled table.
    EXPECT_EQ(1u, count(page, "class=\"tsro-table tsro-ruled\""));
    EXPECT_EQ(2u, count(page, "class=\"tsro-table"));
    EXPECT_NE(std::string::npos, c.file("deck.css").find(".tsro-table.tsro-ruled td{border:0 none}"));
}

TEST(PowerPointHtmlWriter, TablesKeepSpansFillsAndColumnWidths) {
    DeckBuilder b;
    SlideData& s = b.slide();
    auto table = new PPTableData;
    table->rect = rect(914400, 914400, 8229600, 2743200);
    table->columnWidths = {2438400, 2438400, 2438400};
    for (int r = 0; r < 2; ++r) {
        table->rows.emplace_back(new PPTableRowData);
        table->rows.back()->height = 457200;
        for (int col = 0; col < 3; ++col) {
            table->rows.back()->cells.emplace_back(new PPTableCellData);
            PPTableCellData& cell = *table->rows.back()->cells.back();
            cell.text.appendText(L"r" + std::to_wstring(r) + L"c" + std::to_wstring(col) + L" & co", look(14), 0);
        }
    }
    table->rows[0]->cells[0]->gridSpan = 2;
    table->rows[0]->cells[1]->merged = true;
    table->rows[0]->cells[2]->rowSpan = 5;  // past the table: cut to it
    table->rows[1]->cells[2]->merged = true;
    table->rows[1]->cells[0]->fillColor = 0x4472C4;
    table->rows[1]->cells[1]->gridSpan = 9;  // past the grid: cut to it
    s.tables.emplace_back(table);
    Converted c(std::move(b.deck));
    const std::string page = c.slide(1);
    EXPECT_NE(std::string::npos, page.find("<table class=\"tsro-table\" style=\"left:64px;top:64px;width:512px;height:128px;z-index:0;\">"));
    EXPECT_EQ(3u, count(page, "<col style=\"width:170.67px\">"));
    EXPECT_NE(std::string::npos, page.find("<tr style=\"height:32px\"><td colspan=\"2\">"));
    EXPECT_NE(std::string::npos, page.find("<td rowspan=\"2\">"));
    EXPECT_NE(std::string::npos, page.find("<td style=\"background-color:#4472C4;\">"));
    EXPECT_NE(std::string::npos, page.find("<td colspan=\"2\"><p style=\"font-size:12.44px;\"><span style=\"font-size:12.44px;\">r1c1 &amp; co"));
    EXPECT_EQ(std::string::npos, page.find("r0c1"));
    EXPECT_EQ(4u, count(page, "<td"));
}

// A box whose text does not wrap keeps each line whole, however narrow
// the box; the others wrap.
TEST(PowerPointHtmlWriter, BoxesThatDoNotWrapKeepTheirLinesWhole) {
    DeckBuilder b;
    SlideData& s = b.slide();
    for (bool noWrap : {true, false}) {
        PPTextBoxData& box = DeckBuilder::box(s, rect(0, 0, 91440, 914400));
        box.shape.noWrap = noWrap;
        box.text.appendText(noWrap ? L"one long line" : L"wrapped words", look(18), 0);
    }
    Converted c(std::move(b.deck));
    const std::string page = c.slide(1);
    EXPECT_EQ(1u, count(page, "tsro-nowrap"));
    const std::size_t at = page.find("tsro-nowrap");
    ASSERT_NE(std::string::npos, at);
    EXPECT_LT(at, page.find("one long line"));
    EXPECT_GT(page.find("wrapped words"), page.find("one long line"));
    EXPECT_NE(std::string::npos, c.file("deck.css").find(".TSRO_SLIDE .tsro-nowrap p,.TSRO_SLIDE .tsro-nowrap li{white-space:pre}"));
}

TEST(PowerPointHtmlWriter, TextBoxesCarryTheirShapes) {
    DeckBuilder b;
    SlideData& s = b.slide();
    PPTextBoxData& filled = DeckBuilder::box(s, rect(0, 0, 914400, 914400));
    filled.shape.fillColor = 0xFFCC00;
    filled.shape.lineColor = 0x000080;
    filled.shape.lineWidth = 2.25;
    filled.shape.lineDash = 1;
    filled.shape.rotation = 30;
    filled.shape.geometry = PPShapeStyle::eEllipse;
    filled.shape.verticalAnchor = eAnchorMiddle;
    filled.zIndex = 3;
    filled.text.appendText(L"in a shape", look(18), 0);
    PPTextBoxData& star = DeckBuilder::box(s, rect(0, 0, 914400, 914400));
    star.shape.geometry = PPShapeStyle::eOther;  // drawn as its text only
    star.shape.fillColor = 0xFF0000;
    star.text.appendText(L"star", look(18), 0);
    PPTextBoxData& empty = DeckBuilder::box(s, rect(0, 0, 914400, 914400));  // nothing to show
    (void)empty;
    PPTextBoxData& line = DeckBuilder::box(s, rect(0, 914400, 914400, 1828800));
    line.shape.geometry = PPShapeStyle::eLine;
    line.shape.lineColor = 0x00FF00;
    line.shape.lineWidth = 0.75;
    line.shape.flipV = true;
    Converted c(std::move(b.deck));
    const std::string page = c.slide(1);
    EXPECT_NE(std::string::npos, page.find("<div class=\"TSRO_TEXTBOX tsro-middle\" style=\"left:0px;top:0px;width:64px;height:64px;"
                                           "z-index:3;background-color:#FFCC00;border:2px dashed #000080;border-radius:50%;"));
    EXPECT_NE(std::string::npos, page.find("transform:rotate(30deg);"));
    EXPECT_EQ(std::string::npos, page.find("#FF0000"));
    EXPECT_NE(std::string::npos, page.find(">star<"));
    EXPECT_EQ(2u, count(page, "class=\"TSRO_TEXTBOX"));
    // Bottom left to top right of its box.
    EXPECT_NE(std::string::npos, page.find("<div class=\"tsro-line\" style=\"left:0px;top:128px;width:90.51px;z-index:0;"
                                           "border-top:1px solid #00FF00;transform:rotate(-45deg);\"></div>"));
}

TEST(PowerPointHtmlWriter, ObjectsAreWrittenInTheirStackingOrder) {
    DeckBuilder b;
    SlideData& s = b.slide();
    for (int z : {5, -200, 1}) {
        PPTextBoxData& box = DeckBuilder::box(s);
        box.zIndex = z;
        box.text.appendText(L"z" + std::to_wstring(z), look(), 0);
    }
    Converted c(std::move(b.deck));
    const std::string page = c.slide(1);
    EXPECT_LT(page.find(">z-200<"), page.find(">z1<"));
    EXPECT_LT(page.find(">z1<"), page.find(">z5<"));
}

TEST(PowerPointHtmlWriter, RunsCarryTheirLooksUnlessOptionsLeaveThemOut) {
    auto deck = [] {
        DeckBuilder b;
        SlideData& s = b.slide();
        auto styled = look(20);
        styled->faceName = L"Georgia";
        styled->color = 0x336699;
        styled->fontStyle = IPPTextStyle::eBold | IPPTextStyle::eUnderline;
        DeckBuilder::box(s).text.appendText(L"styled", styled, 0);
        auto sup = look(20);
        sup->fontStyle = IPPTextStyle::eSuperscript | IPPTextStyle::eItalic | IPPTextStyle::eStrike;
        DeckBuilder::box(s).text.appendText(L"2", sup, 0);
        return std::move(b.deck);
    };
    Converted all(deck());
    EXPECT_NE(std::string::npos, all.slide(1).find("font-family:'Georgia',serif;font-size:17.78px;font-weight:bold;"
                                                    "text-decoration:underline;color:#336699;"));
    EXPECT_NE(std::string::npos, all.slide(1).find("vertical-align:super;font-size:11.56px;font-style:italic;text-decoration:line-through;"));
    Converted none(deck(), L"/in/deck.pptx", L"IGNOREFONTFACE=Yes#IGNOREFONTSIZE=Yes#IGNOREFONTCOLOR=Yes#");
    EXPECT_NE(std::string::npos, none.slide(1).find("<span style=\"font-weight:bold;text-decoration:underline;\">styled</span>"));
    EXPECT_NE(std::string::npos, none.slide(1).find("vertical-align:super;font-size:65%;"));
}

// Numbers a reader passes on as the file claims them: pages stay finite,
// bounded and whole.
TEST(PowerPointHtmlWriter, AbsurdNumbersStayBounded) {
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    const long long huge = std::numeric_limits<long long>::max(), tiny = std::numeric_limits<long long>::min();
    DeckBuilder b(1, 4000000000u, 914400);
    SlideData& s = b.slide();
    PPTextBoxData& box = DeckBuilder::box(s, rect(tiny, tiny, huge, huge));
    box.zIndex = std::numeric_limits<int>::max();
    box.shape.fillColor = 0x7FFFFFFF;
    box.shape.fillOpacity = nan;
    box.shape.lineColor = 0x123456;
    box.shape.lineWidth = inf;
    box.shape.rotation = nan;
    box.shape.insetLeft = huge;
    auto wild = look(nan, eListNumbered, 1000000);
    wild->numberStart = std::numeric_limits<int>::min();
    wild->numberScheme = 12345;
    wild->spaceBefore = inf;
    wild->lineSpacing = std::numeric_limits<int>::max();
    wild->marginLeft = huge;
    wild->indent = tiny;
    wild->bulletSize = nan;
    for (int i = 0; i < 3; ++i) {
        box.text.appendOpCode(PP_LIST_BEGIN, i);
        box.text.appendOpCode(PP_LIST_ITEM, i, wild);
        box.text.appendText(L"deep", wild, i);
    }
    for (int i = 0; i < 40; ++i) box.text.appendOpCode(PP_LIST_END, 3);
    auto table = new PPTableData;
    table->rect = rect(0, 0, huge, 10);
    table->columnWidths = {huge, tiny};
    table->rows.emplace_back(new PPTableRowData);
    table->rows.back()->height = tiny;
    table->rows.back()->cells.emplace_back(new PPTableCellData);
    table->rows.back()->cells.back()->gridSpan = 4000000000u;
    table->rows.back()->cells.back()->rowSpan = 4000000000u;
    s.tables.emplace_back(table);
    PPImageData& picture = DeckBuilder::picture(s, rect(0, 0, huge, huge), png(2, 2));
    picture.rotation = inf;
    picture.cropLeft = nan;
    Converted c(std::move(b.deck));
    ASSERT_FALSE(c.failed);
    const std::string page = c.slide(1), css = c.file("deck.css");
    for (const std::string& text : {page, css}) {
        EXPECT_EQ(std::string::npos, lower(text).find("nan")) << text;
        EXPECT_EQ(std::string::npos, lower(text).find("inf")) << text;
        EXPECT_EQ(std::string::npos, text.find("e+")) << text;
    }
    EXPECT_NE(std::string::npos, page.find("z-index:100000;"));
    EXPECT_NE(std::string::npos, page.find("left:-100000px;top:-100000px;width:100000px;height:100000px;"));
    EXPECT_NE(std::string::npos, page.find("colspan=\"2\""));  // the grid's two columns
    EXPECT_EQ(std::string::npos, page.find("rowspan"));       // one row
    EXPECT_EQ(3u, count(page, ">deep<"));
    EXPECT_NE(std::string::npos, css.find("height:6400px"));  // a side ten times the other at most
}

TEST(PowerPointHtmlWriter, AnEmptyDeckWritesNoSlidePages) {
    DeckBuilder b;
    Converted c(std::move(b.deck));
    EXPECT_FALSE(c.failed);
    EXPECT_FALSE(c.exists("deck_slide_1.html"));
    EXPECT_TRUE(c.exists("deck.css"));
}

TEST(PowerPointHtmlWriter, HostileFileNamesStayInTheFolder) {
    DeckBuilder b;
    DeckBuilder::title(b.slide(), L"x");
    Converted c(std::move(b.deck), L"/in/../../<evil> name\".pptx");
    bool found = false;
    for (const std::wstring& f : c.announced) {
        const std::string path(f.begin(), f.end());
        EXPECT_EQ(0u, path.find(c.dir.path() + "/")) << path;
        EXPECT_EQ(std::string::npos, path.find("..")) << path;
        found = found || path.find("_slide_1.html") != std::string::npos;
    }
    EXPECT_TRUE(found);
}

// The entry page comes from the installed template; the parameters that
// name its folder are read once per process.
class PowerPointEntryPage : public ::testing::Test {
protected:
    static void SetUpTestSuite() { setenv("OFFICE_PLUGINS_RESOURCES", TESSARO_RESOURCES, 1); }
    void SetUp() override {
        const std::string folder = COfficeParamsBase::getInstance().getValue(eResourcesFolder);
        if (folder != std::string(TESSARO_RESOURCES) + "/" && folder != TESSARO_RESOURCES)
            GTEST_SKIP() << "parameters were read before this test";
    }
};

TEST_F(PowerPointEntryPage, ListsTheSlidesAndCarriesTitleAndLanguage) {
    DeckBuilder b;
    DeckBuilder::title(b.slide(), L"Welcome & <hello>");
    b.slide();
    b.deck->title = L"Deck <one>";
    b.deck->language = L"sv-SE";
    Converted c(std::move(b.deck));
    const std::string entry = c.file("index.html");
    ASSERT_FALSE(entry.empty());
    EXPECT_TRUE(c.wasAnnounced("index.html"));
    EXPECT_NE(std::string::npos, entry.find("<html lang=\"sv-SE\">"));
    EXPECT_NE(std::string::npos, entry.find("<title>Deck &lt;one&gt;</title>"));
    // Entries are named by their labels; the slides' words stay on the slides.
    EXPECT_NE(std::string::npos, entry.find("<option value=\"deck_slide_1.html\" label=\"1 &#x2013; Welcome &amp; &lt;hello&gt;\">"
                                            "</option>\n<option value=\"deck_slide_2.html\" label=\"2\"></option>"));
    EXPECT_EQ(std::string::npos, shownText(entry).find("Welcome"));
    EXPECT_NE(std::string::npos, entry.find("data-slide-height=\"480\""));
    EXPECT_EQ(std::string::npos, entry.find("%%_"));
    // Steps by keys and buttons, and opens the slide the address names.
    for (const char* part : {"case 37", "case 39", "case 33", "case 34", "case 78", "location.hash", "id=\"prev\"", "id=\"next\"",
                             "id=\"overview\""})
        EXPECT_NE(std::string::npos, entry.find(part)) << part;
}

TEST_F(PowerPointEntryPage, WithoutATitleTheFileNameNamesTheDeck) {
    DeckBuilder b;
    b.slide();
    Converted c(std::move(b.deck), L"/in/Budget talk.ppt");
    const std::string entry = c.file("index.html");
    EXPECT_NE(std::string::npos, entry.find("<title>Budget talk</title>"));
    EXPECT_NE(std::string::npos, entry.find("<html lang=\"\">"));
}

TEST_F(PowerPointEntryPage, EntriesAreNamedByTheirSlidesTitlesEscaped) {
    DeckBuilder b;
    DeckBuilder::title(b.slide(), L"Results <script>alert(\"x\")</script> & 'q'");
    b.slide();  // no title
    DeckBuilder::title(b.slide(), L"  Two\r\nlines   of a title that goes on and on past any sensible length for a list");
    Converted c(std::move(b.deck));
    const std::string entry = c.file("index.html");
    ASSERT_FALSE(entry.empty());
    EXPECT_NE(std::string::npos, entry.find("<option value=\"deck_slide_1.html\" label=\"1 &#x2013; Results &lt;script&gt;"
                                            "alert(&quot;x&quot;)&lt;/script&gt; &amp; &#39;q&#39;\"></option>"));
    EXPECT_NE(std::string::npos, entry.find("<option value=\"deck_slide_2.html\" label=\"2\"></option>"));
    EXPECT_NE(std::string::npos, entry.find("<option value=\"deck_slide_3.html\" label=\"3 &#x2013; Two lines of a title that goes "
                                            "on and on past any sensible&#x2026;\"></option>"));
    // The template's script is the only one; no title became markup.
    EXPECT_EQ(1u, count(lower(entry), "<script"));
    EXPECT_EQ(std::string::npos, entry.find("alert(\"x\")"));
    EXPECT_EQ(std::string::npos, shownText(entry).find("Results"));
}

}  // namespace

namespace {

// The style attribute of the span around a run's text.
std::string spanStyleOf(const std::string& page, const std::string& text) {
    const std::size_t at = page.find("\">" + text + "</span>");
    if (at == std::string::npos) return std::string();
    const std::size_t open = page.rfind("style=\"", at);
    return open == std::string::npos ? std::string() : page.substr(open + 7, at - open - 7);
}

}  // namespace

TEST(PowerPointHtmlWriter, RunsKeepCapitalsOutlinesShadowsAndTheirKindOfFace) {
    DeckBuilder b;
    SlideData& s = b.slide();
    auto loud = look(20);
    loud->faceName = L"Unknown Old Style";
    loud->family = IPPTextStyle::eFamilySerif;
    loud->eastAsianFace = L"MS Mincho";
    loud->caps = IPPTextStyle::eCapsAll;
    loud->color = 0x00FF00;
    loud->fillOpacity = 0.5;
    loud->outlineColor = 0xFF0000;
    loud->outlineWidth = 2;
    loud->shadowColor = 0;
    loud->shadowOpacity = 0.4;
    loud->shadowX = 3, loud->shadowY = -1.5, loud->shadowBlur = 3;
    auto quiet = look(20);
    quiet->faceName = L"Courier New";
    quiet->caps = IPPTextStyle::eCapsSmall;
    auto underlined = bullet(0, L"-");
    underlined->fontStyle = IPPTextStyle::eUnderline;
    PPTextBoxData& box = DeckBuilder::box(s);
    box.text.appendText(L"loud", loud, 0);
    box.text.appendText(L"quiet", quiet, 0);
    box.shape.noWrap = true;
    box.shape.shrinkText = true;
    DeckBuilder::box(s).text.appendText(L"listed", underlined, 0);
    Converted c(std::move(b.deck));
    const std::string page = c.slide(1);

    const std::string l = spanStyleOf(page, "loud");
    EXPECT_NE(std::string::npos, l.find("font-family:'Unknown Old Style','MS Mincho',serif;")) << l;
    EXPECT_NE(std::string::npos, l.find("text-transform:uppercase;")) << l;
    EXPECT_NE(std::string::npos, l.find("color:rgba(0,255,0,0.5);")) << l;
    EXPECT_NE(std::string::npos, l.find("-webkit-text-stroke:")) << l;
    EXPECT_NE(std::string::npos, l.find("#FF0000;")) << l;
    EXPECT_NE(std::string::npos, l.find("text-shadow:")) << l;
    EXPECT_NE(std::string::npos, l.find("rgba(0,0,0,0.4);")) << l;
    const std::string q = spanStyleOf(page, "quiet");
    EXPECT_NE(std::string::npos, q.find("monospace;")) << q;
    EXPECT_NE(std::string::npos, q.find("font-variant:small-caps;")) << q;
    // The bullet takes the first run's face and size, not its underline.
    const std::size_t label = page.find("class=\"tsro-label\"");
    ASSERT_NE(std::string::npos, label);
    const std::string tag = page.substr(label, page.find('>', label) - label);
    EXPECT_EQ(std::string::npos, tag.find("underline")) << tag;
    EXPECT_NE(std::string::npos, spanStyleOf(page, "listed").find("text-decoration:underline;"));
    // Lines kept as they are, and text shrunk to fit by the page's script.
    EXPECT_NE(std::string::npos, page.find("tsro-nowrap tsro-shrink\""));
    EXPECT_NE(std::string::npos, page.find("querySelectorAll('.tsro-shrink')"));
    EXPECT_NE(std::string::npos, c.file("deck.css").find(".TSRO_SLIDE .tsro-nowrap p,.TSRO_SLIDE .tsro-nowrap li{white-space:pre}"));
}
