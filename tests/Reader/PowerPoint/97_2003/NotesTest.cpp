#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Common/CompoundStorage.h"
#include "Common/ExceptionContainer.h"
#include "Reader/PowerPoint/97_2003/PowerPointReader.h"
#include "support/Corpus.h"
#include "support/DeckBuilder.h"

namespace {

using namespace testsupport::ppt;
using intermediate::presentation::PresentationPackages;
typedef std::vector<std::wstring> Paragraphs;

std::unique_ptr<PresentationPackages> Read(const Bytes& file) {
    CCompoundStorage storage;
    common::clearError();
    ::testing::internal::CaptureStdout();
    std::unique_ptr<PresentationPackages> deck;
    if (storage.OpenStorage(file)) deck = reader::PowerPoint::ReadPresentation(storage);
    ::testing::internal::GetCapturedStdout();
    common::clearError();
    return deck;
}

const unsigned kNotesBody = 0x0C, kSlideImage = 0x0B, kSlideNumber = 0x08;

// A text shape of the given text type, a placeholder when placeholder >= 0.
Bytes text(std::uint32_t id, const std::wstring& chars, unsigned type, int ph = -1) {
    return textShape(id, clientText({textHeader(type), textChars(chars)}),
                     ph >= 0 ? clientData({placeholder(static_cast<unsigned>(ph))}) : Bytes());
}

// A slide (persist 10 + i) naming its notes page by id; notes pages are
// persist objects of their own, listed by id in the notes list.
struct NotesDeck {
    struct SlideSpec {
        std::uint32_t notesId;
        std::wstring title;
    };
    std::vector<SlideSpec> slides;
    std::map<std::uint32_t, Bytes> notesPages;  // notes id -> the Notes record (or any record)

