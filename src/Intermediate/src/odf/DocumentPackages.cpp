/*
 * Wraps the 97-2003 workbook reader's records in the intermediate spreadsheet interfaces.
 * DocumentPackages takes the workbook and builds one wrapper for each font, each XF record and
 * each sheet. Style and FontFaceDecl copy their record and keep the workbook pointer only for
 * palette look-ups, while Table reads its sheet afresh on every call.
 */
#include "Intermediate/src/odf/DocumentPackages.h"

#include <cstring>

#include "Common/Assert.h"

namespace intermediate {
namespace odf {

Style::Style(const reader::excel97_2003::BiffFormatEx* xf, const reader::excel97_2003::Workbook* workbook)
    : m_workbook(workbook) {
    TSRO_ASSERT(xf);
    TSRO_ASSERT(workbook);
    // The record is copied, so the setters in the header change only this wrapper's record and
    // leave the workbook's XF list as it was.
    m_xf = *xf;
}

FontFaceDecl::FontFaceDecl(const reader::excel97_2003::BiffFont* font, const reader::excel97_2003::Workbook* workbook)
    : m_workbook(workbook) {
    TSRO_ASSERT(font);
    TSRO_ASSERT(workbook);
    m_font = *font;
}

unsigned int FontFaceDecl::GetStyleText() const {
    // Four attribute flags are mapped to style bits and all other bits are ignored; attributes
    // 0x0A, for example, give italic plus strike-out.
    unsigned bits = 0;
    if (m_font.attributes & 0x02) bits |= intermediate::common::eStyleItalic;
    if (m_font.attributes & 0x08) bits |= intermediate::common::eStyleStrikeOut;
    if (m_font.attributes & 0x10) bits |= intermediate::common::eStyleOutline;
    if (m_font.attributes & 0x20) bits |= intermediate::common::eStyleShadow;
    return bits;
}

// The table's own index: a walk from the first row would cost the sheet's
// length for every look-up.
Table::RowIterator Table::GetRowIterAt(unsigned int rowIndex) { return m_sheet->table().FindRow(rowIndex); }

Table::ColumnIterator Table::GetColumnIterAt(unsigned int columnIndex) { return m_sheet->table().FindColumn(columnIndex); }

intermediate::common::IMergedCell* Table::operator[](unsigned int index) const {
    const std::vector<reader::excel97_2003::MergedRange>& ranges = m_sheet->mergedRanges();
    // An index past the end yields null rather than failing; the const_cast lets a const table
    // hand out a mutable merged-cell pointer.
    return index < ranges.size() ? const_cast<reader::excel97_2003::MergedRange*>(&ranges[index]) : nullptr;
}

DocumentPackages::DocumentPackages(std::unique_ptr<reader::excel97_2003::Workbook> workbook)
    : m_workbook(std::move(workbook)) {
    TSRO_ASSERT(m_workbook.get());
    // Wrappers are built in the workbook's own order, so GetFontFaceAt(i) and GetStyleAt(i) answer
    // for the workbook's i-th font and XF record.
    for (const reader::excel97_2003::BiffFont& f : m_workbook->fonts())
        m_fonts.emplace_back(new FontFaceDecl(&f, m_workbook.get()));
    for (const reader::excel97_2003::BiffFormatEx& x : m_workbook->xfs())
        m_styles.emplace_back(new Style(&x, m_workbook.get()));
    for (const std::unique_ptr<reader::excel97_2003::ExcelSheet>& s : m_workbook->sheets()) {
        m_tables.emplace_back(new Table(s.get()));
        m_tableViews.push_back(m_tables.back().get());
    }
}

}  // namespace odf
}  // namespace intermediate
