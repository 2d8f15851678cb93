#include "Output/excel/ExcelHtmlWriter.h"

#include "Common/ConversionContext.h"
#include "Common/chart/Chart.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <optional>
#include <unordered_set>
#include <cwchar>
#include <cwctype>

#include "Common/ExceptionContainer.h"
#include "Common/FileSystem.h"
#include "Common/HTMLConvertor.h"
#include "Common/Logger.h"
#include "Common/WideString.h"
#include "Output/ChartTable.h"
#include "Output/FontFallback.h"
#include "Output/HtmlEscape.h"
#include "Output/ShapeSvg.h"
#include "Output/OutputFiles.h"
#include "Output/OutputNames.h"
#include "Output/PictureStore.h"
#include "Output/StylingHelper.h"
#include "Output/html/src/TextHtmlHelpers.h"
#include "TrDispatcher/OfficeParams.h"

using intermediate::common::IStyle;
using intermediate::common::IFontFace;
using intermediate::common::ITable;

void ExcelDocumentWriter::__convert() {
    __writeMeta(m_document.get());
    if (!common::errorPending()) __writeContent(m_document.get());
}

namespace {

// Cells read to find charts' labels among a sheet's own, and the values of
// a chart without labels looked for (beyond it its table is written).
const std::size_t kMaxCellsSearched = 1000000;
const std::size_t kMaxValuesSearched = 10000;

// A chart's labels (series names, categories) as the page shows text.
template <class F>
void forEachLabel(const CHART_INFO& chart, F f) {
    for (const CHART_SERIES& s : chart.series) f(output::OneLine(s.name, 4096));
    for (const std::wstring& c : chart.categories) f(output::OneLine(c, 4096));
}

// Which of the labels are texts of the sheet's cells: the cells are read
// until all are found, as far as kMaxCellsSearched goes.
std::unordered_set<std::wstring> labelsAmongCells(intermediate::common::ITable& table, std::unordered_set<std::wstring> labels) {
    std::unordered_set<std::wstring> found;
    labels.erase(std::wstring());
    std::vector<unsigned> columns;
    for (auto c = table.BeginColumn(); c != table.EndColumn(); ++c) columns.push_back((*c)->GetIndex());
    std::size_t read = 0;
    for (auto r = table.BeginRow(); r != table.EndRow() && !labels.empty() && read < kMaxCellsSearched; ++r)
        for (unsigned c : columns) {
            if (++read > kMaxCellsSearched || labels.empty()) break;
            const ::common::data::DataCell* cell = (*r)->GetCell(c);
            if (cell == nullptr) continue;
            const auto it = labels.find(output::OneLine(cell->GetValue(), 4096));
            if (it == labels.end()) continue;
            found.insert(*it);
            labels.erase(it);
        }
    return found;
}

bool hasLabels(const CHART_INFO& chart) {
    bool any = false;
    forEachLabel(chart, [&any](const std::wstring& label) { any = any || !label.empty(); });
    return any;
}

// A chart without labels is known by its values, as plain numbers show them.
template <class F>
void forEachValue(const CHART_INFO& chart, F f) {
    std::size_t count = 0;
    for (const CHART_SERIES& s : chart.series) count += s.values.size();
    if (count > kMaxValuesSearched || hasLabels(chart)) return;
    for (const CHART_SERIES& s : chart.series)
        for (float v : s.values) f(common::widenBytes(output::ChartValueText(v)));
}

// True when the chart's data are cells of the page: every label, or for a
// chart without labels every value. They are there for everyone to read,
// and a hidden copy would only say them twice.
bool dataOnPage(const CHART_INFO& chart, const std::unordered_set<std::wstring>& cells) {
    std::size_t seen = 0;
    bool all = true;
    auto check = [&](const std::wstring& text) {
        if (text.empty()) return;
        ++seen;
        all = all && cells.count(text) != 0;
    };
    forEachLabel(chart, check);
    forEachValue(chart, check);
    return all && seen > 0;
}

// A digit's width in ems for the faces sheets use most (their digits all
// share one width); other faces are taken as wide as Arial's.
double DigitWidth(const std::wstring& face) {
    std::wstring f;
    for (wchar_t c : face) f.push_back(static_cast<wchar_t>(std::towlower(c)));
    if (f == L"calibri" || f == L"carlito") return 0.507;
    if (f.find(L"times") == 0 || f == L"liberation serif") return 0.5;
    if (f.find(L"courier") == 0 || f == L"consolas" || f == L"liberation mono") return 0.6;
    return 0.556;
}

std::string hexColour(unsigned rgb) {
    char b[16];
    std::snprintf(b, sizeof b, "%.6X", rgb & 0xFFFFFFu);
    return b;
}

// A picture's text alternative is a caption, not a copy of a whole title.
const std::size_t kMaxAltText = 1024;

const char* const kBorderStyle[14] = {"none;", "solid;", "solid;", "dashed;", "dotted;", "solid;", "double;",
                                      "solid;", "dashed;", "dashed;", "dashed;", "dashed;", "dashed;", "dashed;"};
const char* const kBorderWidth[14] = {"1px;", "1px;", "2px;", "1px;", "1px;", "1px;", "2px;",
                                      "1px;", "2px;", "1px;", "2px;", "1px;", "2px;", "2px;"};

std::string dateText(const std::optional<std::tm>& t) {
    // A document without the date has none: no placeholder.
    if (!t) return std::string();
    char b[64];
    if (std::strftime(b, sizeof b, "%Y-%m-%d %H:%M:%S", &*t) == 0) return std::string();
    return b;
}

// A value the reader rendered from a number (General alignment puts those
// on the right).
bool looksNumeric(const std::wstring& v) {
    if (v.empty()) return false;
    bool digit = false;
    for (wchar_t c : v) {
        if (c >= L'0' && c <= L'9') digit = true;
        else if (std::wcschr(L"-+.,%$()/: E\u20ac\u00a3", c) == nullptr) return false;
    }
    return digit;
}

}  // namespace

ExcelHtmlWriter::ExcelHtmlWriter(std::unique_ptr<intermediate::common::IDocumentPackages> document,
                                 std::unique_ptr<INewFileEvent> newFileEvent, const std::wstring& outputFolder)
    : ExcelDocumentWriter(std::move(document), std::move(newFileEvent)), m_outputFolder(outputFolder) {
    const IFontFace* font = m_document ? m_document->GetDefaultFont() : nullptr;
    if (font != nullptr && font->GetHeight() > 0) m_fontHeight = font->GetHeight() & 0xFFFF;
    const char* prefix = COfficeParamsBase::getInstance().getPathPrefix();
    m_pathPrefix = prefix != nullptr ? prefix : "";
}

std::string ExcelHtmlWriter::StartDocumentText() {
    return "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\"\r\n"
           "\"http://www.w3.org/TR/html4/loose.dtd\">\r\n\n<html>\r\n\n";
}

std::string ExcelHtmlWriter::narrow(const std::wstring& asciiHtml) { return common::narrowBytes(asciiHtml); }

std::wstring ExcelHtmlWriter::ColumnName(unsigned index) {
    std::wstring name;
    unsigned long n = static_cast<unsigned long>(index) + 1;
    while (n > 0) {
        --n;
        name.insert(name.begin(), static_cast<wchar_t>(L'A' + n % 26));
        n /= 26;
    }
    return name;
}

bool ExcelHtmlWriter::SafeLink(const std::wstring& link, std::wstring& href) {
    if (output::ExternalLink(link, href)) return true;
    std::wstring lower;
    for (wchar_t c : link) lower.push_back(static_cast<wchar_t>(c >= L'A' && c <= L'Z' ? c - L'A' + L'a' : c));
    std::size_t start = 0;
    while (start < lower.size() && lower[start] <= L' ') ++start;
    lower.erase(0, start);
    // A place in the document: no scheme and no folder ("//host/x" is a
    // network path, "..\\x" a walk out of the output folder); the cell or
    // range after "!" may hold a colon. A reference to another sheet
    // becomes that sheet's page.
    const std::size_t bangAt = lower.find(L'!');
    const std::wstring target = lower.substr(0, bangAt);
    if (target.find_first_of(L":/\\") != std::wstring::npos) return false;
    if (bangAt == std::wstring::npos && target.find(L"..") != std::wstring::npos) return false;
    std::wstring place = link.substr(start);
    const std::size_t bang = place.find(L'!');
    if (bang != std::wstring::npos) place = place.substr(0, bang) + L".html";
    href = place;
    return !href.empty();
}

std::wstring ExcelHtmlWriter::SafeFileName(const std::wstring& text) { return output::OutputNames::SafeStem(text); }

