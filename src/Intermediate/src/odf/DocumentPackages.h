/*
 * Declares the adapters that present a 97-2003 workbook to the writer through the intermediate
 * interfaces. Style and FontFaceDecl each hold a copied reader record and use the workbook they
 * point at to turn palette indices into colours, and colours back into indices. Table forwards
 * every call to its sheet, so its counts and iterators follow the sheet's current contents.
 * DocumentPackages owns the workbook and every wrapper, so pointers handed out by GetFontFaceAt,
 * GetStyleAt and the table iterators stay valid only while it lives.
 */
#pragma once

#include <memory>
#include <vector>

#include "Intermediate/src/common/SpreadsheetInterfaces.h"
#include "Reader/Excel/97_2003/Workbook.h"

namespace intermediate {
namespace odf {

// One XF record seen through the style interface.
class Style : public intermediate::common::IStyle {
public:
    Style(const reader::excel97_2003::BiffFormatEx* xf, const reader::excel97_2003::Workbook* workbook);

    // Font and format indices are passed through unchanged; nothing here resolves them.
    unsigned int GetIndexFont() const override { return m_xf.fontIndex; }
    unsigned int GetIndexFormat() const override { return m_xf.formatId; }
    bool IsHidden() const override { return m_xf.hidden; }
    // The reader's alignment value is cast straight to the enum, so both must use the same
    // numbering.
    intermediate::common::TypeHorizontalAlignment GetHAlignment() const override {
        return static_cast<intermediate::common::TypeHorizontalAlignment>(m_xf.hAlign);
    }
    bool IsWrapText() const override { return m_xf.wrap; }
    intermediate::common::TypeVerticalAlignment GetVAlignmentText() const override {
        return static_cast<intermediate::common::TypeVerticalAlignment>(m_xf.vAlign);
    }
    bool IsMergeCell() const override { return m_xf.merge; }
    // Border sides share one four-slot array in the order left, right, top, bottom; the getters
    // and setters below all rely on that order.
    intermediate::common::TypeBorderLine GetLeftBorderType() const override { return border(0); }
    intermediate::common::TypeBorderLine GetRightBorderType() const override { return border(1); }
    intermediate::common::TypeBorderLine GetTopBorderType() const override { return border(2); }
    intermediate::common::TypeBorderLine GetBottomBorderType() const override { return border(3); }
    // Border colours are stored as palette indices and looked up in the workbook's palette on
    // every read.
    unsigned int GetLeftBorderColor() const override { return colour(m_xf.borderColor[0]); }
    unsigned int GetRightBorderColor() const override { return colour(m_xf.borderColor[1]); }
    unsigned int GetTopBorderColor() const override { return colour(m_xf.borderColor[2]); }
    unsigned int GetBottomBorderColor() const override { return colour(m_xf.borderColor[3]); }
    unsigned int GetForeColor() const override { return colour(m_xf.patternBackColor); }
    unsigned int GetBackColor() const override { return colour(m_xf.patternColor); }
    // Setters edit only this wrapper's copy of the XF record; the workbook keeps its original.
    void SetLeftBorderType(intermediate::common::TypeBorderLine t) override { m_xf.borderStyle[0] = t; }
    void SetRightBorderType(intermediate::common::TypeBorderLine t) override { m_xf.borderStyle[1] = t; }
    void SetTopBorderType(intermediate::common::TypeBorderLine t) override { m_xf.borderStyle[2] = t; }
    void SetBottomBorderType(intermediate::common::TypeBorderLine t) override { m_xf.borderStyle[3] = t; }
    // A colour is stored by turning it into a palette index with FindColorIndexInPalette; the
    // getter later reads the palette entry at that index.
    void SetLeftBorderColor(unsigned int rgb) override { m_xf.borderColor[0] = index(rgb); }
    void SetRightBorderColor(unsigned int rgb) override { m_xf.borderColor[1] = index(rgb); }
    void SetTopBorderColor(unsigned int rgb) override { m_xf.borderColor[2] = index(rgb); }
    void SetBottomBorderColor(unsigned int rgb) override { m_xf.borderColor[3] = index(rgb); }
    unsigned int GetTextRotation() const override { return m_xf.rotation; }

private:
    // side must be 0 to 3, in the left, right, top, bottom order; it is not range-checked.
    intermediate::common::TypeBorderLine border(int side) const {
        return static_cast<intermediate::common::TypeBorderLine>(m_xf.borderStyle[side]);
    }
    unsigned colour(unsigned paletteIndex) const { return m_workbook->GetColorPaletteByIndex(paletteIndex); }
    // The look-up's result is cast to unsigned so it fits the record's index fields.
    unsigned index(unsigned rgb) const { return static_cast<unsigned>(m_workbook->FindColorIndexInPalette(rgb)); }

