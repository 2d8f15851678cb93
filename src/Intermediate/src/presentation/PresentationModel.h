#pragma once

// Plain containers that implement the presentation interfaces; both
// presentation readers fill them (or derive from them) so that the model
// is built one way whatever the format.

#include <memory>
#include <string>
#include <vector>

#include "Intermediate/src/common/PresentationInterfaces.h"

namespace intermediate {
namespace presentation {

using namespace intermediate::common;

// A run of text with its resolved look; looks are shared between runs.
class PPText : public IPPText {
public:
    PPText(std::wstring text, std::shared_ptr<const IPPTextStyle> style, int runIndex)
        : m_text(std::move(text)), m_style(std::move(style)), m_runIndex(runIndex) {}
    const wchar_t* GetText() const override { return m_text.data(); }
    unsigned GetLengthText() const override { return static_cast<unsigned>(m_text.size()); }
    const IPPTextStyle* GetStyle() const override { return m_style.get(); }
    int GetRunIndex() const override { return m_runIndex; }
    const std::wstring& text() const { return m_text; }

private:
    std::wstring m_text;
    std::shared_ptr<const IPPTextStyle> m_style;
    int m_runIndex;
};

// A list opcode (begin, end, item, empty line): a kind and a run index.
class PPOpCode : public IPPTextObject {
public:
    PPOpCode(PPTextObjectType type, int runIndex, std::shared_ptr<const IPPTextStyle> style = nullptr)
        : m_type(type), m_runIndex(runIndex), m_style(std::move(style)) {}
    PPTextObjectType GetType() const override { return m_type; }
    int GetRunIndex() const override { return m_runIndex; }
    // The paragraph's look (bullet, numbering, alignment) for items.
    const IPPTextStyle* GetStyle() const override { return m_style.get(); }

private:
    PPTextObjectType m_type;
    int m_runIndex;
    std::shared_ptr<const IPPTextStyle> m_style;
};

// The text stream of a box or a table cell.
class PPTextStream {
public:
    unsigned count() const { return static_cast<unsigned>(m_objects.size()); }
    const IPPTextObject* at(unsigned i) const { return i < m_objects.size() ? m_objects[i].get() : nullptr; }
    void append(std::unique_ptr<IPPTextObject> object) { if (object) m_objects.push_back(std::move(object)); }
    void appendText(std::wstring text, std::shared_ptr<const IPPTextStyle> style, int runIndex) {
        m_objects.push_back(std::make_unique<PPText>(std::move(text), std::move(style), runIndex));
    }
    void appendOpCode(PPTextObjectType type, int runIndex, std::shared_ptr<const IPPTextStyle> style = nullptr) {
        m_objects.push_back(std::make_unique<PPOpCode>(type, runIndex, std::move(style)));
    }
    // All text of the stream, paragraphs ended by U+000D.
    std::wstring plainText() const;

private:
    std::vector<std::unique_ptr<IPPTextObject>> m_objects;
};

class PPTextBoxData : public IPPTextBox {
public:
    int GetZIndex() const override { return zIndex; }
    PPRect GetRect() const override { return rect; }
    unsigned GetTextObjCount() const override { return text.count(); }
    const IPPTextObject* GetTextObjAt(unsigned i) const override { return text.at(i); }
    PPShapeStyle GetShapeStyle() const override { return shape; }
    std::wstring GetName() const override { return name; }
    bool IsTitle() const override { return title; }

    PPRect rect;
    int zIndex = 0;
    PPTextStream text;
    PPShapeStyle shape;
    std::wstring name;
    bool title = false;
};

// A picture whose bytes the reader holds (shared by every place that shows
// the same picture).
class PPImageData : public IPPImage {
public:
    int GetZIndex() const override { return zIndex; }
    PPRect GetRect() const override { return rect; }
    double GetCropLeft() const override { return cropLeft; }
    double GetCropTop() const override { return cropTop; }
    double GetCropRight() const override { return cropRight; }
    double GetCropBottom() const override { return cropBottom; }
    std::wstring GetDescription() const override { return description; }
    double GetRotation() const override { return rotation; }
    bool GetFlipH() const override { return flipH; }
    bool GetFlipV() const override { return flipV; }
    std::wstring GetExtension() const override { return extension; }
    std::shared_ptr<CHART_INFO> GetChart() const override { return chart; }
    std::wstring GetText() const override { return text; }
    const ::common::drawing::PictureLook* GetPictureLook() const override { return look.get(); }
    ::common::PictureBytes GetBytes() const override {
        ::common::PictureBytes b;
        if (bytes) b.data = bytes->data(), b.size = bytes->size();
        return b;
    }
    // Writes the bytes as stored; the writer normally goes through its
    // picture store instead.
    bool Save(const std::wstring& path) override;