std::wstring ExcelHtmlWriter::linkTarget(const std::wstring& link, bool* externalLink) const {
    if (externalLink != nullptr) *externalLink = false;
    std::wstring href;
    if (!SafeLink(link, href)) return std::wstring();
    // A place in the workbook ("Sheet 2!A1", "#'My sheet'!B3") opens the
    // page of that sheet; a sheet the workbook lacks gets no link at all.
    std::size_t start = 0;
    while (start < link.size() && link[start] <= L' ') ++start;
    const std::wstring place = link.substr(start);
    const std::size_t bang = place.rfind(L'!');
    const std::size_t colon = href.find(L':');
    const bool external = colon != std::wstring::npos && colon < href.find_first_of(L"/#!");
    if (!external && bang != std::wstring::npos) {
        std::wstring sheet = place.substr(place[0] == L'#' ? 1 : 0, bang - (place[0] == L'#' ? 1 : 0));
        if (sheet.size() >= 2 && sheet.front() == L'\'' && sheet.back() == L'\'') {
            sheet = sheet.substr(1, sheet.size() - 2);
            for (std::size_t q = sheet.find(L"''"); q != std::wstring::npos; q = sheet.find(L"''", q + 1)) sheet.erase(q, 1);
        }
        const std::map<std::wstring, std::wstring>::const_iterator page = m_sheetPages.find(sheet);
        return page != m_sheetPages.end() ? common::widenBytes(m_pathPrefix) + page->second : std::wstring();
    }
    if (external) {
        if (externalLink != nullptr) *externalLink = true;
        return href;
    }
    // Any other relative link must name a page this conversion writes.
    const std::wstring name = !href.empty() && href[0] == L'#' ? href.substr(1) : href;
    for (const auto& page : m_sheetPages)
        if (page.second == name) return common::widenBytes(m_pathPrefix) + name;
    return std::wstring();
}

void ExcelHtmlWriter::__writeMeta(const intermediate::common::IMeta* meta) {
    std::string out;
    out += "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">\n";
    out += "<meta http-equiv=\"X-UA-Compatible\" content=\"IE=8\">\n";
    out += "<meta name=\"ProgId\" content=\"Excel.Sheet\">\n";
    out += "<meta name=\"Generator\" content=\"" + output::EscapeAttribute(meta->GetGenerator()) + "\">\n";
    std::wstring title;
    for (intermediate::common::IMeta::PropertyIterator it = meta->begin(); it != meta->end(); ++it) {
        if (it->first.empty() || it->second.empty()) continue;
        out += "<meta name=\"" + output::EscapeAttribute(it->first) + "\" content=\"" + output::EscapeAttribute(it->second) + "\">\n";
        std::wstring upper = it->first;
        for (wchar_t& c : upper)
            if (c >= L'a' && c <= L'z') c = static_cast<wchar_t>(c - L'a' + L'A');
        if (upper == L"TITLE") title = it->second;
    }
    // The authors and dates the document holds; one it lacks gets no element.
    auto named = [&out](const char* name, const std::wstring& value) {
        if (!value.empty()) out += std::string("<meta name=\"") + name + "\" content=\"" + output::EscapeAttribute(value) + "\">\n";
    };
    named("Creator", meta->GetCreator());
    named("InitialCreator", meta->GetInitialCreator());
    named("CreationDate", common::widenBytes(dateText(meta->GetDocumentProperties().created)));
    named("ModifiedDate", common::widenBytes(dateText(meta->GetDocumentProperties().modified)));
    // A document without a title is called by its file's name.
    // Without a title, the file's name: it arrives as bytes, mostly UTF-8.
    if (common::TrimBlanks(title).empty() && m_options)
        title = output::TextOfBytes(common::narrowBytes(m_options->m_srcBaseName));
    m_title = title;
    // The language the document says it is in; none when it does not say.
    const std::optional<std::wstring>& language = meta->GetDocumentProperties().language;
    m_lang = language ? output::texthtml::LanguageTag(common::TrimBlanks(*language)) : std::string();
    m_meta = out;
}

std::wstring ExcelHtmlWriter::ProcessCellStyle(const IStyle* style, const IFontFace* font) {
    std::string css;
    const struct {
        intermediate::common::TypeBorderLine type;
        unsigned colour;
        const char* side;
    } borders[4] = {{style->GetTopBorderType(), style->GetTopBorderColor(), "top"},
                    {style->GetLeftBorderType(), style->GetLeftBorderColor(), "left"},
                    {style->GetRightBorderType(), style->GetRightBorderColor(), "right"},
                    {style->GetBottomBorderType(), style->GetBottomBorderColor(), "bottom"}};
    for (const auto& b : borders) {
        const unsigned t = static_cast<unsigned>(b.type);
        if (t == 0 || t >= 14) continue;
        css += std::string("border-") + b.side + "-style:" + kBorderStyle[t];
        css += std::string("border-") + b.side + "-width:" + kBorderWidth[t];
        css += std::string("border-") + b.side + "-color:#" + hexColour(b.colour) + ";";
    }
    switch (style->GetVAlignmentText()) {
        case 0: css += "vertical-align:top;"; break;
        case 1: css += "vertical-align:middle;"; break;
        case 2: css += "vertical-align:bottom;"; break;
        case 3: css += "vertical-align:text-top;"; break;
        default: css += "vertical-align:middle;"; break;  // distributed
    }
    // The style's own alignment; General is the value's (a class of the cell).
    switch (style->GetHAlignment()) {
        case 1: case 4: css += "text-align:left;"; break;
        case 2: case 6: css += "text-align:center;"; break;
        case 3: css += "text-align:right;"; break;
        case 5: case 7: css += "text-align:justify;"; break;
        default: break;
    }
    if (font != nullptr && font->GetColor() != 0xFFFFFFFFu) css += "color:#" + hexColour(font->GetColor()) + ";";
    // Wrapped text breaks between words, inside a word only when it must.
    if (style->IsWrapText()) css += "white-space:normal;overflow-wrap:break-word;";
    const unsigned back = style->GetBackColor();
    if (back != 0 && back != 0xFFFFFFFFu) css += "background-color:#" + hexColour(back) + ";";
    return common::widenBytes(css);
}

std::wstring ExcelHtmlWriter::ProcessFontDefinition(const IFontFace* font) {
    // A quoted string: no character of the name can end the declaration.
    std::wstring css = L"font-family:" + common::widenBytes(FontFamily(font->GetName()));
    css += L";font-size:" + std::to_wstring(font->GetHeight()) + L"pt;";
    // A weight CSS has no word for (0 where a file leaves it out) is the normal one.
    const unsigned weight = font->GetBoldWidth() >= 1 && font->GetBoldWidth() <= 1000 ? font->GetBoldWidth() : 400;
    css += L"font-weight:" + std::to_wstring(weight) + L";";
    css += std::wstring(L"font-style:") + ((font->GetStyleText() & 1) ? L"italic" : L"normal") + L";";
    css += std::wstring(L"text-decoration:") +
           (font->GetUnderLineStyle() != 0 ? L"underline" : (font->GetStyleText() & 2) ? L"line-through" : L"none") + L";";
    return css;
}

std::string ExcelHtmlWriter::FontFamily(const std::wstring& name) {
    if (name.empty()) return output::FontFallback(name);
    return output::CssString(name) + "," + output::FontFallback(name);
}

const std::string& ExcelHtmlWriter::cellClass(unsigned xf, unsigned align) {
    static const std::string kNone, kNumber = "n", kOther = "b", kBad[3] = {"cstlNone", "cstlNone n", "cstlNone b"};
    if (align > 2) align = 0;
    if (xf == 0xFFFFFFFFu) return align == 1 ? kNumber : align == 2 ? kOther : kNone;
    const std::size_t styles = m_document->GetStyleCount();
    if (xf >= styles) return kBad[align];
    const std::size_t key = static_cast<std::size_t>(xf) * 3 + align;
    if (m_classOf.size() < styles * 3) m_classOf.resize(styles * 3, -1);
    if (m_classOf[key] >= 0) return m_classNames[static_cast<std::size_t>(m_classOf[key])];
    const IStyle* style = m_document->GetStyleAt(xf);
    const IFontFace* font = style != nullptr ? m_document->GetFontFaceAt(style->GetIndexFont()) : nullptr;
    std::string declarations;
    if (style != nullptr) {
        std::wstring css = ProcessCellStyle(style, font);
        if (font != nullptr) css += ProcessFontDefinition(font);
        // General alignment: numbers right, logical values and errors centred.
        if (style->GetHAlignment() == 0 && align == 1) css += L"text-align:right;";
        if (style->GetHAlignment() == 0 && align == 2) css += L"text-align:center;";
        // Font names may hold anything: keep the rule ASCII and inert.
        std::string ascii;
        for (wchar_t c : css) ascii.push_back(c >= 32 && c < 127 ? static_cast<char>(c) : '?');
        // What every cell has already (the sheet's font, its foot) is not said again.
        std::size_t from = 0;
        while (from < ascii.size()) {
            std::size_t to = ascii.find(';', from);
            to = to == std::string::npos ? ascii.size() : to + 1;
            const std::string one = ascii.substr(from, to - from);
            if (m_baseDeclarations.find("|" + one + "|") == std::string::npos) declarations += one;
            from = to;
        }
    } else {
        declarations = align == 1 ? "text-align:right;" : align == 2 ? "text-align:center;" : "";
    }
    // Styles that look the same share one class, named by its order on the page.
    std::string name;
    if (!declarations.empty()) {
        const std::map<std::string, std::string>::const_iterator known = m_classByRule.find(declarations);
        if (known != m_classByRule.end()) {
            name = known->second;
        } else {
            name = "s" + std::to_string(m_classByRule.size());
            m_classByRule.emplace(declarations, name);
            m_rules[name] = declarations;
        }
    }
    const bool overflow = m_options && m_options->m_spreadsheetCellOverflow;
    if (!name.empty() && overflow && style != nullptr && style->GetBackColor() != 0 && style->GetBackColor() != 0xFFFFFFFFu)
        m_rules[name + " div"] = "background-color:#" + hexColour(style->GetBackColor());
    m_classOf[key] = static_cast<int>(m_classNames.size());
    m_classNames.push_back(name);
    return m_classNames.back();
}

