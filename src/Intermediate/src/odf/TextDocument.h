/*
 * Defines the in-memory document that a reader fills and a writer reads through the common text
 * interfaces: fonts, numbered lists keyed by id, styles, the body with its page flows, page
 * geometry and metadata. TextDocumentPackages owns one of each and forwards every interface getter
 * to the matching member, while readers reach the members through the non-const accessors and
 * setters. Most metadata comes from one DocumentProperties value, whose optional fields become
 * empty strings, zeroed dates or clamped counts when read. Line and paragraph counts, generator,
 * language and page geometry are set separately.
 */
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Common/DocumentProperties.h"
#include "Intermediate/src/common/TextInterfaces.h"
#include "Intermediate/src/odf/TextContent.h"
#include "Intermediate/src/odf/TextProperties.h"

namespace intermediate {
namespace odf {

// A plain holder whose public fields the reader writes directly; numbers default to zero and the
// TrueType flag to false.
class TextFont : public common::ITextFont {
public:
    explicit TextFont(std::wstring name) : name(std::move(name)) {}
    int getSize() const override { return size; }
    int getFamily() const override { return family; }
    int getCharset() const override { return charset; }
    std::wstring getName() const override { return name; }
    std::wstring getAltName() const override { return altName; }
    std::wstring getPanose() const override { return panose; }
    bool isTrueType() const override { return trueType; }
    int getSignature() const override { return signature; }

    int size = 0, family = 0, charset = 0, signature = 0;
    bool trueType = false;
    std::wstring name, altName, panose;
};

// Fonts are heap-owned, so a reference from add survives later additions.
class TextFontTable : public common::ITextFontTable {
public:
    unsigned int getFontCount() const override { return static_cast<unsigned int>(m_fonts.size()); }
    common::ITextFont* getFontAt(unsigned int index) const override {
        return index < m_fonts.size() ? m_fonts[index].get() : nullptr;
    }
    // The first font unless another was named.
    common::ITextFont* getDefaultFont() const override;
    TextFont& add(std::wstring name);
    // Any index is accepted here; an index past the end later reads as the first font.
    void setDefault(unsigned int index) { m_default = index; }

private:
    std::vector<std::unique_ptr<TextFont>> m_fonts;
    unsigned int m_default = 0;
};

// One level of a list: start counts from 1, format defaults to decimal, and the optional paragraph
// and character properties read back as null when absent.
class TextNumLevel : public common::ITextNumLevel {
public:
    explicit TextNumLevel(int level) : level(level) {}
    int getLevelId() const override { return level; }
    int getStartValue() const override { return start; }
    int getNumFormat() const override { return format; }
    int getFollowingChar() const override { return following; }
    std::wstring getLevelText() const override { return text; }
    int getJustification() const override { return justification; }
    common::ITextParagraphProperties* getParagraphProperties() const override { return paragraph.get(); }
    common::ITextCharacterProperties* getRunProperties() const override { return character.get(); }

    int level;
    int start = 1, format = common::eNumDecimal, following = 0, justification = 0;
    std::wstring text;
    std::unique_ptr<TextParagraphProperties> paragraph;
    std::unique_ptr<TextCharacterProperties> character;
};

// A list definition found by id, whose levels get their ids from addLevel in the order they are
// added.
class TextAbstractNum : public common::ITextAbstractNum {
public:
    explicit TextAbstractNum(int id, int multiLevelType = 1) : m_id(id), m_type(multiLevelType) {}
    int getId() const override { return m_id; }
    int getMultiLevelType() const override { return m_type; }
    unsigned int getLevelsCount() const override { return static_cast<unsigned int>(m_levels.size()); }
    common::ITextNumLevel* getLevelAt(unsigned int index) const override {
        return index < m_levels.size() ? m_levels[index].get() : nullptr;
    }
    TextNumLevel& addLevel();

private:
    int m_id, m_type;
    std::vector<std::unique_ptr<TextNumLevel>> m_levels;
};

// Lists are keyed by id in a std::map, so a lookup takes logarithmic time and a missing id yields
// null.
class TextNumberingTable : public common::ITextNumberingTable {
public:
    common::ITextAbstractNum* getAbstractNumById(int id) const override;
    // A list id given twice keeps the first list.
    TextAbstractNum* add(std::unique_ptr<TextAbstractNum> list);

private:
    std::map<int, std::unique_ptr<TextAbstractNum>> m_lists;
};

// The whole document: what it says of itself, its fonts, lists, styles,
// body and page content, all owned here.
class TextDocumentPackages : public common::ITextDocumentPackages {
public:
    // ITextMeta
    std::wstring getGenerator() const override { return m_generator; }
    // An absent author, company or title reads as an empty string.
    std::wstring getInitialCreator() const override { return text(m_properties.author); }
    std::wstring getCreator() const override { return text(m_properties.lastAuthor); }
    std::wstring getCompany() const override { return text(m_properties.company); }
    // An absent date reads as an all-zero tm.
    std::tm getCreationDate() const override { return date(m_properties.created); }
    std::tm getModifiedDate() const override { return date(m_properties.modified); }
    int getRevisionNum() const override;
    // Counts from the properties are clamped: absent or negative gives 0, and anything above
    // INT_MAX gives INT_MAX.
    int getPageCount() const override { return count(m_properties.pages); }
    int getWordCount() const override { return count(m_properties.words); }
    int getCharCount() const override { return count(m_properties.characters); }
    // These two come from setLineAndParagraphCounts, not from the properties, and read 0 until it
    // is called.
    int getLineCount() const override { return count(m_lines); }
    int getParagraphCount() const override { return count(m_paragraphs); }
    // Iterates the named values copied by setProperties.
    NamedValues::const_iterator begin() const override { return m_named.begin(); }
    NamedValues::const_iterator end() const override { return m_named.end(); }
    std::wstring getTitle() const override { return text(m_properties.title); }
    std::wstring getLanguage() const override { return m_language; }