    PPRect rect;
    int zIndex = 0;
    double cropLeft = 0, cropTop = 0, cropRight = 0, cropBottom = 0;
    double rotation = 0;
    bool flipH = false, flipV = false;
    std::wstring description, extension;
    std::shared_ptr<const std::vector<unsigned char>> bytes;
    std::shared_ptr<const ::common::drawing::PictureLook> look;
    std::shared_ptr<CHART_INFO> chart;
    std::wstring text;
};

class PPTableCellData : public ITableCell {
public:
    std::wstring getText() const override { return text.plainText(); }
    unsigned getTextObjCount() const override { return text.count(); }
    const IPPTextObject* getTextObjAt(unsigned i) const override { return text.at(i); }
    unsigned getGridSpan() const override { return gridSpan; }
    unsigned getRowSpan() const override { return rowSpan; }
    bool isMerged() const override { return merged; }
    int getFillColor() const override { return fillColor; }
    ITableCellProperties* getCellProperties() const override { return properties.get(); }
    PPCellBorder getBorder(int side) const override { return side >= 0 && side < 4 ? borders[side] : PPCellBorder(); }

    PPTextStream text;
    unsigned gridSpan = 1, rowSpan = 1;
    bool merged = false;
    int fillColor = -1;
    PPCellBorder borders[4];  // by PPCellBorder::Side
    // Borders, vertical alignment: the text model's cell properties.
    std::unique_ptr<ITableCellProperties> properties;
};

class PPTableRowData : public IPPTableRow {
public:
    long long GetHeight() const override { return height; }
    unsigned GetCellCount() const override { return static_cast<unsigned>(cells.size()); }
    const ITableCell* GetCellAt(unsigned i) const override { return i < cells.size() ? cells[i].get() : nullptr; }

    long long height = 0;
    std::vector<std::unique_ptr<PPTableCellData>> cells;
};

class PPTableData : public IPPTable {
public:
    int GetZIndex() const override { return zIndex; }
    PPRect GetRect() const override { return rect; }
    unsigned GetColumnCount() const override { return static_cast<unsigned>(columnWidths.size()); }
    long long GetColumnWidth(unsigned i) const override { return i < columnWidths.size() ? columnWidths[i] : 0; }
    unsigned GetRowCount() const override { return static_cast<unsigned>(rows.size()); }
    const IPPTableRow* GetRowAt(unsigned i) const override { return i < rows.size() ? rows[i].get() : nullptr; }

    PPRect rect;
    int zIndex = 0;
    std::vector<long long> columnWidths;
    std::vector<std::unique_ptr<PPTableRowData>> rows;
};

class SlideData : public ISlide {
public:
    unsigned getTextBoxCount() const override { return static_cast<unsigned>(textBoxes.size()); }
    const IPPTextBox* getTextBoxAt(unsigned i) const override { return i < textBoxes.size() ? textBoxes[i].get() : nullptr; }
    unsigned getTableCount() const override { return static_cast<unsigned>(tables.size()); }
    const IPPTable* getTableAt(unsigned i) const override { return i < tables.size() ? tables[i].get() : nullptr; }
    unsigned getImageCount() const override { return static_cast<unsigned>(images.size()); }
    IPPImage* getImageAt(unsigned i) const override { return i < images.size() ? images[i].get() : nullptr; }
    unsigned getChartsCount() const override { return static_cast<unsigned>(charts.size()); }
    const PPChart* getChartAt(unsigned i) const override { return i < charts.size() ? &charts[i] : nullptr; }
    int getBackgroundColor() const override { return background; }
    const ::common::drawing::Fill* getBackgroundFill() const override { return backgroundFill.get(); }
    std::wstring getTitle() const override;
    std::vector<std::wstring> getNotes() const override { return notes; }

    std::vector<std::unique_ptr<IPPTextBox>> textBoxes;
    std::vector<std::unique_ptr<IPPTable>> tables;
    std::vector<std::unique_ptr<IPPImage>> images;
    std::vector<PPChart> charts;
    int background = -1;
    std::shared_ptr<const ::common::drawing::Fill> backgroundFill;
    std::vector<std::wstring> notes;
};

class PresentationContent : public IPowerPointDocumentContent {
public:
    unsigned getHeightSlideDefault() const override { return height; }
    unsigned getWidthSlideDefault() const override { return width; }
    unsigned getUnitsPerInch() const override { return unitsPerInch; }
    unsigned getSlidesCount() const override { return static_cast<unsigned>(slides.size()); }
    const ISlide* getSlideAt(unsigned i) const override { return i < slides.size() ? slides[i].get() : nullptr; }

    unsigned width = 0, height = 0, unitsPerInch = 576;
    std::vector<std::unique_ptr<ISlide>> slides;
};

class PresentationPackages : public IPowerPointDocumentPackages {
public:
    const IPowerPointDocumentContent& getContent() const override { return content; }
    std::wstring getTitle() const override { return title; }
    std::wstring getLanguage() const override { return language; }
    std::wstring getCreator() const override { return creator; }
    std::vector<std::wstring> getWarnings() const override { return warnings; }
    ::common::DocumentProperties getProperties() const override { return properties; }

    PresentationContent content;
    ::common::DocumentProperties properties;
    std::wstring title, language, creator;
    std::vector<std::wstring> warnings;
};

}  // namespace presentation
}  // namespace intermediate
