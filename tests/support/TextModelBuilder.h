#pragma once

// Builds a text document model by hand, for reader tests to compare with and
// writer tests to feed, without any file format in between.
//
//   TextModelBuilder b;
//   b.style(L"H1", L"heading 1", kind::eStyleParagraph).paragraph(L"H1").run(L"Title", Bold);
//   b.table({{L"a", L"<", L"c"}, {L"^", L"^", L"d"}});   // "<" spans left, "^" merges up
//   auto doc = b.build();

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "Common/chart/Chart.h"
#include "Intermediate/src/odf/TextDocument.h"

namespace testsupport {

class TextModelBuilder {
public:
    typedef std::function<void(intermediate::odf::TextCharacterProperties&)> CharacterEdit;

    static void Bold(intermediate::odf::TextCharacterProperties& p) { p.bold = intermediate::common::eFlagOn; }
    static void Italic(intermediate::odf::TextCharacterProperties& p) { p.italic = intermediate::common::eFlagOn; }

    TextModelBuilder() : m_doc(std::make_unique<intermediate::odf::TextDocumentPackages>()) {
        m_flow = &m_doc->content().body();
    }

    TextModelBuilder& properties(const common::DocumentProperties& properties) {
        m_doc->setProperties(properties);
        return *this;
    }

    // A style; fill sets its parts. The first paragraph style becomes the default.
    TextModelBuilder& style(const std::wstring& id, const std::wstring& name, int kind,
                            const std::wstring& basedOn = std::wstring(),
                            const std::function<void(intermediate::odf::TextStyle&)>& fill = nullptr) {
        auto style = std::make_unique<intermediate::odf::TextStyle>(id, name, kind);
        style->setBasedOn(basedOn);
        if (fill) fill(*style);
        auto* added = m_doc->styles().add(std::move(style));
        if (added && kind == intermediate::common::eStyleParagraph && !m_doc->styles().getDefaultStyle()) {
            added->setDefault(true);
            m_doc->styles().setDefault(added);
        }
        return *this;
    }

    // A list whose levels number with the given formats ("decimal" levels
    // use "%1.", bullets "\u2022").
    TextModelBuilder& list(int id, const std::vector<int>& formats) {
        auto list = std::make_unique<intermediate::odf::TextAbstractNum>(id, formats.size() > 1 ? 3 : 2);
        for (int format : formats) {
            auto& level = list->addLevel();
            level.format = format;
            level.text = format == intermediate::common::eNumBullet
                             ? std::wstring(1, L'\u2022')
                             : L"%" + std::to_wstring(level.level + 1) + L".";
            level.paragraph = std::make_unique<intermediate::odf::TextParagraphProperties>();
            level.paragraph->indentLeft = 720 * (level.level + 1);
        }
        m_doc->numbering().add(std::move(list));
        return *this;
    }

    // Where the next paragraphs and tables go.
    TextModelBuilder& body() {
        m_flow = &m_doc->content().body();
        m_paragraph = nullptr;
        return *this;
    }
    TextModelBuilder& header(int kind = intermediate::common::eHeaderDefault, int section = 0) {
        m_flow = &m_doc->content().addHeader(kind, section).units();
        m_paragraph = nullptr;
        return *this;
    }
    TextModelBuilder& footer(int kind = intermediate::common::eHeaderDefault, int section = 0) {
        m_flow = &m_doc->content().addFooter(kind, section).units();
        m_paragraph = nullptr;
        return *this;
    }

    TextModelBuilder& paragraph(const std::wstring& styleId = std::wstring()) {
        m_paragraph = &m_flow->addParagraph();
        if (!styleId.empty()) {
            intermediate::odf::TextParagraphProperties props;
            props.styleId = styleId;
            m_paragraph->setProperties(m_pool.intern(props));
        }
        return *this;
    }

    TextModelBuilder& listItem(int listId, int level) {
        m_paragraph = &m_flow->addParagraph();
        intermediate::odf::TextParagraphProperties props;
        props.numberingId = listId;
        props.numberingLevel = level;
        m_paragraph->setProperties(m_pool.intern(props));
        return *this;
    }

