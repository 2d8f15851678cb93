#pragma once

#include <cstdint>
#include <array>
#include <ctime>
#include <list>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Common/CodePage.h"
#include "Common/CompoundStorage.h"
#include "Common/data/DataTable.h"
#include "Intermediate/src/common/SpreadsheetInterfaces.h"
#include "Reader/Excel/97_2003/BiffRecord.h"
#include "Reader/Excel/97_2003/BiffStream.h"
#include "Reader/Excel/97_2003/ChartObject.h"
#include "Reader/Excel/common/NumberFormat.h"
#include "Reader/common/Mso/Escher.h"

namespace reader {
namespace excel97_2003 {

class Workbook;
class ExcelSheet;

typedef reader::excel_common::NumberFormat<std::uint16_t> BiffFormat;

struct BiffFont {
    std::uint16_t height = 200;  // twips
    std::uint16_t attributes = 0;
    std::uint16_t colorIndex = 0x7FFF;
    std::uint16_t weight = 400;
    std::uint16_t script = 0;
    std::uint8_t underline = 0;
    std::uint8_t family = 0;
    std::uint8_t charset = 0;
    std::wstring name;
};

// One cell format (XF record), in the BIFF8 or the older layout.
struct BiffFormatEx {
    std::uint16_t fontIndex = 0, formatId = 0;
    bool hidden = false, wrap = false, merge = false;
    unsigned hAlign = 0, vAlign = 2, rotation = 0;
    unsigned borderStyle[4] = {0, 0, 0, 0};   // left, right, top, bottom
    unsigned borderColor[4] = {0, 0, 0, 0};
    unsigned patternColor = 64, patternBackColor = 65;
};

struct MergedRange : intermediate::common::IMergedCell {
    unsigned r1 = 0, r2 = 0, c1 = 0, c2 = 0;
    unsigned GetRowStart() const override { return r1; }
    unsigned GetRowEnd() const override { return r2; }
    unsigned GetColumnStart() const override { return c1; }
    unsigned GetColumnEnd() const override { return c2; }
};

struct BiffHLink {
    unsigned r1 = 0, r2 = 0, c1 = 0, c2 = 0;
    std::wstring title;
    std::wstring address;
};

struct BiffRowDescription {
    unsigned row = 0;
    unsigned height = 255;  // twips
    unsigned xf = 0xFFFFFFFFu;
    bool hidden = false, customHeight = false;
};

struct BiffColumnDescription {
    unsigned first = 0, last = 0;
    unsigned width = 0;  // 1/256 character
    unsigned xf = 0;
    bool hidden = false;
};

// A cell whose text lives in the shared-string table: fetched when read.
class RefCell : public common::data::DataCell {
public:
    RefCell(common::data::DataRow* row, common::data::DataColumn* column, unsigned index, ExcelSheet* sheet)
        : DataCell(row, column), m_index(index), m_sheet(sheet) {}
    bool is_that_type(const char* type) const override;
    std::wstring GetValue() const override;
    bool IsStoredValue() const override;
    const common::data::TextRuns* GetRuns() const override;
    unsigned GetSharedStringIndex() const { return m_index; }
    void SetExcelSheet(ExcelSheet* sheet) { m_sheet = sheet; }

private:
    unsigned m_index;
    ExcelSheet* m_sheet;
};

// A number shown through its cell's format when the page asks for it: the
// pages have a size limit, and most cells of a large sheet are never shown.
class NumberCell : public common::data::DataCell {
public:
    NumberCell(common::data::DataRow* row, common::data::DataColumn* column, double value, const Workbook* workbook)
        : DataCell(row, column), m_number(value), m_workbook(workbook) {}
    std::wstring GetValue() const override;
    std::wstring GetValueFilled(std::size_t& fillAt) const override;
    unsigned int GetTextColor() const override;
    ValueKind GetValueKind() const override { return eNumber; }

private:
    double m_number;
    const Workbook* m_workbook;
};

// Drawing objects of a sheet, anchored to cells.
class AnchoredObject {
public:
    explicit AnchoredObject(const reader::escher::MsofbtClientAnchor& anchor) : m_anchor(anchor) {}
    virtual ~AnchoredObject() {}
    const reader::escher::MsofbtClientAnchor& anchor() const { return m_anchor; }

protected:
    reader::escher::MsofbtClientAnchor m_anchor;
};

template <class Interface>
class AnchoredDrawObject : public Interface, public AnchoredObject {
public:
    explicit AnchoredDrawObject(const reader::escher::MsofbtClientAnchor& a) : AnchoredObject(a) {}
    int GetZIndex() const override { return 0; }
    unsigned GetLeft() const override { return m_anchor.left; }
    unsigned GetTop() const override { return m_anchor.top; }
    unsigned GetRight() const override { return m_anchor.right; }
    unsigned GetBottom() const override { return m_anchor.bottom; }
    int GetClipLeft() const override { return 0; }
    int GetClipRight() const override { return 0; }
    int GetClipTop() const override { return 0; }
    int GetClipBottom() const override { return 0; }
    double GetLeftDx() const override { return m_anchor.dxLeft; }
    double GetTopDy() const override { return m_anchor.dyTop; }
    double GetRightDx() const override { return m_anchor.dxRight; }
    double GetBottomDy() const override { return m_anchor.dyBottom; }
};

// Buttons, check boxes, group boxes.
class TextControl : public AnchoredDrawObject<::common::ITableTextDrawObject> {
public:
    enum Kind { eButton, eCheckBox, eGroupBox };
    TextControl(Kind kind, const TxoData& txo, const reader::escher::MsofbtClientAnchor& a)
        : AnchoredDrawObject(a), kind(kind), m_txo(txo) {}
    std::wstring GetText() const override { return m_txo.text; }
    const Kind kind;

private:
    TxoData m_txo;
};

// Combo boxes and list boxes.
class ListControl : public AnchoredDrawObject<::common::ITableContentDrawObject> {
public:
    ListControl(bool combo, const FtLbsData& data, const reader::escher::MsofbtClientAnchor& a)
        : AnchoredDrawObject(a), combo(combo), m_data(data) {}
    unsigned GetSourceCol() const override { return m_data.sourceColumn; }
    unsigned GetSourceRowStart() const override { return m_data.firstRow; }
    unsigned GetSourceRowEnd() const override { return m_data.lastRow; }
    unsigned GetSize() const override { return m_data.count; }
    unsigned GetSelType() const override { return m_data.selType; }
    unsigned GetSingleSelected() const override { return m_data.selected; }
    const unsigned* BeginSelected() const override { return m_data.selectedItems.data(); }
    const unsigned* EndSelected() const override { return m_data.selectedItems.data() + m_data.selectedItems.size(); }
    unsigned GetSizeSelected() const override { return static_cast<unsigned>(m_data.selectedItems.size()); }
    const bool combo;

private:
    FtLbsData m_data;
};

class SheetImage : public AnchoredDrawObject<::common::IImage> {
public:
    SheetImage(const reader::escher::BlipImage* picture, const reader::escher::MsofbtClientAnchor& a, std::wstring description)
        : AnchoredDrawObject(a), m_picture(picture), m_description(std::move(description)) {}
    std::wstring GetDescription() const override { return m_description; }
    bool Save(const std::wstring& path) override { return m_picture != nullptr && m_picture->Save(path); }
    ::common::PictureBytes GetBytes() const override {
        ::common::PictureBytes b;
        if (m_picture != nullptr && m_picture->hasBytes()) b.data = m_picture->bytes.data(), b.size = m_picture->bytes.size();
        return b;
    }
    int GetType() const override { return m_picture != nullptr ? m_picture->recordType : 0; }
    bool SaveToStream(void*) override { return true; }
    const reader::escher::BlipImage* picture() const { return m_picture; }

private:
    const reader::escher::BlipImage* m_picture;
    std::wstring m_description;
};

class TextBlock : public ::common::ITextBox {
public:
    TextBlock(const TxoData& txo, const reader::escher::MsofbtClientAnchor& a) : m_txo(txo), m_anchor(a) {}
    std::wstring GetText() const override { return m_txo.text; }
    unsigned GetRowLeft() const override { return m_anchor.left; }
    unsigned GetColTop() const override { return m_anchor.top; }
    unsigned GetRowRight() const override { return m_anchor.right; }
    unsigned GetColBottom() const override { return m_anchor.bottom; }
    double GetRowLeftDx() const override { return m_anchor.dxLeft; }
    double GetColTopDy() const override { return m_anchor.dyTop; }
    double GetRowRightDx() const override { return m_anchor.dxRight; }
    double GetColBottomDy() const override { return m_anchor.dyBottom; }
    int GetRotationStatus() const override { return static_cast<int>(m_txo.rotation); }
    unsigned GetFormatCount() const override { return static_cast<unsigned>(m_txo.runs.size()); }
    ::common::TextBoxRun operator[](unsigned i) const override {
        return i < m_txo.runs.size() ? ::common::TextBoxRun{m_txo.runs[i].firstChar, m_txo.runs[i].fontIndex}
                                     : ::common::TextBoxRun{0, 0};
    }
    const ::common::drawing::ShapeLook* GetLook() const override { return look.get(); }
    std::shared_ptr<const ::common::drawing::ShapeLook> look;

private:
    TxoData m_txo;
    reader::escher::MsofbtClientAnchor m_anchor;
};

class ExcelSheet : public IBiffEngine, public IFormulaStringSink {
public:
    // Rows a merged range or an object may add beyond the data: hostile
    // ranges must not cost work out of proportion to the file.
    static const unsigned kMaxExtendRows = 1000;
    static const unsigned kMaxColumns = 256;

