/*
 * Declares the in-memory model that a 2007-format workbook reader fills and a writer walks through
 * the intermediate interfaces. The fonts, styles, number formats, shared strings and sheets are
 * all owned by Workbook. Each ExcelSheet stores its cells in a DataTable and owns its drawing
 * objects. RefCell and NumberCell keep only an index or format pointer into the Workbook and
 * resolve their text when read, so the Workbook must outlive every table it produced. Picture and
 * chart parts are cached by part name on the Workbook, so anchors that place the same part share
 * its bytes.
 */
#pragma once

#include <ctime>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "Common/data/DataTable.h"
#include "Common/xml/DOM.h"
#include "Intermediate/src/common/SpreadsheetInterfaces.h"
#include "Reader/common/DrawingColors.h"
#include "Reader/Excel/2007/SharedStrings.h"
#include "Reader/Excel/common/NumberFormat.h"
#include "Reader/common/DomDocFactory.h"
#include "Reader/common/DrawingML.h"
#include "Reader/common/PartRelationships.h"

namespace reader {
namespace excel2007 {

// Forward declaration, needed because RefCell and ExcelSheet hold Workbook pointers before the
// class is defined.
class Workbook;

// The number format type the workbook keeps in m_formats; NumberCell and FormatForStyle refer to
// these objects by pointer.
typedef reader::excel_common::NumberFormat<unsigned> CellFormat;
typedef reader::common::PartRelationships Relations;

// A plain value holder whose public fields the reader sets directly; any field left unset keeps
// its default. Subscript is always reported as none, and underline collapses to single or none.
class FontFace : public intermediate::common::IFontFace {
public:
    unsigned int GetHeight() const override { return height; }
    unsigned int GetStyleText() const override { return style; }
    unsigned int GetBoldWidth() const override { return weight; }
    intermediate::common::SubScriptStatus GetSubScriptStatus() const override { return intermediate::common::eScriptNone; }
    intermediate::common::UnderLineStyle GetUnderLineStyle() const override {
        return underline ? intermediate::common::eUnderlineSingle : intermediate::common::eUnderlineNone;
    }
    unsigned char GetFamily() const override { return family; }
    unsigned char GetCharset() const override { return charset; }
    std::wstring GetName() const override { return name; }
    unsigned int GetColor() const override { return color; }

    // Units and encodings are whatever the reader stores; the getters pass them through unchanged.
    unsigned height = 10, style = 0, weight = 400;
    bool underline = false;
    unsigned char family = 0, charset = 0;
    std::wstring name = L"Calibri";
    unsigned color = 0;
};

// A cell format as a value holder. IsHidden and IsMergeCell are always false, and the raw
// alignment numbers are cast straight to the interface enums without a range check.
class Style : public intermediate::common::IStyle {
public:
    unsigned int GetIndexFont() const override { return font; }
    unsigned int GetIndexFormat() const override { return format; }
    bool IsHidden() const override { return false; }
    intermediate::common::TypeHorizontalAlignment GetHAlignment() const override {
        return static_cast<intermediate::common::TypeHorizontalAlignment>(hAlign);
    }
    bool IsWrapText() const override { return wrap; }
    intermediate::common::TypeVerticalAlignment GetVAlignmentText() const override {
        return static_cast<intermediate::common::TypeVerticalAlignment>(vAlign);
    }
    bool IsMergeCell() const override { return false; }
    intermediate::common::TypeBorderLine GetLeftBorderType() const override { return line(0); }
    intermediate::common::TypeBorderLine GetRightBorderType() const override { return line(1); }
    intermediate::common::TypeBorderLine GetTopBorderType() const override { return line(2); }
    intermediate::common::TypeBorderLine GetBottomBorderType() const override { return line(3); }
    unsigned int GetLeftBorderColor() const override { return borderColor[0]; }
    unsigned int GetRightBorderColor() const override { return borderColor[1]; }
    unsigned int GetTopBorderColor() const override { return borderColor[2]; }
    unsigned int GetBottomBorderColor() const override { return borderColor[3]; }
    unsigned int GetForeColor() const override { return fore; }
    unsigned int GetBackColor() const override { return back; }
    void SetLeftBorderType(intermediate::common::TypeBorderLine t) override { border[0] = t; }
    void SetRightBorderType(intermediate::common::TypeBorderLine t) override { border[1] = t; }
    void SetTopBorderType(intermediate::common::TypeBorderLine t) override { border[2] = t; }
    void SetBottomBorderType(intermediate::common::TypeBorderLine t) override { border[3] = t; }
    void SetLeftBorderColor(unsigned int rgb) override { borderColor[0] = rgb; }
    void SetRightBorderColor(unsigned int rgb) override { borderColor[1] = rgb; }
    void SetTopBorderColor(unsigned int rgb) override { borderColor[2] = rgb; }
    void SetBottomBorderColor(unsigned int rgb) override { borderColor[3] = rgb; }
    unsigned int GetTextRotation() const override { return rotation; }

