/*
 * Exercises the readers shared by the spreadsheet and document code: attribute and text helpers
 * over a parsed expat DOM, cell anchors from DrawingML and VML, run properties, theme colours, and
 * pictures and charts reached through a package's relationships. Every test builds its XML inline
 * through Parsed. The relationships test also writes a zip into a temporary directory and opens it
 * with DomDocFactory before resolving targets. Each expected value is traced from its input, so
 * any change to a default cell size, a cap or a rounding rule shows up here.
 */
#include "Reader/common/DrawingML.h"

#include <gtest/gtest.h>

#include <string>

#include "Reader/common/DomDocFactory.h"
#include "Reader/common/PartRelationships.h"
#include "Reader/common/Vml.h"
#include "Reader/common/XmlValues.h"
#include "support/TempDir.h"
#include "support/ZipBuilder.h"

namespace {

using expatc::DOMNode;

// Owns the document, so nodes taken from root() stay valid only while the Parsed lives. The parse
// result is not checked here; a test that needs the root asserts on it itself, as the first test
// does with ASSERT_NE.
struct Parsed {
    expatc::DOMDocument doc;
    explicit Parsed(const std::string& xml) { doc.parseXML(xml.data(), static_cast<int>(xml.size()), nullptr); }
    DOMNode* root() { return doc.getDocumentElement(); }
};

TEST(XmlValuesTest, AttributesByQualifiedOrLocalName) {
    Parsed p("<a xmlns:r='r' xmlns:q='q' r:id='rId7' n='12.75' neg='-3' big='5000000000' flag='true' zero='0' "
             "hex='FF8000' junk='x1' inf='inf'/>");
    DOMNode* a = p.root();
    ASSERT_NE(nullptr, a);
    EXPECT_STREQ("rId7", reader::common::AttrUtf8(a, "r:id"));
    EXPECT_STREQ("rId7", reader::common::AttrUtf8(a, "q:id"));  // another prefix, same local name
    EXPECT_EQ(nullptr, reader::common::AttrUtf8(a, "id"));      // an unprefixed name is exact
    // A null node gives null rather than failing. AttrText returns the same value as a wide
    // string, and an empty string when the attribute is absent.
    EXPECT_EQ(nullptr, reader::common::AttrUtf8(nullptr, "n"));
    EXPECT_EQ(L"rId7", reader::common::AttrText(a, "r:id"));
    EXPECT_EQ(L"", reader::common::AttrText(a, "none"));

    const struct {
        const char* name;
        bool ok;
        unsigned long value;
    } whole[] = {{"n", true, 12}, {"neg", false, 0}, {"big", false, 0}, {"junk", false, 0}, {"none", false, 0}};
    // AttrUnsigned keeps only the whole part of 12.75. It refuses a sign, a value too big to hold
    // and text that is not a number. On refusal v stays at the 0 it was set to, which the loop
    // also checks.
    for (const auto& c : whole) {
        unsigned long v = 0;
        EXPECT_EQ(c.ok, reader::common::AttrUnsigned(a, c.name, v)) << c.name;
        EXPECT_EQ(c.value, v) << c.name;
    }
    // AttrDouble returns its third argument whenever the text is not a finite number, as both junk
    // and inf show.
    EXPECT_DOUBLE_EQ(12.75, reader::common::AttrDouble(a, "n", 0));
    EXPECT_DOUBLE_EQ(-3, reader::common::AttrDouble(a, "neg", 0));
    EXPECT_DOUBLE_EQ(9, reader::common::AttrDouble(a, "junk", 9));
    EXPECT_DOUBLE_EQ(9, reader::common::AttrDouble(a, "inf", 9));  // not finite
    // AttrFlag reads 'true' as set and '0' as clear. A missing attribute gives back the default,
    // which is true in the last check.
    EXPECT_TRUE(reader::common::AttrFlag(a, "flag", false));
    EXPECT_FALSE(reader::common::AttrFlag(a, "zero", true));
    EXPECT_TRUE(reader::common::AttrFlag(a, "none", true));
    // HexValue reads the text as base 16 without a prefix. A null pointer gives 0, so it can take
    // AttrUtf8's result directly.
    EXPECT_EQ(0xFF8000u, reader::common::HexValue(reader::common::AttrUtf8(a, "hex")));
    EXPECT_EQ(0u, reader::common::HexValue(nullptr));
}

TEST(XmlValuesTest, Texts) {
    Parsed p("<v:textbox xmlns:v='v'><div><font>Press</font><br/><font>me</font></div><p>now</p></v:textbox>");
    // AllText breaks lines at each block and each br inside the textbox. The two font runs around
    // br and the following p give three lines, joined by newlines with none at the end.
    EXPECT_EQ(L"Press\nme\nnow", reader::common::AllText(p.root()));
    EXPECT_EQ(L"", reader::common::AllText(nullptr));
    Parsed t("<t>plain</t>");
    // NodeText gives the element's own text, and an empty string for null.
    EXPECT_EQ(L"plain", reader::common::NodeText(t.root()));
    EXPECT_EQ(L"", reader::common::NodeText(nullptr));
}

TEST(DrawingMLTest, CellAnchors) {
    const struct {
        const char* xml;
        reader::common::CellAnchor want;
    } cases[] = {
        {"<xdr:twoCellAnchor xmlns:xdr='x'><xdr:from><xdr:col>1</xdr:col><xdr:colOff>304800</xdr:colOff><xdr:row>2</xdr:row>"
         "<xdr:rowOff>95200</xdr:rowOff></xdr:from><xdr:to><xdr:col>3</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>5</xdr:row>"
         "<xdr:rowOff>999999999</xdr:rowOff></xdr:to></xdr:twoCellAnchor>",
         {1, 2, 3, 5, 0.5, 0.5, 0.0, 1.0}},
        // "to" before "from" is turned round to an empty extent.
        {"<a><from><col>7</col><row>9</row></from><to><col>2</col><row>1</row></to></a>", {7, 9, 7, 9, 0, 0, 0, 0}},
        // One cell and a size: 640 by 100 pixels, ending a little way into row 6.
        {"<a><from><col>1</col><row>1</row></from><ext cx='6096000' cy='952500'/></a>", {1, 1, 11, 6, 0, 0, 0, 500.0 / 190400}},
        // Cells beyond the grid are capped.
        {"<a><from><col>99999999</col><row>99999999999</row><colOff>-5</colOff></from></a>", {100, 200, 100, 200, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        Parsed p(c.xml);
        // The last two arguments are the largest column and row, which is why the oversized case
        // comes back as 100 and 200. With no grid sizes, the expectations imply a column of 609600
        // EMU and a row of 190400. So 304800 and 95200 are halves, and the 999999999 row offset is
        // held at 1.0. A 6096000 by 952500 extent fills exactly ten columns and five rows with 500
        // EMU over, giving 500/190400 into row 6. A "to" before "from" collapses both corners onto
        // "from".
        const reader::common::CellAnchor a = reader::common::ReadCellAnchor(p.root(), 100, 200);
        EXPECT_EQ(c.want.c1, a.c1) << c.xml;
        EXPECT_EQ(c.want.r1, a.r1) << c.xml;
        EXPECT_EQ(c.want.c2, a.c2) << c.xml;
        EXPECT_EQ(c.want.r2, a.r2) << c.xml;
        EXPECT_DOUBLE_EQ(c.want.dx1, a.dx1) << c.xml;
        EXPECT_DOUBLE_EQ(c.want.dy1, a.dy1) << c.xml;
        EXPECT_DOUBLE_EQ(c.want.dx2, a.dx2) << c.xml;
        EXPECT_DOUBLE_EQ(c.want.dy2, a.dy2) << c.xml;
    }
    // With the grid's own sizes (columns of 100 pixels, rows of 10, row 3
    // hidden), offsets are parts of the cells they are in; a place on the
    // page goes on the cells under it.
    reader::common::GridSizes sizes;
    // 9525 EMU make a pixel, so these are 100-pixel columns and 10-pixel rows, and the row of
    // index 3 has no height.
    sizes.column = [](unsigned) { return 100 * 9525.0; };
    sizes.row = [](unsigned r) { return r == 3 ? 0.0 : 10 * 9525.0; };
    const struct {
        const char* xml;
        reader::common::CellAnchor want;
    } sized[] = {
        {"<a><from><col>1</col><colOff>476250</colOff><row>1</row><rowOff>47625</rowOff></from>"
         "<to><col>2</col><colOff>238125</colOff><row>2</row><rowOff>0</rowOff></to></a>",
         {1, 1, 2, 2, 0.5, 0.5, 0.25, 0}},
        // 150 by 25 pixels from the middle of B2: over the hidden row 4 to the top of row 6.
        {"<a><from><col>1</col><colOff>476250</colOff><row>1</row><rowOff>47625</rowOff></from><ext cx='1428750' cy='238125'/></a>",
         {1, 1, 3, 5, 0.5, 0.5, 0.0, 0.0}},
        {"<xdr:absoluteAnchor xmlns:xdr='x'><xdr:pos x='1428750' y='142875'/><xdr:ext cx='952500' cy='95250'/></xdr:absoluteAnchor>",
         {1, 1, 2, 2, 0.5, 0.5, 0.5, 0.5}},
    };
    for (const auto& c : sized) {
        Parsed p(c.xml);
        // With sizes given, ReadCellAnchor walks real widths. In the second case the start lies
        // 952500 + 476250 = 1428750 across and 95250 + 47625 = 142875 down. Adding 1428750 ends at
        // 2857500, the left edge of column 3. Adding 238125 ends at 381000, which, past the
        // zero-height row of index 3, is the top of row 5. The absolute anchor's position and
        // extent turn into cells the same way.
        const reader::common::CellAnchor a = reader::common::ReadCellAnchor(p.root(), 100, 200, &sizes);
        EXPECT_EQ(c.want.c1, a.c1) << c.xml;
        EXPECT_EQ(c.want.r1, a.r1) << c.xml;
        EXPECT_EQ(c.want.c2, a.c2) << c.xml;
        EXPECT_EQ(c.want.r2, a.r2) << c.xml;
        EXPECT_DOUBLE_EQ(c.want.dx1, a.dx1) << c.xml;
        EXPECT_DOUBLE_EQ(c.want.dy1, a.dy1) << c.xml;
        EXPECT_DOUBLE_EQ(c.want.dx2, a.dx2) << c.xml;
        EXPECT_DOUBLE_EQ(c.want.dy2, a.dy2) << c.xml;
    }
    // EmuToPixels divides by 9525, gives 0 for negative input and stops at 32767 for huge values.
    EXPECT_EQ(10, reader::common::EmuToPixels(95250));
    EXPECT_EQ(0, reader::common::EmuToPixels(-95250));
    EXPECT_EQ(32767, reader::common::EmuToPixels(1e18));
}

TEST(DrawingMLTest, RunProperties) {
    Parsed full("<a:rPr xmlns:a='a' sz='1400' b='1' i='true' u='sng'><a:solidFill><a:srgbClr val='FF0000'/></a:solidFill>"
                "<a:latin typeface='Arial'/></a:rPr>");
    // sz is in hundredths of a point, so 1400 gives a height of 14. Both b='1' and i='true' count
    // as set, and u='sng' sets underline. The colour comes from the srgbClr inside solidFill and
    // the typeface from latin.
    reader::common::RunProperties p = reader::common::ReadRunProperties(full.root());
    EXPECT_EQ(14u, p.height);
    EXPECT_TRUE(p.bold);
    EXPECT_TRUE(p.italic);
    EXPECT_TRUE(p.underline);
    EXPECT_TRUE(p.hasTypeface);
    EXPECT_EQ(L"Arial", p.typeface);
    EXPECT_TRUE(p.hasColor);
    EXPECT_EQ(0xFF0000u, p.color);

    // Here b='0' clears bold and u='none' clears underline, while an sz this large is rejected.
    Parsed plain("<a:rPr xmlns:a='a' sz='99999' b='0' u='none'/>");
    p = reader::common::ReadRunProperties(plain.root());
    EXPECT_EQ(11u, p.height);  // out of range: the default
    EXPECT_FALSE(p.bold);
    EXPECT_FALSE(p.underline);
    EXPECT_FALSE(p.hasTypeface);
    EXPECT_FALSE(p.hasColor);
    // A null element gives the same defaults as an empty one.
    p = reader::common::ReadRunProperties(nullptr);
    EXPECT_EQ(11u, p.height);
}

TEST(DrawingMLTest, ColoursAndSchemes) {
    Parsed theme("<a:theme xmlns:a='a'><a:themeElements><a:clrScheme name='x'>"
                 "<a:dk1><a:sysClr val='windowText' lastClr='000000'/></a:dk1>"
                 "<a:lt1><a:sysClr val='window' lastClr='FFFFFF'/></a:lt1>"
                 "<a:dk2><a:srgbClr val='1F497D'/></a:dk2><a:lt2/><a:accent1><a:srgbClr val='FF4F81BD'/></a:accent1>"
                 "</a:clrScheme></a:themeElements></a:theme>");
    // Colours come out in the order the scheme lists them. A sysClr gives its lastClr, and an
    // empty slot such as lt2 keeps its place as 0. An eight-digit value keeps only its low 24
    // bits.
    EXPECT_EQ((std::vector<unsigned>{0x000000, 0xFFFFFF, 0x1F497D, 0, 0x4F81BD}), reader::common::ReadSchemeColors(theme.root()));
    Parsed none("<a:theme xmlns:a='a'/>");
    // A theme with no colour scheme, or a null node, gives an empty list.
    EXPECT_TRUE(reader::common::ReadSchemeColors(none.root()).empty());
    EXPECT_TRUE(reader::common::ReadSchemeColors(nullptr).empty());

    Parsed fill("<a:spPr xmlns:a='a'><a:solidFill><a:srgbClr val='00FF00'/></a:solidFill></a:spPr>");
    unsigned c = 1;
    // SolidFillColor looks for a solidFill child and reads its colour, and the theme root has
    // none. ColorOfChild wants the colour element as a direct child, which spPr does not have.
    EXPECT_TRUE(reader::common::SolidFillColor(fill.root(), c));
    EXPECT_EQ(0x00FF00u, c);
    c = 1;
    EXPECT_FALSE(reader::common::SolidFillColor(theme.root(), c));
    EXPECT_FALSE(reader::common::ColorOfChild(fill.root(), c));
    EXPECT_EQ(1u, c);  // untouched when there is no colour
}

TEST(DrawingMLTest, PicturesAndChartsThroughRelationships) {
    testsupport::ZipBuilder z;
    z.add("xl/drawings/_rels/drawing1.xml.rels",
          "<Relationships><Relationship Id='rId1' Type='http://t/image' Target='../media/Image1.PNG'/>"
          "<Relationship Id='rId2' Type='http://t/image' Target='../media/noextension'/>"
          "<Relationship Id='rId3' Type='http://t/image' Target='http://example.com/a.png' TargetMode='External'/>"
          "<Relationship Id='rId4' Type='http://t/image' Target='../media/empty.png'/>"
          "<Relationship Id='rId5' Type='http://t/chart' Target='../charts/chart1.xml'/>"
          "<Relationship Id='rId6' Type='http://t/image' Target='../media.d/x'/></Relationships>");
    z.add("xl/media/Image1.PNG", "png bytes");
    z.add("xl/media/noextension", "bytes");
    z.add("xl/media/empty.png", "");
    z.add("xl/media.d/x", "bytes");
    testsupport::TempDir dir;
    const std::string path = dir.write("p.zip", z.build());
    reader::common::DomDocFactory package(std::wstring(path.begin(), path.end()));
    // Relationship targets are resolved against the drawing part's folder, so ../media/Image1.PNG
    // names xl/media/Image1.PNG in the zip.
    const reader::common::PartRelationships rels(package, L"xl/drawings/drawing1.xml");

    reader::common::PictureData picture;
    ASSERT_TRUE(reader::common::LoadPicture(package, rels, L"rId1", picture));
    EXPECT_EQ("png bytes", std::string(picture.bytes.begin(), picture.bytes.end()));
    // The extension is taken from the target and lower-cased.
    EXPECT_EQ(L"png", picture.extension);
    // Each of these fails: no extension, an external target, an empty part, a dot only in a folder
    // name, an unknown id and an empty id.
    for (const wchar_t* id : {L"rId2", L"rId3", L"rId4", L"rId6", L"rId9", L""})
        EXPECT_FALSE(reader::common::LoadPicture(package, rels, id, picture)) << id;

    Parsed pic("<xdr:pic xmlns:xdr='x' xmlns:a='a' xmlns:r='r'><xdr:blipFill><a:blip r:embed='rId1'/></xdr:blipFill></xdr:pic>");
    // BlipEmbedId finds the r:embed of the blip below blipFill.
    EXPECT_EQ(L"rId1", reader::common::BlipEmbedId(pic.root()));
    Parsed frame("<xdr:graphicFrame xmlns:xdr='x' xmlns:a='a' xmlns:r='r'><a:graphic><a:graphicData>"
                 "<c:chart xmlns:c='c' r:id='rId5'/></a:graphicData></a:graphic></xdr:graphicFrame>");
    // ChartPartOf takes the chart element's r:id and returns the part path it resolves to. A frame
    // with no chart gives an empty string.
    EXPECT_EQ(L"xl/charts/chart1.xml", reader::common::ChartPartOf(frame.root(), rels));
    Parsed noChart("<xdr:graphicFrame xmlns:xdr='x'/>");
    EXPECT_EQ(L"", reader::common::ChartPartOf(noChart.root(), rels));
}

TEST(VmlTest, ClientShapesAndTheirAnchors) {
    Parsed p("<xml xmlns:v='v' xmlns:o='o' xmlns:x='x'>"
             "<v:shape><v:textbox><div><font>Press</font></div></v:textbox>"
             "<x:ClientData ObjectType='Button'><x:Anchor>1, 32, 2, 5, 3, 0, 4, 99</x:Anchor></x:ClientData></v:shape>"
             "<v:shape><x:ClientData ObjectType='Drop'><x:Anchor>5,0,5,0,6,0,7,0</x:Anchor>"
             "<x:FmlaRange>Items!$B$2:$B$6</x:FmlaRange></x:ClientData></v:shape>"
             "<v:shape><v:imagedata o:relid='rId3'/><x:ClientData ObjectType='Pict'><x:Anchor>-4,0,1</x:Anchor>"
             "</x:ClientData></v:shape>"
             "<v:shape><x:ClientData ObjectType='Checkbox'/></v:shape>"  // no anchor: not a control
             "<v:shape><x:ClientData><x:Anchor>1,0,1,0,2,0,2,0</x:Anchor></x:ClientData></v:shape>"  // no kind
             "<v:rect><x:ClientData ObjectType='Button'><x:Anchor>1</x:Anchor></x:ClientData></v:rect>"
             "</xml>");
    // Three of the six shapes come back, in document order. The Checkbox without an anchor, the
    // shape without an ObjectType and the v:rect are not returned.
    const std::vector<reader::common::VmlClientShape> shapes = reader::common::ReadVmlClientShapes(p.root());
    ASSERT_EQ(3u, shapes.size());
    EXPECT_EQ("Button", shapes[0].kind);
    // text is the textbox's text. The anchor's eight comma-separated numbers are kept as given,
    // with spaces after commas allowed.
    EXPECT_EQ(L"Press", shapes[0].text);
    const long button[8] = {1, 32, 2, 5, 3, 0, 4, 99};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(button[i], shapes[0].anchor[i]) << i;
    EXPECT_EQ(L"Items!$B$2:$B$6", shapes[1].range);
    EXPECT_EQ("Pict", shapes[2].kind);
    EXPECT_EQ(L"rId3", shapes[2].imageRelId);

    // The anchor is read as column, x offset, row and y offset for each corner. 32 pixels of a
    // 64-pixel column give dx1 0.5, and the row offset 5 becomes 5*13/256. The bottom offset of 99
    // is held at a whole cell.
    const reader::common::CellAnchor a = reader::common::VmlCellAnchor(shapes[0], 100, 200);
    EXPECT_EQ(1u, a.c1);
    EXPECT_EQ(2u, a.r1);
    EXPECT_EQ(3u, a.c2);
    EXPECT_EQ(4u, a.r2);
    EXPECT_DOUBLE_EQ(0.5, a.dx1);          // 32 pixels of 64
    EXPECT_DOUBLE_EQ(5 * 13.0 / 256, a.dy1);
    EXPECT_DOUBLE_EQ(1.0, a.dy2);          // capped at the cell
    const reader::common::CellAnchor cut = reader::common::VmlCellAnchor(shapes[2], 100, 200);
    EXPECT_EQ(0u, cut.c1);  // negative: the first column
    EXPECT_EQ(1u, cut.r1);
    EXPECT_EQ(1u, cut.r2);  // never above the top
    // A null root gives no shapes.
    EXPECT_TRUE(reader::common::ReadVmlClientShapes(nullptr).empty());
}

}  // namespace
