#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cfloat>
#include <memory>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Common/ColorPalette.h"
#include "Common/FileSystem.h"
#include "Common/chart/Chart.h"
#include "Common/xml/DOM.h"
#include "support/OdfChart.h"
#include "support/Png.h"
#include "support/TempDir.h"

#define HAVE_LIBFREETYPE 1
#define GDC_LIB 1
extern "C" {
#include <gdc.h>
#include <gdcpie.h>
}

namespace {

const char* kHead =
    "<?xml version=\"1.0\"?><c:chartSpace xmlns:c=\"http://schemas.openxmlformats.org/drawingml/2006/chart\" "
    "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"><c:chart>";
const char* kTail = "</c:chart></c:chartSpace>";

std::string chartXml(const std::string& body) { return std::string(kHead) + body + kTail; }

std::string series(const std::string& name, const std::vector<std::string>& values, const std::vector<std::string>& cats = {}) {
    std::string s = "<c:ser>";
    if (!name.empty()) s += "<c:tx><c:strRef><c:strCache><c:pt idx=\"0\"><c:v>" + name + "</c:v></c:pt></c:strCache></c:strRef></c:tx>";
    if (!cats.empty()) {
        s += "<c:cat><c:strRef><c:strCache>";
        for (const std::string& c : cats) s += "<c:pt><c:v>" + c + "</c:v></c:pt>";
        s += "</c:strCache></c:strRef></c:cat>";
    }
    s += "<c:val><c:numRef><c:numCache>";
    for (const std::string& v : values) s += "<c:pt><c:v>" + v + "</c:v></c:pt>";
    return s + "</c:numCache></c:numRef></c:val></c:ser>";
}

struct TypeCase {
    const char* plot;
    std::uint32_t type;
};

TEST(Chart2007, TypeFromFirstKnownElementAndGrouping) {
    const TypeCase cases[] = {
        {"<c:barChart><c:grouping val=\"clustered\"/></c:barChart>", 1},
        {"<c:barChart/>", 1},
        {"<c:barChart><c:grouping val=\"stacked\"/></c:barChart>", 2},
        {"<c:barChart><c:grouping/></c:barChart>", 1},
        {"<c:bar3DChart><c:grouping val=\"percentStacked\"/></c:bar3DChart>", 4},
        {"<c:lineChart><c:grouping val=\"standard\"/></c:lineChart>", 7},
        {"<c:layout/><c:barChart/><c:lineChart/>", 1},
        {"<c:doughnutChart/>", 9},
        {"<c:pie3DChart/>", 10},
        // Points over their categories are drawn as lines.
        {"<c:scatterChart/>", 7},
        {"<c:radarChart/>", 7},
        {"<c:stockChart/>", 7},
        {"<c:surface3DChart/>", 6},
        {"<c:valAx/>", 0},
    };
    for (const TypeCase& c : cases) {
        const auto info = CChart2007::fromString(chartXml(std::string("<c:plotArea>") + c.plot + "</c:plotArea>").c_str());
        ASSERT_TRUE(info) << c.plot;
        EXPECT_EQ(info->type, c.type) << c.plot;
    }
}

TEST(Chart2007, TitleParagraphsSeriesAndCategories) {
    const std::string xml = chartXml(
        "<c:title><c:tx><c:rich><a:bodyPr/><a:p><a:r><a:t>Sa</a:t></a:r><a:r><a:t>les</a:t></a:r></a:p>"
        "<a:p><a:r><a:t>2010</a:t></a:r></a:p></c:rich></c:tx></c:title>"
        "<c:plotArea><c:barChart>" +
        series("North", {"1", "2.5", "x"}, {"Jan", "Feb", "Mar"}) + series("", {"4", "5", "6", "7", "8"}, {"ignored"}) +
        "</c:barChart></c:plotArea>");
    const auto info = CChart2007::fromString(xml.c_str());
    EXPECT_TRUE(info->hasTitle);
    EXPECT_EQ(info->title, L"Sales\n2010");
    ASSERT_EQ(info->series.size(), 2u);
    EXPECT_EQ(info->series[0].name, L"North");
    EXPECT_EQ(info->series[0].values, (std::vector<float>{1.0f, 2.5f, 0.0f}));
    EXPECT_EQ(info->series[1].name, L"");
    EXPECT_EQ(info->series[1].values.size(), 5u);
    // Categories come from the first series that has them.
    EXPECT_EQ(info->categories, (std::vector<std::wstring>{L"Jan", L"Feb", L"Mar"}));
}

// Number categories read as a sheet shows them, not as the cache stores
// their binary value; what is not a number stays as written.
TEST(Chart2007, NumberCategoriesReadAsTheSheetShowsThem) {
    auto chart = [](const std::string& cache) {
        return chartXml("<c:plotArea><c:lineChart><c:ser><c:cat><c:numRef><c:numCache><c:formatCode>General</c:formatCode>" + cache +
                        "</c:numCache></c:numRef></c:cat><c:val><c:numLit><c:pt><c:v>1</c:v></c:pt></c:numLit></c:val></c:ser>"
                        "</c:lineChart></c:plotArea>");
    };
    const struct {
        const char* stored;
        const wchar_t* shown;
    } cases[] = {
        {"67.010000000000005", L"67.01"}, {"121.5", L"121.5"}, {"2014", L"2014"}, {"-0.30000000000000004", L"-0.3"},
        {"1E+20", L"1e+20"}, {"0", L"0"}, {"n/a", L"n/a"}, {"12abc", L"12abc"}, {"", L""},
    };
    for (const auto& c : cases) {
        const auto info = CChart2007::fromString(chart(std::string("<c:pt idx=\"0\"><c:v>") + c.stored + "</c:v></c:pt>").c_str());
        ASSERT_EQ(1u, info->categories.size()) << c.stored;
        EXPECT_EQ(c.shown, info->categories[0]) << c.stored;
    }
}

TEST(Chart2007, DamagedSeriesStopsTheListKeepingEarlierOnes) {
    const std::string noCache = "<c:ser><c:val><c:numRef><c:f>A1</c:f></c:numRef></c:val></c:ser>";
    const std::string pointWithoutValue = "<c:ser><c:val><c:numRef><c:numCache><c:pt/></c:numCache></c:numRef></c:val></c:ser>";
    const std::string badName = "<c:ser><c:tx><c:strRef/></c:tx><c:val><c:numLit><c:pt><c:v>3</c:v></c:pt></c:numLit></c:val></c:ser>";
    for (const std::string& bad : {noCache, pointWithoutValue, badName, std::string("<c:ser/>")}) {
        const auto info = CChart2007::fromString(
            chartXml("<c:plotArea><c:lineChart>" + series("A", {"1"}) + bad + series("C", {"2"}) + "</c:lineChart></c:plotArea>").c_str());
        ASSERT_EQ(info->series.size(), 1u) << bad;
        EXPECT_EQ(info->series[0].name, L"A");
    }
    // A literal name and literal values are series like any other.
    const auto info = CChart2007::fromString(chartXml(
        "<c:plotArea><c:areaChart><c:ser><c:tx><c:v>Lit</c:v></c:tx><c:val><c:numLit><c:pt><c:v>7</c:v></c:pt></c:numLit></c:val>"
        "</c:ser></c:areaChart></c:plotArea>").c_str());
    ASSERT_EQ(info->series.size(), 1u);
    EXPECT_EQ(info->series[0].name, L"Lit");
    EXPECT_EQ(info->series[0].values, std::vector<float>{7.0f});
}

// What a chart shows besides its data: its legend, its line markers and its
// pulled-out pie slices.
TEST(Chart2007, LegendMarkersAndExplosion) {
    auto part = [](const std::string& kind, const std::string& inner, const std::string& series, bool legend) {
        std::string ser;
        for (const std::string& extra : {series, std::string()})
            ser += "<c:ser>" + extra + "<c:val><c:numRef><c:numCache><c:pt idx=\"0\"><c:v>1</c:v></c:pt><c:pt idx=\"1\"><c:v>2</c:v></c:pt>"
                   "<c:pt idx=\"2\"><c:v>3</c:v></c:pt></c:numCache></c:numRef></c:val></c:ser>";
        return "<c:chartSpace xmlns:c=\"c\"><c:chart><c:plotArea><c:" + kind + ">" + inner + ser + "</c:" + kind + "></c:plotArea>" +
               (legend ? "<c:legend><c:legendPos val=\"r\"/></c:legend>" : "") + "</c:chart></c:chartSpace>";
    };
    const std::string none = "<c:marker><c:symbol val=\"none\"/></c:marker>";
    const struct {
        std::string xml;
        std::uint8_t legend;
        bool markers;
        std::vector<std::uint16_t> explosion;
    } cases[] = {
        {part("lineChart", "<c:marker val=\"1\"/>", "", true), CHART_INFO::eLegendShown, true, {}},
        {part("lineChart", "", "", false), CHART_INFO::eLegendNone, true, {}},
        {part("lineChart", "<c:marker val=\"0\"/>", "", true), CHART_INFO::eLegendShown, false, {}},
        // The first series has none, the second its automatic ones.
        {part("lineChart", "<c:marker val=\"1\"/>", none, true), CHART_INFO::eLegendShown, true, {}},
        {part("barChart", "", "", true), CHART_INFO::eLegendShown, false, {}},
        {part("pieChart", "", "<c:explosion val=\"10\"/><c:dPt><c:idx val=\"1\"/><c:explosion val=\"30\"/></c:dPt>", true),
         CHART_INFO::eLegendShown, false, {10, 30, 10}},
        {part("pieChart", "", "<c:dPt><c:idx val=\"2\"/><c:explosion val=\"900\"/></c:dPt><c:dPt><c:idx val=\"7\"/>"
                              "<c:explosion val=\"5\"/></c:dPt><c:dPt><c:idx val=\"x\"/><c:explosion val=\"5\"/></c:dPt>", false),
         CHART_INFO::eLegendNone, false, {0, 0, 400}},
        {part("pieChart", "", "<c:explosion val=\"0\"/>", false), CHART_INFO::eLegendNone, false, {}},
    };
    for (const auto& c : cases) {
        const std::shared_ptr<CHART_INFO> info = CChart2007::fromString(c.xml.c_str());
        EXPECT_EQ(c.legend, info->legend) << c.xml;
        EXPECT_EQ(c.markers, info->markers) << c.xml;
        EXPECT_EQ(c.explosion, info->explosion) << c.xml;
    }
    // Only the whole line of each series counts: two series of a line chart without markers.
    const std::shared_ptr<CHART_INFO> bare = CChart2007::fromString(
        ("<c:chartSpace xmlns:c=\"c\"><c:chart><c:plotArea><c:lineChart><c:ser>" + none +
         "<c:val><c:numLit><c:pt idx=\"0\"><c:v>1</c:v></c:pt></c:numLit></c:val></c:ser></c:lineChart></c:plotArea></c:chart></c:chartSpace>").c_str());
    EXPECT_FALSE(bare->markers);
}

TEST(Chart2007, LegendPosition) {
    const std::pair<const char*, std::uint8_t> cases[] = {
        {"<c:legend><c:legendPos val=\"b\"/></c:legend>", CHART_INFO::eLegendBottom},
        {"<c:legend><c:legendPos val=\"t\"/></c:legend>", CHART_INFO::eLegendTop},
        {"<c:legend><c:legendPos val=\"l\"/></c:legend>", CHART_INFO::eLegendLeft},
        {"<c:legend><c:legendPos val=\"tr\"/></c:legend>", CHART_INFO::eLegendRight},
        {"<c:legend/>", CHART_INFO::eLegendRight},
        {"", CHART_INFO::eLegendRight},
    };
    for (const auto& c : cases) {
        const std::string xml = std::string("<c:chartSpace xmlns:c=\"c\"><c:chart><c:plotArea><c:barChart/></c:plotArea>") + c.first +
                                "</c:chart></c:chartSpace>";
        EXPECT_EQ(c.second, CChart2007::fromString(xml.c_str())->legendPosition) << c.first;
    }
}

TEST(Chart2007, UnreadableInputGivesAnEmptyRecord) {
    for (const char* xml : {"", "<c:chartSpace>", "<x/>", "<c:chartSpace><c:chart/></c:chartSpace>"}) {
        const auto info = CChart2007::fromString(xml);
        ASSERT_TRUE(info);
        EXPECT_EQ(info->type, 0u);
        EXPECT_TRUE(info->series.empty());
    }
    EXPECT_EQ(CChart2007::fromString(nullptr)->type, 0u);
    EXPECT_EQ(CChart2007::FromFile(L"/nonexistent/chart1.xml")->type, 0u);
}

TEST(ChartInfo, GeometryHelpers) {
    CHART_INFO c;
    c.left = 102, c.top = 48, c.height = 198, c.width = 300;
    EXPECT_TRUE(c.isInRange(100, 50, 200, 300));
    const int deltas[4][4] = {{3, 0, 0, 0}, {0, -3, 0, 0}, {0, 0, 3, 0}, {0, 0, 0, -3}};
    for (const auto& d : deltas) {
        CHART_INFO off;
        off.left = 100 + d[0], off.top = 50 + d[1], off.height = 200 + d[2], off.width = 300 + d[3];
        EXPECT_FALSE(off.isInRange(100, 50, 200, 300));
    }

    c.dx1 = 304800, c.dy1 = 95200, c.dx2 = 9e9, c.dy2 = 190400;
    c.NormalizeOffset();
    EXPECT_DOUBLE_EQ(c.dx1, 0.5);
    EXPECT_DOUBLE_EQ(c.dy1, 0.5);
    EXPECT_DOUBLE_EQ(c.dx2, 1.0);
    EXPECT_DOUBLE_EQ(c.dy2, 1.0);

    c.SetPowerPointPos(12770 * 10 + 5, 12770 * 3);
    c.SetPowerPointSize(12770 * 100, 12770 * 50);
    EXPECT_EQ(c.left, 10);
    EXPECT_EQ(c.top, 3);
    EXPECT_EQ(c.width, 100);
    EXPECT_EQ(c.height, 50);

    PSR_GRectAtom r;
    r.left = 576, r.top = 432, r.right = 2880, r.bottom = 2160;
    CHART_INFO s;
    CChart2003::addSizeAndPosition(s, r, 5760, 4320);
    EXPECT_TRUE(s.absolutePosition);
    EXPECT_EQ(s.left, 64);
    EXPECT_EQ(s.top, 48);
    EXPECT_EQ(s.width, 256);
    EXPECT_EQ(s.height, 192);
}

CHART_INFO ragged() {
    CHART_INFO c;
    c.type = CHART_INFO::eBar;
    c.width = 400, c.height = 300;
    c.series.push_back({L"", {1, 2, 3}});
    c.series.push_back({L"B", {1, 2, 3, 4, 5}});
    return c;
}

TEST(ChartDrawer, DrawingInputs) {
    CHART_INFO c = ragged();
    const unsigned n = CChartDrawer::PointCount(c);
    ASSERT_EQ(n, 5u);
    const std::vector<float> data = CChartDrawer::GraphData(c, n);
    ASSERT_EQ(data.size(), 10u);
    EXPECT_EQ(data[2], 3.0f);
    EXPECT_EQ(data[3], -FLT_MAX);
    EXPECT_EQ(data[4], -FLT_MAX);
    EXPECT_EQ(data[9], 5.0f);
    EXPECT_EQ(CChartDrawer::XLabels(c, n), (std::vector<std::string>{"1", "2", "3", "4", "5"}));
    EXPECT_EQ(CChartDrawer::LegendLabels(c), (std::vector<std::string>{"Series1", "B"}));
    c.categories = {L"Jan", L"Feb"};
    EXPECT_EQ(CChartDrawer::XLabels(c, n), (std::vector<std::string>{"Jan", "Feb", "", "", ""}));
    // Non-finite values have no point.
    c.series[0].values[0] = std::numeric_limits<float>::infinity();
    EXPECT_EQ(CChartDrawer::GraphData(c, n)[0], -FLT_MAX);
}

TEST(ChartDrawer, GraphTypesAndStacking) {
    // gdchart: LINE 0, AREA 1, BAR 2, 3DBAR 16, 3DAREA 18, 3DLINE 19; stacking: DEPTH 0, SUM 1, BESIDE 2.
    // Areas stand behind each other (by depth), so that none hides another.
    const int expected[9][2] = {{0, -1}, {2, 2}, {2, 1}, {16, 2}, {16, 1}, {1, 0}, {18, 0}, {0, 2}, {19, 2}};
    for (std::uint32_t type = 0; type < 9; ++type) {
        const std::pair<int, int> s = CChartDrawer::GraphSettings(type);
        EXPECT_EQ(expected[type][0], s.first) << type;
        EXPECT_EQ(expected[type][1], s.second) << type;  // stacked bars add up
    }
}

TEST(ChartDrawer, LongLabelsAreCut) {
    CHART_INFO c = ragged();
    c.categories = {L"Average early literacy", L"Short"};
    c.series[0].name = L"Any graduate education";
    EXPECT_EQ(CChartDrawer::XLabels(c, 2, 8), (std::vector<std::string>{"Average\xe2\x80\xa6", "Short"}));
    EXPECT_EQ(CChartDrawer::LegendLabels(c, 5)[0], "Any \xe2\x80\xa6");
    // Long labels still leave the plot room: the picture is drawn.
    testsupport::TempDir dir;
    auto small = std::make_shared<CHART_INFO>(c);
    small->width = 480, small->height = 320;
    small->categories.assign(5, std::wstring(60, L'x'));
    EXPECT_TRUE(CChartDrawer::Draw(FileSystem::stringToWstring(dir.file("l.png")), small));
}

TEST(ChartDrawer, DocumentTextKeepsItsCharacters) {
    if (CChartDrawer::FontPath().empty()) GTEST_SKIP() << "no TrueType font installed";
    // UTF-8 for the TrueType font; "&" must not start a character reference.
    EXPECT_EQ(CChartDrawer::ChartText(L"\u03a9 & &#65; \u65e5"), "\xce\xa9 &#38; &#38;#65; \xe6\x97\xa5");
    EXPECT_EQ(CChartDrawer::ChartText(L"a\r\nb\tc"), "a\nb c");
}

testsupport::Picture readPng(const std::string& path) { return testsupport::inspectPng(path); }

TEST(ChartDrawer, DrawsEveryTypeAsPng) {
    testsupport::TempDir dir;
    for (std::uint32_t type = 0; type <= 10; ++type) {
        auto c = std::make_shared<CHART_INFO>(ragged());
        c->type = type;
        c->title = L"Sales \u03a9";
        c->categories = {L"Jan", L"Feb", L"M\u00e4r"};
        const std::string path = dir.file("chart" + std::to_string(type) + ".png");
        ASSERT_TRUE(CChartDrawer::Draw(FileSystem::stringToWstring(path), c)) << type;
        const testsupport::Picture png = readPng(path);
        EXPECT_EQ(png.width, 400) << type;
        EXPECT_EQ(png.height, 300) << type;
    }
}

TEST(ChartDrawer, FailuresLeaveNoFile) {
    testsupport::TempDir dir;
    CHART_INFO noSeries;
    noSeries.width = 100, noSeries.height = 100;
    CHART_INFO noSize = ragged();
    noSize.width = 0;
    CHART_INFO pieNoSize = ragged();
    pieNoSize.type = CHART_INFO::ePie;
    pieNoSize.height = -5;
    CHART_INFO emptySeries = ragged();
    emptySeries.series = {{L"x", {}}};
    for (const CHART_INFO& c : {noSeries, noSize, pieNoSize, emptySeries}) {
        const std::string path = dir.file("x.png");
        EXPECT_FALSE(CChartDrawer::Draw(FileSystem::stringToWstring(path), std::make_shared<CHART_INFO>(c)));
        EXPECT_FALSE(FileSystem::fileExists(FileSystem::stringToWstring(path)));
    }
    EXPECT_FALSE(CChartDrawer::Draw(L"/nonexistent/folder/x.png", std::make_shared<CHART_INFO>(ragged())));
    EXPECT_FALSE(CChartDrawer::Draw(FileSystem::stringToWstring(dir.file("y.png")), nullptr));
}

TEST(ChartDrawer, PieSettingsAreRestored) {
    testsupport::TempDir dir;
    const unsigned short depth = GDCPIE_3d_depth, angle = GDCPIE_3d_angle, perspective = GDCPIE_perspective;
    auto pie3d = std::make_shared<CHART_INFO>(ragged());
    pie3d->type = CHART_INFO::ePie3D;
    pie3d->hasTitle = true;  // titled by the first series' name
    ASSERT_TRUE(CChartDrawer::Draw(FileSystem::stringToWstring(dir.file("p3.png")), pie3d));
    EXPECT_EQ(GDCPIE_3d_depth, depth);
    EXPECT_EQ(GDCPIE_3d_angle, angle);
    EXPECT_EQ(GDCPIE_perspective, perspective);
    EXPECT_EQ(GDCPIE_Color, nullptr);
    EXPECT_EQ(GDCPIE_title, nullptr);
    // The first series is shorter than the longest: its missing slices are left out.
    auto pie = std::make_shared<CHART_INFO>(ragged());
    pie->type = CHART_INFO::ePie;
    ASSERT_TRUE(CChartDrawer::Draw(FileSystem::stringToWstring(dir.file("p2.png")), pie));
    EXPECT_EQ(readPng(dir.file("p2.png")).width, 400);
}

// Far-apart values once made the axis walk in tiny steps for minutes.
TEST(ChartDrawer, FarApartValuesDraw) {
    testsupport::TempDir dir;
    for (std::uint32_t type : {1u, 2u, 5u, 7u}) {
        auto c = std::make_shared<CHART_INFO>(ragged());
        c->type = type;
        c->series[0].values = {8, 5, 3.7e19f, -2, std::numeric_limits<float>::max()};
        EXPECT_TRUE(CChartDrawer::Draw(FileSystem::stringToWstring(dir.file("far.png")), c)) << type;
    }
}

// The drawing library divided by zero on pictures a few pixels wide.
TEST(ChartDrawer, TinyChartsAreDrawnAtALeastSize) {
    testsupport::TempDir dir;
    for (std::uint32_t type : {1u, 3u, 7u, 9u, 10u}) {
        auto c = std::make_shared<CHART_INFO>(ragged());
        c->type = type;
        c->width = 20, c->height = 7;
        ASSERT_TRUE(CChartDrawer::Draw(FileSystem::stringToWstring(dir.file("tiny.png")), c)) << type;
        const testsupport::Picture png = readPng(dir.file("tiny.png"));
        EXPECT_EQ(png.width, CChartDrawer::kMinWidth);
        EXPECT_EQ(png.height, CChartDrawer::kMinHeight);
    }
}

TEST(ChartDrawer, HugeChartsAreDrawnAtABoundedSize) {
    testsupport::TempDir dir;
    auto c = std::make_shared<CHART_INFO>(ragged());
    c->width = 30000, c->height = 20000;
    c->series[0].values.assign(100000, 1.0f);
    ASSERT_TRUE(CChartDrawer::Draw(FileSystem::stringToWstring(dir.file("big.png")), c));
    const testsupport::Picture png = readPng(dir.file("big.png"));
    EXPECT_EQ(png.width, CChartDrawer::kMaxSide);
    EXPECT_EQ(png.height, CChartDrawer::kMaxSide);
}

}  // namespace