    // font is what GetIndexFont reports and format what GetIndexFormat reports. vAlign starts at
    // 2, not 0, so a format that never sets it still reports that value.
    unsigned font = 0, format = 0, hAlign = 0, vAlign = 2, rotation = 0;
    bool wrap = false;
    unsigned border[4] = {0, 0, 0, 0};       // left, right, top, bottom
    unsigned borderColor[4] = {0, 0, 0, 0};
    unsigned fore = 0, back = 0;

private:
    // Clamps the raw border value: anything 14 or above reads as 0, so border[0] = 20 reports enum
    // value 0 rather than an out-of-range value. The setters store enum values into the same
    // unsigned slots.
    intermediate::common::TypeBorderLine line(int i) const {
        return static_cast<intermediate::common::TypeBorderLine>(border[i] < 14 ? border[i] : 0);
    }
};

// A shared-string cell: its text comes from the workbook when read.
class RefCell : public ::common::data::DataCell {
public:
    // Keeps only the shared-string index and a workbook pointer, so the text is fetched on every
    // GetValue; the workbook must stay alive for as long as the cell does.
    RefCell(::common::data::DataRow* row, ::common::data::DataColumn* column, unsigned index, const Workbook* workbook)
        : DataCell(row, column), m_index(index), m_workbook(workbook) {}
    std::wstring GetValue() const override;
    // Forwards to the base class's hasStoredValue.
    bool IsStoredValue() const override { return hasStoredValue(); }
    const ::common::data::TextRuns* GetRuns() const override;

private:
    unsigned m_index;
    const Workbook* m_workbook;
};

// A number shown through its cell format when the page asks for it: most
// cells of a large sheet are never written (pages have a size limit), and
// formatting them all up front costs more than reading them.
class NumberCell : public ::common::data::DataCell {
public:
    // format comes from Workbook::FormatForStyle, which can return null. When it is not null, it
    // points into the workbook's m_formats and must outlive the cell.
    NumberCell(::common::data::DataRow* row, ::common::data::DataColumn* column, double number, const CellFormat* format)
        : DataCell(row, column), m_number(number), m_format(format) {}
    std::wstring GetValue() const override;
    std::wstring GetValueFilled(std::size_t& fillAt) const override;
    unsigned int GetTextColor() const override;
    // Always reports a number, whatever the format would show.
    ValueKind GetValueKind() const override { return eNumber; }

private:
    double m_number;
    const CellFormat* m_format;
};

// A placed picture. Left and right are the anchor columns c1 and c2, top and bottom the rows r1
// and r2, each with its fractional offset. Z-index and all clip values are always 0.
class Image : public ::common::IImage {
public:
    int GetZIndex() const override { return 0; }
    unsigned GetLeft() const override { return c1; }
    unsigned GetTop() const override { return r1; }
    unsigned GetRight() const override { return c2; }
    unsigned GetBottom() const override { return r2; }
    int GetClipLeft() const override { return 0; }
    int GetClipRight() const override { return 0; }
    int GetClipTop() const override { return 0; }
    int GetClipBottom() const override { return 0; }
    double GetLeftDx() const override { return dx1; }
    double GetTopDy() const override { return dy1; }
    double GetRightDx() const override { return dx2; }
    double GetBottomDy() const override { return dy2; }
    bool Save(const std::wstring& path) override;
    ::common::PictureBytes GetBytes() const override {
        ::common::PictureBytes b;
        // Comma expression, so both fields are set only when bytes is non-null; otherwise the
        // default PictureBytes is returned. The pointer stays valid only while this Image holds
        // its share of bytes.
        if (bytes) b.data = bytes->data(), b.size = bytes->size();
        return b;
    }
    int GetType() const override { return 0; }
    bool SaveToStream(void*) override { return true; }
    // Exact, case-sensitive comparison, so an extension stored as "WMF" is not treated as a
    // metafile.
    bool isMetafile() const { return extension == L"wmf" || extension == L"emf"; }
    std::wstring GetDescription() const override { return description; }

