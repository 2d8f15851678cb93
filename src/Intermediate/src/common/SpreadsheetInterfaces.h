/*
 * Declares the format-neutral interfaces through which a spreadsheet is handed to the spreadsheet
 * writer: sheets, cell styles, fonts, palette, document metadata and calculation flags.
 * IDocumentPackages inherits all of them, so one object answers every query. A writer reaches
 * sheets through ISpreadsheet's Begin/End table range, then walks each ITable's rows, columns,
 * drawn objects and merged ranges. Most members are pure virtual; only IMeta, IFontFaces and
 * ICalculationSettings carry behaviour of their own.
 */
#pragma once

#include <ctime>
#include <list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Common/DocumentProperties.h"
#include "Common/data/DataTable.h"
#include "Intermediate/src/common/DrawInterfaces.h"

// Only forward-declared: ITable holds charts as shared_ptr<CHART_INFO> in a vector's iterator
// type, and shared_ptr does not need the complete type for that.
struct CHART_INFO;

namespace intermediate {
namespace common {

// Values are the BIFF8 codes; the 2007 reader maps onto them.
enum TypeBorderLine {
    eBorderNone = 0, eBorderThin = 1, eBorderMedium = 2, eBorderDashed = 3, eBorderDotted = 4,
    eBorderThick = 5, eBorderDouble = 6, eBorderHair = 7, eBorderMediumDashed = 8, eBorderDashDot = 9,
    eBorderMediumDashDot = 10, eBorderDashDotDot = 11, eBorderMediumDashDotDot = 12, eBorderSlantedDashDot = 13
};
enum TypeHorizontalAlignment {
    eHAlignGeneral = 0, eHAlignLeft = 1, eHAlignCenter = 2, eHAlignRight = 3, eHAlignFill = 4,
    eHAlignJustify = 5, eHAlignCenterAcross = 6, eHAlignDistributed = 7
};
enum TypeVerticalAlignment { eVAlignTop = 0, eVAlignCenter = 1, eVAlignBottom = 2, eVAlignJustify = 3, eVAlignDistributed = 4 };
// The two accounting styles are 0x21 and 0x22, not 3 and 4, so code must not treat this enum as a
// dense 0..n range or use it as an array index.
enum UnderLineStyle { eUnderlineNone = 0, eUnderlineSingle = 1, eUnderlineDouble = 2, eUnderlineSingleAccounting = 0x21, eUnderlineDoubleAccounting = 0x22 };
enum SubScriptStatus { eScriptNone = 0, eScriptSuper = 1, eScriptSub = 2 };
// Each value is a single bit, so several combine in the unsigned int that IFontFace::GetStyleText
// returns; italic with shadow is 1 | 8 = 9.
enum StyleText { eStyleItalic = 1, eStyleStrikeOut = 2, eStyleOutline = 4, eStyleShadow = 8 };
// The order differs from ITextBorderProperties::BorderPos in the text model, where bottom is 2 and
// right is 3, so positions cannot be copied between the two as plain numbers.
enum eBORDER_TYPE { eBorderTop = 0, eBorderLeft = 1, eBorderRight = 2, eBorderBottom = 3 };

// One merged range of a sheet, reached through ITable's operator[] with an index from 0 to
// GetMergeCellCount() - 1.
class IMergedCell {
public:
    virtual unsigned int GetRowStart() const = 0;
    virtual unsigned int GetRowEnd() const = 0;
    virtual unsigned int GetColumnStart() const = 0;
    virtual unsigned int GetColumnEnd() const = 0;
    virtual ~IMergedCell() {}
};

class IFontFace {
public:
    virtual ~IFontFace() {}
    virtual unsigned int GetHeight() const = 0;  // points
    virtual unsigned int GetStyleText() const = 0;
    virtual unsigned int GetBoldWidth() const = 0;
    virtual SubScriptStatus GetSubScriptStatus() const = 0;
    virtual UnderLineStyle GetUnderLineStyle() const = 0;
    virtual unsigned char GetFamily() const = 0;
    virtual unsigned char GetCharset() const = 0;
    virtual std::wstring GetName() const = 0;
    virtual unsigned int GetColor() const = 0;  // 0x00RRGGBB, 0xFFFFFFFF none
};

// One cell format.
class IStyle {
public:
    virtual ~IStyle() {}
    virtual unsigned int GetIndexFont() const = 0;
    virtual unsigned int GetIndexFormat() const = 0;
    virtual bool IsHidden() const = 0;
    virtual TypeHorizontalAlignment GetHAlignment() const = 0;
    virtual bool IsWrapText() const = 0;
    virtual TypeVerticalAlignment GetVAlignmentText() const = 0;
    virtual bool IsMergeCell() const = 0;
    virtual TypeBorderLine GetLeftBorderType() const = 0;
    virtual TypeBorderLine GetRightBorderType() const = 0;
    virtual TypeBorderLine GetTopBorderType() const = 0;
    virtual TypeBorderLine GetBottomBorderType() const = 0;
    virtual unsigned int GetLeftBorderColor() const = 0;
    virtual unsigned int GetRightBorderColor() const = 0;
    virtual unsigned int GetTopBorderColor() const = 0;
    virtual unsigned int GetBottomBorderColor() const = 0;
    virtual unsigned int GetForeColor() const = 0;
    virtual unsigned int GetBackColor() const = 0;
    // Borders and their colours are the only parts of a style this interface lets a caller change;
    // every other property is read-only here.
    virtual void SetLeftBorderType(TypeBorderLine type) = 0;
    virtual void SetRightBorderType(TypeBorderLine type) = 0;
    virtual void SetTopBorderType(TypeBorderLine type) = 0;
    virtual void SetBottomBorderType(TypeBorderLine type) = 0;
    virtual void SetLeftBorderColor(unsigned int rgb) = 0;
    virtual void SetRightBorderColor(unsigned int rgb) = 0;
    virtual void SetTopBorderColor(unsigned int rgb) = 0;
    virtual void SetBottomBorderColor(unsigned int rgb) = 0;
    virtual unsigned int GetTextRotation() const = 0;
};

// One sheet.
class ITable {
public:
    // Rows and columns use DataTable's own iterator types, so BeginRow/EndRow and GetRowIterAt
    // give the same kind of iterator over the sheet's cells.
    typedef ::common::data::DataTable::RowIterator RowIterator;
    typedef ::common::data::DataTable::ColumnIterator ColumnIterator;
    // Each kind of drawn object is exposed as a count plus a Begin/End pair. Buttons, check boxes
    // and group boxes share TextObjectIterator; combo and list boxes share ContentObjectIterator.
    typedef std::vector< ::common::IImage*>::const_iterator ImageIterator;
    typedef std::vector<std::shared_ptr<CHART_INFO> >::const_iterator ChartIterator;
    typedef std::vector< ::common::ITableTextDrawObject*>::const_iterator TextObjectIterator;
    typedef std::vector< ::common::ITableContentDrawObject*>::const_iterator ContentObjectIterator;
    typedef std::vector< ::common::ITextBox*>::const_iterator TextBoxIterator;

