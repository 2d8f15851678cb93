#include "Reader/Word/97_2003/Formatting.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using reader::word97_2003::Formatting;
using reader::word97_2003::RowDefinition;
using intermediate::odf::TextCharacterProperties;
using intermediate::odf::TextParagraphProperties;
typedef std::vector<unsigned char> Bytes;

// A sprm with its operand bytes, little-endian.
Bytes Sprm(std::uint16_t id, const Bytes& operand) {
    Bytes b;
    b.reserve(operand.size() + 2);
    b.push_back(static_cast<unsigned char>(id & 0xFF));
    b.push_back(static_cast<unsigned char>(id >> 8));
    for (unsigned char c : operand) b.push_back(c);
    return b;
}
Bytes operator+(Bytes a, const Bytes& b) {
    for (unsigned char c : b) a.push_back(c);
    return a;
}

const Formatting& Plain() {
    static const Formatting f(Bytes(), 0, 0, 0, 0, 0, 0, 0, 0);
    return f;
}

// One row per sprm family: the bytes, and what the run must then show.
// Each row ends with bold on, so a sprm whose operand is misread (taken
// as shorter or longer than its size code says) loses that bold.
TEST(WordFormattingTest, CharacterSprmsByFamily) {
    const Bytes bold = Sprm(0x0835, {1});
    struct Case {
        const char* what;
        Bytes sprms;
        std::function<bool(const TextCharacterProperties&)> shows;
    } cases[] = {
        {"toggle on", Sprm(0x0836, {1}), [](const TextCharacterProperties& p) { return p.italic == 1; }},
        {"toggle off", Sprm(0x0836, {0}), [](const TextCharacterProperties& p) { return p.italic == 2; }},
        {"toggle 0x81 flips what the style gives (nothing)", Sprm(0x0837, {0x81}),
         [](const TextCharacterProperties& p) { return p.strike == 1; }},
        {"toggle 0x80 takes what the style gives (nothing)", Sprm(0x083B, {0x80}),
         [](const TextCharacterProperties& p) { return p.caps == 2; }},
        {"double strike", Sprm(0x2A53, {1}), [](const TextCharacterProperties& p) { return p.strike == 1; }},
        {"hidden", Sprm(0x083C, {1}), [](const TextCharacterProperties& p) { return p.vanish == 1; }},
        {"small caps", Sprm(0x083A, {1}), [](const TextCharacterProperties& p) { return p.smallCaps == 1 && p.caps == 0; }},
        {"caps", Sprm(0x083B, {1}), [](const TextCharacterProperties& p) { return p.caps == 1 && p.smallCaps == 0; }},
        {"tracked deletion hides", Sprm(0x0800, {1}), [](const TextCharacterProperties& p) { return p.vanish == 1; }},
        {"tracked deletion off", Sprm(0x0800, {0}), [](const TextCharacterProperties& p) { return p.vanish == 0; }},
        {"underline kind", Sprm(0x2A3E, {3}), [](const TextCharacterProperties& p) { return p.underline == 1; }},
        {"no underline", Sprm(0x2A3E, {0}), [](const TextCharacterProperties& p) { return p.underline == 2; }},
        {"size in half points", Sprm(0x4A43, {28, 0}), [](const TextCharacterProperties& p) { return p.fontSize == 14; }},
        {"colour index", Sprm(0x2A42, {6}), [](const TextCharacterProperties& p) { return p.fontColor == 0xFF0000; }},
        {"colour reference (BGR)", Sprm(0x6870, {0x00, 0x00, 0xFF, 0x00}),
         [](const TextCharacterProperties& p) { return p.fontColor == 0x0000FF; }},
        // Automatic (black on white) overrides what the style says.
        {"automatic colour", Sprm(0x6870, {0, 0, 0, 0xFF}), [](const TextCharacterProperties& p) { return p.fontColor == 0; }},
        {"automatic colour index", Sprm(0x2A42, {0}), [](const TextCharacterProperties& p) { return p.fontColor == 0; }},
        {"superscript", Sprm(0x2A48, {1}), [](const TextCharacterProperties& p) { return p.script == 1; }},
        {"subscript", Sprm(0x2A48, {2}), [](const TextCharacterProperties& p) { return p.script == 2; }},
        {"highlight", Sprm(0x2A0C, {7}), [](const TextCharacterProperties& p) { return p.highlight == 0xFFFF00; }},
        // Unknown sprms of every size code are stepped over by that size.
        {"unknown, 1 byte", Sprm(0x28FF, {0x35}), [](const TextCharacterProperties&) { return true; }},
        {"unknown, 2 bytes", Sprm(0x48FF, {0x35, 0x08}), [](const TextCharacterProperties&) { return true; }},
        {"unknown, 4 bytes", Sprm(0x68FF, {0x35, 0x08, 0x01, 0x00}), [](const TextCharacterProperties&) { return true; }},
        {"unknown, 2 bytes (code 4)", Sprm(0x88FF, {0x35, 0x08}), [](const TextCharacterProperties&) { return true; }},
        {"unknown, 2 bytes (code 5)", Sprm(0xA8FF, {0x35, 0x08}), [](const TextCharacterProperties&) { return true; }},
        {"unknown, own length", Sprm(0xC8FF, {3, 0x35, 0x08, 0x01}), [](const TextCharacterProperties&) { return true; }},
        {"unknown, 3 bytes", Sprm(0xE8FF, {0x35, 0x08, 0x01}), [](const TextCharacterProperties&) { return true; }},
    };
    for (const Case& c : cases) {
        const Bytes sprms = c.sprms + bold;
        const TextCharacterProperties p = Plain().character(sprms.data(), sprms.size(), L"");
        EXPECT_TRUE(c.shows(p)) << c.what;
        EXPECT_EQ(1, p.bold) << c.what << ": the sprm after it was misread";
    }
}