    reader::excel97_2003::BiffFormatEx m_xf;
    // Borrowed: DocumentPackages owns the workbook and declares it before the wrappers, so the
    // workbook is destroyed after them.
    const reader::excel97_2003::Workbook* m_workbook;
};

// One font record seen through the font-face interface; like Style, it copies the record and
// borrows the workbook for colours.
class FontFaceDecl : public intermediate::common::IFontFace {
public:
    FontFaceDecl(const reader::excel97_2003::BiffFont* font, const reader::excel97_2003::Workbook* workbook);
    // Integer division truncates: a stored height of 230 reports 11, the same as 220.
    unsigned int GetHeight() const override { return m_font.height / 20; }
    unsigned int GetStyleText() const override;
    // The weight is passed through unchanged, not reduced to bold or normal.
    unsigned int GetBoldWidth() const override { return m_font.weight; }
    intermediate::common::SubScriptStatus GetSubScriptStatus() const override {
        return static_cast<intermediate::common::SubScriptStatus>(m_font.script);
    }
    intermediate::common::UnderLineStyle GetUnderLineStyle() const override {
        return static_cast<intermediate::common::UnderLineStyle>(m_font.underline);
    }
    unsigned char GetFamily() const override { return m_font.family; }
    unsigned char GetCharset() const override { return m_font.charset; }
    std::wstring GetName() const override { return m_font.name; }
    // The stored colour index goes through the palette, so the result is a colour value, not an
    // index.
    unsigned int GetColor() const override { return m_workbook->GetColorPaletteByIndex(m_font.colorIndex); }

private:
    reader::excel97_2003::BiffFont m_font;
    const reader::excel97_2003::Workbook* m_workbook;
};

// One sheet seen through the table interface.
class Table : public intermediate::common::ITable {
public:
    // The sheet is borrowed; the workbook owns it, and DocumentPackages owns both the workbook and
    // this table.
    explicit Table(reader::excel97_2003::ExcelSheet* sheet) : m_sheet(sheet) {}

