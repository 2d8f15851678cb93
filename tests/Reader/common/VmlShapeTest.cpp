#include "Reader/common/VmlShape.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using common::drawing::Fill;
using common::drawing::LineEnd;

TEST(VmlShapeTest, ColoursLengthsStylesAndFractions) {
    const struct {
        const char* text;
        bool ok;
        unsigned rgb;
    } colours[] = {{"#FF8000", true, 0xFF8000}, {"#f80", true, 0xFF8800}, {"black", true, 0}, {"White", true, 0xFFFFFF},
                   {"red [10]", true, 0xFF0000}, {"window", false, 0}, {"#12", false, 0}, {"", false, 0}, {nullptr, false, 0}};
    for (const auto& c : colours) {
        unsigned rgb = 0x123456;
        EXPECT_EQ(c.ok, reader::common::VmlColor(c.text, rgb)) << (c.text ? c.text : "null");
        if (c.ok) {
            EXPECT_EQ(c.rgb, rgb) << c.text;
        }
    }
    const struct {
        const char* text;
        bool emu;
        double points;
    } lengths[] = {{"2pt", false, 2}, {"1in", false, 72}, {"2.54cm", false, 72}, {"4px", false, 3}, {"12700", true, 1},
                   {"12700", false, 12700}, {"x", false, -1}, {nullptr, false, -1}};
    for (const auto& l : lengths) EXPECT_NEAR(l.points, reader::common::VmlLength(l.text, -1, l.emu), 1e-9) << (l.text ? l.text : "null");

    const char* style = "position:absolute;margin-left:5pt;left:10pt; width : 120pt;height:3in";
    EXPECT_EQ("10pt", reader::common::VmlStyleValue(style, "left"));  // not margin-left
    EXPECT_EQ("120pt", reader::common::VmlStyleValue(style, "width"));
    EXPECT_EQ("3in", reader::common::VmlStyleValue(style, "height"));
    EXPECT_EQ("", reader::common::VmlStyleValue(style, "top"));
    EXPECT_EQ("", reader::common::VmlStyleValue(nullptr, "top"));
    EXPECT_DOUBLE_EQ(0.5, reader::common::VmlFraction("32768f", 0));
    EXPECT_DOUBLE_EQ(0.25, reader::common::VmlFraction("25%", 0));
    EXPECT_DOUBLE_EQ(0.1, reader::common::VmlFraction(".1", 0));
    EXPECT_DOUBLE_EQ(7, reader::common::VmlFraction("junk", 7));
}

TEST(VmlShapeTest, PathsWithEmptyNumbersRelativeMovesAndLimits) {
    bool truncated = false;
    // A triangle as Word writes it: ",," is a 0.
    auto def = reader::common::VmlPath("m10800,l21600,21600,,21600xe", 21600, 21600, truncated);
    ASSERT_TRUE(def);
    common::drawing::TracedShape t = common::drawing::Trace(*def, 100, 100);
    ASSERT_EQ(1u, t.paths.size());
    const auto& c = t.paths[0].commands;
    ASSERT_EQ(4u, c.size());
    EXPECT_DOUBLE_EQ(50, c[0].p[0].x);
    EXPECT_DOUBLE_EQ(0, c[0].p[0].y);
    EXPECT_DOUBLE_EQ(100, c[1].p[0].x);
    EXPECT_DOUBLE_EQ(100, c[1].p[0].y);
    EXPECT_DOUBLE_EQ(0, c[2].p[0].x);
    EXPECT_DOUBLE_EQ(100, c[2].p[0].y);
    EXPECT_EQ(common::drawing::PathCommand::eClose, c[3].kind);

    // Relative lines and curves add to the current point.
    def = reader::common::VmlPath("m 100,100 r 50,0 v 0,10 10,10 0,20 e", 1000, 1000, truncated);
    ASSERT_TRUE(def);
    const auto& rel = def->paths[0].commands;
    ASSERT_EQ(3u, rel.size());
    EXPECT_DOUBLE_EQ(150, std::stod(rel[1].args[0]));
    // Every point of a relative curve counts from where it starts (150,100).
    EXPECT_DOUBLE_EQ(150, std::stod(rel[2].args[0]));
    EXPECT_DOUBLE_EQ(110, std::stod(rel[2].args[1]));
    EXPECT_DOUBLE_EQ(150, std::stod(rel[2].args[4]));
    EXPECT_DOUBLE_EQ(120, std::stod(rel[2].args[5]));

    // Formulas and arcs of the shape's own are not drawn here; nothing is
    // nothing.
    EXPECT_FALSE(reader::common::VmlPath("m@0,@1l@2,@3e", 21600, 21600, truncated));
    EXPECT_FALSE(reader::common::VmlPath("wa0,0,100,100,0,0,100,100e", 100, 100, truncated));
    EXPECT_FALSE(reader::common::VmlPath("e", 100, 100, truncated));
    EXPECT_FALSE(reader::common::VmlPath("", 100, 100, truncated));
    // A command at the very end, with or without its numbers, or a letter
    // of no command there: read up to the end, not past it.
    for (const char* tail : {"m", "m10,10l", "m10,10s", "m10,10l5", "m10,10c1,2", "s0"}) {
        const std::string path(tail);
        def = reader::common::VmlPath(path, 100, 100, truncated);
        if (def) {
            EXPECT_LE(def->paths[0].commands.size(), 2u) << tail;
        }
    }

    // Endless paths stop at the cap.
    std::string endless = "m0,0l";
    for (int i = 0; i < 30000; ++i) endless += "1,1,";
    def = reader::common::VmlPath(endless, 10, 10, truncated);
    EXPECT_TRUE(truncated);
    ASSERT_TRUE(def);
    EXPECT_LE(def->paths[0].commands.size(), common::drawing::kMaxTracedCommands);
}