namespace {

struct ViewCase {
    int width, height;
    std::size_t series, points, titleChars, labelChars;
};

// What a picture can show is all that is drawn, whatever the record holds:
// the work of a drawing is bounded by the picture, not by the document.
TEST(ChartDrawer, TheDrawnViewIsBoundedByThePicture) {
    const ViewCase cases[] = {
        {400, 300, 3, 50, 10, 5},                   // small: all of it
        {400, 300, 200, 5000, 1 << 20, 300},        // huge: series, points, title and labels cut
        {2000, 2000, 64, 2000, 1 << 22, 10},
        {0, 0, 2, 10, 100, 3},                      // no size yet: the least size counts
    };
    for (const ViewCase& c : cases) {
        CHART_INFO chart;
        chart.type = CHART_INFO::eLine;
        chart.width = static_cast<std::int16_t>(c.width);
        chart.height = static_cast<std::int16_t>(c.height);
        chart.title.assign(c.titleChars, L'T');
        for (std::size_t s = 0; s < c.series; ++s) {
            CHART_SERIES series;
            series.name.assign(c.labelChars, L'N');
            series.values.assign(c.points, 1.5f);
            chart.series.push_back(series);
        }
        chart.categories.assign(c.points, std::wstring(c.labelChars, L'C'));
        const CHART_INFO view = CChartDrawer::DrawnView(chart);
        const int width = std::max(c.width, CChartDrawer::kMinWidth), height = std::max(c.height, CChartDrawer::kMinHeight);
        std::size_t values = 0;
        for (const CHART_SERIES& s : view.series) {
            values += s.values.size();
            EXPECT_LE(s.values.size(), static_cast<std::size_t>(width));  // a pixel per point
            EXPECT_LE(s.name.size(), CChartDrawer::kMaxLabel);
        }
        EXPECT_LE(view.series.size(), CChartDrawer::kMaxSeries);
        EXPECT_LE(values, CChartDrawer::kMaxValues);
        EXPECT_LE(view.categories.size(), view.series.empty() ? 0 : view.series.front().values.size());
        for (const std::wstring& label : view.categories) EXPECT_LE(label.size(), CChartDrawer::kMaxLabel);
        EXPECT_LE(view.title.size(), static_cast<std::size_t>(std::max(8, width / 5) * std::max(1, height / 3 / 18)));
        if (c.width > 0 && c.series <= CChartDrawer::kMaxSeries && c.points * c.series <= CChartDrawer::kMaxValues && c.points <= 240 &&
            c.titleChars <= 80) {
            // A chart within every bound is drawn whole.
            EXPECT_EQ(c.series, view.series.size());
            EXPECT_EQ(c.points, view.series.front().values.size());
            EXPECT_EQ(chart.title, view.title);
        }
        // Equal views are one picture; another size is another.
        EXPECT_TRUE(CChartDrawer::SameDrawing(chart, view));
        EXPECT_EQ(CChartDrawer::Fingerprint(chart), CChartDrawer::Fingerprint(view));
        CHART_INFO wider = chart;
        wider.width = static_cast<std::int16_t>(width + 1);
        EXPECT_FALSE(CChartDrawer::SameDrawing(chart, wider));
    }
}

// A title of megabytes draws as fast as a short one: it is cut first.
TEST(ChartDrawer, AHugeTitleIsCutBeforeLayout) {
    testsupport::TempDir dir;
    auto chart = std::make_shared<CHART_INFO>();
    chart->type = CHART_INFO::ePie;
    chart->width = 300;
    chart->height = 200;
    chart->title.assign(4u << 20, L'W');
    chart->series.push_back(CHART_SERIES{L"s", {1, 2, 3}});
    const std::string path = dir.file("t.png");
    ASSERT_TRUE(CChartDrawer::Draw(std::wstring(path.begin(), path.end()), chart));
    EXPECT_EQ(300, testsupport::inspectPng(path).width);
    EXPECT_LE(CChartDrawer::DrawnView(*chart).title.size(), 300u / 5 * 3);
}

}  // namespace