TEST(WordFormattingTest, ParagraphSprmsByFamily) {
    const Bytes keep = Sprm(0x2406, {1});
    struct Case {
        const char* what;
        Bytes sprms;
        std::function<bool(const TextParagraphProperties&)> shows;
    } cases[] = {
        {"alignment", Sprm(0x2403, {1}), [](const TextParagraphProperties& p) { return p.alignment == 1; }},
        {"alignment (logical)", Sprm(0x2461, {2}), [](const TextParagraphProperties& p) { return p.alignment == 2; }},
        {"alignment out of range", Sprm(0x2461, {40}), [](const TextParagraphProperties& p) { return p.alignment == 10; }},
        {"left indent", Sprm(0x840F, {0xD0, 0x02}), [](const TextParagraphProperties& p) { return p.indentLeft == 720; }},
        {"left indent (logical)", Sprm(0x845E, {0x68, 0x01}), [](const TextParagraphProperties& p) { return p.indentLeft == 360; }},
        {"right indent", Sprm(0x840E, {0xD0, 0x02}), [](const TextParagraphProperties& p) { return p.indentRight == 720; }},
        // Indents may be negative: the text stands out into the margin.
        {"negative left indent", Sprm(0x840F, {0x98, 0xFE}), [](const TextParagraphProperties& p) { return p.indentLeft == -360; }},
        {"negative right indent", Sprm(0x845D, {0xFF, 0xFF}), [](const TextParagraphProperties& p) { return p.indentRight == -1; }},
        {"no indent sprm leaves indents not set", Sprm(0x2461, {0}),
         [](const TextParagraphProperties& p) {
             return p.indentLeft == intermediate::common::kIndentNotSet && p.indentHanging == intermediate::common::kIndentNotSet;
         }},
        {"hanging first line", Sprm(0x8411, {0x98, 0xFE}),
         [](const TextParagraphProperties& p) { return p.indentHanging == 360 && p.indentFirstLine == 0; }},
        {"indented first line", Sprm(0x8460, {0x68, 0x01}),
         [](const TextParagraphProperties& p) { return p.indentFirstLine == 360 && p.indentHanging == 0; }},
        {"space before", Sprm(0xA413, {0xF0, 0x00}), [](const TextParagraphProperties& p) { return p.spacingBefore == 240; }},
        {"space after", Sprm(0xA414, {0x78, 0x00}), [](const TextParagraphProperties& p) { return p.spacingAfter == 120; }},
        {"line spacing", Sprm(0x6412, {0x68, 0x01, 0x01, 0x00}),
         [](const TextParagraphProperties& p) { return p.lineSpacing == 360 && p.lineRule == 0; }},
        {"line exactly 12pt", Sprm(0x6412, {0x10, 0xFF, 0x00, 0x00}),
         [](const TextParagraphProperties& p) { return p.lineSpacing == 240 && p.lineRule == 1; }},
        {"line at least 14pt", Sprm(0x6412, {0x18, 0x01, 0x00, 0x00}),
         [](const TextParagraphProperties& p) { return p.lineSpacing == 280 && p.lineRule == 2; }},
        // Tabs: one deleted at 1 inch, two added: right with dots at 6.5
        // inches, a bar (not a stop) at 3 inches.
        {"tab changes", Sprm(0xC60D, {10, 1, 0xA0, 0x05, 2, 0x90, 0x24, 0xE0, 0x10, 0x0A, 0x04}),
         [](const TextParagraphProperties& p) {
             return p.tabs.size() == 2 && p.tabs[0].position == 1440 && p.tabs[0].align == 4 &&
                    p.tabs[1].position == 9360 && p.tabs[1].align == 2 && p.tabs[1].leader == 1;
         }},
        {"contextual spacing", Sprm(0x246D, {1}), [](const TextParagraphProperties& p) { return p.contextual == 1; }},
        {"list level", Sprm(0x260A, {2}), [](const TextParagraphProperties& p) { return p.numberingLevel == 2; }},
        {"list level out of range", Sprm(0x260A, {12}), [](const TextParagraphProperties& p) { return p.numberingLevel == 0; }},
        {"no list", Sprm(0x460B, {0, 0}), [](const TextParagraphProperties& p) { return p.numberingId == 0; }},
        {"list override that does not exist", Sprm(0x460B, {5, 0}),
         [](const TextParagraphProperties& p) { return p.numberingId == 0; }},
        {"outline level", Sprm(0x2640, {1}), [](const TextParagraphProperties& p) { return p.outlineLevel == 1; }},
        {"shading (80)", Sprm(0x442D, {0xE0, 0x00}),  // back colour index 7 (yellow) in bits 5-9
         [](const TextParagraphProperties& p) { return p.bgColor == 0xFFFF00; }},
        {"shading", Sprm(0xC64D, {10, 0, 0, 0, 0, 0x00, 0x80, 0x00, 0x00, 0, 0}),
         [](const TextParagraphProperties& p) { return p.bgColor == 0x008000; }},
        {"shading too short", Sprm(0xC64D, {2, 0, 0}), [](const TextParagraphProperties& p) { return p.bgColor == -1; }},
        {"unknown with own length", Sprm(0xC6FF, {2, 0x06, 0x24}), [](const TextParagraphProperties&) { return true; }},
        {"tab changes", Sprm(0xC615, {4, 1, 0x10, 0x00, 0}), [](const TextParagraphProperties&) { return true; }},
    };
    for (const Case& c : cases) {
        const Bytes papx = Bytes{0, 0} + c.sprms + keep;
        const TextParagraphProperties p = Plain().paragraph(papx.data(), papx.size());
        EXPECT_TRUE(c.shows(p)) << c.what;
        EXPECT_EQ(1, p.keepNext) << c.what << ": the sprm after it was misread";
    }
}