TEST(VmlShapeTest, LooksOfElementsAndTheirChildren) {
    const char* box[] = {"fillcolor", "navy", "stroked", "f", nullptr};
    common::drawing::ShapeLook look = reader::common::VmlLook("rect", box, nullptr);
    EXPECT_EQ("rect", look.preset);
    EXPECT_EQ(Fill::eSolid, look.fill.kind);
    EXPECT_EQ(0x000080u, look.fill.color);
    EXPECT_FALSE(look.line.visible);

    const char* rounded[] = {"arcsize", "0.5", "filled", "false", "strokecolor", "#00FF00", "strokeweight", "3pt", nullptr};
    look = reader::common::VmlLook("roundrect", rounded, nullptr);
    EXPECT_EQ("roundRect", look.preset);
    ASSERT_EQ(1u, look.adjusts.size());
    EXPECT_DOUBLE_EQ(25000, look.adjusts[0].second);
    EXPECT_EQ(Fill::eNone, look.fill.kind);
    EXPECT_TRUE(look.line.visible);
    EXPECT_EQ(0x00FF00u, look.line.color);
    EXPECT_DOUBLE_EQ(3, look.line.width);

    // A shape takes its type's legacy shape type, or its own outline.
    reader::common::VmlShapeType can;
    can.spt = 22;
    const char* none[] = {nullptr};
    EXPECT_EQ("can", reader::common::VmlLook("shape", none, &can).preset);
    const char* own[] = {"path", "m0,0l100,0,50,100xe", "coordsize", "100,100", nullptr};
    look = reader::common::VmlLook("shape", own, nullptr);
    EXPECT_TRUE(look.preset.empty());
    ASSERT_TRUE(look.custom);
    const char* formulas[] = {"path", "m@0,0l@1,100xe", nullptr};
    EXPECT_EQ("rect", reader::common::VmlLook("shape", formulas, nullptr).preset);  // its box at least
    EXPECT_FALSE(reader::common::VmlLook("line", none, nullptr).fill.visible());
    const char* points[] = {"points", "0,0,10pt,20pt,30pt,0", nullptr};
    look = reader::common::VmlLook("polyline", points, nullptr);
    ASSERT_TRUE(look.custom);
    EXPECT_EQ(3u, look.custom->paths[0].commands.size());

    const char* gradient[] = {"type", "gradient", "color", "black", "color2", "white", "angle", "180", nullptr};
    look = reader::common::VmlLook("rect", none, nullptr);
    reader::common::VmlFillChild(gradient, look);
    EXPECT_EQ(Fill::eGradient, look.fill.kind);
    ASSERT_EQ(2u, look.fill.stops.size());
    EXPECT_EQ(0u, look.fill.stops[0].color);
    EXPECT_DOUBLE_EQ(90, look.fill.angle);
    const char* off[] = {"on", "f", nullptr};
    reader::common::VmlFillChild(off, look);
    EXPECT_EQ(Fill::eNone, look.fill.kind);

    const char* stroke[] = {"endarrow", "block", "endarrowwidth", "wide", "startarrow", "oval", "dashstyle", "dash", "color", "red", nullptr};
    reader::common::VmlStrokeChild(stroke, look);
    EXPECT_EQ(LineEnd::eTriangle, look.line.tail.kind);
    EXPECT_EQ(2, look.line.tail.width);
    EXPECT_EQ(LineEnd::eOval, look.line.head.kind);
    EXPECT_EQ(common::drawing::Line::eDash, look.line.dash);
    EXPECT_EQ(0xFF0000u, look.line.color);
}

}  // namespace