TEST(ChartOdf, KindTitleSeriesAndCategoriesFromTheLocalTable) {
    const std::vector<std::vector<std::string>> rows = {{"", "North", "South"}, {"Q1", "12", "9"}, {"Q2", "15", "11"}};
    const struct {
        const char* kind;
        std::uint32_t type;
    } kinds[] = {{"chart:bar", CHART_INFO::eBar},  {"chart:line", CHART_INFO::eLine}, {"chart:circle", CHART_INFO::ePie},
                 {"chart:area", CHART_INFO::eArea}, {"chart:unheard-of", CHART_INFO::eBar}};
    for (const auto& k : kinds) {
        const auto bytes = testsupport::OdfChartPackage(k.kind, "Sales", rows);
        const auto chart = CChartOdf::FromPackage(bytes.data(), bytes.size());
        ASSERT_TRUE(chart) << k.kind;
        EXPECT_EQ(k.type, chart->type) << k.kind;
        EXPECT_TRUE(chart->hasTitle);
        EXPECT_EQ(L"Sales", chart->title);
        ASSERT_EQ(2u, chart->series.size());
        EXPECT_EQ(L"South", chart->series[1].name);
        EXPECT_EQ((std::vector<float>{12, 15}), chart->series[0].values);
        EXPECT_EQ((std::vector<std::wstring>{L"Q1", L"Q2"}), chart->categories);
    }
    // Only as many columns as the chart has series are series.
    const auto one = testsupport::OdfChartPackage("chart:bar", "", rows, "<chart:series/>");
    const auto chart = CChartOdf::FromPackage(one.data(), one.size());
    ASSERT_TRUE(chart);
    EXPECT_FALSE(chart->hasTitle);
    EXPECT_EQ(1u, chart->series.size());
}