void ExcelHtmlWriter::writeStyles() {
    std::string css;
    const char* const fixed[4][2] = {
        {"cstlNone", "border-top-style:solid;border-top-width:1px;border-left-style:solid;border-left-width:1px;border-right-style:solid;border-right-width:1px;border-bottom-style:solid;border-bottom-width:1px;"},
        {"cstlNone1", "border-top-style:solid;border-top-width:thin;border-left-style:solid;border-left-width:thin;border-right-style:solid;border-right-width:thin;border-bottom-style:none;"},
        {"cstlNone2", "border-top-style:solid;border-top-width:thin;border-left-style:none;border-right-style:solid;border-right-width:thin;border-bottom-style:none;"},
        {"cstlNone3", "border-top-style:solid;border-top-width:thin;border-left-style:none;border-right-style:solid;border-right-width:thin;border-bottom-style:solid;border-bottom-width:thin;"}};
    for (const auto& f : fixed)
        css += std::string(".") + f[0] + "{\nfont-size:" + std::to_string(m_fontHeight) + "px;border-color:white;" + f[1] + "\n}\n";
    css += ".vertical_text{ width: 1px; word-wrap: break-word; }\n";
    css += ".vertical_text_right{ direction: rtl; }\n";
    // The grid as the spreadsheet draws it: columns and rows at their own
    // sizes, text on one line, running over empty neighbours (the cell
    // spans them) and cut at the next filled one.
    css += "table.TSRO_WORKSHEET_TABLE { border-collapse: collapse; table-layout: fixed; }\n";
    const IFontFace* font = m_document ? m_document->GetDefaultFont() : nullptr;
    css += "table.TSRO_WORKSHEET_TABLE td { white-space: nowrap; overflow: hidden; padding: 0 2px; vertical-align: bottom; color: #000000; "
           "font-family: " + FontFamily(font != nullptr ? font->GetName() : std::wstring()) + "; font-size: " + std::to_string(m_fontHeight) + "pt; "
           "font-weight: 400; font-style: normal; text-decoration: none; }\n";
    if (m_rowHeight >= 0) css += "table.TSRO_WORKSHEET_TABLE tr { height: " + std::to_string(m_rowHeight) + "px; }\n";
    if (!m_defaultRule.empty()) css += "table.TSRO_WORKSHEET_TABLE td:not([class]){ " + m_defaultRule + " }\n";
    css += "table.TSRO_WORKSHEET_TABLE td.n { text-align: right; }\n";
    css += "table.TSRO_WORKSHEET_TABLE td.b { text-align: center; }\n";
    css += "table.TSRO_WORKSHEET_TABLE td div.fix { overflow: hidden; }\n";
    css += "table.TSRO_WORKSHEET_TABLE td span.fl { float: left; white-space: pre; }\n";
    css += "table.GRIDLINES td { border: solid 1px #DADCDD; }\n";
    css += "table.TSRO_WORKSHEET_TABLE tr.x, table.TSRO_WORKSHEET_TABLE td.x { display: none; }\n";
    css += "p.cut { font: 13px sans-serif; color: #333333; background-color: #FFF8DC; padding: 4px 8px; margin: 8px 0; }\n";
    css += "div.TSRO_WORKSHEET img { z-index: 2 }\n";
    css += output::HiddenTableCss();
    css += "td.HEADING { background-color: #EEEEEE; color: #444444; text-align: center; font-size: 11px; }\n";
    std::string tail;
    if (m_options && m_options->m_spreadsheetCellOverflow)
        tail = "table.TSRO_WORKSHEET_TABLE { table-layout: fixed; position: relative; }\n";
    // A style sheet has the size limit of a page: whole rules up to it.
    const std::size_t limit = common::ConversionContext::current().pageSizeLimit();
    for (const auto& rule : m_rules) {
        const std::string text = "table.TSRO_WORKSHEET_TABLE td." + rule.first + "{ " + rule.second + " }\n";
        if (css.size() + text.size() + tail.size() > limit) break;
        css += text;
    }
    // Fonts of runs of rich text, in cells and text boxes.
    for (const auto& rule : m_fontRules) {
        const std::string text = "div.TSRO_WORKSHEET span." + rule.first + "{ " + rule.second + " }\n";
        if (css.size() + text.size() + tail.size() > limit) break;
        css += text;
    }
    css += tail;
    // Only this sheet's rules: each sheet has its own style sheet.
    m_styleText = css;
}

// ---------------------------------------------------------------- geometry

double ExcelHtmlWriter::Geometry::column(unsigned c) const {
    const std::map<unsigned, double>::const_iterator it = columnWidth.find(c);
    return it != columnWidth.end() ? it->second : defaultColumn;
}

double ExcelHtmlWriter::Geometry::row(unsigned r) const {
    const std::map<unsigned, double>::const_iterator it = rowHeight.find(r);
    return it != rowHeight.end() ? it->second : defaultRow;
}

double ExcelHtmlWriter::Geometry::columns(unsigned a, unsigned b) const {
    if (b <= a) return 0;
    double sum = static_cast<double>(b - a) * defaultColumn;
    for (std::map<unsigned, double>::const_iterator it = columnWidth.lower_bound(a); it != columnWidth.end() && it->first < b; ++it)
        sum += it->second - defaultColumn;
    return sum;
}

double ExcelHtmlWriter::Geometry::rows(unsigned a, unsigned b) const {
    if (b <= a) return 0;
    double sum = static_cast<double>(b - a) * defaultRow;
    for (std::map<unsigned, double>::const_iterator it = rowHeight.lower_bound(a); it != rowHeight.end() && it->first < b; ++it)
        sum += it->second - defaultRow;
    return sum;
}

ExcelHtmlWriter::Box ExcelHtmlWriter::place(const ::common::IDrawObject* o) const {
    const unsigned c1 = o->GetLeft(), r1 = o->GetTop(), c2 = o->GetRight(), r2 = o->GetBottom();
    const double dx1 = std::floor(m_geometry.column(c1) * o->GetLeftDx());
    const double dy1 = std::floor(m_geometry.row(r1) * o->GetTopDy());
    Box b;
    b.x = static_cast<long>(m_geometry.columns(0, c1) + dx1);
    b.y = static_cast<long>(m_geometry.rows(0, r1) + dy1);
    b.w = static_cast<long>(m_geometry.columns(c1, c2) - dx1 + std::floor(m_geometry.column(c2) * o->GetRightDx()));
    b.h = static_cast<long>(m_geometry.rows(r1, r2) - dy1 + std::floor(m_geometry.row(r2) * o->GetBottomDy()));
    if (b.w < 1) b.w = 1;
    if (b.h < 1) b.h = 1;
    return b;
}

// ---------------------------------------------------------------- sheets

void ExcelHtmlWriter::__writeContent(intermediate::common::IExcelDocumentContent* content) {
    m_names.reset(new output::OutputNames(m_options ? m_options->m_srcBaseName : std::wstring(L"sheet")));
    m_pictures.reset(new output::PictureStore(m_options ? m_options->m_outputFolder : m_outputFolder));
    m_drawnCharts.clear();
    // Links to a place in another sheet go to that sheet's page.
    m_sheetPages.clear();
    unsigned k = 1;
    for (intermediate::common::ISpreadsheet::TableIterator it = content->BeginTable(); it != content->EndTable(); ++it, ++k)
        m_sheetPages.emplace((*it)->GetName(), m_names->name(output::OutputNames::eSheetPage, k));
    // A workbook of empty sheets shows them all, each an empty grid.
    m_showEmptySheets = true;
    for (intermediate::common::ISpreadsheet::TableIterator it = content->BeginTable(); it != content->EndTable(); ++it)
        if (!IsEmptySheet(*it)) m_showEmptySheets = false;
    k = 1;
    for (intermediate::common::ISpreadsheet::TableIterator it = content->BeginTable(); it != content->EndTable(); ++it, ++k) {
        writeSheet(*it, k);
        if (common::errorPending()) return;
    }
    const std::wstring output = m_options ? m_options->m_outputFile : std::wstring();
    CStylingHelper::Fields fields;
    fields.emplace_back("%%_TSRO_TITLE_%%", output::EscapeAttribute(m_title));
    fields.emplace_back("%%_TSRO_HTML_LANG_%%", m_lang.empty() ? std::string() : " lang=\"" + m_lang + "\"");
    const unsigned long long written = CStylingHelper::SaveMasterSlide(
        L"excel_master_slide.html", output, L"<!-- %%_PUT_SLIDE_LIST_HERE%% -->", common::widenBytes(m_optionList),
        common::ConversionContext::current().pageSizeLimit(), fields);
    if (common::errorPending() || !output::CountOutput(common::narrowBytes(output), written)) return;
    if (FileSystem::fileExists(output)) __onNewFile(output);
}

