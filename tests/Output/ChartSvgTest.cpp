#include "Output/ChartSvg.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <regex>
#include <string>
#include <vector>

#include "Common/chart/Chart.h"

namespace {

using output::chartsvg::ChartSvg;

std::size_t count(const std::string& s, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
    return n;
}

CHART_INFO chart(std::uint32_t type, std::vector<CHART_SERIES> series, std::vector<std::wstring> categories = {}) {
    CHART_INFO c;
    c.type = type;
    c.series = std::move(series);
    c.categories = std::move(categories);
    return c;
}

// The heights of the bars of one path, in drawing order.
std::vector<double> barHeights(const std::string& svg, const std::string& fill) {
    std::vector<double> heights;
    const std::regex path("<path d=\"([^\"]*)\" fill=\"" + fill + "\"/>");
    std::smatch m;
    if (!std::regex_search(svg, m, path)) return heights;
    const std::string d = m[1];
    static const std::regex v("v([0-9.]+)");
    for (std::sregex_iterator i(d.begin(), d.end(), v), end; i != end; ++i) heights.push_back(std::stod((*i)[1]));
    return heights;
}

TEST(ChartSvg, ValueAxisEndsOnARoundStepAboveTheValues) {
    struct Case {
        double least, most;
        int steps;
        double low, high, step;
        int decimals;
    } const cases[] = {
        {0, 8.2, 9, 0, 9, 1, 0},
        {-2.1, 3.3, 8, -3, 4, 1, 0},
        {0, 0.35, 7, 0, 0.35, 0.05, 2},
        {0, 85, 9, 0, 90, 10, 0},
        {-50, -10, 5, -50, 0, 10, 0},
        // Nothing to scale: one step from zero, never a division by nothing.
        {0, 0, 5, 0, 1, 0.2, 1},
        {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), 4, 0, 1, 0.5, 1},
    };
    for (const Case& c : cases) {
        const output::chartsvg::Axis a = output::chartsvg::ValueAxis(c.least, c.most, c.steps);
        EXPECT_NEAR(c.low, a.low, 1e-9) << c.least << ".." << c.most;
        EXPECT_NEAR(c.high, a.high, 1e-9) << c.least << ".." << c.most;
        EXPECT_NEAR(c.step, a.step, 1e-9) << c.least << ".." << c.most;
        EXPECT_EQ(c.decimals, a.decimals) << c.least << ".." << c.most;
    }
}

