#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Common/ExceptionContainer.h"
#include "Reader/PowerPoint/2007/PowerPoint2007Reader.h"
#include "Reader/PowerPoint/2007/PptxBuilder.h"
#include "support/Corpus.h"

namespace {

using intermediate::presentation::PresentationPackages;
using testsupport::PptxBuilder;
typedef PptxBuilder B;
typedef std::vector<std::wstring> Paragraphs;

std::unique_ptr<PresentationPackages> Read(const std::vector<unsigned char>& bytes) {
    common::clearError();
    testing::internal::CaptureStdout();
    auto deck = reader::PowerPoint::ReadPresentation2007(bytes.data(), bytes.size());
    testing::internal::GetCapturedStdout();
    return deck;
}

// A notes page: its slide image, the given shapes, a date and a number.
std::string NotesPage(const std::string& shapes) {
    return std::string("<p:notes ") + B::kNs + "><p:cSld><p:spTree><p:nvGrpSpPr><p:cNvPr id=\"1\" name=\"\"/></p:nvGrpSpPr><p:grpSpPr/>"
           "<p:sp><p:nvSpPr><p:cNvPr id=\"2\" name=\"i\"/><p:cNvSpPr/><p:nvPr><p:ph type=\"sldImg\"/></p:nvPr></p:nvSpPr><p:spPr/></p:sp>" +
           shapes + B::shape("<p:ph type=\"dt\" idx=\"2\"/>", "", B::para("1/2/2024")) +
           B::shape("<p:ph type=\"sldNum\" idx=\"5\"/>", "",
                    "<a:p><a:fld id=\"{1}\" type=\"slidenum\"><a:t>7</a:t></a:fld></a:p>") +
           "</p:spTree></p:cSld></p:notes>";
}
std::string Body(const std::string& paragraphs, const std::string& ph = "<p:ph type=\"body\" idx=\"1\"/>") {
    return B::shape(ph, "", paragraphs, "Notes body");
}
const std::string kNotesRel = B::rel("rN", "notesSlide", "../notesSlides/notesSlide1.xml");

TEST(PowerPoint2007Notes, TheNotesBodyGivesTheSlidesNotes) {
    const struct {
        const char* name;
        std::string rels, part;  // the slide's extra relationship, notesSlide1.xml ("" none)
        Paragraphs expected;
    } cases[] = {
        {"paragraphs and a line break", kNotesRel,
         NotesPage(Body(B::para("First point.") + "<a:p><a:r><a:t>Then</a:t></a:r><a:br/><a:r><a:t>more</a:t></a:r></a:p>")),
         {L"First point.", L"Then\nmore"}},
        {"runs and fields join", kNotesRel,
         NotesPage(Body("<a:p><a:r><a:t>Page </a:t></a:r><a:fld id=\"{2}\" type=\"slidenum\"><a:t>3</a:t></a:fld>"
                        "<a:r><a:t> of ten</a:t></a:r></a:p>")),
         {L"Page 3 of ten"}},
        {"blank paragraphs at the ends go, inside stay", kNotesRel,
         NotesPage(Body("<a:p/>" + B::para("One") + "<a:p><a:endParaRPr/></a:p>" + B::para("Two") + "<a:p/>")),
         {L"One", L"", L"Two"}},
        {"markup is text", kNotesRel, NotesPage(Body(B::para("&lt;b&gt;bold&lt;/b&gt; &amp; \"so\""))),
         {L"<b>bold</b> & \"so\""}},
        {"a body without a type", kNotesRel, NotesPage(Body(B::para("Object body"), "<p:ph idx=\"1\"/>")), {L"Object body"}},
        {"a body inside a group", kNotesRel,
         NotesPage("<p:grpSp><p:nvGrpSpPr><p:cNvPr id=\"9\" name=\"g\"/></p:nvGrpSpPr><p:grpSpPr/>" + Body(B::para("Grouped")) +
                   "</p:grpSp>"),
         {L"Grouped"}},
        {"a plain text box is no notes", kNotesRel, NotesPage(Body(B::para("Decoration"), "")), {}},
        {"only blank paragraphs", kNotesRel, NotesPage(Body("<a:p/><a:p><a:r><a:t> </a:t></a:r></a:p>")), {}},
        {"no notes page", "", "", {}},
        {"a notes page missing from the package", kNotesRel, "", {}},
        {"a part that is no notes page", kNotesRel, std::string("<p:sld ") + B::kNs + "><p:cSld><p:spTree>" +
                                                        Body(B::para("Slide text")) + "</p:spTree></p:cSld></p:sld>",
         {}},
    };
    for (const auto& c : cases) {
        B b;
        b.slide(B::shape("<p:ph type=\"title\"/>", B::xfrm(0, 0, 100, 100), B::para("Title")), "", c.rels);
        if (!c.part.empty()) b.part("ppt/notesSlides/notesSlide1.xml", c.part);
        auto deck = Read(b.build());
        ASSERT_TRUE(deck) << c.name;
        ASSERT_EQ(1u, deck->getContent().getSlidesCount()) << c.name;
        EXPECT_EQ(c.expected, deck->getContent().getSlideAt(0)->getNotes()) << c.name;
        EXPECT_EQ(L"Title", deck->getContent().getSlideAt(0)->getTitle()) << c.name;
    }
}

TEST(PowerPoint2007Notes, EachSlideHasItsOwnNotesAndAPageNamedTwiceCountsOnce) {
    B b;
    b.slide(B::shape("", B::xfrm(0, 0, 100, 100), B::para("One")), "", kNotesRel);
    b.slide(B::shape("", B::xfrm(0, 0, 100, 100), B::para("Two")), "",
            B::rel("rN", "notesSlide", "../notesSlides/notesSlide2.xml"));
    b.slide(B::shape("", B::xfrm(0, 0, 100, 100), B::para("Three")));
    // The fourth slide names the first one's notes page again.
    b.slide(B::shape("", B::xfrm(0, 0, 100, 100), B::para("Four")), "", kNotesRel);
    b.part("ppt/notesSlides/notesSlide1.xml", NotesPage(Body(B::para("Notes of one"))));
    b.part("ppt/notesSlides/notesSlide2.xml", NotesPage(Body(B::para("Notes of two"))));
    auto deck = Read(b.build());
    ASSERT_TRUE(deck);
    ASSERT_EQ(4u, deck->getContent().getSlidesCount());
    EXPECT_EQ(Paragraphs{L"Notes of one"}, deck->getContent().getSlideAt(0)->getNotes());
    EXPECT_EQ(Paragraphs{L"Notes of two"}, deck->getContent().getSlideAt(1)->getNotes());
    EXPECT_TRUE(deck->getContent().getSlideAt(2)->getNotes().empty());
    EXPECT_TRUE(deck->getContent().getSlideAt(3)->getNotes().empty());
    // Notes are no slide text.
    EXPECT_EQ(1u, deck->getContent().getSlideAt(0)->getTextBoxCount());
}

// A deck written by PowerPoint with notes on most slides.
TEST(PowerPoint2007Notes, ADeckOfTheCorpusKeepsItsNotes) {
    std::vector<std::string> files;
    if (!testsupport::listCorpus("pptx", files)) GTEST_SKIP() << "no corpus";
    const std::string name = "slideshow__customGeo.pptx";
    if (std::find(files.begin(), files.end(), name) == files.end()) GTEST_SKIP() << name << " is absent";
    std::ifstream f(std::string(TESSARO_SHARED_DIR) + "/corpus/pptx/" + name, std::ios::binary);
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    auto deck = Read(bytes);
    ASSERT_TRUE(deck);
    ASSERT_GE(deck->getContent().getSlidesCount(), 16u);
    // The slide number of the notes page is not part of them.
    EXPECT_EQ(Paragraphs{L"The CCSS have a coding system that will be used by all states."},
              deck->getContent().getSlideAt(15)->getNotes());
}

}  // namespace