void ExcelHtmlWriter::writeSheet(ITable* table, unsigned k) {
    const std::wstring folder = m_options ? m_options->m_outputFolder : m_outputFolder;
    const std::wstring pageName = m_names->name(output::OutputNames::eSheetPage, k);
    const std::wstring styleName = m_names->name(output::OutputNames::eSheetStyle, k);
    std::string path = common::narrowBytes(folder + pageName);
    // A page takes no more than the conversion may still write.
    const std::uint32_t pageLimit = common::ConversionContext::current().pageSizeLimit();
    output::HtmlDocument doc(output::OutputRoom(pageLimit));
    if (!doc.open(path)) {
        TSRO_LOG_ERROR("Can't open %s: %s", path.c_str(), std::strerror(errno));
        output::RaiseWriteError(path);
        return;
    }
    // Rules are collected per sheet, for that sheet's style sheet.
    m_classOf.clear();
    m_classNames.clear();
    m_classByRule.clear();
    m_rules.clear();
    m_fontRules.clear();
    // The geometry every position on the page is measured with.
    m_geometry = Geometry();
    // Widths count the default font's digits, as the spreadsheet measures
    // them, in whole pixels.
    const IFontFace* defaultFont = m_document ? m_document->GetDefaultFont() : nullptr;
    const double digit = std::max(1.0, std::round(m_fontHeight * 96.0 / 72.0 *
                                                  DigitWidth(defaultFont != nullptr ? defaultFont->GetName() : std::wstring())));
    // A column's own width carries its padding already; the default one is
    // in characters, with padding added and rounded up to 8 pixels.
    auto columnPixels = [digit](double width) {
        if (!(width > 0)) return 0.0;
        return std::floor((256.0 * std::min(width, 255.0) + std::floor(128.0 / digit)) / 256.0 * digit);
    };
    m_geometry.defaultColumn = std::ceil((std::max(0.0, std::min(table->GetDefColumnWidth(), 255.0)) * digit + 5.0) / 8.0) * 8.0;
    m_geometry.defaultRow = table->GetDefRowHeight();
    // Hidden rows and columns take no room: objects over them move up and left.
    for (ITable::ColumnIterator c = table->BeginColumn(); c != table->EndColumn(); ++c)
        m_geometry.columnWidth[(*c)->GetIndex()] = (*c)->IsHidden() ? 0
                                                   // the readers give a column without a width of its own the default
                                                   : (*c)->GetWidth() == table->GetDefColumnWidth() ? m_geometry.defaultColumn
                                                   : columnPixels((*c)->GetWidth());
    std::map<long, unsigned> heights;
    for (ITable::RowIterator r = table->BeginRow(); r != table->EndRow(); ++r) {
        const double height = (*r)->IsHidden() ? 0 : std::floor((*r)->GetHeight());
        m_geometry.rowHeight.emplace_hint(m_geometry.rowHeight.end(), (*r)->GetIndex(), height);
        if (!(*r)->IsHidden() && height >= 0 && height < 1e6) ++heights[static_cast<long>(height)];
    }
    // The height most rows have is said once, in the style sheet.
    m_rowHeight = -1;
    unsigned most = 0;
    for (const auto& h : heights)
        if (h.second > most) {
            most = h.second;
            m_rowHeight = h.first;
        }
    // What every cell of the sheet has already: a style says only what it
    // changes (a white fill is the page's own).
    {
        const IFontFace* font = m_document->GetDefaultFont();
        m_baseDeclarations = "|vertical-align:bottom;|color:#000000;|font-family:" +
                             FontFamily(font != nullptr ? font->GetName() : std::wstring()) + ";|font-size:" + std::to_string(m_fontHeight) +
                             "pt;|font-weight:400;|font-style:normal;|text-decoration:none;|background-color:#FFFFFF;|";
    }

    std::string start = StartDocumentText();
    if (!m_lang.empty()) start.replace(start.find("<html>"), 6, "<html lang=\"" + m_lang + "\">");
    doc << start << "<head>\r\n" << m_meta << "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n";
    // A title shows its text as it is: references, never markup.
    doc << "<title>" << output::EscapeAttribute(PageTitle(m_title, table->GetName())) << "</title>\n";
    // An empty sheet that is not shown gets no style sheet: its page links none.
    const bool empty = IsEmptySheet(table);
    const bool shown = !empty || m_showEmptySheets;
    if (shown) doc << "<link href=\"" << output::EscapeAttribute(m_pathPrefix + narrow(styleName)) << "\" rel=\"stylesheet\" type=\"text/css\">\n";
    doc << "</head>\r\n";
    writeBody(doc, table, k);
    doc << EndDocumentText();
    const unsigned long long written = doc.written();
    if (!doc.close()) {
        output::RaiseWriteError(path);
        return;
    }
    if (!output::CountOutput(path, written)) return;

    if (!shown) return;
    __onNewFile(common::widenBytes(path));
    writeStyles();
    const std::string cssPath = common::narrowBytes(folder + styleName);
    // A style sheet obeys the page limit too: it ends after its last whole rule.
    std::size_t cssSize = m_styleText.size();
    if (cssSize > pageLimit) {
        const std::size_t end = m_styleText.rfind('\n', pageLimit - 1);
        cssSize = end == std::string::npos ? 0 : end + 1;
    }
    if (!output::WriteOutputFile(cssPath, m_styleText.data(), cssSize)) return;
    __onNewFile(common::widenBytes(cssPath));
    // A tab shows no more of a name than a sheet name may hold, and the
    // entry page keeps to the size limit of a page.
    // A hidden sheet is listed but gets no tab; links may still open its page.
    const std::string option = "<option value=\"" + output::EscapeAttribute(m_pathPrefix + narrow(pageName)) + "\"" +
                               (table->IsHidden() ? " hidden" : "") + ">" +
                               output::EscapeText(table->GetName().substr(0, kTabNameLength)) + "</option>\n";
    if (m_optionList.size() + option.size() + kEntryTemplateRoom <= pageLimit) m_optionList += option;
}

void ExcelHtmlWriter::writeBody(output::HtmlDocument& doc, ITable* table, unsigned k) {
    doc << "<body>\n<div class=\"TSRO_WORKSHEET\" style=\"position: relative;\">\r\n";
    writeObjects(doc, table, k);
    if (table->GetColumnCount() > 0 || table->GetRowCount() > 0) writeTable(doc, table);
    else if (m_showEmptySheets && IsEmptySheet(table)) writeEmptyGrid(doc, table);
    doc << "</div>\r\n\n</body>\n";
}