// A sprm cut short by the end of its list is not read, and nothing after
// the end is.
TEST(WordFormattingTest, SprmsCutShortAreNotRead) {
    const Bytes cases[] = {
        Sprm(0x4A43, {28}),          // two-byte operand, one byte left
        Sprm(0x6870, {0, 0, 0xFF}),  // four-byte operand, three left
        Sprm(0xC64D, {10, 0, 0}),    // claims ten bytes, two left
        Bytes{0x35},                 // half a sprm id
    };
    for (const Bytes& sprms : cases) {
        const TextCharacterProperties p = Plain().character(sprms.data(), sprms.size(), L"");
        EXPECT_EQ(0, p.fontSize);
        EXPECT_EQ(-1, p.fontColor);
    }
}

TEST(WordFormattingTest, TableSprms) {
    // Two cells from 0 to 1440 to 2880; the second merged into the first
    // and restarting a vertical merge.
    Bytes def = {0, 0, 2, 0x00, 0x00, 0xA0, 0x05, 0x40, 0x0B};
    Bytes tc1(20, 0), tc2(20, 0);
    tc1[0] = 0x01;         // first of a horizontal merge
    tc2[0] = 0x02 | 0x40;  // merged, and restarts a vertical merge
    tc2[0] |= 0x80;        // vertical alignment 1 (centre) in bits 7-8
    def = def + tc1 + tc2;
    const std::size_t cb = def.size() - 1;  // counts the rest, plus one
    def[0] = static_cast<unsigned char>(cb & 0xFF);
    def[1] = static_cast<unsigned char>(cb >> 8);
    const Bytes papx = Bytes{0, 0} + Sprm(0x2416, {1}) + Sprm(0x2417, {1}) + Sprm(0xD608, def) +
                       Sprm(0x9407, {0x2C, 0xFE}) + Sprm(0x3404, {1}) +
                       Sprm(0xD612, {20, 0, 0, 0, 0, 0x00, 0x00, 0xFF, 0x00, 0, 0, 0, 0, 0, 0, 0x11, 0x22, 0x33, 0x00, 0, 0});
    const auto info = Formatting::Table(papx.data(), papx.size());
    EXPECT_TRUE(info.inTable);
    EXPECT_TRUE(info.rowEnd);
    EXPECT_EQ(1, info.depth);
    RowDefinition row;
    ASSERT_TRUE(Formatting::Row(papx.data(), papx.size(), row));
    ASSERT_EQ(2u, row.cells.size());
    EXPECT_EQ(0, row.cells[0].left);
    EXPECT_EQ(1440, row.cells[0].right);
    EXPECT_EQ(2880, row.cells[1].right);
    EXPECT_TRUE(row.cells[0].firstMerged);
    EXPECT_TRUE(row.cells[1].merged);
    EXPECT_TRUE(row.cells[1].vertRestart);
    EXPECT_EQ(1, row.cells[1].vAlign);
    EXPECT_EQ(-468, row.height);  // negative: exactly this high
    EXPECT_TRUE(row.header);
    EXPECT_EQ(0x0000FF, row.cells[0].shading);
    EXPECT_EQ(0x112233, row.cells[1].shading);  // red, green, blue bytes

    // A definition claiming more cells than its bytes hold keeps its edges
    // only as far as they go, and no cell reads past the sprm.
    Bytes cut = {0, 0, 200, 0x00, 0x00, 0xA0, 0x05};
    cut[0] = static_cast<unsigned char>(cut.size() - 1);
    const Bytes bad = Bytes{0, 0} + Sprm(0xD608, cut);
    RowDefinition none;
    Formatting::Row(bad.data(), bad.size(), none);
    for (const auto& cell : none.cells) EXPECT_LE(cell.right - cell.left, 0x7FFF);
}

}  // namespace

