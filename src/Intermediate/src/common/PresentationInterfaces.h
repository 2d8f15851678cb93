#pragma once

// The format-neutral picture of a slide show, between the two presentation
// readers and the presentation writer. Readers build it once; the writer
// only reads it.
//
// Conventions every implementation keeps:
// - Geometry is in the source's own unit (master units, 576 per inch, for
//   97-2003; EMU, 914400 per inch, for 2007), origin at the slide's top
//   left; getUnitsPerInch() says which. Nothing here converts units.
// - Font sizes are in points; colours are 0xRRGGBB and -1 is "none".
// - An accessor ending in At with an index out of range returns null.
// - Every text is the document's own: the writer escapes it for where it
//   lands, readers never do.
// - Every container owns what it lists; the document outlives nothing it
//   hands out.

#include <memory>
#include <string>
#include <vector>

#include "Common/DocumentProperties.h"
#include "Common/drawing/ShapeLook.h"
#include "Intermediate/src/common/DrawInterfaces.h"
#include "Intermediate/src/common/TextInterfaces.h"

struct CHART_INFO;

namespace intermediate {
namespace common {

// A rectangle on the slide, edges included, in slide units.
struct PPRect {
    long long left = 0, top = 0, right = 0, bottom = 0;
    long long width() const { return right - left; }
    long long height() const { return bottom - top; }
};

// What one element of a text box's text stream is.
enum PPTextObjectType {
    PP_TEXT = 0,        // a run of text (IPPText)
    PP_LIST = 1,        // a nested list (IPPList)
    PP_LIST_BEGIN = 2,  // opens a list level
    PP_LIST_END = 3,    // closes the innermost list level
    PP_LIST_ITEM = 4,   // starts a bulleted or numbered paragraph
    PP_EMPTY_LINE = 5   // an empty paragraph
};

enum PPListType { eListNone = 0, eListBullet = 1, eListNumbered = 2, eListSquare = 3, eListCircle = 4 };

// How a numbered list counts (the autonumber schemes both formats share).
enum PPNumberScheme {
    eNumArabicPeriod = 0,   // 1.
    eNumArabicParen = 1,    // 1)
    eNumArabicPlain = 2,    // 1
    eNumAlphaLcPeriod = 3,  // a.
    eNumAlphaUcPeriod = 4,  // A.
    eNumAlphaLcParen = 5,   // a)
    eNumAlphaUcParen = 6,   // A)
    eNumRomanLcPeriod = 7,  // i.
    eNumRomanUcPeriod = 8,  // I.
    eNumArabicParenBoth = 9,    // (1)
    eNumAlphaLcParenBoth = 10,  // (a)
    eNumAlphaUcParenBoth = 11,  // (A)
    eNumRomanLcParen = 12,      // i)
    eNumRomanLcParenBoth = 13,  // (i)
    eNumRomanUcParen = 14,      // I)
    eNumRomanUcParenBoth = 15   // (I)
};

enum PPAlign { eAlignNone = 0, eAlignLeftPP = 1, eAlignCenterPP = 2, eAlignRightPP = 3, eAlignJustifyPP = 4 };
enum PPVerticalAnchor { eAnchorTop = 0, eAnchorMiddle = 1, eAnchorBottom = 2 };

// The look of one run and of the paragraph it sits in, resolved by the
// reader through the whole inheritance chain (masters, layouts, defaults).
struct IPPTextStyle {
    enum FontStyle { eBold = 1, eItalic = 2, eUnderline = 4, eStrike = 8, eSuperscript = 16, eSubscript = 32 };

    std::wstring faceName;   // empty: inherit the page's face
    double fontSize = 0;     // points; 0 not set
    unsigned fontStyle = 0;  // FontStyle bits
    int color = -1;          // 0xRRGGBB, -1 not set
    int align = eAlignNone;  // PPAlign, for the paragraph
    int listType = eListNone;
    int level = 0;           // list or indent level, 0 = top
    std::wstring hyperlink;  // as the document gives it; the writer vets it
    // Bullets: the character as Unicode (symbol fonts already mapped), its
    // colour (-1: the text's) and its size as a fraction of the text (0: 1).
    std::wstring bulletChar;
    int bulletColor = -1;
    double bulletSize = 0;
    int numberScheme = eNumArabicPeriod;  // PPNumberScheme, numbered lists
    int numberStart = 1;
    // Paragraph geometry in slide units, -1 not set.
    long long marginLeft = -1, indent = -1;
    // Spacing in points, -1 not set; line spacing in percent, 0 not set.
    double spaceBefore = -1, spaceAfter = -1;
    int lineSpacing = 0;

