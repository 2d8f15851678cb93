#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include <zlib.h>

#include "Common/CompoundStorage.h"
#include "Reader/Excel/common/NumberFormat.h"
#include "support/BiffBuilder.h"
#include "Common/ExceptionContainer.h"
#include "Reader/PowerPoint/97_2003/PowerPointReader.h"
#include "support/DeckBuilder.h"
#include "support/DocBuilder.h"
#include "support/GraphBuilder.h"
#include "support/OdfChart.h"
#include "Reader/Excel/2007/XlsxBuilder.h"
#include "Common/chart/Chart.h"
#include "support/PropertySetBuilder.h"
#include "support/PresentationText.h"

namespace {

using namespace testsupport::ppt;
using intermediate::common::IPPText;
using intermediate::common::IPPTextBox;
using intermediate::common::IPPTextObject;
using intermediate::presentation::PresentationPackages;

struct Read {
    explicit Read(const Bytes& file) {
        common::clearError();
        ::testing::internal::CaptureStdout();
        if (storage.OpenStorage(file)) deck = reader::PowerPoint::ReadPresentation(storage);
        ::testing::internal::GetCapturedStdout();
        kind = g_my_ex.type();
        message = g_my_ex.message() ? g_my_ex.message() : "";
        common::clearError();
    }
    const IPPTextBox& box(unsigned slide, unsigned index) const {
        return *deck->getContent().getSlideAt(slide)->getTextBoxAt(index);
    }
    CCompoundStorage storage;
    std::unique_ptr<PresentationPackages> deck;
    eExceptionType kind = eExUnknown;
    std::string message;
};

Bytes textBox(std::uint32_t id, const std::wstring& text, unsigned type = 4, const Bytes& more = Bytes(),
              const Bytes& data = Bytes()) {
    return textShape(id, clientText({textHeader(type), textChars(text), more}), data);
}

std::vector<const IPPText*> runs(const IPPTextBox& box) {
    std::vector<const IPPText*> out;
    for (unsigned i = 0; i < box.GetTextObjCount(); ++i)
        if (box.GetTextObjAt(i)->GetType() == intermediate::common::PP_TEXT)
            out.push_back(static_cast<const IPPText*>(box.GetTextObjAt(i)));
    return out;
}

std::wstring textOf(const IPPText* run) { return std::wstring(run->GetText(), run->GetLengthText()); }

// ------------------------------------------------------------ edits and persist directory

// A deck saved several times: each edit adds a directory whose entries win
// over the older ones for the same id.
TEST(PowerPointReaderTest, IncrementalSavesTakeTheNewestObjects) {
    Deck d;
    std::map<std::uint32_t, std::uint32_t> first;
    first[1] = d.object(box(1016, {slideAtom(0, 0)}));
    first[3] = d.object(box(1006, {slideAtom(0x80000000u, 0), drawing({textBox(2, L"first save")})}));
    first[4] = d.object(box(1006, {slideAtom(0x80000000u, 0), drawing({textBox(2, L"second slide")})}));
    first[2] = d.object(box(1000, {documentAtom(), box(4080, {slidePersist(1, 0x80000000u)}, 1),
                                   box(4080, {slidePersist(3, 256), slidePersist(4, 257)}, 0)}));
    const std::uint32_t edit1 = d.edit(first, 2, 0);
    std::map<std::uint32_t, std::uint32_t> second;
    second[3] = d.object(box(1006, {slideAtom(0x80000000u, 0), drawing({textBox(2, L"second save")})}));
    const std::uint32_t edit2 = d.edit(second, 2, edit1);
    std::map<std::uint32_t, std::uint32_t> third;
    third[3] = d.object(box(1006, {slideAtom(0x80000000u, 0), drawing({textBox(2, L"third save")})}));
    // The newest document drops the second slide.
    third[2] = d.object(box(1000, {documentAtom(), box(4080, {slidePersist(1, 0x80000000u)}, 1),
                                   box(4080, {slidePersist(3, 256)}, 0)}));
    const std::uint32_t edit3 = d.edit(third, 2, edit2);

    struct Case {
        std::uint32_t edit;
        std::vector<std::wstring> slides;
    } cases[] = {
        {edit1, {L"first save", L"second slide"}},
        {edit2, {L"second save", L"second slide"}},
        {edit3, {L"third save"}},
    };
    for (const Case& c : cases) {
        Read r(Deck::compound(Deck::currentUser(c.edit), d.stream));
        ASSERT_TRUE(r.deck) << r.message;
        ASSERT_EQ(c.slides.size(), r.deck->getContent().getSlidesCount());
        for (std::size_t i = 0; i < c.slides.size(); ++i)
            EXPECT_EQ(c.slides[i] + L"\r", testsupport::SlideText(*r.deck->getContent().getSlideAt(static_cast<unsigned>(i))));
        EXPECT_TRUE(r.deck->getWarnings().empty());
    }
}

// Damaged chains and directories are bounded: a warning, and the slides
// that can be read still convert.
TEST(PowerPointReaderTest, DamagedChainsAreBoundedAndSkipped) {
    enum Damage { kLoop, kSelfLoop, kEditOutside, kDirectoryOutside, kMissingSlide };
    for (Damage damage : {kLoop, kSelfLoop, kEditOutside, kDirectoryOutside, kMissingSlide}) {
        SCOPED_TRACE(damage);
        Deck d;
        std::map<std::uint32_t, std::uint32_t> dir;
        dir[1] = d.object(box(1016, {slideAtom(0, 0)}));
        dir[3] = d.object(box(1006, {slideAtom(0x80000000u, 0), drawing({textBox(2, L"kept")})}));
        Bytes list = slidePersist(3, 256);
        if (damage == kMissingSlide) list = cat({list, slidePersist(9, 257)});
        dir[2] = d.object(box(1000, {documentAtom(), box(4080, {slidePersist(1, 0x80000000u)}, 1), box(4080, {list}, 0)}));
        std::uint32_t edit = 0;
        // The previous-edit field of an edit, to close loops afterwards.
        auto setPrevious = [&d](std::uint32_t at, std::uint32_t previous) {
            for (int i = 0; i < 4; ++i) d.stream[at + 16 + i] = static_cast<unsigned char>(previous >> (8 * i));
        };
        if (damage == kLoop) {
            const std::uint32_t older = d.edit(dir, 2, 0);
            edit = d.edit(std::map<std::uint32_t, std::uint32_t>(), 2, older);
            setPrevious(older, edit);
        } else if (damage == kSelfLoop) {
            edit = d.edit(dir, 2, 0);
            setPrevious(edit, edit);
        } else if (damage == kEditOutside) {
            edit = d.edit(dir, 2, 0x7FFFFFF0u);
        } else if (damage == kDirectoryOutside) {
            // An older edit whose directory lies past the stream.
            const Bytes body = cat({u32s({0}), u16s({0}), Bytes{0, 3}, u32s({0, 0x7FFFFFF0u, 2, 100}), u16s({1, 0})});
            const std::uint32_t old = d.object(atom(4085, body));
            edit = d.edit(dir, 2, old);
        } else {
            edit = d.edit(dir, 2, 0);
        }
        Read r(Deck::compound(Deck::currentUser(edit), d.stream));
        ASSERT_TRUE(r.deck) << r.message;
        ASSERT_EQ(1u, r.deck->getContent().getSlidesCount());
        EXPECT_EQ(L"kept\r", testsupport::SlideText(*r.deck->getContent().getSlideAt(0)));
        EXPECT_FALSE(r.deck->getWarnings().empty());
    }
}

// The document's properties are those of its summary stream; without an
// author, the current user names the creator.
TEST(PowerPointReaderTest, PropertiesComeFromTheSummaryStream) {
    Deck d;
    std::map<std::uint32_t, std::uint32_t> dir;
    dir[1] = d.object(box(1016, {slideAtom(0, 0)}));
    dir[3] = d.object(box(1006, {slideAtom(0x80000000u, 0), drawing({textBox(2, L"x")})}));
    dir[2] = d.object(box(1000, {documentAtom(), box(4080, {slidePersist(1, 0x80000000u)}, 1),
                                 box(4080, {slidePersist(3, 256)}, 0)}));
    const Bytes user = Deck::currentUser(d.edit(dir, 2, 0));
    typedef testsupport::PropertySetBuilder P;
    for (bool withSummary : {true, false}) {
        testsupport::CfbBuilder cfb;
        cfb.addStream(L"Current User", user);
        cfb.addStream(L"PowerPoint Document", d.stream);
        if (withSummary)
            cfb.addStream(L"\005SummaryInformation",
                          P().section(P::summaryId(), {{1, P::i2(1252)}, {2, P::lpstr(std::string("Quarterly review\0", 17))},
                                                       {4, P::lpstr(std::string("Bea\0", 4))}}).build());
        Read r(cfb.build());
        ASSERT_TRUE(r.deck) << r.message;
        EXPECT_EQ(withSummary ? L"Quarterly review" : L"", r.deck->getTitle());
        EXPECT_EQ(withSummary ? L"Bea" : L"Ann", r.deck->getCreator());
        EXPECT_EQ(withSummary, r.deck->getProperties().title.has_value());
    }
}

// ------------------------------------------------------------ refusals

TEST(PowerPointReaderTest, EncryptedAndEmptyDecksAreRefused) {
    // Encrypted by the current user's token.
    {
        Deck e;
        std::map<std::uint32_t, std::uint32_t> dir;
        dir[2] = e.object(box(1000, {documentAtom()}));
        Read r(Deck::compound(Deck::currentUser(e.edit(dir, 2, 0), 0xF3D1C4DFu), e.stream));
        EXPECT_FALSE(r.deck);
        EXPECT_EQ(eEx_ReaderEncrypted, r.kind);
    }
    // Encrypted by a crypt session in the edit chain.
    {
        Deck e;
        std::map<std::uint32_t, std::uint32_t> dir;
        dir[1] = e.object(box(1016, {slideAtom(0, 0)}));
        dir[3] = e.object(box(1006, {slideAtom(0x80000000u, 0)}));
        dir[2] = e.object(box(1000, {documentAtom(), box(4080, {slidePersist(1, 0x80000000u)}, 1),
                                     box(4080, {slidePersist(3, 256)}, 0)}));
        dir[5] = e.object(box(12052, {atom(0, Bytes(16, 0))}));
        Read r(Deck::compound(Deck::currentUser(e.edit(dir, 2, 0, u32s({5}))), e.stream));
        EXPECT_FALSE(r.deck);
        EXPECT_EQ(eEx_ReaderEncrypted, r.kind);
    }
    // No slide at all: a failure with its message.
    {
        Read r(simpleDeck({}));
        EXPECT_FALSE(r.deck);
        EXPECT_EQ(eEx_PPT97Exception, r.kind);
        EXPECT_EQ("No slides in this presentation", r.message);
    }
    // Not a presentation.
    {
        testsupport::CfbBuilder cfb;
        cfb.addStream(L"Other", Bytes(100, 1));
        Read r(cfb.build());
        EXPECT_FALSE(r.deck);
        EXPECT_EQ(eEx_PPT97Exception, r.kind);
    }
}

// A deck saved for PowerPoint 95 as well: the 95 copy at the root, listed
// first, and the 97 copy in a storage of its own.
TEST(PowerPointReaderTest, DualDecksReadTheirNinetySevenCopy) {
    Deck d;
    std::map<std::uint32_t, std::uint32_t> dir;
    dir[1] = d.object(box(1016, {slideAtom(0, 0)}));
    dir[3] = d.object(box(1006, {slideAtom(0x80000000u, 0), drawing({textBox(2, L"the 97 copy")})}));
    dir[2] = d.object(box(1000, {documentAtom(), box(4080, {slidePersist(1, 0x80000000u)}, 1),
                                 box(4080, {slidePersist(3, 256)}, 0)}));
    const Bytes user = Deck::currentUser(d.edit(dir, 2, 0));
    for (bool withRootUser : {true, false}) {
        SCOPED_TRACE(withRootUser);
        testsupport::CfbBuilder cfb;
        // PowerPoint 95 writes a length and the user's name.
        if (withRootUser) cfb.addStream(L"Current User", cat({u32s({3}), Bytes{'A', 'n', 'n'}}));
        cfb.addStream(L"PowerPoint Document", Bytes(600, 0x5A));
        const int dual = cfb.addStorage(L"PP97_DUALSTORAGE");
        cfb.addStream(L"Current User", user, dual);
        cfb.addStream(L"PowerPoint Document", d.stream, dual);
        Read r(cfb.build());
        ASSERT_TRUE(r.deck) << r.message;
        ASSERT_EQ(1u, r.deck->getContent().getSlidesCount());
        EXPECT_EQ(L"the 97 copy\r", testsupport::SlideText(*r.deck->getContent().getSlideAt(0)));
        EXPECT_TRUE(r.deck->getWarnings().empty());
    }
}

// Without a usable current user, the edits are found by their records in
// the document stream; the newest whose chain leads to a document wins.
TEST(PowerPointReaderTest, LostCurrentUsersAreRecoveredFromTheEdits) {
    Deck d;
    std::map<std::uint32_t, std::uint32_t> first;
    first[1] = d.object(box(1016, {slideAtom(0, 0)}));
    first[3] = d.object(box(1006, {slideAtom(0x80000000u, 0), drawing({textBox(2, L"first save")})}));
    first[2] = d.object(box(1000, {documentAtom(), box(4080, {slidePersist(1, 0x80000000u)}, 1),
                                   box(4080, {slidePersist(3, 256)}, 0)}));
    const std::uint32_t edit1 = d.edit(first, 2, 0);
    std::map<std::uint32_t, std::uint32_t> second;
    second[3] = d.object(box(1006, {slideAtom(0x80000000u, 0), drawing({textBox(2, L"second save")})}));
    const std::uint32_t edit2 = d.edit(second, 2, edit1);
    // Trailing bytes that look like an edit but whose directory is not one.
    const Bytes decoy = atom(4085, cat({u32s({0}), u16s({0}), Bytes{0, 3}, u32s({0, edit2 + 4, 2, 100}), u16s({1, 0})}));
    const Bytes stream = cat({d.stream, decoy});
    const Bytes good = Deck::currentUser(edit2);

    struct Case {
        const char* what;
        Bytes user;
        bool present;
    } cases[] = {
        {"cut short", Bytes(good.begin(), good.begin() + 20), true},
        {"another record", cat({u16s({0, 4085}), Bytes(good.begin() + 4, good.end())}), true},
        {"wrong token", Deck::currentUser(edit2, 0x12345678u), true},
        {"edit past the stream", Deck::currentUser(0x7FFFFF00u), true},
        {"edit at a slide", Deck::currentUser(first[3]), true},
        {"empty", Bytes(), true},
        {"missing", Bytes(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::CfbBuilder cfb;
        if (c.present) cfb.addStream(L"Current User", c.user);
        cfb.addStream(L"PowerPoint Document", stream);
        Read r(cfb.build());
        ASSERT_TRUE(r.deck) << r.message;
        ASSERT_EQ(1u, r.deck->getContent().getSlidesCount());
        EXPECT_EQ(L"second save\r", testsupport::SlideText(*r.deck->getContent().getSlideAt(0)));
        EXPECT_FALSE(r.deck->getWarnings().empty());
    }
    // No edit anywhere: damaged, as before.
    testsupport::CfbBuilder cfb;
    cfb.addStream(L"Current User", Bytes(good.begin(), good.begin() + 20));
    cfb.addStream(L"PowerPoint Document", Bytes(d.stream.begin(), d.stream.begin() + first[2]));
    Read r(cfb.build());
    EXPECT_FALSE(r.deck);
    EXPECT_EQ(eEx_PPT97Exception, r.kind);
}

// PowerPoint 95 and 4.0 decks are intact documents of a kind not read: not
// supported, never damaged.
TEST(PowerPointReaderTest, OlderDecksAreNotSupported) {
    testsupport::CfbBuilder pp95;
    pp95.addStream(L"Current User", cat({u32s({5}), Bytes{'B', 'e', 'a', 't', 'a'}}));
    pp95.addStream(L"PowerPoint Document", Bytes(700, 0x11));
    testsupport::CfbBuilder pp40;
    pp40.addStream(L"PP40", Bytes(900, 0x22));
    for (testsupport::CfbBuilder* cfb : {&pp95, &pp40}) {
        Read r(cfb->build());
        EXPECT_FALSE(r.deck);
        EXPECT_EQ(eEx_InvalidArgument, r.kind) << r.message;
        EXPECT_NE(std::string::npos, r.message.find("not supported")) << r.message;
    }
}

// ------------------------------------------------------------ text

TEST(PowerPointReaderTest, TextOfEveryKindIsRead) {
    const Bytes bytesBox = textShape(3, clientText({textHeader(4), textBytes("caf\xE9 \x93q\x94")}));
    // A placeholder whose text lives in the slide list.
    const Bytes outlineBox = textShape(4, clientText({textHeader(0), atom(3998, u32s({0}))}), clientData({placeholder(13)}));
    const Bytes outline = cat({textHeader(0), textChars(L"Title from outline")});
    // Notes are listed and stored, never shown.
    const Bytes notes = box(4080, {slidePersist(7, 300), textHeader(2), textChars(L"speaker notes")}, 2);
    const Bytes file = simpleDeck({{drawing({bytesBox, outlineBox}), outline, 0}}, Bytes(), Bytes(), Bytes(), notes);
    Read r(file);
    ASSERT_TRUE(r.deck) << r.message;
    ASSERT_EQ(1u, r.deck->getContent().getSlidesCount());
    const std::wstring text = testsupport::PresentationText(*r.deck);
    EXPECT_EQ(L"caf\u00e9 \u201cq\u201d\rTitle from outline\r", text);
    EXPECT_EQ(std::wstring::npos, text.find(L"speaker"));
    EXPECT_TRUE(r.box(0, 1).IsTitle());
    EXPECT_EQ(L"Title from outline", r.deck->getContent().getSlideAt(0)->getTitle());
    EXPECT_EQ(5760u, r.deck->getContent().getWidthSlideDefault());
    EXPECT_EQ(L"Ann", r.deck->getCreator());
}

// Text in the Symbol and Wingdings fonts shows the characters those fonts
// draw, whether stored as the font's codes or in U+F0xx; blanks stay
// blanks, and other faces keep their letters.
TEST(PowerPointReaderTest, SymbolFontTextShowsWhatTheFontDraws) {
    auto face = [](const std::wstring& name) {
        Bytes b = utf16(name);
        b.resize(64, 0);
        return atom(4023, cat({b, Bytes(4, 0)}));
    };
    const Bytes environment = box(1010, {box(2005, {face(L"Times New Roman"), face(L"Symbol"), face(L"Wingdings")})});
    auto cf = [](unsigned font) {
        CF c;
        c.mask = 0x10000;
        c.font = font;
        return c;
    };
    const std::wstring text = L"x abg\uF061 \u00FCl J";
    const Bytes style = styleTextProp({{static_cast<std::uint32_t>(text.size() + 1), 0, PF()}},
                                      {{2, cf(0)}, {5, cf(1)}, {3, cf(2)}, {2, cf(0)}});
    const Bytes shape = textShape(3, clientText({textHeader(4), textChars(text), style}));
    Read r(simpleDeck({{drawing({shape}), Bytes(), 0}}, Bytes(), Bytes(), Bytes(), environment));
    ASSERT_TRUE(r.deck) << r.message;
    const std::vector<const IPPText*> pieces = runs(r.box(0, 0));
    ASSERT_EQ(4u, pieces.size());
    struct Case {
        std::wstring text, face;
    } cases[] = {
        {L"x ", L"Times New Roman"},
        {L"\u03b1\u03b2\u03b3\u03b1 ", L""},
        {L"\u2714\u25cf ", L""},
        {L"J", L"Times New Roman"},
    };
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(cases[i].text, textOf(pieces[i]));
        EXPECT_EQ(cases[i].face, pieces[i]->GetStyle()->getFaceName());
    }
}

// A text's ruler places the paragraphs of its levels, past its level
// count, tab size and tab stops; a paragraph's own margin wins.
TEST(PowerPointReaderTest, RulersPlaceTheLevelsOfTheirText) {
    PF own;
    own.mask = 0x100;
    own.leftMargin = 500;
    const std::wstring text = L"one\rtwo\rthree";
    const Bytes style = styleTextProp({{4, 0, PF()}, {4, 1, own}, {6, 1, PF()}}, {{15, CF()}});
    // Level count, tab size, one tab stop; margin and indent of level 1,
    // margin of level 2.
    const Bytes ruler = atom(4006, cat({u32s({0x1 | 0x2 | 0x4 | 0x8 | 0x100 | 0x10}), u16s({2, 576, 1, 288, 0}),
                                        u16s({216, static_cast<unsigned>(-36) & 0xFFFF, 432})}));
    for (bool withRuler : {true, false}) {
        SCOPED_TRACE(withRuler);
        const Bytes shape = textShape(3, clientText({textHeader(4), textChars(text), style, withRuler ? ruler : Bytes()}));
        Read r(simpleDeck({{drawing({shape}), Bytes(), 0}}));
        ASSERT_TRUE(r.deck) << r.message;
        const std::vector<const IPPText*> pieces = runs(r.box(0, 0));
        ASSERT_EQ(3u, pieces.size());
        EXPECT_EQ(withRuler ? 216 : -1, pieces[0]->GetStyle()->marginLeft);
        EXPECT_EQ(withRuler ? -36 : -1, pieces[0]->GetStyle()->indent);
        EXPECT_EQ(500, pieces[1]->GetStyle()->marginLeft);
        EXPECT_EQ(withRuler ? 432 : -1, pieces[2]->GetStyle()->marginLeft);
    }
}

// A body placeholder takes its look from the master's five levels; a
// declared count above five reads five.
TEST(PowerPointReaderTest, MasterStylesReachPlaceholdersByLevel) {
    std::vector<std::pair<PF, CF>> levels;
    for (unsigned l = 0; l < 5; ++l) {
        PF pf;
        pf.mask = 0x1 | 0x80;
        pf.bulletFlags = 1;
        pf.bulletChar = 0x2013;
        CF cf;
        cf.mask = 0x20000 | 0x1;
        cf.style = l == 2 ? 1 : 0;
        cf.size = 40 - 4 * l;
        levels.push_back({pf, cf});
    }
    for (unsigned declared : {5u, 7u}) {
        SCOPED_TRACE(declared);
        const Bytes styles = textMasterStyle(1, declared, levels);
        const std::wstring text = L"zero\rone\rtwo\rthree\rfour";
        std::vector<PRun> paragraphs;
        const std::uint32_t counts[5] = {5, 4, 4, 6, 5};  // the last covers the closing mark
        for (unsigned l = 0; l < 5; ++l) paragraphs.push_back({counts[l], l, PF()});
        const Bytes body = textBox(2, text, 1, styleTextProp(paragraphs, {{26, CF()}}), clientData({placeholder(14)}));
        Read r(simpleDeck({{drawing({body}), Bytes(), 0}}, styles));
        ASSERT_TRUE(r.deck) << r.message;
        const IPPTextBox& b = r.box(0, 0);
        const auto rs = runs(b);
        ASSERT_EQ(5u, rs.size());
        for (unsigned l = 0; l < 5; ++l) {
            ASSERT_NE(nullptr, rs[l]->GetStyle());
            EXPECT_EQ(40.0 - 4 * l, rs[l]->GetStyle()->fontSize) << l;
            EXPECT_EQ(l == 2, rs[l]->GetStyle()->hasStyle(intermediate::common::IPPTextStyle::eBold)) << l;
            EXPECT_EQ(static_cast<int>(l), rs[l]->GetStyle()->level);
        }
        // Each level opens one list deeper: five begins, one item each.
        unsigned begins = 0, items = 0;
        for (unsigned i = 0; i < b.GetTextObjCount(); ++i) {
            const IPPTextObject* o = b.GetTextObjAt(i);
            begins += o->GetType() == intermediate::common::PP_LIST_BEGIN;
            if (o->GetType() == intermediate::common::PP_LIST_ITEM) {
                ++items;
                EXPECT_EQ(L"\u2013", o->GetStyle()->bulletChar);
            }
        }
        EXPECT_EQ(5u, begins);
        EXPECT_EQ(5u, items);
    }
}

// Run lengths count UTF-16 units: a character beyond them (two units) does
// not push the runs after it.
TEST(PowerPointReaderTest, RunsCountCharactersBeyondSixteenBitsAsTwo) {
    CF bold;
    bold.mask = 0x1;
    bold.style = 1;
    // "a", U+1F600 as its two units, "b", then " bold" and the closing mark.
    const std::wstring text = std::wstring(L"a") + wchar_t(0xD83D) + wchar_t(0xDE00) + L"b bold";
    const Bytes body = textBox(2, text, 4, styleTextProp({{10, 0, PF()}}, {{4, CF()}, {6, bold}}));
    Read r(simpleDeck({{drawing({body}), Bytes(), 0}}));
    ASSERT_TRUE(r.deck) << r.message;
    const auto rs = runs(r.box(0, 0));
    ASSERT_EQ(2u, rs.size());
    EXPECT_EQ(std::wstring(L"a") + wchar_t(0x1F600) + L"b", textOf(rs[0]));
    EXPECT_EQ(L" bold", textOf(rs[1]));
    EXPECT_TRUE(rs[1]->GetStyle()->hasStyle(intermediate::common::IPPTextStyle::eBold));
    EXPECT_FALSE(rs[0]->GetStyle()->hasStyle(intermediate::common::IPPTextStyle::eBold));
}

// A slide following a title master takes its text styles from the main
// master the title master follows; its colours from the schemes in order.
TEST(PowerPointReaderTest, TitleMastersLeadToTheMainMaster) {
    CF title;
    title.mask = 0x20000 | 0x40000;
    title.size = 44;
    title.color = 0x03000000;  // scheme colour 3
    const Bytes styles = textMasterStyle(0, 1, {{PF(), title}});
    auto scheme = [](std::uint32_t third) { return atom(2032, u32s({0xFFFFFF, 0, 0, third, 0, 0, 0, 0}), 1); };
    Deck d;
    std::map<std::uint32_t, std::uint32_t> dir;
    dir[1] = d.object(box(1016, {slideAtom(0, 0), scheme(0x0000FF), styles}));
    dir[5] = d.object(box(1006, {slideAtom(0x80000000u, 0), scheme(0x00FF00)}));
    for (unsigned flags : {0u, 2u}) {
        // Without flag 2 the slide keeps its own colours.
        dir[3] = d.object(box(1006, {slideAtom(0x80000001u, flags), scheme(0xFF0000), drawing({textBox(2, L"Big title", 0)})}));
        dir[2] = d.object(box(1000, {documentAtom(), box(4080, {slidePersist(1, 0x80000000u), slidePersist(5, 0x80000001u)}, 1),
                                     box(4080, {slidePersist(3, 256)}, 0)}));
        Read r(Deck::compound(Deck::currentUser(d.edit(dir, 2, 0)), d.stream));
        ASSERT_TRUE(r.deck) << r.message;
        const auto rs = runs(r.box(0, 0));
        ASSERT_EQ(1u, rs.size());
        EXPECT_EQ(44.0, rs[0]->GetStyle()->fontSize);
        EXPECT_EQ(flags ? 0x00FF00 : 0x0000FF, rs[0]->GetStyle()->color) << flags;
    }
}

// Numbered paragraphs: the extension nibble of a paragraph's first
// character run picks its entry of the shape's "___PPT9" tag.
TEST(PowerPointReaderTest, NumberedBulletsFollowTheExtendedFormats) {
    // Entry 0: plain bullets; entry 1: numbered from 6, arabic with a period.
    const Bytes entries = cat({u32s({0, 0, 0}),                                        // pf9, cf9, si
                               u32s({0x3000000}), u16s({1}), u16s({3, 6}), u32s({0, 0})});
    const Bytes tags = box(5000, {box(5002, {cstring(L"___PPT9", 0), box(5003, {atom(4012, entries)})})});
    PF bullet;
    bullet.mask = 0x1;
    bullet.bulletFlags = 1;
    CF numbered;
    numbered.mask = 0x3C00;
    numbered.style = 1 << 10;
    const std::wstring text = L"bullet\rsix\rseven";
    const Bytes body = textBox(2, text, 4,
                               styleTextProp({{7, 0, bullet}, {4, 0, bullet}, {6, 0, bullet}}, {{7, CF()}, {10, numbered}}),
                               clientData({tags}));
    Read r(simpleDeck({{drawing({body}), Bytes(), 0}}));
    ASSERT_TRUE(r.deck) << r.message;
    const IPPTextBox& b = r.box(0, 0);
    EXPECT_FALSE(b.IsBulletNumeric(0));
    EXPECT_TRUE(b.IsBulletNumeric(1));
    EXPECT_TRUE(b.IsBulletNumeric(2));
    EXPECT_EQ(6, b.GetBulletNumericStartIndex(1));
    std::vector<int> listTypes;
    for (unsigned i = 0; i < b.GetTextObjCount(); ++i)
        if (b.GetTextObjAt(i)->GetType() == intermediate::common::PP_LIST_ITEM)
            listTypes.push_back(b.GetTextObjAt(i)->GetStyle()->listType);
    EXPECT_EQ((std::vector<int>{intermediate::common::eListBullet, intermediate::common::eListNumbered,
                                intermediate::common::eListNumbered}),
              listTypes);
}

// A link from the document's list over the middle of a run splits it in three.
TEST(PowerPointReaderTest, HyperlinksComeFromTheDocumentList) {
    const Bytes exObjList = box(1033, {atom(1034, u32s({2})), hyperlink(1, L"http://example.com/"),
                                       hyperlink(2, L"http://other.example/")});
    struct Case {
        std::uint32_t id, begin, end;
        std::vector<std::wstring> pieces;
        std::wstring target;
    } cases[] = {
        {1, 6, 11, {L"Hello ", L"world", L" again"}, L"http://example.com/"},
        {2, 0, 5, {L"Hello", L" world again"}, L"http://other.example/"},
        {7, 0, 5, {L"Hello world again"}, L""},  // not in the list
    };
    for (const Case& c : cases) {
        const Bytes body = textBox(2, L"Hello world again", 4, textLink(c.id, c.begin, c.end));
        Read r(simpleDeck({{drawing({body}), Bytes(), 0}}, Bytes(), exObjList));
        ASSERT_TRUE(r.deck) << r.message;
        const auto rs = runs(r.box(0, 0));
        ASSERT_EQ(c.pieces.size(), rs.size());
        for (std::size_t i = 0; i < rs.size(); ++i) {
            EXPECT_EQ(c.pieces[i], textOf(rs[i]));
            const bool linked = !c.target.empty() && textOf(rs[i]) == std::wstring(L"Hello world again").substr(c.begin, c.end - c.begin);
            EXPECT_EQ(linked ? c.target : L"", rs[i]->GetHyperLink());
        }
    }
}

// A group marked as a table becomes a table of its cell shapes.
TEST(PowerPointReaderTest, TablesAreBuiltOfShapes) {
    auto cell = [](std::uint32_t id, int left, int top, const std::wstring& text) {
        return atom(0xF004, cat({shapeAtom(1, id, 0xA02), atom(0xF00F, u32s({static_cast<std::uint32_t>(left),
                                                                            static_cast<std::uint32_t>(top),
                                                                            static_cast<std::uint32_t>(left + 100),
                                                                            static_cast<std::uint32_t>(top + 50)})),
                                 clientText({textHeader(4), textChars(text)})}),
                    0, 0xF);
    };
    const Bytes groupShape = atom(0xF004, cat({atom(0xF009, u32s({0, 0, 200, 100}), 0, 1), shapeAtom(0, 10, 0x201),
                                               properties({{927, 1}}), anchor(100, 50, 450, 300)}),
                                  0, 0xF);
    const Bytes table = atom(0xF003, cat({groupShape, cell(11, 0, 0, L"a1"), cell(12, 100, 0, L"b1"),
                                          cell(13, 0, 50, L"a2"), cell(14, 100, 50, L"b2")}),
                             0, 0xF);
    Read r(simpleDeck({{drawing({table, textBox(20, L"after")}), Bytes(), 0}}));
    ASSERT_TRUE(r.deck) << r.message;
    const intermediate::common::ISlide& s = *r.deck->getContent().getSlideAt(0);
    ASSERT_EQ(1u, s.getTableCount());
    const intermediate::common::IPPTable& t = *s.getTableAt(0);
    ASSERT_EQ(2u, t.GetRowCount());
    ASSERT_EQ(2u, t.GetRowAt(0)->GetCellCount());
    EXPECT_EQ(L"a1", t.GetRowAt(0)->GetCellAt(0)->getText());
    EXPECT_EQ(L"b1", t.GetRowAt(0)->GetCellAt(1)->getText());
    EXPECT_EQ(L"a2", t.GetRowAt(1)->GetCellAt(0)->getText());
    EXPECT_EQ(L"b2", t.GetRowAt(1)->GetCellAt(1)->getText());
    EXPECT_EQ(50, t.GetRect().left);
    EXPECT_EQ(200, t.GetColumnWidth(0));  // 100 of 200 group units over 400 master units
    // The cells are not text boxes too; the box after the group is.
    ASSERT_EQ(1u, s.getTextBoxCount());
    EXPECT_EQ(L"after\r", testsupport::SlideText(s).substr(0, 6));
}

// An embedded worksheet shows its cells, whether its storage is kept as is
// (instance 0) or compressed (instance 1); a storage that does not inflate
// leaves the object's picture.
TEST(PowerPointReaderTest, EmbeddedWorksheetsShowTheirCells) {
    reader::excel_common::NumberLocale english = reader::excel_common::NumberLocale::english();
    reader::excel_common::NumberLocale::setCurrent(&english);
    typedef testsupport::BiffBuilder::Body Body;
    testsupport::BiffBuilder b;
    b.bof(0x0005);
    for (int i = 0; i < 5; ++i)
        b.record(0x0031, Body().u16(200).u16(0).u16(8).u16(400).u16(0).u8(0).u8(0).u8(0).u8(0).str8(L"Arial"));
    b.record(0x00E0, Body().u16(0).u16(0).u16(0).u8(0x20).u8(0).u8(0).u8(0).u16(0).u16(0).u32(0).u16(0x20C0));
    const std::size_t position = b.size() + 4;
    b.record(0x0085, Body().u32(0).u8(0).u8(0).str8(L"Sheet1"));
    b.eof();
    b.patch32(position, static_cast<std::uint32_t>(b.size()));
    b.bof(0x0010);
    b.record(0x0203, Body().u16(0).u16(0).u16(0).f64(1.5));
    b.record(0x0203, Body().u16(1).u16(1).u16(0).f64(42));
    b.eof();
    const Bytes workbook = b.compound();
    uLongf packedLength = compressBound(static_cast<uLong>(workbook.size()));
    Bytes packed(packedLength);
    ASSERT_EQ(Z_OK, compress(packed.data(), &packedLength, workbook.data(), static_cast<uLong>(workbook.size())));
    packed.resize(packedLength);

    const Bytes exObjList = box(1033, {atom(1034, u32s({1})),
                                       box(4044, {atom(4045, Bytes(12, 0)), atom(4035, u32s({1, 0, 1, 3, 6, 0}))})});
    const Bytes frame = atom(0xF004, cat({shapeAtom(75, 2, 0xA10), anchor(10, 10, 300, 200),
                                          clientData({atom(3009, u32s({1}))})}),
                             0, 0xF);
    struct Case {
        Bytes storage;
        bool table;
    } cases[] = {
        {atom(4113, workbook, 0), true},
        {atom(4113, cat({u32s({static_cast<std::uint32_t>(workbook.size())}), packed}), 1), true},
        {atom(4113, cat({u32s({static_cast<std::uint32_t>(workbook.size())}), Bytes(40, 7)}), 1), false},
    };
    for (const Case& c : cases) {
        std::map<std::uint32_t, Bytes> objects;
        objects[6] = c.storage;
        Read r(simpleDeck({{drawing({frame}), Bytes(), 0}}, Bytes(), exObjList, Bytes(), Bytes(), objects));
        ASSERT_TRUE(r.deck) << r.message;
        const intermediate::common::ISlide& s = *r.deck->getContent().getSlideAt(0);
        ASSERT_EQ(c.table ? 1u : 0u, s.getTableCount());
        if (!c.table) continue;
        const intermediate::common::IPPTable& t = *s.getTableAt(0);
        ASSERT_EQ(2u, t.GetRowCount());
        EXPECT_EQ(L"1.5", t.GetRowAt(0)->GetCellAt(0)->getText());
        EXPECT_EQ(L"42", t.GetRowAt(1)->GetCellAt(1)->getText());
        EXPECT_EQ(10, t.GetRect().left);
    }
    reader::excel_common::NumberLocale::setCurrent(nullptr);
}

// Pictures come from the "Pictures" stream through the drawing group's
// store: a picture frame by its store entry, the background by its fill.
TEST(PowerPointReaderTest, PicturesComeFromTheStore) {
    const Bytes first = {0x89, 'P', 'N', 'G', 1, 2, 3}, second = {0x89, 'P', 'N', 'G', 9, 9};
    const Bytes firstBlip = pngBlip(first);
    const Bytes pictures = cat({firstBlip, pngBlip(second)});
    const Bytes group = pictureStore({{0, static_cast<std::uint32_t>(first.size() + 17)},
                                      {static_cast<std::uint32_t>(firstBlip.size()), static_cast<std::uint32_t>(second.size() + 17)}});
    const Bytes frame = atom(0xF004, cat({shapeAtom(75, 2, 0xA00), properties({{260, 2}, {256, 0x8000}}), anchor(10, 20, 300, 200)}), 0, 0xF);
    const Bytes background = atom(0xF004, cat({shapeAtom(1, 3, 0xC00), properties({{384, 3}, {390, 1}})}), 0, 0xF);
    Read r(simpleDeck({{drawing({background, frame}), Bytes(), 0}}, Bytes(), Bytes(), Bytes(), group,
                      std::map<std::uint32_t, Bytes>(), pictures));
    ASSERT_TRUE(r.deck) << r.message;
    const intermediate::common::ISlide& s = *r.deck->getContent().getSlideAt(0);
    ASSERT_EQ(2u, s.getImageCount());
    const intermediate::common::IPPImage& bg = *s.getImageAt(0);
    const intermediate::common::IPPImage& pic = *s.getImageAt(1);
    EXPECT_EQ(first, Bytes(bg.GetBytes().data, bg.GetBytes().data + bg.GetBytes().size));
    EXPECT_EQ(5760, bg.GetRect().right);
    EXPECT_LT(bg.GetZIndex(), pic.GetZIndex());
    EXPECT_EQ(second, Bytes(pic.GetBytes().data, pic.GetBytes().data + pic.GetBytes().size));
    EXPECT_EQ(L"png", pic.GetExtension());
    EXPECT_EQ(20, pic.GetRect().left);
    EXPECT_EQ(10, pic.GetRect().top);
    EXPECT_DOUBLE_EQ(0.5, pic.GetCropTop());
}

// A shape with a negative left edge is placed at 0; its other edges stay.
TEST(PowerPointReaderTest, PlacementClampsNegativeEdges) {
    const Bytes body = textShape(2, clientText({textHeader(4), textChars(L"x")}), Bytes(), 30, -40, 200, 90);
    Read r(simpleDeck({{drawing({body}), Bytes(), 0}}));
    ASSERT_TRUE(r.deck) << r.message;
    const intermediate::common::PPRect rect = r.box(0, 0).GetRect();
    EXPECT_EQ(0, rect.left);
    EXPECT_EQ(30, rect.top);
    EXPECT_EQ(200, rect.right);
    EXPECT_EQ(90, rect.bottom);
}

// The master's own shapes show on slides that follow it; its placeholders
// and its slide-number field do not.
TEST(PowerPointReaderTest, MasterShapesShowBelowTheSlide) {
    const Bytes master = drawing({textBox(2, L"logo text"), textBox(3, L"*"),
                                  textBox(4, L"Click to edit", 0, Bytes(), clientData({placeholder(1)}))});
    for (unsigned flags : {0u, 1u}) {
        Read r(simpleDeck({{drawing({textBox(2, L"own")}), Bytes(), flags}}, Bytes(), Bytes(), master));
        ASSERT_TRUE(r.deck) << r.message;
        const intermediate::common::ISlide& s = *r.deck->getContent().getSlideAt(0);
        EXPECT_EQ(flags ? L"logo text\rown\r" : L"own\r", testsupport::SlideText(s));
        if (flags) {
            EXPECT_LT(s.getTextBoxAt(0)->GetZIndex(), s.getTextBoxAt(1)->GetZIndex());
        }
    }
}

// A placeholder draws the fill and line its own booleans turn on, else
// those of its master's placeholder of the kind, else none: a boolean
// counts only where its "use" bit is set.
TEST(PowerPointReaderTest, PlaceholdersDrawOnlyTheFillsTheyAreGiven) {
    const std::uint32_t kNoFill = 0x110000, kFill = 0x110010, kNoLine = 0x90000, kLine = 0x90008, kUnset = 0x10000;
    auto shape = [](std::uint32_t id, unsigned shapeType, unsigned ph, std::initializer_list<std::pair<unsigned, std::uint32_t>> props) {
        return atom(0xF004, cat({shapeAtom(shapeType, id, 0xA00), properties(props), anchor(10, 10, 300, 200),
                                 clientData({placeholder(ph)}), clientText({textHeader(4), textChars(L"x")})}),
                    0, 0xF);
    };
    // The master: a bare title, a body filled with red and outlined in blue.
    const Bytes master = drawing({shape(2, 1, 1, {{447, kNoFill}, {511, kNoLine}}),
                                  shape(3, 1, 2, {{385, 0x0000FF}, {447, kFill}, {448, 0xFF0000}, {511, kLine}})});
    struct Case {
        const char* what;
        unsigned ph;
        std::vector<std::pair<unsigned, std::uint32_t>> props;
        int fill, line;  // 0xRRGGBB, -1 none
    } cases[] = {
        {"title, nothing of its own", 13, {{447, kUnset}, {511, kUnset}}, -1, -1},
        {"title turning fill and line on", 13, {{385, 0x00FF00}, {447, kFill}, {448, 0x000000}, {511, kLine}}, 0x00FF00, 0x000000},
        {"body, nothing of its own", 14, {}, 0xFF0000, 0x0000FF},
        {"body turning both off", 14, {{447, kNoFill}, {511, kNoLine}}, -1, -1},
        {"object takes the body's", 19, {{447, kUnset}}, 0xFF0000, 0x0000FF},
        {"a kind the master has none of", 10, {}, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes props;
        for (const auto& p : c.props) props = cat({props, u16s({p.first}), u32s({p.second})});
        const Bytes slideShape = atom(0xF004, cat({shapeAtom(1, 5, 0xA00), atom(0xF00B, props, static_cast<unsigned>(c.props.size()), 3),
                                                   anchor(10, 10, 300, 200), clientData({placeholder(c.ph)}),
                                                   clientText({textHeader(4), textChars(L"text")})}),
                                      0, 0xF);
        Read r(simpleDeck({{drawing({slideShape}), Bytes(), 0}}, Bytes(), Bytes(), master));
        ASSERT_TRUE(r.deck) << r.message;
        const intermediate::common::PPShapeStyle st = r.box(0, 0).GetShapeStyle();
        EXPECT_EQ(c.fill, st.fillColor);
        EXPECT_EQ(c.line, st.lineColor);
        ASSERT_TRUE(st.look);
        EXPECT_EQ(c.fill >= 0, st.look->fill.visible());
        if (c.fill >= 0) {
            EXPECT_EQ(static_cast<unsigned>(c.fill), st.look->fill.color);
        }
        EXPECT_EQ(c.line >= 0, st.look->line.visible);
        if (c.line >= 0) {
            EXPECT_EQ(static_cast<unsigned>(c.line), st.look->line.color);
        }
    }
    // A shape that is no placeholder keeps the format's defaults: filled
    // with the scheme's fill colour and outlined.
    Read r(simpleDeck({{drawing({atom(0xF004, cat({shapeAtom(1, 5, 0xA00), anchor(10, 10, 300, 200)}), 0, 0xF)}), Bytes(), 0}},
                      Bytes(), Bytes(), master));
    ASSERT_TRUE(r.deck) << r.message;
    EXPECT_NE(-1, r.box(0, 0).GetShapeStyle().fillColor);
    EXPECT_NE(-1, r.box(0, 0).GetShapeStyle().lineColor);
}

// A placeholder's text frame (anchor, wrapping) is its own, else its master
// placeholder's: a title centred by its master is centred on the slide.
TEST(PowerPointReaderTest, PlaceholdersTakeTheirMastersTextFrame) {
    auto shape = [](std::uint32_t id, unsigned ph, std::initializer_list<std::pair<unsigned, std::uint32_t>> props) {
        return atom(0xF004, cat({shapeAtom(1, id, 0xA00), properties(props), anchor(10, 10, 300, 200), clientData({placeholder(ph)}),
                                 clientText({textHeader(4), textChars(L"x")})}),
                    0, 0xF);
    };
    const Bytes master = drawing({shape(2, 1, {{135, 1}, {133, 2}}), shape(3, 2, {{135, 2}})});
    struct Case {
        const char* what;
        unsigned ph;
        std::vector<std::pair<unsigned, std::uint32_t>> props;
        int anchor;
        bool noWrap;
    } cases[] = {
        {"title from its master", 13, {}, intermediate::common::eAnchorMiddle, true},
        {"title of its own", 13, {{135, 0}, {133, 0}}, intermediate::common::eAnchorTop, false},
        {"body from its master", 14, {}, intermediate::common::eAnchorBottom, false},
        {"a kind the master has none of", 10, {}, intermediate::common::eAnchorTop, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes props;
        for (const auto& p : c.props) props = cat({props, u16s({p.first}), u32s({p.second})});
        const Bytes slideShape = atom(0xF004, cat({shapeAtom(1, 5, 0xA00), atom(0xF00B, props, static_cast<unsigned>(c.props.size()), 3),
                                                   anchor(10, 10, 300, 200), clientData({placeholder(c.ph)}),
                                                   clientText({textHeader(4), textChars(L"text")})}),
                                      0, 0xF);
        Read r(simpleDeck({{drawing({slideShape}), Bytes(), 0}}, Bytes(), Bytes(), master));
        ASSERT_TRUE(r.deck) << r.message;
        const intermediate::common::PPShapeStyle st = r.box(0, 0).GetShapeStyle();
        EXPECT_EQ(c.anchor, st.verticalAnchor);
        EXPECT_EQ(c.noWrap, st.noWrap);
    }
}

// Wrapping "none" (2) keeps a box's lines whole; square wrapping (0) and
// no property wrap.
TEST(PowerPointReaderTest, BoxesThatDoNotWrapSaySo) {
    struct Case {
        std::vector<std::pair<unsigned, std::uint32_t>> props;
        bool noWrap;
    } cases[] = {{{{133, 2}}, true}, {{{133, 0}}, false}, {{}, false}};
    for (const Case& c : cases) {
        Bytes props;
        for (const auto& p : c.props) props = cat({props, u16s({p.first}), u32s({p.second})});
        const Bytes shape = atom(0xF004, cat({shapeAtom(202, 5, 0xA00), atom(0xF00B, props, static_cast<unsigned>(c.props.size()), 3),
                                              anchor(10, 10, 300, 200), clientText({textHeader(4), textChars(L"a line")})}),
                                 0, 0xF);
        Read r(simpleDeck({{drawing({shape}), Bytes(), 0}}));
        ASSERT_TRUE(r.deck) << r.message;
        EXPECT_EQ(c.noWrap, r.box(0, 0).GetShapeStyle().noWrap);
    }
}

// Objects of other programs show what their own data holds: an office
// suite's OpenDocument chart, a 2007 workbook's chart or cells; an Excel
// chart object without a chart keeps its picture.
TEST(PowerPointReaderTest, EmbeddedObjectsOfEveryKindShowTheirData) {
    const std::vector<std::vector<std::string>> rows = {{"", "North", "South"}, {"Q1", "12", "9"}, {"Q2", "15", "11"}};
    testsupport::XlsxBuilder cells;
    cells.sheet("<sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>MFL</t></is></c><c r=\"B1\"><v>7</v></c></row>"
                "<row r=\"2\"><c r=\"B2\" t=\"inlineStr\"><is><t>A</t></is></c></row></sheetData>");
    auto storage = [](const wchar_t* stream, const Bytes& bytes) {
        testsupport::CfbBuilder cfb;
        cfb.addStream(L"\x01" L"CompObj", Bytes(20, 0));
        cfb.addStream(stream, bytes);
        return cfb.build();
    };
    struct Case {
        const char* name;
        Bytes storage;
        unsigned subType;
        bool chart;
        std::wstring cells;  // the table's text, cell by cell
    } cases[] = {
        {"odf chart", storage(L"package_stream", testsupport::OdfChartPackage("chart:bar", "Sales", rows)), 0, true, L""},
        {"2007 cells", storage(L"Package", cells.build()), 3, false, L"MFL\r7\r\rA\r"},
        {"2007 chart object", storage(L"Package", cells.build()), 14, false, L""},
        {"not a package", storage(L"Package", Bytes(64, 'x')), 3, false, L""},
        {"odf that is no chart", storage(L"package_stream", Bytes(64, 'x')), 0, false, L""},
    };
    const Bytes frame = atom(0xF004, cat({shapeAtom(75, 2, 0xA10), anchor(10, 10, 300, 200),
                                          clientData({atom(3009, u32s({1}))})}),
                             0, 0xF);
    for (const Case& c : cases) {
        const Bytes exObjList = box(1033, {atom(1034, u32s({1})),
                                           box(4044, {atom(4045, Bytes(12, 0)), atom(4035, u32s({1, 0, 1, c.subType, 6, 0}))})});
        std::map<std::uint32_t, Bytes> objects;
        objects[6] = atom(4113, c.storage, 0);
        Read r(simpleDeck({{drawing({frame}), Bytes(), 0}}, Bytes(), exObjList, Bytes(), Bytes(), objects));
        ASSERT_TRUE(r.deck) << c.name << ": " << r.message;
        const intermediate::common::ISlide& s = *r.deck->getContent().getSlideAt(0);
        ASSERT_EQ(c.chart ? 1u : 0u, s.getChartsCount()) << c.name;
        if (c.chart) {
            EXPECT_EQ(L"Sales", s.getChartAt(0)->chart->title) << c.name;
            EXPECT_EQ(10, s.getChartAt(0)->rect.left) << c.name;
        }
        ASSERT_EQ(c.cells.empty() ? 0u : 1u, s.getTableCount()) << c.name;
        if (!c.cells.empty()) {
            EXPECT_EQ(c.cells, testsupport::SlideText(s)) << c.name;
        }
    }
}

// A Microsoft Graph object keeps the picture its program drew, which
// carries the graph's data; without a picture the chart is drawn.
TEST(PowerPointReaderTest, GraphObjectsKeepTheirPictureAndGiveTheirData) {
    testsupport::Graph graph;
    graph.label(0, 1, "North").label(1, 0, "1990").number(1, 1, 12).plotBy(false).series(1, L"North").bars();
    const std::string stream = graph.stream();
    testsupport::CfbBuilder cfb;
    cfb.addStream(L"\x01" L"CompObj", Bytes(20, 0));
    cfb.addStream(L"Workbook", Bytes(stream.begin(), stream.end()));
    std::map<std::uint32_t, Bytes> objects;
    objects[6] = atom(4113, cfb.build(), 0);
    const Bytes exObjList = box(1033, {atom(1034, u32s({1})),
                                       box(4044, {atom(4045, Bytes(12, 0)), atom(4035, u32s({1, 0, 1, 4, 6, 0}))})});
    const Bytes png = {0x89, 'P', 'N', 'G', 1, 2, 3};
    const Bytes group = pictureStore({{0, static_cast<std::uint32_t>(png.size() + 17)}});
    for (bool withPicture : {true, false}) {
        SCOPED_TRACE(withPicture);
        const Bytes frame = atom(0xF004, cat({shapeAtom(75, 2, 0xA10), withPicture ? properties({{260, 1}}) : Bytes(),
                                              anchor(10, 10, 300, 200), clientData({atom(3009, u32s({1}))})}),
                                 0, 0xF);
        Read r(simpleDeck({{drawing({frame}), Bytes(), 0}}, Bytes(), exObjList, Bytes(), group, objects, pngBlip(png)));
        ASSERT_TRUE(r.deck) << r.message;
        const intermediate::common::ISlide& s = *r.deck->getContent().getSlideAt(0);
        ASSERT_EQ(withPicture ? 1u : 0u, s.getImageCount());
        ASSERT_EQ(withPicture ? 0u : 1u, s.getChartsCount());
        const std::shared_ptr<CHART_INFO> chart = withPicture ? s.getImageAt(0)->GetChart() : s.getChartAt(0)->chart;
        ASSERT_TRUE(chart);
        ASSERT_EQ(1u, chart->series.size());
        EXPECT_EQ(L"North", chart->series[0].name);
        EXPECT_EQ(std::vector<std::wstring>{L"1990"}, chart->categories);
        EXPECT_EQ(std::vector<float>{12}, chart->series[0].values);
    }
}

// An embedded Word document shows its picture, which carries the
// document's text for readers who cannot see it.
TEST(PowerPointReaderTest, EmbeddedDocumentsKeepTheirPictureAndGiveTheirText) {
    testsupport::DocBuilder doc;
    doc.paragraph(L"First <line>").paragraph(L"second");
    std::map<std::uint32_t, Bytes> objects;
    objects[6] = atom(4113, doc.build(), 0);
    const Bytes exObjList = box(1033, {atom(1034, u32s({1})),
                                       box(4044, {atom(4045, Bytes(12, 0)), atom(4035, u32s({1, 0, 1, 0, 6, 0}))})});
    const Bytes png = {0x89, 'P', 'N', 'G', 1, 2, 3};
    const Bytes group = pictureStore({{0, static_cast<std::uint32_t>(png.size() + 17)}});
    const Bytes frame = atom(0xF004, cat({shapeAtom(75, 2, 0xA10), properties({{260, 1}}), anchor(10, 10, 300, 200),
                                          clientData({atom(3009, u32s({1}))})}),
                             0, 0xF);
    Read r(simpleDeck({{drawing({frame}), Bytes(), 0}}, Bytes(), exObjList, Bytes(), group, objects, pngBlip(png)));
    ASSERT_TRUE(r.deck) << r.message;
    const intermediate::common::ISlide& s = *r.deck->getContent().getSlideAt(0);
    ASSERT_EQ(1u, s.getImageCount());
    EXPECT_EQ(L"First <line>\nsecond", s.getImageAt(0)->GetText());
}

// Fields of a text show the slide number, the date typed in or the date of
// the conversion in the deck's format; the master's footer placeholders show
// what the slides' footer settings ask for.
TEST(PowerPointReaderTest, FieldsAndFootersShowTheirValues) {
    const char* zone = std::getenv("TZ");
    const std::string saved = zone ? zone : "";
    setenv("TZ", "UTC", 1);
    tzset();
    const std::time_t now = 1797111325;  // 2026-12-12 21:35:25
    auto field = [](unsigned type, std::uint32_t position, const Bytes& more = Bytes()) {
        return atom(type, cat({u32s({position}), more}));
    };
    auto footerBox = [&field](std::uint32_t id, unsigned kind, unsigned fieldType, int left) {
        return textShape(id, clientText({textHeader(4), textChars(L"*"), field(fieldType, 0)}),
                         clientData({placeholder(kind)}), 400, left, left + 100, 430);
    };
    struct Case {
        unsigned flags, format;
        std::wstring userDate;
        std::wstring text;
    } cases[] = {
        // has date | today, format 0: the short date; then the footer, the number, the master's own boxes
        {0x2B, 0, L"", L"12/12/26\rfoot\r1\rPage 1 of 12/12/26 (9:35 PM)\r"},
        {0x2B, 12, L"", L"9:35:25 PM\rfoot\r1\rPage 1 of 9:35:25 PM (9:35 PM)\r"},
        {0x23, 2, L"", L"12 December 2026\rfoot\rPage 1 of 12 December 2026 (9:35 PM)\r"},
        {0x25, 0, L"fixed day", L"fixed day\rfoot\rPage 1 of fixed day (9:35 PM)\r"},
        {0x25, 0, L"", L"foot\rPage 1 of  (9:35 PM)\r"},  // a typed date left empty
        // no date asked for: the placeholder stays empty, a field still shows one
        {0x02, 0, L"", L"Page 1 of 12/12/26 (9:35 PM)\r"},
    };
    for (const Case& c : cases) {
        const Bytes master = drawing({footerBox(2, 7, 4088, 0), footerBox(3, 9, 4090, 100), footerBox(4, 8, 4056, 200),
                                      textShape(5, clientText({textHeader(4), textChars(L"Page * of * (*)"),
                                                               field(4056, 5), field(4088, 10),
                                                               field(4087, 13, Bytes{11})}))});
        const Bytes footers = box(4057, {atom(4058, u16s({c.format, c.flags})),
                                         c.userDate.empty() ? Bytes() : cstring(c.userDate, 0), cstring(L"foot", 2)}, 3);
        CCompoundStorage storage;
        ASSERT_TRUE(storage.OpenStorage(simpleDeck({{Bytes(), Bytes(), 1}}, Bytes(), Bytes(), master, footers)));
        common::clearError();
        const reader::PowerPoint::PowerPointReader reader(&storage);
        ASSERT_FALSE(common::errorPending()) << g_my_ex.message();
        const auto deck = reader::PowerPoint::BuildPresentation(reader, now);
        ASSERT_EQ(1u, deck->getContent().getSlidesCount());
        EXPECT_EQ(c.text, testsupport::SlideText(*deck->getContent().getSlideAt(0))) << c.flags << " " << c.format;
    }
    if (zone) setenv("TZ", saved.c_str(), 1);
    else unsetenv("TZ");
    tzset();
}

// Numbering the master defines for a text type and level numbers the
// bulleted paragraphs of placeholders that say nothing of their own; a
// shape's own extended format still wins.
TEST(PowerPointReaderTest, NumberingFromTheMasterReachesPlaceholders) {
    // Body text, level 1 numbered in capitals from 3; level 2 plain bullets.
    const Bytes levels = cat({u16s({2}), u32s({0x3000000}), u16s({1}), u16s({1, 3}), u32s({0}),
                              u32s({0x2000000}), u16s({0}), u32s({0})});
    const Bytes masterTags = box(5000, {box(5002, {cstring(L"___PPT9", 0), box(5003, {atom(4013, levels, 1)})})});
    const Bytes notNumbered = box(5000, {box(5002, {cstring(L"___PPT9", 0),
                                                    box(5003, {atom(4012, cat({u32s({0x2000000}), u16s({0}), u32s({0, 0})}))})})});
    PF bullet;
    bullet.mask = 0x1;
    bullet.bulletFlags = 1;
    const std::wstring text = L"first\rsecond\rinner";
    for (bool own : {false, true}) {
        const Bytes body = textShape(2, clientText({textHeader(1), textChars(text),
                                                    styleTextProp({{6, 0, bullet}, {7, 0, bullet}, {6, 1, bullet}}, {{19, CF()}})}),
                                     clientData(own ? std::initializer_list<Bytes>{placeholder(14), notNumbered}
                                                    : std::initializer_list<Bytes>{placeholder(14)}));
        Deck d;
        std::map<std::uint32_t, std::uint32_t> dir;
        dir[1] = d.object(box(1016, {slideAtom(0, 0), masterTags}));
        dir[3] = d.object(box(1006, {slideAtom(0x80000000u, 0), drawing({body})}));
        dir[2] = d.object(box(1000, {documentAtom(), box(4080, {slidePersist(1, 0x80000000u)}, 1),
                                     box(4080, {slidePersist(3, 256)}, 0)}));
        Read r(Deck::compound(Deck::currentUser(d.edit(dir, 2, 0)), d.stream));
        ASSERT_TRUE(r.deck) << r.message;
        const IPPTextBox& b = r.box(0, 0);
        std::vector<int> types, starts, schemes;
        for (unsigned i = 0; i < b.GetTextObjCount(); ++i)
            if (b.GetTextObjAt(i)->GetType() == intermediate::common::PP_LIST_ITEM) {
                types.push_back(b.GetTextObjAt(i)->GetStyle()->listType);
                starts.push_back(b.GetTextObjAt(i)->GetStyle()->numberStart);
                schemes.push_back(b.GetTextObjAt(i)->GetStyle()->numberScheme);
            }
        using namespace intermediate::common;
        if (own) {
            EXPECT_EQ((std::vector<int>{eListBullet, eListBullet, eListBullet}), types);
            continue;
        }
        EXPECT_EQ((std::vector<int>{eListNumbered, eListNumbered, eListBullet}), types);
        EXPECT_EQ(3, starts[0]);
        EXPECT_EQ(eNumAlphaUcPeriod, schemes[0]);
        EXPECT_TRUE(b.IsBulletNumeric(0));
        EXPECT_FALSE(b.IsBulletNumeric(2));
    }
}

}  // namespace
