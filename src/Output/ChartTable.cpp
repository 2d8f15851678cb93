#include "Output/ChartTable.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "Common/WideString.h"
#include "Common/chart/Chart.h"
#include "Output/HtmlEscape.h"

namespace output {

namespace {

// The table's size stays within what a page can sensibly hold.
const std::size_t kMaxTableSeries = 64;
const std::size_t kMaxTableRows = 1000;
const std::size_t kMaxTableLabel = 256;
const std::size_t kMaxCaption = 1024;

}  // namespace

std::string ChartValueText(float v) {
    if (!std::isfinite(v)) return std::string();
    char b[64];
    // Plain digits for the numbers charts hold, exponents only beyond them.
    const float a = std::fabs(v);
    const std::to_chars_result r = a == 0 || (a >= 1e-4f && a < 1e15f) ? std::to_chars(b, b + sizeof b, v, std::chars_format::fixed)
                                                                       : std::to_chars(b, b + sizeof b, v);
    return r.ec == std::errc() ? std::string(b, r.ptr) : std::string();
}

std::wstring OneLine(std::wstring text, std::size_t limit) {
    text = common::TrimBlanks(text).substr(0, limit);
    for (wchar_t& c : text)
        if (c == L'\r' || c == L'\n' || c == L'\t' || c == L'\v') c = L' ';
    return text;
}

std::string HiddenTableCss() {
    return ".tsro-sr{position:absolute!important;width:1px;height:1px;padding:0;margin:-1px;overflow:hidden;"
           "clip:rect(0,0,0,0);clip-path:inset(50%);white-space:nowrap;border:0}\n";
}

std::string ChartDataTable(const CHART_INFO& chart, const std::string& id) {
    const std::size_t series = std::min(chart.series.size(), kMaxTableSeries);
    std::size_t rows = chart.categories.size();
    for (std::size_t s = 0; s < series; ++s) rows = std::max(rows, chart.series[s].values.size());
    rows = std::min(rows, kMaxTableRows);
    std::string html = "<table class=\"tsro-sr\" id=\"" + EscapeAttribute(id) + "\">";
    const std::wstring title = OneLine(chart.title, kMaxCaption);
    html += "<caption>" + EscapeText(title.empty() ? std::wstring(L"Chart") : title) + "</caption>";
    if (series == 0 || rows == 0) return html + "</table>\n";
    html += "<thead><tr><td></td>";
    for (std::size_t s = 0; s < series; ++s) {
        std::wstring name = OneLine(chart.series[s].name, kMaxTableLabel);
        if (name.empty()) name = L"Series " + std::to_wstring(s + 1);
        html += "<th scope=\"col\">" + EscapeText(name) + "</th>";
    }
    html += "</tr></thead><tbody>";
    for (std::size_t r = 0; r < rows; ++r) {
        std::wstring category = r < chart.categories.size() ? OneLine(chart.categories[r], kMaxTableLabel) : std::wstring();
        if (category.empty()) category = std::to_wstring(r + 1);
        html += "<tr><th scope=\"row\">" + EscapeText(category) + "</th>";
        for (std::size_t s = 0; s < series; ++s) {
            const std::vector<float>& values = chart.series[s].values;
            html += "<td>" + (r < values.size() ? ChartValueText(values[r]) : std::string()) + "</td>";
        }
        html += "</tr>";
    }
    return html + "</tbody></table>\n";
}

}  // namespace output