    virtual ~IPPTextStyle() {}
    virtual const std::wstring& getFaceName() const { return faceName; }
    virtual double getFontSize() const { return fontSize; }
    virtual unsigned getFontStyle() const { return fontStyle; }
    virtual int getColor() const { return color; }
    virtual int getAlign() const { return align; }
    bool hasStyle(FontStyle s) const { return (getFontStyle() & s) != 0; }
};

class IPPTextObject {
public:
    virtual ~IPPTextObject() {}
    virtual PPTextObjectType GetType() const = 0;
    virtual const IPPTextStyle* GetStyle() const { return nullptr; }
    virtual std::wstring GetHyperLink() const {
        const IPPTextStyle* s = GetStyle();
        return s ? s->hyperlink : std::wstring();
    }
    // The paragraph (text segment) this object came from, counted from 0;
    // consecutive objects of one paragraph share it.
    virtual int GetRunIndex() const = 0;
};

class IPPText : public IPPTextObject {
public:
    PPTextObjectType GetType() const override { return PP_TEXT; }
    virtual const wchar_t* GetText() const = 0;  // not terminated
    virtual unsigned GetLengthText() const = 0;
    // A style class name shared by runs that look alike; may be empty.
    virtual std::wstring GetNameFont() const { return std::wstring(); }
};

class IPPList : public IPPTextObject {
public:
    PPTextObjectType GetType() const override { return PP_LIST; }
    virtual wchar_t GetBullet() const { return 0x2022; }
    virtual unsigned GetTextObjCount() const = 0;
    virtual const IPPTextObject* GetTextObjAt(unsigned index) const = 0;
};

// A shape's outline and fill, as far as a page can draw them.
struct PPShapeStyle {
    enum Geometry { eRect = 0, eEllipse = 1, eRoundRect = 2, eLine = 3, eOther = 4 };
    int geometry = eRect;
    int fillColor = -1;       // -1: no fill
    double fillOpacity = 1.0;
    int lineColor = -1;       // -1: no outline
    double lineWidth = 0;     // points
    int lineDash = 0;         // 0 solid, 1 dashed, 2 dotted
    double rotation = 0;      // degrees, clockwise
    bool flipH = false, flipV = false;
    int verticalAnchor = eAnchorTop;  // PPVerticalAnchor
    // Text insets in slide units, -1: the format's default.
    long long insetLeft = -1, insetTop = -1, insetRight = -1, insetBottom = -1;
    bool vertical = false;    // text runs top to bottom
    bool noWrap = false;      // lines break only where the text breaks them
    // The drawn look in full (geometry, fills, arrowheads); null when the
    // reader gives only the fields above.
    std::shared_ptr<const ::common::drawing::ShapeLook> look;
};

class IPPFill {
public:
    virtual ~IPPFill() {}
    virtual int GetFillType() const = 0;
    virtual int GetColor() const = 0;
    virtual int GetBackColor() const = 0;
};

class IPPTextBox : public ::common::IRenderable {
public:
    virtual PPRect GetRect() const = 0;
    virtual unsigned GetTextObjCount() const = 0;
    virtual const IPPTextObject* GetTextObjAt(unsigned index) const = 0;
    // Numbered lists, by the run index of a list item's objects.
    virtual bool IsBulletNumeric(int runIndex) const { (void)runIndex; return false; }
    virtual int GetBulletNumericStartIndex(int runIndex) const { (void)runIndex; return 1; }
    virtual const IPPFill* GetFill() const { return nullptr; }
    virtual PPShapeStyle GetShapeStyle() const { return PPShapeStyle(); }
    // The shape's name or description, for alt text and titles; may be empty.
    virtual std::wstring GetName() const { return std::wstring(); }
    // True for the slide's title placeholder (the entry page lists titles).
    virtual bool IsTitle() const { return false; }
};

// A picture on a slide; GetBytes() are the picture as stored (metafiles
// included: the writer converts them).
class IPPImage : public ::common::IImage {
public:
    virtual PPRect GetRect() const = 0;
    // Fractions of the picture cut off at each edge, 0 none.
    virtual double GetCropLeft() const { return 0; }
    virtual double GetCropTop() const { return 0; }
    virtual double GetCropRight() const { return 0; }
    virtual double GetCropBottom() const { return 0; }
    virtual double GetRotation() const { return 0; }
    virtual bool GetFlipH() const { return false; }
    virtual bool GetFlipV() const { return false; }
    // The file extension the bytes claim ("png", "jpeg", "emf", ...); the
    // writer trusts the bytes, not this.
    virtual std::wstring GetExtension() const = 0;
    // The chart the picture shows (an embedded graph's own drawing), for its
    // data; null for other pictures.
    virtual std::shared_ptr<CHART_INFO> GetChart() const { return nullptr; }
    // The text the picture shows (an embedded document's), lines apart by
    // '\n', for readers who cannot see it; empty for other pictures.
    virtual std::wstring GetText() const { return std::wstring(); }

