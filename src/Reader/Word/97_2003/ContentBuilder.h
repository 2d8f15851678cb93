#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Intermediate/src/odf/TextDocument.h"
#include "Common/chart/Chart.h"
#include "Reader/Word/97_2003/Document.h"

namespace reader {
namespace word97_2003 {

// Walks a document's characters and builds the model's body, notes,
// headers and footers: paragraphs at their marks, runs at property and
// field boundaries, tables from the paragraphs' table flags.
class ContentBuilder {
public:
    ContentBuilder(const Document& document, intermediate::odf::TextDocumentPackages& out);
    void build();

private:
    static constexpr std::uint32_t kNoData = 0xFFFFFFFF;
    struct Para {
        std::uint32_t cpStart = 0, cpEnd = 0;  // the mark included
        wchar_t mark = 13;
        TableInfo table;
        const FkpRun* papx = nullptr;
        int sectionBreak = -1;  // the section that begins after this paragraph
    };
    struct SectionInfo {
        std::uint32_t end = 0;  // the character position after its break
        bool titlePage = false, newPage = true;
        intermediate::common::TextPageGeometry page;  // its own, when it gives a size
    };
    static constexpr std::size_t kMaxSections = 4096;
    // Characters of headers and footers built beyond the file's own.
    static constexpr std::uint64_t kHeaderSlack = 4096;
    struct Field {
        bool inResult = false;
        std::wstring instruction;
        std::shared_ptr<intermediate::odf::TextHLink> link;
        std::wstring pictureUrl;
        bool pictureShown = false;
        // The embedded object's storage in the object pool, for an object field.
        std::wstring object;
        int pageField = 0;
        // A form field's data in the Data stream.
        std::uint32_t data = kNoData;
    };
    struct Story {
        std::uint32_t start = 0, end = 0;  // absolute character positions
    };

    void buildStory(intermediate::odf::TextUnits& units, Story story);
    void collect(Story story, std::vector<Para>& out) const;
    void buildUnits(intermediate::odf::TextUnits& units, const std::vector<Para>& paras, std::size_t& i,
                    std::size_t end, int depth);
    void buildTable(intermediate::odf::TextUnits& units, const std::vector<Para>& paras, std::size_t& i,
                    std::size_t end, int depth);
    void buildParagraph(intermediate::odf::TextUnits& units, const Para& para);
    void character(intermediate::odf::TextParagraph& paragraph, wchar_t c, std::uint32_t cp,
                   const std::shared_ptr<intermediate::odf::TextCharacterProperties>& props, const FkpRun* chpx,
                   bool special);
    intermediate::odf::TextRun& currentRun(intermediate::odf::TextParagraph& paragraph,
                                           const std::shared_ptr<intermediate::odf::TextCharacterProperties>& props);
    // The run a picture, chart or text box goes in, at its place in the text.
    void groupShapes(intermediate::odf::TextParagraph& inside, const std::shared_ptr<intermediate::odf::TextCharacterProperties>& props,
                     const escher::MsofbtSpContainer& group, double left, double top, double width, double height, int depth);
    void shapeBox(intermediate::odf::TextParagraph& paragraph, const std::shared_ptr<intermediate::odf::TextCharacterProperties>& props,
                  const escher::MsofbtSpContainer& shape, std::unique_ptr<intermediate::odf::TextBoxProperties> box);
    intermediate::odf::TextRun& objectRun(intermediate::odf::TextParagraph& paragraph,
                                          const std::shared_ptr<intermediate::odf::TextCharacterProperties>& props);
    void fieldSeparator();
    void fieldEnd(intermediate::odf::TextParagraph& paragraph,
                  const std::shared_ptr<intermediate::odf::TextCharacterProperties>& props);
    std::uint32_t formFieldData(const FkpRun* chpx) const;
    bool checkBoxChecked(std::uint32_t at) const;
    std::shared_ptr<CHART_INFO> embeddedChart();
    // A stream of the object storage the innermost object field names;
    // empty when there is none.
    std::vector<unsigned char> objectStream(const wchar_t* name);
    bool objectMetafile(intermediate::odf::TextRun& run);
    void inlinePicture(intermediate::odf::TextRun& run, const FkpRun* chpx);
    void drawnObject(intermediate::odf::TextParagraph& paragraph, std::uint32_t cp,
                     const std::shared_ptr<intermediate::odf::TextCharacterProperties>& props);
    void noteReference(intermediate::odf::TextRun& run, std::uint32_t cp);
    std::shared_ptr<const std::vector<unsigned char>> pictureBytes(const escher::BlipImage& blip, std::wstring& extension);
    bool visible() const;
    // The section whose break ends just before cp (but not the last), or -1.
    int sectionEndingAt(std::uint32_t cp) const;
    std::shared_ptr<intermediate::odf::TextHLink> currentLink() const;

    const Document& m_doc;
    intermediate::odf::TextDocumentPackages& m_out;
    const std::wstring& m_text;
    intermediate::odf::TextPropertyPool m_pool;
    std::vector<Field> m_fields;
    // State of the paragraph being built.
    const intermediate::odf::TextCharacterProperties* m_runLook = nullptr;
    std::shared_ptr<intermediate::odf::TextHLink> m_runLink;
    bool m_newRun = true;
    int m_pictureIds = 0;
    int m_depth = 0;  // stories within stories (notes, text boxes)
    std::vector<bool> m_textBoxUsed;  // each story shows once, however many shapes name it
    std::vector<std::pair<std::uint32_t, std::wstring>> m_bookmarks;  // by position
    std::vector<SectionInfo> m_sections;
    Plc m_footnoteRefs, m_footnoteText, m_endnoteRefs, m_endnoteText, m_shapes, m_textBoxes;
    std::map<const escher::BlipImage*, std::shared_ptr<const std::vector<unsigned char>>> m_blipBytes;
    std::uint32_t m_textBoxBase = 0;
};

}  // namespace word97_2003
}  // namespace reader