TEST(ChartOdf, RepeatCountsAreBoundedAndNonChartsGiveNothing) {
    // A row said to repeat a billion times counts only as far as can be drawn.
    testsupport::ZipBuilder zip;
    zip.add("content.xml",
            "<office:document-content xmlns:office=\"o\" xmlns:chart=\"c\" xmlns:table=\"t\" xmlns:text=\"x\">"
            "<office:body><office:chart><chart:chart chart:class=\"chart:bar\"><chart:plot-area><chart:series/>"
            "</chart:plot-area><table:table><table:table-header-rows><table:table-row><table:table-cell/>"
            "<table:table-cell><text:p>A</text:p></table:table-cell></table:table-row></table:table-header-rows>"
            "<table:table-rows><table:table-row table:number-rows-repeated=\"1000000000\"><table:table-cell/>"
            "<table:table-cell office:value-type=\"float\" office:value=\"1\" table:number-columns-repeated=\"99999\"/>"
            "</table:table-row></table:table-rows></table:table></chart:chart></office:chart></office:body>"
            "</office:document-content>");
    const auto bytes = zip.build();
    const auto chart = CChartOdf::FromPackage(bytes.data(), bytes.size());
    ASSERT_TRUE(chart);
    ASSERT_EQ(1u, chart->series.size());
    EXPECT_LE(chart->series[0].values.size(), CChartDrawer::kMaxPoints);
    EXPECT_GT(chart->series[0].values.size(), 0u);

    const std::string text = "not a package";
    EXPECT_FALSE(CChartOdf::FromPackage(text.data(), text.size()));
    EXPECT_FALSE(CChartOdf::FromPackage(nullptr, 0));
    testsupport::ZipBuilder empty;
    empty.add("content.xml", "<office:document-content><office:body><office:text/></office:body></office:document-content>");
    const auto noChart = empty.build();
    EXPECT_FALSE(CChartOdf::FromPackage(noChart.data(), noChart.size()));
}