    // Shared by every anchor that places the same picture part.
    std::shared_ptr<const std::vector<unsigned char>> bytes;
    std::wstring extension;
    std::wstring description;
    unsigned c1 = 0, r1 = 0, c2 = 0, r2 = 0;
    double dx1 = 0, dy1 = 0, dx2 = 0, dy2 = 0;
};

// Where a drawing object sits: cells and fractions of them.
typedef reader::common::CellAnchor Anchor;

// Supplies the anchor-based position getters once for control classes that implement different
// interfaces. Z-index and clipping are always 0.
template <class Interface>
class AnchoredObject : public Interface {
public:
    explicit AnchoredObject(const Anchor& a) : anchor(a) {}
    int GetZIndex() const override { return 0; }
    unsigned GetLeft() const override { return anchor.c1; }
    unsigned GetTop() const override { return anchor.r1; }
    unsigned GetRight() const override { return anchor.c2; }
    unsigned GetBottom() const override { return anchor.r2; }
    int GetClipLeft() const override { return 0; }
    int GetClipRight() const override { return 0; }
    int GetClipTop() const override { return 0; }
    int GetClipBottom() const override { return 0; }
    double GetLeftDx() const override { return anchor.dx1; }
    double GetTopDy() const override { return anchor.dy1; }
    double GetRightDx() const override { return anchor.dx2; }
    double GetBottomDy() const override { return anchor.dy2; }
    Anchor anchor;
};

// Buttons, check boxes and group boxes of the legacy drawing.
class TextControl : public AnchoredObject<::common::ITableTextDrawObject> {
public:
    // Keeps its own copy of the text.
    TextControl(const Anchor& a, const std::wstring& text) : AnchoredObject(a), m_text(text) {}
    std::wstring GetText() const override { return m_text; }

private:
    std::wstring m_text;
};

// Combo and list boxes: their items are cells of the same sheet.
class ListControl : public AnchoredObject<::common::ITableContentDrawObject> {
public:
    // column, first and last name the source cells on the sheet that hold the items.
    ListControl(const Anchor& a, unsigned column, unsigned first, unsigned last)
        : AnchoredObject(a), m_column(column), m_first(first), m_last(last) {}
    unsigned GetSourceCol() const override { return m_column; }
    unsigned GetSourceRowStart() const override { return m_first; }
    unsigned GetSourceRowEnd() const override { return m_last; }
    // Inclusive count: first 3 and last 7 gives 5. When last is below first the result is 0, so
    // the unsigned subtraction cannot wrap.
    unsigned GetSize() const override { return m_last >= m_first ? m_last - m_first + 1 : 0; }
    // No selection is ever reported: the selection type is 0, there is no single selection, the
    // range is null to null and the count is 0.
    unsigned GetSelType() const override { return 0; }
    unsigned GetSingleSelected() const override { return 0; }
    const unsigned* BeginSelected() const override { return nullptr; }
    const unsigned* EndSelected() const override { return nullptr; }
    unsigned GetSizeSelected() const override { return 0; }

private:
    unsigned m_column, m_first, m_last;
};

// A shape's text: runs, each with its font in the workbook's font list.
class TextBox : public ::common::ITextBox {
public:
    explicit TextBox(const Anchor& a) : m_anchor(a) {}
    // Each run starts at the text length before the append. add("ab",1) then add("cde",4) gives
    // the text "abcde" and the runs {0,1} and {2,4}. An empty text still adds a run.
    void add(const std::wstring& text, unsigned font) {
        m_runs.push_back(::common::TextBoxRun{static_cast<unsigned>(m_text.size()), font});
        m_text += text;
    }
    bool empty() const { return m_text.empty(); }
    const ::common::drawing::ShapeLook* GetLook() const override { return look.get(); }
    // Shared, so one look object can serve several text boxes; GetLook returns null while it is
    // unset.
    std::shared_ptr<const ::common::drawing::ShapeLook> look;
    std::wstring GetText() const override { return m_text; }
    // These four getters return anchor fields by the pairing written here: GetRowLeft gives c1,
    // GetColTop gives r1, and so on. Go by the field, not the getter's name.
    unsigned GetRowLeft() const override { return m_anchor.c1; }
    unsigned GetColTop() const override { return m_anchor.r1; }
    unsigned GetRowRight() const override { return m_anchor.c2; }
    unsigned GetColBottom() const override { return m_anchor.r2; }
    double GetRowLeftDx() const override { return m_anchor.dx1; }
    double GetColTopDy() const override { return m_anchor.dy1; }
    double GetRowRightDx() const override { return m_anchor.dx2; }
    double GetColBottomDy() const override { return m_anchor.dy2; }
    int GetRotationStatus() const override { return 0; }
    unsigned GetFormatCount() const override { return static_cast<unsigned>(m_runs.size()); }
    ::common::TextBoxRun operator[](unsigned i) const override {
        // An index past the end yields {0,0} rather than failing.
        return i < m_runs.size() ? m_runs[i] : ::common::TextBoxRun{0, 0};
    }

private:
    Anchor m_anchor;
    std::wstring m_text;
    std::vector<::common::TextBoxRun> m_runs;
};

// A merged range as four public bounds.
struct MergedCell : intermediate::common::IMergedCell {
    unsigned r1 = 0, c1 = 0, r2 = 0, c2 = 0;
    unsigned GetRowStart() const override { return r1; }
    unsigned GetRowEnd() const override { return r2; }
    unsigned GetColumnStart() const override { return c1; }
    unsigned GetColumnEnd() const override { return c2; }
};

// Exposes one sheet through ITable. Rows and columns come from the DataTable, and each drawing
// kind is read from its own view vector.
class ExcelSheet : public intermediate::common::ITable {
public:
    ExcelSheet(Workbook* workbook, const std::wstring& name, const std::wstring& path);

