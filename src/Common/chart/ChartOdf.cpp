// Charts that office suites embed as OpenDocument packages: the chart's
// kind and title from "chart:chart", its values from the local table the
// chart carries with it.

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "Common/NumberParse.h"
#include "Common/chart/Chart.h"
#include "Common/xml/DOM.h"
#include "Common/xml/Traversal.h"
#include "Common/zip/UnZipStorage.h"

using expatc::DOMNode;

namespace {

inline bool is(const DOMNode* node, const char* local) { return reader::common::hasLocalName(node, local); }
inline DOMNode* child(DOMNode* node, const char* local) { return reader::common::childByLocalName(node, local); }

// An attribute by the name after its prefix; null when absent.
const char* attribute(DOMNode* node, const char* local) {
    if (node == nullptr) return nullptr;
    expatc::DOMNamedNodeMap* attributes = node->getAttributes();
    // The first attribute whose part after its first colon equals local wins, whatever its prefix;
    // a name with no colon is compared whole, so "chart:class" and "class" both match "class".
    for (unsigned i = 0; i < attributes->getLength(); ++i) {
        const wchar_t* name = attributes->getItemName(i);
        if (name == nullptr) continue;
        const wchar_t* colon = std::wcschr(name, L':');
        const std::wstring localName = colon ? colon + 1 : name;
        if (localName == std::wstring(local, local + std::strlen(local))) {
            // The wide name is narrowed one character at a time so the value can be looked up
            // under its full qualified name; this keeps names in plain ASCII intact.
            std::string qualified(name, name + std::wcslen(name));
            return attributes->findUtf8(qualified.c_str());
        }
    }
    return nullptr;
}

// The text of a paragraph and its spans, to a bounded depth.
void appendText(DOMNode* node, std::wstring& out, int depth) {
    // Depth 0 is the paragraph itself, so text nested more than eight levels below it is dropped
    // rather than recursed into.
    if (node == nullptr || depth > 8) return;
    // A node's own value comes before its children's, which keeps the text in document order.
    if (node->hasValue() && node->getNodeValue() != nullptr) out += node->getNodeValue();
    for (DOMNode* c = node->getFirstChild(); c != nullptr; c = c->getNextSibling()) appendText(c, out, depth + 1);
}

// Joins the text of the node's direct "p" children with newlines; other children are skipped, and
// a null node gives an empty string.
std::wstring paragraphs(DOMNode* node) {
    std::wstring out;
    for (DOMNode* p = node != nullptr ? node->getFirstChild() : nullptr; p != nullptr; p = p->getNextSibling()) {
        if (!is(p, "p")) continue;
        if (!out.empty()) out += L'\n';
        appendText(p, out, 0);
    }
    return out;
}

// A repeat count is the file's claim: it counts for at most what can be drawn.
unsigned repeated(DOMNode* node, const char* name, unsigned cap) {
    const char* v = attribute(node, name);
    // An absent attribute counts once. strtol turns "0", negatives and non-numbers into values
    // below 1, which also count once. A huge claim such as "1048576" with a cap of 100 counts 100.
    const long n = v ? std::strtol(v, nullptr, 10) : 1;
    return n < 1 ? 1u : static_cast<unsigned>(std::min<long>(n, cap));
}

// Maps a "chart:class" value to the drawing type; several chart kinds share one type.
struct Kind {
    const char* name;
    std::uint32_t type;
};
// A class not listed here leaves the bar type that FromXML sets first.
const Kind kKinds[] = {{"chart:bar", CHART_INFO::eBar},     {"chart:line", CHART_INFO::eLine},
                       {"chart:area", CHART_INFO::eArea},   {"chart:circle", CHART_INFO::ePie},
                       {"chart:ring", CHART_INFO::ePie},    {"chart:scatter", CHART_INFO::eLine},
                       {"chart:radar", CHART_INFO::eLine},  {"chart:filled-radar", CHART_INFO::eArea},
                       {"chart:stock", CHART_INFO::eBar},   {"chart:bubble", CHART_INFO::eLine}};

// The rows of the local table: its header rows, then its body rows, each
// row a list of cells (text and, for numbers, the value).
struct Cell {
    std::wstring text;
    // Set only for a "float" cell whose value attribute parses; any other cell is read as text and
    // plots as zero.
    bool number = false;
    double value = 0;
};

// Appends up to kMaxPoints rows, each cut to kMaxSeries + 1 cells (the category column plus the
// series). Children that are not rows are skipped, and a null group adds nothing.
void readRows(DOMNode* group, std::vector<std::vector<Cell>>& rows) {
    const unsigned cap = CChartDrawer::kMaxPoints;
    for (DOMNode* row = group != nullptr ? group->getFirstChild() : nullptr; row != nullptr && rows.size() < cap;
         row = row->getNextSibling()) {
        if (!is(row, "table-row")) continue;
        std::vector<Cell> cells;
        for (DOMNode* c = row->getFirstChild(); c != nullptr && cells.size() < CChartDrawer::kMaxSeries + 1;
             c = c->getNextSibling()) {
            // Covered cells take their place too, so a merged cell does not shift the columns
            // after it.
            if (!is(c, "table-cell") && !is(c, "covered-table-cell")) continue;
            Cell cell;
            cell.text = paragraphs(c);
            const char* type = attribute(c, "value-type");
            const char* value = attribute(c, "value");
            cell.number = type && std::strcmp(type, "float") == 0 && value && ::common::ParseDouble(value, cell.value);
            // A cell with number-columns-repeated="3" is pushed three times, stopping early once
            // the row is full.
            const unsigned n = repeated(c, "number-columns-repeated", CChartDrawer::kMaxSeries + 1);
            for (unsigned k = 0; k < n && cells.size() < CChartDrawer::kMaxSeries + 1; ++k) cells.push_back(cell);
        }
        // A repeated row is copied whole, as many times as the remaining row budget allows.
        const unsigned n = repeated(row, "number-rows-repeated", cap);
        for (unsigned k = 0; k < n && rows.size() < cap; ++k) rows.push_back(cells);
    }
}

}  // namespace