void ExcelHtmlWriter::writeObjects(output::HtmlDocument& doc, ITable* table, unsigned k) {
    unsigned index = 0;
    for (ITable::ImageIterator it = table->BeginImage(); it != table->EndImage(); ++it, ++index) {
        ::common::IImage* image = *it;
        // Each distinct picture is written once; every anchor refers to it.
        const unsigned before = m_pictures->filesWritten();
        const std::wstring name = m_pictures->place(*image, [this, k, index](const wchar_t* extension) {
            return m_names->name(output::OutputNames::eSheetPicture, k, index, extension);
        });
        if (common::errorPending()) return;
        if (name.empty()) continue;
        if (m_pictures->filesWritten() != before) __onNewFile(GetImageFilename(name));
        const Box b = place(image);
        doc << "<img style=\"position:absolute; top:" << std::to_string(b.y) << "px; left:" << std::to_string(b.x)
            << "px; height:" << std::to_string(b.h) << "px;\" src=\"" << output::EscapeAttribute(m_pathPrefix + narrow(name)) << "\" alt=\""
            << output::EscapeAttribute(output::OneLine(image->GetDescription(), kMaxAltText)) << "\">\n";
    }
    index = 0;
    std::map<std::wstring, std::string> dataTables;  // picture -> id of its data table
    // The charts' labels found among the page's cells, looked for once.
    std::unordered_set<std::wstring> labels;
    for (ITable::ChartIterator it = table->BeginChart(); it != table->EndChart(); ++it)
        if (*it) {
            forEachLabel(**it, [&labels](const std::wstring& label) { labels.insert(label); });
            forEachValue(**it, [&labels](const std::wstring& value) { labels.insert(value); });
        }
    const std::unordered_set<std::wstring> pageLabels = labelsAmongCells(*table, std::move(labels));
    for (ITable::ChartIterator it = table->BeginChart(); it != table->EndChart(); ++it, ++index) {
        const std::shared_ptr<CHART_INFO>& chart = *it;
        if (!chart) continue;
        long x, y;
        if (chart->absolutePosition) {
            x = chart->left;
            y = chart->top;
        } else {
            x = static_cast<long>(m_geometry.columns(0, chart->col1) + std::floor(m_geometry.column(chart->col1) * chart->dx1));
            y = static_cast<long>(m_geometry.rows(0, chart->row1) + std::floor(m_geometry.row(chart->row1) * chart->dy1));
        }
        if (chart->width < 1 || chart->height < 1) {
            // No size of its own: the anchor's cells give it.
            const double w = m_geometry.columns(chart->col1, chart->col2) - std::floor(m_geometry.column(chart->col1) * chart->dx1) +
                             std::floor(m_geometry.column(chart->col2) * chart->dx2);
            const double h = m_geometry.rows(chart->row1, chart->row2) - std::floor(m_geometry.row(chart->row1) * chart->dy1) +
                             std::floor(m_geometry.row(chart->row2) * chart->dy2);
            auto clamp = [](double v) { return static_cast<std::int16_t>(std::max(0.0, std::min(v, 32767.0))); };
            if (chart->width < 1) chart->width = clamp(w);
            if (chart->height < 1) chart->height = clamp(h);
        }
        const std::wstring name = chartPicture(chart, m_names->name(output::OutputNames::eSheetChart, k, index));
        if (common::errorPending()) return;
        if (name.empty()) continue;
        // Its data, for those who cannot see the picture, once per picture on
        // a page, unless the page's own cells already hold it.
        const bool hidden = !dataOnPage(*chart, pageLabels);
        const auto described = dataTables.emplace(name, "tsro-chart-" + std::to_string(index));
        doc << "<img style=\"position: absolute; top:" << std::to_string(y) << "px; left:" << std::to_string(x)
            << "px; height:" << std::to_string(chart->height) << "px;\" src=\"" << output::EscapeAttribute(m_pathPrefix + narrow(name)) << "\" alt=\""
            << output::EscapeAttribute(ChartAltText(*chart).substr(0, kMaxAltText)) << "\"";
        if (hidden) doc << " aria-describedby=\"" << described.first->second << "\"";
        doc << ">\n";
        if (hidden && described.second) doc << output::ChartDataTable(*chart, described.first->second);
    }
    auto textObjects = [&](ITable::TextObjectIterator begin, ITable::TextObjectIterator end, int kind) {
        for (ITable::TextObjectIterator it = begin; it != end; ++it) {
            const Box b = place(*it);
            const std::string text = output::EscapeText((*it)->GetText());
            const std::string geometry = "top:" + std::to_string(b.y) + "px; left:" + std::to_string(b.x) +
                                         "px; height:" + std::to_string(b.h) + "px; width:" + std::to_string(b.w) + "px;";
            if (kind == 0) doc << "<button style=\"position:absolute; " << geometry << "\" type=\"button\">" << text << "</button>\n";
            else if (kind == 1) doc << "<div style=\"position:absolute; " << geometry << "\">\n<input type=\"checkbox\">" << text << "\n</div>\n";
            else doc << "<fieldset style=\"position:absolute; " << geometry << "\" >\n<legend>" << text << "</legend>\n</fieldset>\n";
        }
    };
    textObjects(table->BeginButton(), table->EndButton(), 0);
    textObjects(table->BeginCheckBox(), table->EndCheckBox(), 1);
    textObjects(table->BeginGroupBox(), table->EndGroupBox(), 2);
    auto listObjects = [&](ITable::ContentObjectIterator begin, ITable::ContentObjectIterator end, bool combo) {
        for (ITable::ContentObjectIterator it = begin; it != end; ++it) {
            const ::common::ITableContentDrawObject* o = *it;
            const Box b = place(o);
            if (combo) {
                doc << "<select style=\"position:absolute; top:" << std::to_string(b.y) << "px; left:" << std::to_string(b.x)
                    << "px; width:" << std::to_string(b.w) << "px;\">\n";
            } else {
                doc << "<select size=\"2\"" << (o->GetSelType() == 0 ? "" : " multiple=\"true\"") << " style=\"position:absolute; top:"
                    << std::to_string(b.y) << "px; left:" << std::to_string(b.x) << "px; height:" << std::to_string(b.h)
                    << "px; width:" << std::to_string(b.w) << "px;\">\n";
            }
            const unsigned count = std::min(o->GetSize(), 1000u);
            // Options the page has no room for are not looked up.
            for (unsigned i = 0; i < count && !doc.full(); ++i) {
                std::wstring text;
                ++m_work.options;
                ITable::RowIterator row = table->GetRowIterAt(o->GetSourceRowStart() + i);
                if (row != table->EndRow()) text = (*row)->getCellValue(o->GetSourceCol());
                doc << (i + 1 == o->GetSingleSelected() ? "<option selected=\"selected\">" : "<option>")
                    << (text.empty() ? std::string() : output::EscapeText(text)) << "</option>\n";
            }
            if (count == 0) doc << "<option></option>\n";
            doc << "</select>\n";
        }
    };
    listObjects(table->BeginComboBox(), table->EndComboBox(), true);
    listObjects(table->BeginListBox(), table->EndListBox(), false);
    output::svg::Defs defs;
    for (ITable::TextBoxIterator it = table->BeginTextBox(); it != table->EndTextBox(); ++it) {
        const ::common::ITextBox* tb = *it;
        // Where its anchor says, offsets into the cells included.
        const unsigned c1 = tb->GetRowLeft(), r1 = tb->GetColTop(), c2 = std::max(tb->GetRowRight(), c1), r2 = std::max(tb->GetColBottom(), r1);
        const double dx1 = std::floor(m_geometry.column(c1) * tb->GetRowLeftDx()), dy1 = std::floor(m_geometry.row(r1) * tb->GetColTopDy());
        const bool offsets = tb->GetRowRightDx() > 0 || tb->GetColBottomDy() > 0;
        const long x = static_cast<long>(m_geometry.columns(0, c1) + dx1);
        const long y = static_cast<long>(m_geometry.rows(0, r1) + dy1);
        // Without offsets the box takes its last cells whole.
        const long w = std::max(1L, static_cast<long>(offsets ? m_geometry.columns(c1, c2) - dx1 + std::floor(m_geometry.column(c2) * tb->GetRowRightDx())
                                                              : m_geometry.columns(c1, c2 + 1) - dx1));
        const long h = std::max(1L, static_cast<long>(offsets ? m_geometry.rows(r1, r2) - dy1 + std::floor(m_geometry.row(r2) * tb->GetColBottomDy())
                                                              : m_geometry.rows(r1, r2 + 1) - dy1));
        // The box's text in its runs' fonts, its lines kept.
        std::vector<std::pair<unsigned, unsigned>> runs;
        for (unsigned i = 0; i < tb->GetFormatCount() && i < 0x10000u; ++i) {
            const ::common::TextBoxRun run = (*tb)[i];
            if (runs.empty() || run.firstChar > runs.back().first) runs.emplace_back(run.firstChar, run.fontIndex);
        }
        const std::string html = runsHtml(tb->GetText(), runs, 2);
        const ::common::drawing::ShapeLook* look = tb->GetLook();
        // A plain box grows with its text, as the sheet's own box does; its
        // frame and fill as the sheet says.
        if (look != nullptr && look->isPlainBox() && !html.empty()) {
            std::string css = "white-space:normal;";
            css += look->fill.kind == ::common::drawing::Fill::eSolid ? "background-color:" + output::svg::Rgba(look->fill.color, look->fill.alpha) + ";"
                                                                       : std::string("background-color:transparent;");
            css += look->line.visible ? "border:" + output::svg::Num(std::max(1.0, std::min(20.0, look->line.width * 96 / 72))) + "px solid " +
                                            output::svg::Hex(look->line.color) + ";"
                                      : std::string("border:none;");
            doc << "<div style=\"position:absolute; z-index: 10; top:" << std::to_string(y) << "px; left:" << std::to_string(x)
                << "px\"><table cellpadding=\"0\" cellspacing=\"0\"><tr><td height=\"" << std::to_string(h) << "\" width=\""
                << std::to_string(w) << "\" style=\"" << css << "\">" << html << "</td></tr></table></div>\n";
            continue;
        }
        if (look != nullptr) {
            // Drawn as the sheet says, its text over it in its text area.
            output::svg::Frame frame;
            frame.left = x, frame.top = y, frame.width = w, frame.height = h;
            frame.zIndex = 10;
            const output::svg::Drawing d = output::svg::DrawShape(*look, frame, 96.0 / 72.0, defs, nullptr);
            doc << d.html;
            if (!html.empty())
                doc << "<div class=\"tsro-shape-text\" style=\"position:absolute;z-index:10;left:" << output::svg::Num(d.textLeft)
                    << "px;top:" << output::svg::Num(d.textTop) << "px;width:" << output::svg::Num(d.textWidth) << "px;height:"
                    << output::svg::Num(d.textHeight) << "px;padding:2px 4px;box-sizing:border-box;white-space:normal\">"
                    << html << "</div>\n";
            continue;
        }
        doc << "<div style=\"position:absolute; z-index: 10; background-color: white; top:" << std::to_string(y) << "px; left:"
            << std::to_string(x) << "px\"><table border=\"1\" cellpadding=\"0\" cellspacing=\"0\"><tr><td height=\""
            << std::to_string(h) << "\" width=\"" << std::to_string(w) << "\" style=\"white-space:normal; background-color:White\">"
            << html << "</td></tr></table></div>\n";
    }
}

bool ExcelHtmlWriter::IsEmptySheet(ITable* table) {
    return table->GetColumnCount() == 0 && table->GetRowCount() == 0 && table->GetChartsCount() == 0 && table->GetImagesCount() == 0;
}

void ExcelHtmlWriter::writeEmptyGrid(output::HtmlDocument& doc, ITable* table) {
    // The cells a spreadsheet opens an empty sheet with, at their default sizes.
    const unsigned columns = 10, rows = 30;
    const long width = static_cast<long>(m_geometry.defaultColumn) * columns;
    doc << "<table style=\"width:" << std::to_string(width) << "px\" class=\"TSRO_WORKSHEET_TABLE"
        << (table->GetGridLines() ? " GRIDLINES" : "") << "\">\n";
    for (unsigned c = 0; c < columns; ++c) doc << "<col width=\"" << std::to_string(static_cast<long>(m_geometry.defaultColumn)) << "\">\n";
    std::string row = "<tr style=\"height:" + std::to_string(static_cast<long>(m_geometry.defaultRow)) + "px\">";
    for (unsigned c = 0; c < columns; ++c) row += "<td>&nbsp;</td>";
    row += "</tr>\n";
    for (unsigned r = 0; r < rows; ++r) doc << row;
    doc << "</table>\n";
}

std::wstring ExcelHtmlWriter::PageTitle(const std::wstring& workbook, const std::wstring& sheet) {
    const std::wstring name = common::TrimBlanks(sheet);
    if (name.empty()) return workbook;
    if (common::TrimBlanks(workbook).empty()) return name;
    return workbook + L" - " + name;
}