    unsigned int GetRowCount() override { return m_table.getTotalRowCount(); }
    RowIterator BeginRow() override { return m_table.BeginRow(); }
    RowIterator EndRow() override { return m_table.EndRow(); }
    RowIterator GetRowIterAt(unsigned int rowIndex) override { return m_table.FindRow(rowIndex); }
    unsigned int GetColumnCount() override { return m_table.getTotalColumnCount(); }
    ColumnIterator BeginColumn() override { return m_table.BeginColumn(); }
    ColumnIterator EndColumn() override { return m_table.EndColumn(); }
    ColumnIterator GetColumnIterAt(unsigned int columnIndex) override { return m_table.FindColumn(columnIndex); }
    std::wstring GetName() const override { return m_name; }
    unsigned int GetImagesCount() const override { return static_cast<unsigned>(m_imageViews.size()); }
    ImageIterator BeginImage() const override { return m_imageViews.begin(); }
    ImageIterator EndImage() const override { return m_imageViews.end(); }
    unsigned int GetChartsCount() const override { return static_cast<unsigned>(m_charts.size()); }
    ChartIterator BeginChart() const override { return m_charts.begin(); }
    ChartIterator EndChart() const override { return m_charts.end(); }
    unsigned int GetButtonCount() const override { return static_cast<unsigned>(m_buttons.size()); }
    TextObjectIterator BeginButton() const override { return m_buttons.begin(); }
    TextObjectIterator EndButton() const override { return m_buttons.end(); }
    unsigned int GetCheckBoxCount() const override { return static_cast<unsigned>(m_checkBoxes.size()); }
    TextObjectIterator BeginCheckBox() const override { return m_checkBoxes.begin(); }
    TextObjectIterator EndCheckBox() const override { return m_checkBoxes.end(); }
    unsigned int GetGroupBoxCount() const override { return static_cast<unsigned>(m_groupBoxes.size()); }
    TextObjectIterator BeginGroupBox() const override { return m_groupBoxes.begin(); }
    TextObjectIterator EndGroupBox() const override { return m_groupBoxes.end(); }
    unsigned int GetComboBoxCount() const override { return static_cast<unsigned>(m_comboBoxes.size()); }
    ContentObjectIterator BeginComboBox() const override { return m_comboBoxes.begin(); }
    ContentObjectIterator EndComboBox() const override { return m_comboBoxes.end(); }
    unsigned int GetListBoxCount() const override { return static_cast<unsigned>(m_listBoxes.size()); }
    ContentObjectIterator BeginListBox() const override { return m_listBoxes.begin(); }
    ContentObjectIterator EndListBox() const override { return m_listBoxes.end(); }
    unsigned int GetTextBoxCount() const override { return static_cast<unsigned>(m_textBoxes.size()); }
    TextBoxIterator BeginTextBox() const override { return m_textBoxes.begin(); }
    TextBoxIterator EndTextBox() const override { return m_textBoxes.end(); }
    std::wstring GetHeaderText() const override { return std::wstring(); }
    std::wstring GetFooterText() const override { return std::wstring(); }
    unsigned int GetMergeCellCount() const override { return static_cast<unsigned>(m_merged.size()); }
    // Hands out a mutable pointer from a const method via const_cast; returns null when i is at or
    // past the count.
    intermediate::common::IMergedCell* operator[](unsigned int i) const override {
        return i < m_merged.size() ? const_cast<MergedCell*>(&m_merged[i]) : nullptr;
    }
    double GetDefRowHeight() const override { return m_defRowHeight; }
    // Fixed at 8.0, whatever the sheet declares; per-column widths go through columnWidth instead.
    double GetDefColumnWidth() const override { return 8.0; }
    bool GetGridLines() const override { return m_gridLines; }
    bool IsHidden() const override { return m_hidden; }

