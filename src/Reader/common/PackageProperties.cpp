/*
 * Reads a package's document properties into DocumentProperties: title, author and dates from the
 * core part, company, application and counts from the extended part. ReadPackageProperties finds
 * each part through the package-level relationships, or by its usual name in a package without
 * them. It hands each part's root element to the matching reader. Each reader walks only the
 * root's direct children by local name, and every field keeps the first value it takes. Counts and
 * dates that do not parse stay unset; only a date with an impossible month reports damage through
 * badDate.
 */
#include "Reader/common/PackageProperties.h"

#include "Reader/common/PartRelationships.h"

#include "Common/WideString.h"
#include "Common/xml/Traversal.h"
#include "Reader/common/DomDocFactory.h"
#include "Reader/common/XmlValues.h"

namespace reader {
namespace common {

namespace {

// A count as app.xml writes it: decimal digits, blanks around them allowed.
bool countOf(const std::wstring& raw, std::int64_t& out) {
    const std::wstring text = ::common::TrimBlanks(raw);
    // Empty or longer text is rejected before parsing.
    if (text.empty() || text.size() > 18) return false;  // eighteen digits cannot overflow
    std::int64_t v = 0;
    for (wchar_t c : text) {
        if (c < L'0' || c > L'9') return false;
        // "  42 " gives 42, while "4,2", "-1" and "+5" are rejected.
        v = v * 10 + (c - L'0');
    }
    out = v;
    return true;
}

void setText(std::optional<std::wstring>& field, expatc::DOMNode* node) {
    // A field already set keeps its value, so the first such element wins.
    if (!field) field = NodeText(node);
}

// A month outside 1..12 marks the part as damaged; any other impossible
// date (February 30) is only left out.
bool impossibleMonth(const std::wstring& text) {
    const std::wstring t = ::common::TrimBlanks(text);
    // The month is expected at positions 5 and 6 after a four-digit year and a dash; text of any
    // other shape never counts as damaged.
    if (t.size() < 7 || t[4] != L'-') return false;
    const wchar_t a = t[5], b = t[6];
    if (a < L'0' || a > L'9' || b < L'0' || b > L'9') return false;
    const int month = (a - L'0') * 10 + (b - L'0');
    return month < 1 || month > 12;
}

void setDate(std::optional<std::tm>& field, expatc::DOMNode* node, bool* badDate) {
    if (field) return;
    const std::wstring text = NodeText(node);
    std::tm t;
    bool outOfRange = false;
    // Unparsable dates stay unset. badDate, which may be null, is set only when the parser reports
    // a value out of range and the month itself is impossible.
    if (::common::W3cDateToTm(text, t, &outOfRange)) field = t;
    else if (outOfRange && badDate != nullptr && impossibleMonth(text)) *badDate = true;
}

void setCount(std::optional<std::int64_t>& field, expatc::DOMNode* node) {
    std::int64_t v = 0;
    // An invalid count leaves the field empty, so a later valid duplicate can still fill it.
    if (!field && countOf(NodeText(node), v)) field = v;
}

}  // namespace

void ReadCoreProperties(expatc::DOMNode* root, ::common::DocumentProperties& props, bool* badDate) {
    // A null root, as for a part that is absent, leaves props unchanged.
    if (root == nullptr) return;
    // Writers differ in prefixes: the names after them are what counts.
    for (expatc::DOMNode* n = root->getFirstChild(); n != nullptr; n = n->getNextSibling()) {
        if (hasLocalName(n, "title")) setText(props.title, n);
        else if (hasLocalName(n, "subject")) setText(props.subject, n);
        else if (hasLocalName(n, "creator")) setText(props.author, n);
        else if (hasLocalName(n, "keywords")) setText(props.keywords, n);
        else if (hasLocalName(n, "lastModifiedBy")) setText(props.lastAuthor, n);
        else if (hasLocalName(n, "revision")) setText(props.revision, n);
        else if (hasLocalName(n, "language")) setText(props.language, n);
        else if (hasLocalName(n, "created")) setDate(props.created, n, badDate);
        else if (hasLocalName(n, "modified")) setDate(props.modified, n, badDate);
    }
}

void ReadAppProperties(expatc::DOMNode* root, ::common::DocumentProperties& props) {
    if (root == nullptr) return;
    for (expatc::DOMNode* n = root->getFirstChild(); n != nullptr; n = n->getNextSibling()) {
        if (hasLocalName(n, "Company")) setText(props.company, n);
        else if (hasLocalName(n, "Application")) setText(props.application, n);
        else if (hasLocalName(n, "Pages")) setCount(props.pages, n);
        else if (hasLocalName(n, "Words")) setCount(props.words, n);
        else if (hasLocalName(n, "Characters")) setCount(props.characters, n);
    }
}

::common::DocumentProperties ReadPackageProperties(DomDocFactory& package, bool* badDate) {
    ::common::DocumentProperties props;
    // The parts the package's own relationships name; their usual names
    // only for a package without relationships.
    const PartRelationships rels(package, L"");
    auto root = [&](const wchar_t* kind, const wchar_t* usual) -> expatc::DOMNode* {
        // When the package has relationships but none of this kind, the name is empty and the
        // usual name is not tried.
        const std::wstring name = rels.found() ? rels.FirstPartOfType(kind) : std::wstring(usual);
        // An empty name or a part that cannot be had gives a null root, which the readers ignore.
        expatc::DOMDocument* doc = name.empty() ? nullptr : package.GetPart(name);
        return doc != nullptr ? doc->getDocumentElement() : nullptr;
    };
    ReadCoreProperties(root(L"core-properties", L"docProps/core.xml"), props, badDate);
    ReadAppProperties(root(L"extended-properties", L"docProps/app.xml"), props);
    return props;
}

}  // namespace common
}  // namespace reader