    // The look of the last paragraph's mark.
    TextModelBuilder& mark(const CharacterEdit& edit) {
        ensureParagraph();
        m_paragraph->setMarkProperties(properties(edit));
        return *this;
    }

    // Runs that look alike share one properties object, as readers do.
    TextModelBuilder& run(const std::wstring& text, const CharacterEdit& edit = nullptr) {
        ensureParagraph();
        m_paragraph->addRun(text, properties(edit));
        return *this;
    }

    TextModelBuilder& link(const std::wstring& text, const std::wstring& target, bool internal = false,
                           const std::wstring& toolTip = std::wstring()) {
        ensureParagraph();
        m_paragraph->addRun(text, nullptr).setHLink(std::make_shared<intermediate::odf::TextHLink>(target, internal, toolTip));
        return *this;
    }

    TextModelBuilder& bookmark(const std::wstring& name) {
        ensureParagraph();
        m_paragraph->addBookMark(name);
        return *this;
    }

    TextModelBuilder& picture(int widthPx, int heightPx, std::vector<unsigned char> bytes, const std::wstring& extension,
                              const std::wstring& description = std::wstring()) {
        return picture(widthPx, heightPx, std::make_shared<const std::vector<unsigned char>>(std::move(bytes)), extension,
                       description);
    }
    // Pictures given the same bytes share them, as readers share a picture
    // shown twice.
    TextModelBuilder& picture(int widthPx, int heightPx, std::shared_ptr<const std::vector<unsigned char>> bytes,
                              const std::wstring& extension, const std::wstring& description = std::wstring()) {
        ensureParagraph();
        auto picture = std::make_unique<intermediate::odf::TextPictureProperties>(m_pictures++, widthPx, heightPx);
        picture->setData(std::move(bytes), extension);
        picture->setDescription(description);
        m_paragraph->addRun(std::wstring(), nullptr).addPicture(std::move(picture));
        return *this;
    }
    // A picture that only names where it lives.
    TextModelBuilder& linkedPicture(const std::wstring& url, const std::wstring& description = std::wstring()) {
        ensureParagraph();
        auto picture = std::make_unique<intermediate::odf::TextPictureProperties>(m_pictures++, 0, 0);
        picture->setUrl(url);
        picture->setDescription(description);
        m_paragraph->addRun(std::wstring(), nullptr).addPicture(std::move(picture));
        return *this;
    }

    TextModelBuilder& chart(std::shared_ptr<CHART_INFO> chart) {
        ensureParagraph();
        m_paragraph->addRun(std::wstring(), nullptr).addChart(std::move(chart));
        return *this;
    }

    // Changes the last run (line break, note, ...); adds an empty one when
    // the paragraph has none.
    TextModelBuilder& lastRun(const std::function<void(intermediate::odf::TextRun&)>& edit) {
        ensureParagraph();
        if (!m_paragraph->lastRun()) m_paragraph->addRun(std::wstring(), nullptr);
        edit(*m_paragraph->lastRun());
        return *this;
    }

    // A paragraph whose properties fill gives.
    TextModelBuilder& paragraph(const std::function<void(intermediate::odf::TextParagraphProperties&)>& fill) {
        m_paragraph = &m_flow->addParagraph();
        intermediate::odf::TextParagraphProperties props;
        fill(props);
        m_paragraph->setProperties(m_pool.intern(props));
        return *this;
    }

    // A footnote or endnote: the next paragraphs go into it; index is what
    // a reference run names it by.
    TextModelBuilder& note(int* index) {
        m_flow = &m_doc->content().addNote(index).units();
        m_paragraph = nullptr;
        return *this;
    }
    TextModelBuilder& noteReference(int index, const std::wstring& mark = std::wstring()) {
        ensureParagraph();
        m_paragraph->addRun(mark, nullptr).setNoteIndex(index);
        return *this;
    }