    ::common::data::DataTable& table() { return m_table; }

    // Called before each cell is stored; tests make it throw to see a
    // failure inside the parser's callbacks handled.
    static void (*cellHook)();
    // The cells are read by a scanner where it can, by expat elsewhere;
    // tests turn it off to compare the two.
    static bool scanCells;

    // Grid limits of the format; references beyond them are dropped.
    static const unsigned kMaxRows = 1048576;
    static const unsigned kMaxColumns = 16384;
    // The longest sheet name the format allows.
    static constexpr std::size_t kMaxNameLength = 31;

private:
    void read(const std::wstring& path);
    // The parser calls the private addCell, addMerge and row and column helpers directly.
    friend struct SheetParser;
    // One cell as the part gives it: reference, style, type and text.
    void addCell(::common::data::DataRow* dataRow, unsigned columnIndex, unsigned style, const char* type,
                 const std::string& raw, std::wstring& value);
    // Takes the reference text as the part gives it; parsing happens inside addMerge.
    void addMerge(const std::string& ref);
    void readHyperlinks(const std::vector<std::pair<std::string, std::wstring>>& links, const Relations& rels);
    void readDrawing(const std::wstring& path);
    void readShape(expatc::DOMNode* shape, const Anchor& anchor);
    void readChart(expatc::DOMNode* anchorNode, expatc::DOMNode* frame, const Relations& rels, const Anchor& anchor);
    void readLegacyDrawing(const std::wstring& path);
    // The bool tells the caller whether a picture was added; the description defaults to empty.
    bool addPicture(const Relations& rels, const std::wstring& id, const Anchor& anchor, const std::wstring& description = std::wstring());
    void sizeToPictures();
    ::common::data::DataColumn* column(unsigned index);
    // The width the column entries give column k (0-based), or the default.
    double columnWidth(unsigned k);
    ::common::data::DataRow* row(unsigned index);

