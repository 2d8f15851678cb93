/*
 * Builds a text document's content tree. TextUnits collects paragraphs and tables; each
 * TextParagraph stores its text once in compact form and splits it into runs by offset; tables
 * nest rows and cells. Parts that are seldom used, such as run extras, bookmarks and table
 * properties, are allocated on first use, so most objects carry only a null pointer.
 * TextDocumentContent holds headers, footers and notes, and addNote and adoptNote report a note's
 * position in the list as its index.
 */
#include "Intermediate/src/odf/TextContent.h"

#include <cstdio>
#include <limits>

#include "Common/WideString.h"

namespace intermediate {
namespace odf {

// Each unit lives in its own heap object, so the returned reference stays valid after later units
// are added.
TextParagraph& TextUnits::addParagraph() {
    auto paragraph = std::make_unique<TextParagraph>();
    TextParagraph& out = *paragraph;
    m_units.push_back(std::move(paragraph));
    return out;
}

TextTable& TextUnits::addTable() {
    auto table = std::make_unique<TextTable>();
    TextTable& out = *table;
    m_units.push_back(std::move(table));
    return out;
}

// Only the unit list and the paragraphs are trimmed; tables are left as they were built.
void TextUnits::finish() {
    m_units.shrink_to_fit();
    for (auto& unit : m_units)
        if (unit->getType() == common::ITextContentUnit::eParagraph) static_cast<TextParagraph*>(unit.get())->finish();
}

bool TextPictureProperties::__save(const std::wstring& path) const {
    // Null or empty data writes nothing and reports false; if a write or the close fails, the
    // partial file is removed so no truncated copy is left behind.
    if (!m_data || m_data->empty()) return false;
    std::FILE* file = std::fopen(::common::narrowBytes(path).c_str(), "wb");
    if (!file) return false;
    bool written = std::fwrite(m_data->data(), 1, m_data->size(), file) == m_data->size();
    written = std::fclose(file) == 0 && written;
    if (!written) std::remove(::common::narrowBytes(path).c_str());
    return written;
}

std::wstring TextRun::getText() const {
    // A run is a slice of the paragraph's shared compact buffer and is expanded only when asked
    // for.
    return ::common::ExpandCompactText(m_owner->m_text.data() + m_begin, m_length);
}

std::list<common::ITextPictureProperties*> TextRun::getPictures() const {
    // The list holds non-owning pointers; the run keeps ownership.
    std::list<common::ITextPictureProperties*> out;
    if (m_extras)
        for (const auto& picture : m_extras->pictures) out.push_back(picture.get());
    return out;
}

const std::vector<std::shared_ptr<CHART_INFO>>& TextRun::getCharts() const {
    // A static empty vector keeps the returned reference valid when the run has no extras.
    static const std::vector<std::shared_ptr<CHART_INFO>> none;
    return m_extras ? m_extras->charts : none;
}

std::list<common::ITextBoxWord*> TextRun::getTextBoxes() const {
    std::list<common::ITextBoxWord*> out;
    if (m_extras)
        for (const auto& box : m_extras->boxes) out.push_back(box.get());
    return out;
}

TextRun::Extras& TextRun::extras() {
    // Created on first use, so a plain run costs only one null pointer.
    if (!m_extras) m_extras = std::make_unique<Extras>();
    return *m_extras;
}

void TextRun::addPicture(std::unique_ptr<TextPictureProperties> picture) {
    if (picture) extras().pictures.push_back(std::move(picture));
}

void TextRun::addChart(std::shared_ptr<CHART_INFO> chart) {
    if (chart) extras().charts.push_back(std::move(chart));
}

TextBoxWord& TextRun::addTextBox(std::unique_ptr<TextBoxProperties> properties) {
    extras().boxes.push_back(std::make_unique<TextBoxWord>(std::move(properties)));
    return *extras().boxes.back();
}

void TextRun::setHLink(std::shared_ptr<TextHLink> link) {
    // A null link on a run without extras allocates nothing; on a run with extras it clears any
    // earlier link.
    if (link || m_extras) extras().link = std::move(link);
}

void TextRun::setNoteIndex(int index) {
    // Any negative index is stored as -1: setNoteIndex(-5) records -1 on a run that has extras and
    // does nothing on a run without them.
    if (index >= 0 || m_extras) extras().note = index < 0 ? -1 : index;
}

common::ITextRun* TextParagraph::getRunAt(unsigned int index) const {
    return index < m_runs.size() ? const_cast<TextRun*>(&m_runs[index]) : nullptr;
}

unsigned int TextParagraph::getBookMarksCount() const {
    return m_bookmarks ? static_cast<unsigned int>(m_bookmarks->size()) : 0;
}

std::wstring TextParagraph::getBookMarkAt(unsigned int index) const {
    if (!m_bookmarks || index >= m_bookmarks->size()) return std::wstring();
    return (*m_bookmarks)[index];
}

void TextParagraph::addBookMark(std::wstring name) {
    if (!m_bookmarks) m_bookmarks = std::make_unique<std::vector<std::wstring>>();
    m_bookmarks->push_back(std::move(name));
}

TextRun& TextParagraph::addRun(const std::wstring& text, std::shared_ptr<TextCharacterProperties> properties) {
    // The new run starts at the current end of the buffer, and appendText then sets its length,
    // because it always extends the last run.
    m_runs.emplace_back(this, static_cast<std::uint32_t>(m_text.size()), std::move(properties));
    appendText(text.data(), text.size());
    return m_runs.back();
}

void TextParagraph::appendText(const wchar_t* text, std::size_t length) {
    // Text appended before any run exists gets a run with no properties to hold it.
    if (m_runs.empty()) m_runs.emplace_back(this, static_cast<std::uint32_t>(m_text.size()), nullptr);
    // Offsets are 32-bit: a paragraph keeps at most 4 GiB of text, far past
    // anything a page can show.
    const std::size_t room = std::numeric_limits<std::uint32_t>::max() - m_text.size();
    // With an empty buffer, room is 4294967295, so one call appends at most 1073741823 characters;
    // the limit shrinks as the buffer fills.
    if (length > room / 4) length = room / 4;
    ::common::AppendCompactText(m_text, text, length);
    TextRun& run = m_runs.back();
    // The length is counted in buffer units, which is how getText slices the buffer.
    run.m_length = static_cast<std::uint32_t>(m_text.size() - run.m_begin);
}

std::wstring TextParagraph::text() const {
    return ::common::ExpandCompactText(m_text.data(), m_text.size());
}

void TextParagraph::finish() {
    m_text.shrink_to_fit();
    m_runs.shrink_to_fit();
}

TextTableCellProperties& TextTableCell::properties() {
    // Cell, row and table properties are all created on first access, so reading them through
    // these calls also allocates.
    if (!m_properties) m_properties = std::make_unique<TextTableCellProperties>();
    return *m_properties;
}

TextTableCell& TextTableRow::addCell() {
    m_cells.push_back(std::make_unique<TextTableCell>());
    return *m_cells.back();
}

TextTableRowProperties& TextTableRow::properties() {
    if (!m_properties) m_properties = std::make_unique<TextTableRowProperties>();
    return *m_properties;
}

TextTableRow& TextTable::addRow() {
    m_rows.push_back(std::make_unique<TextTableRow>());
    return *m_rows.back();
}

TextTableProperties& TextTable::properties() {
    if (!m_properties) m_properties = std::make_unique<TextTableProperties>();
    return *m_properties;
}

TextContentFlow& TextDocumentContent::addHeader(int kind, int section) {
    m_headers.push_back(std::make_unique<TextContentFlow>(kind, section));
    return *m_headers.back();
}

TextContentFlow& TextDocumentContent::addFooter(int kind, int section) {
    m_footers.push_back(std::make_unique<TextContentFlow>(kind, section));
    return *m_footers.back();
}

TextContentFlow& TextDocumentContent::addNote(int* index) {
    // The index is the position the new note will take, read before the push.
    if (index) *index = static_cast<int>(m_notes.size());
    m_notes.push_back(std::make_unique<TextContentFlow>());
    return *m_notes.back();
}

int TextDocumentContent::adoptNote(std::unique_ptr<TextContentFlow> note) {
    // A null note is not stored and yields -1, the same no-note value that setNoteIndex stores.
    if (!note) return -1;
    m_notes.push_back(std::move(note));
    return static_cast<int>(m_notes.size()) - 1;
}

}  // namespace odf
}  // namespace intermediate
