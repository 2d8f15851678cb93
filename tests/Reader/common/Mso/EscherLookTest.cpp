#include "Reader/common/Mso/EscherLook.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using common::drawing::Fill;
using reader::escher::PropertyMap;
using reader::escher::_FOPTE;

void set(PropertyMap& p, unsigned id, std::uint32_t value) {
    _FOPTE f;
    f.id = static_cast<std::uint16_t>(id);
    f.value = value;
    p[id] = f;
}

void setArray(PropertyMap& p, unsigned id, std::uint16_t count, std::uint16_t elementSize, const std::vector<std::int32_t>& values,
              bool half) {
    _FOPTE f;
    f.id = static_cast<std::uint16_t>(id | 0x8000);
    auto u16 = [&f](std::uint32_t v) {
        f.extra.push_back(static_cast<unsigned char>(v & 0xFF));
        f.extra.push_back(static_cast<unsigned char>((v >> 8) & 0xFF));
    };
    u16(count), u16(count), u16(elementSize);
    for (std::int32_t v : values) {
        u16(static_cast<std::uint32_t>(v) & 0xFFFF);
        if (!half) u16((static_cast<std::uint32_t>(v) >> 16) & 0xFFFF);
    }
    f.value = static_cast<std::uint32_t>(f.extra.size());
    p[id] = f;
}

reader::escher::LookDefaults defaults() {
    reader::escher::LookDefaults d;
    d.color = [](std::uint32_t stored) { return static_cast<int>(stored & 0xFFFFFF); };
    d.fillColor = 0x123456;
    return d;
}

TEST(EscherLookTest, FillsFromProperties) {
    PropertyMap p;
    Fill f = reader::escher::ReadFill(p, defaults());
    EXPECT_EQ(Fill::eSolid, f.kind);  // filled by default, in the default colour
    EXPECT_EQ(0x123456u, f.color);

    set(p, 447, 0x100000);  // said, and off
    EXPECT_EQ(Fill::eNone, reader::escher::ReadFill(p, defaults()).kind);

    PropertyMap shade;
    set(shade, 384, 7);  // linear shade
    set(shade, 385, 0x000000);
    set(shade, 387, 0xFFFFFF);
    set(shade, 386, 32768);
    f = reader::escher::ReadFill(shade, defaults());
    ASSERT_EQ(Fill::eGradient, f.kind);
    EXPECT_EQ(Fill::eLinear, f.gradient);
    // Back colour at the start, fill colour at the end, top to bottom.
    ASSERT_EQ(2u, f.stops.size());
    EXPECT_EQ(0xFFFFFFu, f.stops[0].color);
    EXPECT_EQ(0x000000u, f.stops[1].color);
    EXPECT_DOUBLE_EQ(0.5, f.stops[1].alpha);
    EXPECT_DOUBLE_EQ(90, f.angle);
    // The focus moves the fill colour: to the start, into a middle band, or
    // swapped round.
    const struct {
        std::int32_t focus;
        std::vector<std::pair<double, unsigned>> stops;
    } focuses[] = {{100, {{0, 0x000000}, {1, 0xFFFFFF}}},
                   {50, {{0, 0xFFFFFF}, {0.5, 0x000000}, {1, 0xFFFFFF}}},
                   {-50, {{0, 0x000000}, {0.5, 0xFFFFFF}, {1, 0x000000}}},
                   {1000, {{0, 0x000000}, {1, 0xFFFFFF}}}};
    for (const auto& c : focuses) {
        set(shade, 396, static_cast<std::uint32_t>(c.focus));
        f = reader::escher::ReadFill(shade, defaults());
        ASSERT_EQ(c.stops.size(), f.stops.size()) << c.focus;
        for (std::size_t i = 0; i < c.stops.size(); ++i) {
            EXPECT_DOUBLE_EQ(c.stops[i].first, f.stops[i].position) << c.focus;
            EXPECT_EQ(c.stops[i].second, f.stops[i].color) << c.focus;
        }
    }
    set(shade, 396, 0);

    // Shade colours given as a list win; a list that claims more than it
    // holds gives what it holds.
    setArray(shade, 407, 50, 8, {0xFF0000, 0, 0x00FF00, 32768, 0x0000FF, 65536}, false);
    f = reader::escher::ReadFill(shade, defaults());
    ASSERT_EQ(3u, f.stops.size());
    EXPECT_EQ(0x00FF00u, f.stops[1].color);
    EXPECT_DOUBLE_EQ(0.5, f.stops[1].position);

    PropertyMap radial;
    set(radial, 384, 6);
    set(radial, 397, 32768), set(radial, 398, 32768), set(radial, 399, 32768), set(radial, 400, 32768);
    f = reader::escher::ReadFill(radial, defaults());
    EXPECT_EQ(Fill::eCircle, f.gradient);
    EXPECT_DOUBLE_EQ(0.5, f.focus[0]);
    EXPECT_DOUBLE_EQ(0.5, f.focus[2]);
}

TEST(EscherLookTest, ColoursWithoutAResolverAreReadAsStored) {
    PropertyMap p;
    set(p, 385, 0x00336699);  // blue, green, red
    set(p, 448, 0x08000041);  // a system colour: the default stands
    reader::escher::LookDefaults d;
    d.fillColor = 0xABCDEF;
    d.lineColor = 0x010203;
    EXPECT_EQ(0x996633u, reader::escher::ReadFill(p, d).color);
    set(p, 385, 0x08000040);
    EXPECT_EQ(0xABCDEFu, reader::escher::ReadFill(p, d).color);
}