namespace {

// The picture as rows of 0xRRGGBB pixels.
struct Pixels {
    int width = 0, height = 0;
    std::vector<int> rgb;
    int at(int x, int y) const { return rgb[static_cast<std::size_t>(y) * width + x]; }
    bool blankColumn(int x) const {
        for (int y = 0; y < height; ++y)
            if (at(x, y) != 0xFFFFFF) return false;
        return true;
    }
};

Pixels pixelsOf(const std::string& path) {
    Pixels p;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return p;
    gdImagePtr im = gdImageCreateFromPng(f);
    std::fclose(f);
    if (im == nullptr) return p;
    p.width = gdImageSX(im), p.height = gdImageSY(im);
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            const int c = gdImageGetTrueColorPixel(im, x, y);
            p.rgb.push_back(gdTrueColorGetRed(c) << 16 | gdTrueColorGetGreen(c) << 8 | gdTrueColorGetBlue(c));
        }
    gdImageDestroy(im);
    return p;
}

std::size_t pixelsOfColour(const Pixels& p, unsigned rgb) {
    return static_cast<std::size_t>(std::count(p.rgb.begin(), p.rgb.end(), static_cast<int>(rgb & 0xFFFFFF)));
}

// Areas stand behind each other: a lower one, given before or after a
// higher one, still shows.
TEST(ChartDrawer, NoAreaHidesAnother) {
    testsupport::TempDir dir;
    const ColorPalette palette(2);
    for (std::uint32_t type : {CHART_INFO::eArea, CHART_INFO::eArea3D}) {
        for (bool highFirst : {true, false}) {
            auto c = std::make_shared<CHART_INFO>();
            c->type = type;
            c->width = 400, c->height = 300;
            const CHART_SERIES high{L"High", {50, 60, 70, 80}}, low{L"Low", {5, 6, 7, 8}};
            c->series = highFirst ? std::vector<CHART_SERIES>{high, low} : std::vector<CHART_SERIES>{low, high};
            const std::string path = dir.file("area.png");
            ASSERT_TRUE(CChartDrawer::Draw(FileSystem::stringToWstring(path), c));
            const Pixels p = pixelsOf(path);
            // Each area shows far more than its legend box.
            for (unsigned s = 0; s < 2; ++s)
                EXPECT_GT(pixelsOfColour(p, palette.getColor(s)), 400u) << type << " " << highFirst << " " << s;
        }
    }
}