std::shared_ptr<CHART_INFO> CChartOdf::FromXML(expatc::DOMDocument* document) {
    DOMNode* root = document != nullptr ? document->getDocumentElement() : nullptr;
    // The chart element is looked for at body, then chart, then chart below the document element.
    DOMNode* chart = child(child(child(root, "body"), "chart"), "chart");
    if (chart == nullptr) return nullptr;
    auto info = std::make_shared<CHART_INFO>();
    // Bar unless the class attribute names a listed kind.
    info->type = CHART_INFO::eBar;
    if (const char* kind = attribute(chart, "class"))
        for (const Kind& k : kKinds)
            if (std::strcmp(kind, k.name) == 0) info->type = k.type;
    if (DOMNode* title = child(chart, "title")) {
        info->title = paragraphs(title);
        // A title element with no paragraph text leaves hasTitle false.
        info->hasTitle = !info->title.empty();
    }

    // Series run down the columns of the local table: the first row names
    // them, the first column names the categories.
    DOMNode* table = child(chart, "table");
    std::vector<std::vector<Cell>> header, body;
    readRows(child(table, "table-header-rows"), header);
    readRows(child(table, "table-rows"), body);
    // Without header rows, the first body row serves as the header, so its cells name the series.
    if (header.empty() && !body.empty()) {
        header.push_back(body.front());
        body.erase(body.begin());
    }
    // Only as many table columns become series as the plot area has series elements. With none, no
    // series is made and the chart is refused.
    unsigned seriesCount = 0;
    DOMNode* plot = child(chart, "plot-area");
    for (DOMNode* s = plot != nullptr ? plot->getFirstChild() : nullptr; s != nullptr; s = s->getNextSibling())
        if (is(s, "series")) ++seriesCount;
    const std::size_t columns = header.empty() ? 0 : header.front().size();
    // Column 0 holds the category names, so series start at column 1. A header of "", "A", "B"
    // with two plot series gives series A and B.
    for (std::size_t col = 1; col < columns && info->series.size() < seriesCount; ++col) {
        CHART_SERIES series;
        series.name = header.front()[col].text;
        for (const std::vector<Cell>& row : body)
            series.values.push_back(col < row.size() && row[col].number ? static_cast<float>(row[col].value) : 0.0f);
        info->series.push_back(std::move(series));
    }
    // Each body row gives one category from its first cell, or an empty name for an empty row.
    for (const std::vector<Cell>& row : body) info->categories.push_back(row.empty() ? std::wstring() : row.front().text);
    if (info->series.empty()) return nullptr;
    return info;
}

std::shared_ptr<CHART_INFO> CChartOdf::FromPackage(const void* data, std::size_t size) {
    if (data == nullptr || size == 0) return nullptr;
    common::tools::UnZipStorage package;
    if (!package.openMemory(data, size)) return nullptr;
    std::string xml;
    // The sink appends each decompressed chunk of content.xml in turn.
    if (!package.unzipToSink(L"content.xml", [&](const char* bytes, std::size_t n) {
            xml.append(bytes, n);
            return true;
        }))
        return nullptr;
    // parseXML takes an int length, so anything above the largest int is refused rather than cast
    // to a negative size.
    if (xml.size() > 0x7FFFFFFF) return nullptr;
    expatc::DOMDocument document;
    // Any nonzero parse result counts as failure. The chart's strings are copied into info as
    // wstrings before the document goes out of scope.
    if (document.parseXML(xml.data(), static_cast<int>(xml.size()), nullptr) != 0) return nullptr;
    return FromXML(&document);
}
