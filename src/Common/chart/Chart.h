#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace expatc {
class DOMDocument;
class DOMNode;
}  // namespace expatc

// A slide rectangle of the 97-2003 presentation format (master units).
struct PSR_GRectAtom {
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;
};

struct CHART_SERIES {
    std::wstring name;
    std::vector<float> values;
    int color = -1;  // 0xRRGGBB as the chart gives it; -1: the palette's
};

// Every chart, whatever format it came from, is reduced to this record and
// drawn as a picture.
struct CHART_INFO {
    enum Type : std::uint32_t {
        eNone = 0, eBar = 1, eBarStacked = 2, eBar3D = 3, eBar3DStacked = 4, eArea = 5, eArea3D = 6,
        eLine = 7, eLine3D = 8, ePie = 9, ePie3D = 10
    };

    // Sheet anchor: first column, first row, last column, last row.
    std::uint32_t col1 = 0, row1 = 0, col2 = 0, row2 = 0;
    // Offsets into those cells; fractions of a cell once normalised.
    double dx1 = 0, dy1 = 0, dx2 = 0, dy2 = 0;
    std::wstring title;
    bool hasTitle = false;
    bool absolutePosition = false;
    std::int16_t left = 0, top = 0, width = 0, height = 0;
    std::uint32_t type = eNone;
    std::vector<std::wstring> categories;
    std::vector<CHART_SERIES> series;
    // Whether the chart shows a legend; charts that do not say get one.
    enum Legend : std::uint8_t { eLegendAuto = 0, eLegendNone = 1, eLegendShown = 2 };
    std::uint8_t legend = eLegendAuto;
    enum LegendPosition : std::uint8_t { eLegendRight = 0, eLegendBottom = 1, eLegendTop = 2, eLegendLeft = 3 };
    std::uint8_t legendPosition = eLegendRight;
    // Line charts: a marker at each value.
    bool markers = false;
    // Scatter and bubble charts: the categories are the points' x values.
    bool scatter = false;
    // Radar charts: categories around a circle, values out from its middle.
    bool radar = false;
    // Pie slices pulled out of the pie, in percent of its radius, by point
    // (points beyond the list: none).
    std::vector<std::uint16_t> explosion;
    // Labels on the points: their values, or (pies) their shares in percent.
    bool valueLabels = false, percentLabels = false;
    // The format code the values are shown with ("0.0", "0%", ...), empty for general.
    std::wstring valueFormat;
    // Pies: each slice's colour as the chart gives it (-1 or beyond the
    // list: the palette's).
    std::vector<int> pointColors;

    // EMU offsets to fractions of a default cell, at most 1.
    void NormalizeOffset();
    bool isInRange(int left, int top, int height, int width) const;
    void SetPowerPointPos(std::int64_t x, std::int64_t y);
    void SetPowerPointSize(std::int64_t cx, std::int64_t cy);
};

// Reads a DrawingML chart part.
class CChart2007 {
public:
    // The colour (0xRRGGBB, -1 none) a series' or point's shape properties
    // (null when it has none) give its fill, or its line when the series is
    // drawn as one; and the theme's accent colour k (1-6). The reader of the
    // part knows the theme that colours name; without them the drawing's
    // palette colours the chart.
    typedef std::function<int(expatc::DOMNode* spPr, bool line)> ShapeColour;
    typedef std::function<int(int k)> AccentColour;
    static std::shared_ptr<CHART_INFO> FromXML(expatc::DOMDocument* document, const ShapeColour& colour = nullptr,
                                               const AccentColour& accent = nullptr);
    static std::shared_ptr<CHART_INFO> fromString(const char* xml);
    static std::shared_ptr<CHART_INFO> fromString(const char* xml, std::size_t length);
    static std::shared_ptr<CHART_INFO> FromFile(const std::wstring& path);
    static expatc::DOMNode* findChildItem(expatc::DOMNode* node, const wchar_t* name);
    static expatc::DOMNode* getNextSibling(expatc::DOMNode* node, const wchar_t* name);