    Workbook* m_workbook;
    std::wstring m_name;
    ::common::data::DataTable m_table;
    double m_defRowHeight = 20.0;  // pixels: 15 points, the height a sheet that says none has
    // Records whether the sheet stated its own default height, which m_defRowHeight alone cannot
    // show because it starts at 20.
    bool m_defRowHeightGiven = false;
    bool m_gridLines = true;
    bool m_hidden = false;
    friend class Workbook;
    // One column entry from the part: a min..max column range sharing one width, kept in the order
    // read.
    struct ColInfo {
        unsigned min, max;
        double width;
    };
    std::vector<ColInfo> m_cols;
    // Widths by column from m_cols (negative: none), made when first asked
    // for and again after entries came in.
    std::vector<double> m_widths;
    // The m_cols count that m_widths was last built for, used to apply the
    // rebuild-after-new-entries rule above.
    std::size_t m_widthsFor = 0;
    std::vector<MergedCell> m_merged;
    // m_images owns the pictures and m_imageViews holds raw pointers to the same objects for
    // BeginImage and EndImage; both must change together or the views dangle.
    std::vector<std::unique_ptr<Image>> m_images;
    std::vector<::common::IImage*> m_imageViews;
    std::vector<std::shared_ptr<CHART_INFO>> m_charts;
    // Owned drawing objects, and the per-kind views the writer walks.
    std::vector<std::unique_ptr<::common::IDrawObject>> m_controls;
    // Owns the text boxes that m_textBoxes points into.
    std::vector<std::unique_ptr<::common::ITextBox>> m_ownedTextBoxes;
    // Raw views into m_controls, split by kind; they are valid only while m_controls keeps the
    // objects.
    std::vector<::common::ITableTextDrawObject*> m_buttons, m_checkBoxes, m_groupBoxes;
    std::vector<::common::ITableContentDrawObject*> m_comboBoxes, m_listBoxes;
    std::vector<::common::ITextBox*> m_textBoxes;
};

// A 2007 workbook read whole from its package; it is also the model.
class Workbook : public reader::common::DomDocFactory, public intermediate::common::IDocumentPackages {
public:
    // Reads the package at this path.
    explicit Workbook(const std::wstring& path);
    // A workbook package held in memory (an embedded one), read in place.
    Workbook(const void* data, std::size_t size);
    // Sheets, fonts and styles are owned here, so every pointer handed out through the interfaces
    // ends with this destructor.
    ~Workbook() override;

    const ::common::DocumentProperties& GetDocumentProperties() const override { return m_documentProperties; }
    PropertyIterator begin() const override { return m_properties.begin(); }
    PropertyIterator end() const override { return m_properties.end(); }
    unsigned int GetColorFromPalette(unsigned int index) const override;
    unsigned int GetFontFaceCount() const override { return static_cast<unsigned>(m_fonts.size()); }
    intermediate::common::IFontFace* GetFontFaceAt(unsigned int i) const override {
        // Returns null for an index at or past the count.
        return i < m_fonts.size() ? m_fonts[i].get() : nullptr;
    }
    unsigned int GetStyleCount() const override { return static_cast<unsigned>(m_styles.size()); }
    intermediate::common::IStyle* GetStyleAt(unsigned int i) const override {
        // Returns null for an index at or past the count.
        return i < m_styles.size() ? m_styles[i].get() : nullptr;
    }
    // Counts m_tableViews, the raw views over m_sheets.
    unsigned int GetTableCount() const override { return static_cast<unsigned>(m_tableViews.size()); }
    TableIterator BeginTable() const override { return m_tableViews.begin(); }
    TableIterator EndTable() const override { return m_tableViews.end(); }

