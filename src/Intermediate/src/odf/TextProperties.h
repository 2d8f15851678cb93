#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "Intermediate/src/common/TextInterfaces.h"

namespace intermediate {
namespace odfconverters {

class BorderProperties : public intermediate::common::ITextBorderProperties {
public:
    BorderProperties(BorderPos pos, BorderType type, unsigned int colour, unsigned int width, unsigned int space)
        : m_pos(pos), m_type(type), m_colour(colour), m_width(width), m_space(space) {}
    BorderPos getPos() const override { return m_pos; }
    BorderType getType() const override { return m_type; }
    unsigned int getColor() const override { return m_colour; }
    unsigned int getWidth() const override { return m_width; }
    unsigned int getSpace() const override { return m_space; }

private:
    BorderPos m_pos;
    BorderType m_type;
    unsigned int m_colour, m_width, m_space;
};

}  // namespace odfconverters

namespace odf {

// Owned borders, handed out as borrowed pointers.
class BorderList {
public:
    BorderList() = default;
    BorderList(const BorderList& other);
    BorderList& operator=(const BorderList& other);
    BorderList(BorderList&&) = default;
    BorderList& operator=(BorderList&&) = default;

    // Replaces a border already given for the same position.
    void set(const odfconverters::BorderProperties& border);
    std::list<common::ITextBorderProperties*> list() const;
    bool empty() const { return m_borders.empty(); }

private:
    std::vector<std::unique_ptr<odfconverters::BorderProperties>> m_borders;
};

class TextCharacterProperties : public common::ITextCharacterProperties {
public:
    TextCharacterProperties() = default;
    // What a run starts with under a style: only what the style turns on
    // is set, so that what it leaves open can still come from elsewhere.
    explicit TextCharacterProperties(const common::ITextStyle* style);

    std::wstring getStyleId() const override { return styleId; }
    std::wstring getFontName() const override { return fontName; }
    int getFontSize() const override { return fontSize; }
    int getFontColor() const override { return fontColor; }
    int isBold() const override { return bold; }
    int isItalic() const override { return italic; }
    int isUnderlined() const override { return underline; }
    int isStriked() const override { return strike; }
    int isCaps() const override { return caps; }
    int isSmallCaps() const override { return smallCaps; }
    int isVanish() const override { return vanish; }
    int getScript() const override { return script; }
    int getHighlightColor() const override { return highlight; }
    int getPosition() const override { return position; }

    // Fills every value this leaves not set from base.
    void Merge(const TextCharacterProperties& base);
    bool operator==(const TextCharacterProperties& other) const;
    std::size_t hash() const;

    std::wstring styleId;
    std::wstring fontName;
    int fontSize = 0;
    int fontColor = -1;
    std::uint8_t bold = 0, italic = 0, underline = 0, strike = 0, caps = 0, vanish = 0, smallCaps = 0;
    std::uint8_t script = common::eScriptBaseline;
    int highlight = 0xFFFFFF;
    int position = 0;  // half points up; 0 also when not set
};

class TextParagraphProperties : public common::ITextParagraphProperties {
public:
    TextParagraphProperties() = default;
    // What a paragraph starts with under a style: the style's values, with
    // the indents and numbering left for the paragraph to give.
    explicit TextParagraphProperties(const common::ITextStyle* style);

