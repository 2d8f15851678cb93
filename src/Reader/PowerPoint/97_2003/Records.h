#pragma once

// The records of a PowerPoint 97-2003 document stream: headers, and the text
// formats that several containers share. Every reader here takes a
// ByteReader bounded by its record, so a field that claims more than the
// record holds reads as absent (common::ShortRead is caught where noted).

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Common/ByteReader.h"

namespace reader {
namespace PowerPoint {

enum RecordType : std::uint16_t {
    RT_Document = 1000,
    RT_DocumentAtom = 1001,
    RT_Slide = 1006,
    RT_SlideAtom = 1007,
    RT_Notes = 1008,
    RT_Environment = 1010,
    RT_SlidePersistAtom = 1011,
    RT_MainMaster = 1016,
    RT_ExObjList = 1033,
    RT_DrawingGroup = 1035,
    RT_Drawing = 1036,
    RT_List = 2000,
    RT_FontCollection = 2005,
    RT_ColorSchemeAtom = 2032,
    RT_ExObjRefAtom = 3009,
    RT_PlaceholderAtom = 3011,
    RT_OutlineTextRefAtom = 3998,
    RT_TextHeaderAtom = 3999,
    RT_TextCharsAtom = 4000,
    RT_StyleTextPropAtom = 4001,
    RT_MasterTextPropAtom = 4002,
    RT_TextMasterStyleAtom = 4003,
    RT_TextRulerAtom = 4006,
    RT_TextBytesAtom = 4008,
    RT_SlideNumberMetaCharAtom = 4056,
    RT_StyleTextProp9Atom = 4012,
    RT_TextMasterStyle9Atom = 4013,
    RT_FontEntityAtom = 4023,
    RT_CString = 4026,
    RT_ExOleObjAtom = 4035,
    RT_ExOleEmbed = 4044,
    RT_ExHyperlinkAtom = 4051,
    RT_HeadersFooters = 4057,
    RT_HeadersFootersAtom = 4058,
    RT_ExHyperlink = 4055,
    RT_SlideListWithText = 4080,
    RT_InteractiveInfo = 4082,
    RT_InteractiveInfoAtom = 4083,
    RT_TxInteractiveInfoAtom = 4063,
    RT_UserEditAtom = 4085,
    RT_CurrentUserAtom = 4086,
    RT_DateTimeMetaCharAtom = 4087,
    RT_GenericDateMetaCharAtom = 4088,
    RT_HeaderMetaCharAtom = 4089,
    RT_FooterMetaCharAtom = 4090,
    RT_ExOleObjStg = 4113,
    RT_RtfDateTimeMetaCharAtom = 4117,
    RT_ProgTags = 5000,
    RT_ProgBinaryTag = 5002,
    RT_BinaryTagDataBlob = 5003,
    RT_PersistDirectoryAtom = 6002,
    RT_CryptSession10Container = 12052
};

// Record header: version in the low 4 bits, instance in the high 12.
struct RecordHeader {
    std::uint16_t verInstance = 0;
    std::uint16_t type = 0;
    std::uint32_t length = 0;
    unsigned version() const { return verInstance & 0xF; }
    unsigned instance() const { return verInstance >> 4; }
    bool isContainer() const { return version() == 0xF; }
};

// Reads the next record of r: its header and its body, cut to what r really
// holds (truncated says so). False when fewer than 8 bytes are left.
bool NextRecord(common::ByteReader& r, RecordHeader& header, common::ByteReader& body, bool* truncated = nullptr);

// Colour of a text format: red, green, blue and an index (below 8 a colour
// of the slide's scheme, 0xFE the red, green and blue bytes).
struct ColorIndex {
    std::uint8_t red = 0, green = 0, blue = 0, index = 0xFF;
    bool isScheme() const { return index < 8; }
    bool isRgb() const { return index == 0xFE; }
    int rgb() const { return (red << 16) | (green << 8) | blue; }
};

// Paragraph format ([MS-PPT] TextPFException).
struct TextPFException {
    enum Mask : std::uint32_t {
        HasBullet = 0x1, BulletHasFont = 0x2, BulletHasColor = 0x4, BulletHasSize = 0x8,
        BulletFont = 0x10, BulletColor = 0x20, BulletSize = 0x40, BulletChar = 0x80,
        LeftMargin = 0x100, Indent = 0x400, Align = 0x800, LineSpacing = 0x1000,
        SpaceBefore = 0x2000, SpaceAfter = 0x4000, DefaultTabSize = 0x8000, FontAlign = 0x10000,
        WrapFlags = 0xE0000, TabStops = 0x100000, TextDirection = 0x200000
    };
    std::uint32_t mask = 0;
    std::uint16_t bulletFlags = 0;
    std::uint16_t bulletChar = 0;
    std::uint16_t bulletFont = 0;
    std::int16_t bulletSize = 0;
    ColorIndex bulletColor;
    std::uint16_t align = 32767;
    std::int16_t lineSpacing = 0, spaceBefore = 0, spaceAfter = 0;
    std::int16_t leftMargin = 0, indent = 0;