    // Row and column calls go to the sheet's cell table each time, and nothing is cached here.
    unsigned int GetRowCount() override { return m_sheet->table().getTotalRowCount(); }
    RowIterator BeginRow() override { return m_sheet->table().BeginRow(); }
    RowIterator EndRow() override { return m_sheet->table().EndRow(); }
    RowIterator GetRowIterAt(unsigned int rowIndex) override;
    unsigned int GetColumnCount() override { return m_sheet->table().getTotalColumnCount(); }
    ColumnIterator BeginColumn() override { return m_sheet->table().BeginColumn(); }
    ColumnIterator EndColumn() override { return m_sheet->table().EndColumn(); }
    ColumnIterator GetColumnIterAt(unsigned int columnIndex) override;
    std::wstring GetName() const override { return m_sheet->GetName(); }
    // Each object count is the size of the sheet's matching container, and Begin and End return
    // that same container's iterators, so count and range agree.
    unsigned int GetImagesCount() const override { return static_cast<unsigned>(m_sheet->images().size()); }
    ImageIterator BeginImage() const override { return m_sheet->images().begin(); }
    ImageIterator EndImage() const override { return m_sheet->images().end(); }
    unsigned int GetChartsCount() const override { return static_cast<unsigned>(m_sheet->charts().size()); }
    ChartIterator BeginChart() const override { return m_sheet->charts().begin(); }
    ChartIterator EndChart() const override { return m_sheet->charts().end(); }
    unsigned int GetButtonCount() const override { return static_cast<unsigned>(m_sheet->buttons().size()); }
    TextObjectIterator BeginButton() const override { return m_sheet->buttons().begin(); }
    TextObjectIterator EndButton() const override { return m_sheet->buttons().end(); }
    unsigned int GetCheckBoxCount() const override { return static_cast<unsigned>(m_sheet->checkBoxes().size()); }
    TextObjectIterator BeginCheckBox() const override { return m_sheet->checkBoxes().begin(); }
    TextObjectIterator EndCheckBox() const override { return m_sheet->checkBoxes().end(); }
    unsigned int GetGroupBoxCount() const override { return static_cast<unsigned>(m_sheet->groupBoxes().size()); }
    TextObjectIterator BeginGroupBox() const override { return m_sheet->groupBoxes().begin(); }
    TextObjectIterator EndGroupBox() const override { return m_sheet->groupBoxes().end(); }
    unsigned int GetComboBoxCount() const override { return static_cast<unsigned>(m_sheet->comboBoxes().size()); }
    ContentObjectIterator BeginComboBox() const override { return m_sheet->comboBoxes().begin(); }
    ContentObjectIterator EndComboBox() const override { return m_sheet->comboBoxes().end(); }
    unsigned int GetListBoxCount() const override { return static_cast<unsigned>(m_sheet->listBoxes().size()); }
    ContentObjectIterator BeginListBox() const override { return m_sheet->listBoxes().begin(); }
    ContentObjectIterator EndListBox() const override { return m_sheet->listBoxes().end(); }
    unsigned int GetTextBoxCount() const override { return static_cast<unsigned>(m_sheet->textBoxes().size()); }
    TextBoxIterator BeginTextBox() const override { return m_sheet->textBoxes().begin(); }
    TextBoxIterator EndTextBox() const override { return m_sheet->textBoxes().end(); }
    std::wstring GetHeaderText() const override { return m_sheet->GetHeaderText(); }
    std::wstring GetFooterText() const override { return m_sheet->GetFooterText(); }
    // Merged ranges are counted here and fetched one at a time through operator[].
    unsigned int GetMergeCellCount() const override { return static_cast<unsigned>(m_sheet->mergedRanges().size()); }
    intermediate::common::IMergedCell* operator[](unsigned int index) const override;
    double GetDefRowHeight() const override { return m_sheet->GetDefRowHeight(); }
    double GetDefColumnWidth() const override { return m_sheet->GetDefColumnWidth(); }
    bool GetGridLines() const override { return m_sheet->GetGridLines(); }
    bool IsHidden() const override { return m_sheet->IsHidden(); }

private:
    reader::excel97_2003::ExcelSheet* m_sheet;
};

// The root the writer receives for a 97-2003 workbook; owns the workbook.
class DocumentPackages : public intermediate::common::IDocumentPackages {
public:
    // The workbook must not be null; the constructor asserts this and builds every wrapper at
    // once.
    explicit DocumentPackages(std::unique_ptr<reader::excel97_2003::Workbook> workbook);

    const ::common::DocumentProperties& GetDocumentProperties() const override {
        return m_workbook->documentProperties();
    }
    // Iterates the workbook's property list directly.
    PropertyIterator begin() const override { return m_workbook->properties().begin(); }
    PropertyIterator end() const override { return m_workbook->properties().end(); }
    unsigned int GetColorFromPalette(unsigned int index) const override { return m_workbook->GetColorPaletteByIndex(index); }
    unsigned int GetFontFaceCount() const override { return static_cast<unsigned>(m_fonts.size()); }
    // An out-of-range index gives null rather than failing; GetStyleAt behaves the same way.
    intermediate::common::IFontFace* GetFontFaceAt(unsigned int i) const override {
        return i < m_fonts.size() ? m_fonts[i].get() : nullptr;
    }
    unsigned int GetStyleCount() const override { return static_cast<unsigned>(m_styles.size()); }
    intermediate::common::IStyle* GetStyleAt(unsigned int i) const override {
        return i < m_styles.size() ? m_styles[i].get() : nullptr;
    }
    unsigned int GetTableCount() const override { return static_cast<unsigned>(m_tableViews.size()); }
    // Tables are iterated through m_tableViews, so each step yields a plain ITable pointer rather
    // than a unique_ptr.
    TableIterator BeginTable() const override { return m_tableViews.begin(); }
    TableIterator EndTable() const override { return m_tableViews.end(); }

    // Gives direct access to the reader's workbook for callers that need more than the interfaces
    // offer.
    const reader::excel97_2003::Workbook& workbook() const { return *m_workbook; }

private:
    // Declared first so it is destroyed last, after every wrapper that points into it.
    std::unique_ptr<reader::excel97_2003::Workbook> m_workbook;
    std::vector<std::unique_ptr<FontFaceDecl>> m_fonts;
    std::vector<std::unique_ptr<Style>> m_styles;
    // Owns the tables; m_tableViews holds the same pointers in the same order.
    std::vector<std::unique_ptr<Table>> m_tables;
    // Non-owning; BeginTable and EndTable iterate this vector.
    std::vector<intermediate::common::ITable*> m_tableViews;
};

}  // namespace odf
}  // namespace intermediate
