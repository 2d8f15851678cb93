/*
 * Implements the property records used by runs, paragraphs and styles: copying and keying of
 * border lists, building properties from a style, folding a base into unset fields, equality and
 * hashing for the property pool, and resolving style inheritance. Each record marks an unset field
 * with its own sentinel (an empty string, a negative number, a not-set flag or a named constant),
 * and Merge fills only those fields from a base, so values set nearer to the style win.
 * resolveInheritance applies this along each style's based-on chain through TextStyle's +=, and
 * MergeTabs combines inherited and own tab stops. The pool reuses a stored record whenever its set
 * finds an equal one.
 */
#include "Intermediate/src/odf/TextProperties.h"

#include <algorithm>

namespace intermediate {
namespace odf {

using common::eFlagNotSet;
using common::eFlagOn;

// Starts empty and copies through operator=, which gives the copy its own new border objects, so
// changing one list leaves the other alone.
BorderList::BorderList(const BorderList& other) {
    *this = other;
}

BorderList& BorderList::operator=(const BorderList& other) {
    if (this == &other) return *this;
    m_borders.clear();
    for (const auto& border : other.m_borders)
        m_borders.push_back(std::make_unique<odfconverters::BorderProperties>(*border));
    return *this;
}

// Keeps at most one border per position: a border whose position is already held overwrites that
// object in place, so pointers handed out by list stay valid; otherwise it is appended.
void BorderList::set(const odfconverters::BorderProperties& border) {
    for (auto& held : m_borders) {
        if (held->getPos() == border.getPos()) {
            *held = border;
            return;
        }
    }
    m_borders.push_back(std::make_unique<odfconverters::BorderProperties>(border));
}

// The pointers refer to this list's own objects and live as long as the list holds them.
std::list<common::ITextBorderProperties*> BorderList::list() const {
    std::list<common::ITextBorderProperties*> out;
    for (const auto& border : m_borders) out.push_back(border.get());
    return out;
}

TextCharacterProperties::TextCharacterProperties(const common::ITextStyle* style) {
    if (!style) return;
    // Only id, font name, size and colour are copied as values; the remaining fields keep their
    // defaults.
    styleId = style->getId();
    fontName = style->getFontName();
    fontSize = style->getFontSize();
    fontColor = style->getFontColor();
    // A flag the style leaves off stays not set: a character style over a
    // paragraph style must still let the paragraph style's bold through.
    if (style->isBold()) bold = eFlagOn;
    if (style->isItalic()) italic = eFlagOn;
    if (style->isUnderlined()) underline = eFlagOn;
    if (style->isCaps()) caps = eFlagOn;
    if (style->isStriked()) strike = eFlagOn;
}

// Fills each field this record leaves unset from base and leaves set fields alone: with fontSize 0
// here and 24 in base the result is 24, while a size of 20 here stays 20.
void TextCharacterProperties::Merge(const TextCharacterProperties& base) {
    if (fontName.empty()) fontName = base.fontName;
    if (fontSize <= 0) fontSize = base.fontSize;
    if (fontColor < 0) fontColor = base.fontColor;
    for (auto field : {&TextCharacterProperties::bold, &TextCharacterProperties::italic,
                       &TextCharacterProperties::underline, &TextCharacterProperties::strike,
                       &TextCharacterProperties::caps, &TextCharacterProperties::vanish,
                       &TextCharacterProperties::smallCaps}) {
        if (this->*field == eFlagNotSet) this->*field = base.*field;
    }
    // eScriptBaseline, 0xFFFFFF and 0 count as unset here, so a record holding them always takes
    // base's script, highlight and position.
    if (script == common::eScriptBaseline) script = base.script;
    if (highlight == 0xFFFFFF) highlight = base.highlight;
    if (position == 0) position = base.position;
}

// Compares the same fields that hash mixes; a field added to one must be added to the other, or
// equal records could land under different hashes.
bool TextCharacterProperties::operator==(const TextCharacterProperties& o) const {
    return styleId == o.styleId && fontName == o.fontName && fontSize == o.fontSize && fontColor == o.fontColor &&
           bold == o.bold && italic == o.italic && underline == o.underline && strike == o.strike &&
           caps == o.caps && vanish == o.vanish && smallCaps == o.smallCaps && script == o.script &&
           highlight == o.highlight && position == o.position;
}

namespace {

// Folds one value into a running hash, mixing in shifted copies of the seed, so the order of
// fields changes the result.
std::size_t Mix(std::size_t seed, std::size_t value) {
    return seed ^ (value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}

}  // namespace

// Flags and enums are widened to int before mixing; the two strings are hashed with std::hash
// first.
std::size_t TextCharacterProperties::hash() const {
    std::size_t h = std::hash<std::wstring>()(styleId);
    h = Mix(h, std::hash<std::wstring>()(fontName));
    for (int v : {fontSize, fontColor, int(bold), int(italic), int(underline), int(strike), int(caps), int(vanish),
                  int(smallCaps), int(script), highlight, position})
        h = Mix(h, static_cast<std::size_t>(v));
    return h;
}

// Borders are left out of the hash, which fits operator==, since that never counts a record with
// borders as equal to any other.
std::size_t TextParagraphProperties::hash() const {
    std::size_t h = std::hash<std::wstring>()(styleId);
    for (int v : {int(locked), int(hidden), int(semiHidden), int(keepNext), int(contextual), outlineLevel, spacingBefore, spacingAfter,
                  lineSpacing, lineRule, bgColor, indentLeft, indentLeftChars, indentHanging, indentFirstLine, indentRight,
                  numberingId, numberingLevel, alignment})
        h = Mix(h, static_cast<std::size_t>(v));
    // Position and alignment of each stop are combined into one value, and the stops are mixed in
    // list order.
    for (const common::TextTabStop& t : tabs) h = Mix(h, static_cast<std::size_t>(t.position * 8 + t.align));
    return h;
}


namespace {

// Looks up first through a pointer that owns nothing, so that a look seen
// before (nearly every run's) costs no allocation.
template <class T, class Set>
std::shared_ptr<T> Intern(Set& set, const T& properties) {
    // The aliasing constructor with an empty owner gives a shared_ptr that points at the caller's
    // record but never deletes it.
    const std::shared_ptr<T> probe(std::shared_ptr<T>(), const_cast<T*>(&properties));
    auto found = set.find(probe);
    // A stored equal record is returned and the caller's record is not copied.
    if (found != set.end()) return *found;
    // On a miss a heap copy is stored and returned, owned jointly by the pool and the caller.
    return *set.insert(std::make_shared<T>(properties)).first;
}

}  // namespace

// Each overload interns into its own set, one per record type.
std::shared_ptr<TextCharacterProperties> TextPropertyPool::intern(const TextCharacterProperties& properties) {
    return Intern(m_characters, properties);
}

std::shared_ptr<TextParagraphProperties> TextPropertyPool::intern(const TextParagraphProperties& properties) {
    return Intern(m_paragraphs, properties);
}

TextParagraphProperties::TextParagraphProperties(const common::ITextStyle* style) {
    if (!style) return;
    styleId = style->getId();
    // The lock and hide flags are copied as they are, while keepNext and contextual are only ever
    // switched on, like the character flags.
    locked = style->isLocked();
    hidden = style->isHidden();
    semiHidden = style->isSemiHidden();
    if (style->isKeepNext()) keepNext = eFlagOn;
    if (style->isContextualSpacing()) contextual = eFlagOn;
    outlineLevel = style->getOutlineLevel();
    spacingBefore = style->getSpacingBefore();
    spacingAfter = style->getSpacingAfter();
    lineRule = style->getLineSpacingRule();
    int background = style->getBgColor();
    // 0xFFFFFF is the value TextStyle::getBgColor reports for no background, so it leaves bgColor
    // unset here.
    if (background != 0xFFFFFF) bgColor = background;
    alignment = style->getAlignement();
}

// Negative numbers, kIndentNotSet, not-set flags, eAlignNotSet and an empty border list mark the
// unset fields that base fills.
void TextParagraphProperties::Merge(const TextParagraphProperties& base) {
    // This test runs before the loop below can fill lineSpacing, so the rule comes from base
    // exactly when the spacing does; after the loop it would see base's spacing instead.
    if (lineSpacing < 0) lineRule = base.lineRule;
    for (auto field : {&TextParagraphProperties::outlineLevel, &TextParagraphProperties::spacingBefore,
                       &TextParagraphProperties::spacingAfter, &TextParagraphProperties::lineSpacing,
                       &TextParagraphProperties::bgColor, &TextParagraphProperties::numberingId,
                       &TextParagraphProperties::numberingLevel}) {
        if (this->*field < 0) this->*field = base.*field;
    }
    for (auto field : {&TextParagraphProperties::indentLeft, &TextParagraphProperties::indentLeftChars,
                       &TextParagraphProperties::indentHanging, &TextParagraphProperties::indentFirstLine,
                       &TextParagraphProperties::indentRight}) {
        if (this->*field == common::kIndentNotSet) this->*field = base.*field;
    }
    if (keepNext == eFlagNotSet) keepNext = base.keepNext;
    if (contextual == eFlagNotSet) contextual = base.contextual;
    // Tabs always merge rather than replace: base stops remain unless own stops clear or replace
    // them.
    tabs = common::MergeTabs(base.tabs, tabs);
    if (alignment == common::eAlignNotSet) alignment = base.alignment;
    // Borders pass as a whole list, and only when this record has none.
    if (borders.empty()) borders = base.borders;
}

bool TextParagraphProperties::operator==(const TextParagraphProperties& o) const {
    if (!borders.empty() || !o.borders.empty()) return false;  // not worth comparing; rarely shared
    return styleId == o.styleId && locked == o.locked && hidden == o.hidden && semiHidden == o.semiHidden &&
           keepNext == o.keepNext && contextual == o.contextual && tabs == o.tabs && outlineLevel == o.outlineLevel && spacingBefore == o.spacingBefore &&
           spacingAfter == o.spacingAfter && lineSpacing == o.lineSpacing && lineRule == o.lineRule && bgColor == o.bgColor &&
           indentLeft == o.indentLeft && indentLeftChars == o.indentLeftChars && indentHanging == o.indentHanging &&
           indentFirstLine == o.indentFirstLine && indentRight == o.indentRight && numberingId == o.numberingId &&
           numberingLevel == o.numberingLevel && alignment == o.alignment;
}

// Deep-copies both property records, so the copy can be merged into without touching the original.
TextStyle::TextStyle(const TextStyle& other)
    : m_id(other.m_id), m_name(other.m_name), m_basedOn(other.m_basedOn), m_next(other.m_next),
      m_link(other.m_link), m_kind(other.m_kind), m_default(other.m_default) {
    if (other.m_paragraph) m_paragraph = std::make_unique<TextParagraphProperties>(*other.m_paragraph);
    if (other.m_character) m_character = std::make_unique<TextCharacterProperties>(*other.m_character);
}

int TextStyle::getBgColor() const {
    return m_paragraph ? m_paragraph->getBgColor() : 0xFFFFFF;
}

std::list<common::ITextBorderProperties*> TextStyle::getBorders() const {
    return m_paragraph ? m_paragraph->borders.list() : std::list<common::ITextBorderProperties*>();
}

// Created on first use; a style stays without paragraph properties until something asks for them.
TextParagraphProperties& TextStyle::paragraph() {
    if (!m_paragraph) m_paragraph = std::make_unique<TextParagraphProperties>();
    return *m_paragraph;
}

TextCharacterProperties& TextStyle::character() {
    if (!m_character) m_character = std::make_unique<TextCharacterProperties>();
    return *m_character;
}

// Folds a base in: a record this style lacks is copied whole from base, a record it has is merged
// field by field, so the style's own values win.
TextStyle& TextStyle::operator+=(const TextStyle& base) {
    if (base.m_paragraph) {
        if (!m_paragraph) {
            m_paragraph = std::make_unique<TextParagraphProperties>(*base.m_paragraph);
            // Each style's own flags stay its own.
            m_paragraph->locked = m_paragraph->hidden = m_paragraph->semiHidden = false;
        } else {
            m_paragraph->Merge(*base.m_paragraph);
        }
    }
    if (base.m_character) {
        if (!m_character)
            m_character = std::make_unique<TextCharacterProperties>(*base.m_character);
        else
            m_character->Merge(*base.m_character);
    }
    return *this;
}

// Scans in the order styles were added and returns the first default style of the kind, or null.
common::ITextStyle* TextDocumentStyles::getDefaultStyleVector(int kind) const {
    for (const auto& style : m_styles)
        if (style->isDefault() && style->getType() == kind) return style.get();
    return nullptr;
}

common::ITextStyle* TextDocumentStyles::getStyleById(const std::wstring& id) const {
    auto it = m_index.find(id);
    // m_index maps an id to its position in m_styles.
    return it == m_index.end() ? nullptr : m_styles[it->second].get();
}

TextStyle* TextDocumentStyles::find(const std::wstring& id) {
    // The cast holds because m_styles only stores TextStyle objects.
    return static_cast<TextStyle*>(getStyleById(id));
}

TextStyle* TextDocumentStyles::add(std::unique_ptr<TextStyle> style) {
    // The index entry is made first, with the position the style is about to take; a null style or
    // an id already present returns null and adds nothing.
    if (!style || !m_index.emplace(style->getId(), m_styles.size()).second) return nullptr;
    m_styles.push_back(std::move(style));
    return m_styles.back().get();
}

void TextDocumentStyles::resolveInheritance() {
    // Each style folds copies of its bases as they were read, so the order
    // in which styles are resolved does not matter.
    std::vector<std::unique_ptr<TextStyle>> asRead;
    asRead.reserve(m_styles.size());
    for (const auto& style : m_styles) asRead.push_back(std::make_unique<TextStyle>(*style));
    // At most this many bases are folded into one style, and never more than 64.
    const std::size_t maxDepth = std::min<std::size_t>(m_styles.size(), 64);
    for (std::size_t i = 0; i < m_styles.size(); ++i) {
        std::vector<std::size_t> seen{i};
        // Walks base, base's base and so on: for C based on B based on A, C folds B's as-read
        // values and then A's; since += fills only gaps, B wins over A where both set a field.
        std::wstring baseId = asRead[i]->getBasedStyleId();
        while (!baseId.empty() && seen.size() <= maxDepth) {
            auto it = m_index.find(baseId);
            // A base id with no matching style ends the walk without error.
            if (it == m_index.end()) break;
            // A style already seen in this chain ends the walk, so in a cycle such as A based on B
            // based on A each style is folded at most once.
            if (std::find(seen.begin(), seen.end(), it->second) != seen.end()) break;
            seen.push_back(it->second);
            *m_styles[i] += *asRead[it->second];
            baseId = asRead[it->second]->getBasedStyleId();
        }
    }
}

}  // namespace odf
}  // namespace intermediate

namespace intermediate {
namespace common {

// Example: base stops at 720 and 1440, own stops clear at 1440 and right at 2160; base's 1440 is
// dropped as replaced and the clear stop is not kept, giving 720 and 2160.
std::vector<TextTabStop> MergeTabs(const std::vector<TextTabStop>& base,
                                           const std::vector<TextTabStop>& own) {
    std::vector<TextTabStop> out;
    out.reserve(base.size() + own.size());
    for (const TextTabStop& b : base) {
        bool replaced = false;
        // A stop in own at the same position replaces base's whatever its alignment, which is how
        // a clear stop removes one.
        for (const TextTabStop& o : own) replaced = replaced || o.position == b.position;
        if (!replaced && b.align != TextTabStop::eClear) out.push_back(b);
    }
    // Clear stops only cancel base stops and are never kept themselves.
    for (const TextTabStop& o : own)
        if (o.align != TextTabStop::eClear) out.push_back(o);
    std::stable_sort(out.begin(), out.end(), [](const TextTabStop& a, const TextTabStop& b) {
        return a.position < b.position;
    });
    // After the stable sort equal positions sit together and unique keeps the first of each, which
    // removes duplicates within one list.
    out.erase(std::unique(out.begin(), out.end(),
                          [](const TextTabStop& a, const TextTabStop& b) { return a.position == b.position; }),
              out.end());
    return out;
}

}  // namespace common
}  // namespace intermediate
