/*
 * Tests the DrawingML readers that turn shape XML into fill, line, geometry and picture-look
 * values. Most tests parse one document whose root holds several sibling elements, then walk them
 * with getNextSibling, so the order of elements in each string must match the order of the checks.
 * Colours reach the readers only through a LookContext whose colour callback comes from colours().
 * The picture test swaps that callback to report a transparent colour. Several checks reuse one
 * output value across reads, to show what a reader leaves unchanged.
 */
#include "Reader/common/DrawingMLShape.h"

#include <gtest/gtest.h>

#include <string>

#include "Common/xml/Traversal.h"
#include "Reader/common/DrawingML.h"

namespace {

using common::drawing::Fill;
using common::drawing::LineEnd;
using expatc::DOMNode;

// Owns the parsed document, so the nodes returned by root() stay valid only while the Parsed value
// lives; the result of parseXML is not checked.
struct Parsed {
    expatc::DOMDocument doc;
    explicit Parsed(const std::string& xml) { doc.parseXML(xml.data(), static_cast<int>(xml.size()), nullptr); }
    DOMNode* root() { return doc.getDocumentElement(); }
};

// The callback always reports full opacity when given an alpha pointer, and returns the child's
// colour as an int, or -1 when ColorOfChild finds none.
reader::common::LookContext colours() {
    reader::common::LookContext c;
    c.color = [](DOMNode* holder, double* alpha) {
        unsigned rgb = 0;
        if (alpha != nullptr) *alpha = 1;
        return reader::common::ColorOfChild(holder, rgb) ? static_cast<int>(rgb) : -1;
    };
    return c;
}

TEST(DrawingMLShapeTest, FillsOfEveryKind) {
    Parsed p("<r xmlns:a='a'>"
             "<a:spPr><a:gradFill><a:gsLst><a:gs pos='100000'><a:srgbClr val='FFFFFF'/></a:gs>"
             "<a:gs pos='0'><a:srgbClr val='000000'/></a:gs></a:gsLst><a:lin ang='5400000' scaled='0'/></a:gradFill></a:spPr>"
             "<a:spPr><a:gradFill><a:gsLst><a:gs pos='0'><a:srgbClr val='FF0000'/></a:gs><a:gs pos='50%'><a:srgbClr val='00FF00'/></a:gs>"
             "</a:gsLst><a:path path='circle'><a:fillToRect l='50000' t='50000' r='50000' b='50000'/></a:path></a:gradFill></a:spPr>"
             "<a:spPr><a:pattFill prst='dkUpDiag'><a:fgClr><a:srgbClr val='0000FF'/></a:fgClr><a:bgClr><a:srgbClr val='FFFF00'/></a:bgClr></a:pattFill></a:spPr>"
             "<a:spPr><a:noFill/></a:spPr>"
             "<a:spPr><a:xfrm/></a:spPr>"
             "<a:spPr><a:gradFill><a:gsLst/></a:gradFill></a:spPr>"
             "</r>");
    // The first gradient lists the stop at pos 100000 before the one at 0, and stops[0] is
    // expected at position 1 in white, so stops keep document order and 100000 maps to 1.
    DOMNode* sp = p.root()->getFirstChild();
    Fill f;
    ASSERT_TRUE(reader::common::ReadFill(sp, colours(), f));
    EXPECT_EQ(Fill::eGradient, f.kind);
    EXPECT_EQ(Fill::eLinear, f.gradient);
    // The ang value is in 60000ths of a degree: 5400000 / 60000 gives 90.
    EXPECT_DOUBLE_EQ(90, f.angle);
    ASSERT_EQ(2u, f.stops.size());
    EXPECT_DOUBLE_EQ(1, f.stops[0].position);
    EXPECT_EQ(0xFFFFFFu, f.stops[0].color);

    sp = sp->getNextSibling();
    // The same Fill is reused; here pos='50%' gives 0.5, and fillToRect l='50000' gives a focus of
    // 0.5, the same scale as a numeric stop position.
    ASSERT_TRUE(reader::common::ReadFill(sp, colours(), f));
    EXPECT_EQ(Fill::eCircle, f.gradient);
    EXPECT_DOUBLE_EQ(0.5, f.focus[0]);
    EXPECT_DOUBLE_EQ(0.5, f.stops[1].position);

    sp = sp->getNextSibling();
    ASSERT_TRUE(reader::common::ReadFill(sp, colours(), f));
    EXPECT_EQ(Fill::ePattern, f.kind);
    EXPECT_EQ("dkUpDiag", f.pattern);
    EXPECT_EQ(0x0000FFu, f.color);
    EXPECT_EQ(0xFFFF00u, f.background);

    sp = sp->getNextSibling();
    ASSERT_TRUE(reader::common::ReadFill(sp, colours(), f));
    EXPECT_EQ(Fill::eNone, f.kind);

    sp = sp->getNextSibling();
    // An spPr holding only xfrm carries no fill, so the reader returns false.
    EXPECT_FALSE(reader::common::ReadFill(sp, colours(), f));  // says nothing
    sp = sp->getNextSibling();
    // An empty stop list still returns true, but the fill kind becomes eNone.
    ASSERT_TRUE(reader::common::ReadFill(sp, colours(), f));  // a gradient of no colours shows nothing
    EXPECT_EQ(Fill::eNone, f.kind);
}

TEST(DrawingMLShapeTest, LinesKeepWhatTheyDoNotSay) {
    Parsed p("<r xmlns:a='a'>"
             "<a:ln w='38100' cap='rnd'><a:solidFill><a:srgbClr val='C00000'/></a:solidFill><a:prstDash val='lgDashDot'/>"
             "<a:bevel/><a:headEnd type='oval' w='sm' len='lg'/><a:tailEnd type='stealth'/></a:ln>"
             "<a:ln><a:noFill/></a:ln>"
             "<a:ln w='12700'/>"
             "</r>");
    DOMNode* ln = p.root()->getFirstChild();
    common::drawing::Line line;
    ASSERT_TRUE(reader::common::ReadLine(ln, colours(), line));
    EXPECT_TRUE(line.visible);
    EXPECT_EQ(0xC00000u, line.color);
    // Width is in EMU at 12700 per point: 38100 / 12700 gives 3.
    EXPECT_DOUBLE_EQ(3, line.width);
    EXPECT_EQ(common::drawing::Line::eLongDashDot, line.dash);
    EXPECT_EQ(common::drawing::Line::eRound, line.cap);
    EXPECT_EQ(common::drawing::Line::eBevel, line.join);
    EXPECT_EQ(LineEnd::eOval, line.head.kind);
    // The size words map to numbers: 'sm' gives 0 and 'lg' gives 2.
    EXPECT_EQ(0, line.head.width);
    EXPECT_EQ(2, line.head.length);
    EXPECT_EQ(LineEnd::eStealth, line.tail.kind);

    // A later line that only sets its width keeps the rest.
    common::drawing::Line inherited = line;
    // Here ReadLine returns false, yet it still sets the width to 1 (12700 EMU), so false does not
    // mean nothing was read.
    EXPECT_FALSE(reader::common::ReadLine(ln->getNextSibling()->getNextSibling(), colours(), inherited));
    EXPECT_TRUE(inherited.visible);
    EXPECT_DOUBLE_EQ(1, inherited.width);
    EXPECT_EQ(LineEnd::eStealth, inherited.tail.kind);
    // One that says no fill hides it.
    EXPECT_TRUE(reader::common::ReadLine(ln->getNextSibling(), colours(), inherited));
    // A noFill child returns true and turns the inherited line invisible.
    EXPECT_FALSE(inherited.visible);
}

TEST(DrawingMLShapeTest, PresetAndCustomGeometry) {
    Parsed p("<r xmlns:a='a'>"
             "<a:spPr><a:prstGeom prst='wedgeRectCallout'><a:avLst><a:gd name='adj1' fmla='val -40000'/></a:avLst></a:prstGeom></a:spPr>"
             "<a:spPr><a:custGeom><a:gdLst><a:gd name='half' fmla='*/ w 1 2'/></a:gdLst><a:rect l='0' t='0' r='r' b='b'/>"
             "<a:pathLst><a:path w='100' h='100'><a:moveTo><a:pt x='50' y='0'/></a:moveTo><a:lnTo><a:pt x='100' y='100'/></a:lnTo>"
             "<a:lnTo><a:pt x='0' y='100'/></a:lnTo><a:close/></a:path></a:pathLst></a:custGeom></a:spPr>"
             "<a:spPr/>"
             "</r>");
    DOMNode* sp = p.root()->getFirstChild();
    common::drawing::ShapeLook look;
    // The adjust formula 'val -40000' is kept as the number -40000 under its name.
    ASSERT_TRUE(reader::common::ReadGeometry(sp, look));
    EXPECT_EQ("wedgeRectCallout", look.preset);
    ASSERT_EQ(1u, look.adjusts.size());
    EXPECT_EQ("adj1", look.adjusts[0].first);
    EXPECT_DOUBLE_EQ(-40000, look.adjusts[0].second);

    bool truncated = true;
    // truncated starts true, so the check below shows that the reader clears it.
    ASSERT_TRUE(reader::common::ReadGeometry(sp->getNextSibling(), look, &truncated));
    EXPECT_FALSE(truncated);
    ASSERT_TRUE(look.custom);
    EXPECT_TRUE(look.preset.empty());
    // The triangle, traced in its path's own space scaled to the shape.
    const common::drawing::TracedShape t = common::drawing::Trace(look.geometry(), 200, 50);
    ASSERT_EQ(1u, t.paths.size());
    ASSERT_EQ(4u, t.paths[0].commands.size());
    EXPECT_DOUBLE_EQ(100, t.paths[0].commands[0].p[0].x);
    EXPECT_DOUBLE_EQ(200, t.paths[0].commands[1].p[0].x);
    EXPECT_DOUBLE_EQ(50, t.paths[0].commands[1].p[0].y);

    // An empty spPr has no geometry, so the reader returns false.
    EXPECT_FALSE(reader::common::ReadGeometry(sp->getNextSibling()->getNextSibling(), look));
}

TEST(DrawingMLShapeTest, PictureLooks) {
    Parsed p("<a:blipFill xmlns:a='a' xmlns:r='r'><a:blip r:embed='rId1'><a:grayscl/><a:lum bright='20000' contrast='-40000'/>"
             "<a:alphaModFix amt='50000'/><a:clrChange><a:clrFrom><a:srgbClr val='FFFFFF'/></a:clrFrom><a:clrTo><a:srgbClr val='FFFFFF'/>"
             "</a:clrTo></a:clrChange></a:blip><a:srcRect l='10000' r='-5000' b='25%'/></a:blipFill>");
    reader::common::LookContext c = colours();
    // The colour change is to a colour without transparency here: no key.
    common::drawing::PictureLook look = reader::common::ReadPictureLook(p.root(), c);
    EXPECT_TRUE(look.grey);
    EXPECT_FALSE(look.bilevel);
    EXPECT_DOUBLE_EQ(0.2, look.brightness);
    EXPECT_DOUBLE_EQ(-0.4, look.contrast);
    EXPECT_DOUBLE_EQ(0.5, look.alpha);
    EXPECT_EQ(-1, look.transparent);
    EXPECT_DOUBLE_EQ(0.1, look.crop[0]);
    EXPECT_DOUBLE_EQ(0, look.crop[1]);
    EXPECT_DOUBLE_EQ(-0.05, look.crop[2]);
    EXPECT_DOUBLE_EQ(0.25, look.crop[3]);
    // A change to a transparent colour keys the colour out.
    c.color = [](DOMNode* holder, double* alpha) {
        if (alpha != nullptr) *alpha = reader::common::hasLocalName(holder, "clrTo") ? 0 : 1;
        return 0xFFFFFF;
    };
    look = reader::common::ReadPictureLook(p.root(), c);
    EXPECT_EQ(0xFFFFFF, look.transparent);
    // A null node gives a look that reports no recolouring.
    EXPECT_FALSE(reader::common::ReadPictureLook(nullptr, c).recoloured());
}

TEST(DrawingMLShapeTest, LongCustomGeometryIsCut) {
    std::string xml = "<a:custGeom xmlns:a='a'><a:pathLst><a:path><a:moveTo><a:pt x='0' y='0'/></a:moveTo>";
    // Builds 25000 line commands, enough to make the reader cut the path and set truncated.
    for (int i = 0; i < 25000; ++i) xml += "<a:lnTo><a:pt x='" + std::to_string(i % 100) + "' y='1'/></a:lnTo>";
    xml += "</a:path></a:pathLst></a:custGeom>";
    Parsed p("<a:spPr xmlns:a='a'>" + xml + "</a:spPr>");
    common::drawing::ShapeLook look;
    bool truncated = false;
    ASSERT_TRUE(reader::common::ReadGeometry(p.root(), look, &truncated));
    EXPECT_TRUE(truncated);
    ASSERT_TRUE(look.custom);
    // The kept path stays within kMaxTracedCommands.
    EXPECT_LE(look.custom->paths[0].commands.size(), common::drawing::kMaxTracedCommands);
}

}  // namespace
