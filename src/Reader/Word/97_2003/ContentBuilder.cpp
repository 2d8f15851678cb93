/*
 * Turns a parsed Word 97-2003 binary document into the intermediate text model. Build fills the
 * document properties, styles and first page, then ContentBuilder builds the main story and after
 * it the header and footer stories of each section. Every story is cut into paragraphs by collect,
 * grouped into nested tables by buildUnits and buildTable, and each character is handled by
 * character. That method keeps a stack of open fields in m_fields and opens a new run whenever the
 * look, link or page field changes, using the shared flags m_newRun, m_runLook and m_runLink.
 * Notes, text boxes and drawn shapes call buildStory again; it saves the field stack and stops
 * nesting at kMaxStoryDepth.
 */
#include "Reader/Word/97_2003/ContentBuilder.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "Common/ConversionContext.h"
#include "Common/ExceptionContainer.h"
#include "Common/CodePage.h"
#include "Common/CompoundStorage.h"
#include "Common/chart/Chart.h"
#include "Common/images/PictureKind.h"
#include "Common/Logger.h"
#include "Common/PropertySet.h"
#include "Reader/common/FieldInstruction.h"
#include "Reader/common/Mso/Escher.h"
#include "Reader/common/Mso/EscherLook.h"

namespace reader {
namespace word97_2003 {

using intermediate::odf::TextCharacterProperties;
using intermediate::odf::TextParagraph;
using intermediate::odf::TextRun;
using intermediate::odf::TextUnits;
namespace tc = intermediate::common;

namespace {

// Bounds that a damaged file could otherwise push without end: no more than 64 fields are tracked
// at once, field instruction text stops growing at 4096 characters, and notes or text boxes nested
// more than four stories deep are not built.
const std::size_t kMaxFieldDepth = 64;
const std::size_t kMaxInstruction = 4096;
const int kMaxStoryDepth = 4;
// An embedded object's stream read whole (a chart's package, a picture).
const std::uint64_t kMaxObjectStream = 64u << 20;

// Walks the property list with SprmIterator and stops at the first match. It copies the iterator
// into found so the caller can read the operand, and leaves found untouched when the sprm is
// absent.
bool HasSprm(const unsigned char* sprms, std::size_t size, std::uint16_t wanted, SprmIterator* found = nullptr) {
    for (SprmIterator it(sprms, size); !it.done(); it.advance()) {
        if (it.sprm() == wanted) {
            if (found) *found = it;
            return true;
        }
    }
    return false;
}

// The first section's property list (without its length), empty when the
// document has none.
std::pair<const unsigned char*, std::size_t> FirstSectionSprms(const Document& document) {
    // The section table is a PLC of count+1 four-byte positions followed by count twelve-byte
    // entries, so it takes 16·count+4 bytes. Returns an empty pair when the table is too short or
    // lies outside the table stream.
    const FIBRecord& fib = document.fib();
    const std::vector<unsigned char>& table = document.tableStream();
    const std::uint32_t fc = fib.fc[ePlcfSed], lcb = fib.lcb[ePlcfSed];
    // One section: two positions and one 12-byte entry.
    if (lcb < 20 || fc >= table.size() || table.size() - fc < 20) return {nullptr, 0};
    // The count comes from the size, clipped to what the stream holds. For example, lcb 20 gives
    // (20−4)/16 = 1 section, and lcb 36 gives 2.
    const std::size_t count = (std::min<std::size_t>(lcb, table.size() - fc) - 4) / 16;
    if (count == 0) return {nullptr, 0};
    // The first entry starts right after the count+1 positions, and its word-stream offset sits
    // two bytes into it. The value 0xFFFFFFFF means the section has no properties.
    const std::uint32_t fcSepx = ::common::ByteReader::le32(table.data() + fc + 4 * (count + 1) + 2);
    const std::vector<unsigned char>& word = document.wordStream();
    if (fcSepx == 0xFFFFFFFF || fcSepx >= word.size() || word.size() - fcSepx < 2) return {nullptr, 0};
    // The properties start with a two-byte little-endian length. The length is clipped so the list
    // never runs past the word stream.
    const std::size_t cb = word[fcSepx] | (word[fcSepx + 1] << 8);
    return {word.data() + fcSepx + 2, std::min<std::size_t>(cb, word.size() - fcSepx - 2)};
}

// What the document properties (DOP) say about pages.
struct PageFlags {
    bool facingPages = false;
    int defaultTab = 0;  // twips, 0 when not said
};

// Reads the DOP in the table stream. Bit 0 of its first byte gives facing pages, and bytes 10-11
// give the default tab width. Both stay at their defaults when the DOP is shorter than 12 bytes or
// starts outside the stream.
PageFlags ReadPageFlags(const Document& document) {
    PageFlags flags;
    const FIBRecord& fib = document.fib();
    const std::vector<unsigned char>& table = document.tableStream();
    const std::uint32_t fc = fib.fc[eDop], lcb = fib.lcb[eDop];
    if (fc < table.size() && lcb >= 12 && table.size() - fc >= 12) {
        flags.facingPages = (table[fc] & 1) != 0;
        const int tab = table[fc + 10] | (table[fc + 11] << 8);
        // Stops closer than a twentieth of an inch or wider than the widest
        // page are not stops anyone set.
        if (tab >= 72 && tab <= 31680) flags.defaultTab = tab;
    }
    return flags;
}

// Skips leading spaces and 0x01 marks, which can sit inside a field's code, before comparing. The
// comparison is case-sensitive, and an instruction with fewer than twelve characters left fails
// it.
bool IsCheckBox(const std::wstring& instruction) {
    std::size_t at = instruction.find_first_not_of(L" \x01");
    return at != std::wstring::npos && instruction.compare(at, 12, L"FORMCHECKBOX") == 0;
}

}  // namespace

// Reads the position tables for footnotes, endnotes, shapes and text boxes once, so that later
// lookups by character position only search them. The last argument is each table's entry size.
ContentBuilder::ContentBuilder(const Document& document, intermediate::odf::TextDocumentPackages& out)
    : m_doc(document), m_out(out), m_text(document.text()) {
    const FIBRecord& fib = document.fib();
    const auto& table = document.tableStream();
    m_footnoteRefs = Plc(table, fib.fc[ePlcffndRef], fib.lcb[ePlcffndRef], 2);
    m_footnoteText = Plc(table, fib.fc[ePlcffndTxt], fib.lcb[ePlcffndTxt], 0);
    m_endnoteRefs = Plc(table, fib.fc[ePlcfendRef], fib.lcb[ePlcfendRef], 2);
    m_endnoteText = Plc(table, fib.fc[ePlcfendTxt], fib.lcb[ePlcfendTxt], 0);
    m_shapes = Plc(table, fib.fc[ePlcSpaMom], fib.lcb[ePlcSpaMom], 26);
    m_textBoxes = Plc(table, fib.fc[ePlcftxbxTxt], fib.lcb[ePlcftxbxTxt], 22);
    // Text box stories follow the main, footnote, header, annotation and endnote stories. For
    // example, with ccpText 1000, ccpFtn 50, ccpHdd 200 and the rest 0, text boxes start at
    // position 1250.
    m_textBoxBase = static_cast<std::uint32_t>(fib.ccpText) + fib.ccpFtn + fib.ccpHdd + fib.ccpAtn + fib.ccpEdn;

    // The sections: where each ends, whether it has a title page and
    // whether it starts on a new page (the default).
    Plc sections(table, fib.fc[ePlcfSed], fib.lcb[ePlcfSed], 12);
    const std::vector<unsigned char>& word = document.wordStream();
    // At most kMaxSections entries are read, however large the table claims to be.
    for (std::size_t i = 0; i < sections.count() && i < kMaxSections; ++i) {
        SectionInfo info;
        info.end = sections.position(i + 1);
        const unsigned char* entry = sections.entry(i);
        // Bytes 2-5 of each entry give the offset of the section's properties in the word stream.
        const std::uint32_t fcSepx = entry ? ::common::ByteReader::le32(entry + 2) : 0xFFFFFFFF;
        if (fcSepx != 0xFFFFFFFF && fcSepx < word.size() && word.size() - fcSepx >= 2) {
            const std::size_t cb = std::min<std::size_t>(word[fcSepx] | (word[fcSepx + 1] << 8), word.size() - fcSepx - 2);
            SprmIterator found(nullptr, 0);
            if (HasSprm(word.data() + fcSepx + 2, cb, 0x300A, &found)) info.titlePage = found.u8() != 0;
            // Continuous (0) or new column (1); a new page is the default.
            if (HasSprm(word.data() + fcSepx + 2, cb, 0x3009, &found)) info.newPage = found.u8() >= 2;
            // Page geometry is read from the whole property list only when this sprm is present.
            // Otherwise the section keeps SectionInfo's default page.
            if (HasSprm(word.data() + fcSepx + 2, cb, 0xB01F, &found)) info.page = Formatting::Section(word.data() + fcSepx + 2, cb);
        }
        // Positions go up; one that does not ends the list.
        if (!m_sections.empty() && info.end <= m_sections.back().end) break;
        m_sections.push_back(info);
    }

    // Bookmark starts are paired with names by index. Names that are empty or begin with an
    // underscore are left out. The stable sort keeps bookmarks that share a start in file order;
    // buildParagraph needs that order for its binary search.
    Plc starts(table, fib.fc[ePlcfBkf], fib.lcb[ePlcfBkf], 4);
    const auto& names = document.bookmarkNames();
    for (std::size_t i = 0; i < starts.count() && i < names.size(); ++i)
        if (!names[i].empty() && names[i][0] != L'_') m_bookmarks.emplace_back(starts.position(i), names[i]);
    std::stable_sort(m_bookmarks.begin(), m_bookmarks.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
}

void ContentBuilder::build() {
    const FIBRecord& fib = m_doc.fib();
    const std::uint32_t total = static_cast<std::uint32_t>(m_text.size());
    // The main story is clipped to the text actually read, in case ccpText claims more.
    buildStory(m_out.content().body(), Story{0, std::min<std::uint32_t>(fib.ccpText, total)});

    // Headers and footers: six stories per section after six separators,
    // in the order even header, odd header, even footer, odd footer, first
    // header, first footer. An empty story is the previous section's; one
    // of a single paragraph mark is blank. A section shows its odd ones on
    // every page, its first ones on its first page when it has a title
    // page, its even ones on even pages when the document has facing
    // pages. Each section whose set differs from the one before brings its
    // own.
    Plc stories(m_doc.tableStream(), fib.fc[ePlcfHdd], fib.lcb[ePlcfHdd], 0);
    // Header and footer stories follow the main and footnote text, and their positions are
    // relative to this base.
    const std::uint32_t base = static_cast<std::uint32_t>(fib.ccpText) + fib.ccpFtn;
    const PageFlags flags = ReadPageFlags(m_doc);
    struct Slot {
        std::size_t offset;
        bool header;
        int kind;
    };
    // Maps each output slot to its offset within a section's group of six stories. For example,
    // slot 0, the default header, reads offset 1 (the odd header). Slot 4, the even header, reads
    // offset 0.
    static const Slot kSlots[] = {
        {1, true, tc::eHeaderDefault}, {3, false, tc::eHeaderDefault}, {4, true, tc::eHeaderFirst},
        {5, false, tc::eHeaderFirst},  {0, true, tc::eHeaderEven},     {2, false, tc::eHeaderEven},
    };
    // Runs at least one pass, so a document without a section table still gets the first section's
    // headers and footers.
    const std::size_t count = std::max<std::size_t>(1, m_sections.size());
    // inherited carries each slot's story from section to section, because an empty story in the
    // file means "same as the previous section". previous and previousUsed hold what was last
    // built, to detect sections that change nothing.
    Story inherited[6], previous[6];
    bool previousUsed[6] = {};
    // Stories shared by many sections are built once per section that
    // brings them: all of them together may hold no more characters than
    // the file does (and a little), so that a damaged file cannot repeat
    // them without end.
    std::uint64_t budget = static_cast<std::uint64_t>(total) + kHeaderSlack;
    for (std::size_t section = 0; section < count && budget > 0; ++section) {
        const bool titlePage = section < m_sections.size() && m_sections[section].titlePage;
        Story shown[6];
        bool used[6];
        bool same = section > 0;
        for (std::size_t k = 0; k < 6; ++k) {
            // The first six stories are separators, so section s, offset o is story 6+6s+o. For
            // example, section 1's odd header is story 13 and runs from position 13 to position
            // 14.
            const std::size_t index = 6 + 6 * section + kSlots[k].offset;
            if (index + 1 <= stories.count()) {
                const std::uint32_t from = base + stories.position(index), to = base + stories.position(index + 1);
                // A range of length 0 leaves the inherited story in place. A range of exactly one
                // character (the paragraph mark) becomes an empty Story, which means blank. Ranges
                // that run past the text are ignored.
                if (to > from && to <= total) inherited[k] = to > from + 1 ? Story{from, to} : Story{};
            }
            // Default headers and footers are always used. First-page ones are used only with a
            // title page, and even ones only with facing pages.
            used[k] = kSlots[k].kind == tc::eHeaderDefault || (kSlots[k].kind == tc::eHeaderFirst && titlePage) ||
                      (kSlots[k].kind == tc::eHeaderEven && flags.facingPages);
            shown[k] = used[k] ? inherited[k] : Story{};
            // A section is the same as the last built one only when every slot's used flag and
            // range match. The first section never is, so it is always built.
            same = same && used[k] == previousUsed[k] && shown[k].start == previous[k].start && shown[k].end == previous[k].end;
        }
        if (same) continue;
        for (std::size_t k = 0; k < 6; ++k) {
            previous[k] = shown[k];
            previousUsed[k] = used[k];
            // The first section's default ones show nothing when blank.
            if (!used[k] || (section == 0 && kSlots[k].kind == tc::eHeaderDefault && shown[k].end <= shown[k].start))
                continue;
            const int at = static_cast<int>(section);
            auto& flow = kSlots[k].header ? m_out.content().addHeader(kSlots[k].kind, at)
                                          : m_out.content().addFooter(kSlots[k].kind, at);
            if (shown[k].end > shown[k].start) {
                const std::uint64_t size = shown[k].end - shown[k].start;
                // Going over the budget stops every remaining header and footer. The break leaves
                // this loop, and the outer loop's budget > 0 condition then ends it.
                if (size > budget) {
                    budget = 0;
                    break;
                }
                budget -= size;
                buildStory(flow.units(), shown[k]);
            }
        }
    }
    // Finishes the body once every story has been added, including headers and footers.
    m_out.content().body().finish();
}

void ContentBuilder::buildStory(TextUnits& units, Story story) {
    // Past kMaxStoryDepth, and for ranges that clip to nothing, the story is dropped without
    // touching any state.
    if (m_depth >= kMaxStoryDepth) return;
    story.end = std::min<std::uint32_t>(story.end, static_cast<std::uint32_t>(m_text.size()));
    if (story.end <= story.start) return;
    ++m_depth;
    std::vector<Field> outerFields;
    // Fields still open in the enclosing story are kept out of the note or text box, and fields
    // left open inside it do not leak out. The swap back after the build restores the outer stack.
    outerFields.swap(m_fields);
    std::vector<Para> paras;
    collect(story, paras);
    std::size_t i = 0;
    buildUnits(units, paras, i, paras.size(), 0);
    m_fields.swap(outerFields);
    --m_depth;
    // The paragraph that holds the note or text box goes on in a run of its own.
    m_newRun = true;
}

// A paragraph ends at a paragraph mark (13), a cell mark (7), a section-ending break, or the end
// of the story; a story's last paragraph may have no mark. Each Para takes the paragraph run found
// through the piece table at its last character. When that lookup fails, it reuses the previous
// run, starting from the table's first.
void ContentBuilder::collect(Story story, std::vector<Para>& out) const {
    const FkpTable& papx = m_doc.paragraphRuns();
    const FkpRun* last = papx.runs().empty() ? nullptr : &papx.runs().front();
    std::uint32_t start = story.start;
    for (std::uint32_t cp = story.start; cp < story.end; ++cp) {
        const wchar_t c = m_text[cp];
        // A section break stands where the paragraph mark would.
        const int section = c == 12 ? sectionEndingAt(cp + 1) : -1;
        const bool end = c == 13 || c == 7 || section >= 0 || cp + 1 == story.end;
        if (!end) continue;
        Para para;
        para.cpStart = start;
        para.cpEnd = cp + 1;
        para.mark = (c == 13 || c == 7 || section >= 0) ? c : 0;
        // The break ending section s starts section s+1. sectionEndingAt never returns the last
        // section, so this index always names an existing section.
        if (section >= 0) para.sectionBreak = section + 1;
        std::uint32_t fc = 0;
        if (m_doc.pieces().fcOf(cp, fc)) {
            if (const FkpRun* run = papx.find(fc)) last = run;
        }
        para.papx = last;
        if (last) para.table = Formatting::Table(papx.bytes(*last), last->size);
        out.push_back(para);
        start = cp + 1;
    }
}

// Paragraphs nested deeper than the current level open a table one level down. That table consumes
// them by advancing i through the shared reference.
void ContentBuilder::buildUnits(TextUnits& units, const std::vector<Para>& paras, std::size_t& i, std::size_t end,
                                int depth) {
    while (i < end) {
        if (paras[i].table.depth > depth)
            buildTable(units, paras, i, end, depth + 1);
        else
            buildParagraph(units, paras[i++]);
    }
}

// Consumes every paragraph at this depth or deeper. At depth 1, a cell ends with a 7 mark, and a
// row ends with a 7 mark that carries the row-end flag. Deeper levels use the inner cell and inner
// row-end flags instead. Each cell's paragraphs are built once their cell closes.
void ContentBuilder::buildTable(TextUnits& units, const std::vector<Para>& paras, std::size_t& i, std::size_t end,
                                int depth) {
    auto& table = units.addTable();
    struct BuiltRow {
        intermediate::odf::TextTableRow* row;
        std::vector<intermediate::odf::TextTableCell*> cells;
        RowDefinition definition;
    };
    std::vector<BuiltRow> rows;
    BuiltRow* open = nullptr;
    std::size_t cellStart = i;
    const FkpTable& papx = m_doc.paragraphRuns();
    while (i < end && paras[i].table.depth >= depth) {
        const Para& p = paras[i];
        const bool mine = p.table.depth == depth;
        const bool rowEnd = mine && (depth == 1 ? (p.table.rowEnd && p.mark == 7) : p.table.innerRowEnd);
        const bool cellEnd = mine && !rowEnd && (depth == 1 ? p.mark == 7 : p.table.innerCell);
        if (rowEnd) {
            // Only the row-end mark carries the row's definition, and it adds no cell of its own.
            // A row end with no open row adds nothing.
            if (open && p.papx) Formatting::Row(papx.bytes(*p.papx), p.papx->size, open->definition);
            open = nullptr;
            cellStart = ++i;
            continue;
        }
        // The paragraph before the table's end also closes a cell, so text after the last cell
        // mark is not lost.
        if (cellEnd || (i + 1 == end || paras[i + 1].table.depth < depth)) {
            if (!open) {
                rows.push_back(BuiltRow{&table.addRow(), {}, {}});
                open = &rows.back();
            }
            auto& cell = open->row->addCell();
            open->cells.push_back(&cell);
            std::size_t j = cellStart;
            ++i;
            // Builds the cell from cellStart at the same depth. Paragraphs at this level become
            // paragraphs, and deeper ones become nested tables.
            buildUnits(cell.units(), paras, j, i, depth);
            cellStart = i;
            continue;
        }
        // A paragraph inside a cell that does not end it is only passed over here; it is built
        // when the cell closes.
        ++i;
    }

    // Cell looks from each row's definition; spans from the edges of all rows.
    std::vector<int> edges;
    // Spans are counted on the grid of every cell edge in the table. For example, one row with
    // edges 0, 3000, 6000 and another with 0, 6000 give the grid {0, 3000, 6000}, so the second
    // row's single cell spans 2−0 = 2 columns.
    for (const BuiltRow& row : rows)
        for (const CellDefinition& cell : row.definition.cells) {
            edges.push_back(cell.left);
            edges.push_back(cell.right);
        }
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    auto edgeIndex = [&](int x) {
        return static_cast<int>(std::lower_bound(edges.begin(), edges.end(), x) - edges.begin());
    };
    for (BuiltRow& row : rows) {
        const RowDefinition& def = row.definition;
        // A negative height means exactly that height; a positive one means at least that height.
        if (def.height != 0) {
            auto& props = row.row->properties();
            props.height = std::abs(def.height);
            props.heightRule = def.height < 0 ? tc::eHeightExact : tc::eHeightAtLeast;
        }
        if (def.header) row.row->properties().header = true;
        // Cells beyond the row's definition, or definitions beyond the built cells, are left as
        // they are.
        for (std::size_t c = 0; c < row.cells.size() && c < def.cells.size(); ++c) {
            const CellDefinition& d = def.cells[c];
            auto& props = row.cells[c]->properties();
            props.width = std::max(0, d.right - d.left);
            props.widthType = tc::eWidthTwips;
            props.gridSpan = std::max(1, edgeIndex(d.right) - edgeIndex(d.left));
            // Vertical alignments outside 0-2 become 0.
            props.vAlign = d.vAlign <= 2 ? d.vAlign : 0;
            props.fill = d.shading;
            if (d.vertMerge) props.vertMerge = d.vertRestart ? tc::eMergeStart : tc::eMergeContinue;
            static const tc::ITextBorderProperties::BorderPos kSides[4] = {
                tc::ITextBorderProperties::eTop, tc::ITextBorderProperties::eLeft, tc::ITextBorderProperties::eBottom,
                tc::ITextBorderProperties::eRight};
            // What the cell says wins; otherwise the table's edge or inside
            // border, by where the cell stands.
            const bool firstRow = &row == &rows.front(), lastRow = &row == &rows.back();
            const bool firstCell = c == 0, lastCell = c + 1 == row.cells.size();
            // Picks the table's outer edge for sides on the table's rim and the inside border for
            // sides between cells. For example, a middle cell of the first row takes the top edge
            // above it and the inside horizontal border below it.
            const BorderDefinition* fallback[4] = {
                &def.table[firstRow ? RowDefinition::eTop : RowDefinition::eInsideH],
                &def.table[firstCell ? RowDefinition::eLeft : RowDefinition::eInsideV],
                &def.table[lastRow ? RowDefinition::eBottom : RowDefinition::eInsideH],
                &def.table[lastCell ? RowDefinition::eRight : RowDefinition::eInsideV]};
            for (int side = 0; side < 4; ++side) {
                const BorderDefinition& b = d.borders[side].set ? d.borders[side] : *fallback[side];
                if (!b.visible()) continue;
                // Widths come in eighths of a point and are rounded to whole points, at least 1:
                // 12 eighths give (12+4)/8 = 2, and 4 give 1. Types above 25 become 1, and
                // negative colours become 0.
                props.borders.set(intermediate::odfconverters::BorderProperties(
                    kSides[side], static_cast<tc::ITextBorderProperties::BorderType>(b.type <= 25 ? b.type : 1),
                    b.colour < 0 ? 0 : static_cast<unsigned>(b.colour), std::max(1u, (b.eighths + 4) / 8), 0));
            }
        }
    }
}

void ContentBuilder::buildParagraph(TextUnits& units, const Para& para) {
    const FkpTable& papxTable = m_doc.paragraphRuns();
    const FkpTable& chpxTable = m_doc.characterRuns();
    const Formatting& formatting = m_doc.formatting();
    auto& paragraph = units.addParagraph();
    std::wstring styleId;
    if (para.papx) {
        // Paragraph properties are interned in the pool, so equal looks share one object. The
        // style id is kept so character looks can be resolved against the same style.
        auto props = formatting.paragraph(papxTable.bytes(*para.papx), para.papx->size);
        styleId = props.styleId;
        paragraph.setProperties(m_pool.intern(props));
    }
    // Attaches every bookmark that starts anywhere from the paragraph's first character up to its
    // mark. The first one is found by binary search in the sorted list.
    auto mark = std::lower_bound(m_bookmarks.begin(), m_bookmarks.end(), para.cpStart,
                                 [](const auto& b, std::uint32_t cp) { return b.first < cp; });
    for (; mark != m_bookmarks.end() && mark->first < para.cpEnd; ++mark) paragraph.addBookMark(mark->second);

    // Run state is reset for each paragraph, so a run never carries over from the previous one.
    m_newRun = true;
    m_runLook = nullptr;
    m_runLink.reset();
    // The mark itself is not text; its look goes to the paragraph below.
    const std::uint32_t textEnd = para.mark ? para.cpEnd - 1 : para.cpEnd;
    std::uint32_t cp = para.cpStart;
    // Splits the text into segments that stay within one piece and one character run. Run ends are
    // in bytes, so they are turned into characters: one byte each in compressed pieces, two
    // otherwise. For example, fc 100 and fcEnd 107 in an uncompressed piece give (7+1)/2 = 4
    // characters. A segment is always at least 1 character, so the loop always advances.
    while (cp < textEnd) {
        const Piece* piece = m_doc.pieces().pieceAt(cp);
        // A position outside every piece ends the paragraph's text early.
        if (!piece) break;
        const std::uint32_t fc = piece->fcAt(cp);
        const FkpRun* chpx = chpxTable.find(fc);
        std::uint32_t segmentEnd = std::min(textEnd, piece->cpEnd);
        if (chpx) {
            const std::uint32_t width = piece->compressed ? 1 : 2;
            const std::uint32_t room = (chpx->fcEnd - fc + width - 1) / width;
            segmentEnd = std::min(segmentEnd, cp + std::max<std::uint32_t>(room, 1));
        }
        std::shared_ptr<TextCharacterProperties> props;
        if (chpx) props = m_pool.intern(formatting.character(chpxTable.bytes(*chpx), chpx->size, styleId));
        // Characters 1, 8 and 2 become objects only when their run carries this sprm; otherwise
        // character drops them.
        const bool special = chpx && HasSprm(chpxTable.bytes(*chpx), chpx->size, 0x0855);
        for (; cp < segmentEnd; ++cp) character(paragraph, m_text[cp], cp, props, chpx, special);
    }
    // The mark's own look: a list number wears it.
    if (para.mark && cp == textEnd) {
        if (const Piece* piece = m_doc.pieces().pieceAt(textEnd))
            if (const FkpRun* chpx = chpxTable.find(piece->fcAt(textEnd)))
                paragraph.setMarkProperties(m_pool.intern(formatting.character(chpxTable.bytes(*chpx), chpx->size, styleId)));
    }
    if (para.sectionBreak >= 0) {
        paragraph.setSectionBreak(para.sectionBreak);
        // Gives the next section its page geometry. When that section starts on a new page, a page
        // break character follows in a run with no look.
        m_out.setSectionPage(para.sectionBreak, m_sections[static_cast<std::size_t>(para.sectionBreak)].page);
        // The next section starts on a new page.
        if (m_sections[static_cast<std::size_t>(para.sectionBreak)].newPage) {
            const wchar_t pageBreak = 12;
            currentRun(paragraph, nullptr);
            paragraph.appendText(&pageBreak, 1);
        }
    }
    paragraph.finish();
}

int ContentBuilder::sectionEndingAt(std::uint32_t cp) const {
    // The last section's end is the end of the text, not a break.
    if (m_sections.size() < 2) return -1;
    const auto last = m_sections.end() - 1;
    const auto it = std::lower_bound(m_sections.begin(), last, cp,
                                     [](const SectionInfo& s, std::uint32_t at) { return s.end < at; });
    return it != last && it->end == cp ? static_cast<int>(it - m_sections.begin()) : -1;
}

bool ContentBuilder::visible() const {
    // Text shows only while every open field is in its result part. While any field is still in
    // its code, characters go to that code instead.
    for (const Field& f : m_fields)
        if (!f.inResult) return false;
    return true;
}

std::shared_ptr<intermediate::odf::TextHLink> ContentBuilder::currentLink() const {
    // The innermost field with a link wins, so a link inside another link's result points to its
    // own target.
    for (auto it = m_fields.rbegin(); it != m_fields.rend(); ++it)
        if (it->link) return it->link;
    return nullptr;
}

TextRun& ContentBuilder::currentRun(TextParagraph& paragraph, const std::shared_ptr<TextCharacterProperties>& props) {
    auto link = currentLink();
    // The innermost field with a page-number kind decides the run's page field.
    int pageField = 0;
    for (const Field& f : m_fields)
        if (f.pageField) pageField = f.pageField;
    // Looks are compared by pointer; this works because the pool interns equal looks to one
    // object. Any change of look, link or page field, or a forced start, opens a new run.
    if (m_newRun || !paragraph.lastRun() || props.get() != m_runLook || link != m_runLink ||
        pageField != paragraph.lastRun()->getPageField()) {
        TextRun& run = paragraph.addRun(std::wstring(), props);
        if (link) run.setHLink(link);
        run.setPageField(pageField);
        m_runLook = props.get();
        m_runLink = link;
        m_newRun = false;
    }
    return *paragraph.lastRun();
}

TextRun& ContentBuilder::objectRun(TextParagraph& paragraph, const std::shared_ptr<TextCharacterProperties>& props) {
    // A run shows its objects before its text: an object after some text
    // takes a run of its own, and the text after it another.
    if (paragraph.lastRun() != nullptr && !paragraph.lastRun()->getText().empty()) m_newRun = true;
    TextRun& run = currentRun(paragraph, props);
    m_newRun = true;
    return run;
}

void ContentBuilder::character(TextParagraph& paragraph, wchar_t c, std::uint32_t cp,
                               const std::shared_ptr<TextCharacterProperties>& props, const FkpRun* chpx,
                               bool special) {
    const FkpTable& chpxTable = m_doc.characterRuns();
    // 19 opens a field, 20 separates its code from its result, and 21 ends it. These three are
    // handled even while text is hidden, so nesting stays in step.
    switch (c) {
    case 19:
        // Field starts beyond kMaxFieldDepth are not tracked.
        if (m_fields.size() < kMaxFieldDepth) {
            m_fields.push_back(Field());
            m_fields.back().data = formFieldData(chpx);
        }
        return;
    case 20: {
        // An embedded object names its storage on the separator.
        SprmIterator location(nullptr, 0);
        // When the run carries both sprms, the separator names the object's storage as an
        // underscore followed by the location number. objectStream later opens that storage.
        if (chpx && !m_fields.empty() && HasSprm(chpxTable.bytes(*chpx), chpx->size, 0x080A, nullptr) &&
            HasSprm(chpxTable.bytes(*chpx), chpx->size, 0x6A03, &location))
            m_fields.back().object = L"_" + std::to_wstring(location.u32());
        fieldSeparator();
        return;
    }
    case 21:
        fieldEnd(paragraph, props);
        return;
    default: break;
    }
    if (!visible()) {
        // Hidden characters are added to the innermost field that is still in its code part, up to
        // kMaxInstruction characters.
        for (auto it = m_fields.rbegin(); it != m_fields.rend(); ++it) {
            if (!it->inResult) {
                if (it->instruction.size() < kMaxInstruction) it->instruction += c;
                // A form field's data may hang on a mark inside its code.
                if (c == 1 && it->data == kNoData) it->data = formFieldData(chpx);
                break;
            }
        }
        return;
    }
    switch (c) {
    // Marks 1, 8 and 2 stand for an inline picture, a drawn object and a note reference. They are
    // used only in special runs.
    case 1:
        if (special) inlinePicture(objectRun(paragraph, props), chpx);
        return;
    case 8:
        if (special) drawnObject(paragraph, cp, props);
        return;
    case 2:
        if (special) {
            m_newRun = true;  // the mark is a run of its own
            noteReference(currentRun(paragraph, props), cp);
        }
        return;
    case 12:
        // A page break in the body: the page goes on from here. (Section
        // breaks end their paragraph.) Elsewhere it only ends the line.
        if (cp < static_cast<std::uint32_t>(std::max<std::int32_t>(0, m_doc.fib().ccpText))) {
            currentRun(paragraph, props);
            paragraph.appendText(&c, 1);
            return;
        }
        currentRun(paragraph, props).setLineBreak(true);
        m_newRun = true;
        return;
    case 11:
    case 14:
        currentRun(paragraph, props).setLineBreak(true);
        m_newRun = true;
        return;
    // Tabs are kept as text.
    case 9: break;
    // Word's non-breaking hyphen and optional hyphen become U+2011 and U+00AD.
    case 0x1E: c = 0x2011; break;
    case 0x1F: c = 0x00AD; break;
    case 0x28: {
        SprmIterator symbol(nullptr, 0);
        // The symbol sprm's operand holds the font index in bytes 0-1 and the character code in
        // bytes 2-3. Without the sprm, 0x28 stays the character it is.
        if (chpx && HasSprm(chpxTable.bytes(*chpx), chpx->size, 0x6A09, &symbol) && symbol.operandSize() >= 4) {
            // The symbol's own font decides what it draws: a Wingdings or
            // Symbol code becomes the character it shows.
            const unsigned font = symbol.operand()[0] | (symbol.operand()[1] << 8);
            const wchar_t shown = static_cast<wchar_t>(symbol.operand()[2] | (symbol.operand()[3] << 8));
            c = ::common::BulletCharacter(m_doc.formatting().fontName(font), shown);
            // Codes mapped into F020-F0FF come down by F000; for example, F0B7 becomes B7.
            if (c >= 0xF020 && c <= 0xF0FF) c = static_cast<wchar_t>(c - 0xF000);
        }
        break;
    }
    default:
        // Any other control character is dropped.
        if (c < 0x20) return;
        break;
    }
    currentRun(paragraph, props);
    paragraph.appendText(&c, 1);
}

void ContentBuilder::fieldSeparator() {
    // Only the first separator of a field counts; a field already in its result ignores the rest.
    if (m_fields.empty() || m_fields.back().inResult) return;
    Field& field = m_fields.back();
    field.inResult = true;
    // The parsed code decides what the result gives: a hyperlink gives a link for the runs inside
    // it, INCLUDEPICTURE gives a picture address for fieldEnd, and page or page-count fields mark
    // the runs' page field.
    const reader::common::FieldInstruction parsed = reader::common::ParseFieldInstruction(field.instruction);
    if (parsed.kind == reader::common::FieldInstruction::eHyperlink)
        field.link = std::make_shared<intermediate::odf::TextHLink>(parsed.target, parsed.internal, parsed.toolTip);
    else if (parsed.kind == reader::common::FieldInstruction::eIncludePicture)
        field.pictureUrl = parsed.target;
    else if (parsed.kind == reader::common::FieldInstruction::ePage)
        field.pageField = tc::ITextRun::ePageNumber;
    else if (parsed.kind == reader::common::FieldInstruction::ePageCount)
        field.pageField = tc::ITextRun::ePageCount;
}

std::uint32_t ContentBuilder::formFieldData(const FkpRun* chpx) const {
    // Returns the form field data's offset in the data stream. That needs sprm 0x0806 with a
    // nonzero operand and a location sprm; anything short of both gives kNoData.
    if (!chpx) return kNoData;
    const FkpTable& chpxTable = m_doc.characterRuns();
    SprmIterator location(nullptr, 0), data(nullptr, 0);
    if (!HasSprm(chpxTable.bytes(*chpx), chpx->size, 0x0806, &data) || data.u8() == 0 ||
        !HasSprm(chpxTable.bytes(*chpx), chpx->size, 0x6A03, &location))
        return kNoData;
    return location.u32();
}

// A check box's state from its form field data: a picture-like header of
// 68 bytes, then the data: version, bits (type in bits 0-1, result in bits
// 2-6), sizes, the name, and the default state. Unknown is unchecked.
bool ContentBuilder::checkBoxChecked(std::uint32_t at) const {
    const auto& bytes = m_doc.dataStream();
    if (at == kNoData || at >= bytes.size()) return false;
    ::common::ByteReader r(bytes.data() + at, bytes.size() - at);
    try {
        // The record must claim at least the 68-byte header and have the header-size word 0x44.
        // Anything else reads as unchecked.
        const std::uint32_t lcb = r.u32();
        const std::uint16_t header = r.u16();
        if (lcb < 68 || header != 0x44) return false;
        r.seek(68);
        if (r.u32() != 0xFFFFFFFF) return false;
        const std::uint16_t bits = r.u16();
        if ((bits & 3) != 1) return false;  // not a check box
        const unsigned result = (bits >> 2) & 0x1F;
        // Any result other than 25 is taken as the state itself, where 1 means checked. A result
        // of 25 makes the reader go on to the stored default state.
        if (result != 25) return result == 1;
        r.skip(4);                  // cch, hps
        // The name length counts two-byte units, and a two-byte terminator follows the name.
        r.skip(2u * r.u16() + 2);   // the name and its terminator
        return r.u16() == 1;        // the default state
    } catch (const ::common::ShortRead&) {
        return false;
    }
}

void ContentBuilder::fieldEnd(TextParagraph& paragraph, const std::shared_ptr<TextCharacterProperties>& props) {
    if (m_fields.empty()) return;
    // The field is popped first, so visible() below only looks at the fields that enclose it.
    Field field = std::move(m_fields.back());
    m_fields.pop_back();
    if (!field.inResult) {
        // No result: the instruction alone may still name a linked picture.
        m_fields.push_back(std::move(field));
        fieldSeparator();
        field = std::move(m_fields.back());
        m_fields.pop_back();
    }
    if (IsCheckBox(field.instruction) && visible()) {
        // Check boxes show as U+2612 when checked and U+2610 when not, and only when the enclosing
        // fields show their results.
        const wchar_t box = checkBoxChecked(field.data) ? L'\u2612' : L'\u2610';
        currentRun(paragraph, props);
        paragraph.appendText(&box, 1);
    }
    // A linked picture is added only when no embedded picture was shown inside the field's result.
    if (!field.pictureUrl.empty() && !field.pictureShown && visible()) {
        auto picture = std::make_unique<intermediate::odf::TextPictureProperties>(m_pictureIds++, 0, 0);
        picture->setUrl(field.pictureUrl);
        objectRun(paragraph, nullptr).addPicture(std::move(picture));
        m_newRun = true;
    }
}

std::shared_ptr<const std::vector<unsigned char>> ContentBuilder::pictureBytes(const escher::BlipImage& blip,
                                                                               std::wstring& extension) {
    // The extension comes from the blip's record type. Unknown kinds, PICT, and blips without
    // bytes give no data.
    extension = escher::BlipImage::GetImgFileByType(blip.recordType);
    if (extension.empty() || extension == L"unknown" || extension == L"pict" || !blip.hasBytes()) return nullptr;
    // The cache is keyed by the blip's address, so a blip used by many shapes gives one shared
    // byte vector. WMF blips get a placeable header.
    auto& cached = m_blipBytes[&blip];
    if (!cached)
        cached = std::make_shared<const std::vector<unsigned char>>(blip.isWMF() ? blip.PlaceableWmf(0, 0) : blip.bytes);
    return cached;
}

std::vector<unsigned char> ContentBuilder::objectStream(const wchar_t* name) {
    std::vector<unsigned char> bytes;
    CCompoundStorage* storage = m_doc.storage();
    const std::wstring* object = nullptr;
    // The innermost field that names an object storage is the one opened.
    for (auto it = m_fields.rbegin(); it != m_fields.rend() && !object; ++it)
        if (!it->object.empty()) object = &it->object;
    if (!storage || !object) return bytes;
    const int index = storage->GetChildIndex(object->c_str(), name);
    if (index < 0) return bytes;
    std::unique_ptr<CCompoundStream> stream(storage->OpenStreamByIndex(static_cast<unsigned>(index)));
    // A stream that cannot be read whole within kMaxObjectStream gives no bytes.
    if (!stream || !ReadWholeStream(*stream, bytes, kMaxObjectStream)) bytes.clear();
    return bytes;
}

std::shared_ptr<CHART_INFO> ContentBuilder::embeddedChart() {
    // Gives no chart when the object has no package stream or the package holds no chart.
    const std::vector<unsigned char> bytes = objectStream(L"package_stream");
    if (bytes.empty()) return nullptr;
    return CChartOdf::FromPackage(bytes.data(), bytes.size());
}

// Objects of documents from Word 6 and 95 keep their picture in the object's
// own storage, a metafile after its size and mapping mode.
bool ContentBuilder::objectMetafile(TextRun& run) {
    // Reads the named stream of the innermost object storage.
    std::vector<unsigned char> meta = objectStream(L"\x03META");
    const std::size_t kHeader = 8;
    if (meta.size() <= kHeader) return false;
    // The size is in hundredths of a millimetre, turned into 96-dpi pixels; for example, 2540
    // gives 96.
    const double himetric = 96 / 2540.0;
    const int width = static_cast<int>(std::lround((meta[2] | meta[3] << 8) * himetric));
    const int height = static_cast<int>(std::lround((meta[4] | meta[5] << 8) * himetric));
    auto bytes = std::make_shared<const std::vector<unsigned char>>(meta.begin() + kHeader, meta.end());
    // Only metafiles that sniff as WMF are kept; anything else adds nothing.
    if (::common::images::SniffPicture(bytes->data(), bytes->size()) != ::common::images::PictureKind::eWmf) return false;
    auto model = std::make_unique<intermediate::odf::TextPictureProperties>(m_pictureIds++, width, height);
    model->setData(bytes, L"wmf");
    run.addPicture(std::move(model));
    return true;
}

// chpx is never null here, because character calls this only for special runs and special needs a
// run. Without a location inside the data stream, the picture is sought in the object's own
// metafile.
void ContentBuilder::inlinePicture(TextRun& run, const FkpRun* chpx) {
    SprmIterator location(nullptr, 0);
    const FkpTable& chpxTable = m_doc.characterRuns();
    const auto& data = m_doc.dataStream();
    if (!HasSprm(chpxTable.bytes(*chpx), chpx->size, 0x6A03, &location) || location.u32() >= data.size()) {
        objectMetafile(run);
        return;
    }
    const std::uint32_t at = location.u32();
    ::common::ByteReader r(data.data() + at, data.size() - at);
    try {
        const std::uint32_t lcb = r.u32();
        const std::uint16_t headerSize = r.u16();
        ::common::ByteReader picture(data.data() + at, std::min<std::size_t>(lcb, data.size() - at));
        // The mapping mode is at offset 6. The goal size in twips is at 28 and 30, and the
        // per-mille scales are at 32 and 34, where 0 means 1000. Twips become pixels at 15 per
        // pixel. For example, dxaGoal 1440 at scale 500 gives 720/15 = 48.
        picture.seek(6);
        const std::uint16_t mm = picture.u16();
        picture.seek(28);
        const int dxaGoal = picture.i16(), dyaGoal = picture.i16();
        int mx = picture.u16(), my = picture.u16();
        if (mx == 0) mx = 1000;
        if (my == 0) my = 1000;
        const int width = static_cast<int>(std::lround(dxaGoal * (mx / 1000.0) / 15.0));
        const int height = static_cast<int>(std::lround(dyaGoal * (my / 1000.0) / 15.0));
        if (std::shared_ptr<CHART_INFO> chart = embeddedChart()) {
            // A chart the object holds is drawn from its data, not from the
            // picture that stands in for it (often left blank).
            chart->width = static_cast<std::int16_t>(std::min(std::max(width, 0), 0x7FFF));
            chart->height = static_cast<std::int16_t>(std::min(std::max(height, 0), 0x7FFF));
            run.addChart(std::move(chart));
            m_newRun = true;
            return;
        }
        picture.seek(headerSize);
        // With mapping mode 0x66, a one-byte length and that many bytes follow the header; they
        // are skipped.
        if (mm == 0x66) picture.skip(picture.u8());
        std::stringstream records;
        records.str(std::string(reinterpret_cast<const char*>(picture.current()), picture.remaining()));
        std::unique_ptr<escher::BlipImage> blip;
        std::wstring description;
        // Reads records until a blip is found. The shape container's header is entered rather than
        // skipped so its children are read. The property table gives the alt text, a store entry
        // or a bare blip record gives the picture, and all other records are skipped.
        while (!blip && escher::Remaining(records) >= 8) {
            escher::MSOFBH h;
            records.read(reinterpret_cast<char*>(&h.verInstance), 2);
            records.read(reinterpret_cast<char*>(&h.type), 2);
            records.read(reinterpret_cast<char*>(&h.length), 4);
            if (!records) break;
            if (h.type == 0xF004) {
                continue;  // the shape's container: its records follow
            } else if (h.type == 0xF00B) {
                // The shape's properties: its description is the picture's alt text.
                escher::PropertyMap properties;
                escher::ReadPropertyTable(records, h.length, h.instance(), properties);
                const auto text = properties.find(0x0381);
                if (text != properties.end() && text->second.isComplex())
                    description = escher::PropertyText(text->second);
            } else if (h.type == 0xF007) {
                bool dropped = false;
                blip = escher::MsofbtDggContainer::ReadStoreEntry(h, records, 0, dropped);
            } else if (h.type >= 0xF018 && h.type <= 0xF117) {
                blip = std::make_unique<escher::BlipImage>();
                if (!blip->__LoadImageBody(records, h)) blip.reset();
            } else {
                escher::Skip(records, h.length);
            }
        }
        if (!blip || !blip->hasBytes()) {
            TSRO_LOG_WARNING("An inline picture could not be read; its place stays empty");
            return;
        }
        std::wstring extension;
        auto bytes = pictureBytes(*blip, extension);
        // The blip is local and is freed on return, so its cache entry is removed; otherwise a
        // later blip at the same address would get its bytes.
        m_blipBytes.erase(blip.get());
        if (!bytes) {
            TSRO_LOG_WARNING("An inline picture is of a kind that cannot be shown");
            return;
        }
        auto model = std::make_unique<intermediate::odf::TextPictureProperties>(m_pictureIds++, std::max(width, 0),
                                                                                std::max(height, 0));
        if (!description.empty()) model->setDescription(description);
        model->setData(bytes, extension);
        // Marks every open INCLUDEPICTURE field as shown, so fieldEnd does not add its linked
        // picture as well.
        for (Field& f : m_fields)
            if (!f.pictureUrl.empty()) f.pictureShown = true;
        run.addPicture(std::move(model));
    } catch (const ::common::ShortRead&) {
        TSRO_LOG_WARNING("An inline picture runs past the data stream; its place stays empty");
    }
}

void ContentBuilder::drawnObject(TextParagraph& paragraph, std::uint32_t cp,
                                 const std::shared_ptr<TextCharacterProperties>& props) {
    // The shape anchored at cp is found in the shape table. Its 26-byte entry holds the shape id,
    // then the left, top, right and bottom edges in twips.
    const std::size_t anchor = m_shapes.find(cp);
    if (anchor == m_shapes.count()) return;
    ::common::ByteReader fspa(m_shapes.entry(anchor), 26);
    const long spid = static_cast<long>(fspa.u32());
    const std::int32_t left = fspa.i32(), top = fspa.i32(), right = fspa.i32(), bottom = fspa.i32();
    const escher::MsofbtSpContainer* shape = m_doc.shape(spid);
    if (!shape) return;
    const double width = std::max(0.0, double(right) - left), height = std::max(0.0, double(bottom) - top);
    escher::_FOPTE pib;
    // A shape with a picture property takes its blip from the drawing group's store, sized in
    // pixels at 15 twips each. Every other shape becomes a box sized in points at 20 twips each.
    if (shape->GetProperty(0x0104, pib) && m_doc.drawings() && m_doc.drawings()->getDrawingGroup()) {
        const escher::BlipImage* blip = m_doc.drawings()->getDrawingGroup()->GetByStoreIndex(pib.value);
        std::wstring extension;
        auto bytes = blip ? pictureBytes(*blip, extension) : nullptr;
        if (!bytes) {
            TSRO_LOG_WARNING("A floating picture could not be read; its place stays empty");
            return;
        }
        auto picture = std::make_unique<intermediate::odf::TextPictureProperties>(
            m_pictureIds++, static_cast<int>(std::lround(width / 15)), static_cast<int>(std::lround(height / 15)));
        picture->setData(bytes, extension);
        objectRun(paragraph, props).addPicture(std::move(picture));
        return;
    }
    auto box = std::make_unique<intermediate::odf::TextBoxProperties>(static_cast<int>(width / 20), static_cast<int>(height / 20), 0xFFFFFF);
    if (shape->isGroup()) {
        // A group is a canvas of its shapes, each at its place.
        box->canvas = true;
        // A group becomes a canvas box, and all its shapes go into one paragraph inside it.
        auto& canvas = objectRun(paragraph, props).addTextBox(std::move(box));
        m_newRun = true;
        groupShapes(canvas.units().addParagraph(), props, *shape, 0, 0, width / 20, height / 20, 0);
        return;
    }
    shapeBox(paragraph, props, *shape, std::move(box));
}

// A group's shapes at their places in the canvas, the group filling the
// given box (points); nested groups within theirs, to a bounded depth.
void ContentBuilder::groupShapes(TextParagraph& inside, const std::shared_ptr<TextCharacterProperties>& props,
                                 const escher::MsofbtSpContainer& group, double left, double top, double width, double height, int depth) {
    // Groups nested more than 16 deep are dropped.
    if (depth > 16) return;
    escher::GroupRect frame;
    group.getEscherCoord(frame);
    // Scales the group's own coordinate frame onto the given box; an empty frame scales by 1. For
    // example, a frame from 0 to 1000 in a 50-point box gives 0.05, so a child from 200 to 600
    // lands at left+10 with width 20.
    const double sx = frame.right > frame.left ? width / (double(frame.right) - frame.left) : 1;
    const double sy = frame.bottom > frame.top ? height / (double(frame.bottom) - frame.top) : 1;
    for (const escher::MsofbtSpContainer* child : m_doc.children(&group)) {
        const escher::MsofbtClientAnchor* a = child->GetChildAnchor();
        // Children without an anchor inside the group are skipped.
        if (a == nullptr) continue;
        const std::int32_t l = static_cast<std::int32_t>(a->left), t = static_cast<std::int32_t>(a->top);
        const std::int32_t r = static_cast<std::int32_t>(a->right), b = static_cast<std::int32_t>(a->bottom);
        const double x = left + (std::min(l, r) - double(frame.left)) * sx, y = top + (std::min(t, b) - double(frame.top)) * sy;
        // Reversed anchors are ordered with min and fabs, and sizes are capped at 20000.
        const double w = std::min(20000.0, std::fabs(double(r) - l) * sx), h = std::min(20000.0, std::fabs(double(b) - t) * sy);
        if (child->isGroup()) {
            groupShapes(inside, props, *child, x, y, w, h, depth + 1);
            continue;
        }
        auto placed = std::make_unique<intermediate::odf::TextBoxProperties>();
        placed->placed = true;
        placed->left = x, placed->top = y;
        placed->width = static_cast<int>(w), placed->height = static_cast<int>(h);
        shapeBox(inside, props, *child, std::move(placed));
    }
}

// A drawn shape: its text box's story inside, drawn as its properties say;
// a shape without text only when it shows something.
void ContentBuilder::shapeBox(TextParagraph& paragraph, const std::shared_ptr<TextCharacterProperties>& props,
                              const escher::MsofbtSpContainer& shape, std::unique_ptr<intermediate::odf::TextBoxProperties> box) {
    // Shapes of type 20 are unfilled by default, and all others are filled.
    escher::LookDefaults defaults;
    defaults.filled = shape.shapeType != 20;
    bool truncated = false;
    auto look = std::make_shared<::common::drawing::ShapeLook>(escher::ReadLook(shape, defaults, &truncated));
    if (truncated) TSRO_LOG_WARNING("A freeform's outline was longer than a shape may be; it was cut short");
    escher::_FOPTE p;
    // Rotation is a fixed-point value with 16 fractional bits, so 0x005A0000 gives 90 degrees.
    if (shape.GetProperty(4, p)) box->rotation = static_cast<std::int32_t>(p.value) / 65536.0;
    box->flipH = (shape.shapeFlags & 0x40) != 0;
    box->flipV = (shape.shapeFlags & 0x80) != 0;
    // Text insets in EMU.
    for (int side = 0; side < 4; ++side)
        if (shape.GetProperty(0x0081 + side, p)) box->insets[side] = std::min(200.0, p.value / 12700.0);
    box->look = look;
    // Text anchored to the middle or the bottom, centred or not.
    if (shape.GetProperty(135, p)) box->anchor = p.value == 1 || p.value == 4 || p.value == 6 || p.value == 8 ? 1 : p.value == 2 || p.value == 5 || p.value == 9 ? 2 : 0;
    escher::_FOPTE textId;
    if (shape.GetProperty(0x0080, textId) && m_textBoxes.count() > 0) {
        // The high 16 bits of the text id select the text box story, counting from 1; 0 also
        // selects the first. For example, 0x00030000 selects story 2, which runs from position 2
        // to position 3 past m_textBoxBase.
        const std::size_t index = (textId.value >> 16) == 0 ? 0 : (textId.value >> 16) - 1;
        if (index >= m_textBoxes.count()) return;
        if (m_textBoxUsed.size() < m_textBoxes.count()) m_textBoxUsed.resize(m_textBoxes.count());
        // Each text box story is built at most once, even when several shapes name it.
        // m_textBoxUsed grows to the table's size the first time it is needed.
        if (m_textBoxUsed[index]) return;
        m_textBoxUsed[index] = true;
        Story story{m_textBoxBase + m_textBoxes.position(index), m_textBoxBase + m_textBoxes.position(index + 1)};
        auto& textBox = objectRun(paragraph, props).addTextBox(std::move(box));
        m_newRun = true;
        buildStory(textBox.units(), story);
        return;
    }
    // A shape without text is added only when its fill or its line is visible and it has some
    // size.
    if (!look->fill.visible() && !look->line.visible) return;
    if (box->width <= 0 && box->height <= 0) return;
    objectRun(paragraph, props).addTextBox(std::move(box));
    m_newRun = true;
}

void ContentBuilder::noteReference(TextRun& run, std::uint32_t cp) {
    const FIBRecord& fib = m_doc.fib();
    struct Kind {
        const Plc& refs;
        const Plc& text;
        // Footnote text follows the main text. Endnote text follows the main, footnote, header and
        // annotation stories.
        std::uint32_t base;
    } kinds[] = {
        {m_footnoteRefs, m_footnoteText, static_cast<std::uint32_t>(fib.ccpText)},
        {m_endnoteRefs, m_endnoteText,
         static_cast<std::uint32_t>(fib.ccpText) + fib.ccpFtn + fib.ccpHdd + fib.ccpAtn},
    };
    for (const Kind& kind : kinds) {
        // The note is the one whose reference lies at cp, and its text runs between that index's
        // position and the next. The first kind that matches wins.
        const std::size_t lo = kind.refs.find(cp);
        if (lo == kind.refs.count() || lo + 1 > kind.text.count()) continue;
        int index = -1;
        auto& note = m_out.content().addNote(&index);
        run.setNoteIndex(index);
        m_newRun = true;
        buildStory(note.units(), Story{kind.base + kind.text.position(lo), kind.base + kind.text.position(lo + 1)});
        return;
    }
}

namespace {

// The page of the first section, with the document's default tab stops.
tc::TextPageGeometry FirstPage(const Document& document) {
    // The page of the first section, with the default tab width taken from the DOP.
    const auto sprms = FirstSectionSprms(document);
    // Without a section table the page is not said; a section without
    // properties has the default page.
    tc::TextPageGeometry page;
    // A section table that exists but whose first section has no properties still gets the default
    // page from Formatting::Section.
    if (sprms.first != nullptr || document.fib().lcb[ePlcfSed] >= 20) page = Formatting::Section(sprms.first, sprms.second);
    page.defaultTab = ReadPageFlags(document).defaultTab;
    return page;
}

std::unique_ptr<intermediate::odf::TextDocumentPackages> Build(const Document& document, CCompoundStorage* storage) {
    // Returns no model when the document failed to load or an error is already pending.
    if (!document.ok() || ::common::errorPending()) return nullptr;
    auto out = std::make_unique<intermediate::odf::TextDocumentPackages>();
    try {
        if (storage) out->setProperties(::common::ReadOleDocumentProperties(*storage));
        out->setGenerator(L"Microsoft Word");
        document.formatting().fill(*out);
        out->setPageGeometry(FirstPage(document));
        // Reading past a stream or running out of memory turns into a raised error and no model,
        // instead of a half-built one.
        ContentBuilder(document, *out).build();
    } catch (const ::common::ShortRead&) {
        ::common::raise(eEx_WordReaderException, "Word document is damaged: a table runs past its stream.");
        return nullptr;
    } catch (const std::bad_alloc&) {
        ::common::raise(eEx_BadAlloc, "Out of memory while reading the Word document.");
        return nullptr;
    }
    return out;
}

}  // namespace

std::unique_ptr<intermediate::odf::TextDocumentPackages> ReadDocument(CCompoundStorage* storage) {
    // Reads a document from its compound storage, which also gives the OLE document properties and
    // embedded objects.
    Document document(storage);
    return Build(document, storage);
}

std::unique_ptr<intermediate::odf::TextDocumentPackages> ReadBareDocument(std::vector<unsigned char> bytes) {
    // Reads a document from raw bytes alone. Without a storage, there are no document properties
    // and no embedded object streams.
    Document document(std::move(bytes));
    return Build(document, nullptr);
}

}  // namespace word97_2003
}  // namespace reader
