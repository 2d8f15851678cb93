#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Common/ExceptionContainer.h"
#include "Common/chart/Chart.h"
#include "Reader/Excel/97_2003/GraphChart.h"
#include "support/GraphBuilder.h"

namespace {

using reader::excel97_2003::ReadGraphChart;
using testsupport::Graph;

// Headings in the first row and column, values in rows 1-2 and columns 1-3.
Graph datasheet() {
    Graph g;
    g.label(0, 1, "North").label(0, 2, "South").label(0, 3, "East");
    g.label(1, 0, "1990").label(2, 0, "2000");
    for (unsigned r = 1; r <= 2; ++r)
        for (unsigned c = 1; c <= 3; ++c) g.number(r, c, r * 10 + c);
    return g;
}

std::vector<float> values(const CHART_INFO& c, std::size_t i) {
    return i < c.series.size() ? c.series[i].values : std::vector<float>();
}

TEST(GraphChart, SeriesTakeTheirRowOrColumnOfTheDatasheet) {
    struct Case {
        const char* what;
        bool plotByRows;
        std::vector<std::wstring> names;
        std::vector<unsigned> indexes;
        std::vector<std::wstring> categories;
        std::vector<std::vector<float>> values;
    };
    const std::vector<Case> cases = {
        // The names repeat the column headings: a series per column,
        // whatever the plot setting says.
        {"columns by name", true, {L"North", L"East"}, {1, 3}, {L"1990", L"2000"}, {{11, 21}, {13, 23}}},
        {"rows by name", false, {L"2000"}, {2}, {L"North", L"South", L"East"}, {{21, 22, 23}}},
        // Without names, the chart's own setting decides.
        {"rows by setting", true, {L"", L""}, {1, 2}, {L"North", L"South", L"East"}, {{11, 12, 13}, {21, 22, 23}}},
        {"columns by setting", false, {L""}, {2}, {L"1990", L"2000"}, {{12, 22}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        common::clearError();
        Graph g = datasheet();
        g.plotBy(c.plotByRows);
        for (std::size_t i = 0; i < c.names.size(); ++i) g.series(c.indexes[i], c.names[i]);
        g.bars();
        const std::shared_ptr<CHART_INFO> chart = ReadGraphChart(g.stream());
        ASSERT_TRUE(chart);
        EXPECT_EQ(CHART_INFO::eBar, chart->type);
        EXPECT_EQ(c.categories, chart->categories);
        ASSERT_EQ(c.values.size(), chart->series.size());
        for (std::size_t i = 0; i < c.values.size(); ++i) EXPECT_EQ(c.values[i], values(*chart, i)) << i;
        // A series without a name of its own takes its heading's.
        if (c.names[0].empty()) {
            EXPECT_FALSE(chart->series[0].name.empty());
        }
    }
    common::clearError();
}

TEST(GraphChart, HeadingsInWindows1252AndNumbersAsShown) {
    // Headings' lengths come in one byte or two: both read the same text,
    // a heading of 4 bytes whose first letter would read as a length too.
    for (bool byteLength : {false, true}) {
        Graph g;
        g.label(0, 1, "Caf\xE9 \x80", byteLength).label(1, 0, "Dawn", byteLength).number(1, 1, 2.5);
        g.plotBy(false).series(1, L"").bars();
        const std::shared_ptr<CHART_INFO> chart = ReadGraphChart(g.stream());
        ASSERT_TRUE(chart) << byteLength;
        ASSERT_EQ(1u, chart->series.size());
        EXPECT_EQ(L"Caf\u00E9 \u20AC", chart->series[0].name) << byteLength;
        EXPECT_EQ(std::vector<std::wstring>{L"Dawn"}, chart->categories) << byteLength;
        EXPECT_EQ(std::vector<float>{2.5f}, chart->series[0].values);
    }
    Graph g;
    g.number(1, 0, 1996).number(1, 1, 2.5).plotBy(false).series(1, L"").bars();
    const std::shared_ptr<CHART_INFO> chart = ReadGraphChart(g.stream());
    ASSERT_TRUE(chart);
    EXPECT_EQ(std::vector<std::wstring>{L"1996"}, chart->categories);
}

TEST(GraphChart, DamagedAndForeignStreamsGiveNoChart) {
    Graph full = datasheet();
    full.series(1, L"North").bars();
    const std::string whole = full.stream();
    std::vector<std::pair<const char*, std::string>> cases = {
        {"empty", std::string()},
        {"not a BOF", std::string("\x01\x02\x03\x04\x05\x06\x07\x08", 8)},
        {"globals only", whole.substr(0, whole.find(std::string("\x09\x08", 2), 4))},
    };
    // Every cut of the stream: a chart or none, never a fault.
    for (std::size_t cut = 0; cut < whole.size(); cut += 3) cases.emplace_back("cut", whole.substr(0, cut));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        common::clearError();
        const std::shared_ptr<CHART_INFO> chart = ReadGraphChart(c.second);
        if (std::string(c.first) != "cut") {
            EXPECT_FALSE(chart);
        } else if (chart) {
            EXPECT_LE(chart->series.size(), 1u);
        }
    }
    common::clearError();
    // A datasheet whose cells claim far-away places: the points stay bounded.
    Graph far;
    far.number(60000, 1, 1).number(1, 1, 2).plotBy(false).series(1, L"").bars();
    const std::shared_ptr<CHART_INFO> chart = ReadGraphChart(far.stream());
    ASSERT_TRUE(chart);
    EXPECT_LE(chart->series[0].values.size(), 4096u);
    common::clearError();
}

}  // namespace
