#include "Common/drawing/Geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Common/drawing/ShapeLook.h"
#include "Common/drawing/ShapeTypes.h"

namespace {

using common::drawing::GeometryDef;
using common::drawing::PathCommand;
using common::drawing::Point;
using common::drawing::TracedShape;

TracedShape preset(const char* name, double w, double h, const common::drawing::Adjusts& adjusts = {}) {
    const GeometryDef* def = common::drawing::PresetGeometry(name);
    EXPECT_NE(nullptr, def) << name;
    return def != nullptr ? common::drawing::Trace(*def, w, h, adjusts) : TracedShape();
}

// The end points of a path's commands, in order (closes excluded).
std::vector<Point> ends(const common::drawing::TracedPath& path) {
    std::vector<Point> out;
    for (const PathCommand& c : path.commands) {
        if (c.kind == PathCommand::eMove || c.kind == PathCommand::eLine) out.push_back(c.p[0]);
        else if (c.kind == PathCommand::eCubic) out.push_back(c.p[2]);
    }
    return out;
}

void expectPoints(const std::vector<Point>& got, const std::vector<Point>& want, const char* what) {
    ASSERT_EQ(want.size(), got.size()) << what;
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_NEAR(want[i].x, got[i].x, 0.01) << what << " point " << i;
        EXPECT_NEAR(want[i].y, got[i].y, 0.01) << what << " point " << i;
    }
}

TEST(ShapeGeometryTest, FormulasFollowTheirOperators) {
    const std::vector<std::pair<std::string, double>> v = {{"w", 200}, {"h", 100}, {"adj", 25000}, {"neg", -3}};
    const struct {
        const char* formula;
        double value;
    } cases[] = {
        {"val 7", 7},           {"val adj", 25000},        {"*/ w adj 100000", 50},   {"*/ w adj 0", 0},  // no division by zero
        {"+- w h 50", 250},     {"+/ w h 3", 100},         {"+/ w h 0", 0},           {"?: neg 1 2", 2},
        {"?: w 1 2", 1},        {"abs neg", 3},            {"at2 0 10", 5400000},     {"at2 10 0", 0},
        {"cos 100 5400000", 0}, {"sin 100 5400000", 100},  {"tan 100 2700000", 100},  {"cat2 10 1 0", 10},
        {"sat2 10 0 1", 10},    {"max w h", 200},          {"min w h", 100},          {"mod 3 4 0", 5},
        {"pin 0 adj 10000", 10000}, {"pin 0 neg 10", 0},   {"pin 0 5 10", 5},         {"sqrt 49", 7},
        {"sqrt neg", 0},        {"*/ unknown 5 1", 0},     {"bogus 1 2 3", 0},        {"", 0},
    };
    for (const auto& c : cases) EXPECT_NEAR(c.value, common::drawing::EvaluateFormula(c.formula, v), 1e-6) << c.formula;
}