    ExcelSheet(Workbook* workbook, const std::wstring& name, unsigned index, unsigned version);

    // Reads the substream whose BOF is at the stream's position.
    void Read(std::stringstream& s);
    IBiffEngine* __Handle(const BIFFRECORDTYPE& id, std::stringstream& s) override;
    bool __IsBiffEnd(BIFFRECORDTYPE id, std::stringstream& s) override;
    void __OnStreamEnd(bool truncated) override;
    void takeFormulaString(const std::wstring& text) override;
    // Drawings, objects and hyperlinks, once the whole workbook is read.
    void __Commit(std::stringstream& s);
    // Chart labels and values from the cells their series name.
    void resolveChartsCellReferences(const Workbook* workbook);

    const std::wstring& GetName() const { return m_name; }
    unsigned GetIndex() const { return m_index; }
    unsigned GetVersion() const { return m_version; }
    Workbook* GetWBook() const { return m_workbook; }
    common::data::DataTable& table() { return m_table; }
    double GetDefRowHeight() const { return m_defRowHeight; }
    double GetDefColumnWidth() const { return m_defColumnWidth; }
    bool GetGridLines() const { return m_gridLines; }
    bool IsHidden() const { return m_hidden; }
    void setHidden(bool hidden) { m_hidden = hidden; }
    const std::wstring& GetHeaderText() const { return m_header; }
    const std::wstring& GetFooterText() const { return m_footer; }
    const std::vector<MergedRange>& mergedRanges() const { return m_merged; }
    const std::vector<BiffHLink>& hyperlinks() const { return m_links; }
    std::wstring getCellValue(unsigned row, unsigned column);
    bool isChartSheet() const { return m_chartSheet; }
    // The type the sheet list gives (0 worksheet, 1 macro sheet, 2 chart).
    void setListedType(unsigned type) { m_listedType = type; }

