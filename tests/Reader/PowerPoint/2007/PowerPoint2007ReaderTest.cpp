#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Common/CodePage.h"
#include "Common/ExceptionContainer.h"
#include "Common/chart/Chart.h"
#include "Reader/PowerPoint/2007/PowerPoint2007Reader.h"
#include "Reader/PowerPoint/2007/PptxBuilder.h"
#include "support/CfbBuilder.h"
#include "support/PresentationLines.h"
#include "support/TempDir.h"

namespace {

using intermediate::common::IPPText;
using intermediate::common::IPPTextBox;
using intermediate::common::IPPTextObject;
using intermediate::common::ISlide;
using intermediate::common::PPTextObjectType;
using intermediate::presentation::PresentationPackages;
using testsupport::PptxBuilder;

typedef PptxBuilder B;

std::unique_ptr<PresentationPackages> ReadBytes(const std::vector<unsigned char>& bytes) {
    common::clearError();
    testing::internal::CaptureStdout();
    auto deck = reader::PowerPoint::ReadPresentation2007(bytes.data(), bytes.size());
    testing::internal::GetCapturedStdout();
    return deck;
}

std::unique_ptr<PresentationPackages> ReadFile(const std::vector<unsigned char>& bytes) {
    testsupport::TempDir dir;
    const std::string path = dir.write("deck.pptx", bytes);
    common::clearError();
    testing::internal::CaptureStdout();
    auto deck = reader::PowerPoint::ReadPresentation2007(std::wstring(path.begin(), path.end()));
    testing::internal::GetCapturedStdout();
    return deck;
}

const ISlide& SlideAt(const PresentationPackages& deck, unsigned i) { return *deck.getContent().getSlideAt(i); }

// The first text box whose text contains needle.
const IPPTextBox* BoxWith(const ISlide& slide, const std::wstring& needle) {
    for (unsigned i = 0; i < slide.getTextBoxCount(); ++i) {
        std::wstring text;
        testsupport::pptx::AppendStream(*slide.getTextBoxAt(i), text);
        if (text.find(needle) != std::wstring::npos) return slide.getTextBoxAt(i);
    }
    return nullptr;
}

// The first run whose text is exactly text.
const IPPText* RunOf(const IPPTextBox* box, const std::wstring& text) {
    for (unsigned i = 0; box != nullptr && i < box->GetTextObjCount(); ++i) {
        const IPPTextObject* o = box->GetTextObjAt(i);
        if (o->GetType() != intermediate::common::PP_TEXT) continue;
        const auto* run = static_cast<const IPPText*>(o);
        if (std::wstring(run->GetText(), run->GetLengthText()) == text) return run;
    }
    return nullptr;
}

std::string Kinds(const IPPTextBox& box) {
    std::string out;
    for (unsigned i = 0; i < box.GetTextObjCount(); ++i) {
        switch (box.GetTextObjAt(i)->GetType()) {
            case intermediate::common::PP_TEXT: out += "T"; break;
            case intermediate::common::PP_LIST_BEGIN: out += "<"; break;
            case intermediate::common::PP_LIST_END: out += ">"; break;
            case intermediate::common::PP_LIST_ITEM: out += "*"; break;
            case intermediate::common::PP_EMPTY_LINE: out += "_"; break;
            default: out += "?"; break;
        }
    }
    return out;
}

std::string TextShape(const std::string& text, long x = 0, long y = 0, const std::string& extra = "") {
    return B::shape("", B::xfrm(x, y, 1000, 500) + extra, B::para(text));
}

// ---- Slide order

struct OrderCase {
    const char* name;
    std::vector<int> order;
    std::vector<int> hidden, broken;
    std::wstring expected;  // slide texts joined by "|"
    unsigned warnings;
};

TEST(PowerPoint2007ReaderTest, SlidesFollowTheListLeavingOutHiddenAndUnreadable) {
    const OrderCase cases[] = {
        {"listed order, not part names", {3, 1, 2}, {}, {}, L"Three|One|Two", 0},
        {"hidden slide left out", {1, 2, 3}, {2}, {}, L"One|Three", 0},
        {"unreadable slide left out, others kept", {1, 2, 3}, {}, {2}, L"One|Three", 1},
        {"a slide listed twice shows once", {1, 2, 1, 3}, {}, {}, L"One|Two|Three", 0},
        {"only what is listed", {2}, {}, {}, L"Two", 0},
    };
    const char* texts[] = {"One", "Two", "Three"};
    for (const OrderCase& c : cases) {
        PptxBuilder b;
        for (int n = 1; n <= 3; ++n) {
            const bool hidden = std::find(c.hidden.begin(), c.hidden.end(), n) != c.hidden.end();
            b.slide(TextShape(texts[n - 1]), hidden ? " show=\"0\"" : "");
            if (std::find(c.broken.begin(), c.broken.end(), n) != c.broken.end())
                b.part("ppt/slides/slide" + std::to_string(n) + ".xml", "<p:sld><p:cSld><unclosed>");
        }
        b.order(c.order);
        auto deck = ReadBytes(b.build());
        ASSERT_TRUE(deck) << c.name;
        std::wstring got;
        for (unsigned i = 0; i < deck->getContent().getSlidesCount(); ++i) {
            std::wstring t = testsupport::pptx::SlideText(SlideAt(*deck, i));
            while (!t.empty() && (t.back() == L'\n' || t.back() == L'\r')) t.pop_back();
            got += (i ? L"|" : L"") + t;
        }
        EXPECT_EQ(c.expected, got) << c.name;
        EXPECT_EQ(c.warnings, deck->getWarnings().size()) << c.name;
    }
}

TEST(PowerPoint2007ReaderTest, SizePropertiesAndUnits) {
    PptxBuilder b;
    b.slide(TextShape("x"));
    b.part("docProps/core.xml",
           "<cp:coreProperties xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
           "xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:title>Quarterly</dc:title><dc:creator>Ann</dc:creator>"
           "</cp:coreProperties>");
    auto deck = ReadFile(b.build());
    ASSERT_TRUE(deck);
    EXPECT_EQ(12192000u, deck->getContent().getWidthSlideDefault());
    EXPECT_EQ(6858000u, deck->getContent().getHeightSlideDefault());
    EXPECT_EQ(914400u, deck->getContent().getUnitsPerInch());
    EXPECT_EQ(L"Quarterly", deck->getTitle());
    EXPECT_EQ(L"Ann", deck->getCreator());
}

// ---- Placeholders

TEST(PowerPoint2007ReaderTest, PlaceholdersTakeGeometryAndLookFromLayoutAndMaster) {
    PptxBuilder b;
    const std::string slide =
        B::shape("<p:ph type=\"title\"/>", "", B::para("Heading")) +
        B::shape("<p:ph idx=\"1\"/>", "",
                 B::para("First") + B::para("Second", "", "<a:pPr lvl=\"1\"/>") + B::para("Plain", "", "<a:pPr><a:buNone/></a:pPr>"));
    // Two slides on one layout: both find its placeholders.
    b.slide(slide).slide(slide);
    auto deck = ReadBytes(b.build());
    ASSERT_TRUE(deck);
    ASSERT_EQ(2u, deck->getContent().getSlidesCount());
    for (unsigned s = 0; s < 2; ++s) {
        const ISlide& sl = SlideAt(*deck, s);
        EXPECT_EQ(nullptr, BoxWith(sl, L"Master")) << "master placeholders show only through the slide's";
        EXPECT_EQ(nullptr, BoxWith(sl, L"Layout"));
        const IPPTextBox* title = BoxWith(sl, L"Heading");
        ASSERT_NE(nullptr, title);
        // The layout's title has no geometry: the master's.
        EXPECT_EQ(100, title->GetRect().left);
        EXPECT_EQ(200, title->GetRect().top);
        EXPECT_EQ(3100, title->GetRect().right);
        EXPECT_EQ(600, title->GetRect().bottom);
        EXPECT_TRUE(title->IsTitle());
        EXPECT_EQ(L"Heading", sl.getTitle());
        const IPPText* heading = RunOf(title, L"Heading");
        ASSERT_NE(nullptr, heading);
        EXPECT_EQ(44, heading->GetStyle()->getFontSize());
        EXPECT_TRUE(heading->GetStyle()->hasStyle(intermediate::common::IPPTextStyle::eBold));
        EXPECT_EQ(0x1F497D, heading->GetStyle()->getColor());  // tx2 through the map to dk2
        EXPECT_EQ(L"Georgia", heading->GetStyle()->getFaceName());
        EXPECT_EQ(intermediate::common::eAlignCenterPP, heading->GetStyle()->getAlign());

        const IPPTextBox* body = BoxWith(sl, L"First");
        ASSERT_NE(nullptr, body);
        EXPECT_EQ(500, body->GetRect().left);
        EXPECT_EQ(1500, body->GetRect().top);
        EXPECT_EQ(3000, body->GetRect().right);
        EXPECT_EQ(3300, body->GetRect().bottom);
        EXPECT_EQ(intermediate::common::eAnchorMiddle, body->GetShapeStyle().verticalAnchor);
        EXPECT_FALSE(body->IsTitle());
        const IPPText* first = RunOf(body, L"First");
        ASSERT_NE(nullptr, first);
        EXPECT_EQ(20, first->GetStyle()->getFontSize());  // the layout's list style over the master's
        EXPECT_EQ(0x000000, first->GetStyle()->getColor());
        EXPECT_EQ(L"Verdana", first->GetStyle()->getFaceName());
        EXPECT_EQ(intermediate::common::eListBullet, first->GetStyle()->listType);
        EXPECT_EQ(std::wstring(1, L'\x2022'), first->GetStyle()->bulletChar);
        EXPECT_EQ(342900, first->GetStyle()->marginLeft);
        const IPPText* second = RunOf(body, L"Second");
        ASSERT_NE(nullptr, second);
        EXPECT_EQ(28, second->GetStyle()->getFontSize());
        EXPECT_EQ(1, second->GetStyle()->level);
        EXPECT_EQ(std::wstring(1, common::BulletCharacter(L"Wingdings", 0xA7)), second->GetStyle()->bulletChar);
        EXPECT_EQ(intermediate::common::eListNone, RunOf(body, L"Plain")->GetStyle()->listType);
        // Items at two levels, then a plain paragraph: balanced list opcodes.
        EXPECT_EQ("<*TT<*TT>>TT", Kinds(*body));
    }
}

TEST(PowerPoint2007ReaderTest, MasterAndLayoutShapesShowBelowTheSlideUnlessTurnedOff) {
    for (bool shown : {true, false}) {
        PptxBuilder b;
        b.master(TextShape("Logo text", 10, 10));
        b.layout(TextShape("Layout band", 20, 20));
        b.slide(TextShape("Own"), shown ? "" : " showMasterSp=\"0\"");
        auto deck = ReadBytes(b.build());
        ASSERT_TRUE(deck);
        const ISlide& s = SlideAt(*deck, 0);
        const IPPTextBox* own = BoxWith(s, L"Own");
        ASSERT_NE(nullptr, own);
        const IPPTextBox* logo = BoxWith(s, L"Logo text");
        const IPPTextBox* band = BoxWith(s, L"Layout band");
        EXPECT_EQ(shown, logo != nullptr);
        EXPECT_EQ(shown, band != nullptr);
        if (shown && logo != nullptr && band != nullptr) {
            EXPECT_LT(logo->GetZIndex(), band->GetZIndex());
            EXPECT_LT(band->GetZIndex(), own->GetZIndex());
        }
    }
}

TEST(PowerPoint2007ReaderTest, SlideNumberFieldsCountHiddenSlidesAndTheFirstNumber) {
    struct Case {
        const char* attrs;
        const wchar_t* expected;
    } cases[] = {{"", L"2"}, {" firstSlideNum=\"5\"", L"6"}};
    for (const Case& c : cases) {
        PptxBuilder b;
        b.presentationAttributes(c.attrs);
        b.slide(TextShape("Hidden"), " show=\"0\"");
        b.slide(B::shape("", B::xfrm(0, 0, 10, 10),
                         "<a:p><a:r><a:t>Page </a:t></a:r><a:fld id=\"{1}\" type=\"slidenum\"><a:t>&#8249;#&#8250;</a:t></a:fld></a:p>"));
        auto deck = ReadBytes(b.build());
        ASSERT_TRUE(deck) << c.attrs;
        ASSERT_EQ(1u, deck->getContent().getSlidesCount());
        EXPECT_NE(nullptr, RunOf(BoxWith(SlideAt(*deck, 0), L"Page"), std::wstring(L"Page ") + c.expected)) << c.attrs;
    }
}

TEST(PowerPoint2007ReaderTest, ALayoutRepeatingItsMastersBoxShowsItOnce) {
    struct Case {
        long x, y;
        unsigned copies;
    } cases[] = {{10, 11, 1}, {10, 10, 1}, {500000, 500000, 2}};
    for (const Case& c : cases) {
        PptxBuilder b;
        b.master(TextShape("Logo", 10, 10));
        b.layout(TextShape("Logo", c.x, c.y));
        b.slide(TextShape("Own"));
        auto deck = ReadBytes(b.build());
        ASSERT_TRUE(deck);
        const std::wstring text = testsupport::pptx::SlideText(SlideAt(*deck, 0));
        unsigned found = 0;
        for (std::size_t at = text.find(L"Logo"); at != std::wstring::npos; at = text.find(L"Logo", at + 1)) ++found;
        EXPECT_EQ(c.copies, found) << c.x << "," << c.y;
    }
}

TEST(PowerPoint2007ReaderTest, BackgroundsComeFromSlideLayoutOrMaster) {
    PptxBuilder b;
    b.part("ppt/media/bg.png", "\x89PNG\r\n\x1a\nbg");
    b.part("ppt/slideLayouts/_rels/slideLayout1.xml.rels",
           B::rels(B::rel("rId1", "slideMaster", "../slideMasters/slideMaster1.xml") + B::rel("bg", "image", "../media/bg.png")));
    // The layout's background is a picture named by the layout's own relationships.
    b.part("ppt/slideLayouts/slideLayout1.xml",
           std::string("<p:sldLayout ") + B::kNs + "><p:cSld><p:bg><p:bgPr><a:blipFill><a:blip r:embed=\"bg\"/></a:blipFill>"
           "</p:bgPr></p:bg><p:spTree/></p:cSld></p:sldLayout>");
    b.slide(TextShape("Own picture background"));
    b.slide(TextShape("Own colour"));
    b.part("ppt/slides/slide2.xml", std::string("<p:sld ") + B::kNs + "><p:cSld><p:bg><p:bgRef idx=\"1001\"><a:schemeClr val=\"accent2\"/>"
           "</p:bgRef></p:bg><p:spTree>" + TextShape("Own colour") + "</p:spTree></p:cSld></p:sld>");
    auto deck = ReadBytes(b.build());
    ASSERT_TRUE(deck);
    const ISlide& first = SlideAt(*deck, 0);
    ASSERT_EQ(1u, first.getImageCount());
    EXPECT_EQ(0, first.getImageAt(0)->GetRect().left);
    EXPECT_EQ(12192000, first.getImageAt(0)->GetRect().right);
    EXPECT_LT(first.getImageAt(0)->GetZIndex(), first.getTextBoxAt(0)->GetZIndex());
    const ISlide& second = SlideAt(*deck, 1);
    EXPECT_EQ(0u, second.getImageCount());
    EXPECT_EQ(0xC0504D, second.getBackgroundColor());  // the theme's background fill with the slide's colour
}

// ---- Groups

struct GroupCase {
    const char* name;
    std::string group;  // a:xfrm attributes and children of the group
    long long left, top, right, bottom;
    double rotation;
    bool flipH;
};

TEST(PowerPoint2007ReaderTest, GroupsPlaceChildrenThroughTheirTransform) {
    auto groupXfrm = [](const std::string& attrs, long x, long y, long cx, long cy, long chx, long chy, long chcx, long chcy) {
        return "<a:xfrm" + attrs + "><a:off x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) + "\"/><a:ext cx=\"" +
               std::to_string(cx) + "\" cy=\"" + std::to_string(cy) + "\"/><a:chOff x=\"" + std::to_string(chx) + "\" y=\"" +
               std::to_string(chy) + "\"/><a:chExt cx=\"" + std::to_string(chcx) + "\" cy=\"" + std::to_string(chcy) + "\"/></a:xfrm>";
    };
    // The child stands at (100, 100) sized 200 x 200 in the group's space.
    const GroupCase cases[] = {
        {"scaled twice and moved", groupXfrm("", 1000, 1000, 2000, 2000, 0, 0, 1000, 1000), 1200, 1200, 1600, 1600, 0, false},
        {"child offset", groupXfrm("", 1000, 1000, 1000, 1000, 100, 100, 1000, 1000), 1000, 1000, 1200, 1200, 0, false},
        {"turned a quarter", groupXfrm(" rot=\"5400000\"", 0, 0, 2000, 2000, 0, 0, 2000, 2000), 1700, 100, 1900, 300, 90, false},
        {"flipped", groupXfrm(" flipH=\"1\"", 0, 0, 2000, 2000, 0, 0, 2000, 2000), 1700, 100, 1900, 300, 0, true},
        {"no child extent", "<a:xfrm><a:off x=\"50\" y=\"50\"/><a:ext cx=\"10\" cy=\"10\"/><a:chOff x=\"0\" y=\"0\"/>"
                            "<a:chExt cx=\"0\" cy=\"0\"/></a:xfrm>", 150, 150, 350, 350, 0, false},
    };
    for (const GroupCase& c : cases) {
        PptxBuilder b;
        b.slide("<p:grpSp><p:nvGrpSpPr><p:cNvPr id=\"5\" name=\"g\"/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr><p:grpSpPr>" + c.group +
                "</p:grpSpPr>" + B::shape("", B::xfrm(100, 100, 200, 200), B::para("Child")) + "</p:grpSp>");
        auto deck = ReadBytes(b.build());
        ASSERT_TRUE(deck) << c.name;
        const IPPTextBox* box = BoxWith(SlideAt(*deck, 0), L"Child");
        ASSERT_NE(nullptr, box) << c.name;
        EXPECT_EQ(c.left, box->GetRect().left) << c.name;
        EXPECT_EQ(c.top, box->GetRect().top) << c.name;
        EXPECT_EQ(c.right, box->GetRect().right) << c.name;
        EXPECT_EQ(c.bottom, box->GetRect().bottom) << c.name;
        EXPECT_NEAR(c.rotation, box->GetShapeStyle().rotation, 1e-6) << c.name;
        EXPECT_EQ(c.flipH, box->GetShapeStyle().flipH) << c.name;
    }
}

TEST(PowerPoint2007ReaderTest, NestedGroupsComposeAndKeepOwnRotation) {
    PptxBuilder b;
    const std::string inner = "<p:grpSp><p:nvGrpSpPr><p:cNvPr id=\"6\" name=\"i\"/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr><p:grpSpPr>"
                              "<a:xfrm><a:off x=\"100\" y=\"100\"/><a:ext cx=\"100\" cy=\"100\"/><a:chOff x=\"0\" y=\"0\"/>"
                              "<a:chExt cx=\"50\" cy=\"50\"/></a:xfrm></p:grpSpPr>" +
                              B::shape("", B::xfrm(10, 10, 20, 20, " rot=\"2700000\""), B::para("Deep")) + "</p:grpSp>";
    b.slide("<p:grpSp><p:nvGrpSpPr><p:cNvPr id=\"5\" name=\"g\"/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr><p:grpSpPr>"
            "<a:xfrm><a:off x=\"1000\" y=\"0\"/><a:ext cx=\"1000\" cy=\"1000\"/><a:chOff x=\"0\" y=\"0\"/>"
            "<a:chExt cx=\"1000\" cy=\"1000\"/></a:xfrm></p:grpSpPr>" + inner + "</p:grpSp>");
    auto deck = ReadBytes(b.build());
    ASSERT_TRUE(deck);
    const IPPTextBox* box = BoxWith(SlideAt(*deck, 0), L"Deep");
    ASSERT_NE(nullptr, box);
    // Inner: x2 scale from (100, 100): (120, 120) to (160, 160); outer moves by 1000.
    EXPECT_EQ(1120, box->GetRect().left);
    EXPECT_EQ(120, box->GetRect().top);
    EXPECT_EQ(1160, box->GetRect().right);
    EXPECT_EQ(160, box->GetRect().bottom);
    EXPECT_NEAR(45, box->GetShapeStyle().rotation, 1e-6);
}

// ---- Colours

struct ColorCase {
    const char* fill;  // children of a:solidFill
    int expected;
};

TEST(PowerPoint2007ReaderTest, ThemeColoursResolveThroughTheMapWithModifiers) {
    const ColorCase cases[] = {
        {"<a:srgbClr val=\"FF0000\"/>", 0xFF0000},
        {"<a:schemeClr val=\"accent1\"/>", 0x4F81BD},
        {"<a:schemeClr val=\"tx2\"/>", 0x1F497D},
        // Office's own "White, darker 25%" and "Blue, lighter 40%".
        {"<a:schemeClr val=\"bg1\"><a:lumMod val=\"75000\"/></a:schemeClr>", 0xBFBFBF},
        {"<a:schemeClr val=\"accent1\"><a:lumMod val=\"60000\"/><a:lumOff val=\"40000\"/></a:schemeClr>", 0x95B3D7},
        // Half of the colour with half white; half of it with half black.
        {"<a:srgbClr val=\"000000\"><a:tint val=\"50000\"/></a:srgbClr>", 0x808080},
        {"<a:srgbClr val=\"FF0000\"><a:shade val=\"50000\"/></a:srgbClr>", 0x800000},
        {"<a:srgbClr val=\"FF0000\"><a:shade val=\"50%\"/></a:srgbClr>", 0x800000},
        {"<a:prstClr val=\"blue\"/>", 0x0000FF},
        {"<a:sysClr val=\"windowText\" lastClr=\"123456\"/>", 0x123456},
        {"<a:schemeClr val=\"nosuch\"/>", -1},
        {"<a:srgbClr val=\"zz\"/>", -1},
    };
    for (const ColorCase& c : cases) {
        PptxBuilder b;
        b.slide(B::shape("", B::xfrm(0, 0, 10, 10), B::para("C", std::string("<a:rPr><a:solidFill>") + c.fill + "</a:solidFill></a:rPr>")));
        auto deck = ReadBytes(b.build());
        ASSERT_TRUE(deck) << c.fill;
        const IPPText* run = RunOf(BoxWith(SlideAt(*deck, 0), L"C"), L"C");
        ASSERT_NE(nullptr, run) << c.fill;
        // An unresolvable colour says nothing: the inherited one holds (here none).
        EXPECT_EQ(c.expected, run->GetStyle()->getColor()) << c.fill;
    }
}

TEST(PowerPoint2007ReaderTest, SlideColourMapOverridesTheMasters) {
    PptxBuilder b;
    const std::string run = B::para("C", "<a:rPr><a:solidFill><a:schemeClr val=\"tx1\"/></a:solidFill></a:rPr>");
    b.slide(B::shape("", B::xfrm(0, 0, 10, 10), run), "", "",
            "<p:clrMapOvr><a:overrideClrMapping bg1=\"dk1\" tx1=\"lt1\" bg2=\"dk2\" tx2=\"lt2\" accent1=\"accent1\" "
            "accent2=\"accent2\" hlink=\"hlink\"/></p:clrMapOvr>");
    b.slide(B::shape("", B::xfrm(0, 0, 10, 10), run));
    auto deck = ReadBytes(b.build());
    ASSERT_TRUE(deck);
    EXPECT_EQ(0xFFFFFF, RunOf(BoxWith(SlideAt(*deck, 0), L"C"), L"C")->GetStyle()->getColor());
    EXPECT_EQ(0x000000, RunOf(BoxWith(SlideAt(*deck, 1), L"C"), L"C")->GetStyle()->getColor());
}

TEST(PowerPoint2007ReaderTest, ShapeStyleReferencesTheThemesFillLineAndFont) {
    PptxBuilder b;
    b.slide("<p:sp><p:nvSpPr><p:cNvPr id=\"2\" name=\"s\"/><p:cNvSpPr/><p:nvPr/></p:nvSpPr><p:spPr>" + B::xfrm(0, 0, 100, 100) +
            "<a:prstGeom prst=\"ellipse\"/></p:spPr><p:style><a:lnRef idx=\"1\"><a:schemeClr val=\"accent2\"/></a:lnRef>"
            "<a:fillRef idx=\"2\"><a:srgbClr val=\"000000\"/></a:fillRef><a:effectRef idx=\"0\"><a:schemeClr val=\"accent1\"/></a:effectRef>"
            "<a:fontRef idx=\"major\"><a:schemeClr val=\"lt1\"/></a:fontRef></p:style>"
            "<p:txBody><a:bodyPr/>" + B::para("Styled") + "</p:txBody></p:sp>");
    auto deck = ReadBytes(b.build());
    ASSERT_TRUE(deck);
    const IPPTextBox* box = BoxWith(SlideAt(*deck, 0), L"Styled");
    ASSERT_NE(nullptr, box);
    const intermediate::common::PPShapeStyle s = box->GetShapeStyle();
    EXPECT_EQ(intermediate::common::PPShapeStyle::eEllipse, s.geometry);
    EXPECT_EQ(0x808080, s.fillColor);  // the theme's second fill: black, tinted half
    EXPECT_EQ(0xC0504D, s.lineColor);
    EXPECT_DOUBLE_EQ(1.0, s.lineWidth);
    const IPPText* run = RunOf(box, L"Styled");
    EXPECT_EQ(0xFFFFFF, run->GetStyle()->getColor());
    EXPECT_EQ(L"Georgia", run->GetStyle()->getFaceName());
}

// ---- Markup compatibility

TEST(PowerPoint2007ReaderTest, AShapesOwnStyleComesBeforeWhatItsPlaceholderInherits) {
    using intermediate::common::PPShapeStyle;
    const std::string style = "<p:style><a:lnRef idx=\"1\"><a:schemeClr val=\"accent2\"/></a:lnRef><a:fillRef idx=\"1\">"
                              "<a:schemeClr val=\"accent1\"/></a:fillRef><a:effectRef idx=\"0\"/><a:fontRef idx=\"minor\"/></p:style>";
    auto shape = [&](const std::string& name, const std::string& ph, const std::string& spPr, const std::string& withStyle) {
        return "<p:sp><p:nvSpPr><p:cNvPr id=\"2\" name=\"s\"/><p:cNvSpPr/><p:nvPr>" + ph + "</p:nvPr></p:nvSpPr><p:spPr>" + spPr +
               "</p:spPr>" + withStyle + "<p:txBody><a:bodyPr/>" + B::para(name) + "</p:txBody></p:sp>";
    };
    PptxBuilder b;
    // The layout's title says no fill and no line, as most masters and layouts do.
    b.part("ppt/slideLayouts/slideLayout1.xml",
           std::string("<p:sldLayout ") + B::kNs + "><p:cSld><p:spTree><p:nvGrpSpPr><p:cNvPr id=\"1\" name=\"\"/></p:nvGrpSpPr><p:grpSpPr/>" +
               shape("Layout title", "<p:ph type=\"title\"/>", B::xfrm(0, 0, 100, 100) + "<a:noFill/><a:ln><a:noFill/></a:ln>", "") +
               "</p:spTree></p:cSld></p:sldLayout>");
    b.slide(shape("StyledTitle", "<p:ph type=\"title\"/>", "", style) +
            shape("OwnNoFill", "<p:ph type=\"title\"/>", "<a:noFill/><a:ln><a:noFill/></a:ln>", style) +
            shape("Callout", "", B::xfrm(0, 0, 100, 100) + "<a:prstGeom prst=\"wedgeRoundRectCallout\"/>", style) +
            shape("Box", "", B::xfrm(0, 0, 100, 100) + "<a:prstGeom prst=\"snip2SameRect\"/>", style) +
            shape("Star", "", B::xfrm(0, 0, 100, 100) + "<a:prstGeom prst=\"star5\"/>", style));
    auto deck = ReadBytes(b.build());
    ASSERT_TRUE(deck);
    const struct {
        const wchar_t* text;
        int geometry, fill, line;
    } cases[] = {
        {L"StyledTitle", PPShapeStyle::eRect, 0x4F81BD, 0xC0504D},  // the layout's "no fill" gives way to the slide's style
        {L"OwnNoFill", PPShapeStyle::eRect, -1, -1},               // the shape's own word wins over its style
        {L"Callout", PPShapeStyle::eRoundRect, 0x4F81BD, 0xC0504D},
        {L"Box", PPShapeStyle::eRect, 0x4F81BD, 0xC0504D},
        {L"Star", PPShapeStyle::eOther, 0x4F81BD, 0xC0504D},       // read, but not drawn as a box
    };
    for (const auto& c : cases) {
        const IPPTextBox* box = BoxWith(SlideAt(*deck, 0), c.text);
        ASSERT_NE(nullptr, box) << c.text;
        const PPShapeStyle s = box->GetShapeStyle();
        EXPECT_EQ(c.geometry, s.geometry) << c.text;
        EXPECT_EQ(c.fill, s.fillColor) << c.text;
        EXPECT_EQ(c.line, s.lineColor) << c.text;
    }
}

TEST(PowerPoint2007ReaderTest, AlternateContentReadsTheFallbackWhenTheChoiceIsNotUnderstood) {
    const std::string mc = "xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\" "
                           "xmlns:p14=\"http://schemas.microsoft.com/office/powerpoint/2010/main\"";
    struct Case {
        const char* name;
        std::string requires_;
        const wchar_t* shown;
        const wchar_t* hidden;
    } cases[] = {
        {"unknown namespace", "p14", L"FromFallback", L"FromChoice"},
        {"undeclared prefix", "zz", L"FromFallback", L"FromChoice"},
        {"understood namespace", "p", L"FromChoice", L"FromFallback"},
    };
    for (const Case& c : cases) {
        PptxBuilder b;
        b.slide("<mc:AlternateContent " + mc + "><mc:Choice Requires=\"" + c.requires_ + "\">" + TextShape("FromChoice") +
                "</mc:Choice><mc:Fallback>" + TextShape("FromFallback") + "</mc:Fallback></mc:AlternateContent>");
        auto deck = ReadBytes(b.build());
        ASSERT_TRUE(deck) << c.name;
        EXPECT_NE(nullptr, BoxWith(SlideAt(*deck, 0), c.shown)) << c.name;
        EXPECT_EQ(nullptr, BoxWith(SlideAt(*deck, 0), c.hidden)) << c.name;
    }
}

// ---- Tables

TEST(PowerPoint2007ReaderTest, TablesKeepGridSpansMergesFillsAndRuns) {
    auto cell = [](const std::string& attrs, const std::string& paragraphs, const std::string& tcPr = "") {
        return "<a:tc" + attrs + "><a:txBody><a:bodyPr/>" + paragraphs + "</a:txBody><a:tcPr>" + tcPr + "</a:tcPr></a:tc>";
    };
    PptxBuilder b;
    b.slide("<p:graphicFrame><p:nvGraphicFramePr><p:cNvPr id=\"4\" name=\"t\"/><p:cNvGraphicFramePr/><p:nvPr/></p:nvGraphicFramePr>"
            "<p:xfrm><a:off x=\"1000\" y=\"2000\"/><a:ext cx=\"3000\" cy=\"600\"/></p:xfrm><a:graphic>"
            "<a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/table\"><a:tbl><a:tblPr firstRow=\"1\"/>"
            "<a:tblGrid><a:gridCol w=\"1000\"/><a:gridCol w=\"1200\"/><a:gridCol w=\"800\"/></a:tblGrid>"
            "<a:tr h=\"300\">" +
            cell(" gridSpan=\"2\"", "<a:p><a:r><a:t>Hello</a:t></a:r><a:r><a:rPr b=\"1\"/><a:t> world</a:t></a:r></a:p>",
                 "<a:solidFill><a:schemeClr val=\"accent2\"/></a:solidFill>") +
            cell(" hMerge=\"1\"", "<a:p><a:endParaRPr/></a:p>") + cell("", "<a:p><a:r><a:t>C1</a:t></a:r></a:p>") +
            "</a:tr><a:tr h=\"300\">" + cell(" rowSpan=\"2\"", "<a:p><a:r><a:t>A2</a:t></a:r></a:p>") +
            cell("", "<a:p><a:r><a:t>&lt;script&gt;x&lt;/script&gt;</a:t></a:r></a:p>") + cell("", "<a:p/>") +
            "</a:tr><a:tr h=\"300\">" + cell(" vMerge=\"1\"", "<a:p/>") + cell("", "<a:p><a:r><a:t>B3</a:t></a:r></a:p>") +
            cell("", "<a:p><a:r><a:t>C3</a:t></a:r></a:p>") + "</a:tr></a:tbl></a:graphicData></a:graphic></p:graphicFrame>");
    auto deck = ReadBytes(b.build());
    ASSERT_TRUE(deck);
    const ISlide& s = SlideAt(*deck, 0);
    ASSERT_EQ(1u, s.getTableCount());
    const intermediate::common::IPPTable* t = s.getTableAt(0);
    EXPECT_EQ(1000, t->GetRect().left);
    EXPECT_EQ(2600, t->GetRect().bottom);
    ASSERT_EQ(3u, t->GetColumnCount());
    EXPECT_EQ(1200, t->GetColumnWidth(1));
    ASSERT_EQ(3u, t->GetRowCount());
    EXPECT_EQ(300, t->GetRowAt(0)->GetHeight());
    const intermediate::common::ITableCell* first = t->GetRowAt(0)->GetCellAt(0);
    EXPECT_EQ(2u, first->getGridSpan());
    EXPECT_EQ(L"Hello world\r", first->getText());  // paragraphs end with U+000D
    EXPECT_EQ(0xC0504D, first->getFillColor());
    // Two runs of two looks.
    unsigned runs = 0;
    for (unsigned i = 0; i < first->getTextObjCount(); ++i)
        if (first->getTextObjAt(i)->GetType() == intermediate::common::PP_TEXT) ++runs;
    EXPECT_EQ(3u, runs);  // Hello, " world", the paragraph's end
    EXPECT_TRUE(t->GetRowAt(0)->GetCellAt(1)->isMerged());
    EXPECT_FALSE(t->GetRowAt(0)->GetCellAt(2)->isMerged());
    EXPECT_EQ(2u, t->GetRowAt(1)->GetCellAt(0)->getRowSpan());
    EXPECT_EQ(L"<script>x</script>\r", t->GetRowAt(1)->GetCellAt(1)->getText());  // the document's own; the writer escapes
    EXPECT_EQ(L"", t->GetRowAt(1)->GetCellAt(2)->getText());
    EXPECT_TRUE(t->GetRowAt(2)->GetCellAt(0)->isMerged());
    EXPECT_EQ(L"C3\r", t->GetRowAt(2)->GetCellAt(2)->getText());
}

TEST(PowerPoint2007ReaderTest, TableStylesGiveFillsAndTextByRowAndBand) {
    PptxBuilder b;
    b.part("ppt/_rels/presentation.xml.rels",
           B::rels(B::rel("rM", "slideMaster", "slideMasters/slideMaster1.xml") + B::rel("rS1", "slide", "slides/slide1.xml") +
                   B::rel("rT", "tableStyles", "tableStyles.xml")));
    b.part("ppt/tableStyles.xml",
           "<a:tblStyleLst xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" def=\"{S}\"><a:tblStyle styleId=\"{S}\">"
           "<a:wholeTbl><a:tcTxStyle><a:fontRef idx=\"minor\"/><a:schemeClr val=\"dk1\"/></a:tcTxStyle><a:tcStyle><a:fill><a:solidFill>"
           "<a:schemeClr val=\"accent1\"><a:tint val=\"20000\"/></a:schemeClr></a:solidFill></a:fill></a:tcStyle></a:wholeTbl>"
           "<a:band1H><a:tcStyle><a:fill><a:solidFill><a:schemeClr val=\"accent1\"><a:tint val=\"40000\"/></a:schemeClr></a:solidFill>"
           "</a:fill></a:tcStyle></a:band1H><a:firstRow><a:tcTxStyle b=\"on\"><a:fontRef idx=\"major\"/><a:schemeClr val=\"lt1\"/>"
           "</a:tcTxStyle><a:tcStyle><a:fill><a:solidFill><a:schemeClr val=\"accent1\"/></a:solidFill></a:fill></a:tcStyle></a:firstRow>"
           "</a:tblStyle></a:tblStyleLst>");
    auto cell = [](const std::string& text, const std::string& tcPr = "") {
        return "<a:tc><a:txBody><a:bodyPr/><a:p><a:r><a:t>" + text + "</a:t></a:r></a:p></a:txBody><a:tcPr>" + tcPr + "</a:tcPr></a:tc>";
    };
    b.slide("<p:graphicFrame><p:nvGraphicFramePr><p:cNvPr id=\"4\" name=\"t\"/><p:cNvGraphicFramePr/><p:nvPr/></p:nvGraphicFramePr>"
            "<p:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"2000\" cy=\"900\"/></p:xfrm><a:graphic><a:graphicData><a:tbl>"
            "<a:tblPr firstRow=\"1\" bandRow=\"1\"><a:tableStyleId>{S}</a:tableStyleId></a:tblPr><a:tblGrid><a:gridCol w=\"1000\"/>"
            "<a:gridCol w=\"1000\"/></a:tblGrid><a:tr h=\"300\">" + cell("H1") + cell("H2") + "</a:tr><a:tr h=\"300\">" + cell("B1") +
            cell("B2") + "</a:tr><a:tr h=\"300\">" + cell("W1") + cell("W2", "<a:solidFill><a:srgbClr val=\"123456\"/></a:solidFill>") +
            "</a:tr><a:tr h=\"300\">" + cell("X1", "<a:noFill/>") + cell("X2") +
            "</a:tr></a:tbl></a:graphicData></a:graphic></p:graphicFrame>");
    auto deck = ReadBytes(b.build());
    ASSERT_TRUE(deck);
    const intermediate::common::IPPTable* t = SlideAt(*deck, 0).getTableAt(0);
    ASSERT_NE(nullptr, t);
    struct Expect {
        unsigned row, column;
        int fill, text;
        bool bold;
        const wchar_t* face;
    } cases[] = {
        {0, 0, 0x4F81BD, 0xFFFFFF, true, L"Georgia"},   // the header row
        {1, 1, 0xB9CDE5, 0x000000, false, L"Verdana"},  // the first band: 40% of the accent
        {2, 0, 0xDCE6F2, 0x000000, false, L"Verdana"},  // the second band says nothing: the whole table's 20%
        {2, 1, 0x123456, 0x000000, false, L"Verdana"},  // the cell's own fill wins
        {3, 0, -1, 0x000000, false, L"Verdana"},        // and so does its own "no fill"
        {3, 1, 0xB9CDE5, 0x000000, false, L"Verdana"},  // the first band again
    };
    for (const Expect& e : cases) {
        const intermediate::common::ITableCell* c = t->GetRowAt(e.row)->GetCellAt(e.column);
        EXPECT_EQ(e.fill, c->getFillColor()) << e.row << "," << e.column;
        const auto* run = static_cast<const IPPText*>(c->getTextObjAt(0));
        EXPECT_EQ(e.text, run->GetStyle()->getColor()) << e.row << "," << e.column;
        EXPECT_EQ(e.bold, run->GetStyle()->hasStyle(intermediate::common::IPPTextStyle::eBold)) << e.row << "," << e.column;
        EXPECT_EQ(e.face, run->GetStyle()->getFaceName()) << e.row << "," << e.column;
    }
}

// ---- Links, bullets, numbering

TEST(PowerPoint2007ReaderTest, HyperlinksNumberingAndBreaks) {
    PptxBuilder b;
    const std::string link = "<a:rPr><a:hlinkClick r:id=\"%\"/></a:rPr>";
    auto linked = [&](const std::string& id, const std::string& text) {
        std::string r = link;
        r.replace(r.find('%'), 1, id);
        return "<a:r>" + r + "<a:t>" + text + "</a:t></a:r>";
    };
    b.slide(B::shape("", B::xfrm(0, 0, 10, 10),
                     "<a:p>" + linked("web", "Web") + linked("js", "Script") + "</a:p><a:p>" + linked("jump", "Jump") + "</a:p><a:p>" +
                         linked("none", "Nowhere") + "</a:p><a:p><a:pPr><a:buAutoNum type=\"alphaUcPeriod\" startAt=\"3\"/></a:pPr><a:r><a:t>Counted</a:t></a:r>"
                         "<a:br/><a:r><a:t>Broken</a:t></a:r></a:p><a:p/>"),
            "", B::rel("web", "hyperlink", "http://example.org/a?b=1&amp;c=2", true) +
                    B::rel("js", "hyperlink", "javascript:alert(1)", true) + B::rel("jump", "slide", "slide1.xml"));
    auto deck = ReadBytes(b.build());
    ASSERT_TRUE(deck);
    const IPPTextBox* box = BoxWith(SlideAt(*deck, 0), L"Web");
    ASSERT_NE(nullptr, box);
    EXPECT_EQ(L"http://example.org/a?b=1&c=2", RunOf(box, L"Web")->GetHyperLink());
    EXPECT_EQ(L"javascript:alert(1)", RunOf(box, L"Script")->GetHyperLink());  // kept as written: the writer vets links
    EXPECT_EQ(L"", RunOf(box, L"Jump")->GetHyperLink());
    EXPECT_EQ(L"", RunOf(box, L"Nowhere")->GetHyperLink());
    const IPPText* counted = RunOf(box, L"Counted\vBroken");
    ASSERT_NE(nullptr, counted);
    EXPECT_EQ(intermediate::common::eListNumbered, counted->GetStyle()->listType);
    EXPECT_EQ(intermediate::common::eNumAlphaUcPeriod, counted->GetStyle()->numberScheme);
    EXPECT_EQ(3, counted->GetStyle()->numberStart);
    EXPECT_EQ("TTTTTTT<*TT>_", Kinds(*box));
}

TEST(PowerPoint2007ReaderTest, AutoNumberSchemesPassOnHowTheyCount) {
    using namespace intermediate::common;
    const struct {
        const char* type;
        int scheme;
    } cases[] = {
        {"arabicPeriod", eNumArabicPeriod},       {"arabicParenR", eNumArabicParen},
        {"arabicParenBoth", eNumArabicParenBoth}, {"arabicPlain", eNumArabicPlain},
        {"alphaLcPeriod", eNumAlphaLcPeriod},     {"alphaLcParenR", eNumAlphaLcParen},
        {"alphaLcParen", eNumAlphaLcParen},       {"alphaLcParenBoth", eNumAlphaLcParenBoth},
        {"alphaUcParenR", eNumAlphaUcParen},      {"alphaUcParenBoth", eNumAlphaUcParenBoth},
        {"romanLcPeriod", eNumRomanLcPeriod},     {"romanLcParenR", eNumRomanLcParen},
        {"romanLcParenBoth", eNumRomanLcParenBoth}, {"romanUcPeriod", eNumRomanUcPeriod},
        {"romanUcParenR", eNumRomanUcParen},      {"romanUcParenBoth", eNumRomanUcParenBoth},
        {"circleNumDbPlain", eNumArabicPeriod},   {"", eNumArabicPeriod},
    };
    std::string paragraphs;
    for (const auto& c : cases)
        paragraphs += B::para(std::string("n-") + c.type, "", "<a:pPr><a:buAutoNum type=\"" + std::string(c.type) + "\" startAt=\"3\"/></a:pPr>");
    PptxBuilder b;
    b.slide(B::shape("", B::xfrm(0, 0, 10, 10), paragraphs));
    auto deck = ReadBytes(b.build());
    ASSERT_TRUE(deck);
    const IPPTextBox* box = BoxWith(SlideAt(*deck, 0), L"n-arabicPeriod");
    ASSERT_NE(nullptr, box);
    for (const auto& c : cases) {
        const std::string name = std::string("n-") + c.type;
        const IPPText* run = RunOf(box, std::wstring(name.begin(), name.end()));
        ASSERT_NE(nullptr, run) << c.type;
        EXPECT_EQ(eListNumbered, run->GetStyle()->listType) << c.type;
        EXPECT_EQ(c.scheme, run->GetStyle()->numberScheme) << c.type;
        EXPECT_EQ(3, run->GetStyle()->numberStart) << c.type;
    }
}

TEST(PowerPoint2007ReaderTest, CellEdgesComeFromTheCellElseItsTableStyle) {
    using intermediate::common::PPCellBorder;
    PptxBuilder b;
    b.part("ppt/_rels/presentation.xml.rels",
           B::rels(B::rel("rM", "slideMaster", "slideMasters/slideMaster1.xml") + B::rel("rS1", "slide", "slides/slide1.xml") +
                   B::rel("rT", "tableStyles", "tableStyles.xml")));
    // Inner edges white, outer ones the theme's line in accent 1, the header row's bottom thick.
    b.part("ppt/tableStyles.xml",
           "<a:tblStyleLst xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" def=\"{S}\"><a:tblStyle styleId=\"{S}\">"
           "<a:wholeTbl><a:tcStyle><a:tcBdr><a:left><a:lnRef idx=\"1\"><a:schemeClr val=\"accent1\"/></a:lnRef></a:left>"
           "<a:insideH><a:ln w=\"25400\"><a:solidFill><a:srgbClr val=\"FFFFFF\"/></a:solidFill></a:ln></a:insideH>"
           "<a:insideV><a:ln><a:noFill/></a:ln></a:insideV></a:tcBdr></a:tcStyle></a:wholeTbl>"
           "<a:firstRow><a:tcStyle><a:tcBdr><a:bottom><a:ln w=\"38100\"><a:solidFill><a:srgbClr val=\"000000\"/></a:solidFill>"
           "</a:ln></a:bottom></a:tcBdr></a:tcStyle></a:firstRow></a:tblStyle></a:tblStyleLst>");
    auto cell = [](const std::string& text, const std::string& tcPr = "") {
        return "<a:tc><a:txBody><a:bodyPr/><a:p><a:r><a:t>" + text + "</a:t></a:r></a:p></a:txBody><a:tcPr>" + tcPr + "</a:tcPr></a:tc>";
    };
    const std::string own = "<a:lnL w=\"6350\"><a:solidFill><a:srgbClr val=\"FF0000\"/></a:solidFill><a:prstDash val=\"dash\"/></a:lnL>"
                            "<a:lnR><a:noFill/></a:lnR><a:lnT w=\"12700\"/><a:lnB w=\"12700\"><a:solidFill><a:schemeClr val=\"accent2\"/>"
                            "</a:solidFill><a:prstDash val=\"sysDot\"/></a:lnB>";
    b.slide("<p:graphicFrame><p:nvGraphicFramePr><p:cNvPr id=\"4\" name=\"t\"/><p:cNvGraphicFramePr/><p:nvPr/></p:nvGraphicFramePr>"
            "<p:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"2000\" cy=\"900\"/></p:xfrm><a:graphic><a:graphicData><a:tbl>"
            "<a:tblPr firstRow=\"1\"><a:tableStyleId>{S}</a:tableStyleId></a:tblPr><a:tblGrid><a:gridCol w=\"1000\"/>"
            "<a:gridCol w=\"1000\"/></a:tblGrid><a:tr h=\"300\">" + cell("H1") + cell("H2") + "</a:tr><a:tr h=\"300\">" +
            cell("B1") + cell("B2", own) + "</a:tr></a:tbl></a:graphicData></a:graphic></p:graphicFrame>");
    auto deck = ReadBytes(b.build());
    ASSERT_TRUE(deck);
    const intermediate::common::IPPTable* t = SlideAt(*deck, 0).getTableAt(0);
    ASSERT_NE(nullptr, t);
    const struct {
        unsigned row, column;
        int side;
        bool given;
        int color;
        double width;
        int dash;
    } cases[] = {
        {0, 0, PPCellBorder::eLeft, true, 0x4F81BD, 1, 0},    // the style's outer edge, the theme's line
        {0, 0, PPCellBorder::eTop, false, -1, 0, 0},          // the style says nothing of it
        {0, 0, PPCellBorder::eRight, true, -1, 1, 0},         // between columns: no line
        {0, 1, PPCellBorder::eBottom, true, 0x000000, 3, 0},  // the header row's own edge
        {1, 0, PPCellBorder::eTop, true, 0xFFFFFF, 2, 0},     // between rows
        {1, 0, PPCellBorder::eBottom, false, -1, 0, 0},       // the table's bottom, unsaid
        {1, 1, PPCellBorder::eLeft, true, 0xFF0000, 0.5, 1},  // the cell's own edges win
        {1, 1, PPCellBorder::eRight, true, -1, 1, 0},         // its own "no line"
        {1, 1, PPCellBorder::eTop, true, 0xFFFFFF, 2, 0},     // an edge of no colour leaves it to the style
        {1, 1, PPCellBorder::eBottom, true, 0xC0504D, 1, 2},
    };
    for (const auto& e : cases) {
        const PPCellBorder border = t->GetRowAt(e.row)->GetCellAt(e.column)->getBorder(e.side);
        const std::string where = std::to_string(e.row) + "," + std::to_string(e.column) + " side " + std::to_string(e.side);
        EXPECT_EQ(e.given, border.given) << where;
        if (!e.given) continue;
        EXPECT_EQ(e.color, border.color) << where;
        if (e.color >= 0) {
            EXPECT_DOUBLE_EQ(e.width, border.width) << where;
        }
        EXPECT_EQ(e.dash, border.dash) << where;
    }
}

// ---- Pictures, charts, diagrams

TEST(PowerPoint2007ReaderTest, PicturesComeFromThePackageOnly) {
    const std::string png = "\x89PNG\r\n\x1a\n-bytes";
    auto pic = [](const std::string& blip, const std::string& extra = "") {
        return "<p:pic><p:nvPicPr><p:cNvPr id=\"7\" name=\"p\" descr=\"A cat\"/><p:cNvPicPr/><p:nvPr/></p:nvPicPr><p:blipFill>" + blip +
               extra + "</p:blipFill><p:spPr>" + B::xfrm(10, 20, 300, 400) + "</p:spPr></p:pic>";
    };
    PptxBuilder b;
    b.part("ppt/media/image1.PNG", png);
    b.slide(pic("<a:blip r:embed=\"img\"/>", "<a:srcRect l=\"10000\" t=\"5000\"/><a:stretch/>") + pic("<a:blip r:embed=\"img\"/>") +
                pic("<a:blip r:link=\"far\"/>") + pic("<a:blip r:embed=\"farEmbed\"/>") + pic("<a:blip r:embed=\"out\"/>") +
                pic("<a:blip r:embed=\"gone\"/>"),
            "", B::rel("img", "image", "../media/image1.PNG") + B::rel("far", "image", "http://tracker.example/p.png", true) +
                    B::rel("farEmbed", "image", "http://tracker.example/q.png", true) +
                    B::rel("out", "image", "../../../../etc/passwd") + B::rel("gone", "image", "../media/missing.png"));
    auto deck = ReadBytes(b.build());
    ASSERT_TRUE(deck);
    const ISlide& s = SlideAt(*deck, 0);
    ASSERT_EQ(2u, s.getImageCount());
    intermediate::common::IPPImage* image = s.getImageAt(0);
    EXPECT_EQ(L"png", image->GetExtension());
    EXPECT_EQ(L"A cat", image->GetDescription());
    EXPECT_EQ(10, image->GetRect().left);
    EXPECT_EQ(420, image->GetRect().bottom);
    EXPECT_DOUBLE_EQ(0.1, image->GetCropLeft());
    EXPECT_DOUBLE_EQ(0.05, image->GetCropTop());
    const common::PictureBytes bytes = image->GetBytes();
    EXPECT_EQ(png, std::string(reinterpret_cast<const char*>(bytes.data), bytes.size));
    // Both pictures share the part's bytes.
    EXPECT_EQ(bytes.data, s.getImageAt(1)->GetBytes().data);
    // The linked, escaping and missing pictures are each told about.
    EXPECT_EQ(2u, deck->getWarnings().size());
}

// A WMF drawing one line of text.
std::string wmfSaying(const std::string& text) {
    std::string w;
    auto u16 = [&w](unsigned v) { w += static_cast<char>(v & 0xFF), w += static_cast<char>((v >> 8) & 0xFF); };
    auto u32 = [&](std::uint32_t v) { u16(v & 0xFFFF), u16(v >> 16); };
    u16(1), u16(9), u16(0x0300), u32(0), u16(0), u32(0), u16(0);
    const std::string padded = text.size() % 2 ? text + '\0' : text;
    u32(static_cast<std::uint32_t>(3 + 1 + padded.size() / 2 + 2)), u16(0x0521), u16(static_cast<unsigned>(text.size()));
    w += padded;
    u16(0), u16(0);
    u32(3), u16(0);
    return w;
}

// An object saved from the 97-2003 format keeps its picture on the legacy
// drawing's shape of the same id; a drawing's words come with its picture.
TEST(PowerPoint2007ReaderTest, ObjectsTakeTheirLegacyDrawingsPictureAndDrawingsTheirWords) {
    auto object = [](const std::string& spid) {
        return "<p:graphicFrame><p:nvGraphicFramePr><p:cNvPr id=\"4\" name=\"Slide\"/><p:cNvGraphicFramePr/><p:nvPr/></p:nvGraphicFramePr>"
               "<p:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"914400\" cy=\"914400\"/></p:xfrm><a:graphic><a:graphicData>"
               "<p:oleObj spid=\"" + spid + "\" name=\"Slide\" r:id=\"ole\" progId=\"PowerPoint.Slide.8\"><p:embed/></p:oleObj>"
               "</a:graphicData></a:graphic></p:graphicFrame>";
    };
    PptxBuilder b;
    b.part("ppt/media/image1.wmf", wmfSaying("Fully public"));
    b.part("ppt/drawings/vmlDrawing1.vml",
           "<xml xmlns:v=\"urn:schemas-microsoft-com:vml\" xmlns:o=\"urn:schemas-microsoft-com:office:office\">"
           "<v:group id=\"g\"><v:shape id=\"_x0000_s7\"><v:imagedata o:relid=\"rId1\" o:title=\"\"/></v:shape></v:group></xml>");
    b.part("ppt/drawings/_rels/vmlDrawing1.vml.rels", B::rels(B::rel("rId1", "image", "../media/image1.wmf")));
    b.slide(object("_x0000_s7") + object("_x0000_s8"), "",
            B::rel("vml", "vmlDrawing", "../drawings/vmlDrawing1.vml") + B::rel("ole", "oleObject", "../embeddings/oleObject1.bin"));
    auto deck = ReadBytes(b.build());
    ASSERT_TRUE(deck);
    const ISlide& s = SlideAt(*deck, 0);
    ASSERT_EQ(1u, s.getImageCount());  // the shape without a picture shows none
    intermediate::common::IPPImage* image = s.getImageAt(0);
    EXPECT_EQ(L"wmf", image->GetExtension());
    EXPECT_EQ(914400, image->GetRect().right);
    EXPECT_EQ(L"Fully public", image->GetText());
}

TEST(PowerPoint2007ReaderTest, ChartsAndDiagramDrawingsAndFallbackText) {
    const std::string frame = "<p:graphicFrame><p:nvGraphicFramePr><p:cNvPr id=\"4\" name=\"f\"/><p:cNvGraphicFramePr/><p:nvPr/>"
                              "</p:nvGraphicFramePr><p:xfrm><a:off x=\"1000\" y=\"1000\"/><a:ext cx=\"2000\" cy=\"1000\"/></p:xfrm>"
                              "<a:graphic><a:graphicData>%</a:graphicData></a:graphic></p:graphicFrame>";
    auto framed = [&](const std::string& data) {
        std::string f = frame;
        f.replace(f.find('%'), 1, data);
        return f;
    };
    const std::string dgm = "xmlns:dgm=\"http://schemas.openxmlformats.org/drawingml/2006/diagram\"";
    PptxBuilder b;
    b.part("ppt/charts/chart1.xml",
           "<c:chartSpace xmlns:c=\"http://schemas.openxmlformats.org/drawingml/2006/chart\"><c:chart><c:plotArea><c:barChart>"
           "<c:ser><c:val><c:numRef><c:numCache><c:pt idx=\"0\"><c:v>3</c:v></c:pt></c:numCache></c:numRef></c:val></c:ser>"
           "</c:barChart></c:plotArea></c:chart></c:chartSpace>");
    b.part("ppt/diagrams/data1.xml",
           "<dgm:dataModel " + dgm + " xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
           "xmlns:dsp=\"http://schemas.microsoft.com/office/drawing/2008/diagram\"><dgm:ptLst>"
           "<dgm:pt modelId=\"1\" type=\"doc\"><dgm:t><a:p><a:r><a:t>DocPoint</a:t></a:r></a:p></dgm:t></dgm:pt>"
           "<dgm:pt modelId=\"2\"><dgm:t><a:bodyPr/><a:p><a:r><a:t>DataPoint</a:t></a:r></a:p></dgm:t></dgm:pt></dgm:ptLst>"
           "<dgm:extLst><a:ext uri=\"x\"><dsp:dataModelExt relId=\"dd\" minVer=\"x\"/></a:ext></dgm:extLst></dgm:dataModel>");
    b.part("ppt/diagrams/drawing1.xml",
           "<dsp:drawing xmlns:dsp=\"http://schemas.microsoft.com/office/drawing/2008/diagram\" "
           "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"><dsp:spTree><dsp:nvGrpSpPr/><dsp:grpSpPr/>"
           "<dsp:sp modelId=\"9\"><dsp:nvSpPr><dsp:cNvPr id=\"0\" name=\"\"/><dsp:cNvSpPr/></dsp:nvSpPr><dsp:spPr>"
           "<a:xfrm><a:off x=\"100\" y=\"100\"/><a:ext cx=\"500\" cy=\"300\"/></a:xfrm></dsp:spPr>"
           "<dsp:txBody><a:bodyPr/><a:p><a:r><a:t>DrawnPoint</a:t></a:r></a:p></dsp:txBody></dsp:sp></dsp:spTree></dsp:drawing>");
    const std::string relIds = "<dgm:relIds " + dgm + " r:dm=\"dm\" r:lo=\"lo\" r:qs=\"qs\" r:cs=\"cs\"/>";
    b.slide(framed("<c:chart xmlns:c=\"http://schemas.openxmlformats.org/drawingml/2006/chart\" r:id=\"ch\"/>") + framed(relIds), "",
            B::rel("ch", "chart", "../charts/chart1.xml") + B::rel("dm", "diagramData", "../diagrams/data1.xml") +
                B::rel("dd", "diagramDrawing", "../diagrams/drawing1.xml"));
    // Without the drawing, or with one never laid out, the data model's own text shows.
    b.slide(framed(relIds), "", B::rel("dm", "diagramData", "../diagrams/data1.xml"));
    b.part("ppt/diagrams/drawing2.xml",
           "<dsp:drawing xmlns:dsp=\"http://schemas.microsoft.com/office/drawing/2008/diagram\"><dsp:spTree><dsp:nvGrpSpPr/>"
           "<dsp:grpSpPr/></dsp:spTree></dsp:drawing>");
    b.slide(framed(relIds), "", B::rel("dm", "diagramData", "../diagrams/data1.xml") + B::rel("dd", "diagramDrawing", "../diagrams/drawing2.xml"));
    auto deck = ReadBytes(b.build());
    ASSERT_TRUE(deck);
    const ISlide& s = SlideAt(*deck, 0);
    ASSERT_EQ(1u, s.getChartsCount());
    EXPECT_EQ(1000, s.getChartAt(0)->rect.left);
    EXPECT_EQ(3000, s.getChartAt(0)->rect.right);
    ASSERT_TRUE(s.getChartAt(0)->chart);
    const IPPTextBox* drawn = BoxWith(s, L"DrawnPoint");
    ASSERT_NE(nullptr, drawn);
    EXPECT_EQ(1100, drawn->GetRect().left);  // placed inside the frame
    EXPECT_EQ(1100, drawn->GetRect().top);
    EXPECT_EQ(nullptr, BoxWith(s, L"DataPoint"));
    const ISlide& fallback = SlideAt(*deck, 1);
    EXPECT_NE(nullptr, BoxWith(fallback, L"DataPoint"));
    EXPECT_EQ(nullptr, BoxWith(fallback, L"DocPoint"));
    EXPECT_NE(nullptr, BoxWith(SlideAt(*deck, 2), L"DataPoint"));
}

// ---- Refusals and hostile input

TEST(PowerPoint2007ReaderTest, EncryptedAndForeignFilesAreRefused) {
    testsupport::CfbBuilder cfb;
    cfb.addStream(L"EncryptionInfo", testsupport::CfbBuilder::pattern(200, 1));
    cfb.addStream(L"EncryptedPackage", testsupport::CfbBuilder::pattern(5000, 2));
    EXPECT_FALSE(ReadFile(cfb.build()));
    EXPECT_EQ(eEx_ReaderEncrypted, g_my_ex.type());

    testsupport::CfbBuilder plain;
    plain.addStream(L"PowerPoint Document", testsupport::CfbBuilder::pattern(100, 3));
    EXPECT_FALSE(ReadFile(plain.build()));
    EXPECT_EQ(eEx_ReaderExceptionCorrupt, g_my_ex.type());

    const std::string junk = "not a package at all";
    EXPECT_FALSE(ReadFile(std::vector<unsigned char>(junk.begin(), junk.end())));
    EXPECT_EQ(eEx_ReaderExceptionCorrupt, g_my_ex.type());

    PptxBuilder noPresentation;
    noPresentation.remove("ppt/presentation.xml").part("ppt/presentation.xml", "<p:presentation");
    EXPECT_FALSE(ReadBytes(noPresentation.build()));
    EXPECT_EQ(eEx_ReaderExceptionCorrupt, g_my_ex.type());
    common::clearError();
}

TEST(PowerPoint2007ReaderTest, HostileDeckKeepsItsTextAsTextAndReachesNothingOutside) {
    PptxBuilder b;
    b.part("docProps/core.xml",
           "<cp:coreProperties xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
           "xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:title>&lt;/title&gt;&lt;script&gt;alert(1)&lt;/script&gt;</dc:title>"
           "</cp:coreProperties>");
    b.slide(B::shape("", B::xfrm(0, 0, 10, 10),
                     B::para("&lt;script&gt;alert(2)&lt;/script&gt;") +
                         "<a:p><a:r><a:rPr><a:hlinkClick r:id=\"data\"/></a:rPr><a:t>data</a:t></a:r>"
                         "<a:r><a:rPr><a:hlinkClick r:id=\"quote\"/></a:rPr><a:t>quote</a:t></a:r></a:p>",
                     "x&quot; onmouseover=&quot;alert(3)") +
                "<p:pic><p:nvPicPr><p:cNvPr id=\"7\" name=\"p\"/><p:cNvPicPr/><p:nvPr/></p:nvPicPr><p:blipFill><a:blip r:link=\"far\"/>"
                "</p:blipFill><p:spPr>" + B::xfrm(0, 0, 10, 10) + "</p:spPr></p:pic>",
            "", B::rel("data", "hyperlink", "data:text/html,&lt;script&gt;alert(4)&lt;/script&gt;", true) +
                    B::rel("quote", "hyperlink", "http://x.example/&quot; onclick=&quot;alert(5)", true) +
                    B::rel("far", "image", "http://tracker.example/pixel.png", true));
    // A layout reached by a path above the package's root is no layout.
    b.part("ppt/slides/_rels/slide1.xml.rels",
           B::rels(B::rel("rL", "slideLayout", "../../../../slideLayouts/slideLayout1.xml") +
                   B::rel("data", "hyperlink", "data:text/html,x", true) + B::rel("far", "image", "http://tracker.example/p.png", true)));
    auto deck = ReadBytes(b.build());
    ASSERT_TRUE(deck);
    EXPECT_EQ(L"</title><script>alert(1)</script>", deck->getTitle());
    const ISlide& s = SlideAt(*deck, 0);
    EXPECT_EQ(0u, s.getImageCount());
    const IPPTextBox* box = BoxWith(s, L"alert(2)");
    ASSERT_NE(nullptr, box);
    EXPECT_EQ(L"data:text/html,x", RunOf(box, L"data")->GetHyperLink());
    // No layout: the text still reads, with the format's defaults.
    EXPECT_EQ(18, RunOf(box, L"data")->GetStyle()->getFontSize());
    EXPECT_FALSE(deck->getWarnings().empty());
}

}  // namespace

