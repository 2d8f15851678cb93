/*
 * Tests output::svg, which turns a shape's look and frame into one absolutely positioned inline
 * SVG. Gradients, patterns, markers and picture filters are defined once per page in a shared Defs
 * and referred to by ids afterwards. Every test creates its own Defs, so ids start again at
 * "tsro-d1". Numbers and colours are written through Num and Hex, which are checked last.
 */
#include "Output/ShapeSvg.h"

#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <string>

namespace {

using common::drawing::Fill;
using common::drawing::LineEnd;
using common::drawing::ShapeLook;
using output::svg::Defs;
using output::svg::DrawShape;
using output::svg::Frame;

// Counts overlapping matches too, because the search moves on by one character.
std::size_t count(const std::string& s, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
    return n;
}

// A frame in page pixels with no rotation or flip set here.
Frame frame(double left, double top, double w, double h) {
    Frame f;
    f.left = left, f.top = top, f.width = w, f.height = h;
    return f;
}

// A preset with a solid fill of 0x336699 and a visible line of 0x112233, which the tests then
// change.
ShapeLook look(const char* preset) {
    ShapeLook l;
    l.preset = preset;
    l.fill = Fill::Solid(0x336699);
    l.line.visible = true;
    l.line.color = 0x112233;
    return l;
}

TEST(ShapeSvgTest, OneSvgPerShapeOfNumbersAndColoursOnly) {
    Defs defs;
    ShapeLook heart = look("heart");
    heart.fill.alpha = 0.5;
    // The arguments are the look, the frame, a scale of 1.0, the page's Defs and no resolver for
    // picture fills.
    const output::svg::Drawing d = DrawShape(heart, frame(10, 20, 100, 80), 1.0, defs, nullptr);
    EXPECT_EQ(1u, count(d.html, "<svg"));
    EXPECT_EQ(1u, count(d.html, "</svg>"));
    // A fill alpha of 0.5 becomes fill-opacity on the shape.
    EXPECT_NE(std::string::npos, d.html.find("fill=\"#336699\" fill-opacity=\"0.5\""));
    EXPECT_NE(std::string::npos, d.html.find("stroke=\"#112233\""));
    // The frame becomes the CSS box of the svg element.
    EXPECT_NE(std::string::npos, d.html.find("left:10px;top:20px;width:100px;height:80px"));
    // Path data: commands and numbers, nothing else.
    const std::regex data("d=\"([^\"]*)\"");
    // Every d attribute may hold only M, L, C and Z commands, digits, spaces, dots and minus
    // signs.
    for (std::sregex_iterator it(d.html.begin(), d.html.end(), data), end; it != end; ++it)
        EXPECT_TRUE(std::regex_match((*it)[1].str(), std::regex("[MLCZ0-9 .\\-]+"))) << (*it)[1].str();
    EXPECT_EQ(std::string::npos, d.html.find("href"));
    EXPECT_EQ(std::string::npos, d.html.find("script"));

    // Nothing to fill or stroke draws nothing.
    ShapeLook bare = look("rect");
    // A default Fill draws nothing, so with the line hidden the result is empty.
    bare.fill = Fill();
    bare.line.visible = false;
    EXPECT_TRUE(DrawShape(bare, frame(0, 0, 10, 10), 1.0, defs, nullptr).html.empty());
}

TEST(ShapeSvgTest, GradientsAndArrowheadsAreDefinedOncePerPage) {
    Defs defs;
    ShapeLook shaded = look("ellipse");
    shaded.fill.kind = Fill::eGradient;
    shaded.fill.angle = 90;
    shaded.fill.stops = {{1, 0xFFFFFF, 1}, {0, 0x000000, 1}};
    std::string page;
    // Three shapes with the same gradient on one page. The first defines it and all three refer to
    // the same id.
    for (int i = 0; i < 3; ++i) page += DrawShape(shaded, frame(i * 50, 0, 40, 100), 1.0, defs, nullptr).html;
    EXPECT_EQ(1u, count(page, "<linearGradient"));
    EXPECT_EQ(3u, count(page, "fill=\"url(#tsro-d1)\""));
    // Top to bottom, stops in order of position: dark first.
    EXPECT_NE(std::string::npos, page.find("x1=\"20\" y1=\"0\" x2=\"20\" y2=\"100\""));
    // The stops were given out of order and come out sorted by position.
    EXPECT_LT(page.find("stop-color=\"#000000\""), page.find("stop-color=\"#FFFFFF\""));

    ShapeLook arrow = look("line");
    arrow.fill = Fill();
    arrow.line.tail.kind = LineEnd::eTriangle;
    arrow.line.head.kind = LineEnd::eOval;
    arrow.line.width = 2;
    const std::string a = DrawShape(arrow, frame(0, 0, 100, 0), 1.0, defs, nullptr).html;
    const std::string b = DrawShape(arrow, frame(0, 50, 100, 0), 1.0, defs, nullptr).html;
    // The first arrow defines a marker for each end. The second has the same ends and width, so it
    // reuses both.
    EXPECT_EQ(2u, count(a, "<marker"));
    EXPECT_EQ(0u, count(b, "<marker"));
    EXPECT_EQ(1u, count(b, "marker-end=\"url(#"));
    EXPECT_EQ(1u, count(b, "marker-start=\"url(#"));
    // This orient value lets one marker shape serve both line ends.
    EXPECT_NE(std::string::npos, a.find("orient=\"auto-start-reverse\""));

    // Closed outlines take no arrowheads.
    ShapeLook box = look("rect");
    box.line.tail.kind = LineEnd::eTriangle;
    // Closed outlines take no arrowheads.
    EXPECT_EQ(std::string::npos, DrawShape(box, frame(0, 0, 10, 10), 1.0, defs, nullptr).html.find("marker-end"));
}

TEST(ShapeSvgTest, LinesDashesFlipsAndShadows) {
    Defs defs;
    ShapeLook l = look("rect");
    l.line.width = 2;
    l.line.dash = common::drawing::Line::eDash;
    Frame f = frame(0, 0, 100, 50);
    f.rotation = 30;
    f.flipH = true;
    l.shadow.visible = true;
    l.shadow.color = 0x000000;
    // A scale of 2 doubles the line width from 2 to 4. Both dash lengths are multiples of that
    // drawn width.
    const output::svg::Drawing d = DrawShape(l, f, 2.0, defs, nullptr);
    EXPECT_NE(std::string::npos, d.html.find("stroke-width=\"4\""));
    EXPECT_NE(std::string::npos, d.html.find("stroke-dasharray=\"16 12\""));
    // Rotation comes before the flip in the CSS transform.
    EXPECT_NE(std::string::npos, d.html.find("transform:rotate(30deg) scale(-1,1)"));
    EXPECT_NE(std::string::npos, d.html.find("filter:drop-shadow("));

    // A flipped shape mirrors its text rectangle, never the text.
    ShapeLook can = look("can");
    Frame flipped = frame(100, 0, 100, 100);
    flipped.flipV = true;
    const output::svg::Drawing c = DrawShape(can, flipped, 1.0, defs, nullptr);
    EXPECT_NEAR(12.5, c.textTop, 0.01);
    EXPECT_NEAR(62.5, c.textHeight, 0.01);
    // The text left stays at the frame's page left of 100, because a vertical flip moves only the
    // vertical position.
    EXPECT_NEAR(100, c.textLeft, 0.01);
}

TEST(ShapeSvgTest, PatternsPicturesAndBackgrounds) {
    Defs defs;
    ShapeLook p = look("rect");
    p.fill.kind = Fill::ePattern;
    p.fill.pattern = "dkUpDiag";
    p.fill.color = 0xFF0000;
    p.fill.background = 0x00FF00;
    // A pattern fill draws its foreground and background colours inside one pattern definition.
    const std::string html = DrawShape(p, frame(0, 0, 30, 30), 1.0, defs, nullptr).html;
    EXPECT_EQ(1u, count(html, "<pattern"));
    EXPECT_NE(std::string::npos, html.find("#00FF00"));
    EXPECT_NE(std::string::npos, html.find("#FF0000"));

    // A picture fill is shown through the address the writer gives, or not
    // at all.
    ShapeLook pic = look("ellipse");
    pic.fill.kind = Fill::ePicture;
    pic.line.visible = false;
    // With no resolver, a picture fill draws nothing.
    EXPECT_TRUE(DrawShape(pic, frame(0, 0, 30, 30), 1.0, defs, nullptr).html.empty());
    const std::string shown =
        DrawShape(pic, frame(0, 0, 30, 30), 1.0, defs, [](const Fill&) { return std::string("pics/a.png"); }).html;
    EXPECT_NE(std::string::npos, shown.find("<image href=\"pics/a.png\""));

    Fill g;
    g.kind = Fill::eGradient;
    g.gradient = Fill::eCircle;
    g.stops = {{0, 0x000000, 1}, {1, 0xFFFFFF, 1}};
    // A circle gradient on a 960 by 540 background centres at half of each side, 480 and 270. A
    // default Fill gives no background.
    const std::string bg = output::svg::DrawBackground(g, 960, 540, defs, nullptr);
    EXPECT_NE(std::string::npos, bg.find("<radialGradient"));
    EXPECT_NE(std::string::npos, bg.find("cx=\"480\" cy=\"270\""));
    EXPECT_TRUE(output::svg::DrawBackground(Fill(), 960, 540, defs, nullptr).empty());
}

TEST(ShapeSvgTest, AThousandShapesStayWellUnderTwoMegabytes) {
    Defs defs;
    const char* const presets[] = {"star5", "heart", "rightArrow", "can", "cloud", "wedgeRectCallout", "gear9", "sun"};
    std::string page;
    for (int i = 0; i < 1000; ++i) {
        ShapeLook l = look(presets[i % 8]);
        l.fill.kind = Fill::eGradient;
        // Each shape gets a different second stop colour, so every one of the thousand needs its
        // own gradient definition.
        l.fill.stops = {{0, 0x000000, 1}, {1, static_cast<unsigned>(i), 1}};
        // Forty shapes per row on a 20-pixel grid.
        page += DrawShape(l, frame(i % 40 * 20, i / 40 * 20, 18, 18), 1.0, defs, nullptr).html;
    }
    EXPECT_LT(page.size(), 2u * 1024 * 1024);
}

TEST(ShapeSvgTest, PictureLooksBecomeOneFilterEach) {
    Defs defs;
    common::drawing::PictureLook look;
    // A default look needs no CSS and no definitions.
    EXPECT_EQ("", output::svg::PictureCss(look, defs));
    EXPECT_EQ("", output::svg::PendingDefs(defs));
    look.alpha = 0.25;
    // Alpha alone becomes plain opacity, with no filter.
    EXPECT_EQ("opacity:0.25;", output::svg::PictureCss(look, defs));

    look.transparent = 0xFF0000;
    look.grey = true;
    const std::string css = output::svg::PictureCss(look, defs);
    // A transparent colour and grey together become one filter, placed before the opacity.
    EXPECT_EQ("filter:url(#tsro-d1);opacity:0.25;", css);
    const std::string markup = output::svg::PendingDefs(defs);
    EXPECT_EQ(1u, count(markup, "<filter"));
    EXPECT_NE(std::string::npos, markup.find("saturate"));
    EXPECT_NE(std::string::npos, markup.find("operator=\"out\""));
    // Red's table is 1 at 255 only; green's and blue's at 0 only.
    EXPECT_NE(std::string::npos, markup.find("tableValues=\"1 0 0"));
    EXPECT_EQ(2u, count(markup, "tableValues=\"1 0"));
    // The same look again reuses the filter and writes nothing new.
    EXPECT_EQ(css, output::svg::PictureCss(look, defs));
    EXPECT_EQ("", output::svg::PendingDefs(defs));

    common::drawing::PictureLook washed;
    washed.brightness = 0.7, washed.contrast = -0.7;
    output::svg::PictureCss(washed, defs);
    const std::string w = output::svg::PendingDefs(defs);
    // Brightness and contrast together become a single linear transfer with this slope and
    // intercept.
    EXPECT_NE(std::string::npos, w.find("slope=\"0.3\" intercept=\"1.05\""));
}

TEST(ShapeSvgTest, NumbersAreShortAndFinite) {
    const struct {
        double v;
        const char* text;
    } cases[] = {{0, "0"}, {1.5, "1.5"}, {-0.001, "0"}, {2.345, "2.35"}, {100, "100"}, {1e300, "10000000"}, {std::nan(""), "0"}};
    for (const auto& c : cases) EXPECT_EQ(c.text, output::svg::Num(c.v)) << c.v;
    // Hex ignores the top byte and writes the lower three as an uppercase RGB colour.
    EXPECT_EQ("#0A0B0C", output::svg::Hex(0xFF0A0B0C));
}

}  // namespace
