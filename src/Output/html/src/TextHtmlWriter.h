#pragma once

#include <array>
#include <climits>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Output/HtmlDocument.h"
#include "Output/OutputNames.h"
#include "Output/html/src/TextDocumentWriter.h"

// One HTML page for a word-processing document: a style sheet from the
// document's styles, the body with its lists, tables, pictures, charts and
// text boxes, headers and footers, notes at the end, and a small inline
// script that lays the body out in pages. Without scripts the page reads
// top to bottom. All document text reaches the page escaped for its place.
class TextHtmlWriter : public TextDocumentWriter {
public:
    TextHtmlWriter(std::unique_ptr<intermediate::common::ITextDocumentPackages> document,
                   std::unique_ptr<INewFileEvent> newFileEvent, const std::wstring& outputFolder,
                   std::unique_ptr<CEngineOptions> options);

    void startDocument() override;
    void __endDocument() override;

    // The page the writer writes to.
    std::wstring outputPath() const;

    // The page box, in twips.
    struct PageGeometry {
        long width, height, top, right, bottom, left;
    };

protected:
    void __writeMeta(const intermediate::common::ITextMeta* meta) override;
    void writeStyles(const intermediate::common::ITextDocumentStyles* styles) override;
    void __writeContent(const intermediate::common::ITextDocumentContent* content) override;
    void __writePageContent(const intermediate::common::ITextPageContent* page) override;

    // The model carries no section size yet: every document is laid out on
    // A4 with one-inch margins until it does; read the section here then.
    virtual PageGeometry pageGeometry() const;

private:
    static const int kLevels = 9;
    static const int kMaxDepth = 24;
    typedef std::array<long, kLevels> Counters;

    std::wstring folder() const;
    // Points between the default tab stops.
    std::string defaultTab() const;
    // Writes chunk when it fits below the page size limit with the closing
    // tags; once something did not fit, nothing more is written.
    bool emit(const std::string& chunk);

    // Units of a body, header, footer, note, cell or text box.
    template <class Units>
    void writeUnits(std::string& out, const Units* units, int depth);
    void writeUnit(std::string& out, const intermediate::common::ITextContentUnit* unit, int depth);
    void writeParagraph(std::string& out, const intermediate::common::ITextParagraph* paragraph, int depth);
    void writeRun(std::string& out, const intermediate::common::ITextRun* run,
                  const intermediate::common::ITextStyle* paragraphStyle);
    void writeTable(std::string& out, const intermediate::common::ITextTable* table, int depth);
    void writeTextBox(std::string& out, const intermediate::common::ITextBoxWord* box, int depth);
    void writeShapeBox(std::string& out, const intermediate::common::ITextBoxWord* box,
                       const intermediate::common::ITextBoxProperties& properties, int depth);
    std::string pictureHtml(const intermediate::common::ITextPictureProperties* picture);
    std::string chartHtml(const std::shared_ptr<CHART_INFO>& chart);
    std::string noteReference(const intermediate::common::ITextRun* run);
    // The file name a picture's bytes were saved under; empty when they
    // could not be.
    std::wstring savePicture(const intermediate::common::ITextPictureProperties* picture);

    const intermediate::common::ITextStyle* paragraphStyle(const intermediate::common::ITextParagraphProperties* p) const;
    // The label of a numbered paragraph (counting it), or false.
    bool listLabel(const intermediate::common::ITextParagraphProperties* p, const intermediate::common::ITextStyle* style,
                   std::wstring& label, const intermediate::common::ITextNumLevel** level);
    std::string paragraphCss(const intermediate::common::ITextParagraphProperties* p,
                             const intermediate::common::ITextStyle* style);
    std::string runCss(const intermediate::common::ITextCharacterProperties* p, const intermediate::common::ITextStyle* base);
    // What a list level's own character properties set on its number.
    std::string levelCss(const intermediate::common::ITextCharacterProperties* p, bool bullet) const;
    // Headers or footers grouped by the pages they stand on.
    std::string pageBlocks(const char* kind, bool atStart, unsigned count,
                           intermediate::common::ITextDocumentContent* (intermediate::common::ITextPageContent::*at)(unsigned) const,
                           int (intermediate::common::ITextPageContent::*kindOf)(unsigned) const,
                           int (intermediate::common::ITextPageContent::*sectionOf)(unsigned) const,
                           const intermediate::common::ITextPageContent* page);
    std::string styleRule(const intermediate::common::ITextStyle* style) const;
    static std::string className(const intermediate::common::ITextStyle* style);
    static bool hasContent(const intermediate::common::ITextDocumentContent* content);

    std::wstring m_outputFolder;
    std::string m_pathPrefix;
    std::unique_ptr<output::OutputNames> m_names;
    std::string m_lang, m_meta, m_styleSheet;
    output::HtmlDocument m_page;
    bool m_full = false;

    std::map<int, Counters> m_counters;
    std::map<std::pair<const void*, const void*>, std::string> m_runCss, m_paragraphCss;

    struct Saved {
        std::shared_ptr<const std::vector<unsigned char>> bytes;
        std::wstring name;
    };
    std::map<const void*, std::wstring> m_savedByPointer;
    std::multimap<std::size_t, Saved> m_savedByContent;
    unsigned m_pictureCount = 0, m_chartCount = 0, m_shapeCount = 0;
    std::set<int> m_referencedNotes;
    std::map<int, std::wstring> m_noteLabels;
};

template <class Units>
inline void TextHtmlWriter::writeUnits(std::string& out, const Units* units, int depth) {
    if (units == nullptr) return;
    // A model nested deeper than any document would is cut, not followed.
    if (depth > kMaxDepth) return;
    for (unsigned i = 0; i < units->getUnitsCount(); ++i) writeUnit(out, units->getUnitAt(i), depth);
}

// The writer the word-processing workers hand their model to.
std::unique_ptr<WriterBase> TextDocumentHtmlWriter(std::unique_ptr<intermediate::common::ITextDocumentPackages> document,
                                                   std::unique_ptr<INewFileEvent> newFileEvent,
                                                   const std::wstring& outputFolder,
                                                   std::unique_ptr<CEngineOptions> options);