TEST(PowerPoint2007ReaderTest, RunsKeepCapitalsFacesOutlinesAndShadowsAndBoxesTheirFit) {
    using intermediate::common::IPPTextStyle;
    PptxBuilder b;
    const std::string loud =
        "<a:rPr cap=\"all\"><a:ln w=\"25400\"><a:solidFill><a:srgbClr val=\"FF0000\"/></a:solidFill></a:ln><a:solidFill><a:srgbClr "
        "val=\"00FF00\"><a:alpha val=\"50000\"/></a:srgbClr></a:solidFill><a:effectLst><a:outerShdw blurRad=\"38100\" dist=\"38100\" "
        "dir=\"5400000\"><a:srgbClr val=\"000000\"><a:alpha val=\"40000\"/></a:srgbClr></a:outerShdw></a:effectLst><a:latin "
        "typeface=\"Georgia\" pitchFamily=\"18\"/><a:ea typeface=\"MS Mincho\"/></a:rPr>";
    std::string fitted = B::shape("", B::xfrm(0, 0, 1000, 500), B::para("Loud", loud) + B::para("Quiet", "<a:rPr cap=\"small\"/>"));
    fitted.replace(fitted.find("<a:bodyPr/>"), 11, "<a:bodyPr wrap=\"none\"><a:normAutofit/></a:bodyPr>");
    std::string scaled = B::shape("", B::xfrm(0, 600, 1000, 500), B::para("Scaled"));
    scaled.replace(scaled.find("<a:bodyPr/>"), 11, "<a:bodyPr><a:normAutofit fontScale=\"50000\"/></a:bodyPr>");
    // Symbol-font runs, and a run told apart from its neighbour by its capitals only.
    const std::string symbols = B::shape("", B::xfrm(0, 1200, 1000, 500),
                                         "<a:p><a:r><a:rPr><a:latin typeface=\"Symbol\"/></a:rPr><a:t>a+b</a:t></a:r><a:r><a:rPr>"
                                         "<a:latin typeface=\"Wingdings\"/></a:rPr><a:t>&#xF0FC;</a:t></a:r><a:r><a:t> plain</a:t></a:r>"
                                         "<a:r><a:rPr cap=\"all\"/><a:t> shout</a:t></a:r></a:p>");
    b.slide(fitted + scaled + symbols);
    auto deck = ReadBytes(b.build());
    ASSERT_TRUE(deck);
    const IPPTextBox* box = BoxWith(SlideAt(*deck, 0), L"Loud");
    ASSERT_NE(nullptr, box);
    const IPPTextStyle* s = RunOf(box, L"Loud")->GetStyle();
    EXPECT_EQ(IPPTextStyle::eCapsAll, s->caps);
    EXPECT_EQ(L"Georgia", s->faceName);
    EXPECT_EQ(IPPTextStyle::eFamilySerif, s->family);
    EXPECT_EQ(L"MS Mincho", s->eastAsianFace);
    EXPECT_EQ(0x00FF00, s->color);
    EXPECT_NEAR(0.5, s->fillOpacity, 1e-6);
    EXPECT_EQ(0xFF0000, s->outlineColor);
    EXPECT_NEAR(2.0, s->outlineWidth, 1e-6);
    EXPECT_EQ(0, s->shadowColor);
    EXPECT_NEAR(0.4, s->shadowOpacity, 1e-6);
    EXPECT_NEAR(0.0, s->shadowX, 1e-6);  // straight down
    EXPECT_NEAR(3.0, s->shadowY, 1e-6);
    EXPECT_NEAR(3.0, s->shadowBlur, 1e-6);
    const IPPTextStyle* q = RunOf(box, L"Quiet")->GetStyle();
    EXPECT_EQ(IPPTextStyle::eCapsSmall, q->caps);
    EXPECT_EQ(-1, q->outlineColor);
    EXPECT_EQ(-1, q->shadowColor);
    EXPECT_TRUE(box->GetShapeStyle().noWrap);
    EXPECT_TRUE(box->GetShapeStyle().shrinkText);
    // A stored scale is the deck's own: the text is read at it, not shrunk again.
    const IPPTextBox* other = BoxWith(SlideAt(*deck, 0), L"Scaled");
    ASSERT_NE(nullptr, other);
    EXPECT_FALSE(other->GetShapeStyle().noWrap);
    EXPECT_FALSE(other->GetShapeStyle().shrinkText);
    const IPPTextBox* symbolic = BoxWith(SlideAt(*deck, 0), L" plain");
    ASSERT_NE(nullptr, symbolic);
    const IPPText* greek = RunOf(symbolic, L"\u03B1+\u03B2");
    ASSERT_NE(nullptr, greek);
    EXPECT_NE(L"Symbol", greek->GetStyle()->faceName);
    EXPECT_NE(nullptr, RunOf(symbolic, L"\u2714"));
    const IPPText* shout = RunOf(symbolic, L" shout");
    ASSERT_NE(nullptr, shout);
    EXPECT_EQ(IPPTextStyle::eCapsAll, shout->GetStyle()->caps);
}