TEST(ShapeGeometryTest, PresetsTraceToHandComputedPoints) {
    // Right arrow at 200 x 100, default adjusts: shaft half as tall as the
    // box, head as long as the box is tall / 2.
    TracedShape arrow = preset("rightArrow", 200, 100);
    ASSERT_EQ(1u, arrow.paths.size());
    expectPoints(ends(arrow.paths[0]), {{0, 25}, {150, 25}, {150, 0}, {200, 50}, {150, 100}, {150, 75}, {0, 75}}, "rightArrow");

    TracedShape chevron = preset("chevron", 200, 100);
    ASSERT_EQ(1u, chevron.paths.size());
    expectPoints(ends(chevron.paths[0]), {{0, 0}, {150, 0}, {200, 50}, {150, 100}, {0, 100}, {50, 50}}, "chevron");

    // A heart is two cubic curves from the top notch to the bottom point.
    TracedShape heart = preset("heart", 100, 100);
    ASSERT_EQ(1u, heart.paths.size());
    const auto& h = heart.paths[0].commands;
    ASSERT_EQ(4u, h.size());
    EXPECT_EQ(PathCommand::eMove, h[0].kind);
    EXPECT_NEAR(50, h[0].p[0].x, 0.01);
    EXPECT_NEAR(25, h[0].p[0].y, 0.01);
    expectPoints({h[1].p[0], h[1].p[1], h[1].p[2]}, {{70.83, -33.33}, {152.08, 25}, {50, 100}}, "heart right lobe");
    expectPoints({h[2].p[0], h[2].p[1], h[2].p[2]}, {{-52.08, 25}, {29.17, -33.33}, {50, 25}}, "heart left lobe");
    EXPECT_EQ(PathCommand::eClose, h[3].kind);

    // A can: its body runs round the bottom of the top ellipse, down the
    // right side and round the bottom; its top is a full lightened ellipse.
    TracedShape can = preset("can", 100, 100);
    ASSERT_EQ(3u, can.paths.size());
    const std::vector<Point> rim = ends(can.paths[0]);
    ASSERT_FALSE(rim.empty());
    EXPECT_NEAR(0, rim.front().x, 0.01);
    EXPECT_NEAR(12.5, rim.front().y, 0.01);
    const Point passes[] = {{50, 25}, {100, 12.5}, {100, 87.5}, {50, 100}, {0, 87.5}};
    for (const Point& want : passes) {
        bool found = false;
        for (const Point& p : rim) found = found || (std::fabs(p.x - want.x) < 0.01 && std::fabs(p.y - want.y) < 0.01);
        EXPECT_TRUE(found) << want.x << "," << want.y;
    }
    EXPECT_EQ(common::drawing::PathFill::eLighten, can.paths[1].fill);
    EXPECT_FALSE(can.paths[1].stroke);
    EXPECT_EQ(common::drawing::PathFill::eNone, can.paths[2].fill);
    EXPECT_NEAR(25, can.textTop, 0.01);  // text below the top
    EXPECT_NEAR(87.5, can.textBottom, 0.01);

    // An arc from its start angle (270: the top) clockwise to 0 (the right).
    TracedShape arc = preset("arc", 100, 60);
    const common::drawing::TracedPath* stroke = nullptr;
    for (const auto& p : arc.paths)
        if (p.stroke) stroke = &p;
    ASSERT_NE(nullptr, stroke);
    const std::vector<Point> e = ends(*stroke);
    ASSERT_GE(e.size(), 2u);
    EXPECT_NEAR(50, e.front().x, 0.01);
    EXPECT_NEAR(0, e.front().y, 0.01);
    EXPECT_NEAR(100, e.back().x, 0.01);
    EXPECT_NEAR(30, e.back().y, 0.01);

    // A rectangular callout's pointer reaches its adjust point, below and
    // left of the centre by default.
    TracedShape callout = preset("wedgeRectCallout", 100, 100);
    ASSERT_FALSE(callout.paths.empty());
    bool tip = false;
    for (const Point& p : ends(callout.paths[0])) tip = tip || (std::fabs(p.x - 29.17) < 0.01 && std::fabs(p.y - 112.5) < 0.01);
    EXPECT_TRUE(tip);
    // And an adjust value moves it.
    TracedShape moved = preset("wedgeRectCallout", 100, 100, {{"adj1", 30000}, {"adj2", -80000}});
    tip = false;
    for (const Point& p : ends(moved.paths[0])) tip = tip || (std::fabs(p.x - 80) < 0.01 && std::fabs(p.y - -30) < 0.01);
    EXPECT_TRUE(tip);

    // A five-pointed star: ten corners, alternating far and near from the
    // centre, its top point at the top middle.
    TracedShape star = preset("star5", 100, 100);
    ASSERT_EQ(1u, star.paths.size());
    const std::vector<Point> corners = ends(star.paths[0]);
    ASSERT_EQ(10u, corners.size());
    bool top = false;
    for (const Point& p : corners) top = top || (std::fabs(p.x - 50) < 0.01 && std::fabs(p.y) < 0.01);
    EXPECT_TRUE(top);
    for (std::size_t i = 0; i < corners.size(); ++i) {
        const double r = std::hypot(corners[i].x - 50, corners[i].y - 50);
        const double next = std::hypot(corners[(i + 1) % 10].x - 50, corners[(i + 1) % 10].y - 50);
        EXPECT_TRUE((r > 40) != (next > 40)) << i;
    }
}

TEST(ShapeGeometryTest, EveryPresetTracesWithinItsBox) {
    // The whole table parses and traces; nothing strays far outside.
    const char* const names[] = {"accentBorderCallout3", "actionButtonHome", "bentConnector3", "blockArc", "chartPlus", "circularArrow",
                                 "cloud", "cube", "curvedConnector5", "donut", "ellipseRibbon2", "flowChartMagneticDrum", "gear9",
                                 "irregularSeal2", "leftRightRibbon", "mathNotEqual", "moon", "pie", "smileyFace", "swooshArrow",
                                 "teardrop", "verticalScroll", "wave", "plaque", "star32"};
    for (const char* name : names) {
        const TracedShape s = preset(name, 160, 90);
        EXPECT_FALSE(s.truncated) << name;
        ASSERT_FALSE(s.paths.empty()) << name;
        for (const auto& p : s.paths)
            for (const PathCommand& c : p.commands)
                for (const Point& pt : c.p) {
                    EXPECT_TRUE(std::isfinite(pt.x) && std::isfinite(pt.y)) << name;
                    EXPECT_LE(std::fabs(pt.x), 1600) << name;
                }
        EXPECT_LE(s.textRight, 160.0 + 1e-6) << name;
        EXPECT_LE(s.textLeft, s.textRight) << name;
    }
    EXPECT_EQ(nullptr, common::drawing::PresetGeometry("noSuchShape"));
    EXPECT_EQ(nullptr, common::drawing::PresetGeometry(""));
}

