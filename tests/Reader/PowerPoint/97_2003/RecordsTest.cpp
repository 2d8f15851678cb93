#include <gtest/gtest.h>

#include "Reader/PowerPoint/97_2003/Records.h"
#include "support/DeckBuilder.h"

namespace {

using namespace testsupport::ppt;
using namespace reader::PowerPoint;

// The body of a record the builder wrote.
Bytes bodyOf(const Bytes& record) { return Bytes(record.begin() + 8, record.end()); }

// Runs are read until they cover the text and its closing mark, and no
// further; what follows in the record is not taken for runs.
TEST(RecordsTest, StyleRunsCoverTheTextAndItsMark) {
    PF pf;
    pf.mask = 0x800;
    pf.align = 2;
    CF bold;
    bold.mask = 0x1 | 0x20000;
    bold.style = 1;
    bold.size = 18;
    struct Case {
        std::vector<PRun> paragraphs;
        std::vector<CRun> characters;
        std::size_t length;
        std::size_t paragraphsRead, charactersRead;
    } cases[] = {
        {{{11, 0, pf}}, {{11, bold}}, 10, 1, 1},                      // one run each: 10 + 1
        {{{5, 1, pf}, {6, 2, pf}}, {{4, CF()}, {7, bold}}, 10, 2, 2},  // two runs each
        {{{10, 0, pf}, {1, 0, pf}}, {{11, bold}, {5, bold}}, 10, 2, 1},  // a run past the mark is not read
        {{{20, 0, pf}}, {{20, bold}}, 10, 1, 1},                      // a run longer than the text
    };
    for (const Case& c : cases) {
        const Bytes body = bodyOf(styleTextProp(c.paragraphs, c.characters));
        const StyleTextProp p = ReadStyleTextProp(common::ByteReader(body), c.length);
        ASSERT_EQ(c.paragraphsRead, p.paragraphs.size());
        ASSERT_EQ(c.charactersRead, p.characters.size());
        EXPECT_EQ(c.paragraphs[0].level, p.paragraphs[0].level);
        EXPECT_EQ(2u, p.paragraphs[0].pf.align);
        EXPECT_EQ(c.characters.back().cf.size, p.characters.back().cf.size);
    }
    // Cut short: the runs read before the cut stand.
    const Bytes body = bodyOf(styleTextProp({{5, 0, pf}, {6, 0, pf}}, {{11, bold}}));
    const StyleTextProp cut = ReadStyleTextProp(common::ByteReader(body.data(), 20), 10);
    EXPECT_EQ(1u, cut.paragraphs.size());
    EXPECT_TRUE(cut.characters.empty());
}

// Formats read only the fields their masks name, in the format's order.
TEST(RecordsTest, FormatsReadTheFieldsTheirMasksName) {
    CF cf;
    cf.mask = 0x1 | 0x10000 | 0x20000 | 0x40000;
    cf.style = 0x1 | (3 << 10);
    cf.font = 2;
    cf.size = 24;
    cf.color = 0xFE0080FF;
    Bytes b = cf.bytes();
    b.push_back(0x55);  // what follows the format
    common::ByteReader r(b);
    TextCFException out;
    ReadCharacterFormat(r, out);
    EXPECT_EQ(1u, r.remaining());
    EXPECT_EQ(2u, out.font);
    EXPECT_EQ(24u, out.size);
    EXPECT_TRUE(out.color.isRgb());
    EXPECT_EQ(0xFF8000, out.color.rgb());
    EXPECT_EQ(3u, out.extensionIndex());

    PF pf;
    pf.mask = 0x1 | 0x80;
    pf.bulletFlags = 0;
    pf.bulletChar = 0x2022;
    const Bytes p = pf.bytes();
    common::ByteReader pr(p);
    TextPFException pout;
    ReadParagraphFormat(pr, pout);
    EXPECT_TRUE(pr.atEnd());
    // A character without the flag turns nothing on.
    ASSERT_TRUE(pout.bullet().has_value());
    EXPECT_FALSE(*pout.bullet());
    EXPECT_FALSE(TextPFException().bullet().has_value());
}

// A master style reads at most five levels; from text type 5 on, each level
// starts with its number.
TEST(RecordsTest, MasterStylesReadFiveLevels) {
    std::vector<std::pair<PF, CF>> levels;
    for (unsigned l = 0; l < 7; ++l) {
        CF cf;
        cf.mask = 0x20000;
        cf.size = 10 + l;
        levels.push_back({PF(), cf});
    }
    for (unsigned instance : {1u, 5u}) {
        for (unsigned declared : {2u, 5u, 7u}) {
            const std::vector<std::pair<PF, CF>> written(levels.begin(), levels.begin() + declared);
            const TextMasterStyle s = ReadTextMasterStyle(common::ByteReader(bodyOf(textMasterStyle(instance, declared, written))), instance);
            ASSERT_EQ(std::min(declared, 5u), s.levels.size());
            for (std::size_t l = 0; l < s.levels.size(); ++l) EXPECT_EQ(10 + l, s.levels[l].cf.size);
        }
    }
}

// Numbering entries: scheme and start only where their masks say.
TEST(RecordsTest, ExtendedFormatsGiveNumbering) {
    const Bytes entries = cat({u32s({0x2000000}), u16s({1}), u32s({0, 0}),                     // numbered, no scheme
                               u32s({0x3800000}), u16s({7, 1}), u16s({0, 4}), u32s({0x100000, 9}), u32s({0x3}), u16s({1, 2}),
                               u32s({0})});                                                   // cut short
    const std::vector<TextPFException9> list = ReadStyleTextProp9(common::ByteReader(entries));
    ASSERT_EQ(2u, list.size());
    EXPECT_TRUE(list[0].numbered());
    EXPECT_EQ(1, list[0].startNumber());
    EXPECT_TRUE(list[1].numbered());
    EXPECT_EQ(0u, list[1].scheme);
    EXPECT_EQ(4, list[1].startNumber());
}

}  // namespace