    // The number format a cell format shows numbers with, or null.
    const CellFormat* FormatForStyle(unsigned xf) const;
    std::wstring ResolveValueByFormat(const std::wstring& value, unsigned xf) const;
    // Returns a copy of the string, taken through the shared-string table's own at().
    std::wstring GetSStringAt(unsigned index) const { return m_sst.at(index); }
    std::size_t SharedStringCount() const { return m_sst.size(); }
    // The runs of a shared string, each with its font; null when it has none.
    const ::common::data::TextRuns* SharedStringRuns(unsigned index) const;
    // Builds a fresh Relations on each call, with this workbook as the DOM factory for the given
    // part.
    Relations Relationships(const std::wstring& partPath) { return Relations(*this, partPath); }
    // False unless the workbook sets it while reading.
    bool isDate1904() const { return m_date1904; }
    // The index of an equal font in the font list, added when there is none.
    unsigned AddFont(std::unique_ptr<FontFace> font);

private:
    friend class ExcelSheet;
    void readProperties();
    // Everything, in order; path (empty for a package in memory) serves to
    // recognise an encrypted workbook.
    void read(const std::wstring& path);
    void readSharedStrings(const std::wstring& path);
    void readTheme(const std::wstring& path);
    void readStyles(const std::wstring& path);
    // Resolves a colour element of the styles or theme to an unsigned colour value.
    unsigned colorOf(expatc::DOMNode* node) const;
    static unsigned tinted(unsigned colour, double tint);
    void resolveRunFonts();
    unsigned themeColor(unsigned index) const;
    const reader::common::Theme& drawingTheme() const { return m_drawingTheme; }
    // The part's parsed DOM, by its exact part name; null when absent.
    expatc::DOMDocument* part(const std::wstring& path);

    ::common::DocumentProperties m_documentProperties;
    // Name and value pairs, walked by begin and end.
    std::list<std::pair<std::wstring, std::wstring>> m_properties;
    SharedStrings m_sst;
    // Runs keyed by shared-string index; only strings that have runs get an entry, which is why
    // SharedStringRuns can return null.
    std::map<unsigned, ::common::data::TextRuns> m_richStrings;
    // Mutable so that const lookups can record entries.
    mutable std::map<unsigned, unsigned> m_palette;
    std::vector<unsigned> m_theme;  // scheme colours in document order
    // Must be declared before m_drawingTheme. Members are destroyed in reverse order, so the
    // document outlives the theme that points at its nodes.
    std::unique_ptr<expatc::DOMDocument> m_themeDocument;
    reader::common::Theme m_drawingTheme;  // for shapes, its nodes in the document above
    std::vector<std::unique_ptr<FontFace>> m_fonts;
    std::vector<std::unique_ptr<Style>> m_styles;
    // Owns the number formats that NumberCell and FormatForStyle point into.
    std::vector<std::unique_ptr<CellFormat>> m_formats;
    // The number format of each cell format, found once.
    mutable std::vector<const CellFormat*> m_formatOfStyle;
    // Set once m_formatOfStyle has been built, so the lookup runs once per workbook.
    mutable bool m_formatsIndexed = false;
    // Fonts by their properties, for AddFont; the first m_fontsIndexed are in.
    std::map<std::tuple<unsigned, unsigned, unsigned, bool, std::wstring, unsigned>, unsigned> m_fontIndex;
    // Fonts from m_fontsIndexed onward are not yet in m_fontIndex, so AddFont can bring the map up
    // to date before searching.
    std::size_t m_fontsIndexed = 0;
    // Owned sheets, with m_tableViews holding raw pointers to the same objects for BeginTable and
    // EndTable.
    std::vector<std::unique_ptr<ExcelSheet>> m_sheets;
    std::vector<intermediate::common::ITable*> m_tableViews;
    // Picture parts read so far, by part name: read once however often placed.
    std::map<std::wstring, std::pair<std::shared_ptr<const std::vector<unsigned char>>, std::wstring>> m_pictures;
    // Chart parts read so far, by part name (null: unreadable).
    std::map<std::wstring, std::shared_ptr<const CHART_INFO>> m_chartParts;
    // False until reading sets it.
    bool m_date1904 = false;
};

}  // namespace excel2007
}  // namespace reader