    const std::vector<::common::IImage*>& images() const { return m_imageViews; }
    const std::vector<std::shared_ptr<CHART_INFO>>& charts() const { return m_charts; }
    const std::vector<::common::ITextBox*>& textBoxes() const { return m_textBoxViews; }
    const std::vector<::common::ITableTextDrawObject*>& buttons() const { return m_buttons; }
    const std::vector<::common::ITableTextDrawObject*>& checkBoxes() const { return m_checkBoxes; }
    const std::vector<::common::ITableTextDrawObject*>& groupBoxes() const { return m_groupBoxes; }
    const std::vector<::common::ITableContentDrawObject*>& comboBoxes() const { return m_comboBoxes; }
    const std::vector<::common::ITableContentDrawObject*>& listBoxes() const { return m_listBoxes; }

    common::data::DataRow* InsertRow(unsigned row);
    common::data::DataColumn* InsertColumn(unsigned column);
    common::data::DataCell* CreateDataCell(unsigned row, unsigned column);
    // A logical value or error code of the cell, made anew.
    common::data::DataCell* CreateKindCell(unsigned row, unsigned column, common::data::DataCell::ValueKind kind);
    void ExtendWorkSpace(unsigned r1, unsigned c1, unsigned r2, unsigned c2);

private:
    IBiffEngine* handle(const RecordHeader& h, std::stringstream& s);
    void setNumber(unsigned row, unsigned column, unsigned xf, double value, bool onlyWhenEmpty);
    void readHLink(BiffReader& r);
    void readChart(std::stringstream& s, const ChartAnchor* anchor);

