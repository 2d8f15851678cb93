#pragma once

// The format-neutral picture of a text document (a word-processing body, or
// the text of a slide's shapes). Readers build it, writers only read it.
//
// Conventions every implementation keeps:
// - An accessor ending in At with an index out of range returns null (or an
//   empty string); nothing here throws.
// - Spacing and indents are in twips, font sizes in points, text-box sizes in
//   points, picture sizes in pixels at 96 per inch, row heights in twips.
// - Colours are 0xRRGGBB. A text colour of -1 is not set; a background or
//   fill of 0xFFFFFF is none.
// - Integer paragraph properties below 0 are not set; alignment 10 is not set.
// - Character flags are tri-state: 0 not set (inherit), 1 on, 2 off.

#include <climits>
#include <ctime>
#include <list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Common/drawing/ShapeLook.h"

struct CHART_INFO;

namespace intermediate {
namespace common {

enum TextFlag { eFlagNotSet = 0, eFlagOn = 1, eFlagOff = 2 };
enum LineSpacingRule { eLineMultiple = 0, eLineExact = 1, eLineAtLeast = 2 };

// A tab stop: where (twips from the text's left edge), how text aligns on
// it, what fills the gap before it. A clearing stop removes an inherited
// stop at its position.
struct TextTabStop {
    enum Align { eLeft = 0, eCenter = 1, eRight = 2, eDecimal = 3, eClear = 4 };
    enum Leader { eNone = 0, eDots = 1, eHyphens = 2, eLine = 3 };
    int position = 0;
    int align = eLeft;
    int leader = eNone;
    bool operator==(const TextTabStop& o) const {
        return position == o.position && align == o.align && leader == o.leader;
    }
};
// Tab stops of base with own laid over them: own stops replace base's at
// their position, clearing stops remove them. Sorted, clearing ones gone.
std::vector<TextTabStop> MergeTabs(const std::vector<TextTabStop>& base, const std::vector<TextTabStop>& own);
enum TextAlignment {
    eAlignLeft = 0, eAlignCenter = 1, eAlignRight = 2, eAlignBoth = 3, eAlignDistribute = 4,
    eAlignMediumKashida = 5, eAlignNumTab = 6, eAlignHighKashida = 7, eAlignLowKashida = 8,
    eAlignThaiDistribute = 9, eAlignNotSet = 10
};
enum TextStyleKind { eStyleUnknown = 0, eStyleParagraph = 1, eStyleCharacter = 2, eStyleTable = 3, eStyleNumbering = 4 };
enum TextVertMerge { eMergeContinue = 0, eMergeStart = 1, eMergeNone = 2 };
enum TextVertAlign { eVAlignTextTop = 0, eVAlignTextCenter = 1, eVAlignTextBottom = 2 };
enum TextWidthType { eWidthNone = 0, eWidthAuto = 1, eWidthPercent = 2, eWidthTwips = 3 };
enum TextNumFormat { eNumDecimal = 0, eNumUpperRoman = 1, eNumLowerRoman = 2, eNumUpperLetter = 3, eNumLowerLetter = 4, eNumBullet = 23 };
enum TextScript { eScriptBaseline = 0, eScriptSuperscript = 1, eScriptSubscript = 2 };
enum TextRowHeightRule { eHeightAtLeast = 0, eHeightExact = 1, eHeightAuto = 2 };
// Which pages a header or footer stands on.
enum TextHeaderKind { eHeaderDefault = 0, eHeaderFirst = 1, eHeaderEven = 2 };
// An indent nothing gives: indents may be negative, so no small value will do.
const int kIndentNotSet = INT_MIN;

class ITextRun;
class ITextParagraphProperties;
class ITextCharacterProperties;
class ITextBorderProperties;
class ITextBoxWord;
class ITextPictureProperties;

class ITextContentUnit {
public:
    enum Kind { eParagraph = 0, eTable = 1, eOther = 2 };
    virtual ~ITextContentUnit() {}
    virtual int getType() const { return eOther; }
};

class ITextBookMarks {
public:
    virtual ~ITextBookMarks() {}
    virtual unsigned int getBookMarksCount() const = 0;
    virtual std::wstring getBookMarkAt(unsigned int index) const = 0;
};

class ITextParagraph : public ITextContentUnit, public ITextBookMarks {
public:
    int getType() const override { return eParagraph; }
    virtual unsigned int getRunCount() const = 0;
    virtual ITextRun* getRunAt(unsigned int index) const = 0;
    virtual ITextParagraphProperties* getParagraphProperties() const = 0;
    // The paragraph mark's own look, which its list number takes; null
    // when the paragraph does not say.
    virtual ITextCharacterProperties* getMarkProperties() const { return nullptr; }
    // The section that begins after this paragraph (counted from 0), or -1
    // when it ends none.
    virtual int getSectionBreak() const { return -1; }
};

class ITextHLink {
public:
    virtual ~ITextHLink() {}
    // A URL, or a bookmark name when internal.
    virtual std::wstring getRefString() const = 0;
    virtual bool isInternal() const = 0;
    // The tooltip, empty when there is none.
    virtual std::wstring getToolTip() const = 0;
};

class ITextRun {
public:
    virtual ~ITextRun() {}
    virtual std::wstring getText() const = 0;
    virtual ITextCharacterProperties* getRunProperties() const = 0;
    virtual std::list<ITextPictureProperties*> getPictures() const = 0;
    virtual const std::vector<std::shared_ptr<CHART_INFO>>& getCharts() const = 0;
    virtual std::list<ITextBoxWord*> getTextBoxes() const = 0;
    virtual ITextHLink* getHLink() const = 0;
    virtual bool lineBreak() const = 0;
    // The note (footnote or endnote) this run refers to, as an index into
    // the page content's notes; -1 when it refers to none.
    virtual int getNoteIndex() const = 0;
    // A page number or page count the page shows, not the text saved with it.
    enum PageField { eNoPageField = 0, ePageNumber = 1, ePageCount = 2 };
    virtual int getPageField() const { return eNoPageField; }
};

class ITextTableRow;
class ITextTableProperties;
class ITextTableRowProperties;
class ITableCellProperties;
class ITextBoxProperties;

class ITextTable : public ITextContentUnit {
public:
    int getType() const override { return eTable; }
    virtual unsigned int getRowCount() const = 0;
    virtual ITextTableRow* getRowAt(unsigned int index) const = 0;
    virtual ITextTableProperties* getTextTableProperties() const = 0;
};

class ITextTableCell;

class ITextTableRow {
public:
    virtual ~ITextTableRow() {}
    virtual unsigned int getCellCount() const = 0;
    virtual ITextTableCell* getCellAt(unsigned int index) const = 0;
    virtual ITextTableRowProperties* getRowProperties() const = 0;
};

class ITextTableCell {
public:
    virtual ~ITextTableCell() {}
    virtual unsigned int getUnitsCount() const = 0;
    virtual ITextContentUnit* getUnitAt(unsigned int index) const = 0;
    virtual ITableCellProperties* getCellProperties() const = 0;
};

// Hangs off a run; not a content unit of its own.
class ITextBoxWord {
public:
    virtual ~ITextBoxWord() {}
    virtual unsigned int getUnitsCount() const = 0;
    virtual ITextContentUnit* getUnitAt(unsigned int index) const = 0;
    virtual ITextBoxProperties* getTextBoxProperties() const = 0;
};

class ITextDocumentContent {
public:
    virtual ~ITextDocumentContent() {}
    virtual unsigned int getUnitsCount() const = 0;
    virtual ITextContentUnit* getUnitAt(unsigned int index) const = 0;
};

// The page of the document's first section, in twips; all zero when the
// document does not say.
struct TextPageGeometry {
    int width = 0, height = 0, top = 0, right = 0, bottom = 0, left = 0;
    int defaultTab = 0;  // twips between the default tab stops; 0 when not said
};

class ITextPageContent {
public:
    virtual ~ITextPageContent() {}
    virtual TextPageGeometry getPageGeometry() const { return TextPageGeometry(); }
    // The page of the section that starts at a section break (its number),
    // when the document gives it; zero sizes otherwise.
    virtual TextPageGeometry getSectionPage(int) const { return TextPageGeometry(); }
    virtual unsigned int getHeadersCount() const = 0;
    virtual ITextDocumentContent* getHeaderAt(unsigned int index) const = 0;
    virtual unsigned int getFootersCount() const = 0;
    virtual ITextDocumentContent* getFooterAt(unsigned int index) const = 0;
    // The pages each header or footer is for (TextHeaderKind). A document
    // with a first-page or even-page one has its default one for the rest.
    virtual int getHeaderKind(unsigned int) const { return eHeaderDefault; }
    virtual int getFooterKind(unsigned int) const { return eHeaderDefault; }
    // The section (counted from 0) from which on a header or footer is
    // used, until a later section brings its own.
    virtual int getHeaderSection(unsigned int) const { return 0; }
    virtual int getFooterSection(unsigned int) const { return 0; }
    // Footnotes and endnotes, in the order the body refers to them.
    virtual unsigned int getNotesCount() const = 0;
    virtual ITextDocumentContent* getNoteAt(unsigned int index) const = 0;
};

class ITextCharacterProperties {
public:
    virtual ~ITextCharacterProperties() {}
    virtual std::wstring getStyleId() const = 0;
    virtual std::wstring getFontName() const = 0;
    virtual int getFontSize() const = 0;    // points, 0 not set
    virtual int getFontColor() const = 0;   // -1 not set
    virtual int isBold() const = 0;         // the six flags are tri-state
    virtual int isItalic() const = 0;
    virtual int isUnderlined() const = 0;
    virtual int isStriked() const = 0;
    virtual int isCaps() const = 0;
    virtual int isSmallCaps() const { return eFlagNotSet; }
    virtual int isVanish() const = 0;
    virtual int getScript() const = 0;      // TextScript
    virtual int getHighlightColor() const = 0;  // 0xFFFFFF none
    // Raised (positive) or lowered text at its own size, in half points.
    virtual int getPosition() const { return 0; }
};

class ITextParagraphProperties {
public:
    virtual ~ITextParagraphProperties() {}
    virtual std::wstring getStyleId() const = 0;
    virtual bool isLocked() const = 0;
    virtual bool isHidden() const = 0;
    virtual bool isSemiHidden() const = 0;
    virtual bool isKeepNext() const = 0;
    // No space between this paragraph and a neighbour of the same style.
    virtual bool isContextualSpacing() const { return false; }
    // Its own tab stops, clearing ones included, by position.
    virtual std::vector<TextTabStop> getTabStops() const { return {}; }
    virtual int getOutlineLevel() const = 0;
    virtual int getSpacingBefore() const = 0;
    virtual int getSpacingAfter() const = 0;
    virtual int getLineSpacing() const = 0;
    // How getLineSpacing counts: eLineMultiple (240ths of a line),
    // eLineExact or eLineAtLeast (twips).
    virtual int getLineSpacingRule() const { return eLineMultiple; }
    virtual int getBgColor() const = 0;
    virtual int getIndentLeft() const = 0;
    virtual int getIndentLeftChars() const = 0;
    virtual int getIndentHanging() const = 0;
    virtual int getIndentFirstLine() const = 0;
    virtual int getNumberingId() const = 0;
    virtual int getNumberingLevel() const = 0;
    virtual int getAlignement() const = 0;
    virtual std::list<ITextBorderProperties*> getBorders() const = 0;
    virtual int getIndentRight() const = 0;
};

class ITextStyle {
public:
    virtual ~ITextStyle() {}
    virtual std::wstring getId() const = 0;
    virtual std::wstring getName() const = 0;
    virtual int getType() const = 0;
    virtual bool isDefault() const = 0;
    virtual std::wstring getBasedStyleId() const = 0;
    virtual std::wstring getNextStyleId() const = 0;
    virtual std::wstring getLinkStyleId() const = 0;
    virtual bool isLocked() const = 0;
    virtual bool isHidden() const = 0;
    virtual bool isSemiHidden() const = 0;
    virtual bool isKeepNext() const = 0;
    // No space between this paragraph and a neighbour of the same style.
    virtual bool isContextualSpacing() const { return false; }
    // Its own tab stops, clearing ones included, by position.
    virtual std::vector<TextTabStop> getTabStops() const { return {}; }
    virtual int getOutlineLevel() const = 0;
    virtual int getSpacingBefore() const = 0;
    virtual int getSpacingAfter() const = 0;
    virtual int getLineSpacing() const = 0;
    // How getLineSpacing counts: eLineMultiple (240ths of a line),
    // eLineExact or eLineAtLeast (twips).
    virtual int getLineSpacingRule() const { return eLineMultiple; }
    virtual int getNumberingId() const = 0;
    virtual int getNumberingLevel() const = 0;
    virtual int getBgColor() const = 0;
    virtual int getAlignement() const = 0;
    virtual std::list<ITextBorderProperties*> getBorders() const = 0;
    virtual std::wstring getFontName() const = 0;
    virtual int getFontSize() const = 0;
    virtual int getFontColor() const = 0;
    // True only where the style turns the flag on.
    virtual bool isBold() const = 0;
    virtual bool isItalic() const = 0;
    virtual bool isUnderlined() const = 0;
    virtual bool isCaps() const = 0;
    virtual bool isStriked() const = 0;
    // The style's own parts, null when it has none.
    virtual ITextParagraphProperties* getParagraphProperties() const = 0;
    virtual ITextCharacterProperties* getCharacterProperties() const = 0;
};

class ITextDocumentStyles {
public:
    virtual ~ITextDocumentStyles() {}
    virtual ITextStyle* getDefaultStyle() const = 0;
    virtual ITextStyle* getDefaultStyleVector(int kind) const = 0;
    virtual unsigned int getStyleCount() const = 0;
    virtual ITextStyle* getStyleAt(unsigned int index) const = 0;
    // Null for an unknown id.
    virtual ITextStyle* getStyleById(const std::wstring& id) const = 0;
};

class ITextBorderProperties {
public:
    enum BorderPos { eTop = 0, eLeft = 1, eBottom = 2, eRight = 3, eInsideH = 4, eInsideV = 5 };
    enum BorderType {
        eNone = 0, eSingle = 1, eThick = 2, eDouble = 3, eUnused = 4, eHairline = 5, eDotted = 6, eDashed = 7,
        eDotDash = 8, eDotDotDash = 9, eTriple = 10, eThinThickSmall = 11, eThickThinSmall = 12,
        eThinThickThinSmall = 13, eThinThickMedium = 14, eThickThinMedium = 15, eThinThickThinMedium = 16,
        eThinThickLarge = 17, eThickThinLarge = 18, eThinThickThinLarge = 19, eWave = 20, eDoubleWave = 21,
        eDashSmallGap = 22, eDashDotStroked = 23, eEmboss3D = 24, eEngrave3D = 25
    };
    enum { eNoWidth = 255 };
    virtual ~ITextBorderProperties() {}
    virtual BorderPos getPos() const = 0;
    virtual BorderType getType() const = 0;
    virtual unsigned int getColor() const = 0;
    virtual unsigned int getWidth() const = 0;  // pixels; eNoWidth when none is given
    virtual unsigned int getSpace() const = 0;
};

class ITextTableProperties {
public:
    virtual ~ITextTableProperties() {}
    virtual int getPrefWidthType() const = 0;
    virtual int getPrefWidthValue() const = 0;
    virtual int getTableIndent() const = 0;
    virtual int getCellMarginTop() const = 0;
    virtual int getCellMarginBottom() const = 0;
    virtual int getCellMarginLeft() const = 0;
    virtual int getCellMarginRight() const = 0;
    virtual std::list<ITextBorderProperties*> getBorders() const = 0;
    virtual int getAlignement() const = 0;
};

class ITextTableRowProperties {
public:
    virtual ~ITextTableRowProperties() {}
    virtual bool isHeader() const = 0;
    virtual int getWidthBefore() const = 0;
    virtual int getWidthAfter() const = 0;
    virtual int getHeight() const = 0;
    virtual int getHeightRule() const = 0;
    virtual bool isCantSplit() const = 0;
    virtual int getDivId() const = 0;
};

class ITableCellProperties {
public:
    virtual ~ITableCellProperties() {}
    virtual int getVAlignment() const = 0;
    virtual int getTextDirection() const = 0;
    virtual int getWidth() const = 0;
    virtual int getWidthType() const = 0;
    virtual int getVertMergeFlag() const = 0;
    virtual std::list<ITextBorderProperties*> getBorders() const = 0;
    virtual int getGridSpan() const = 0;
    virtual int getFillColor() const = 0;
};

class ITextPictureProperties {
public:
    virtual ~ITextPictureProperties() {}
    // Numbered from 0 in order of creation.
    virtual int getId() const = 0;
    virtual int getWidth() const = 0;
    virtual int getHeight() const = 0;
    // Extension of the image bytes ("png", "jpg", "wmf"...), empty when the
    // picture is only a link.
    virtual std::wstring getExtention() const = 0;
    // Where a linked picture lives; shown as a link, never fetched.
    virtual std::wstring getUrl() const { return std::wstring(); }
    virtual std::wstring getDescription() const = 0;
    // Cut and recoloured as the document says; null: shown as stored.
    virtual const ::common::drawing::PictureLook* getLook() const { return nullptr; }
    // The image bytes; null for a linked picture. Pictures with the same
    // bytes may share them.
    virtual std::shared_ptr<const std::vector<unsigned char>> getData() const = 0;
    // Writes the image bytes to path; false when there are none or the
    // file cannot be written.
    virtual bool __save(const std::wstring& path) const = 0;
};

class ITextBoxProperties {
public:
    virtual ~ITextBoxProperties() {}
    virtual int getWidth() const = 0;   // points
    virtual int getHeight() const = 0;  // points
    virtual int getFillColor() const = 0;
    // The drawn look (outline, fill, geometry); null: a plain framed box.
    virtual const ::common::drawing::ShapeLook* getLook() const { return nullptr; }
    // A drawing canvas: its boxes lie at their places inside it.
    virtual bool isCanvas() const { return false; }
    // A box inside a canvas: where it lies, in points from the canvas's
    // corner, and how it is turned.
    virtual bool isPlaced() const { return false; }
    virtual double getLeft() const { return 0; }
    virtual double getTop() const { return 0; }
    virtual double getRotation() const { return 0; }
    virtual bool getFlipH() const { return false; }
    virtual bool getFlipV() const { return false; }
    // Text insets in points (left, top, right, bottom); negative: default.
    virtual double getInset(int side) const { (void)side; return -1; }
    // Where the text sits from top to bottom: 0 top, 1 middle, 2 bottom.
    virtual int getVerticalAnchor() const { return 0; }
};

class ITextNumLevel {
public:
    virtual ~ITextNumLevel() {}
    virtual int getLevelId() const = 0;
    virtual int getStartValue() const = 0;
    virtual int getNumFormat() const = 0;
    virtual int getFollowingChar() const = 0;
    virtual std::wstring getLevelText() const = 0;
    virtual int getJustification() const = 0;
    virtual ITextParagraphProperties* getParagraphProperties() const = 0;
    virtual ITextCharacterProperties* getRunProperties() const = 0;
};

class ITextAbstractNum {
public:
    virtual ~ITextAbstractNum() {}
    virtual int getId() const = 0;
    virtual int getMultiLevelType() const = 0;
    virtual unsigned int getLevelsCount() const = 0;
    virtual ITextNumLevel* getLevelAt(unsigned int index) const = 0;
};

class ITextNumberingTable {
public:
    virtual ~ITextNumberingTable() {}
    virtual ITextAbstractNum* getAbstractNumById(int id) const = 0;
};

class ITextFont {
public:
    virtual ~ITextFont() {}
    virtual int getSize() const = 0;
    virtual int getFamily() const = 0;
    virtual int getCharset() const = 0;
    virtual std::wstring getName() const = 0;
    virtual std::wstring getAltName() const = 0;
    virtual std::wstring getPanose() const = 0;
    virtual bool isTrueType() const = 0;
    virtual int getSignature() const = 0;
};

class ITextFontTable {
public:
    virtual ~ITextFontTable() {}
    virtual unsigned int getFontCount() const = 0;
    virtual ITextFont* getFontAt(unsigned int index) const = 0;
    virtual ITextFont* getDefaultFont() const = 0;
};

class ITextMeta {
public:
    typedef std::list<std::pair<std::wstring, std::wstring>> NamedValues;
    virtual ~ITextMeta() {}
    virtual std::wstring getGenerator() const = 0;
    virtual std::wstring getInitialCreator() const = 0;
    virtual std::wstring getCreator() const = 0;
    virtual std::wstring getCompany() const = 0;
    // All fields zero when the document does not say.
    virtual std::tm getCreationDate() const = 0;
    virtual std::tm getModifiedDate() const = 0;
    // Counts the document does not hold, or holds negative, are 0.
    virtual int getRevisionNum() const = 0;
    virtual int getPageCount() const = 0;
    virtual int getWordCount() const = 0;
    virtual int getCharCount() const = 0;
    virtual int getLineCount() const = 0;
    virtual int getParagraphCount() const = 0;
    virtual NamedValues::const_iterator begin() const = 0;
    virtual NamedValues::const_iterator end() const = 0;
    // The document's title and language tag ("en-US"), empty when unknown.
    virtual std::wstring getTitle() const = 0;
    virtual std::wstring getLanguage() const = 0;
};

// The one object a reader hands to the writer; owns everything reachable
// from it.
class ITextDocumentPackages : public ITextMeta, public ITextFontTable, public ITextNumberingTable,
                              public ITextDocumentStyles, public ITextDocumentContent, public ITextPageContent {
};

}  // namespace common
}  // namespace intermediate