    // The drawing-object view, for code shared with sheets.
    unsigned GetLeft() const override { return clampEdge(GetRect().left); }
    unsigned GetTop() const override { return clampEdge(GetRect().top); }
    unsigned GetRight() const override { return clampEdge(GetRect().right); }
    unsigned GetBottom() const override { return clampEdge(GetRect().bottom); }
    int GetClipLeft() const override { return 0; }
    int GetClipRight() const override { return 0; }
    int GetClipTop() const override { return 0; }
    int GetClipBottom() const override { return 0; }
    double GetLeftDx() const override { return 0; }
    double GetTopDy() const override { return 0; }
    double GetRightDx() const override { return 0; }
    double GetBottomDy() const override { return 0; }
    int GetType() const override { return 0; }
    bool SaveToStream(void*) override { return true; }

private:
    static unsigned clampEdge(long long v) {
        return v < 0 ? 0u : (v > 0xFFFFFFFFLL ? 0xFFFFFFFFu : static_cast<unsigned>(v));
    }
};

// One edge of a table cell as the document draws it.
struct PPCellBorder {
    enum Side { eLeft = 0, eTop = 1, eRight = 2, eBottom = 3 };
    bool given = false;  // false: the document says nothing, the page's default applies
    int color = -1;      // 0xRRGGBB, -1: no line
    double width = 0;    // points
    int dash = 0;        // 0 solid, 1 dashed, 2 dotted
};

class ITableCell {
public:
    virtual ~ITableCell() {}
    virtual ITableCellProperties* getCellProperties() const { return nullptr; }
    virtual std::wstring getText() const = 0;
    // Styled text of the cell, as in a text box; empty: use getText().
    virtual unsigned getTextObjCount() const { return 0; }
    virtual const IPPTextObject* getTextObjAt(unsigned index) const { (void)index; return nullptr; }
    virtual unsigned getGridSpan() const { return 1; }
    virtual unsigned getRowSpan() const { return 1; }
    // A cell covered by a neighbour's span: not drawn.
    virtual bool isMerged() const { return false; }
    virtual int getFillColor() const { return -1; }
    virtual PPCellBorder getBorder(int side) const { (void)side; return PPCellBorder(); }
};

class IPPTableRow {
public:
    virtual ~IPPTableRow() {}
    virtual long long GetHeight() const { return 0; }  // slide units, 0 not given
    virtual unsigned GetCellCount() const = 0;
    virtual const ITableCell* GetCellAt(unsigned index) const = 0;
};

class IPPTable : public ::common::IRenderable {
public:
    virtual PPRect GetRect() const = 0;
    virtual unsigned GetColumnCount() const { return 0; }
    virtual long long GetColumnWidth(unsigned index) const { (void)index; return 0; }  // slide units
    virtual unsigned GetRowCount() const = 0;
    virtual const IPPTableRow* GetRowAt(unsigned index) const = 0;
};

// A chart drawn on a slide, placed in slide units.
struct PPChart {
    std::shared_ptr<CHART_INFO> chart;
    PPRect rect;
    int zIndex = 0;
};

class ISlide {
public:
    virtual ~ISlide() {}
    virtual unsigned getTextBoxCount() const = 0;
    virtual const IPPTextBox* getTextBoxAt(unsigned index) const = 0;
    virtual unsigned getTableCount() const = 0;
    virtual const IPPTable* getTableAt(unsigned index) const = 0;
    virtual unsigned getImageCount() const = 0;
    virtual IPPImage* getImageAt(unsigned index) const = 0;
    virtual unsigned getChartsCount() const = 0;
    virtual const PPChart* getChartAt(unsigned index) const = 0;
    // The slide's background colour, -1 none (white).
    virtual int getBackgroundColor() const { return -1; }
    // A background other than one colour (gradient, pattern); null for none.
    virtual const ::common::drawing::Fill* getBackgroundFill() const { return nullptr; }
    // The slide's title text, for the slide list; may be empty.
    virtual std::wstring getTitle() const { return std::wstring(); }
};

class IPowerPointDocumentContent {
public:
    virtual ~IPowerPointDocumentContent() {}
    virtual unsigned getHeightSlideDefault() const = 0;
    virtual unsigned getWidthSlideDefault() const = 0;
    virtual unsigned getUnitsPerInch() const = 0;
    virtual unsigned getSlidesCount() const = 0;
    virtual const ISlide* getSlideAt(unsigned index) const = 0;
};

// What a conversion hands the writer: the content, the document's own
// properties and what the reader had to skip.
class IPowerPointDocumentPackages {
public:
    virtual ~IPowerPointDocumentPackages() {}
    virtual const IPowerPointDocumentContent& getContent() const = 0;
    virtual std::wstring getTitle() const { return std::wstring(); }
    virtual std::wstring getLanguage() const { return std::wstring(); }  // BCP 47, empty unknown
    virtual std::wstring getCreator() const { return std::wstring(); }
    virtual std::vector<std::wstring> getWarnings() const { return std::vector<std::wstring>(); }
    // What the document says of itself (title, authors, dates, ...).
    virtual ::common::DocumentProperties getProperties() const { return ::common::DocumentProperties(); }
};

}  // namespace common
}  // namespace intermediate