TEST(PowerPoint2007ReaderTest, ThemeBackgroundStylesGiveGradientsInheritedFromTheMaster) {
    PptxBuilder b;
    // The theme's third background style is a gradient of its placeholder colour.
    std::string theme = b.partText("ppt/theme/theme1.xml");
    const std::string solid = "<a:bgFillStyleLst><a:solidFill><a:schemeClr val=\"phClr\"/></a:solidFill></a:bgFillStyleLst>";
    ASSERT_NE(std::string::npos, theme.find(solid));
    theme.replace(theme.find(solid), solid.size(),
                  "<a:bgFillStyleLst><a:solidFill><a:schemeClr val=\"phClr\"/></a:solidFill><a:solidFill><a:schemeClr val=\"phClr\"/>"
                  "</a:solidFill><a:gradFill><a:gsLst><a:gs pos=\"0\"><a:schemeClr val=\"phClr\"><a:shade val=\"50000\"/></a:schemeClr></a:gs>"
                  "<a:gs pos=\"100000\"><a:schemeClr val=\"phClr\"/></a:gs></a:gsLst><a:lin ang=\"5400000\"/></a:gradFill></a:bgFillStyleLst>");
    b.part("ppt/theme/theme1.xml", theme);
    std::string master = b.partText("ppt/slideMasters/slideMaster1.xml");
    master.replace(master.find("<p:cSld>"), 8, "<p:cSld><p:bg><p:bgRef idx=\"1003\"><a:srgbClr val=\"0000FF\"/></p:bgRef></p:bg>");
    b.part("ppt/slideMasters/slideMaster1.xml", master);
    b.slide(TextShape("Inherits"));
    auto deck = ReadBytes(b.build());
    ASSERT_TRUE(deck);
    const common::drawing::Fill* fill = SlideAt(*deck, 0).getBackgroundFill();
    ASSERT_NE(nullptr, fill);
    EXPECT_EQ(common::drawing::Fill::eGradient, fill->kind);
    ASSERT_EQ(2u, fill->stops.size());
    EXPECT_EQ(0x0000FFu, fill->stops.back().color);
    EXPECT_LT(fill->stops.front().color & 0xFF, 0xFFu);  // the shaded end is darker
    EXPECT_NEAR(90, fill->angle, 1e-6);
}