    // A text box hanging off a new run; the next paragraphs go into it.
    TextModelBuilder& textBox(int widthPt, int heightPt) {
        ensureParagraph();
        auto& box = m_paragraph->addRun(std::wstring(), nullptr)
                        .addTextBox(std::make_unique<intermediate::odf::TextBoxProperties>(widthPt, heightPt, 0xFFFFFF));
        m_flow = &box.units();
        m_paragraph = nullptr;
        return *this;
    }

    // The last table made, and a flow into one of its cells (by row and
    // cell index) for nested tables.
    intermediate::odf::TextTable* lastTable() { return m_table; }
    TextModelBuilder& cell(unsigned row, unsigned index) {
        auto* r = m_table ? static_cast<intermediate::odf::TextTableRow*>(m_table->getRowAt(row)) : nullptr;
        auto* c = r ? static_cast<intermediate::odf::TextTableCell*>(r->getCellAt(index)) : nullptr;
        if (c) m_flow = &c->units();
        m_paragraph = nullptr;
        return *this;
    }

    // One paragraph per cell; "<" widens the cell to its left, "^" continues
    // the vertical merge of the cell above (which then starts one).
    TextModelBuilder& table(const std::vector<std::vector<std::wstring>>& rows) {
        auto& table = m_flow->addTable();
        m_table = &table;
        table.properties().borders.set(intermediate::odfconverters::BorderProperties(
            intermediate::common::ITextBorderProperties::eTop, intermediate::common::ITextBorderProperties::eSingle,
            0, 1, 0));
        std::vector<std::vector<intermediate::odf::TextTableCell*>> grid;
        for (const auto& cells : rows) {
            auto& row = table.addRow();
            grid.emplace_back();
            intermediate::odf::TextTableCell* left = nullptr;
            for (std::size_t column = 0; column < cells.size(); ++column) {
                if (cells[column] == L"<" && left) {
                    ++left->properties().gridSpan;
                    grid.back().push_back(left);
                    continue;
                }
                const auto* aboveRow = grid.size() > 1 ? &grid[grid.size() - 2] : nullptr;
                const bool mergeUp = cells[column] == L"^" && aboveRow && column < aboveRow->size();
                // Under a cell that spans columns one covered cell spans them too.
                if (mergeUp && left && column > 0 && (*aboveRow)[column] == (*aboveRow)[column - 1]) {
                    grid.back().push_back(left);
                    continue;
                }
                auto& cell = row.addCell();
                cell.properties();
                if (mergeUp) {
                    auto* above = (*aboveRow)[column];
                    if (above->properties().vertMerge == intermediate::common::eMergeNone)
                        above->properties().vertMerge = intermediate::common::eMergeStart;
                    cell.properties().vertMerge = intermediate::common::eMergeContinue;
                    cell.properties().gridSpan = above->properties().gridSpan;
                } else {
                    cell.units().addParagraph().addRun(cells[column], nullptr);
                }
                grid.back().push_back(&cell);
                left = &cell;
            }
        }
        m_paragraph = nullptr;
        return *this;
    }

    intermediate::odf::TextDocumentPackages& doc() { return *m_doc; }

    std::unique_ptr<intermediate::odf::TextDocumentPackages> build() {
        m_doc->content().body().finish();
        return std::move(m_doc);
    }

private:
    void ensureParagraph() {
        if (!m_paragraph) paragraph();
    }

    std::shared_ptr<intermediate::odf::TextCharacterProperties> properties(const CharacterEdit& edit) {
        if (!edit) return nullptr;
        intermediate::odf::TextCharacterProperties props;
        edit(props);
        return m_pool.intern(props);
    }

    std::unique_ptr<intermediate::odf::TextDocumentPackages> m_doc;
    intermediate::odf::TextUnits* m_flow;
    intermediate::odf::TextParagraph* m_paragraph = nullptr;
    intermediate::odf::TextPropertyPool m_pool;
    intermediate::odf::TextTable* m_table = nullptr;
    int m_pictures = 0;
};

}  // namespace testsupport
