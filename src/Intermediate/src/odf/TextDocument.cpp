/*
 * Implements the lookups and setters of the document tables and the metadata conversions, turning
 * absent or out-of-range values into neutral ones.
 */
#include "Intermediate/src/odf/TextDocument.h"

#include <climits>
#include <cwchar>

namespace intermediate {
namespace odf {

common::ITextFont* TextFontTable::getDefaultFont() const {
    if (m_fonts.empty()) return nullptr;
    // An out-of-range default falls back to the first font: with three fonts and default 5, font 0
    // is returned.
    return m_fonts[m_default < m_fonts.size() ? m_default : 0].get();
}

TextFont& TextFontTable::add(std::wstring name) {
    m_fonts.push_back(std::make_unique<TextFont>(std::move(name)));
    return *m_fonts.back();
}

TextNumLevel& TextAbstractNum::addLevel() {
    // Level ids count from zero in the order levels are added.
    m_levels.push_back(std::make_unique<TextNumLevel>(static_cast<int>(m_levels.size())));
    return *m_levels.back();
}

common::ITextAbstractNum* TextNumberingTable::getAbstractNumById(int id) const {
    auto it = m_lists.find(id);
    return it == m_lists.end() ? nullptr : it->second.get();
}

TextAbstractNum* TextNumberingTable::add(std::unique_ptr<TextAbstractNum> list) {
    if (!list) return nullptr;
    auto inserted = m_lists.emplace(list->getId(), std::move(list));
    return inserted.second ? inserted.first->second.get() : nullptr;
}

void TextDocumentPackages::setProperties(::common::DocumentProperties properties) {
    m_properties = std::move(properties);
    // The named values are copied once here, and begin and end iterate that copy.
    m_named = m_properties.namedValues();
}

void TextDocumentPackages::setLineAndParagraphCounts(std::int64_t lines, std::int64_t paragraphs) {
    m_lines = lines;
    m_paragraphs = paragraphs;
}

int TextDocumentPackages::getRevisionNum() const {
    if (!m_properties.revision) return 0;
    // Reads leading decimal digits only: "12b" gives 12 and a non-number gives 0; negatives become
    // 0 and overflow is capped at INT_MAX.
    long value = std::wcstol(m_properties.revision->c_str(), nullptr, 10);
    return value < 0 ? 0 : value > INT_MAX ? INT_MAX : static_cast<int>(value);
}

std::tm TextDocumentPackages::date(const std::optional<std::tm>& value) {
    if (value) return *value;
    // An absent date comes back as a tm with every field zero.
    std::tm none{};
    return none;
}

int TextDocumentPackages::count(const std::optional<std::int64_t>& value) {
    if (!value || *value < 0) return 0;
    return *value > INT_MAX ? INT_MAX : static_cast<int>(*value);
}

}  // namespace odf
}  // namespace intermediate
