// What a reader sees: decks converted by the command and shown in headless
// Chromium, their pixels checked where a shape's outline differs from its
// box. Skipped where Chromium or PIL is missing (the set-up installs both).
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "support/DeckBuilder.h"
#include "support/TempDir.h"

namespace {

using testsupport::ppt::Bytes;
namespace ppt = testsupport::ppt;

typedef std::array<int, 3> Rgb;

// Debian's own Python, which has Debian's PIL, before any other on the path.
std::string python() { return access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3"; }

bool run(const std::string& line) {
    const int rc = std::system(line.c_str());
    return WIFEXITED(rc) && WEXITSTATUS(rc) == 0;
}

// The colours at points given in slide points (a 720 by 540 point slide
// shown 640 by 480 pixels); empty when the page cannot be shown here.
std::vector<Rgb> pixels(const std::string& page, const std::vector<std::pair<double, double>>& points) {
    std::string cmd = python() + " '" + TESSARO_TEST_DATA + "/pixels.py' '" + page + "' 640 480";
    for (const auto& p : points) cmd += " " + std::to_string(p.first * 640 / 720) + "," + std::to_string(p.second * 640 / 720);
    std::vector<Rgb> out;
    FILE* f = popen(cmd.c_str(), "r");
    if (f == nullptr) return out;
    Rgb c;
    while (std::fscanf(f, "%d %d %d", &c[0], &c[1], &c[2]) == 3) out.push_back(c);
    pclose(f);
    return out;
}

bool near(const Rgb& c, int r, int g, int b) { return std::abs(c[0] - r) < 40 && std::abs(c[1] - g) < 40 && std::abs(c[2] - b) < 40; }

// Each shape inside its outline and outside it in a corner of its box; the
// gradient background dark at the top and light at the bottom.
void checkShapes(const std::string& page) {
    const std::vector<std::pair<double, double>> points = {
        {110, 160}, {41, 61},    // can: body, box corner outside the rim
        {320, 200}, {222, 255},  // heart
        {570, 160}, {465, 105},  // right arrow: shaft, above the shaft
        {140, 480}, {50, 310},   // triangle
        {690, 20},  {690, 520},  // background top and bottom
        {632, 403.5},            // the arrowhead, wider than its line
    };
    const std::vector<Rgb> c = pixels(page, points);
    if (c.empty()) GTEST_SKIP() << "Chromium or PIL is missing";
    ASSERT_EQ(points.size(), c.size());
    EXPECT_TRUE(near(c[0], 255, 0, 0));
    EXPECT_FALSE(near(c[1], 255, 0, 0));
    EXPECT_TRUE(near(c[2], 0, 255, 0));
    EXPECT_FALSE(near(c[3], 0, 255, 0));
    EXPECT_TRUE(near(c[4], 0, 0, 255));
    EXPECT_FALSE(near(c[5], 0, 0, 255));
    EXPECT_TRUE(near(c[6], 255, 255, 0));
    EXPECT_FALSE(near(c[7], 255, 255, 0));
    EXPECT_LT(c[8][0] + c[8][1] + c[8][2], 3 * 60);
    EXPECT_GT(c[9][0] + c[9][1] + c[9][2], 3 * 200);
    EXPECT_TRUE(near(c[10], 255, 0, 255));
}

// The box a colour's pixels cover and how many of them there are.
struct Patch {
    int left = 0, top = 0, right = 0, bottom = 0, count = 0;
    double filled() const { return count > 0 ? count / double((right - left + 1) * (bottom - top + 1)) : 0; }
};
std::vector<Patch> patches(const std::string& page, int width, int height, const std::vector<std::string>& colours) {
    std::string cmd = python() + " '" + TESSARO_TEST_DATA + "/pixels.py' '" + page + "' " + std::to_string(width) + " " +
                      std::to_string(height);
    for (const std::string& c : colours) cmd += " '" + c + "'";
    std::vector<Patch> out;
    FILE* f = popen(cmd.c_str(), "r");
    if (f == nullptr) return out;
    Patch p;
    while (std::fscanf(f, "%d %d %d %d %d", &p.left, &p.top, &p.right, &p.bottom, &p.count) == 5) out.push_back(p);
    pclose(f);
    return out;
}

std::string convert(const testsupport::TempDir& dir, const std::string& input) {
    EXPECT_TRUE(run("'" + std::string(TESSARO_CLI) + "' -q '" + input + "' '" + dir.file("out/index.html") + "'"));
    return dir.file("out/shapes_slide_1.html");
}

TEST(RenderTest, ShapesOf2007SlidesFillTheirOutlines) {
    testsupport::TempDir dir;
    ASSERT_TRUE(run(python() + " '" + std::string(TESSARO_TEST_DATA) + "/make_shapes_deck.py' '" + dir.file("shapes.pptx") + "'"));
    checkShapes(convert(dir, dir.file("shapes.pptx")));
}

// A shape record with simple properties and, after them, complex ones.
Bytes shape(unsigned type, unsigned flags, int left, int top, int right, int bottom,
            const std::vector<std::pair<unsigned, std::uint32_t>>& simple,
            const std::vector<std::pair<unsigned, Bytes>>& complex = {}) {
    Bytes table, extra;
    for (const auto& p : simple) ppt::put16(table, p.first), ppt::put32(table, p.second);
    for (const auto& p : complex) {
        ppt::put16(table, p.first | 0x8000);
        ppt::put32(table, static_cast<std::uint32_t>(p.second.size()));
        extra = ppt::cat({extra, p.second});
    }
    const Bytes opt = ppt::atom(0xF00B, ppt::cat({table, extra}), static_cast<unsigned>(simple.size() + complex.size()), 3);
    // Points to master units (8 a point).
    return ppt::atom(0xF004, ppt::cat({ppt::shapeAtom(type, 0x400 + type, flags), opt, ppt::anchor(top * 8, left * 8, right * 8, bottom * 8)}),
                     0, 0xF);
}

TEST(RenderTest, ShapesOf97SlidesFillTheirOutlines) {
    // Colours are stored blue-green-red.
    const Bytes triangleVertices = ppt::cat({ppt::u16s({3, 3, 0xFFF0}), ppt::u16s({500, 0, 1000, 1000, 0, 1000})});
    const Bytes triangleSegments = ppt::cat({ppt::u16s({5, 5, 2}), ppt::u16s({0x4000, 0x0002, 0x6001, 0x8000})});
    const Bytes drawing = ppt::drawing({
        shape(1, 0xC00, 0, 0, 720, 540, {{384, 7}, {385, 0xFFFFFF}, {387, 0}}),  // the background
        shape(22, 0xA00, 40, 60, 180, 260, {{385, 0x0000FF}, {511, 0x80000}}),
        shape(74, 0xA00, 220, 60, 420, 260, {{385, 0x00FF00}, {511, 0x80000}}),
        shape(13, 0xA00, 460, 100, 680, 220, {{385, 0xFF0000}, {511, 0x80000}}),
        shape(0, 0xA00, 40, 300, 240, 500, {{322, 1000}, {323, 1000}, {385, 0x00FFFF}, {511, 0x80000}},
              {{325, triangleVertices}, {326, triangleSegments}}),
        shape(20, 0xA00, 300, 400, 640, 400, {{448, 0xFF00FF}, {459, 50800}, {465, 1}}),
    });
    ppt::SlideSpec slide;
    slide.shapes = drawing;
    const Bytes deck = ppt::simpleDeck({slide});
    testsupport::TempDir dir;
    std::ofstream(dir.file("shapes.ppt"), std::ios::binary).write(reinterpret_cast<const char*>(deck.data()),
                                                                  static_cast<std::streamsize>(deck.size()));
    checkShapes(convert(dir, dir.file("shapes.ppt")));
}

TEST(RenderTest, WordDrawingGroupsKeepTheirShapesAndTheirLook) {
    testsupport::TempDir dir;
    ASSERT_TRUE(run(python() + " '" + std::string(TESSARO_TEST_DATA) + "/make_shapes_document.py' '" + dir.file("shapes.docx") + "'"));
    ASSERT_TRUE(run("'" + std::string(TESSARO_CLI) + "' -q '" + dir.file("shapes.docx") + "' '" + dir.file("out/index.html") + "'"));
    const std::vector<Patch> p = patches(dir.file("out/index.html"), 900, 700, {"#C0504D", "#4F81BD", "#9BBB59", "#000000"});
    if (p.empty()) GTEST_SKIP() << "Chromium or PIL is missing";
    ASSERT_EQ(4u, p.size());
    // A decision diamond fills half its box; a box all of it; a rounded box
    // all but its corners; every shape of the group on one page, in place:
    // the boxes side by side below the top one.
    EXPECT_NEAR(0.5, p[0].filled(), 0.06);
    EXPECT_GT(p[1].filled(), 0.95);
    EXPECT_GT(p[2].filled(), 0.9);
    EXPECT_LT(p[2].filled(), 0.99);
    EXPECT_GT(p[2].top, p[1].bottom);
    EXPECT_GT(p[0].left, p[2].right);
    EXPECT_LT(p[0].top - p[2].top, 3);
    // The banner: black without a frame of its own, its words white on it
    // (black covers the banner but for the words).
    EXPECT_GT(p[3].count, 0.85 * 400 * 40 * 16 / 9);
}

TEST(RenderTest, LegacyWordDrawingsKeepTheirShapesAndTheirLook) {
    testsupport::TempDir dir;
    ASSERT_TRUE(run(python() + " '" + std::string(TESSARO_TEST_DATA) + "/make_shapes_document.py' '" + dir.file("shapes.docx") + "' '" +
                    dir.file("vml.docx") + "'"));
    ASSERT_TRUE(run("'" + std::string(TESSARO_CLI) + "' -q '" + dir.file("vml.docx") + "' '" + dir.file("out/index.html") + "'"));
    const std::vector<Patch> p = patches(dir.file("out/index.html"), 900, 700, {"#9BBB59", "#C0504D", "#4F81BD", "#000000"});
    if (p.empty()) GTEST_SKIP() << "Chromium or PIL is missing";
    ASSERT_EQ(4u, p.size());
    EXPECT_NEAR(0.5, p[0].filled(), 0.06);   // a triangle of its own path
    EXPECT_NEAR(0.785, p[1].filled(), 0.05); // an oval
    EXPECT_GT(p[2].filled(), 0.9);           // a box, its outline a shade darker
    EXPECT_GT(p[0].left, p[1].right);        // side by side, in the group's places
    EXPECT_GT(p[1].left, p[2].right);
    // The text box without outline: black, its words white on it.
    EXPECT_GT(p[3].count, 0.85 * 300 * 40 * 16 / 9);
}

TEST(RenderTest, PicturesKeepTheirCutColoursAndProportions) {
    testsupport::TempDir dir;
    ASSERT_TRUE(run(python() + " '" + std::string(TESSARO_TEST_DATA) + "/make_picture_files.py' '" + dir.path() + "'"));
    ASSERT_TRUE(run("'" + std::string(TESSARO_CLI) + "' -q '" + dir.file("pictures.pptx") + "' '" + dir.file("p/index.html") + "'"));
    const std::vector<Rgb> c =
        pixels(dir.file("p/pictures_slide_1.html"), {{30, 160}, {120, 250}, {270, 160}, {510, 250}, {690, 250}, {120, 455}, {30, 390}, {60, 455}});
    if (c.empty()) GTEST_SKIP() << "Chromium or PIL is missing";
    ASSERT_EQ(8u, c.size());
    EXPECT_TRUE(near(c[0], 0, 255, 0));  // red made transparent: the slide shows through
    EXPECT_TRUE(near(c[1], 0, 0, 255));
    EXPECT_LT(std::abs(c[2][0] - c[2][1]) + std::abs(c[2][1] - c[2][2]), 12);  // grey
    EXPECT_TRUE(near(c[3], 0, 0, 255));  // the left half cut: blue starts the picture
    EXPECT_TRUE(near(c[4], 255, 0, 0));
    // The ellipse filled with the picture: its middle, a corner of its box
    // outside it, and the picture's red edge inside it.
    EXPECT_TRUE(near(c[5], 0, 0, 255));
    EXPECT_TRUE(near(c[6], 0, 255, 0));
    EXPECT_TRUE(near(c[7], 255, 0, 0));

    // A picture stretched by the document stays stretched.
    ASSERT_TRUE(run("'" + std::string(TESSARO_CLI) + "' -q '" + dir.file("pictures.docx") + "' '" + dir.file("d/index.html") + "'"));
    const std::vector<Patch> p = patches(dir.file("d/index.html"), 900, 500, {"#FF0000"});
    ASSERT_EQ(1u, p.size());
    const double ratio = (p[0].right - p[0].left + 1) / double(p[0].bottom - p[0].top + 1);
    EXPECT_NEAR(4, ratio, 0.2);
}

}  // namespace

namespace {

// What a hidden table (for screen readers) of the page holds.
std::string hiddenTables(const std::string& page) {
    std::string out;
    for (std::size_t at = page.find("<table class=\"tsro-sr\""); at != std::string::npos; at = page.find("<table class=\"tsro-sr\"", at + 1))
        out += page.substr(at, page.find("</table>", at) - at);
    return out;
}

}  // namespace

TEST(RenderTest, ChartsOf2007SlidesAreDrawnWithTheirWords) {
    testsupport::TempDir dir;
    ASSERT_TRUE(run(python() + " '" + std::string(TESSARO_TEST_DATA) + "/make_chart_deck.py' '" + dir.file("charts.pptx") + "'"));
    ASSERT_TRUE(run("'" + std::string(TESSARO_CLI) + "' -q '" + dir.file("charts.pptx") + "' '" + dir.file("out/index.html") + "'"));
    const std::string page = testsupport::slurp(dir.file("out/charts_slide_1.html"));
    // Each chart drawn in place, its words shown as text...
    for (const char* shown : {">Rainfall by city</text>", ">Bergen</text>", ">2,250</text>", ">Millimetres</text>", ">Fruit eaten</text>",
                              ">Plums</text>", ">50%</text>", ">Growth curve</text>", ">Height</text>"})
        EXPECT_NE(std::string::npos, page.find(shown)) << shown;
    EXPECT_EQ(3u, [&] {
        std::size_t n = 0;
        for (std::size_t at = page.find("role=\"img\""); at != std::string::npos; at = page.find("role=\"img\"", at + 1)) ++n;
        return n;
    }());
    // ...and its data in a table for screen readers and search.
    const std::string tables = hiddenTables(page);
    for (const char* kept : {"<caption>Rainfall by city</caption>", "<th scope=\"row\">Troms&#xF8;</th><td>1031</td>", "<caption>Fruit eaten</caption>",
                             "<th scope=\"row\">Pears</th><td>30</td>", "<caption>Growth curve</caption>", "<td>20.25</td>"})
        EXPECT_NE(std::string::npos, tables.find(kept)) << kept;

    // The Bergen bar, the pie's largest slice (the first accent colour) and
    // its second slice, in the slide points they were drawn at.
    const std::vector<Rgb> c = pixels(dir.file("out/charts_slide_1.html"), {{175, 120}, {620, 150}, {540, 190}, {175, 262}});
    if (c.empty()) GTEST_SKIP() << "Chromium or PIL is missing";
    ASSERT_EQ(4u, c.size());
    EXPECT_TRUE(near(c[0], 0x4F, 0x81, 0xBD));
    EXPECT_TRUE(near(c[1], 0x4F, 0x81, 0xBD));
    EXPECT_TRUE(near(c[2], 0xC0, 0x50, 0x4D));
    EXPECT_TRUE(near(c[3], 255, 255, 255));  // below the bars' axis, above the next chart
}