    virtual ~ITable() {}
    // The row and column accessors are not const, unlike the object and merge accessors, so they
    // can only be called through a non-const ITable.
    virtual unsigned int GetRowCount() = 0;
    virtual RowIterator BeginRow() = 0;
    virtual RowIterator EndRow() = 0;
    virtual RowIterator GetRowIterAt(unsigned int rowIndex) = 0;
    virtual unsigned int GetColumnCount() = 0;
    virtual ColumnIterator BeginColumn() = 0;
    virtual ColumnIterator EndColumn() = 0;
    virtual ColumnIterator GetColumnIterAt(unsigned int columnIndex) = 0;
    virtual std::wstring GetName() const = 0;
    virtual unsigned int GetImagesCount() const = 0;
    virtual ImageIterator BeginImage() const = 0;
    virtual ImageIterator EndImage() const = 0;
    virtual unsigned int GetChartsCount() const = 0;
    virtual ChartIterator BeginChart() const = 0;
    virtual ChartIterator EndChart() const = 0;
    virtual unsigned int GetButtonCount() const = 0;
    virtual TextObjectIterator BeginButton() const = 0;
    virtual TextObjectIterator EndButton() const = 0;
    virtual unsigned int GetCheckBoxCount() const = 0;
    virtual TextObjectIterator BeginCheckBox() const = 0;
    virtual TextObjectIterator EndCheckBox() const = 0;
    virtual unsigned int GetGroupBoxCount() const = 0;
    virtual TextObjectIterator BeginGroupBox() const = 0;
    virtual TextObjectIterator EndGroupBox() const = 0;
    virtual unsigned int GetComboBoxCount() const = 0;
    virtual ContentObjectIterator BeginComboBox() const = 0;
    virtual ContentObjectIterator EndComboBox() const = 0;
    virtual unsigned int GetListBoxCount() const = 0;
    virtual ContentObjectIterator BeginListBox() const = 0;
    virtual ContentObjectIterator EndListBox() const = 0;
    virtual unsigned int GetTextBoxCount() const = 0;
    virtual TextBoxIterator BeginTextBox() const = 0;
    virtual TextBoxIterator EndTextBox() const = 0;
    virtual std::wstring GetHeaderText() const = 0;
    virtual std::wstring GetFooterText() const = 0;
    virtual unsigned int GetMergeCellCount() const = 0;
    // Called through a pointer as (*table)[i]; returns the merged range at index i.
    virtual IMergedCell* operator[](unsigned int index) const = 0;
    virtual double GetDefRowHeight() const = 0;
    virtual double GetDefColumnWidth() const = 0;
    virtual bool GetGridLines() const = 0;
    // A hidden sheet has no tab; its page is still written for links to it.
    virtual bool IsHidden() const { return false; }
};

class IMeta {
public:
    // Together with begin() and end(), this lets a range-for walk the document's name/value
    // property pairs in list order.
    typedef std::list<std::pair<std::wstring, std::wstring> >::const_iterator PropertyIterator;