    bool has(std::uint32_t m) const { return (mask & m) != 0; }
    // Whether the paragraph is bulleted, when the format says.
    std::optional<bool> bullet() const {
        if (has(HasBullet)) return (bulletFlags & 0x1) != 0;
        return std::nullopt;
    }
};

// Character format ([MS-PPT] TextCFException).
struct TextCFException {
    enum Mask : std::uint32_t {
        Bold = 0x1, Italic = 0x2, Underline = 0x4, Shadow = 0x10, Emboss = 0x200, StyleBits = 0xFFFF,
        Typeface = 0x10000, Size = 0x20000, Color = 0x40000, Position = 0x80000,
        OldEATypeface = 0x200000, AnsiTypeface = 0x400000, SymbolTypeface = 0x800000
    };
    std::uint32_t mask = 0;
    std::uint16_t style = 0;
    std::uint16_t font = 0, eaFont = 0, ansiFont = 0, symbolFont = 0;
    std::uint16_t size = 0;
    ColorIndex color;
    std::int16_t position = 0;

    bool has(std::uint32_t m) const { return (mask & m) != 0; }
    // Which extended paragraph format (StyleTextProp9) the run's paragraph uses.
    unsigned extensionIndex() const { return (style >> 10) & 0xF; }
};

// Throw common::ShortRead when the format runs past r.
void ReadParagraphFormat(common::ByteReader& r, TextPFException& pf);
void ReadCharacterFormat(common::ByteReader& r, TextCFException& cf);

struct ParagraphRun {
    std::uint32_t count = 0;
    std::uint16_t level = 0;
    TextPFException pf;
};
struct CharacterRun {
    std::uint32_t count = 0;
    TextCFException cf;
};

// Paragraph and character runs of a text ([MS-PPT] StyleTextPropAtom). The
// runs cover the text and one character more (the closing paragraph mark).
struct StyleTextProp {
    std::vector<ParagraphRun> paragraphs;
    std::vector<CharacterRun> characters;
};
// What the record holds for a text of textLength characters; a record cut
// short keeps the runs read before the cut.
StyleTextProp ReadStyleTextProp(common::ByteReader body, std::size_t textLength);

// The margins and first-line indents a text's ruler gives its five levels
// ([MS-PPT] TextRuler), in master units; a record cut short keeps the
// values read before the cut.
struct TextRuler {
    std::optional<std::int16_t> leftMargin[5], indent[5];
};
TextRuler ReadTextRuler(common::ByteReader body);

// A master's formats for one text type, level by level (at most 5).
struct TextMasterStyle {
    struct Level {
        TextPFException pf;
        TextCFException cf;
    };
    std::vector<Level> levels;
};
TextMasterStyle ReadTextMasterStyle(common::ByteReader body, unsigned instance);

// Extended paragraph format ([MS-PPT] TextPFException9): numbering.
struct TextPFException9 {
    enum Mask : std::uint32_t { BulletBlip = 0x800000, BulletScheme = 0x1000000, BulletHasScheme = 0x2000000 };
    std::uint32_t mask = 0;
    std::uint16_t hasAutoNumber = 0;
    std::uint16_t scheme = 3;  // arabic with a period
    std::uint16_t start = 1;
    bool numbered() const { return (mask & BulletHasScheme) != 0 && hasAutoNumber == 1; }
    int startNumber() const { return (mask & BulletScheme) != 0 ? start : 1; }
};
// The entries of a StyleTextProp9Atom, in order.
std::vector<TextPFException9> ReadStyleTextProp9(common::ByteReader body);
// The StyleTextProp9Atom entries of a shape's programmable tags (the body
// of a ProgTags record): those of the "___PPT9" binary tag.
std::vector<TextPFException9> ReadPpt9Tags(common::ByteReader progTags);
// A master's (or the document's) numbering by text type, level by level:
// the TextMasterStyle9Atom records of its "___PPT9" tag.
std::map<unsigned, std::vector<TextPFException9>> ReadMasterNumbering(common::ByteReader progTags);

// A field of a text: a character standing for the slide number, a date or
// a footer ([MS-PPT] metacharacter atoms).
struct TextField {
    enum Kind { SlideNumber, DateTime, GenericDate, Header, Footer, RtfDateTime };
    Kind kind = SlideNumber;
    std::uint32_t position = 0;
    unsigned format = 0;       // DateTime: the date format's index
    std::wstring picture;      // RtfDateTime: its format
};
// The field a record stands for, when it is a metacharacter atom.
std::optional<TextField> ReadTextField(std::uint16_t type, common::ByteReader body);

// A UTF-16 string record's text.
std::wstring ReadUtf16(common::ByteReader body);

}  // namespace PowerPoint
}  // namespace reader
