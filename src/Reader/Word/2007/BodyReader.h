#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Intermediate/src/odf/TextDocument.h"
#include "Reader/common/DrawingColors.h"
#include "Reader/common/PartRelationships.h"
#include "Reader/common/XmlEvents.h"
#include "Reader/Word/2007/DrawingShapes.h"
#include "Reader/Word/2007/Styles.h"

namespace reader {
namespace word2007 {

// What every story of one document shares while it is read.
struct ReadContext {
    reader::common::DomDocFactory* package = nullptr;
    intermediate::odf::TextPropertyPool pool;
    std::map<int, int> lists;  // numbering id -> model list id
    int pictures = 0;
    std::map<std::wstring, std::shared_ptr<const std::vector<unsigned char>>> pictureBytes;  // by part
    // Turns a note reference into the model's note index; -1 when unknown.
    std::function<int(bool endnote, int id)> note;
    // The first section's header and footer relationship ids.
    std::wstring headerId, footerId, firstHeaderId, firstFooterId;
    // The first section's page, in twips; zero until a section gives it.
    intermediate::common::TextPageGeometry page;
    bool pageDone = false;
    TableLooks tableLooks;
    std::wstring defaultParagraphStyle;
    // The page of each section after the first, by the break that starts it.
    std::map<int, intermediate::common::TextPageGeometry> sectionPages;
    // The theme's colours and styles, for drawings.
    reader::common::Theme theme;
};

// Reads a story part (the body, a header, a footer, notes) as a stream of
// elements into content units. Notes parts give one flow per note.
class BodyReader : public reader::common::XmlEventHandler {
public:
    BodyReader(ReadContext& context, const std::wstring& part, intermediate::odf::TextUnits* root);
    // For a notes part: each w:footnote / w:endnote goes into a flow of its own.
    void collectNotes(std::map<int, std::unique_ptr<intermediate::odf::TextContentFlow>>* notes) { m_notes = notes; }

    void startElement(const char* name, const char** attributes) override;
    void endElement(const char* name) override;
    void text(const char* utf8, std::size_t length) override;

private:
    struct Field {
        bool inResult = false;
        std::wstring instruction;
        std::shared_ptr<intermediate::odf::TextHLink> link;
        int pageField = 0;
        int checkBox = -1;  // a form check box's state: 0 clear, 1 checked
    };
    struct Table {
        intermediate::odf::TextTable* table = nullptr;
        intermediate::odf::TextTableRow* row = nullptr;
        intermediate::odf::TextTableCell* cell = nullptr;
        std::vector<int> grid;
        std::size_t column = 0;
        const TableLook* look = nullptr;  // its style's
        bool firstRowLook = true, firstColumnLook = true, bandedRows = true;  // what of the style it uses
        int rowIndex = -1;
    };
    struct ParagraphState {
        intermediate::odf::TextParagraph* paragraph = nullptr;
        intermediate::odf::TextParagraphProperties properties;
        std::shared_ptr<intermediate::odf::TextCharacterProperties> runLook;
        intermediate::odf::TextCharacterProperties run;
        bool inRun = false, newRun = true;
        const intermediate::odf::TextCharacterProperties* lastLook = nullptr;
        std::shared_ptr<intermediate::odf::TextHLink> lastLink;
        std::vector<Field> fields;
    };
    struct Drawing {
        bool active = false;
        long long cx = 0, cy = 0;
        double widthPt = 0, heightPt = 0;
        std::wstring embed, description, chart;
    };
    enum TextMode { eNone, eText, eInstruction };

    void addText(const std::wstring& text);
    intermediate::odf::TextRun& currentRun();
    intermediate::odf::TextRun& objectRun();
    std::shared_ptr<intermediate::odf::TextCharacterProperties> tableRunLook();
    // Spacing of a styled table's cells, for a paragraph of the default style.
    void tableSpacing(intermediate::odf::TextParagraphProperties& props) const;
    intermediate::odf::TextParagraph& paragraph();
    std::shared_ptr<intermediate::odf::TextHLink> currentLink() const;
    bool visible() const;
    void fieldSeparator();
    void finishDrawing(const DrawingShapes* shapes);
    void addChart(const Drawing& d);
    void beginTextBox();
    // A drawing's canvas holds its shapes' boxes at their places.
    void beginCanvas(const DrawingShapes& shapes);
    void shapeEnded(DrawingShapes& shapes);
    void endTextBox();
    bool skipped(const char* name, const char** attributes);

    ReadContext& m_context;
    std::wstring m_part;
    reader::common::PartRelationships m_rels;
    std::vector<intermediate::odf::TextUnits*> m_units;
    std::vector<Table> m_tables;
    ParagraphState m_state;
    std::vector<ParagraphState> m_outerStates;  // paragraphs around text boxes
    std::vector<std::shared_ptr<intermediate::odf::TextHLink>> m_links;
    std::vector<std::wstring> m_pendingBookmarks;
    std::vector<bool> m_alternates;  // per mc:AlternateContent: a choice was taken
    Drawing m_drawing;
    // The shapes of the drawings open now, innermost last.
    std::vector<std::unique_ptr<DrawingShapes>> m_shapes;
    VmlShapeTypes m_vmlTypes;
    TextMode m_textMode = eNone;
    bool m_preserve = false;
    std::wstring m_textBuffer;
    int m_skip = 0;
    int m_depth = 0, m_pPr = 0, m_rPr = 0, m_border = 0, m_tcPr = 0, m_tblPr = 0, m_trPr = 0, m_sectPr = 0;
    int m_edges = 0, m_margins = 0;  // inside tblBorders/tcBorders, tblCellMar
    int m_checkBox = 0;               // inside a field's w:checkBox
    // The last paragraph of the section before, until the next section's
    // properties tell whether it starts on a new page.
    intermediate::odf::TextParagraph* m_sectionEnd = nullptr;
    bool m_sectionNewPage = true;
    int m_sections = 0;
    intermediate::common::TextPageGeometry m_sectionPage;  // of the properties being read
    std::map<int, std::unique_ptr<intermediate::odf::TextContentFlow>>* m_notes = nullptr;
    bool m_inNote = false;
};

}  // namespace word2007
}  // namespace reader