    std::wstring getStyleId() const override { return styleId; }
    bool isLocked() const override { return locked; }
    bool isHidden() const override { return hidden; }
    bool isSemiHidden() const override { return semiHidden; }
    bool isKeepNext() const override { return keepNext == 1; }
    bool isContextualSpacing() const override { return contextual == 1; }
    std::vector<common::TextTabStop> getTabStops() const override { return tabs; }
    int getOutlineLevel() const override { return outlineLevel; }
    int getSpacingBefore() const override { return spacingBefore; }
    int getSpacingAfter() const override { return spacingAfter; }
    int getLineSpacing() const override { return lineSpacing; }
    int getLineSpacingRule() const override { return lineRule; }
    int getBgColor() const override { return bgColor < 0 ? 0xFFFFFF : bgColor; }
    int getIndentLeft() const override { return indentLeft; }
    int getIndentLeftChars() const override { return indentLeftChars; }
    int getIndentHanging() const override { return indentHanging; }
    int getIndentFirstLine() const override { return indentFirstLine; }
    int getNumberingId() const override { return numberingId; }
    int getNumberingLevel() const override { return numberingLevel; }
    int getAlignement() const override { return alignment; }
    std::list<common::ITextBorderProperties*> getBorders() const override { return borders.list(); }
    int getIndentRight() const override { return indentRight; }

    // Fills every value this leaves not set from base. The style's own
    // flags (locked, hidden, semi-hidden) belong to each style alone.
    void Merge(const TextParagraphProperties& base);
    bool operator==(const TextParagraphProperties& other) const;
    std::size_t hash() const;

    std::wstring styleId;
    bool locked = false, hidden = false, semiHidden = false;
    std::uint8_t keepNext = 0, contextual = 0;  // tri-state
    int outlineLevel = -1;
    int spacingBefore = -1, spacingAfter = -1, lineSpacing = -1;
    int lineRule = common::eLineMultiple;  // goes with lineSpacing
    int bgColor = -1;  // -1 not set; 0xFFFFFF none
    // Indents may be negative: common::kIndentNotSet when not given.
    int indentLeft = common::kIndentNotSet, indentLeftChars = common::kIndentNotSet,
        indentHanging = common::kIndentNotSet, indentFirstLine = common::kIndentNotSet,
        indentRight = common::kIndentNotSet;
    int numberingId = -1, numberingLevel = -1;
    int alignment = common::eAlignNotSet;
    BorderList borders;
    std::vector<common::TextTabStop> tabs;
};

// Runs and paragraphs that look alike share one properties object: a
// document has few distinct looks and very many runs.
class TextPropertyPool {
public:
    std::shared_ptr<TextCharacterProperties> intern(const TextCharacterProperties& properties);
    std::shared_ptr<TextParagraphProperties> intern(const TextParagraphProperties& properties);

private:
    template <class T>
    struct Hash {
        std::size_t operator()(const std::shared_ptr<T>& p) const { return p->hash(); }
    };
    template <class T>
    struct Equal {
        bool operator()(const std::shared_ptr<T>& a, const std::shared_ptr<T>& b) const { return *a == *b; }
    };
    std::unordered_set<std::shared_ptr<TextCharacterProperties>, Hash<TextCharacterProperties>,
                       Equal<TextCharacterProperties>> m_characters;
    std::unordered_set<std::shared_ptr<TextParagraphProperties>, Hash<TextParagraphProperties>,
                       Equal<TextParagraphProperties>> m_paragraphs;
};

class TextStyle : public common::ITextStyle {
public:
    TextStyle(std::wstring id, std::wstring name, int kind)
        : m_id(std::move(id)), m_name(std::move(name)), m_kind(kind) {}
    TextStyle(const TextStyle& other);

