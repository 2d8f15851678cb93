#pragma once

#include <cstddef>
#include <string>

struct CHART_INFO;

namespace output {

// A chart's data (title, series, categories, values) as a table kept for
// screen readers and search, not shown: the chart's picture shows it. id
// ties it to the picture (aria-describedby).
std::string ChartDataTable(const CHART_INFO& chart, const std::string& id);

// The style sheet rule that hides such a table from sight only.
std::string HiddenTableCss();

// Text trimmed, cut to limit characters and kept on one line.
std::wstring OneLine(std::wstring text, std::size_t limit);

// The shortest text that reads back as the value, "." whatever the locale;
// empty for a value that is not a number.
std::string ChartValueText(float v);

}  // namespace output