// The points of lines and areas sit on the frame's edges: their first and
// last labels are not cut by the picture's edges.
TEST(ChartDrawer, EdgeLabelsOfLinesShowWhole) {
    testsupport::TempDir dir;
    for (std::uint32_t type : {CHART_INFO::eLine, CHART_INFO::eArea}) {
        auto c = std::make_shared<CHART_INFO>();
        c->type = type;
        c->width = 400, c->height = 300;
        c->legend = CHART_INFO::eLegendNone;
        c->categories = {L"1st Quarter", L"2nd Qtr", L"3rd Qtr", L"4th Quarter"};
        c->series.push_back({L"Sales", {8, 3, 1, 1}});
        const std::string path = dir.file("edges.png");
        ASSERT_TRUE(CChartDrawer::Draw(FileSystem::stringToWstring(path), c));
        const Pixels p = pixelsOf(path);
        ASSERT_GT(p.width, 0);
        EXPECT_TRUE(p.blankColumn(0)) << type;
        EXPECT_TRUE(p.blankColumn(p.width - 1)) << type;
    }
}

// The legend stands beside the plot's frame, not a hundred pixels off.
TEST(ChartDrawer, TheLegendStandsNextToThePlot) {
    testsupport::TempDir dir;
    auto blankRun = [](const Pixels& p, int x, int n) {
        for (int i = 0; i < n; ++i)
            if (x - i < 0 || !p.blankColumn(x - i)) return false;
        return true;
    };
    for (std::uint32_t type : {CHART_INFO::eLine, CHART_INFO::eBar, CHART_INFO::eArea}) {
        auto c = std::make_shared<CHART_INFO>(ragged());
        c->type = type;
        c->width = 740, c->height = 300;
        c->series[1].name = L"Second series";
        const std::string path = dir.file("legend.png");
        ASSERT_TRUE(CChartDrawer::Draw(FileSystem::stringToWstring(path), c));
        const Pixels p = pixelsOf(path);
        ASSERT_EQ(740, p.width);
        int x = p.width - 1;
        while (x > 0 && p.blankColumn(x)) --x;  // the legend's right end
        while (x > 0 && !blankRun(p, x, 6)) --x;  // its names and boxes
        int blank = 0;
        while (x > 0 && p.blankColumn(x)) --x, ++blank;
        EXPECT_GT(x, p.width / 2) << type;  // the plot's frame
        EXPECT_LT(blank, 30) << type;
    }
    // A legend at the bottom lies below the axis, the plot taking the whole width.
    for (std::uint8_t at : {CHART_INFO::eLegendBottom, CHART_INFO::eLegendTop}) {
        auto c = std::make_shared<CHART_INFO>(ragged());
        c->legendPosition = at;
        c->width = 740, c->height = 300;
        const std::string path = dir.file("rows.png");
        ASSERT_TRUE(CChartDrawer::Draw(FileSystem::stringToWstring(path), c));
        const Pixels p = pixelsOf(path);
        int right = p.width - 1;
        while (right > 0 && p.blankColumn(right)) --right;
        EXPECT_GT(right, p.width - 40) << int(at);
        // The first series' box: in the lowest rows, or the highest.
        const unsigned first = ColorPalette(2).getColor(0) & 0xFFFFFF;
        std::size_t boxes = 0;
        for (int y = at == CHART_INFO::eLegendBottom ? p.height - 24 : 0; y < (at == CHART_INFO::eLegendBottom ? p.height : 24); ++y)
            for (int x = 0; x < p.width; ++x) boxes += p.at(x, y) == static_cast<int>(first);
        EXPECT_GT(boxes, 30u) << int(at);
    }
    // Without a legend the plot takes the whole width.
    auto bare = std::make_shared<CHART_INFO>(ragged());
    bare->legend = CHART_INFO::eLegendNone;
    bare->type = CHART_INFO::eLine;
    bare->width = 740, bare->height = 300;
    const std::string path = dir.file("bare.png");
    ASSERT_TRUE(CChartDrawer::Draw(FileSystem::stringToWstring(path), bare));
    const Pixels p = pixelsOf(path);
    int right = p.width - 1;
    while (right > 0 && p.blankColumn(right)) --right;
    EXPECT_GT(right, p.width - 40);
}

