/*
 * Holds parsed text content as a tree of owned objects behind the common reading interfaces: flows
 * of units (paragraphs and tables), paragraphs of runs, tables of rows of cells, and cells and
 * text boxes that hold units again. Builders grow the tree with the add methods, which return a
 * reference to the new child. Readers walk it with the count and index getters, which return null
 * for an index out of range. A run keeps only a byte offset and length into its paragraph's text
 * buffer, a pointer back to that paragraph, and a pointer to a block of rarely used data that a
 * plain run leaves empty. Character and paragraph properties are held through shared pointers, so
 * many runs or paragraphs can point at one properties object.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Intermediate/src/common/TextInterfaces.h"
#include "Intermediate/src/odf/TextProperties.h"

namespace intermediate {
namespace odf {

// Declared ahead because TextUnits hands out references to them and TextRun points at its
// paragraph before either class is defined.
class TextParagraph;
class TextTable;

// Owned content units: paragraphs and tables, in order.
class TextUnits {
public:
    unsigned int count() const { return static_cast<unsigned int>(m_units.size()); }
    // An index at or past count() gives null rather than failing, so a reader can probe past the
    // end.
    common::ITextContentUnit* at(unsigned int index) const {
        return index < m_units.size() ? m_units[index].get() : nullptr;
    }
    TextParagraph& addParagraph();
    TextTable& addTable();
    // Releases what building left spare.
    void finish();

private:
    // Units sit behind unique_ptr, so a reference to one is not disturbed when the vector grows,
    // unlike the runs of a paragraph.
    std::vector<std::unique_ptr<common::ITextContentUnit>> m_units;
};

// Fixed at construction: the getters return copies of the stored strings, so one instance can be
// handed to many runs.
class TextHLink : public common::ITextHLink {
public:
    TextHLink(std::wstring target, bool internal, std::wstring toolTip = std::wstring())
        : m_target(std::move(target)), m_toolTip(std::move(toolTip)), m_internal(internal) {}
    std::wstring getRefString() const override { return m_target; }
    bool isInternal() const override { return m_internal; }
    std::wstring getToolTip() const override { return m_toolTip; }

private:
    std::wstring m_target, m_toolTip;
    bool m_internal;
};

// Id and pixel size are fixed at construction; bytes, extension, address, description and look are
// set afterwards and stay empty or null until then.
class TextPictureProperties : public common::ITextPictureProperties {
public:
    TextPictureProperties(int id, int widthPx, int heightPx) : m_id(id), m_width(widthPx), m_height(heightPx) {}
    int getId() const override { return m_id; }
    int getWidth() const override { return m_width; }
    int getHeight() const override { return m_height; }
    std::wstring getExtention() const override { return m_extension; }
    std::wstring getUrl() const override { return m_url; }
    std::wstring getDescription() const override { return m_description; }
    // Null when setLook was never called.
    const ::common::drawing::PictureLook* getLook() const override { return m_look.get(); }
    // The bytes are shared read-only, so several pictures can point at one buffer without copying
    // it.
    std::shared_ptr<const std::vector<unsigned char>> getData() const override { return m_data; }
    bool __save(const std::wstring& path) const override;

    // Bytes and extension are only ever set together; there is no setter for the extension alone.
    void setData(std::shared_ptr<const std::vector<unsigned char>> bytes, std::wstring extension) {
        m_data = std::move(bytes);
        m_extension = std::move(extension);
    }
    void setUrl(std::wstring url) { m_url = std::move(url); }
    void setDescription(std::wstring text) { m_description = std::move(text); }
    void setLook(std::shared_ptr<const ::common::drawing::PictureLook> look) { m_look = std::move(look); }

private:
    int m_id, m_width, m_height;
    std::wstring m_extension, m_url, m_description;
    std::shared_ptr<const std::vector<unsigned char>> m_data;
    std::shared_ptr<const ::common::drawing::PictureLook> m_look;
};

// A text box inside a run: its own units plus optional box properties, which getTextBoxProperties
// returns as null when none were given.
class TextBoxWord : public common::ITextBoxWord {
public:
    explicit TextBoxWord(std::unique_ptr<TextBoxProperties> properties = nullptr)
        : m_properties(std::move(properties)) {}
    unsigned int getUnitsCount() const override { return m_units.count(); }
    common::ITextContentUnit* getUnitAt(unsigned int index) const override { return m_units.at(index); }
    common::ITextBoxProperties* getTextBoxProperties() const override { return m_properties.get(); }
    TextUnits& units() { return m_units; }

private:
    TextUnits m_units;
    std::unique_ptr<TextBoxProperties> m_properties;
};

// A run's text lives in its paragraph; what few runs have lives apart, so
// that a plain run costs a few words.
class TextRun final : public common::ITextRun {
public:
    // begin is a byte offset into the owner's text; the length starts at zero and is set by
    // TextParagraph, the friend that can reach it.
    TextRun(const TextParagraph* owner, std::uint32_t begin, std::shared_ptr<TextCharacterProperties> properties)
        : m_owner(owner), m_begin(begin), m_properties(std::move(properties)) {}
    // Move-only because the extras are uniquely owned; moves happen when the paragraph's run
    // vector grows.
    TextRun(TextRun&&) = default;
    TextRun& operator=(TextRun&&) = default;

    std::wstring getText() const override;
    common::ITextCharacterProperties* getRunProperties() const override { return m_properties.get(); }
    std::list<common::ITextPictureProperties*> getPictures() const override;
    const std::vector<std::shared_ptr<CHART_INFO>>& getCharts() const override;
    std::list<common::ITextBoxWord*> getTextBoxes() const override;
    // Without an extras block these three report the same values Extras starts with: no link, note
    // -1 and field 0.
    common::ITextHLink* getHLink() const override { return m_extras ? m_extras->link.get() : nullptr; }
    bool lineBreak() const override { return m_lineBreak; }
    int getNoteIndex() const override { return m_extras ? m_extras->note : -1; }
    int getPageField() const override { return m_extras ? m_extras->pageField : 0; }

    void addPicture(std::unique_ptr<TextPictureProperties> picture);
    void addChart(std::shared_ptr<CHART_INFO> chart);
    TextBoxWord& addTextBox(std::unique_ptr<TextBoxProperties> properties);
    // Runs of one hyperlink share it.
    void setHLink(std::shared_ptr<TextHLink> link);
    void setNoteIndex(int index);
    void setPageField(int kind) {
        // Setting zero on a run without extras does nothing, since zero is already what
        // getPageField reports; any other value, or any value once extras exist, is stored in the
        // block.
        if (kind != 0 || m_extras) extras().pageField = kind;
    }
    void setLineBreak(bool lineBreak) { m_lineBreak = lineBreak; }
    std::uint32_t textLength() const { return m_length; }

private:
    friend class TextParagraph;
    // Everything a run rarely has; pictures and boxes are owned by the run, while charts and the
    // link may be shared with other runs.
    struct Extras {
        std::vector<std::unique_ptr<TextPictureProperties>> pictures;
        std::vector<std::shared_ptr<CHART_INFO>> charts;
        std::vector<std::unique_ptr<TextBoxWord>> boxes;
        std::shared_ptr<TextHLink> link;
        // -1 means the run refers to no note.
        int note = -1;
        int pageField = 0;
    };
    Extras& extras();

    // Stays valid for the run's life because a paragraph can be neither copied nor moved.
    const TextParagraph* m_owner;
    std::uint32_t m_begin, m_length = 0;  // bytes of the paragraph's text
    std::shared_ptr<TextCharacterProperties> m_properties;
    std::unique_ptr<Extras> m_extras;
    bool m_lineBreak = false;
};

// Keeps its runs by value in m_runs, all indexing into the single m_text buffer; properties, mark
// properties and bookmarks are optional.
class TextParagraph : public common::ITextParagraph {
public:
    explicit TextParagraph(std::shared_ptr<TextParagraphProperties> properties = nullptr)
        : m_properties(std::move(properties)) {}
    // Deleting the copy operations also leaves no implicit move, so the address each run keeps in
    // m_owner never changes.
    TextParagraph(const TextParagraph&) = delete;
    TextParagraph& operator=(const TextParagraph&) = delete;

    unsigned int getRunCount() const override { return static_cast<unsigned int>(m_runs.size()); }
    common::ITextRun* getRunAt(unsigned int index) const override;
    common::ITextParagraphProperties* getParagraphProperties() const override { return m_properties.get(); }
    common::ITextCharacterProperties* getMarkProperties() const override { return m_mark.get(); }
    // -1 until setSectionBreak is called.
    int getSectionBreak() const override { return m_sectionBreak; }
    unsigned int getBookMarksCount() const override;
    std::wstring getBookMarkAt(unsigned int index) const override;

    // The reference is good until the next run is added.
    TextRun& addRun(const std::wstring& text, std::shared_ptr<TextCharacterProperties> properties);
    // Extends the last run (adds one when there is none).
    void appendText(const wchar_t* text, std::size_t length);
    // Null for a paragraph without runs; like addRun's reference, the pointer goes stale when the
    // next run is added.
    TextRun* lastRun() { return m_runs.empty() ? nullptr : &m_runs.back(); }
    void setProperties(std::shared_ptr<TextParagraphProperties> properties) { m_properties = std::move(properties); }
    const std::shared_ptr<TextParagraphProperties>& properties() const { return m_properties; }
    void setMarkProperties(std::shared_ptr<TextCharacterProperties> properties) { m_mark = std::move(properties); }
    void setSectionBreak(int next) { m_sectionBreak = next; }
    void addBookMark(std::wstring name);
    // The text of all runs, for a reader that wants to look back.
    std::wstring text() const;
    // Size of the encoded buffer in bytes, not a count of characters.
    std::size_t textBytes() const { return m_text.size(); }
    void finish();

private:
    friend class TextRun;
    std::string m_text;  // every run's text, compactly encoded
    std::vector<TextRun> m_runs;
    std::shared_ptr<TextParagraphProperties> m_properties;
    std::shared_ptr<TextCharacterProperties> m_mark;
    // Behind a pointer, so a paragraph without a bookmark list spends one word on this field.
    std::unique_ptr<std::vector<std::wstring>> m_bookmarks;
    int m_sectionBreak = -1;
};

// A cell holds units just as a body does, so paragraphs and tables nest inside it;
// getCellProperties passes on a null properties pointer as it is.
class TextTableCell : public common::ITextTableCell {
public:
    explicit TextTableCell(std::unique_ptr<TextTableCellProperties> properties = nullptr)
        : m_properties(std::move(properties)) {}
    unsigned int getUnitsCount() const override { return m_units.count(); }
    common::ITextContentUnit* getUnitAt(unsigned int index) const override { return m_units.at(index); }
    common::ITableCellProperties* getCellProperties() const override { return m_properties.get(); }
    TextUnits& units() { return m_units; }
    TextTableCellProperties& properties();

private:
    TextUnits m_units;
    std::unique_ptr<TextTableCellProperties> m_properties;
};

// Cells are owned behind unique_ptr, so a reference from addCell survives later additions.
class TextTableRow : public common::ITextTableRow {
public:
    unsigned int getCellCount() const override { return static_cast<unsigned int>(m_cells.size()); }
    common::ITextTableCell* getCellAt(unsigned int index) const override {
        return index < m_cells.size() ? m_cells[index].get() : nullptr;
    }
    common::ITextTableRowProperties* getRowProperties() const override { return m_properties.get(); }
    TextTableCell& addCell();
    TextTableRowProperties& properties();

private:
    std::vector<std::unique_ptr<TextTableCell>> m_cells;
    std::unique_ptr<TextTableRowProperties> m_properties;
};

// Rows are owned behind unique_ptr; getTextTableProperties returns null while no properties object
// is held.
class TextTable : public common::ITextTable {
public:
    unsigned int getRowCount() const override { return static_cast<unsigned int>(m_rows.size()); }
    common::ITextTableRow* getRowAt(unsigned int index) const override {
        return index < m_rows.size() ? m_rows[index].get() : nullptr;
    }
    common::ITextTableProperties* getTextTableProperties() const override { return m_properties.get(); }
    TextTableRow& addRow();
    TextTableProperties& properties();

private:
    std::vector<std::unique_ptr<TextTableRow>> m_rows;
    std::unique_ptr<TextTableProperties> m_properties;
};

// A flow of units on its own: a header, a footer or a note.
class TextContentFlow : public common::ITextDocumentContent {
public:
    // The defaults describe a default header that applies from section 0.
    explicit TextContentFlow(int kind = common::eHeaderDefault, int section = 0) : m_kind(kind), m_section(section) {}
    unsigned int getUnitsCount() const override { return m_units.count(); }
    common::ITextContentUnit* getUnitAt(unsigned int index) const override { return m_units.at(index); }
    TextUnits& units() { return m_units; }
    // For a header or footer: the pages it stands on (TextHeaderKind).
    int kind() const { return m_kind; }
    // For a header or footer: the section from which on it is used.
    int section() const { return m_section; }

private:
    TextUnits m_units;
    int m_kind, m_section;
};

// The body, with the headers, footers and notes of its pages.
class TextDocumentContent : public common::ITextDocumentContent, public common::ITextPageContent {
public:
    // Unit access reads the body only; headers, footers and notes have their own getters.
    unsigned int getUnitsCount() const override { return m_body.count(); }
    common::ITextContentUnit* getUnitAt(unsigned int index) const override { return m_body.at(index); }
    unsigned int getHeadersCount() const override { return count(m_headers); }
    common::ITextDocumentContent* getHeaderAt(unsigned int index) const override { return at(m_headers, index); }
    unsigned int getFootersCount() const override { return count(m_footers); }
    common::ITextDocumentContent* getFooterAt(unsigned int index) const override { return at(m_footers, index); }
    int getHeaderKind(unsigned int index) const override { return kindOf(m_headers, index); }
    int getFooterKind(unsigned int index) const override { return kindOf(m_footers, index); }
    int getHeaderSection(unsigned int index) const override { return sectionOf(m_headers, index); }
    int getFooterSection(unsigned int index) const override { return sectionOf(m_footers, index); }
    unsigned int getNotesCount() const override { return count(m_notes); }
    common::ITextDocumentContent* getNoteAt(unsigned int index) const override { return at(m_notes, index); }

    TextUnits& body() { return m_body; }
    TextContentFlow& addHeader(int kind = common::eHeaderDefault, int section = 0);
    TextContentFlow& addFooter(int kind = common::eHeaderDefault, int section = 0);
    // The note's index is what a run refers to it by.
    TextContentFlow& addNote(int* index = nullptr);
    // Takes a note built apart; returns its index.
    int adoptNote(std::unique_ptr<TextContentFlow> note);

private:
    // Each flow is heap-owned, so references returned by addHeader, addFooter and addNote survive
    // later additions.
    typedef std::vector<std::unique_ptr<TextContentFlow>> Flows;
    static unsigned int count(const Flows& flows) { return static_cast<unsigned int>(flows.size()); }
    static common::ITextDocumentContent* at(const Flows& flows, unsigned int index) {
        return index < flows.size() ? flows[index].get() : nullptr;
    }
    // An index out of range gives the default header kind and section 0 instead of failing, the
    // same values a flow built with default arguments reports.
    static int kindOf(const Flows& flows, unsigned int index) {
        return index < flows.size() ? flows[index]->kind() : common::eHeaderDefault;
    }
    static int sectionOf(const Flows& flows, unsigned int index) {
        return index < flows.size() ? flows[index]->section() : 0;
    }
    TextUnits m_body;
    Flows m_headers, m_footers, m_notes;
};

}  // namespace odf
}  // namespace intermediate
