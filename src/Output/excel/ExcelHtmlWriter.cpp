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
#include <cwchar>

#include "Common/ExceptionContainer.h"
#include "Common/FileSystem.h"
#include "Common/HTMLConvertor.h"
#include "Common/Logger.h"
#include "Common/WideString.h"
#include "Output/HtmlEscape.h"
#include "Output/OutputFiles.h"
#include "Output/OutputNames.h"
#include "Output/PictureStore.h"
#include "Output/StylingHelper.h"
#include "TrDispatcher/OfficeParams.h"

using intermediate::common::IStyle;
using intermediate::common::IFontFace;
using intermediate::common::ITable;

void ExcelDocumentWriter::__convert() {
    __writeMeta(m_document.get());
    if (!common::errorPending()) __writeContent(m_document.get());
}

namespace {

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
bool looksNumeric(const common::data::DataCell* cell) {
    if (!cell->IsStoredValue()) return false;  // shared strings are text
    const std::wstring v = cell->GetValue();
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

std::wstring ExcelHtmlWriter::linkTarget(const std::wstring& link) const {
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
    if (external) return href;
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
    // A title shows its text as it is: references, never markup.
    out += "<title>" + output::EscapeAttribute(title) + "</title>\n";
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
    if (font != nullptr && font->GetColor() != 0xFFFFFFFFu) css += "color:#" + hexColour(font->GetColor()) + ";";
    if (style->IsWrapText()) css += "word-break:break-all;white-space:normal;";
    const unsigned back = style->GetBackColor();
    if (back != 0 && back != 0xFFFFFFFFu) css += "background-color:#" + hexColour(back) + ";";
    return common::widenBytes(css);
}

std::wstring ExcelHtmlWriter::ProcessFontDefinition(const IFontFace* font) {
    // A quoted string: no character of the name can end the declaration.
    std::wstring css = L"font-family:" + common::widenBytes(output::CssString(font->GetName()));
    css += L";font-size:" + std::to_wstring(font->GetHeight()) + L"pt;";
    css += L"font-weight:" + std::to_wstring(font->GetBoldWidth()) + L";";
    css += std::wstring(L"font-style:") + ((font->GetStyleText() & 1) ? L"italic" : L"normal") + L";";
    css += std::wstring(L"text-decoration:") +
           (font->GetUnderLineStyle() != 0 ? L"underline" : (font->GetStyleText() & 2) ? L"line-through" : L"none") + L";";
    return css;
}

std::string ExcelHtmlWriter::GenerateHtmlStyle(unsigned xf) {
    const std::map<unsigned, std::string>::const_iterator cached = m_styleCache.find(xf);
    if (cached != m_styleCache.end()) return cached->second;
    std::string name = "cstlNone";
    if (xf < m_document->GetStyleCount()) {
        char b[32];
        std::snprintf(b, sizeof b, "cstl%02u", xf);
        name = b;
        const IStyle* style = m_document->GetStyleAt(xf);
        const IFontFace* font = style != nullptr ? m_document->GetFontFaceAt(style->GetIndexFont()) : nullptr;
        if (style != nullptr && m_rules.find(name) == m_rules.end()) {
            std::wstring css = ProcessCellStyle(style, font);
            if (font != nullptr) css += ProcessFontDefinition(font);
            // Font names may hold anything: keep the rule ASCII and inert.
            std::string ascii;
            for (wchar_t c : css) ascii.push_back(c >= 32 && c < 127 ? static_cast<char>(c) : '?');
            m_rules[name] = ascii;
            const bool overflow = m_options && m_options->m_spreadsheetCellOverflow;
            if (overflow && style->GetBackColor() != 0 && style->GetBackColor() != 0xFFFFFFFFu)
                m_rules[name + " div"] = "background-color:#" + hexColour(style->GetBackColor());
        }
    }
    m_styleCache[xf] = name;
    return name;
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
    css += "table.TSRO_WORKSHEET_TABLE { border-collapse: separate; }\n";
    css += "table.GRIDLINES td { border: solid 1px #DADCDD; }\n";
    css += "div.TSRO_WORKSHEET img { z-index: 2 }\n";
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
    k = 1;
    for (intermediate::common::ISpreadsheet::TableIterator it = content->BeginTable(); it != content->EndTable(); ++it, ++k) {
        writeSheet(*it, k);
        if (common::errorPending()) return;
    }
    const std::wstring output = m_options ? m_options->m_outputFile : std::wstring();
    const unsigned long long written = CStylingHelper::SaveMasterSlide(
        L"excel_master_slide.html", output, L"<!-- %%_PUT_SLIDE_LIST_HERE%% -->", common::widenBytes(m_optionList),
        common::ConversionContext::current().pageSizeLimit());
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
    m_styleCache.clear();
    m_rules.clear();
    // The geometry every position on the page is measured with.
    m_geometry = Geometry();
    m_geometry.defaultColumn = std::floor(m_fontHeight * table->GetDefColumnWidth());
    m_geometry.defaultRow = table->GetDefRowHeight();
    for (ITable::ColumnIterator c = table->BeginColumn(); c != table->EndColumn(); ++c)
        m_geometry.columnWidth[(*c)->GetIndex()] = std::floor(m_fontHeight * (*c)->GetWidth());
    for (ITable::RowIterator r = table->BeginRow(); r != table->EndRow(); ++r)
        m_geometry.rowHeight[(*r)->GetIndex()] = std::floor((*r)->GetHeight());

    doc << StartDocumentText() << "<head>\r\n" << m_meta;
    doc << "<link href=\"" << output::EscapeAttribute(m_pathPrefix + narrow(styleName)) << "\" rel=\"stylesheet\" type=\"text/css\">\n";
    doc << "</head>\r\n";
    writeBody(doc, table, k);
    doc << EndDocumentText();
    const unsigned long long written = doc.written();
    if (!doc.close()) {
        output::RaiseWriteError(path);
        return;
    }
    if (!output::CountOutput(path, written)) return;

    const bool empty = table->GetColumnCount() == 0 && table->GetRowCount() == 0 && table->GetChartsCount() == 0 &&
                       table->GetImagesCount() == 0;
    if (empty) return;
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
    const std::string option = "<option value=\"" + output::EscapeAttribute(m_pathPrefix + narrow(pageName)) + "\">" +
                               output::EscapeText(table->GetName().substr(0, kTabNameLength)) + "</option>\n";
    if (m_optionList.size() + option.size() + kEntryTemplateRoom <= pageLimit) m_optionList += option;
}

void ExcelHtmlWriter::writeBody(output::HtmlDocument& doc, ITable* table, unsigned k) {
    doc << "<body>\n<div class=\"TSRO_WORKSHEET\" style=\"position: relative;\">\r\n";
    writeObjects(doc, table, k);
    if (table->GetColumnCount() > 0 || table->GetRowCount() > 0) writeTable(doc, table);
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
            << "px; height:" << std::to_string(b.h) << "px;\" src=\"" << output::EscapeAttribute(m_pathPrefix + narrow(name)) << "\" alt=\"\">\n";
    }
    index = 0;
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
        doc << "<img style=\"position: absolute; top:" << std::to_string(y) << "px; left:" << std::to_string(x)
            << "px; height:" << std::to_string(chart->height) << "px;\" src=\"" << output::EscapeAttribute(m_pathPrefix + narrow(name)) << "\" alt=\""
            << output::EscapeAttribute(chart->title.substr(0, kMaxAltText)) << "\">\n";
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
    for (ITable::TextBoxIterator it = table->BeginTextBox(); it != table->EndTextBox(); ++it) {
        const ::common::ITextBox* tb = *it;
        const long x = static_cast<long>(m_geometry.columns(0, tb->GetRowLeft()));
        const long y = static_cast<long>(m_geometry.rows(0, tb->GetColTop()));
        const long w = static_cast<long>(m_geometry.columns(tb->GetRowLeft(), tb->GetRowRight() + 1));
        const long h = static_cast<long>(m_geometry.rows(tb->GetColTop(), tb->GetColBottom() + 1));
        std::wstring text = tb->GetText();
        std::string html = output::EscapeText(text);
        doc << "<div style=\"position:absolute; z-index: 10; background-color: white; top:" << std::to_string(y) << "px; left:"
            << std::to_string(x) << "px\"><table border=\"1\" cellpadding=\"0\" cellspacing=\"0\"><tr><td height=\""
            << std::to_string(h) << "\" width=\"" << std::to_string(w) << "\" style=\"white-space:normal; background-color:White\">"
            << html << "</td></tr></table></div>\n";
    }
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

std::string ExcelHtmlWriter::cellContent(const common::data::DataCell* cell, const IStyle* style) {
    const std::wstring value = cell != nullptr ? cell->GetValue() : std::wstring();
    std::string text = value.empty() ? std::string("&nbsp;") : output::EscapeText(value);
    std::string open, close;
    const unsigned rotation = style != nullptr ? style->GetTextRotation() : 0;
    const bool right = style != nullptr && style->GetHAlignment() == 3;
    if (rotation == 255) {
        std::string stacked;
        for (char c : text) stacked += c == ' ' ? std::string("<br><br>") : std::string(1, c);
        text = stacked;
        open = std::string("<div class=\"vertical_text") + (right ? " vertical_text_right" : "") + "\">";
        close = "</div>";
    } else if (rotation >= 1 && rotation <= 180) {
        const int d = rotation <= 90 ? -static_cast<int>(rotation) : static_cast<int>(rotation) - 90;
        const std::string deg = std::to_string(d);
        open = "<div style=\"-moz-transform:rotate(" + deg + "deg); -webkit-transform: rotate(" + deg + "deg); -o-transform: rotate(" +
               deg + "deg); transform: rotate(" + deg + "deg); background-color: transparent" + (right ? " vertical_text_right" : "") + "\">";
        close = "</div>";
    }
    const std::wstring href = cell != nullptr && !cell->GetHyperlink().empty() ? linkTarget(cell->GetHyperlink()) : std::wstring();
    if (!href.empty()) text = "<a href=\"" + output::EscapeAttribute(href) + "\"  target=\"showframe\">" + text + "</a>";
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
    unsigned previous = 0;
    const std::string defaultWidth = std::to_string(static_cast<long>(m_geometry.defaultColumn));
    for (common::data::DataColumn* c : columns) {
        // Gaps between columns are filled, but never beyond what a sheet can have.
        for (unsigned i = previous; i < c->GetIndex() && i < 256; ++i) doc << "<col width=\"" << defaultWidth << "\">\n";
        doc << "<col width=\"" << std::to_string(static_cast<long>(m_geometry.column(c->GetIndex()))) << "\">\n";
        previous = c->GetIndex() + 1;
    }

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
    const std::size_t tail = std::strlen("</table>\n</div>\r\n\n</body>\n") + EndDocumentText().size();
    auto fits = [&doc, tail](std::size_t n) { return doc.room() >= n + tail; };
    static const std::string kGapRow = "<tr>\n<td class=\"cstlNone\">&nbsp;</td>\n</tr>\n";
    std::string line;
    long previousRow = -1;
    for (ITable::RowIterator it = table->BeginRow(); it != table->EndRow(); ++it) {
        common::data::DataRow* row = *it;
        const unsigned r = row->GetIndex();
        line.clear();
        if (r == 0 && headings) {
            line += "<tr>\n<td class=\"HEADING\">&nbsp;</td>\n";
            for (common::data::DataColumn* c : columns) line += "<td class=\"HEADING\">" + narrow(ColumnName(c->GetIndex())) + "</td>\n";
            line += "</tr>\n";
        }
        bool room = true;
        for (long gap = previousRow + 1; gap < static_cast<long>(r) && (room = fits(kGapRow.size())); ++gap) doc << kGapRow;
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
        line += "<tr style=\"height:" + std::to_string(static_cast<long>(std::floor(row->GetHeight()))) + "px\">\n";
        if (headings) line += "<td class=\"HEADING\">" + std::to_string(r + 1) + "</td>\n";
        unsigned previousColumn = 0;
        // The active ranges by first column: of those begun at or before a
        // column, the one reaching furthest covers it.
        std::size_t nextActive = 0;
        intermediate::common::IMergedCell* cover = nullptr;
        bool overflow = false;
        const std::string rowClass = columns.empty() || row->GetStyleIndex() == 0xFFFFFFFFu ? std::string("cstlNone")
                                                                                              : GenerateHtmlStyle(row->GetStyleIndex());
        for (std::size_t ci = 0; ci < columns.size(); ++ci) {
            common::data::DataColumn* c = columns[ci];
            const unsigned col = c->GetIndex();
            ++m_work.columns;
            for (unsigned gap = previousColumn; gap < col && gap < 256; ++gap)
                line += "<td class=\"" + rowClass + "\" width=\"" + defaultWidth + "\">\n";
            previousColumn = col + 1;
            const common::data::DataCell* cell = row->GetCell(col);
            unsigned xf = cell != nullptr ? cell->GetIndexXFormat() : 0xFFFFFFFFu;
            if (xf == 0xFFFFFFFFu) xf = row->GetStyleIndex();

            std::string attributes;
            for (; nextActive < active.size() && active[nextActive]->GetColumnStart() <= col; ++nextActive, ++m_work.mergeSteps)
                if (cover == nullptr || cover->GetColumnEnd() < active[nextActive]->GetColumnEnd() || cover->GetColumnEnd() < col)
                    cover = active[nextActive];
            if (cover != nullptr && cover->GetColumnEnd() >= col) {
                if (r == cover->GetRowStart() && col == cover->GetColumnStart()) {
                    if (cover->GetRowEnd() > cover->GetRowStart())
                        attributes += " rowspan=\"" + std::to_string(cover->GetRowEnd() - cover->GetRowStart() + 1) + "\"";
                    if (cover->GetColumnEnd() > cover->GetColumnStart())
                        attributes += " colspan=\"" + std::to_string(cover->GetColumnEnd() - cover->GetColumnStart() + 1) + "\"";
                } else {
                    // The rest of the range writes nothing: go straight past
                    // it when no gap cells lie within.
                    const unsigned end = cover->GetColumnEnd();
                    const std::vector<common::data::DataColumn*>::const_iterator after = std::upper_bound(
                        columns.begin() + static_cast<std::ptrdiff_t>(ci), columns.end(), end,
                        [](unsigned value, const common::data::DataColumn* column) { return value < column->GetIndex(); });
                    const std::size_t last = static_cast<std::size_t>(after - columns.begin()) - 1;
                    if (last > ci && columns[last]->GetIndex() - col == last - ci) {
                        previousColumn = columns[last]->GetIndex() + 1;
                        ci = last;
                    }
                    continue;
                }
            }
            const IStyle* style = xf != 0xFFFFFFFFu ? m_document->GetStyleAt(xf) : nullptr;
            if (xf == 0xFFFFFFFFu) {
                attributes += " class=\"cstlNone\" style=\"font-size:" + std::to_string(static_cast<long>(row->GetHeight() - 2.0)) + "px\"";
            } else {
                attributes += " class=\"" + GenerateHtmlStyle(xf) + "\"";
                // A colour of the number format ([Red] for negatives) wins over the font's.
                const unsigned color = cell != nullptr ? cell->GetTextColor() : common::data::DataCell::kNoColor;
                if (color != common::data::DataCell::kNoColor) {
                    char css[32];
                    std::snprintf(css, sizeof css, " style=\"color:#%06X\"", color & 0xFFFFFFu);
                    attributes += css;
                }
                if (style != nullptr && cell != nullptr) {
                    const unsigned h = style->GetHAlignment();
                    // General alignment: text left, numbers right, as the spreadsheet shows them.
                    const char* align = h == 3 ? "right" : h == 5 ? "justify" : h == 2 ? "center" : h == 1 ? "left"
                                        : looksNumeric(cell) ? "right" : "left";
                    attributes += std::string(" align=\"") + align + "\"";
                }
            }
            line += "<td" + attributes + ">" + cellContent(cell, style) + "</td>\n";
            // A row that can no longer fit is not built further.
            if (!fits(line.size())) {
                overflow = true;
                break;
            }
        }
        line += "</tr>\n";
        if (overflow || !fits(line.size())) break;
        doc << line;
    }
    doc << "</table>\n";
}