// Legends of many long names take no longer than the picture's room for them.
TEST(ChartDrawer, CrowdedLegendsAreBounded) {
    testsupport::TempDir dir;
    for (std::uint8_t at : {CHART_INFO::eLegendRight, CHART_INFO::eLegendBottom}) {
        for (std::uint32_t type : {CHART_INFO::ePie, CHART_INFO::eBar}) {
            auto c = std::make_shared<CHART_INFO>();
            c->type = type;
            c->legendPosition = at;
            c->width = 1200, c->height = 800;
            const unsigned sets = type == CHART_INFO::ePie ? 1 : CChartDrawer::kMaxSeries;
            for (unsigned s = 0; s < sets; ++s) c->series.push_back({std::wstring(200, L'n') + std::to_wstring(s), std::vector<float>(type == CHART_INFO::ePie ? 2000 : 20, 1.0f)});
            c->categories.assign(2000, std::wstring(200, L'c'));
            const auto start = std::chrono::steady_clock::now();
            ASSERT_TRUE(CChartDrawer::Draw(FileSystem::stringToWstring(dir.file("crowd.png")), c)) << int(at) << " " << type;
            EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10)) << int(at) << " " << type;
        }
    }
}

// Markers, a legend and pulled-out slices are part of what is drawn: charts
// that differ in them are drawn apart.
TEST(ChartDrawer, LookIsPartOfTheDrawing) {
    CHART_INFO plain = ragged();
    plain.type = CHART_INFO::ePie;
    CHART_INFO marked = plain, legendless = plain, exploded = plain;
    marked.markers = true;
    legendless.legend = CHART_INFO::eLegendNone;
    exploded.explosion = {0, 25};
    for (const CHART_INFO* other : {&marked, &legendless, &exploded}) {
        EXPECT_FALSE(CChartDrawer::SameDrawing(plain, *other));
        EXPECT_NE(CChartDrawer::Fingerprint(plain), CChartDrawer::Fingerprint(*other));
    }
    EXPECT_TRUE(CChartDrawer::SameDrawing(exploded, CHART_INFO(exploded)));
    // Pulled-out slices beside a legend, and without one, fill the picture's size.
    testsupport::TempDir dir;
    for (std::uint8_t legend : {CHART_INFO::eLegendShown, CHART_INFO::eLegendNone}) {
        auto pie = std::make_shared<CHART_INFO>(exploded);
        pie->explosion = {400, 0, 50};
        pie->legend = legend;
        ASSERT_TRUE(CChartDrawer::Draw(FileSystem::stringToWstring(dir.file("pie.png")), pie));
        const Pixels p = pixelsOf(dir.file("pie.png"));
        EXPECT_EQ(400, p.width);
        EXPECT_GT(pixelsOfColour(p, ColorPalette(5).getColor(2)), 200u);
    }
}

}  // namespace