TEST(ChartSvg, ValuesReadAsTheirFormatCodesShowThem) {
    struct Case {
        const wchar_t* code;
        double value;
        int decimals;
        const wchar_t* shown;
    } const cases[] = {
        {L"", 79.8, -1, L"79.8"},
        {L"General", -0.25, -1, L"-0.25"},
        {L"0", 79.8, -1, L"80"},
        {L"0.0%", 0.256, -1, L"25.6%"},
        {L"0%", 0.5, 0, L"50%"},
        {L"#,##0", 1234567, -1, L"1,234,567"},
        {L"\"$\"#,##0.00", -5, -1, L"-$5.00"},
        {L"[$\u20AC-407] #,##0;[Red]-#,##0", 12, -1, L"\u20AC 12"},
        {L"0.00_);(0.00)", 3, -1, L"3.00"},
        // The axis asks for more decimals than the code has.
        {L"0", 0.25, 2, L"0.25"},
        {L"@", 7, -1, L"7"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(std::wstring(c.shown), output::chartsvg::FormatValue(c.value, output::chartsvg::ShapeOf(c.code), c.decimals)) << c.code;
    EXPECT_EQ(L"", output::chartsvg::FormatValue(std::numeric_limits<double>::quiet_NaN(), output::chartsvg::ShapeOf(L"0"), -1));
}

TEST(ChartSvg, BarsStandAsHighAsTheirValuesAndEveryWordIsText) {
    CHART_INFO c = chart(CHART_INFO::eBar, {{L"East & <West>", {1, 2, 4}}, {L"", {2, 1, 0}}}, {L"North", L"South", L"<script>x</script>"});
    c.title = L"Sales by region";
    c.legend = CHART_INFO::eLegendShown;
    const std::string svg = ChartSvg(c, 480, 320, "class=\"x\"");
    ASSERT_EQ(0u, svg.find("<svg class=\"x\" viewBox=\"0 0 480 320\""));
    for (const char* word : {">Sales by region</text>", ">North</text>", ">South</text>", ">East &amp; &lt;West&gt;</text>", ">Series2</text>"})
        EXPECT_NE(std::string::npos, svg.find(word)) << word;
    EXPECT_EQ(std::string::npos, svg.find("<script"));
    const std::vector<double> first = barHeights(svg, "#4F81BD");
    ASSERT_EQ(3u, first.size()) << svg;
    EXPECT_NEAR(first[1], 2 * first[0], 0.02);
    EXPECT_NEAR(first[2], 4 * first[0], 0.02);
    // No value labels unless the chart asks for them.
    // The axis reads as the values' format code says, and so do the labels.
    c.valueFormat = L"0.0";
    const std::size_t axis = count(ChartSvg(c, 480, 320, ""), ">4.0</text>");
    EXPECT_EQ(1u, axis);
    c.valueLabels = true;
    EXPECT_EQ(axis + 1, count(ChartSvg(c, 480, 320, ""), ">4.0</text>"));
}

TEST(ChartSvg, StackedBarsAddUpAndNegativeValuesHangBelowZero) {
    CHART_INFO c = chart(CHART_INFO::eBarStacked, {{L"a", {1, -1}}, {L"b", {3, -2}}});
    const std::string svg = ChartSvg(c, 400, 300, "");
    const std::vector<double> a = barHeights(svg, "#4F81BD"), b = barHeights(svg, "#C0504D");
    ASSERT_EQ(2u, a.size());
    ASSERT_EQ(2u, b.size());
    EXPECT_NEAR(b[0], 3 * a[0], 0.02);
    EXPECT_NEAR(a[1], a[0], 0.02);
    EXPECT_NEAR(b[1], 2 * a[0], 0.02);
    EXPECT_NE(std::string::npos, svg.find(">-2</text>"));  // the axis reaches below zero
}

TEST(ChartSvg, PiesHaveASliceAPositiveValue) {
    struct Case {
        std::vector<float> values;
        std::size_t slices, circles;
    } const cases[] = {
        {{1, 2, 3}, 3, 0},
        {{5}, 0, 1},
        {{0, -2, 4, std::numeric_limits<float>::quiet_NaN()}, 0, 1},
        {{0, 0}, 0, 0},
    };
    for (const Case& k : cases) {
        CHART_INFO c = chart(CHART_INFO::ePie, {{L"s", k.values}}, {L"Apples", L"Pears", L"Plums", L"Figs"});
        c.legend = CHART_INFO::eLegendShown;
        const std::string svg = ChartSvg(c, 400, 300, "");
        EXPECT_EQ(k.slices, count(svg, "<path")) << k.values.size();
        EXPECT_EQ(k.circles, count(svg, "<circle")) << k.values.size();
        // The legend names the categories.
        EXPECT_NE(std::string::npos, svg.find(">Apples</text>"));
    }
    CHART_INFO c = chart(CHART_INFO::ePie, {{L"s", {1, 3}}}, {L"A", L"B"});
    c.percentLabels = true;
    const std::string svg = ChartSvg(c, 400, 300, "");
    EXPECT_NE(std::string::npos, svg.find(">25%</text>"));
    EXPECT_NE(std::string::npos, svg.find(">75%</text>"));
}

TEST(ChartSvg, LinesBreakAtMissingValues) {
    CHART_INFO c = chart(CHART_INFO::eLine, {{L"s", {1, 2, std::numeric_limits<float>::quiet_NaN(), 4, 5}}});
    const std::string svg = ChartSvg(c, 400, 300, "");
    const std::size_t at = svg.find("fill=\"none\" stroke=\"#4F81BD\"");
    ASSERT_NE(std::string::npos, at);
    const std::string d = svg.substr(svg.rfind("<path d=\"", at), at - svg.rfind("<path d=\"", at));
    EXPECT_EQ(2u, count(d, "M"));
    EXPECT_EQ(2u, count(d, "L"));
}

TEST(ChartSvg, ScatterPointsStandAtTheirXValues) {
    CHART_INFO c = chart(CHART_INFO::eLine, {{L"s", {1, 2, 3}}}, {L"1990", L"2000", L"2020"});
    c.scatter = true;
    const std::string svg = ChartSvg(c, 400, 300, "");
    const std::size_t at = svg.find("fill=\"none\" stroke=\"#4F81BD\"");
    ASSERT_NE(std::string::npos, at);
    const std::string d = svg.substr(svg.rfind("<path d=\"", at) + 9);
    static const std::regex point("[ML]([0-9.]+) ");
    std::vector<double> xs;
    for (std::sregex_iterator i(d.begin(), d.begin() + static_cast<std::ptrdiff_t>(d.find('"')), point), end; i != end; ++i)
        xs.push_back(std::stod((*i)[1]));
    ASSERT_EQ(3u, xs.size());
    // 1990 to 2000 is half of 2000 to 2020, and the axis need not start at zero.
    EXPECT_NEAR((xs[2] - xs[1]) / (xs[1] - xs[0]), 2.0, 0.01);
    EXPECT_NE(std::string::npos, svg.find(">2020</text>"));
    EXPECT_NE(std::string::npos, svg.find(">1990</text>"));
    EXPECT_EQ(std::string::npos, svg.find(">1000</text>"));
    // Not every category a number: evenly spaced, as a line chart.
    c.categories[1] = L"n/a";
    EXPECT_NE(std::string::npos, ChartSvg(c, 400, 300, "").find(">n/a</text>"));
}

TEST(ChartSvg, RadarsSpreadTheirCategoriesAroundACircle) {
    CHART_INFO c = chart(CHART_INFO::eLine, {{L"Sales", {8.2f, 3.2f, 1.4f, 1.2f}}}, {L"North", L"East", L"South", L"West"});
    c.radar = true;
    const std::string svg = ChartSvg(c, 400, 400, "");
    // Each category at its spoke: north above the middle, south below, east right of west.
    auto at = [&](const char* label) {
        const std::size_t end = svg.find(std::string(">") + label + "</text>");
        const std::size_t open = svg.rfind("<text x=\"", end);
        const double x = std::stod(svg.substr(open + 9));
        const double y = std::stod(svg.substr(svg.find("y=\"", open) + 3));
        return std::make_pair(x, y);
    };
    ASSERT_NE(std::string::npos, svg.find(">North</text>"));
    EXPECT_LT(at("North").second, at("South").second);
    EXPECT_GT(at("East").first, at("West").first);
    // Rings at a few round steps, not one a unit.
    EXPECT_NE(std::string::npos, svg.find(">10</text>"));
    EXPECT_EQ(std::string::npos, svg.find(">9</text>"));
}

TEST(ChartSvg, TitlesWrapAndAnOnlySeriesNamesAnUntitledChart) {
    CHART_INFO c = chart(CHART_INFO::eLine, {{L"Sales", {1, 2}}});
    c.hasTitle = true;
    EXPECT_EQ(L"Sales", output::chartsvg::ShownTitle(c));
    EXPECT_NE(std::string::npos, ChartSvg(c, 400, 300, "").find(">Sales</text>"));
    c.series.push_back({L"Costs", {2, 1}});
    EXPECT_EQ(L"", output::chartsvg::ShownTitle(c));
    c.title = L"Employment of workers with a degree grew at a steady rate over the past two decades";
    const std::string svg = ChartSvg(c, 300, 300, "");
    EXPECT_GE(count(svg, "text-anchor=\"middle\">"), 2u);
    EXPECT_NE(std::string::npos, svg.find("decades</text>"));
}

TEST(ChartSvg, HostileRecordsDrawBoundedAndValid) {
    // Nothing to draw, or no room for it.
    EXPECT_EQ("", ChartSvg(chart(CHART_INFO::eBar, {}), 400, 300, ""));
    EXPECT_EQ("", ChartSvg(chart(CHART_INFO::eBar, {{L"s", {}}}), 400, 300, ""));
    EXPECT_EQ("", ChartSvg(chart(CHART_INFO::eBar, {{L"s", {1}}}), 0, 300, ""));
    EXPECT_EQ("", ChartSvg(chart(CHART_INFO::eBar, {{L"s", {1}}}), std::numeric_limits<double>::infinity(), 300, ""));
    // Huge, far-apart and non-finite values, many series and points.
    std::vector<CHART_SERIES> many;
    for (int s = 0; s < 300; ++s) {
        CHART_SERIES series{std::wstring(500, L'x'), {}};
        for (int i = 0; i < 20000; ++i) series.values.push_back(i % 7 == 0 ? std::numeric_limits<float>::infinity() : (i % 2 ? 3e38f : -3e38f));
        many.push_back(std::move(series));
    }
    for (std::uint32_t type : {CHART_INFO::eBar, CHART_INFO::eBarStacked, CHART_INFO::eLine, CHART_INFO::eArea, CHART_INFO::ePie}) {
        CHART_INFO c = chart(type, many, std::vector<std::wstring>(20000, std::wstring(300, L'c')));
        c.title = std::wstring(100000, L't');
        c.valueLabels = c.percentLabels = true;
        const std::string svg = ChartSvg(c, 2000, 2000, "");
        EXPECT_LT(svg.size(), 4u << 20) << type;
        EXPECT_EQ(std::string::npos, svg.find("nan")) << type;
        EXPECT_EQ(std::string::npos, svg.find("inf")) << type;
    }
}

}  // namespace

namespace {

TEST(ChartSvg, TheChartsOwnColoursComeBeforeThePalettes) {
    CHART_INFO bars = chart(CHART_INFO::eBar, {{L"a", {1, 2}, 0x123456}, {L"b", {2, 1}}});
    const std::string svg = ChartSvg(bars, 400, 300, "");
    EXPECT_EQ(2u, barHeights(svg, "#123456").size());
    EXPECT_EQ(2u, barHeights(svg, "#C0504D").size());  // the second takes the palette's second
    CHART_INFO pie = chart(CHART_INFO::ePie, {{L"s", {1, 1, 1}}});
    pie.pointColors = {-1, 0x00FF00};
    const std::string slices = ChartSvg(pie, 400, 300, "");
    EXPECT_NE(std::string::npos, slices.find("fill=\"#00FF00\""));
    EXPECT_NE(std::string::npos, slices.find("fill=\"#4F81BD\""));
}

}  // namespace