    // The first chart of an embedded 2007 workbook, placed on a slide.
    static int addChartsFromMemory(const void* data, int size, const PSR_GRectAtom* rect, int slideWidth,
                                   int slideHeight, std::list<std::shared_ptr<CHART_INFO>>& list);
};

// Reads a chart an office suite embeds as an OpenDocument package.
class CChartOdf {
public:
    static std::shared_ptr<CHART_INFO> FromXML(expatc::DOMDocument* document);
    // The chart of the package's "content.xml"; null when there is none.
    static std::shared_ptr<CHART_INFO> FromPackage(const void* data, std::size_t size);
};

// The first chart of an embedded 97-2003 workbook, placed on a slide.
class CChart2003 {
public:
    static int scaledX(double v, double total);
    static int scaledY(double v, double total);
    static void addSizeAndPosition(CHART_INFO& chart, const PSR_GRectAtom& rect, int slideWidth, int slideHeight);
    static int addChartsFromMemory(const void* data, int size, const PSR_GRectAtom* rect, int slideWidth,
                                   int slideHeight, std::list<std::shared_ptr<CHART_INFO>>& list);
};

// Draws a chart record as a PNG picture. One drawing at a time: the
// drawing library keeps its settings in process-wide variables.
class CChartDrawer {
public:
    // Pictures larger than this are drawn at this size; the page scales them.
    static constexpr int kMaxSide = 2000;
    static constexpr int kMinWidth = 240, kMinHeight = 160;
    static constexpr unsigned kMaxPoints = 2000;
    static constexpr unsigned kMaxSeries = 64;
    // Values drawn in all: the drawing library's time grows with them.
    static constexpr unsigned kMaxValues = 8192;
    // Characters of a category label or series name the picture is given.
    static constexpr unsigned kMaxLabel = 64;

    static bool Draw(const std::wstring& path, std::shared_ptr<CHART_INFO> chart);

    // What the picture of a chart can show, and all that is drawn: at most
    // kMaxSeries series and as many points as the picture is wide
    // (kMaxValues in all), labels and names of kMaxLabel characters, the
    // title cut to the lines and characters the picture has room for.
    static CHART_INFO DrawnView(const CHART_INFO& chart);
    // Equal for charts whose pictures are equal (their drawn views and
    // sizes); SameDrawing tells them apart exactly.
    static std::uint64_t Fingerprint(const CHART_INFO& chart);
    static bool SameDrawing(const CHART_INFO& a, const CHART_INFO& b);

    // What the drawing is given, exposed for checking.
    static unsigned PointCount(const CHART_INFO& chart);
    // At most maxChars characters each (0: no limit), the cut marked with an ellipsis.
    static std::vector<std::string> XLabels(const CHART_INFO& chart, unsigned n, unsigned maxChars = 0);
    // Series after series, n values each; positions a series does not reach
    // carry the no-value mark (-FLT_MAX).
    static std::vector<float> GraphData(const CHART_INFO& chart, unsigned n);
    static std::vector<std::string> LegendLabels(const CHART_INFO& chart, unsigned maxChars = 0);
    // The drawing library's chart type and stacking for a record type
    // (stacking -1: left as it is).
    static std::pair<int, int> GraphSettings(std::uint32_t type);
    // Document text as the drawing library takes it.
    static std::string ChartText(const std::wstring& text);
    // The TrueType font titles and labels are drawn with, empty when none.
    static const std::string& FontPath();
};

namespace chartx {

// A cell range a series refers to.
struct CHART_DATA_RANGE {
    std::uint16_t ixti = 0, firstRow = 0, lastRow = 0, firstColumn = 0, lastColumn = 0;
};

// A chart under construction whose cell references are not resolved yet.
struct CHART_DATA_INT {
    CHART_DATA_INT() : info(std::make_shared<CHART_INFO>()) {}
    std::shared_ptr<CHART_INFO> info;
    double x = 0, y = 0, dx = 0, dy = 0;  // the chart rectangle, pixels
    std::vector<std::shared_ptr<CHART_DATA_RANGE>> categoryRanges;  // one per series, null when none
    std::vector<std::shared_ptr<CHART_DATA_RANGE>> valueRanges;
};

}  // namespace chartx