    Bytes build() const {
        Deck d;
        std::map<std::uint32_t, std::uint32_t> dir;
        dir[1] = d.object(box(1016, {slideAtom(0, 0)}));
        Bytes slideList, notesList;
        for (std::size_t i = 0; i < slides.size(); ++i) {
            const std::uint32_t persist = static_cast<std::uint32_t>(10 + i);
            const Bytes atom1007 = atom(1007, cat({Bytes(12, 0), u32s({0x80000000u, slides[i].notesId}), u16s({0, 0})}));
            dir[persist] = d.object(box(1006, {atom1007, drawing({text(2, slides[i].title, 0)})}));
            slideList = cat({slideList, slidePersist(persist, 256 + static_cast<std::uint32_t>(i))});
        }
        std::uint32_t persist = 100;
        for (const auto& page : notesPages) {
            dir[persist] = d.object(page.second);
            notesList = cat({notesList, slidePersist(persist, page.first)});
            ++persist;
        }
        const Bytes document = box(1000, {documentAtom(), box(4080, {slidePersist(1, 0x80000000u)}, 1), box(4080, {slideList}, 0),
                                          box(4080, {notesList}, 2)});
        dir[2] = d.object(document);
        return Deck::compound(Deck::currentUser(d.edit(dir, 2, 0)), d.stream);
    }
};

// A notes page: its atom, then a drawing of the shapes given after the
// slide image.
Bytes notesPage(std::initializer_list<Bytes> shapes) {
    Bytes all = textShape(90, Bytes(), clientData({placeholder(kSlideImage)}));
    for (const Bytes& s : shapes) all = cat({all, s});
    return box(1008, {atom(1009, cat({u32s({256}), u16s({0, 0})}), 0, 1), drawing({all})});
}

TEST(PowerPoint97Notes, TheNotesBodyOfTheSlidesNotesPageGivesItsNotes) {
    const struct {
        const char* name;
        std::uint32_t slideNotesId;
        Bytes page;  // listed under notes id 0x100
        Paragraphs expected;
    } cases[] = {
        {"by the notes text type", 0x100, notesPage({text(3, L"Say hello.\rThen\vmore.", 2)}), {L"Say hello.", L"Then\nmore."}},
        {"by the notes body placeholder", 0x100, notesPage({text(3, L"Placeholder body", 4, kNotesBody)}), {L"Placeholder body"}},
        {"the slide number is no notes", 0x100,
         notesPage({text(4, L"*", 4, kSlideNumber), text(3, L"Numbered page", 2, kNotesBody)}), {L"Numbered page"}},
        {"the page's other text boxes are no notes", 0x100,
         notesPage({text(4, L"*", 4, kSlideNumber), text(3, L"Notes footer", 4), text(5, L"Page header", 4)}), {}},
        {"blank paragraphs at the ends go", 0x100, notesPage({text(3, L"\r \rOne\r\rTwo\r\r", 2)}), {L"One", L"", L"Two"}},
        {"markup is text", 0x100, notesPage({text(3, L"<b>&amp;</b>", 2)}), {L"<b>&amp;</b>"}},
        {"no notes id", 0, notesPage({text(3, L"Unnamed", 2)}), {}},
        {"an id the notes list lacks", 0x200, notesPage({text(3, L"Elsewhere", 2)}), {}},
        {"a listed record that is no notes page", 0x100, box(1006, {slideAtom(0, 0), drawing({text(3, L"A slide", 2)})}), {}},
        {"a notes page without a drawing", 0x100, box(1008, {atom(1009, cat({u32s({256}), u16s({0, 0})}), 0, 1)}), {}},
    };
    for (const auto& c : cases) {
        NotesDeck deck;
        deck.slides.push_back({c.slideNotesId, L"Agenda"});
        deck.notesPages[0x100] = c.page;
        auto read = Read(deck.build());
        ASSERT_TRUE(read) << c.name;
        ASSERT_EQ(1u, read->getContent().getSlidesCount()) << c.name;
        EXPECT_EQ(c.expected, read->getContent().getSlideAt(0)->getNotes()) << c.name;
        EXPECT_EQ(L"Agenda", read->getContent().getSlideAt(0)->getTitle()) << c.name;
    }
}

TEST(PowerPoint97Notes, EachSlideFindsItsOwnPageAndAPageNamedTwiceCountsOnce) {
    NotesDeck deck;
    deck.slides = {{0x101, L"One"}, {0, L"Two"}, {0x102, L"Three"}, {0x101, L"Four"}};
    deck.notesPages[0x101] = notesPage({text(3, L"Notes of one", 2)});
    deck.notesPages[0x102] = notesPage({text(3, L"Notes of three", 2)});
    auto read = Read(deck.build());
    ASSERT_TRUE(read);
    ASSERT_EQ(4u, read->getContent().getSlidesCount());
    EXPECT_EQ(Paragraphs{L"Notes of one"}, read->getContent().getSlideAt(0)->getNotes());
    EXPECT_TRUE(read->getContent().getSlideAt(1)->getNotes().empty());
    EXPECT_EQ(Paragraphs{L"Notes of three"}, read->getContent().getSlideAt(2)->getNotes());
    EXPECT_TRUE(read->getContent().getSlideAt(3)->getNotes().empty());
    // Notes are no slide text.
    EXPECT_EQ(1u, read->getContent().getSlideAt(0)->getTextBoxCount());
}

// A deck written by PowerPoint: its notes pages keep an empty body where
// the speaker wrote nothing, and the slide number and date boxes are never
// notes.
TEST(PowerPoint97Notes, ADeckOfTheCorpusKeepsItsNotes) {
    std::vector<std::string> files;
    if (!testsupport::listCorpus("ppt", files)) GTEST_SKIP() << "no corpus";
    const std::string name = "slideshow__PictureTypeZero.ppt";
    if (std::find(files.begin(), files.end(), name) == files.end()) GTEST_SKIP() << name << " is absent";
    std::ifstream f(std::string(TESSARO_SHARED_DIR) + "/corpus/ppt/" + name, std::ios::binary);
    const Bytes bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    auto read = Read(bytes);
    ASSERT_TRUE(read);
    ASSERT_GE(read->getContent().getSlidesCount(), 3u);
    unsigned withNotes = 0;
    for (unsigned i = 0; i < read->getContent().getSlidesCount(); ++i) {
        const Paragraphs notes = read->getContent().getSlideAt(i)->getNotes();
        if (notes.empty()) continue;
        ++withNotes;
        for (const std::wstring& p : notes) EXPECT_NE(L"*", p) << i;
    }
    EXPECT_EQ(8u, withNotes);
    const Paragraphs third = read->getContent().getSlideAt(2)->getNotes();
    ASSERT_FALSE(third.empty());
    EXPECT_EQ(L"Public Expectations", third[0]);
}

}  // namespace