    Workbook* m_workbook;
    std::wstring m_name;
    unsigned m_index, m_version;
    common::data::DataTable m_table;
    double m_defRowHeight = 19.0;
    double m_defColumnWidth = 8.0;  // characters, as a sheet without DEFCOLWIDTH shows them
    bool m_gridLines = true;
    bool m_hidden = false;
    bool m_chartSheet = false;
    unsigned m_listedType = 0;
    bool m_haveMerged = false;
    unsigned m_extendedRows = 0;
    std::wstring m_header, m_footer;
    std::vector<MergedRange> m_merged;
    std::vector<BiffHLink> m_links;
    std::vector<BiffRowDescription> m_rowDescriptions;
    std::vector<BiffColumnDescription> m_columnDescriptions;
    // The last description of each row, and each column's width in 1/256
    // character (-1: none) from the first m_columnsPainted descriptions.
    // By row (a 16-bit number): one more than the description's place, 0 for none.
    std::vector<std::uint32_t> m_rowDescriptionAt;
    std::vector<long> m_columnWidths;
    std::size_t m_columnsPainted = 0;
    std::vector<_SHOT> m_drawingShots;
    std::vector<std::unique_ptr<BiffObj>> m_objs;
    std::vector<std::unique_ptr<Biff7Obj>> m_biff7Objs;
    std::vector<std::unique_ptr<BiffTxo>> m_txos;
    // The previous one may be the record handing its successor to the sheet.
    std::unique_ptr<BiffSHFMLA> m_sharedFormula, m_previousSharedFormula;
    // The formula cell whose string result is still to come.
    struct PendingString {
        bool active = false;
        unsigned row = 0, column = 0;
    } m_pendingString;
    std::vector<std::unique_ptr<AnchoredObject>> m_objects;
    std::vector<std::unique_ptr<TextBlock>> m_textBlocks;
    std::vector<::common::IImage*> m_imageViews;
    std::vector<::common::ITextBox*> m_textBoxViews;
    std::vector<::common::ITableTextDrawObject*> m_buttons, m_checkBoxes, m_groupBoxes;
    std::vector<::common::ITableContentDrawObject*> m_comboBoxes, m_listBoxes;
    std::vector<std::unique_ptr<ChartObject>> m_chartObjects;
    std::vector<std::shared_ptr<CHART_INFO>> m_charts;
    ChartAnchor m_lastAnchor;
    bool m_haveAnchor = false;
    common::data::DataRow* m_curRow = nullptr;
    common::data::DataColumn* m_curColumn = nullptr;
};

// A BIFF8 workbook read whole from its compound file.
class Workbook : public IBiffEngine {
public:
    explicit Workbook(CCompoundStorage* storage);
    // The record stream itself: the file of Excel 2, 3 or 4.
    explicit Workbook(std::string stream);
    // The file's first bytes are those of an Excel 2, 3 or 4 file.
    static bool IsBareStream(const unsigned char* head, std::size_t size);
    ~Workbook() override;
    IBiffEngine* __Handle(const BIFFRECORDTYPE& id, std::stringstream& s) override;
    void __OnStreamEnd(bool truncated) override;