    // Unlike the getters below, the generator is a fixed default and is not read from
    // GetDocumentProperties.
    virtual std::wstring GetGenerator() const { return L"TSRO"; }
    // What the document says of itself; the getters below answer from it.
    virtual const ::common::DocumentProperties& GetDocumentProperties() const = 0;
    // The properties' author becomes the initial creator and lastAuthor becomes the creator; an
    // absent value gives an empty string.
    virtual std::wstring GetInitialCreator() const { return GetDocumentProperties().author.value_or(std::wstring()); }
    virtual std::wstring GetCreator() const { return GetDocumentProperties().lastAuthor.value_or(std::wstring()); }
    // A document without the date gives zeroes with day 1.
    virtual std::tm GetCreationDate() const { return dateOr(GetDocumentProperties().created); }
    // Goes through dateOr like the creation date, so a missing modified date gives the same
    // placeholder.
    virtual std::tm GetModifiedDate() const { return dateOr(GetDocumentProperties().modified); }
    virtual PropertyIterator begin() const = 0;
    virtual PropertyIterator end() const = 0;
    virtual ~IMeta() {}

protected:
    // The value-initialised tm has every field at zero; tm_mday is then set to 1 because a zero
    // day of month is outside its 1..31 range. Since tm_year counts from 1900 and tm_mon from 0,
    // the result reads as 1 January 1900 at midnight.
    static std::tm dateOr(const std::optional<std::tm>& date) {
        if (date) return *date;
        std::tm none{};
        none.tm_mday = 1;
        return none;
    }
};

class IPalette {
public:
    virtual ~IPalette() {}
    virtual unsigned int GetColorFromPalette(unsigned int index) const = 0;
};

class IFontFaces {
public:
    virtual ~IFontFaces() {}
    virtual unsigned int GetFontFaceCount() const = 0;
    virtual IFontFace* GetFontFaceAt(unsigned int index) const = 0;
    // Takes face 0 as the default when there is at least one face; with a count of 0 it returns
    // nullptr, which callers must check.
    virtual IFontFace* GetDefaultFont() const { return GetFontFaceCount() > 0 ? GetFontFaceAt(0) : nullptr; }
};

class IStyles {
public:
    virtual ~IStyles() {}
    virtual unsigned int GetStyleCount() const = 0;
    virtual IStyle* GetStyleAt(unsigned int index) const = 0;
};

// Flags nothing in the conversion reads; kept for completeness.
class ICalculationSettings {
public:
    // Each flag is one bit of m_settings. SetAll stores 0xFF, exactly all eight flags together:
    // 1+2+4+8+16+32+64+128 = 255.
    enum Flag {
        eCaseSensitive = 1, eWholeCell = 2, ePrecisionAsShown = 4, eAutomaticFindLabels = 8,
        eRegularExpression = 16, eNullYear = 32, eNullDate = 64, eIteration = 128
    };
    virtual ~ICalculationSettings() {}
    virtual bool IsCaseSensitive() const { return has(eCaseSensitive); }
    virtual bool IsSearchCriteriaMustApplyToWholeCell() const { return has(eWholeCell); }
    virtual bool IsPrecisionAsShown() const { return has(ePrecisionAsShown); }
    virtual bool IsAutomaticFindLabels() const { return has(eAutomaticFindLabels); }
    virtual bool IsUseRegularExpression() const { return has(eRegularExpression); }
    virtual bool IsNullYear() const { return has(eNullYear); }
    virtual bool IsNullDate() const { return has(eNullDate); }
    virtual bool IsIteration() const { return has(eIteration); }
    // Each setter ORs in its own bit and leaves the others alone; setting a flag twice changes
    // nothing.
    virtual void SetCaseSensitive() { m_settings |= eCaseSensitive; }
    virtual void SetSearchCriteriaMustApplyToWholeCell() { m_settings |= eWholeCell; }
    virtual void SetPrecisionAsShown() { m_settings |= ePrecisionAsShown; }
    virtual void SetAutomaticFindLabels() { m_settings |= eAutomaticFindLabels; }
    virtual void SetUseRegularExpression() { m_settings |= eRegularExpression; }
    virtual void SetNullYear() { m_settings |= eNullYear; }
    virtual void SetNullDate() { m_settings |= eNullDate; }
    virtual void SetIteration() { m_settings |= eIteration; }
    virtual void SetAll() { m_settings = 0xFF; }
    // ~flag has every bit set except that flag's, so the AND clears only that bit and keeps the
    // others.
    virtual void ClearCaseSensitive() { m_settings &= ~eCaseSensitive; }
    virtual void ClearSearchCriteriaMustApplyToWholeCell() { m_settings &= ~eWholeCell; }
    virtual void ClearPrecisionAsShown() { m_settings &= ~ePrecisionAsShown; }
    virtual void ClearAutomaticFindLabels() { m_settings &= ~eAutomaticFindLabels; }
    virtual void ClearUseRegularExpression() { m_settings &= ~eRegularExpression; }
    virtual void ClearNullYear() { m_settings &= ~eNullYear; }
    virtual void ClearNullDate() { m_settings &= ~eNullDate; }
    virtual void ClearIteration() { m_settings &= ~eIteration; }
    virtual void ClearAll() { m_settings = 0; }
    // The raw bitmask; after SetCaseSensitive and SetIteration on a fresh object it is 1 | 128 =
    // 129.
    virtual unsigned int GetSettings() const { return m_settings; }

private:
    bool has(unsigned int flag) const { return (m_settings & flag) != 0; }
    // Starts at 0, so every flag reads false until a setter or SetAll runs.
    unsigned int m_settings = 0;
};

class ISpreadsheet {
public:
    // Sheets are reached as a Begin/End range of ITable pointers, in the order the vector holds
    // them.
    typedef std::vector<ITable*>::const_iterator TableIterator;
    virtual ~ISpreadsheet() {}
    virtual unsigned int GetTableCount() const = 0;
    virtual TableIterator BeginTable() const = 0;
    virtual TableIterator EndTable() const = 0;
};

// Adds no members; it only joins the calculation flags and the sheet list into one base for
// IDocumentPackages.
class IExcelDocumentContent : public ICalculationSettings, public ISpreadsheet {};

// The root the spreadsheet writer receives.
class IDocumentPackages : public IMeta, public IPalette, public IFontFaces, public IStyles,
                          public IExcelDocumentContent {};

}  // namespace common
}  // namespace intermediate