std::wstring ExcelHtmlWriter::ChartAltText(const CHART_INFO& chart) {
    static const wchar_t* const kKinds[] = {L"chart", L"bar chart", L"stacked bar chart", L"3-D bar chart", L"stacked 3-D bar chart",
                                            L"area chart", L"3-D area chart", L"line chart", L"3-D line chart", L"pie chart",
                                            L"3-D pie chart"};
    std::wstring kind = chart.type < sizeof kKinds / sizeof kKinds[0] ? kKinds[chart.type] : kKinds[0];
    const std::wstring title = common::TrimBlanks(chart.title);
    if (!title.empty()) return title + L" (" + kind + L")";
    if (kind[0] >= L'a' && kind[0] <= L'z') kind[0] = static_cast<wchar_t>(kind[0] - L'a' + L'A');
    return kind;
}

std::wstring ExcelHtmlWriter::chartPicture(const std::shared_ptr<CHART_INFO>& chart, const std::wstring& name) {
    // A chart drawn before at the same size is not drawn again.
    const std::uint64_t key = CChartDrawer::Fingerprint(*chart);
    for (const DrawnChart& drawn : m_drawnCharts[key])
        if (CChartDrawer::SameDrawing(*drawn.chart, *chart)) return drawn.name;
    const std::wstring file = GetImageFilename(name);
    std::wstring result;
    if (CChartDrawer::Draw(file, chart)) {
        if (!output::CountOutputFile(common::narrowBytes(file))) return std::wstring();
        __onNewFile(file);
        result = name;
    }
    m_drawnCharts[key].push_back(DrawnChart{chart, result});
    return result;
}

namespace {

// The width a line of text takes at a font of the given points, in pixels:
// an estimate on the generous side, so that spilled text is not cut short.
double textWidth(const std::wstring& text, unsigned points, bool bold) {
    double ems = 0;
    for (wchar_t ch : text) {
        const unsigned long u = static_cast<std::uint32_t>(ch);
        const bool wide = u >= 0x1100 && (u <= 0x115F || (u >= 0x2E80 && u <= 0xA4CF) || (u >= 0xAC00 && u <= 0xD7A3) ||
                                          (u >= 0xF900 && u <= 0xFAFF) || (u >= 0xFE30 && u <= 0xFE4F) ||
                                          (u >= 0xFF00 && u <= 0xFF60) || (u >= 0xFFE0 && u <= 0xFFE6) || u >= 0x20000);
        if (wide) ems += 1.0;
        else if (std::wcschr(L" .,:;'!|ijlIft()[]", ch) != nullptr && ch != 0) ems += 0.32;
        else if ((ch >= L'A' && ch <= L'Z') || ch == L'm' || ch == L'w') ems += 0.72;
        else ems += 0.56;
    }
    return ems * points * 96.0 / 72.0 * (bold ? 1.1 : 1.0);
}

// A count as the reader reads it: 3,391.
std::string grouped(unsigned n) {
    std::string digits = std::to_string(n), out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

// Text may run from one cell over the next when one cell spanning both
// looks the same: the same fill, tops and feet, and no sides between them.
bool spannable(const IStyle* a, const IStyle* b) {
    auto fill = [](const IStyle* s) {
        const unsigned back = s != nullptr ? s->GetBackColor() : 0;
        return back == 0 || back == 0xFFFFFFFFu ? 0xFFFFFFu : back & 0xFFFFFFu;
    };
    auto sides = [](const IStyle* s) { return s == nullptr || (s->GetLeftBorderType() == 0 && s->GetRightBorderType() == 0); };
    auto line = [](const IStyle* s, bool top) -> std::pair<unsigned, unsigned> {
        if (s == nullptr) return {0, 0};
        const unsigned type = top ? s->GetTopBorderType() : s->GetBottomBorderType();
        return {type, type == 0 ? 0 : (top ? s->GetTopBorderColor() : s->GetBottomBorderColor())};
    };
    return fill(a) == fill(b) && sides(a) && sides(b) && line(a, true) == line(b, true) && line(a, false) == line(b, false);
}

// A cell that shows nothing, found without fetching a shared text.
bool blankCell(const common::data::DataCell* cell) {
    return cell == nullptr || (cell->GetValueKind() == common::data::DataCell::eText && cell->IsStoredValue() && cell->getCValue()[0] == 0);
}

}  // namespace

std::string ExcelHtmlWriter::fontClass(unsigned font) {
    const IFontFace* face = m_document->GetFontFaceAt(font);
    if (face == nullptr) return std::string();
    const std::string name = "f" + std::to_string(font);
    if (m_fontRules.find(name) == m_fontRules.end()) {
        std::wstring css = ProcessFontDefinition(face);
        if (face->GetColor() != 0xFFFFFFFFu) css += L"color:#" + common::widenBytes(hexColour(face->GetColor())) + L";";
        if (face->GetSubScriptStatus() == intermediate::common::eScriptSuper) css += L"vertical-align:super;font-size:smaller;";
        else if (face->GetSubScriptStatus() == intermediate::common::eScriptSub) css += L"vertical-align:sub;font-size:smaller;";
        std::string ascii;
        for (wchar_t c : css) ascii.push_back(c >= 32 && c < 127 ? static_cast<char>(c) : '?');
        m_fontRules[name] = ascii;
    }
    return name;
}

std::string ExcelHtmlWriter::runsHtml(const std::wstring& text, const std::vector<std::pair<unsigned, unsigned>>& given, int mode) {
    // Neighbours in the same font are one run.
    std::vector<std::pair<unsigned, unsigned>> runs;
    for (const auto& r : given)
        if (runs.empty() || runs.back().second != r.second) runs.push_back(r);
    // One piece of text as markup: stacked (vertical text) puts each word on
    // a line of its own, lineBreaks keeps the text's line feeds.
    auto piece = [mode](const std::wstring& t) {
        std::string out;
        std::size_t from = 0;
        while (from <= t.size()) {
            std::size_t to = mode == 2 ? t.find(L'\n', from) : std::wstring::npos;
            if (to == std::wstring::npos) to = t.size();
            std::string part = output::EscapeText(t.substr(from, to - from));
            if (mode == 1) {
                std::string stacked;
                for (char c : part) stacked += c == ' ' ? std::string("<br><br>") : std::string(1, c);
                part.swap(stacked);
            }
            out += part;
            if (to == t.size()) break;
            out += "<br>";
            from = to + 1;
        }
        return out;
    };
    if (runs.empty()) return piece(text);
    std::string out = piece(text.substr(0, std::min<std::size_t>(runs[0].first, text.size())));
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const std::size_t from = runs[i].first;
        if (from >= text.size()) break;
        const std::size_t to = i + 1 < runs.size() ? std::min<std::size_t>(std::max<std::size_t>(runs[i + 1].first, from), text.size()) : text.size();
        const std::string html = piece(text.substr(from, to - from));
        const std::string cls = runs[i].second == common::data::TextRun::kCellFont ? std::string() : fontClass(runs[i].second);
        out += cls.empty() ? html : "<span class=\"" + cls + "\">" + html + "</span>";
    }
    return out;
}

std::string ExcelHtmlWriter::cellContent(const common::data::DataCell* cell, const std::wstring& value, const IStyle* style,
                                         std::size_t fillAt) {
    const unsigned rotation = style != nullptr ? style->GetTextRotation() : 0;
    std::vector<std::pair<unsigned, unsigned>> runs;
    if (const common::data::TextRuns* own = cell != nullptr ? cell->GetRuns() : nullptr)
        for (const common::data::TextRun& r : *own) runs.emplace_back(r.firstChar, r.font);
    std::string text;
    if (fillAt > 0 && fillAt < value.size() && rotation == 0) {
        // A fill pushes what comes before it to the cell's left edge and the
        // rest to its right: "$" at the left, the amount at the right.
        std::wstring left = value.substr(0, fillAt);
        while (!left.empty() && left.back() == L' ') left.pop_back();
        text = "<span class=\"fl\">" + output::EscapeText(left) + "</span>" + output::EscapeText(value.substr(fillAt));
    } else {
        text = runsHtml(value, runs, rotation == 255 ? 1 : 0);
    }
    std::string open, close;
    const bool right = style != nullptr && style->GetHAlignment() == 3;
    if (rotation == 255) {
        open = std::string("<div class=\"vertical_text") + (right ? " vertical_text_right" : "") + "\">";
        close = "</div>";
    } else if (rotation >= 1 && rotation <= 180) {
        const int d = rotation <= 90 ? -static_cast<int>(rotation) : static_cast<int>(rotation) - 90;
        const std::string deg = std::to_string(d);
        open = "<div style=\"-moz-transform:rotate(" + deg + "deg); -webkit-transform: rotate(" + deg + "deg); -o-transform: rotate(" +
               deg + "deg); transform: rotate(" + deg + "deg); background-color: transparent" + (right ? " vertical_text_right" : "") + "\">";
        close = "</div>";
    }
    bool external = false;
    const std::wstring href = cell != nullptr && !cell->GetHyperlink().empty() ? linkTarget(cell->GetHyperlink(), &external) : std::wstring();
    // A page of the workbook opens in the sheet frame, anything else outside it.
    if (!href.empty())
        text = "<a href=\"" + output::EscapeAttribute(href) + (external ? "\" target=\"_blank\" rel=\"noopener\">" : "\" target=\"showframe\">") +
               text + "</a>";
    return open + text + close;
}