TEST(EscherLookTest, PictureLooks) {
    PropertyMap p;
    common::drawing::PictureLook look = reader::escher::ReadPictureLook(p, defaults());
    EXPECT_FALSE(look.recoloured());
    EXPECT_FALSE(look.cropped());
    set(p, 256, 16384);        // a quarter off the top
    set(p, 263, 0x0000FF);     // stored blue-green-red: red
    set(p, 264, 2 * 65536);    // twice the contrast
    set(p, 265, 0xFFFFC000);   // darker by a quarter
    set(p, 319, 0x40004);      // grey, said and on
    look = reader::escher::ReadPictureLook(p, defaults());
    EXPECT_DOUBLE_EQ(0.25, look.crop[1]);
    EXPECT_EQ(0x0000FF, look.transparent);  // the family's colour resolver decides the order
    EXPECT_DOUBLE_EQ(0.5, look.contrast);
    EXPECT_DOUBLE_EQ(-0.5, look.brightness);
    EXPECT_TRUE(look.grey);
    EXPECT_FALSE(look.bilevel);
    set(p, 319, 0x4);  // the value without its "said" bit counts for nothing
    EXPECT_FALSE(reader::escher::ReadPictureLook(p, defaults()).grey);
}

TEST(EscherLookTest, AdjustValuesOfMatchingShapes) {
    PropertyMap p;
    EXPECT_TRUE(reader::escher::AdjustsOf(61, p).empty());  // the preset's defaults
    set(p, 327, 0);
    set(p, 328, 32400);
    // A callout pointing to the top-left corner's column, a half below the box.
    common::drawing::Adjusts a = reader::escher::AdjustsOf(61, p);
    ASSERT_EQ(2u, a.size());
    EXPECT_EQ("adj1", a[0].first);
    EXPECT_DOUBLE_EQ(-50000, a[0].second);
    EXPECT_DOUBLE_EQ(100000, a[1].second);
    // Traced, the pointer's tip lies there.
    const common::drawing::TracedShape t = common::drawing::Trace(*common::drawing::PresetGeometry("wedgeRectCallout"), 100, 100, a);
    bool tip = false;
    for (const auto& c : t.paths[0].commands) tip = tip || (c.kind == common::drawing::PathCommand::eLine && c.p[0].x == 0 && c.p[0].y == 150);
    EXPECT_TRUE(tip);
    // Rounded corners: a sixth of the shorter side; never beyond a half.
    set(p, 327, 3600);
    a = reader::escher::AdjustsOf(2, p);
    ASSERT_EQ(1u, a.size());
    EXPECT_NEAR(16667, a[0].second, 1);
    set(p, 327, 0xFFFFFFFF);
    EXPECT_DOUBLE_EQ(0, reader::escher::AdjustsOf(2, p)[0].second);
    EXPECT_TRUE(reader::escher::AdjustsOf(13, p).empty());
}

TEST(EscherLookTest, FreeformsFromVerticesAndSegments) {
    PropertyMap p;
    set(p, 322, 1000), set(p, 323, 500);
    // A triangle: move, two lines, close, end.
    setArray(p, 325, 3, 0xFFF0, {500, 0, 1000, 500, 0, 500}, true);
    setArray(p, 326, 5, 2, {0x4000, 0x0002, 0x6001, 0x8000}, true);
    bool truncated = false;
    auto def = reader::escher::ReadFreeform(p, truncated);
    ASSERT_TRUE(def);
    EXPECT_FALSE(truncated);
    const common::drawing::TracedShape t = common::drawing::Trace(*def, 100, 50);
    ASSERT_EQ(1u, t.paths.size());
    const auto& c = t.paths[0].commands;
    ASSERT_EQ(4u, c.size());
    EXPECT_DOUBLE_EQ(50, c[0].p[0].x);
    EXPECT_DOUBLE_EQ(100, c[1].p[0].x);
    EXPECT_DOUBLE_EQ(50, c[1].p[0].y);
    EXPECT_EQ(common::drawing::PathCommand::eClose, c[3].kind);

    // Segments asking for more vertices than there are stop where they end.
    setArray(p, 326, 3, 2, {0x4000, 0x1FFF, 0x8000}, true);
    def = reader::escher::ReadFreeform(p, truncated);
    ASSERT_TRUE(def);
    EXPECT_EQ(3u, def->paths[0].commands.size());

    // A coordinate space of no size is the vertices' own bounds.
    set(p, 322, 0), set(p, 323, 0);
    setArray(p, 326, 5, 2, {0x4000, 0x0002, 0x6001, 0x8000}, true);
    def = reader::escher::ReadFreeform(p, truncated);
    ASSERT_TRUE(def);
    EXPECT_DOUBLE_EQ(1000, def->paths[0].w);
    EXPECT_DOUBLE_EQ(500, def->paths[0].h);
    // Vertices naming the shape's formulas cannot be drawn here.
    setArray(p, 325, 3, 0xFFF0, {500, 0, 0x8003, 500, 0, 500}, true);
    EXPECT_FALSE(reader::escher::ReadFreeform(p, truncated));

    // No vertices, or vertices of an unknown size: no freeform.
    PropertyMap none;
    EXPECT_FALSE(reader::escher::ReadFreeform(none, truncated));
    setArray(none, 325, 2, 3, {1, 2}, true);
    EXPECT_FALSE(reader::escher::ReadFreeform(none, truncated));
}

}  // namespace