TEST(ShapeGeometryTest, HostileGeometryIsBounded) {
    GeometryDef def;
    GeometryDef::Path path;
    path.commands.push_back(GeometryDef::Command{'m', {"0", "0"}});
    // Far-off points are pulled in; nonsense numbers count 0.
    path.commands.push_back(GeometryDef::Command{'l', {"1e300", "-1e300"}});
    path.commands.push_back(GeometryDef::Command{'l', {"nan", "inf"}});
    // An arc of many turns is one turn; a missing argument skips it.
    path.commands.push_back(GeometryDef::Command{'a', {"w", "h", "0", "999999999999"}});
    path.commands.push_back(GeometryDef::Command{'a', {"w"}});
    path.commands.push_back(GeometryDef::Command{'c', {"1", "2"}});
    def.paths.push_back(path);
    TracedShape s = common::drawing::Trace(def, 100, 50);
    ASSERT_EQ(1u, s.paths.size());
    const auto& c = s.paths[0].commands;
    EXPECT_EQ(1000, c[1].p[0].x);
    EXPECT_EQ(-1000, c[1].p[0].y);
    EXPECT_EQ(0, c[2].p[0].x);
    EXPECT_EQ(0, c[2].p[0].y);
    EXPECT_EQ(3u + 4u, c.size());  // move, two lines, four quarter curves

    // Endless commands stop at the cap.
    GeometryDef big;
    big.paths.emplace_back();
    big.paths[0].commands.push_back(GeometryDef::Command{'m', {"0", "0"}});
    for (int i = 0; i < 30000; ++i) big.paths[0].commands.push_back(GeometryDef::Command{'a', {"10", "10", "0", "21600000"}});
    s = common::drawing::Trace(big, 100, 100);
    EXPECT_TRUE(s.truncated);
    std::size_t total = 0;
    for (const auto& p : s.paths) total += p.commands.size();
    EXPECT_LE(total, common::drawing::kMaxTracedCommands);

    // Guides referring to themselves or later guides read 0, not loop.
    GeometryDef guides;
    guides.guides = {{"a", "+- a 1 0"}, {"b", "*/ c 2 1"}, {"c", "val 5"}};
    guides.paths.emplace_back();
    guides.paths[0].commands = {GeometryDef::Command{'m', {"a", "b"}}, GeometryDef::Command{'l', {"c", "c"}}};
    s = common::drawing::Trace(guides, 10, 10);
    expectPoints(ends(s.paths[0]), {{1, 0}, {5, 5}}, "guides");

    // A size that is not a size draws at nothing.
    s = common::drawing::Trace(*common::drawing::PresetGeometry("ellipse"), std::nan(""), -5);
    for (const auto& p : s.paths)
        for (const PathCommand& cmd : p.commands)
            for (const Point& pt : cmd.p) EXPECT_TRUE(std::isfinite(pt.x) && std::isfinite(pt.y));
}

TEST(ShapeGeometryTest, LegacyShapeTypesNamePresets) {
    const struct {
        unsigned type;
        const char* preset;
    } cases[] = {{1, "rect"},        {2, "roundRect"},          {3, "ellipse"},         {4, "diamond"},   {5, "triangle"},
                 {13, "rightArrow"}, {20, "line"},              {22, "can"},            {32, "straightConnector1"},
                 {55, "chevron"},    {61, "wedgeRectCallout"},  {74, "heart"},          {109, "flowChartProcess"},
                 {110, "flowChartDecision"}, {135, "flowChartDelay"}, {176, "flowChartAlternateProcess"}, {183, "sun"},
                 {187, "star4"},     {202, "rect"}};
    for (const auto& c : cases) {
        const char* p = common::drawing::PresetOfMsoShapeType(c.type);
        ASSERT_NE(nullptr, p) << c.type;
        EXPECT_STREQ(c.preset, p) << c.type;
        EXPECT_NE(nullptr, common::drawing::PresetGeometry(p)) << p;
    }
    // Every named type is a preset we can draw.
    for (unsigned t = 0; t < 300; ++t) {
        if (const char* p = common::drawing::PresetOfMsoShapeType(t)) {
            EXPECT_NE(nullptr, common::drawing::PresetGeometry(p)) << t << " " << p;
        }
    }
    EXPECT_EQ(nullptr, common::drawing::PresetOfMsoShapeType(0));      // a freeform
    EXPECT_EQ(nullptr, common::drawing::PresetOfMsoShapeType(136));    // a text effect
    EXPECT_EQ(nullptr, common::drawing::PresetOfMsoShapeType(100000));
}

}  // namespace