    bool IsValid() const { return m_valid; }
    unsigned GetVersion() const { return m_version; }
    const BiffFormatEx* GetXFormatByIndex(unsigned i) const { return i < m_xfs.size() ? &m_xfs[i] : nullptr; }
    const BiffFormat* GetFormatByIndex(unsigned id) const;
    unsigned GetColorPaletteByIndex(unsigned index) const;
    int FindColorIndexInPalette(unsigned rgb) const;
    bool GetStringFromTable(unsigned index, std::wstring& out) const;
    // The runs of a shared string, each with its font; null when it has none.
    const common::data::TextRuns* GetRunsFromTable(unsigned index) const;
    std::wstring getExternalSheetCellValue(unsigned ixti, unsigned row, unsigned column) const;
    // The reference names a sheet of this workbook (not another file).
    bool isLocalSheetReference(unsigned ixti) const;
    const std::vector<BiffFont>& fonts() const { return m_fonts; }
    const std::vector<BiffFormatEx>& xfs() const { return m_xfs; }
    const std::vector<std::unique_ptr<BiffFormat>>& formats() const { return m_formats; }
    const std::vector<std::unique_ptr<ExcelSheet>>& sheets() const { return m_sheets; }
    const reader::escher::MsoDispatcher& drawingGroup() const { return m_drawingGroup; }
    const reader::escher::BlipImage* GetBlipImage(unsigned index1) const;
    const std::list<std::pair<std::wstring, std::wstring>>& properties() const { return m_properties; }
    const ::common::DocumentProperties& documentProperties() const { return m_documentProperties; }
    // count characters: with a flags byte (UTF-16 or Latin-1), or, without
    // one, bytes in the workbook's code page (older versions; BIFF8 keeps
    // 8-bit text Latin-1).
    std::wstring ReadText(BiffReader& r, unsigned count, bool hasFlags) const;
    // Text read one character per byte, decoded again as ReadText would.
    std::wstring DecodeBytes(const std::wstring& bytesAsChars) const;
    // The code page 8-bit text of older versions is decoded with.
    unsigned TextCodePage() const;
    std::wstring RenderNumber(unsigned xf, double value, std::size_t* fillAt = nullptr) const;
    // The colour the cell format's number format gives the value.
    unsigned NumberColor(unsigned xf, double value) const;
    bool HasNumberFormat(unsigned xf) const {
        const BiffFormatEx* x = GetXFormatByIndex(xf);
        return x != nullptr && GetFormatByIndex(x->formatId) != nullptr;
    }

private:
    friend class ExcelSheet;
    void read(std::string& bytes);
    // Decrypts the stream in place when it is encrypted with the default password.
    void openDefaultPassword(std::string& bytes);
    void parse(std::stringstream& s);
    // The cell format an Excel 2 cell's attribute bytes name.
    unsigned OlderCellFormat(const unsigned char attributes[3]);
    IBiffEngine* handle(const RecordHeader& h, std::stringstream& s);
    void defaultPalette();
    void readSheets(std::stringstream& s, std::streamoff next);
    bool holdsSheetBof(std::stringstream& s, std::streamoff at, std::streamoff globalsEnd) const;
    const ::common::CodePageDecoder& ansi() const;

    struct PendingSheet {
        std::uint32_t position = 0;
        unsigned visibility = 0, type = 0;
        std::wstring name;
    };
    std::vector<PendingSheet> m_pending;

    bool m_valid = false;
    unsigned m_version = 0;
    bool m_date1904 = false;
    std::uint16_t m_codePage = 1252;
    mutable std::unique_ptr<::common::CodePageDecoder> m_ansi;
    std::vector<BiffFont> m_fonts;
    std::vector<std::unique_ptr<BiffFormat>> m_formats;
    // The first format of each id, from the first m_formatsById formats.
    mutable std::map<unsigned, const BiffFormat*> m_formatById;
    mutable std::size_t m_formatsById = 0;
    std::vector<BiffFormatEx> m_xfs;
    std::map<unsigned, unsigned> m_palette;
    std::vector<std::unique_ptr<BiffSST>> m_sst;
    std::vector<std::unique_ptr<ExcelSheet>> m_sheets;
    std::vector<ExcelSheet*> m_boundSheets;
    std::vector<std::uint32_t> m_sheetPositions;
    std::vector<std::array<std::uint16_t, 3>> m_xti;
    std::vector<std::uint16_t> m_supbooks;
    unsigned m_olderFormats = 0;
    bool m_decrypted = false;
    std::map<unsigned, unsigned> m_olderCellFormats;
    reader::escher::MsoDispatcher m_drawingGroup;
    std::list<std::pair<std::wstring, std::wstring>> m_properties;
    ::common::DocumentProperties m_documentProperties;
};

}  // namespace excel97_2003
}  // namespace reader