void ExcelHtmlWriter::writeTable(output::HtmlDocument& doc, ITable* table) {
    const bool headings = m_options && m_options->m_spreadsheetHeadings;
    std::vector<common::data::DataColumn*> columns(table->BeginColumn(), table->EndColumn());
    const unsigned lastColumn = columns.empty() ? 0 : columns.back()->GetIndex() + 1;
    const long width = static_cast<long>(m_geometry.columns(0, lastColumn)) + (headings ? 25 : 0);
    doc << "<table border=\"0\" cellpadding=\"0\" cellspacing=\"0\" style=\"width:" << std::to_string(width) << "px\" class=\""
        << (table->GetGridLines() ? "TSRO_WORKSHEET_TABLE GRIDLINES" : "TSRO_WORKSHEET_TABLE") << "\">\n";
    if (headings) doc << "<col width=\"25px\" />\n";
    // The grid's positions: the model's columns and the gaps between them
    // (never beyond what an old sheet can have). A hidden column has no
    // place in the grid: its cells are written, but shown as nothing.
    struct Position {
        unsigned column;
        bool gap, hidden;
    };
    std::vector<Position> positions;
    std::vector<unsigned> hiddenBefore(1, 0);  // hidden positions before each position
    {
        unsigned previous = 0;
        auto add = [&](unsigned column, bool gap, bool hidden) {
            positions.push_back(Position{column, gap, hidden});
            hiddenBefore.push_back(hiddenBefore.back() + (hidden ? 1 : 0));
        };
        for (const common::data::DataColumn* c : columns) {
            for (unsigned g = previous; g < c->GetIndex() && g < 256; ++g) add(g, true, false);
            previous = c->GetIndex() + 1;
            add(c->GetIndex(), false, c->IsHidden());
        }
    }
    const std::string defaultWidth = std::to_string(static_cast<long>(m_geometry.defaultColumn));
    unsigned shownPositions = 0;
    for (const Position& p : positions) {
        if (p.hidden) continue;
        ++shownPositions;
        doc << "<col width=\"" << (p.gap ? defaultWidth : std::to_string(static_cast<long>(m_geometry.column(p.column)))) << "\">\n";
    }
    // Cells a range spans that show: the hidden rows and columns within take no cell.
    auto visibleColumns = [&positions, &hiddenBefore](unsigned a, unsigned b) {
        auto byColumn = [](const Position& p, unsigned c) { return p.column < c; };
        const std::size_t from = static_cast<std::size_t>(std::lower_bound(positions.begin(), positions.end(), a, byColumn) - positions.begin());
        const std::size_t to = static_cast<std::size_t>(std::lower_bound(positions.begin(), positions.end(), b + 1, byColumn) - positions.begin());
        return static_cast<unsigned>((to - from) - (hiddenBefore[to] - hiddenBefore[from]));
    };
    std::vector<unsigned> hiddenRows;
    for (ITable::RowIterator it = table->BeginRow(); it != table->EndRow(); ++it)
        if ((*it)->IsHidden()) hiddenRows.push_back((*it)->GetIndex());
    auto visibleRows = [&hiddenRows](unsigned a, unsigned b) {
        const auto from = std::lower_bound(hiddenRows.begin(), hiddenRows.end(), a);
        const auto to = std::upper_bound(hiddenRows.begin(), hiddenRows.end(), b);
        return (b - a + 1) - static_cast<unsigned>(to - from);
    };

    // Merged ranges by first cell; only those spanning the current row are
    // searched, so many ranges cost no more than their count.
    std::vector<intermediate::common::IMergedCell*> merged;
    for (unsigned i = 0; i < table->GetMergeCellCount(); ++i)
        if (intermediate::common::IMergedCell* m = (*table)[i]) merged.push_back(m);
    auto byFirstCell = [](intermediate::common::IMergedCell* a, intermediate::common::IMergedCell* b) {
        return a->GetRowStart() != b->GetRowStart() ? a->GetRowStart() < b->GetRowStart() : a->GetColumnStart() < b->GetColumnStart();
    };
    std::stable_sort(merged.begin(), merged.end(), byFirstCell);
    auto byColumn = [](intermediate::common::IMergedCell* a, intermediate::common::IMergedCell* b) {
        return a->GetColumnStart() < b->GetColumnStart();
    };
    std::vector<intermediate::common::IMergedCell*> active;
    std::size_t nextMerge = 0;

    // Whole rows only: a page at its size limit ends after its last complete
    // row, with its closing tags, never inside a tag.
    // Room is kept for the note that says where a cut page ends.
    const std::size_t tail = std::strlen("</table>\n</div>\r\n\n</body>\n") + EndDocumentText().size() + 200;
    auto fits = [&doc, tail](std::size_t n) { return doc.room() >= n + tail; };
    // A row the model lacks: the default height, and a cell at every
    // position so that the grid stays a rectangle.
    std::string gapCells;
    for (unsigned i = 0; i < shownPositions; ++i) gapCells += "<td>";
    if (headings) gapCells = "<td class=\"HEADING\"></td>" + gapCells;
    auto gapRow = [&](unsigned count) {
        const long h = static_cast<long>(m_geometry.defaultRow * count);
        return "<tr style=\"height:" + std::to_string(h) + "px\">" + gapCells + "</tr>\n";
    };
    // Blank cells held back: right-aligned or centred text may run over them.
    struct Held {
        std::size_t position;
        unsigned xf;
    };
    std::string spans;  // rowspan and colspan of a merged range's first cell
    std::string line;   // the row being built, reused
    auto blank = [this, &line](const Held& h) {
        // Cells end where the next begins: no end tags.
        const std::string& cls = cellClass(h.xf, 0);
        if (cls.empty() || cls == m_defaultClass) {
            line += "<td>";
        } else {
            line += "<td class=\"";
            line += cls;
            line += "\">";
        }
    };
    std::vector<Held> held;
    std::wstring value;
    // The look most cells of the sheet's first rows take goes without saying:
    // the style sheet gives it to every cell without a class. Only text
    // properties qualify, so that empty cells without a class look the same.
    m_defaultClass.clear();
    m_defaultRule.clear();
    {
        std::map<std::string, unsigned> uses;
        unsigned rows = 0;
        for (ITable::RowIterator it = table->BeginRow(); it != table->EndRow() && rows < 200; ++it, ++rows) {
            const common::data::DataRow* row = *it;
            if (row->IsHidden()) continue;
            for (const Position& p : positions) {
                const common::data::DataCell* cell = p.gap || p.hidden ? nullptr : row->GetCell(p.column);
                if (blankCell(cell)) continue;
                unsigned xf = cell->GetIndexXFormat();
                if (xf == 0xFFFFFFFFu) xf = row->GetStyleIndex();
                const IStyle* style = xf != 0xFFFFFFFFu ? m_document->GetStyleAt(xf) : nullptr;
                unsigned align = 0;
                if (style == nullptr || style->GetHAlignment() == 0) {
                    const common::data::DataCell::ValueKind kind = cell->GetValueKind();
                    if (kind == common::data::DataCell::eNumber) align = 1;
                    else if (kind != common::data::DataCell::eText) align = 2;
                    else if (cell->IsStoredValue() && looksNumeric(cell->GetValue())) align = 1;
                }
                ++uses[cellClass(xf, align)];
            }
        }
        const std::string* best = nullptr;
        unsigned most = 0, plain = 0;
        for (const auto& u : uses) {
            if (u.first.empty()) plain = u.second;
            else if (u.second > most) {
                most = u.second;
                best = &u.first;
            }
        }
        if (best != nullptr && most > plain) {
            const std::string& rule = m_rules[*best];
            if (rule.find("border") == std::string::npos && rule.find("background") == std::string::npos) {
                m_defaultClass = *best;
                m_defaultRule = rule;
            }
        }
    }
    long previousRow = -1;
    bool cut = false;
    unsigned shown = 0;  // rows the page holds
    for (ITable::RowIterator it = table->BeginRow(); it != table->EndRow(); ++it) {
        cut = true;
        common::data::DataRow* row = *it;
        const unsigned r = row->GetIndex();
        line.clear();
        if (r == 0 && headings) {
            line += "<tr>\n<td class=\"HEADING\">&nbsp;</td>\n";
            for (const Position& p : positions)
                if (!p.hidden) line += "<td class=\"HEADING\">" + narrow(ColumnName(p.column)) + "</td>\n";
            line += "</tr>\n";
        }
        bool room = true;
        // Long runs of missing rows are one tall row each thousand.
        for (long gap = previousRow + 1; gap < static_cast<long>(r);) {
            const unsigned count = static_cast<unsigned>(std::min<long>(static_cast<long>(r) - gap, gap - previousRow > 1000 ? 1000 : 1));
            const std::string g = gapRow(count);
            if (!(room = fits(g.size()))) break;
            doc << g;
            gap += count;
        }
        if (!room) break;
        previousRow = r;
        m_work.mergeSteps += active.size();
        active.erase(std::remove_if(active.begin(), active.end(),
                                    [r](intermediate::common::IMergedCell* m) { return m->GetRowEnd() < r; }),
                     active.end());
        bool added = false;
        for (; nextMerge < merged.size() && merged[nextMerge]->GetRowStart() <= r; ++nextMerge) {
            if (merged[nextMerge]->GetRowEnd() < r) continue;
            active.push_back(merged[nextMerge]);
            added = true;
        }
        if (added) std::stable_sort(active.begin(), active.end(), byColumn);
        // A hidden row is written with its text only, and shown as nothing.
        const bool hiddenRow = row->IsHidden();
        const long rowHeight = static_cast<long>(std::floor(row->GetHeight()));
        // Rows of the usual height take it from the style sheet.
        if (hiddenRow) line += "<tr class=\"x\">";
        else if (rowHeight == m_rowHeight) line += "<tr>";
        else line += "<tr style=\"height:" + std::to_string(rowHeight) + "px\">";
        if (headings) line += "<td class=\"HEADING\">" + std::to_string(r + 1) + "</td>";
        // The active ranges by first column: of those begun at or before a
        // column, the one reaching furthest covers it.
        std::size_t nextActive = 0;
        intermediate::common::IMergedCell* cover = nullptr;
        bool overflow = false;
        held.clear();
        auto flush = [&held, &blank]() {
            for (const Held& h : held) blank(h);
            held.clear();
        };
        auto xfAt = [row](const common::data::DataCell* cell) {
            const unsigned xf = cell != nullptr ? cell->GetIndexXFormat() : 0xFFFFFFFFu;
            return xf == 0xFFFFFFFFu ? row->GetStyleIndex() : xf;
        };
        auto styleOf = [this](unsigned xf) { return xf != 0xFFFFFFFFu ? m_document->GetStyleAt(xf) : nullptr; };
        for (std::size_t pi = 0; pi < positions.size(); ++pi) {
            const Position& p = positions[pi];
            const unsigned col = p.column;
            ++m_work.columns;
            // Text never runs over a hidden column.
            if (p.hidden || (pi > 0 && positions[pi - 1].column + 1 != col)) flush();
            const common::data::DataCell* cell = p.gap ? nullptr : row->GetCell(col);
            const unsigned xf = xfAt(cell);

            for (; nextActive < active.size() && active[nextActive]->GetColumnStart() <= col; ++nextActive, ++m_work.mergeSteps)
                if (cover == nullptr || cover->GetColumnEnd() < active[nextActive]->GetColumnEnd() || cover->GetColumnEnd() < col)
                    cover = active[nextActive];
            bool first = false;
            if (cover != nullptr && cover->GetColumnEnd() >= col) {
                flush();
                if (r == cover->GetRowStart() && col == cover->GetColumnStart()) {
                    first = true;
                    const unsigned rows = visibleRows(cover->GetRowStart(), cover->GetRowEnd());
                    const unsigned cols = visibleColumns(cover->GetColumnStart(), cover->GetColumnEnd());
                    if (rows > 1) spans += " rowspan=\"" + std::to_string(rows) + "\"";
                    if (cols > 1) spans += " colspan=\"" + std::to_string(cols) + "\"";
                } else {
                    // The rest of the range writes nothing: go straight past it.
                    const unsigned end = cover->GetColumnEnd();
                    const auto after = std::upper_bound(positions.begin() + static_cast<std::ptrdiff_t>(pi), positions.end(), end,
                                                        [](unsigned v, const Position& q) { return v < q.column; });
                    pi = static_cast<std::size_t>(after - positions.begin()) - 1;
                    continue;
                }
            }
            if (hiddenRow || p.hidden) {
                spans.clear();
                if (blankCell(cell)) continue;
                line += p.hidden && !hiddenRow ? "<td class=\"x\">" : "<td>";
                value = cell->GetValue();
                output::AppendEscapedText(line, value.data(), value.size());
                if (!fits(line.size())) {
                    overflow = true;
                    break;
                }
                continue;
            }
            const IStyle* style = styleOf(xf);
            if (!first && blankCell(cell)) {
                held.push_back(Held{pi, xf});
                if (!fits(line.size() + held.size() * 16)) {
                    overflow = true;
                    break;
                }
                continue;
            }
            std::size_t fillAt = std::wstring::npos;
            if (cell != nullptr) value = cell->GetValueFilled(fillAt);
            else value.clear();
            const common::data::DataCell::ValueKind kind = cell != nullptr ? cell->GetValueKind() : common::data::DataCell::eText;
            const unsigned h = style != nullptr ? style->GetHAlignment() : 0;
            // General alignment: text left, numbers right, logical values and errors centred.
            unsigned align = 0;
            if (h == 0 && !value.empty()) {
                if (kind == common::data::DataCell::eNumber || (kind == common::data::DataCell::eText && cell->IsStoredValue() && looksNumeric(value)))
                    align = 1;
                else if (kind != common::data::DataCell::eText) align = 2;
            }
            // Text that does not wrap runs over empty neighbours: the cell spans them.
            unsigned spanLeft = 0, spanRight = 0;
            const bool spills = !first && !value.empty() && align == 0 && kind == common::data::DataCell::eText &&
                                style != nullptr && !style->IsWrapText() && style->GetTextRotation() == 0 && (h <= 3);
            if (spills) {
                const IFontFace* font = m_document->GetFontFaceAt(style->GetIndexFont());
                const unsigned points = font != nullptr && font->GetHeight() > 0 ? font->GetHeight() : m_fontHeight;
                const double own = m_geometry.column(col);
                // Most text fits its cell: the estimate is made only when it might not.
                const double need = value.size() * points * (96.0 / 72.0) * 1.1 + 4 <= own
                                        ? 0
                                        : textWidth(value, points, font != nullptr && font->GetBoldWidth() >= 600) + 4;
                if (need > own) {
                    const bool toRight = h <= 1 || h == 2, toLeft = h == 3 || h == 2;
                    const double each = h == 2 ? (need - own) / 2 : need - own;
                    auto takes = [&](unsigned otherXf) { return otherXf == xf || spannable(style, styleOf(otherXf)); };
                    if (toLeft) {
                        double got = 0;
                        for (std::size_t k = held.size(); k-- > 0 && got < each;) {
                            if (!takes(held[k].xf)) break;
                            got += m_geometry.column(positions[held[k].position].column);
                            ++spanLeft;
                        }
                    }
                    if (toRight) {
                        // Up to the next range that starts in this row.
                        unsigned limit = 0xFFFFFFFFu;
                        for (std::size_t k = nextActive; k < active.size(); ++k)
                            if (active[k]->GetColumnStart() > col) {
                                limit = active[k]->GetColumnStart();
                                break;
                            }
                        double got = 0;
                        for (std::size_t k = pi + 1; k < positions.size() && got < each; ++k) {
                            const Position& q = positions[k];
                            if (q.hidden || q.column != positions[k - 1].column + 1 || q.column >= limit) break;
                            const common::data::DataCell* next = q.gap ? nullptr : row->GetCell(q.column);
                            if (!blankCell(next) || !takes(xfAt(next))) break;
                            got += m_geometry.column(q.column);
                            ++spanRight;
                        }
                    }
                }
            }
            for (std::size_t k = 0; k + spanLeft < held.size(); ++k) blank(held[k]);
            held.clear();
            const std::string& cls = cellClass(xf, align);
            line += "<td";
            if (cls != m_defaultClass) {
                line += " class=\"";
                // Cells of the plain look say so when the sheet's usual look is another.
                line += cls.empty() ? "o" : cls.c_str();
                line += '"';
            }
            line += spans;
            spans.clear();
            if (spanLeft + spanRight > 0) {
                line += " colspan=\"";
                line += std::to_string(1 + spanLeft + spanRight);
                line += '"';
            }
            // A colour of the number format ([Red] for negatives) wins over the font's.
            const unsigned color = cell != nullptr ? cell->GetTextColor() : common::data::DataCell::kNoColor;
            if (color != common::data::DataCell::kNoColor) {
                char css[32];
                std::snprintf(css, sizeof css, " style=\"color:#%06X\"", color & 0xFFFFFFu);
                line += css;
            }
            line += '>';
            const bool plain = cell != nullptr && cell->GetRuns() == nullptr && cell->GetHyperlink().empty() &&
                               (style == nullptr || style->GetTextRotation() == 0) && !(fillAt > 0 && fillAt < value.size());
            if (plain && !(row->IsCustomHeight() && style != nullptr && style->IsWrapText() && !first)) {
                output::AppendEscapedText(line, value.data(), value.size());
            } else {
                std::string content = value.empty() ? std::string() : cellContent(cell, value, style, fillAt);
                // Wrapped text in a row of fixed height is cut at the row's foot.
                if (row->IsCustomHeight() && style != nullptr && style->IsWrapText() && !first && !content.empty())
                    content = "<div class=\"fix\" style=\"max-height:" + std::to_string(rowHeight) + "px\">" + content + "</div>";
                line += content;
            }
            pi += spanRight;
            // A row that can no longer fit is not built further.
            if (!fits(line.size())) {
                overflow = true;
                break;
            }
        }
        flush();
        line += "</tr>\n";
        if (overflow || !fits(line.size())) break;
        doc << line;
        shown = r + 1;
        cut = false;
    }
    doc << "</table>\n";
    // A page cut at its size limit says so, and how far it goes.
    if (cut && table->BeginRow() != table->EndRow()) {
        const unsigned total = (*std::prev(table->EndRow()))->GetIndex() + 1;
        doc << "<p class=\"cut\">This sheet continues beyond what is shown here: rows 1&#8211;" << grouped(shown) << " of "
            << grouped(total) << ".</p>\n";
    }
}