    std::wstring getId() const override { return m_id; }
    std::wstring getName() const override { return m_name; }
    int getType() const override { return m_kind; }
    bool isDefault() const override { return m_default; }
    std::wstring getBasedStyleId() const override { return m_basedOn; }
    std::wstring getNextStyleId() const override { return m_next; }
    std::wstring getLinkStyleId() const override { return m_link; }
    bool isLocked() const override { return m_paragraph && m_paragraph->locked; }
    bool isHidden() const override { return m_paragraph && m_paragraph->hidden; }
    bool isSemiHidden() const override { return m_paragraph && m_paragraph->semiHidden; }
    bool isKeepNext() const override { return m_paragraph && m_paragraph->isKeepNext(); }
    bool isContextualSpacing() const override { return m_paragraph && m_paragraph->isContextualSpacing(); }
    std::vector<common::TextTabStop> getTabStops() const override {
        return m_paragraph ? m_paragraph->tabs : std::vector<common::TextTabStop>();
    }
    int getOutlineLevel() const override { return paragraphValue(&TextParagraphProperties::outlineLevel, 0); }
    int getSpacingBefore() const override { return paragraphValue(&TextParagraphProperties::spacingBefore, 0); }
    int getSpacingAfter() const override { return paragraphValue(&TextParagraphProperties::spacingAfter, 0); }
    int getLineSpacing() const override { return paragraphValue(&TextParagraphProperties::lineSpacing, 0); }
    int getLineSpacingRule() const override { return m_paragraph ? m_paragraph->lineRule : common::eLineMultiple; }
    int getNumberingId() const override { return paragraphValue(&TextParagraphProperties::numberingId, -1); }
    int getNumberingLevel() const override { return paragraphValue(&TextParagraphProperties::numberingLevel, -1); }
    int getBgColor() const override;
    int getAlignement() const override { return m_paragraph ? m_paragraph->alignment : common::eAlignNotSet; }
    std::list<common::ITextBorderProperties*> getBorders() const override;
    std::wstring getFontName() const override { return m_character ? m_character->fontName : std::wstring(); }
    int getFontSize() const override { return m_character ? m_character->fontSize : 0; }
    int getFontColor() const override { return m_character ? m_character->fontColor : -1; }
    bool isBold() const override { return m_character && m_character->bold == common::eFlagOn; }
    bool isItalic() const override { return m_character && m_character->italic == common::eFlagOn; }
    bool isUnderlined() const override { return m_character && m_character->underline == common::eFlagOn; }
    bool isCaps() const override { return m_character && m_character->caps == common::eFlagOn; }
    bool isStriked() const override { return m_character && m_character->strike == common::eFlagOn; }
    common::ITextParagraphProperties* getParagraphProperties() const override { return m_paragraph.get(); }
    common::ITextCharacterProperties* getCharacterProperties() const override { return m_character.get(); }

    // Folds a base style into this one: whatever this leaves not set comes
    // from base.
    TextStyle& operator+=(const TextStyle& base);

    void setDefault(bool isDefault) { m_default = isDefault; }
    void setBasedOn(std::wstring id) { m_basedOn = std::move(id); }
    void setNext(std::wstring id) { m_next = std::move(id); }
    void setLink(std::wstring id) { m_link = std::move(id); }
    // Created on first use.
    TextParagraphProperties& paragraph();
    TextCharacterProperties& character();
    const TextParagraphProperties* paragraphPart() const { return m_paragraph.get(); }
    const TextCharacterProperties* characterPart() const { return m_character.get(); }

private:
    int paragraphValue(int TextParagraphProperties::*field, int notSet) const {
        if (!m_paragraph || (*m_paragraph).*field < 0) return notSet;
        return (*m_paragraph).*field;
    }

    std::wstring m_id, m_name, m_basedOn, m_next, m_link;
    int m_kind;
    bool m_default = false;
    std::unique_ptr<TextParagraphProperties> m_paragraph;
    std::unique_ptr<TextCharacterProperties> m_character;
};

// The style sheet. Styles are looked up by id through an index.
class TextDocumentStyles : public common::ITextDocumentStyles {
public:
    common::ITextStyle* getDefaultStyle() const override { return m_default; }
    // One default per kind, when a style of that kind says it is one.
    common::ITextStyle* getDefaultStyleVector(int kind) const override;
    unsigned int getStyleCount() const override { return static_cast<unsigned int>(m_styles.size()); }
    common::ITextStyle* getStyleAt(unsigned int index) const override {
        return index < m_styles.size() ? m_styles[index].get() : nullptr;
    }
    common::ITextStyle* getStyleById(const std::wstring& id) const override;

