#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <cwchar>

#include "Common/FileSystem.h"
#include "Common/NumberParse.h"
#include "Common/chart/Chart.h"
#include "Common/xml/DOM.h"
#include "Common/xml/Traversal.h"

using expatc::DOMNode;

namespace {

using reader::common::localPart;
inline bool is(const DOMNode* node, const char* local) { return reader::common::hasLocalName(node, local); }
inline DOMNode* child(DOMNode* node, const char* local) { return reader::common::childByLocalName(node, local); }

std::wstring text(DOMNode* node) {
    std::wstring value;
    if (node != nullptr) reader::common::AssignTagValue(node, value);
    return value;
}

// A number label as a sheet shows it in General: the cache keeps binary
// noise ("67.010000000000005") that fifteen digits drop.
std::wstring numberLabel(DOMNode* v) {
    const char* raw = v->valueUtf8();
    double d = 0;
    char b[32];
    std::to_chars_result r{b, std::errc::invalid_argument};
    if (raw != nullptr && ::common::ParseWholeDouble(raw, d) && std::isfinite(d))
        r = std::to_chars(b, b + sizeof b, d, std::chars_format::general, 15);
    return r.ec == std::errc() ? std::wstring(b, r.ptr) : text(v);
}

float number(DOMNode* v) {
    double d = 0;
    const char* s = v->valueUtf8();
    if (!::common::ParseDouble(s, d)) d = 0;
    return static_cast<float>(d);
}

struct Kind {
    const char* element;
    std::uint32_t type;
};
// Kinds the drawer has no form for take the nearest it has: points over
// their categories (scatter, bubble, radar, stock) are lines.
const Kind kKinds[] = {{"barChart", 1},      {"bar3DChart", 3},     {"areaChart", 5},     {"area3DChart", 6},
                       {"lineChart", 7},     {"line3DChart", 8},    {"bubbleChart", 7},   {"scatterChart", 7},
                       {"pieChart", 9},      {"pie3DChart", 10},    {"doughnutChart", 9}, {"ofPieChart", 9},
                       {"radarChart", 7},    {"surfaceChart", 5},   {"surface3DChart", 6}, {"stockChart", 7}};

// The points of a cache ("numCache", "strCache") or literal ("numLit", "strLit").
template <typename F>
bool eachPoint(DOMNode* cache, F f) {
    for (DOMNode* pt = cache->getFirstChild(); pt != nullptr; pt = pt->getNextSibling()) {
        if (!is(pt, "pt")) continue;
        DOMNode* v = child(pt, "v");
        if (v == nullptr) return false;
        f(v);
    }
    return true;
}

// The cached data of a reference or the literal in its place.
DOMNode* dataOf(DOMNode* container, const char* ref, const char* cache, const char* literal) {
    if (DOMNode* r = child(container, ref)) return child(r, cache);
    return child(container, literal);
}

const char* valOf(DOMNode* node) {
    return node != nullptr && node->getAttributes() != nullptr ? node->getAttributes()->findUtf8("val") : nullptr;
}

// A whole number attribute "val" up to most; fallback when absent or not one.
unsigned wholeVal(DOMNode* node, unsigned most, unsigned fallback) {
    const char* v = valOf(node);
    if (v == nullptr || *v == 0) return fallback;
    unsigned long n = 0;
    for (; *v != 0; ++v) {
        if (*v < '0' || *v > '9') return fallback;
        n = std::min<unsigned long>(n * 10 + static_cast<unsigned long>(*v - '0'), most);
    }
    return static_cast<unsigned>(n);
}

bool falseVal(DOMNode* node) {
    const char* v = valOf(node);
    return v != nullptr && (std::strcmp(v, "0") == 0 || std::strcmp(v, "false") == 0);
}

// A flag element set on: "val" absent means true.
bool trueVal(DOMNode* node) { return node != nullptr && !falseVal(node); }

// What a dLbls element turns on, unless it is deleted.
void readDataLabels(DOMNode* labels, CHART_INFO& info) {
    if (labels == nullptr || trueVal(child(labels, "delete"))) return;
    info.valueLabels = info.valueLabels || trueVal(child(labels, "showVal"));
    info.percentLabels = info.percentLabels || trueVal(child(labels, "showPercent"));
}

// A colour made darker (f < 0) or lighter (f > 0) by a fraction.
int shaded(int rgb, double f) {
    int out = 0;
    for (int shift = 16; shift >= 0; shift -= 8) {
        const int c = (rgb >> shift) & 0xFF;
        const int v = f < 0 ? static_cast<int>(c * (1 + f) + 0.5) : static_cast<int>(c + (255 - c) * f + 0.5);
        out |= std::max(0, std::min(255, v)) << shift;
    }
    return out;
}

// The colour a chart style gives the index-th of `count` series (or
// slices) the chart leaves alone: styles come in rows of eight, the first
// of each row greys, the second the accents in turn (darker on each further
// round), the others shades of one accent from dark to light.
int styleColour(unsigned style, std::size_t index, std::size_t count, const CChart2007::AccentColour& accent) {
    const unsigned column = (style >= 1 && style <= 48 ? style - 1 : 1) % 8;
    if (column == 1) {
        const int c = accent(static_cast<int>(index % 6) + 1);
        const std::size_t round = index / 6;
        return c < 0 || round == 0 ? c : shaded(c, round % 2 == 1 ? -0.25 : 0.4);
    }
    const int base = column == 0 ? 0x808080 : accent(static_cast<int>(column) - 1);
    if (base < 0 || count <= 1) return base;
    const double position = static_cast<double>(index % 64) / static_cast<double>(std::min<std::size_t>(count, 64) - 1);
    return shaded(base, position < 0.5 ? -(0.5 - position) : (position - 0.5) * 1.2);
}

// The colours of a pie's slices: their points' own, else the style's.
void readPointColours(DOMNode* ser, std::size_t n, const CChart2007::ShapeColour& colour, const CChart2007::AccentColour& accent,
                      unsigned style, CHART_INFO& info) {
    std::vector<DOMNode*> own(n, nullptr);
    for (DOMNode* dPt = ser->getFirstChild(); dPt != nullptr; dPt = dPt->getNextSibling()) {
        if (!is(dPt, "dPt")) continue;
        const unsigned index = wholeVal(child(dPt, "idx"), 0xFFFFFFFFu, 0xFFFFFFFFu);
        if (index < n) own[index] = child(dPt, "spPr");
    }
    std::vector<int> colours(n, -1);
    for (std::size_t i = 0; i < n; ++i) {
        colours[i] = own[i] != nullptr ? colour(own[i], false) : -1;
        if (colours[i] < 0 && accent) colours[i] = styleColour(style, i, n, accent);
    }
    info.pointColors = std::move(colours);
}

// How far a pie's slices stand out: the series' own explosion, then its points'.
void readExplosion(DOMNode* ser, std::size_t points, CHART_INFO& info) {
    const std::size_t n = std::min<std::size_t>(points, CChartDrawer::kMaxPoints);
    const unsigned all = wholeVal(child(ser, "explosion"), 400, 0);
    std::vector<std::uint16_t> explosion(n, static_cast<std::uint16_t>(all));
    for (DOMNode* dPt = ser->getFirstChild(); dPt != nullptr; dPt = dPt->getNextSibling()) {
        if (!is(dPt, "dPt")) continue;
        const unsigned index = wholeVal(child(dPt, "idx"), 0xFFFFFFFFu, 0xFFFFFFFFu);
        if (index < n && child(dPt, "explosion") != nullptr) explosion[index] = static_cast<std::uint16_t>(wholeVal(child(dPt, "explosion"), 400, 0));
    }
    bool any = false;
    for (std::uint16_t e : explosion) any = any || e != 0;
    if (any) info.explosion = std::move(explosion);
}

}  // namespace