namespace {

// Series shape properties as a chart part writes them: a fill and a line.
std::string colouredSeries(const std::string& fill, const std::string& line, const std::string& points = "") {
    std::string s = series("s", {"1", "2", "3"});
    s.insert(s.find("<c:val>"), "<c:spPr><a:solidFill><a:srgbClr val=\"" + fill + "\"/></a:solidFill><a:ln><a:solidFill><a:srgbClr val=\"" +
                                    line + "\"/></a:solidFill></a:ln></c:spPr>" + points);
    return s;
}

int hexColour(expatc::DOMNode* element) {
    if (element == nullptr) return -1;
    for (expatc::DOMNode* c = element->getFirstChild(); c != nullptr; c = c->getNextSibling()) {
        const char* name = c->nameUtf8();
        if (name == nullptr || std::strstr(name, "solidFill") == nullptr || c->getFirstChild() == nullptr) continue;
        const char* v = c->getFirstChild()->getAttributes()->findUtf8("val");
        return v != nullptr ? static_cast<int>(std::strtol(v, nullptr, 16)) : -1;
    }
    return -1;
}

}  // namespace

TEST(Chart2007, SeriesAndSlicesTakeTheColoursTheirPropertiesGive) {
    // The reader of the part resolves colours; lines take their line's.
    const CChart2007::ShapeColour colour = [](expatc::DOMNode* spPr, bool line) {
        if (!line) return hexColour(spPr);
        for (expatc::DOMNode* c = spPr != nullptr ? spPr->getFirstChild() : nullptr; c != nullptr; c = c->getNextSibling())
            if (std::strstr(c->nameUtf8(), "ln") != nullptr) return hexColour(c);
        return -1;
    };
    const CChart2007::AccentColour accent = [](int k) { return 0x100 * k; };
    const struct {
        const char* kind;
        int first, second;
    } cases[] = {
        {"barChart", 0x112233, 0x445566},
        {"lineChart", 0xAA0000, 0xBB0000},
        {"areaChart", 0x112233, 0x445566},
    };
    for (const auto& c : cases) {
        const std::string plot = std::string("<c:plotArea><c:") + c.kind + ">" + colouredSeries("112233", "AA0000") +
                                 colouredSeries("445566", "BB0000") + "</c:" + c.kind + "></c:plotArea>";
        expatc::DOMDocument doc;
        const std::string xml = chartXml(plot);
        ASSERT_EQ(0, doc.parseXML(xml.c_str(), static_cast<int>(xml.size()), nullptr));
        const auto info = CChart2007::FromXML(&doc, colour, accent);
        ASSERT_EQ(2u, info->series.size()) << c.kind;
        EXPECT_EQ(c.first, info->series[0].color) << c.kind;
        EXPECT_EQ(c.second, info->series[1].color) << c.kind;
        // Without a resolver the palette colours them.
        EXPECT_EQ(-1, CChart2007::FromXML(&doc)->series[0].color) << c.kind;
    }
    const std::string points = "<c:dPt><c:idx val=\"2\"/><c:spPr><a:solidFill><a:srgbClr val=\"00FF00\"/></a:solidFill></c:spPr></c:dPt>"
                               "<c:dPt><c:idx val=\"99\"/><c:spPr><a:solidFill><a:srgbClr val=\"0000FF\"/></a:solidFill></c:spPr></c:dPt>";
    const std::string xml = chartXml("<c:plotArea><c:pieChart>" + colouredSeries("112233", "AA0000", points) + "</c:pieChart></c:plotArea>");
    expatc::DOMDocument doc;
    ASSERT_EQ(0, doc.parseXML(xml.c_str(), static_cast<int>(xml.size()), nullptr));
    const auto pie = CChart2007::FromXML(&doc, colour, accent);
    // The third slice has its own colour, the others the accents in turn; a
    // point beyond the values is none.
    EXPECT_EQ((std::vector<int>{0x100, 0x200, 0x00FF00}), pie->pointColors);
}

TEST(Chart2007, StylesColourTheSeriesTheChartLeavesAlone) {
    const CChart2007::ShapeColour none = [](expatc::DOMNode*, bool) { return -1; };
    const CChart2007::AccentColour accent = [](int k) { return k == 2 ? 0x804020 : 0x010101 * k; };
    auto colours = [&](const std::string& style) {
        const std::string xml = std::string(kHead).replace(std::string(kHead).find("<c:chart>"), 9, style + "<c:chart>") +
                                "<c:plotArea><c:barChart>" + series("a", {"1"}) + series("b", {"1"}) + series("c", {"1"}) +
                                "</c:barChart></c:plotArea>" + kTail;
        expatc::DOMDocument doc;
        EXPECT_EQ(0, doc.parseXML(xml.c_str(), static_cast<int>(xml.size()), nullptr));
        std::vector<int> out;
        for (const CHART_SERIES& s : CChart2007::FromXML(&doc, none, accent)->series) out.push_back(s.color);
        return out;
    };
    // No style, or a colourful one: the accents in turn.
    EXPECT_EQ((std::vector<int>{0x010101, 0x804020, 0x030303}), colours(""));
    EXPECT_EQ((std::vector<int>{0x010101, 0x804020, 0x030303}), colours("<c:style val=\"10\"/>"));
    // Style 12: shades of the second accent, dark to light.
    const std::vector<int> mono = colours("<c:style val=\"12\"/>");
    ASSERT_EQ(3u, mono.size());
    EXPECT_EQ(0x402010, mono[0]);
    EXPECT_EQ(0x804020, mono[1]);
    EXPECT_GT(mono[2] & 0xFF, 0x20);
    // Style 1: greys.
    const std::vector<int> grey = colours("<c:style val=\"1\"/>");
    ASSERT_EQ(3u, grey.size());
    EXPECT_EQ(0x808080, grey[1]);
}
