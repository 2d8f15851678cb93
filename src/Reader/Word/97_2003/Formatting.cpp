/*
 * Reads the table stream's font table, style sheet and list tables, and turns Word property runs
 * (sprms) into the text model's character, paragraph, table and page properties. The constructor
 * reads fonts before styles and lists, since list bullets look up font names. resolveStyles() then
 * folds each style's base chain into one resolved set per style index, which applyCharacter's
 * character-style case and character() read back. fill() writes fonts, resolved styles and
 * numberings into a document, naming styles by their decimal index, the same strings paragraph()
 * stores and character() parses. Each table reader stops at a ShortRead and keeps what it had
 * read.
 */
#include "Reader/Word/97_2003/Formatting.h"

#include <algorithm>

#include "Common/ByteReader.h"
#include "Common/CodePage.h"
#include "Reader/Word/97_2003/Structures.h"

namespace reader {
namespace word97_2003 {

using common::ByteReader;
using intermediate::odf::TextCharacterProperties;
using intermediate::odf::TextParagraphProperties;
namespace tc = intermediate::common;

namespace {

// Starting index in character() when no paragraph style is given; it yields a null base whenever
// it is not below the resolved style count.
const unsigned kNoStyle = 0xFFF;
// Deeper chains than this are loops or damage.
const int kMaxStyleDepth = 32;

// Takes all count*2 bytes at once, then joins little-endian pairs: bytes 41 00 give L'A'.
std::wstring ReadWide(ByteReader& r, std::size_t count) {
    std::wstring out;
    const unsigned char* p = r.take(count * 2);
    out.reserve(count);
    for (std::size_t i = 0; i < count; ++i) out += static_cast<wchar_t>(p[2 * i] | (p[2 * i + 1] << 8));
    return out;
}

// A toggle operand: 0 off, 1 on, 0x80 as the style, 0x81 the opposite of the style.
std::uint8_t Toggle(std::uint8_t operand, std::uint8_t styleValue) {
    // Example: operand 0x81 with the style's bold on yields off; any operand besides the four
    // listed yields not set.
    const bool styleOn = styleValue == tc::eFlagOn;
    switch (operand) {
    case 0: return tc::eFlagOff;
    case 1: return tc::eFlagOn;
    case 0x80: return styleOn ? tc::eFlagOn : tc::eFlagOff;
    case 0x81: return styleOn ? tc::eFlagOff : tc::eFlagOn;
    default: return tc::eFlagNotSet;
    }
}

}  // namespace

Formatting::Formatting(const std::vector<unsigned char>& table, std::uint32_t fcStshf, std::uint32_t lcbStshf,
                       std::uint32_t fcFfn, std::uint32_t lcbFfn, std::uint32_t fcLst, std::uint32_t lcbLst,
                       std::uint32_t fcLfo, std::uint32_t lcbLfo) {
    // Fonts come first because readLists resolves bullet faces through fontName(); resolveStyles
    // needs every style read and m_defaultFont set.
    readFonts(table, fcFfn, lcbFfn);
    readStyles(table, fcStshf, lcbStshf);
    readLists(table, fcLst, lcbLst, fcLfo, lcbLfo);
    resolveStyles();
}

// After a 16-bit count and two skipped bytes, each entry is a size byte and that many bytes. An
// entry of 39 bytes or fewer still pushes an empty name and charset 0, so indexes stay aligned
// with the font numbers sprms use, and the two vectors always grow together, which fill() relies
// on.
void Formatting::readFonts(const std::vector<unsigned char>& table, std::uint32_t fc, std::uint32_t lcb) {
    if (fc >= table.size() || lcb < 4) return;
    ByteReader r(table.data() + fc, std::min<std::size_t>(lcb, table.size() - fc));
    try {
        const std::uint16_t count = r.u16();
        r.skip(2);
        for (unsigned i = 0; i < count; ++i) {
            const std::uint8_t size = r.u8();
            ByteReader ffn = r.sub(size);
            std::wstring name;
            unsigned charset = 0;
            if (size > 39) {
                ffn.skip(3);
                charset = ffn.u8();
                ffn.seek(39);
                // The name is 16-bit characters from offset 39 up to a zero or the entry's end.
                while (ffn.remaining() >= 2) {
                    const wchar_t c = static_cast<wchar_t>(ffn.u16());
                    if (c == 0) break;
                    name += c;
                }
            }
            m_fonts.push_back(std::move(name));
            m_fontCharsets.push_back(charset);
        }
    } catch (const common::ShortRead&) {
        // The fonts read so far stay.
    }
}

// A header of infoSize bytes comes first, then one entry per style index, each led by its own
// 16-bit size; reading stops at count entries or the end of the sheet.
void Formatting::readStyles(const std::vector<unsigned char>& table, std::uint32_t fc, std::uint32_t lcb) {
    if (fc >= table.size() || lcb < 2) return;
    ByteReader r(table.data() + fc, std::min<std::size_t>(lcb, table.size() - fc));
    try {
        const std::uint16_t infoSize = r.u16();
        ByteReader info = r.sub(infoSize);
        const std::uint16_t count = info.u16();
        const std::uint16_t baseSize = info.u16();
        // The face of text no style names (after four fields of names and counts).
        if (info.remaining() >= 10) {
            info.skip(8);
            m_defaultFont = info.u16();
        }
        for (unsigned istd = 0; istd < count && !r.atEnd(); ++istd) {
            Style style;
            const std::uint16_t size = r.u16();
            // An empty entry still takes a slot, marked absent, so m_styles stays indexed by style
            // number.
            if (size == 0) {
                m_styles.push_back(style);
                continue;
            }
            ByteReader std = r.sub(size);
            try {
                std.skip(2);
                const std::uint16_t kindAndBase = std.u16();
                // Low four bits are the kind, the rest the base: 0x0121 gives kind 1 and base
                // 0x12.
                style.kind = kindAndBase & 0xF;
                style.base = kindAndBase >> 4;
                const std::uint16_t upxAndNext = std.u16();
                const unsigned upxCount = upxAndNext & 0xF;
                style.next = upxAndNext >> 4;
                // The name starts at baseSize within the entry, so fields before it that this
                // reader does not use are stepped over.
                std.seek(baseSize);
                const std::uint16_t length = std.u16();
                style.name = ReadWide(std, length);
                std.skip(2);
                for (unsigned u = 0; u < upxCount; ++u) {
                    // Each property block starts on an even offset within the entry.
                    if (std.position() % 2) std.skip(1);
                    const std::uint16_t upxSize = std.u16();
                    ByteReader upx = std.sub(upxSize);
                    // Paragraph and table styles list paragraph properties
                    // (led by a style index) before character properties.
                    const bool paragraphUpx = (style.kind == tc::eStyleParagraph && u == 0) ||
                                              (style.kind == tc::eStyleTable && u == 1) ||
                                              style.kind == tc::eStyleNumbering;
                    const bool characterUpx = (style.kind == tc::eStyleParagraph && u == 1) ||
                                              (style.kind == tc::eStyleCharacter && u == 0) ||
                                              (style.kind == tc::eStyleTable && u == 2);
                    // Paragraph blocks drop their leading 2-byte style index; one under two bytes
                    // is ignored.
                    if (paragraphUpx && upx.size() >= 2) {
                        upx.skip(2);
                        style.papx.assign(upx.current(), upx.current() + upx.remaining());
                    } else if (characterUpx) {
                        style.chpx.assign(upx.current(), upx.current() + upx.remaining());
                    }
                }
            } catch (const common::ShortRead&) {
                // A style cut short keeps its name and what came before.
            }
            // Marked present even when cut short, so fill() still writes the style.
            style.present = true;
            m_styles.push_back(std::move(style));
        }
    } catch (const common::ShortRead&) {
    }
}

void Formatting::readLists(const std::vector<unsigned char>& table, std::uint32_t fcLst, std::uint32_t lcbLst,
                           std::uint32_t fcLfo, std::uint32_t lcbLfo) {
    if (fcLst < table.size() && lcbLst >= 2) {
        // Not limited to lcbLst, since the level records follow past the list table's own length.
        ByteReader r(table.data() + fcLst, table.size() - fcLst);
        try {
            // A negative count reads no lists. Each entry is an id, 22 skipped bytes, a flags byte
            // whose low bit marks a simple list, and one more byte.
            const std::int16_t count = r.i16();
            for (int i = 0; i < count; ++i) {
                List list;
                list.id = r.i32();
                r.skip(4 + 18);
                list.simple = (r.u8() & 1) != 0;
                r.skip(1);
                m_lists.push_back(std::move(list));
            }
            // The levels follow the list table, nine per list (one for a simple list).
            r.seek(lcbLst);
            for (List& list : m_lists) {
                const int levels = list.simple ? 1 : 9;
                for (int k = 0; k < levels; ++k) {
                    Level level;
                    level.start = r.i32();
                    level.format = r.u8();
                    level.justification = r.u8() & 3;
                    r.skip(9);
                    level.follow = r.u8();
                    r.skip(8);
                    // The character size is read first, but the paragraph bytes come first in the
                    // record.
                    const std::uint8_t chpxSize = r.u8();
                    const std::uint8_t papxSize = r.u8();
                    r.skip(2);
                    const unsigned char* papx = r.take(papxSize);
                    level.papx.assign(papx, papx + papxSize);
                    const unsigned char* chpx = r.take(chpxSize);
                    level.chpx.assign(chpx, chpx + chpxSize);
                    const std::uint16_t length = r.u16();
                    std::wstring raw = ReadWide(r, length);
                    // A bullet shows what its own font draws for it.
                    std::wstring face;
                    // The last font sprm in the level's character properties names the face.
                    for (SprmIterator it(level.chpx.data(), level.chpx.size()); !it.done(); it.advance())
                        if (it.sprm() == 0x4A4F) face = fontName(it.u16());
                    // Characters below 9 stand for the numbers of those levels.
                    for (wchar_t c : raw) {
                        // Example: raw {0, '.'} becomes "%1."; in a bullet level every other
                        // character goes through BulletCharacter with that face.
                        if (c < 9) level.text += L"%" + std::to_wstring(c + 1);
                        else level.text += level.format == tc::eNumBullet ? common::BulletCharacter(face, c) : c;
                    }
                    list.levels.push_back(std::move(level));
                }
            }
        } catch (const common::ShortRead&) {
        }
    }
    if (fcLfo < table.size() && lcbLfo >= 4) {
        ByteReader r(table.data() + fcLfo, std::min<std::size_t>(lcbLfo, table.size() - fcLfo));
        try {
            // After a 32-bit count come 16-byte overrides, each giving a list id and a level
            // count. An id matching no list maps to -1, and with repeated list ids the last match
            // wins.
            const std::uint32_t count = r.u32();
            std::vector<unsigned> levelCounts;
            for (std::uint32_t i = 0; i < count && r.remaining() >= 16; ++i) {
                const std::int32_t id = r.i32();
                r.skip(8);
                levelCounts.push_back(r.u8());
                r.skip(3);
                int index = -1;
                for (std::size_t l = 0; l < m_lists.size(); ++l)
                    if (m_lists[l].id == id) index = static_cast<int>(l);
                m_overrideToList.push_back(index);
            }
            // Start-at overrides, when the file holds them.
            for (std::size_t i = 0; i < levelCounts.size(); ++i) {
                r.skip(4);
                for (unsigned k = 0; k < levelCounts[i]; ++k) {
                    const std::int32_t start = r.i32();
                    const std::uint32_t flags = r.u32();
                    const unsigned level = flags & 0xF;
                    if (flags & 0x10) m_overrideStarts[static_cast<unsigned>(i) << 4 | level] = start;
                    if (flags & 0x20) {
                        // A whole level definition follows; skip it.
                        r.skip(4 + 1 + 1 + 9 + 1 + 8);
                        const std::uint8_t chpxSize = r.u8();
                        const std::uint8_t papxSize = r.u8();
                        r.skip(2 + chpxSize + papxSize);
                        r.skip(std::size_t(r.u16()) * 2);
                    }
                }
            }
        } catch (const common::ShortRead&) {
        }
    }
}

// Index 0 and any index past the table give -1, which callers read as no colour.
int Formatting::IcoColour(unsigned ico) {
    static const int kColours[17] = {-1,       0x000000, 0x0000FF, 0x00FFFF, 0x00FF00, 0xFF00FF, 0xFF0000,
                                     0xFFFF00, 0xFFFFFF, 0x000080, 0x008080, 0x008000, 0x800080, 0x800000,
                                     0x808000, 0x808080, 0xC0C0C0};
    return ico < 17 ? kColours[ico] : -1;
}

// A top byte of 0xFF gives -1; otherwise the low and third bytes swap: 0x00332211 gives 0x112233.
int Formatting::ColorRef(std::uint32_t value) {
    if ((value >> 24) == 0xFF) return -1;
    return static_cast<int>(((value & 0xFF) << 16) | (value & 0xFF00) | ((value >> 16) & 0xFF));
}

// An index with no font gives a static empty name, so the returned reference always stays valid.
const std::wstring& Formatting::fontName(unsigned index) const {
    static const std::wstring none;
    return index < m_fonts.size() ? m_fonts[index] : none;
}

// Toggle operands compare against style, the resolved properties the run inherits; without one
// they compare against default-constructed properties.
void Formatting::applyCharacter(const unsigned char* sprms, std::size_t size, TextCharacterProperties& p,
                                const TextCharacterProperties* style) const {
    static const TextCharacterProperties kNone;
    const TextCharacterProperties& base = style ? *style : kNone;
    for (SprmIterator it(sprms, size); !it.done(); it.advance()) {
        switch (it.sprm()) {
        case 0x0835: p.bold = Toggle(it.u8(), base.bold); break;
        case 0x0836: p.italic = Toggle(it.u8(), base.italic); break;
        case 0x0837: p.strike = Toggle(it.u8(), base.strike); break;
        // Two different sprms both set strike; whichever comes later in the run wins.
        case 0x2A53: p.strike = Toggle(it.u8(), base.strike); break;
        case 0x083A: p.smallCaps = Toggle(it.u8(), base.smallCaps); break;
        case 0x083B: p.caps = Toggle(it.u8(), base.caps); break;
        case 0x083C: p.vanish = Toggle(it.u8(), base.vanish); break;
        // Tracked deletions: the page shows the text as it now stands.
        case 0x0800: if (it.u8() != 0) p.vanish = tc::eFlagOn; break;
        case 0x2A3E: p.underline = it.u8() == 0 ? tc::eFlagOff : tc::eFlagOn; break;
        // Half points become points: 24 gives 12.
        case 0x4A43: p.fontSize = it.u16() / 2; break;
        // An automatic colour is still a colour: it hides the style's.
        case 0x2A42: p.fontColor = std::max(0, IcoColour(it.u8())); break;
        case 0x6870: p.fontColor = std::max(0, ColorRef(it.u32())); break;
        case 0x4A4F: p.fontName = fontName(it.u16()); break;
        // Values above 2 fall back to 0.
        case 0x2A48: p.script = it.u8() <= 2 ? it.u8() : 0; break;
        case 0x4845: p.position = it.i16(); break;
        case 0x2A0C: {
            const int colour = IcoColour(it.u8());
            // An index with no colour gives white instead of -1.
            p.highlight = colour < 0 ? 0xFFFFFF : colour;
            break;
        }
        case 0x4A30: {
            const unsigned istd = it.u16();
            // An index outside the sheet or naming an absent entry is ignored, leaving styleId
            // untouched.
            if (istd < m_styles.size() && m_styles[istd].present) {
                p.styleId = std::to_wstring(istd);
                // What the character style gives, under what this run says itself.
                p.Merge(styleCharacters(istd));
            }
            break;
        }
        default: break;
        }
    }
}

// Tab stops deleted (cleared over what the style gives) and added: counts,
// positions, then one descriptor byte per added stop; the style's variant
// also gives a tolerance per deleted stop.
static void TabChanges(const unsigned char* op, std::size_t size, bool withTolerance, std::vector<tc::TextTabStop>& tabs) {
    // At most 64 stops are kept, deleted and added together; a ShortRead keeps the stops already
    // pushed.
    ByteReader r(op, size);
    try {
        const unsigned deleted = r.u8();
        for (unsigned i = 0; i < deleted && tabs.size() < 64; ++i) {
            tc::TextTabStop stop;
            stop.position = r.i16();
            stop.align = tc::TextTabStop::eClear;
            tabs.push_back(stop);
        }
        // The 0xC615 form carries two tolerance bytes per deleted stop, stepped over before the
        // added count.
        if (withTolerance) r.skip(2 * deleted);
        const unsigned added = r.u8();
        std::vector<int> positions(added);
        // All positions are read before any descriptor, as the operand stores them.
        for (int& position : positions) position = r.i16();
        for (unsigned i = 0; i < added && tabs.size() < 64; ++i) {
            const unsigned tbd = r.u8();
            // The low three bits choose the alignment, the next three the leader.
            const unsigned jc = tbd & 7, tlc = (tbd >> 3) & 7;
            if (jc == 4) continue;  // a bar, not a stop
            tc::TextTabStop stop;
            stop.position = positions[i];
            stop.align = jc == 1 ? tc::TextTabStop::eCenter : jc == 2 ? tc::TextTabStop::eRight
                         : jc == 3 ? tc::TextTabStop::eDecimal : tc::TextTabStop::eLeft;
            stop.leader = tlc == 1 || tlc == 5 ? tc::TextTabStop::eDots : tlc == 2 ? tc::TextTabStop::eHyphens
                          : tlc == 3 || tlc == 4 ? tc::TextTabStop::eLine : tc::TextTabStop::eNone;
            // A stop added where one was deleted replaces it.
            tabs.erase(std::remove_if(tabs.begin(), tabs.end(), [&](const tc::TextTabStop& t) {
                           return t.position == stop.position;
                       }), tabs.end());
            tabs.push_back(stop);
        }
    } catch (const common::ShortRead&) {
    }
}

namespace {

// side: 0 top, 1 left, 2 bottom, 3 right. An edge of none clears what a
// style gave.
void SetParagraphEdge(TextParagraphProperties& p, unsigned side, const BorderDefinition& b) {
    static const tc::ITextBorderProperties::BorderPos kSides[4] = {tc::ITextBorderProperties::eTop, tc::ITextBorderProperties::eLeft,
                                                                   tc::ITextBorderProperties::eBottom, tc::ITextBorderProperties::eRight};
    if (side > 3) return;
    // A visible type above 25 becomes 1.
    const auto type = b.visible() ? static_cast<tc::ITextBorderProperties::BorderType>(b.type <= 25 ? b.type : 1)
                                  : tc::ITextBorderProperties::eNone;
    // Width in eighths rounds to the nearest point with a minimum of 1: 12 gives 2, 3 gives 1. A
    // negative colour becomes 0.
    p.borders.set(intermediate::odfconverters::BorderProperties(kSides[side], type, b.colour < 0 ? 0 : static_cast<unsigned>(b.colour),
                                                                std::max(1u, (b.eighths + 4) / 8), 0));
}

}  // namespace

void Formatting::applyParagraph(const unsigned char* sprms, std::size_t size, TextParagraphProperties& p) const {
    // -1 means the sprm never appeared; only a value of 1 changes spacing after the loop.
    int autoBefore = -1, autoAfter = -1;
    for (SprmIterator it(sprms, size); !it.done(); it.advance()) {
        switch (it.sprm()) {
        case 0x245B: autoBefore = it.u8() != 0; break;
        case 0x245C: autoAfter = it.u8() != 0; break;
        case 0x2403:
        // Each property has two sprm codes; an alignment above 9 is left not set.
        case 0x2461: p.alignment = it.u8() <= 9 ? int(it.u8()) : int(tc::eAlignNotSet); break;
        case 0x840F:
        case 0x845E: p.indentLeft = it.i16(); break;
        case 0x840E:
        case 0x845D: p.indentRight = it.i16(); break;
        case 0x8411:
        case 0x8460: {
            const int first = it.i16();
            p.indentFirstLine = first > 0 ? first : 0;
            p.indentHanging = first < 0 ? -first : 0;
            break;
        }
        case 0xA413: p.spacingBefore = it.u16(); break;
        case 0xA414: p.spacingAfter = it.u16(); break;
        case 0x6412: {
            // A multiple of single spacing, or a height in twips: exact
            // when negative, at least when positive.
            const std::int16_t line = static_cast<std::int16_t>(it.u32() & 0xFFFF);
            const bool multiple = (it.u32() >> 16) != 0;
            p.lineSpacing = line < 0 ? -line : line;
            p.lineRule = multiple ? tc::eLineMultiple : line < 0 ? tc::eLineExact : tc::eLineAtLeast;
            break;
        }
        // Levels 9 and up become 0.
        case 0x260A: p.numberingLevel = it.u8() < 9 ? it.u8() : 0; break;
        case 0x460B: {
            const int ilfo = it.i16();
            // The override index is 1-based; 0 or negative gives no list, as does an override
            // matching no list.
            const int id = ilfo > 0 ? numberingOfOverride(static_cast<std::size_t>(ilfo - 1)) : 0;
            if (id == 0) {
                p.numberingId = 0;  // explicitly no list
            } else {
                p.numberingId = id;
                // A list with no level given yet starts at level 0; a level sprm later in the same
                // run still replaces it.
                if (p.numberingLevel < 0) p.numberingLevel = 0;
            }
            break;
        }
        // Levels 9 and up become -1.
        case 0x2640: p.outlineLevel = it.u8() < 9 ? it.u8() : -1; break;
        case 0x2406: p.keepNext = it.u8() ? tc::eFlagOn : tc::eFlagOff; break;
        case 0x246D: p.contextual = it.u8() ? tc::eFlagOn : tc::eFlagOff; break;
        case 0xC60D:
        case 0xC615: TabChanges(it.operand(), it.operandSize(), it.sprm() == 0xC615, p.tabs); break;
        case 0x442D: {
            // Bits 5 to 9 hold a colour index: 0x0120 gives 9.
            const unsigned back = (it.u16() >> 5) & 0x1F;
            const int colour = IcoColour(back);
            p.bgColor = colour < 0 ? 0xFFFFFF : colour;
            break;
        }
        case 0xC64D:
            if (it.operandSize() >= 8) {
                // The colour is the word at bytes 4 to 7 of the shading; with none the paragraph
                // gets white.
                const int colour = ColorRef(ByteReader::le32(it.operand() + 4));
                p.bgColor = colour < 0 ? 0xFFFFFF : colour;
            }
            break;
        // Edges of the paragraph: top, left, bottom, right.
        case 0x6424: case 0x6425: case 0x6426: case 0x6427:
            // The sprm minus the first code gives the side, in SetParagraphEdge's order.
            if (it.operandSize() >= 4)
                SetParagraphEdge(p, it.sprm() - 0x6424, BorderDefinition::FromBrc80(ByteReader::le32(it.operand())));
            break;
        case 0xC64E: case 0xC64F: case 0xC650: case 0xC651:
            if (it.operandSize() >= 8) SetParagraphEdge(p, it.sprm() - 0xC64E, BorderDefinition::FromBrc(it.operand()));
            break;
        default: break;
        }
    }
    // Spacing "as a web page does": fourteen points between paragraphs,
    // however many ask for it, and none between the items of a list.
    if (autoBefore == 1) p.spacingBefore = p.numberingId > 0 ? 0 : 280;
    if (autoAfter == 1) p.spacingAfter = 0;
}

// Each style is walked up its base chain, marked in progress, until a base out of range, a style
// already seen, or 32 steps; the chain is then resolved from its root down. A style whose base is
// not yet resolved, as in a loop, starts as a root with the default font. Example: 2 based on 1, 1
// on 0, 0 on 0xFFF gives chain [2, 1, 0], resolved 0, 1, 2.
void Formatting::resolveStyles() {
    m_styleCharacters.assign(m_styles.size(), TextCharacterProperties());
    m_styleParagraphs.assign(m_styles.size(), TextParagraphProperties());
    std::vector<char> state(m_styles.size(), 0);  // 0 to do, 1 in progress, 2 done
    for (std::size_t start = 0; start < m_styles.size(); ++start) {
        // Resolve the chain from its root down, iteratively.
        std::vector<unsigned> chain;
        unsigned istd = static_cast<unsigned>(start);
        while (istd < m_styles.size() && state[istd] == 0 && chain.size() < kMaxStyleDepth) {
            state[istd] = 1;
            chain.push_back(istd);
            istd = m_styles[istd].base;
        }
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
            const Style& style = m_styles[*it];
            const unsigned base = style.base;
            const bool hasBase = base < m_styles.size() && state[base] == 2;
            TextCharacterProperties chars = hasBase ? m_styleCharacters[base] : TextCharacterProperties();
            if (!hasBase && m_defaultFont < m_fonts.size()) chars.fontName = fontName(m_defaultFont);
            TextParagraphProperties para = hasBase ? m_styleParagraphs[base] : TextParagraphProperties();
            chars.styleId.clear();
            // A style's own properties may carry the character-style sprm, which sets styleId; it
            // is cleared again so resolved styles carry none.
            applyCharacter(style.chpx.data(), style.chpx.size(), chars, hasBase ? &m_styleCharacters[base] : nullptr);
            chars.styleId.clear();
            applyParagraph(style.papx.data(), style.papx.size(), para);
            m_styleCharacters[*it] = chars;
            m_styleParagraphs[*it] = para;
            state[*it] = 2;
        }
        for (unsigned done : chain) state[done] = 2;
    }
}

// An index past the resolved styles gives default properties.
const TextCharacterProperties& Formatting::styleCharacters(unsigned istd) const {
    static const TextCharacterProperties kNone;
    return istd < m_styleCharacters.size() ? m_styleCharacters[istd] : kNone;
}

const TextParagraphProperties& Formatting::styleParagraph(unsigned istd) const {
    static const TextParagraphProperties kNone;
    return istd < m_styleParagraphs.size() ? m_styleParagraphs[istd] : kNone;
}

void Formatting::fill(intermediate::odf::TextDocumentPackages& doc) const {
    for (std::size_t i = 0; i < m_fonts.size(); ++i) doc.fonts().add(m_fonts[i]).charset = static_cast<int>(m_fontCharsets[i]);
    for (std::size_t istd = 0; istd < m_styles.size(); ++istd) {
        const Style& s = m_styles[istd];
        // Absent slots are skipped but keep their numbers, so style ids stay equal to their
        // indexes.
        if (!s.present) continue;
        auto style = std::make_unique<intermediate::odf::TextStyle>(std::to_wstring(istd), s.name, s.kind);
        // Base and next are kept only when inside the sheet, so out-of-range values such as 0xFFF
        // are dropped.
        if (s.base < m_styles.size()) style->setBasedOn(std::to_wstring(s.base));
        if (s.next < m_styles.size()) style->setNext(std::to_wstring(s.next));
        // Styles go into the model with their bases already folded in.
        if (s.kind == tc::eStyleParagraph || s.kind == tc::eStyleTable) style->paragraph() = m_styleParagraphs[istd];
        // Every style gets its resolved characters; only paragraph and table styles get paragraph
        // properties.
        style->character() = m_styleCharacters[istd];
        style->character().styleId.clear();
        auto* added = doc.styles().add(std::move(style));
        // Style 0 becomes the default, provided the model accepted it.
        if (added && istd == 0) {
            added->setDefault(true);
            doc.styles().setDefault(added);
        }
    }
    // One numbering per list, and one more per override that restarts a
    // level: its items count on their own from the override's start.
    auto addList = [&](const List& list, int id, int override) {
        auto model = std::make_unique<intermediate::odf::TextAbstractNum>(id, list.simple ? 2 : 3);
        for (std::size_t k = 0; k < list.levels.size(); ++k) {
            const Level& level = list.levels[k];
            auto& out = model->addLevel();
            out.start = level.start;
            // A restarting override replaces a level's start with its own start for that level
            // index.
            if (override >= 0) {
                auto start = m_overrideStarts.find(static_cast<unsigned>(override) << 4 | static_cast<unsigned>(k));
                if (start != m_overrideStarts.end()) out.start = start->second;
            }
            out.format = level.format;
            out.following = level.follow;
            out.justification = level.justification;
            out.text = level.text;
            out.paragraph = std::make_unique<TextParagraphProperties>();
            applyParagraph(level.papx.data(), level.papx.size(), *out.paragraph);
            out.character = std::make_unique<TextCharacterProperties>();
            applyCharacter(level.chpx.data(), level.chpx.size(), *out.character, nullptr);
        }
        doc.numbering().add(std::move(model));
    };
    // Lists take ids 1..N in order; restarting overrides take N+1+o, the ids numberingOfOverride
    // hands out.
    for (std::size_t l = 0; l < m_lists.size(); ++l) addList(m_lists[l], static_cast<int>(l) + 1, -1);
    for (std::size_t o = 0; o < m_overrideToList.size(); ++o)
        if (restarts(o)) addList(m_lists[m_overrideToList[o]], numberingOfOverride(o), static_cast<int>(o));
}

bool Formatting::restarts(std::size_t override) const {
    if (override >= m_overrideToList.size() || m_overrideToList[override] < 0) return false;
    // Keys are (override << 4) | level, so lower_bound on override << 4 finds any level of that
    // override: override 2 looks in 0x20 to 0x2F.
    auto it = m_overrideStarts.lower_bound(static_cast<unsigned>(override) << 4);
    return it != m_overrideStarts.end() && (it->first >> 4) == override;
}

// Example: with three lists, restarting override 1 gives 5; a non-restarting override on list 0
// gives 1.
int Formatting::numberingOfOverride(std::size_t override) const {
    if (override >= m_overrideToList.size() || m_overrideToList[override] < 0) return 0;
    if (restarts(override)) return static_cast<int>(m_lists.size() + 1 + override);
    return m_overrideToList[override] + 1;
}

// The first two bytes are the style index; a run under two bytes or an index naming no present
// style falls back to 0. styleId is set only when a style sheet exists.
TextParagraphProperties Formatting::paragraph(const unsigned char* papx, std::size_t size) const {
    TextParagraphProperties p;
    unsigned istd = 0;
    if (size >= 2) {
        istd = papx[0] | (papx[1] << 8);
        papx += 2;
        size -= 2;
    }
    if (istd >= m_styles.size() || !m_styles[istd].present) istd = 0;
    if (!m_styles.empty()) p.styleId = std::to_wstring(istd);
    applyParagraph(papx, size, p);
    return p;
}

TextCharacterProperties Formatting::character(const unsigned char* chpx, std::size_t size,
                                              const std::wstring& paragraphStyle) const {
    TextCharacterProperties p;
    unsigned istd = kNoStyle;
    // The paragraph style's decimal id is parsed back to its index; an empty one leaves toggles
    // without a base.
    if (!paragraphStyle.empty()) istd = static_cast<unsigned>(std::wcstoul(paragraphStyle.c_str(), nullptr, 10));
    applyCharacter(chpx, size, p, istd < m_styleCharacters.size() ? &m_styleCharacters[istd] : nullptr);
    return p;
}

// Skips the 2-byte style index before the sprms; a run under two bytes gives default info.
TableInfo Formatting::Table(const unsigned char* papx, std::size_t size) {
    TableInfo info;
    if (size < 2) return info;
    for (SprmIterator it(papx + 2, size - 2); !it.done(); it.advance()) {
        switch (it.sprm()) {
        case 0x2416: info.inTable = it.u8() != 0; break;
        case 0x2417: info.rowEnd = it.u8() != 0; break;
        case 0x6649: info.depth = static_cast<int>(std::min<std::uint32_t>(it.u32(), 64)); break;
        case 0x244B: info.innerCell = it.u8() != 0; break;
        case 0x244C: info.innerRowEnd = it.u8() != 0; break;
        default: break;
        }
    }
    // inTable and depth are made to agree: in a table means depth at least 1, and any depth means
    // in a table.
    if (info.inTable && info.depth < 1) info.depth = 1;
    if (!info.inTable && info.depth > 0) info.inTable = true;
    return info;
}

tc::TextPageGeometry Formatting::Section(const unsigned char* sprms, std::size_t size) {
    // What a section without properties has: a US Letter page.
    tc::TextPageGeometry page;
    page.width = 12240;
    page.height = 15840;
    page.left = page.right = 1800;
    page.top = page.bottom = 1440;
    for (SprmIterator it(sprms, size); !it.done(); it.advance()) {
        switch (it.sprm()) {
        case 0xB01F: page.width = it.u16(); break;
        case 0xB020: page.height = it.u16(); break;
        case 0xB021: page.left = it.u16(); break;
        case 0xB022: page.right = it.u16(); break;
        // Negative top and bottom margins are kept clear of the header.
        case 0x9023: page.top = std::abs(it.i16()); break;
        case 0x9024: page.bottom = std::abs(it.i16()); break;
        default: break;
        }
    }
    return page;
}

// set is true even for the nil value 0xFFFFFFFF, which keeps every other field at its default.
// From the low byte: width in eighths, type, colour index.
BorderDefinition BorderDefinition::FromBrc80(std::uint32_t brc) {
    BorderDefinition b;
    b.set = true;
    if (brc == 0xFFFFFFFF) return b;
    b.eighths = brc & 0xFF;
    b.type = (brc >> 8) & 0xFF;
    b.colour = Formatting::IcoColour((brc >> 16) & 0xFF);
    return b;
}

// Nil only when both words are all ones. The colour is the first word, the width byte 4, the type
// byte 5 with 0xFF read as 0.
BorderDefinition BorderDefinition::FromBrc(const unsigned char* brc) {
    BorderDefinition b;
    b.set = true;
    if (ByteReader::le32(brc) == 0xFFFFFFFF && ByteReader::le32(brc + 4) == 0xFFFFFFFF) return b;
    b.colour = Formatting::ColorRef(ByteReader::le32(brc));
    b.type = brc[5] == 0xFF ? 0 : brc[5];
    // Art borders count whole points.
    b.eighths = b.type >= 0x40 ? brc[4] * 8u : brc[4];
    return b;
}

// Returns whether the cell layout sprm was seen; other row properties are applied either way.
bool Formatting::Row(const unsigned char* papx, std::size_t size, RowDefinition& row) {
    if (size < 2) return false;
    bool found = false;
    for (SprmIterator it(papx + 2, size - 2); !it.done(); it.advance()) {
        switch (it.sprm()) {
        case 0xD608: {
            ByteReader r(it.operand(), it.operandSize());
            try {
                r.skip(2);
                const unsigned count = r.u8();
                // count cells need count+1 edges: cell c runs from edges[c] to edges[c+1].
                std::vector<int> edges(count + 1);
                for (int& e : edges) e = r.i16();
                row.cells.assign(count, CellDefinition());
                for (unsigned c = 0; c < count; ++c) {
                    row.cells[c].left = edges[c];
                    row.cells[c].right = edges[c + 1];
                }
                // Each cell descriptor is 20 bytes: flags, two skipped bytes and four 32-bit
                // borders; cells past the operand keep their defaults.
                for (unsigned c = 0; c < count && r.remaining() >= 20; ++c) {
                    const std::uint16_t flags = r.u16();
                    CellDefinition& cell = row.cells[c];
                    cell.firstMerged = (flags & 0x1) != 0;
                    cell.merged = (flags & 0x2) != 0;
                    cell.vertMerge = (flags & 0x20) != 0;
                    cell.vertRestart = (flags & 0x40) != 0;
                    cell.vAlign = (flags >> 7) & 3;
                    r.skip(2);
                    // Old-style cell borders: nil or empty say nothing.
                    for (BorderDefinition& b : cell.borders) {
                        const std::uint32_t brc = r.u32();
                        if (brc != 0 && brc != 0xFFFFFFFF) b = BorderDefinition::FromBrc80(brc);
                    }
                }
            } catch (const common::ShortRead&) {
            }
            // Counted as found even when the operand was cut short.
            found = true;
            break;
        }
        case 0x9407: row.height = it.i16(); break;
        case 0x3404: row.header = it.u8() != 0; break;
        case 0x3403:
        case 0x3644: row.cantSplit = it.u8() != 0; break;
        case 0xD605:
            // Up to six table borders, only as many as the operand holds whole.
            for (std::size_t b = 0; b < 6 && (b + 1) * 4 <= it.operandSize(); ++b)
                row.table[b] = BorderDefinition::FromBrc80(ByteReader::le32(it.operand() + b * 4));
            break;
        case 0xD613:
            for (std::size_t b = 0; b < 6 && (b + 1) * 8 <= it.operandSize(); ++b)
                row.table[b] = BorderDefinition::FromBrc(it.operand() + b * 8);
            break;
        case 0xD620:
        case 0xD62F: {
            // Borders set on a range of cells: first, limit, which sides.
            const bool old = it.sprm() == 0xD620;
            if (it.operandSize() < (old ? 7u : 11u)) break;
            const unsigned char* op = it.operand();
            const BorderDefinition b =
                old ? BorderDefinition::FromBrc80(ByteReader::le32(op + 3)) : BorderDefinition::FromBrc(op + 3);
            // Cells from op[0] up to but not including op[1], clamped to the row; bits 0 to 3 of
            // op[2] pick sides. Example: 1, 3, 0x05 sets sides 0 and 2 of cells 1 and 2.
            for (std::size_t c = op[0]; c < op[1] && c < row.cells.size(); ++c)
                for (int side = 0; side < 4; ++side)
                    if (op[2] & (1 << side)) row.cells[c].borders[side] = b;
            break;
        }
        case 0xD61A:
        case 0xD61B:
        case 0xD61C:
        case 0xD61D: {
            // Colours of one side of every cell's border, one COLORREF each.
            const int side = it.sprm() - 0xD61A;
            for (std::size_t c = 0; c < row.cells.size() && (c + 1) * 4 <= it.operandSize(); ++c) {
                BorderDefinition& b = row.cells[c].borders[side];
                // Only sides already set take the colour, so a colour sprm before the borders are
                // defined has no effect.
                if (b.set) b.colour = ColorRef(ByteReader::le32(it.operand() + c * 4));
            }
            break;
        }
        case 0xD612: {
            // Cell shading: one SHD (10 bytes) per cell.
            const std::size_t n = it.operandSize() / 10;
            for (std::size_t c = 0; c < n && c < row.cells.size(); ++c) {
                const int colour = ColorRef(ByteReader::le32(it.operand() + c * 10 + 4));
                // A shading with no colour gives white.
                row.cells[c].shading = colour < 0 ? 0xFFFFFF : colour;
            }
            break;
        }
        default: break;
        }
    }
    return found;
}

}  // namespace word97_2003
}  // namespace reader