DOMNode* CChart2007::findChildItem(DOMNode* node, const wchar_t* name) {
    if (node == nullptr || name == nullptr) return nullptr;
    for (DOMNode* c = node->getFirstChild(); c != nullptr; c = c->getNextSibling()) {
        const wchar_t* n = c->getNodeName();
        if (n != nullptr && std::wcscmp(n, name) == 0) return c;
    }
    return nullptr;
}

DOMNode* CChart2007::getNextSibling(DOMNode* node, const wchar_t* name) {
    if (node == nullptr || name == nullptr) return nullptr;
    for (DOMNode* c = node->getNextSibling(); c != nullptr; c = c->getNextSibling()) {
        const wchar_t* n = c->getNodeName();
        if (n != nullptr && std::wcscmp(n, name) == 0) return c;
    }
    return nullptr;
}

std::shared_ptr<CHART_INFO> CChart2007::FromXML(expatc::DOMDocument* document, const ShapeColour& colour, const AccentColour& accent) {
    std::shared_ptr<CHART_INFO> info = std::make_shared<CHART_INFO>();
    DOMNode* chart = child(document != nullptr ? document->getDocumentElement() : nullptr, "chart");
    if (chart == nullptr) return info;

    if (DOMNode* title = child(chart, "title")) {
        info->hasTitle = true;
        DOMNode* rich = child(child(title, "tx"), "rich");
        for (DOMNode* p = rich != nullptr ? rich->getFirstChild() : nullptr; p != nullptr; p = p->getNextSibling()) {
            if (!is(p, "p")) continue;
            if (!info->title.empty()) info->title += L'\n';
            for (DOMNode* r = p->getFirstChild(); r != nullptr; r = r->getNextSibling()) {
                if (!is(r, "r")) continue;
                for (DOMNode* t = r->getFirstChild(); t != nullptr; t = t->getNextSibling())
                    if (is(t, "t")) info->title += text(t);
            }
        }
    }

    DOMNode* legend = child(chart, "legend");
    info->legend = legend != nullptr ? CHART_INFO::eLegendShown : CHART_INFO::eLegendNone;
    if (const char* at = valOf(child(legend, "legendPos"))) {
        if (std::strcmp(at, "b") == 0) info->legendPosition = CHART_INFO::eLegendBottom;
        else if (std::strcmp(at, "t") == 0) info->legendPosition = CHART_INFO::eLegendTop;
        else if (std::strcmp(at, "l") == 0) info->legendPosition = CHART_INFO::eLegendLeft;
    }

    DOMNode* kind = nullptr;
    DOMNode* plot = child(chart, "plotArea");
    for (DOMNode* c = plot != nullptr ? plot->getFirstChild() : nullptr; c != nullptr && kind == nullptr; c = c->getNextSibling()) {
        for (const Kind& k : kKinds) {
            if (is(c, k.element)) {
                info->type = k.type;
                info->scatter = is(c, "scatterChart") || is(c, "bubbleChart");
                info->radar = is(c, "radarChart");
                kind = c;
                break;
            }
        }
    }
    if (kind == nullptr) return info;

    if (DOMNode* grouping = child(kind, "grouping")) {
        const char* val = grouping->getAttributes()->findUtf8("val");
        if (val != nullptr && std::strcmp(val, "clustered") != 0) {
            if (info->type == 1) info->type = 2;
            else if (info->type == 3) info->type = 4;
        }
    }

    readDataLabels(child(kind, "dLbls"), *info);
    // The chart's style (2, the accents in turn, when it names none) and
    // how many series share its colours.
    const unsigned style = wholeVal(child(document->getDocumentElement(), "style"), 48, 2);
    std::size_t seriesCount = 0;
    for (DOMNode* c = kind->getFirstChild(); c != nullptr; c = c->getNextSibling()) seriesCount += is(c, "ser") ? 1 : 0;
    // Lines have markers unless the chart or every series turns them off.
    const bool lines = info->type == CHART_INFO::eLine && !falseVal(child(kind, "marker"));
    for (DOMNode* ser = kind->getFirstChild(); ser != nullptr; ser = ser->getNextSibling()) {
        if (!is(ser, "ser")) continue;
        CHART_SERIES series;
        DOMNode* val = child(ser, "val");
        if (val == nullptr) val = child(ser, "yVal");
        DOMNode* cache = dataOf(val, "numRef", "numCache", "numLit");
        if (cache == nullptr || !eachPoint(cache, [&](DOMNode* v) { series.values.push_back(number(v)); })) break;
        readDataLabels(child(ser, "dLbls"), *info);
        const bool pie = info->type == CHART_INFO::ePie || info->type == CHART_INFO::ePie3D;
        if (colour) {
            series.color = colour(child(ser, "spPr"), info->type == CHART_INFO::eLine);
            if (series.color < 0 && accent) series.color = styleColour(style, info->series.size(), seriesCount, accent);
            if (pie && info->series.empty()) readPointColours(ser, series.values.size(), colour, accent, style, *info);
        }
        if (info->series.empty()) {
            DOMNode* code = child(cache, "formatCode");
            if (code != nullptr) info->valueFormat = text(code);
        }
        if (lines) {
            const char* symbol = valOf(child(child(ser, "marker"), "symbol"));
            if (symbol == nullptr || std::strcmp(symbol, "none") != 0) info->markers = true;
        }
        if ((info->type == CHART_INFO::ePie || info->type == CHART_INFO::ePie3D) && info->series.empty())
            readExplosion(ser, series.values.size(), *info);

        if (info->categories.empty()) {
            DOMNode* cat = child(ser, "cat");
            if (cat == nullptr) cat = child(ser, "xVal");
            DOMNode* labels = dataOf(cat, "strRef", "strCache", "strLit");
            DOMNode* numbers = labels == nullptr ? dataOf(cat, "numRef", "numCache", "numLit") : nullptr;
            if (numbers != nullptr) {
                eachPoint(numbers, [&](DOMNode* v) { info->categories.push_back(numberLabel(v)); });
            } else {
                if (labels == nullptr) labels = dataOf(cat, "multiLvlStrRef", "multiLvlStrCache", "multiLvlStrLit");
                if (labels != nullptr && is(labels, "multiLvlStrCache")) labels = child(labels, "lvl");
                if (labels != nullptr) eachPoint(labels, [&](DOMNode* v) { info->categories.push_back(text(v)); });
            }
        }

        if (DOMNode* tx = child(ser, "tx")) {
            if (DOMNode* literal = child(tx, "v")) {
                series.name = text(literal);
            } else {
                DOMNode* v = child(child(child(child(tx, "strRef"), "strCache"), "pt"), "v");
                if (v == nullptr) break;
                series.name = text(v);
            }
        }
        info->series.push_back(std::move(series));
    }
    return info;
}

std::shared_ptr<CHART_INFO> CChart2007::fromString(const char* xml, std::size_t length) {
    if (xml == nullptr || length > 0x7FFFFFFF) return std::make_shared<CHART_INFO>();
    expatc::DOMDocument document;
    if (document.parseXML(xml, static_cast<int>(length), nullptr) != 0) return std::make_shared<CHART_INFO>();
    return FromXML(&document);
}

std::shared_ptr<CHART_INFO> CChart2007::fromString(const char* xml) {
    return fromString(xml, xml != nullptr ? std::strlen(xml) : 0);
}

std::shared_ptr<CHART_INFO> CChart2007::FromFile(const std::wstring& path) {
    const std::string data = FileSystem::readFile(path);
    return fromString(data.data(), data.size());
}