TEST(WordFormattingTest, SectionPage) {
    struct Case {
        const char* name;
        Bytes sprms;
        int width, height, top, right, bottom, left;
    };
    const Case cases[] = {
        // No properties: a US Letter page with the default margins.
        {"default", {}, 12240, 15840, 1440, 1800, 1440, 1800},
        {"a4 narrow", Sprm(0xB01F, {0x82, 0x2E}) + Sprm(0xB020, {0xC6, 0x41}) + Sprm(0xB021, {0xA0, 0x05}) +
                          Sprm(0xB022, {0xD0, 0x02}) + Sprm(0x9023, {0x68, 0x01}) + Sprm(0x9024, {0xB4, 0x00}),
         11906, 16838, 360, 720, 180, 1440},
        // A negative top margin only says the header may not push the text
        // down: the margin is its size.
        {"negative top", Sprm(0x9023, {0x30, 0xFD}), 12240, 15840, 720, 1800, 1440, 1800},
        // A sprm the page does not use is stepped over by its size.
        {"unknown first", Sprm(0x3009, {0x01}) + Sprm(0xB01F, {0x40, 0x38}), 14400, 15840, 1440, 1800, 1440, 1800},
        // Cut short: the width's operand is missing, nothing is misread.
        {"cut short", Sprm(0xB020, {0xC6, 0x41}) + Bytes{0x1F, 0xB0, 0x82}, 12240, 16838, 1440, 1800, 1440, 1800},
    };
    for (const Case& c : cases) {
        const auto page = Formatting::Section(c.sprms.data(), c.sprms.size());
        EXPECT_EQ(c.width, page.width) << c.name;
        EXPECT_EQ(c.height, page.height) << c.name;
        EXPECT_EQ(c.top, page.top) << c.name;
        EXPECT_EQ(c.right, page.right) << c.name;
        EXPECT_EQ(c.bottom, page.bottom) << c.name;
        EXPECT_EQ(c.left, page.left) << c.name;
    }
}
