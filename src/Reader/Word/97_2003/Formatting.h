#pragma once

// What a Word 97-2003 document's property lists (sprms) mean for the text
// model: characters, paragraphs, the style sheet, fonts and lists.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Intermediate/src/odf/TextDocument.h"

namespace reader {
namespace word97_2003 {

// The table flags of a paragraph's properties.
struct TableInfo {
    bool inTable = false, rowEnd = false, innerCell = false, innerRowEnd = false;
    int depth = 0;
};

// A border as a row or cell states it; unset when it says nothing, so that
// the table's own border shows.
struct BorderDefinition {
    bool set = false;
    unsigned type = 0;     // 0: none
    unsigned eighths = 0;  // line width in eighths of a point
    int colour = -1;       // 0xRRGGBB, -1 automatic

    static BorderDefinition FromBrc80(std::uint32_t brc);
    static BorderDefinition FromBrc(const unsigned char* brc);  // 8 bytes
    bool visible() const { return set && type != 0; }
};

// A cell of a row definition: its edges and what its TC says.
struct CellDefinition {
    int left = 0, right = 0;  // twips
    bool firstMerged = false, merged = false, vertMerge = false, vertRestart = false;
    int vAlign = 0;
    BorderDefinition borders[4];  // top, left, bottom, right
    int shading = 0xFFFFFF;
};

struct RowDefinition {
    enum { eTop, eLeft, eBottom, eRight, eInsideH, eInsideV };
    std::vector<CellDefinition> cells;
    BorderDefinition table[6];  // the row's table borders, in the order above
    int height = 0;  // twips; negative means exact
    bool header = false, cantSplit = false;
};

class Formatting {
public:
    Formatting(const std::vector<unsigned char>& tableStream, std::uint32_t fcStshf, std::uint32_t lcbStshf,
               std::uint32_t fcFfn, std::uint32_t lcbFfn, std::uint32_t fcLst, std::uint32_t lcbLst,
               std::uint32_t fcLfo, std::uint32_t lcbLfo);

    // Fills the model's style sheet, fonts and lists.
    void fill(intermediate::odf::TextDocumentPackages& doc) const;

    // Paragraph properties of a paragraph entry (style index and sprms).
    intermediate::odf::TextParagraphProperties paragraph(const unsigned char* papx, std::size_t size) const;
    // Character properties of a run over its paragraph's style.
    intermediate::odf::TextCharacterProperties character(const unsigned char* chpx, std::size_t size,
                                                         const std::wstring& paragraphStyle) const;
    static TableInfo Table(const unsigned char* papx, std::size_t size);
    static bool Row(const unsigned char* papx, std::size_t size, RowDefinition& row);
    // The page a section's property list (without its length) describes.
    static intermediate::common::TextPageGeometry Section(const unsigned char* sprms, std::size_t size);

    const std::wstring& fontName(unsigned index) const;
    static int IcoColour(unsigned ico);
    // A COLORREF (0x00BBGGRR, the top byte 0xFF for automatic) as 0xRRGGBB, -1 when automatic.
    static int ColorRef(std::uint32_t value);

private:
    struct Style {
        std::wstring name;
        int kind = 0;
        unsigned base = 0xFFF, next = 0xFFF;
        std::vector<unsigned char> papx, chpx;  // sprms only
        bool present = false;
    };
    struct Level {
        int start = 1, format = 0, follow = 0, justification = 0;
        std::wstring text;
        std::vector<unsigned char> papx, chpx;
    };
    struct List {
        std::int32_t id = 0;
        bool simple = false;
        std::vector<Level> levels;
    };

    void readStyles(const std::vector<unsigned char>& table, std::uint32_t fc, std::uint32_t lcb);
    void readFonts(const std::vector<unsigned char>& table, std::uint32_t fc, std::uint32_t lcb);
    void readLists(const std::vector<unsigned char>& table, std::uint32_t fcLst, std::uint32_t lcbLst,
                   std::uint32_t fcLfo, std::uint32_t lcbLfo);
    void applyCharacter(const unsigned char* sprms, std::size_t size, intermediate::odf::TextCharacterProperties& p,
                        const intermediate::odf::TextCharacterProperties* style) const;
    void applyParagraph(const unsigned char* sprms, std::size_t size, intermediate::odf::TextParagraphProperties& p) const;
    // The style's character and paragraph looks with its bases folded in.
    const intermediate::odf::TextCharacterProperties& styleCharacters(unsigned istd) const;
    const intermediate::odf::TextParagraphProperties& styleParagraph(unsigned istd) const;
    void resolveStyles();
    // Whether a list override restarts some level, and the numbering its
    // paragraphs count in (0 for none).
    bool restarts(std::size_t override) const;
    int numberingOfOverride(std::size_t override) const;

    std::vector<Style> m_styles;
    unsigned m_defaultFont = 0xFFFF;  // font index of text no style names
    std::vector<intermediate::odf::TextCharacterProperties> m_styleCharacters;
    std::vector<intermediate::odf::TextParagraphProperties> m_styleParagraphs;
    std::vector<std::wstring> m_fonts;
    std::vector<unsigned> m_fontCharsets;
    std::vector<List> m_lists;
    std::vector<int> m_overrideToList;  // list format override (0-based) -> list index
    std::map<unsigned, int> m_overrideStarts;  // (override << 4 | level) -> start
};

}  // namespace word97_2003
}  // namespace reader
