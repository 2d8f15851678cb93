#pragma once

#include <deque>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Intermediate/src/common/SpreadsheetInterfaces.h"
#include "Output/HtmlDocument.h"
#include "Output/OutputNames.h"
#include "Output/PictureStore.h"
#include "Output/WriterBase.h"

class ExcelDocumentWriter : public WriterBase {
public:
    ExcelDocumentWriter(std::unique_ptr<intermediate::common::IDocumentPackages> document,
                        std::unique_ptr<INewFileEvent> newFileEvent)
        : WriterBase(std::move(newFileEvent)), m_document(std::move(document)) {}

    void __convert() override;
    void __onNewFile(const std::wstring& path) override { notifyNewFile(path); }

protected:
    virtual void __writeMeta(const intermediate::common::IMeta* meta) = 0;
    virtual void __writeContent(intermediate::common::IExcelDocumentContent* content) = 0;

    std::unique_ptr<intermediate::common::IDocumentPackages> m_document;
};

// One page and one style sheet per sheet, pictures and controls in pixel
// geometry, and the entry page from its template.
class ExcelHtmlWriter : public ExcelDocumentWriter {
public:
    ExcelHtmlWriter(std::unique_ptr<intermediate::common::IDocumentPackages> document,
                    std::unique_ptr<INewFileEvent> newFileEvent, const std::wstring& outputFolder);

    void startDocument() override {}
    void __endDocument() override {}
    static std::string StartDocumentText();
    static std::string EndDocumentText() { return "</html>\n"; }

    // Column names as the spreadsheet shows them: A ... Z, AA ...
    static std::wstring ColumnName(unsigned index);
    // Only links a viewer may follow; anything else is null.
    static bool SafeLink(const std::wstring& link, std::wstring& href);
    // A file-name part made of safe characters only.
    static std::wstring SafeFileName(const std::wstring& text);
    // What a chart's picture says to those who cannot see it: its title and kind.
    static std::wstring ChartAltText(const CHART_INFO& chart);
    // A sheet without cells, charts or pictures.
    static bool IsEmptySheet(intermediate::common::ITable* table);
    // A sheet page's title: the workbook's title (or file name) and the sheet's name.
    static std::wstring PageTitle(const std::wstring& workbook, const std::wstring& sheet);
    // A font's name as a CSS family list, with faces to fall back on.
    static std::string FontFamily(const std::wstring& name);

    // The work done writing the sheets, counted: grid columns looked at,
    // merged ranges examined and list options looked up.
    struct Work {
        unsigned long long columns = 0, mergeSteps = 0, options = 0;
    };
    const Work& WorkDone() const { return m_work; }
    // The entry page's list of tabs, one option per sheet shown.
    const std::string& SheetList() const { return m_optionList; }

protected:
    void __writeMeta(const intermediate::common::IMeta* meta) override;
    void __writeContent(intermediate::common::IExcelDocumentContent* content) override;

private:
    void writeStyles();
    // The class of a cell of style xf whose value aligns as align says (0 by
    // the style, 1 right as numbers, 2 centred as logical values); empty when
    // the cell looks as every cell does.
    const std::string& cellClass(unsigned xf, unsigned align);
    std::wstring ProcessCellStyle(const intermediate::common::IStyle* style, const intermediate::common::IFontFace* font);
    std::wstring ProcessFontDefinition(const intermediate::common::IFontFace* font);
    void writeSheet(intermediate::common::ITable* table, unsigned k);
    void writeBody(output::HtmlDocument& doc, intermediate::common::ITable* table, unsigned k);
    void writeObjects(output::HtmlDocument& doc, intermediate::common::ITable* table, unsigned k);
    void writeTable(output::HtmlDocument& doc, intermediate::common::ITable* table);
    void writeEmptyGrid(output::HtmlDocument& doc, intermediate::common::ITable* table);
    // The href of a cell's link, unescaped; empty when it gets none.
    std::wstring linkTarget(const std::wstring& link, bool* external = nullptr) const;
    // The class of a run's font, its rule made on first use; empty when there is no such font.
    std::string fontClass(unsigned font);
    // Text in runs (first character, font) as markup; mode 1 stacks words
    // (vertical text), mode 2 keeps line feeds as line breaks.
    std::string runsHtml(const std::wstring& text, const std::vector<std::pair<unsigned, unsigned>>& runs, int mode);
    std::string cellContent(const common::data::DataCell* cell, const std::wstring& value, const intermediate::common::IStyle* style,
                            std::size_t fillAt = std::wstring::npos);
    // The file name of the chart's picture, drawn unless an equal one was; empty when it cannot be drawn.
    std::wstring chartPicture(const std::shared_ptr<CHART_INFO>& chart, const std::wstring& name);

    // Pixel geometry of the sheet being written.
    struct Geometry {
        std::map<unsigned, double> columnWidth;  // pixels
        std::map<unsigned, double> rowHeight;    // pixels
        double defaultColumn = 64, defaultRow = 20;
        double columns(unsigned a, unsigned b) const;  // columns a..b-1
        double rows(unsigned a, unsigned b) const;     // rows a..b-1
        double column(unsigned c) const;
        double row(unsigned r) const;
    };
    struct Box {
        long x, y, w, h;
    };
    Box place(const ::common::IDrawObject* o) const;

    static std::string narrow(const std::wstring& asciiHtml);

    // Characters of a sheet name a tab shows (a sheet name's longest).
    static constexpr std::size_t kTabNameLength = 31;
    // Room the entry page's template takes besides the sheet list.
    static constexpr std::size_t kEntryTemplateRoom = 16384;

    unsigned m_fontHeight = 10;
    std::vector<int> m_classOf;             // xf x 3 + alignment -> m_classNames
    std::deque<std::string> m_classNames;   // stable: callers keep references
    std::map<std::string, std::string> m_classByRule;  // declarations -> class
    std::string m_defaultClass, m_defaultRule;  // the look of cells without a class
    long m_rowHeight = -1;                  // pixels most rows of the sheet take
    std::string m_baseDeclarations;         // "|decl;|decl;|": what every cell has
    std::map<std::string, std::string> m_rules;
    std::map<std::string, std::string> m_fontRules;  // span class -> declarations
    std::string m_styleText;
    std::string m_meta;
    std::wstring m_title;
    std::string m_lang;  // BCP 47, empty when the document does not say
    bool m_showEmptySheets = false;  // every sheet is empty: they are shown all the same
    std::string m_optionList;
    std::unique_ptr<output::OutputNames> m_names;
    std::unique_ptr<output::PictureStore> m_pictures;
    struct DrawnChart {
        std::shared_ptr<CHART_INFO> chart;
        std::wstring name;  // empty: could not be drawn
    };
    std::map<std::uint64_t, std::vector<DrawnChart>> m_drawnCharts;
    std::map<std::wstring, std::wstring> m_sheetPages;  // sheet name -> page file name
    std::wstring m_outputFolder;
    std::string m_pathPrefix;
    Geometry m_geometry;
    Work m_work;
};