    // Adds a style; a second style with an id already used is dropped
    // (returns null) so that ids stay unique.
    TextStyle* add(std::unique_ptr<TextStyle> style);
    TextStyle* find(const std::wstring& id);
    // The style used when a paragraph names none.
    void setDefault(TextStyle* style) { m_default = style; }
    // Folds every style with its chain of bases, nearest base first. A chain
    // that loops or runs deeper than a style sheet can mean is cut.
    void resolveInheritance();

private:
    TextStyle* m_default = nullptr;
    std::vector<std::unique_ptr<TextStyle>> m_styles;
    std::unordered_map<std::wstring, std::size_t> m_index;
};

class TextTableProperties : public common::ITextTableProperties {
public:
    int getPrefWidthType() const override { return prefWidthType; }
    int getPrefWidthValue() const override { return prefWidthValue; }
    int getTableIndent() const override { return indent; }
    int getCellMarginTop() const override { return marginTop; }
    int getCellMarginBottom() const override { return marginBottom; }
    int getCellMarginLeft() const override { return marginLeft; }
    int getCellMarginRight() const override { return marginRight; }
    std::list<common::ITextBorderProperties*> getBorders() const override { return borders.list(); }
    int getAlignement() const override { return alignment; }

    int prefWidthType = common::eWidthNone, prefWidthValue = 0, indent = 0;
    int marginTop = 0, marginBottom = 0, marginLeft = 0, marginRight = 0;
    int alignment = common::eAlignNotSet;
    BorderList borders;
};

class TextTableRowProperties : public common::ITextTableRowProperties {
public:
    bool isHeader() const override { return header; }
    int getWidthBefore() const override { return widthBefore; }
    int getWidthAfter() const override { return widthAfter; }
    int getHeight() const override { return height; }
    int getHeightRule() const override { return heightRule; }
    bool isCantSplit() const override { return cantSplit; }
    int getDivId() const override { return divId; }

    bool header = false, cantSplit = false;
    int widthBefore = 0, widthAfter = 0, height = 0, heightRule = common::eHeightAuto, divId = 0;
};

class TextTableCellProperties : public common::ITableCellProperties {
public:
    int getVAlignment() const override { return vAlign; }
    int getTextDirection() const override { return textDirection; }
    int getWidth() const override { return width; }
    int getWidthType() const override { return widthType; }
    int getVertMergeFlag() const override { return vertMerge; }
    std::list<common::ITextBorderProperties*> getBorders() const override { return borders.list(); }
    int getGridSpan() const override { return gridSpan; }
    int getFillColor() const override { return fill; }

    int vAlign = common::eVAlignTextTop, textDirection = 0, width = 0, widthType = common::eWidthNone;
    int vertMerge = common::eMergeNone, gridSpan = 1, fill = 0xFFFFFF;
    BorderList borders;
};

class TextBoxProperties : public common::ITextBoxProperties {
public:
    TextBoxProperties() = default;
    TextBoxProperties(int widthPt, int heightPt, int fillColour) : width(widthPt), height(heightPt), fill(fillColour) {}
    int getWidth() const override { return width; }
    int getHeight() const override { return height; }
    int getFillColor() const override { return fill; }
    const ::common::drawing::ShapeLook* getLook() const override { return look.get(); }
    bool isCanvas() const override { return canvas; }
    bool isPlaced() const override { return placed; }
    double getLeft() const override { return left; }
    double getTop() const override { return top; }
    double getRotation() const override { return rotation; }
    bool getFlipH() const override { return flipH; }
    bool getFlipV() const override { return flipV; }
    double getInset(int side) const override { return side >= 0 && side < 4 ? insets[side] : -1; }
    int getVerticalAnchor() const override { return anchor; }

    int width = 0, height = 0, fill = 0xFFFFFF;
    std::shared_ptr<const ::common::drawing::ShapeLook> look;
    bool canvas = false, placed = false, flipH = false, flipV = false;
    int anchor = 0;
    double left = 0, top = 0, rotation = 0;
    double insets[4] = {-1, -1, -1, -1};
};

}  // namespace odf
}  // namespace intermediate