    // ITextFontTable
    unsigned int getFontCount() const override { return m_fonts.getFontCount(); }
    common::ITextFont* getFontAt(unsigned int index) const override { return m_fonts.getFontAt(index); }
    common::ITextFont* getDefaultFont() const override { return m_fonts.getDefaultFont(); }

    // ITextNumberingTable
    common::ITextAbstractNum* getAbstractNumById(int id) const override { return m_numbering.getAbstractNumById(id); }

    // ITextDocumentStyles
    common::ITextStyle* getDefaultStyle() const override { return m_styles.getDefaultStyle(); }
    common::ITextStyle* getDefaultStyleVector(int kind) const override { return m_styles.getDefaultStyleVector(kind); }
    unsigned int getStyleCount() const override { return m_styles.getStyleCount(); }
    common::ITextStyle* getStyleAt(unsigned int index) const override { return m_styles.getStyleAt(index); }
    common::ITextStyle* getStyleById(const std::wstring& id) const override { return m_styles.getStyleById(id); }

    // ITextDocumentContent, ITextPageContent
    unsigned int getUnitsCount() const override { return m_content.getUnitsCount(); }
    common::ITextContentUnit* getUnitAt(unsigned int index) const override { return m_content.getUnitAt(index); }
    unsigned int getHeadersCount() const override { return m_content.getHeadersCount(); }
    common::ITextDocumentContent* getHeaderAt(unsigned int index) const override { return m_content.getHeaderAt(index); }
    unsigned int getFootersCount() const override { return m_content.getFootersCount(); }
    common::ITextDocumentContent* getFooterAt(unsigned int index) const override { return m_content.getFooterAt(index); }
    int getHeaderKind(unsigned int index) const override { return m_content.getHeaderKind(index); }
    int getFooterKind(unsigned int index) const override { return m_content.getFooterKind(index); }
    int getHeaderSection(unsigned int index) const override { return m_content.getHeaderSection(index); }
    int getFooterSection(unsigned int index) const override { return m_content.getFooterSection(index); }
    unsigned int getNotesCount() const override { return m_content.getNotesCount(); }
    common::ITextDocumentContent* getNoteAt(unsigned int index) const override { return m_content.getNoteAt(index); }
    // The document-wide page; getSectionPage does not fall back to it.
    common::TextPageGeometry getPageGeometry() const override { return m_page; }
    // An unknown section yields a default-constructed geometry rather than m_page, so a caller
    // that wants the document page must ask getPageGeometry.
    common::TextPageGeometry getSectionPage(int section) const override {
        const auto it = m_sectionPages.find(section);
        return it != m_sectionPages.end() ? it->second : common::TextPageGeometry();
    }
    // A second call for the same section replaces the first.
    void setSectionPage(int section, const common::TextPageGeometry& page) { m_sectionPages[section] = page; }

    // What readers fill.
    void setProperties(::common::DocumentProperties properties);
    // Read-only; changing the properties goes through setProperties, which keeps the named values
    // in step with them.
    const ::common::DocumentProperties& properties() const { return m_properties; }
    void setGenerator(std::wstring generator) { m_generator = std::move(generator); }
    void setLanguage(std::wstring tag) { m_language = std::move(tag); }
    void setPageGeometry(const common::TextPageGeometry& page) { m_page = page; }
    void setLineAndParagraphCounts(std::int64_t lines, std::int64_t paragraphs);
    // Mutable access for builders; the interface getters above read these same objects.
    TextFontTable& fonts() { return m_fonts; }
    TextNumberingTable& numbering() { return m_numbering; }
    TextDocumentStyles& styles() { return m_styles; }
    TextDocumentContent& content() { return m_content; }

private:
    static std::wstring text(const std::optional<std::wstring>& value) { return value ? *value : std::wstring(); }
    static std::tm date(const std::optional<std::tm>& value);
    static int count(const std::optional<std::int64_t>& value);

    ::common::DocumentProperties m_properties;
    // Empty until setLineAndParagraphCounts, and count reports an empty value as 0.
    std::optional<std::int64_t> m_lines, m_paragraphs;
    NamedValues m_named;
    std::wstring m_generator, m_language;
    common::TextPageGeometry m_page;
    // Keyed by section number; only sections given their own page appear.
    std::map<int, common::TextPageGeometry> m_sectionPages;
    TextFontTable m_fonts;
    TextNumberingTable m_numbering;
    TextDocumentStyles m_styles;
    TextDocumentContent m_content;
};

}  // namespace odf
}  // namespace intermediate
