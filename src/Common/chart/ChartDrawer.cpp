#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <dlfcn.h>

#include "Common/ColorPalette.h"
#include "Common/DynamicSymbol.h"
#include "Common/Logger.h"
#include "Common/FileSystem.h"
#include "Common/chart/Chart.h"
#include "Common/chart/ChartLayout.h"
#include "Common/chart/ChartLibrary.h"
#include "Common/xml/Iconv.h"

namespace chartdraw {

using common::BindSymbol;

const ChartLibrary& chartLibrary() {
    static const ChartLibrary library = [] {
        ChartLibrary l;
        // gdchart finds its settings among the process's global symbols: the
        // library that defines them (this one) is made global first, in case
        // the host loaded it privately.
        Dl_info self;
        if (dladdr(reinterpret_cast<void*>(&GDC_title), &self) != 0 && self.dli_fname != nullptr)
            dlopen(self.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_GLOBAL);
        void* gd = dlopen("libgd.so.3", RTLD_NOW | RTLD_LOCAL);
        void* gdc = dlopen("libgdc.so.0", RTLD_NOW | RTLD_LOCAL);
        if (gdc == nullptr) gdc = dlopen("libgdc.so", RTLD_NOW | RTLD_LOCAL);
        l.ok = BindSymbol(gdc, "GDC_out_graph", l.out_graph) && BindSymbol(gdc, "GDC_out_pie", l.out_pie) &&
               BindSymbol(gdc, "GDC_destroy_image", l.destroy_image) && BindSymbol(gd, "gdImageCreate", l.imageCreate) &&
               BindSymbol(gd, "gdImageColorAllocate", l.colorAllocate) && BindSymbol(gd, "gdImageColorResolve", l.colorResolve) &&
               BindSymbol(gd, "gdImageCopy", l.copy) && BindSymbol(gd, "gdImagePng", l.png) && BindSymbol(gd, "gdImageCreateFromPng", l.fromPng) && BindSymbol(gd, "gdImageDestroy", l.destroy) &&
               BindSymbol(gd, "gdImageFilledRectangle", l.filledRectangle) && BindSymbol(gd, "gdImageRectangle", l.rectangle) &&
               BindSymbol(gd, "gdImageStringFT", l.stringFT) && BindSymbol(gd, "gdImageString", l.string) &&
               BindSymbol(gd, "gdFontGetSmall", l.fontSmall);
        if (!l.ok) TSRO_LOG_ERROR("Charts are not drawn: %s", dlerror() != nullptr ? "the chart library could not be loaded" : "missing symbols");
        return l;
    }();
    return library;
}

}  // namespace chartdraw

namespace {

using namespace chartdraw;

const char* const kFontCandidates[] = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf",
    "/usr/share/fonts/truetype/freefont/FreeSans.ttf",
};

// Text for the drawing library: UTF-8 for the TrueType font, which also
// decodes "&#...;" references, so "&" itself is given as one. Without a
// TrueType font only Latin-1 can be shown; the rest becomes "?".

}  // namespace

std::string CChartDrawer::ChartText(const std::wstring& text) {
    std::wstring clean;
    clean.reserve(text.size());
    for (wchar_t c : text) {
        if (c == L'\r' || c == 0) continue;
        if (c < 0x20 && c != L'\n') c = L' ';
        clean.push_back(c);
    }
    if (CChartDrawer::FontPath().empty()) {
        std::string out;
        for (wchar_t c : clean) out.push_back(static_cast<unsigned>(c) < 0x100 ? static_cast<char>(c) : '?');
        return out;
    }
    std::string out;
    for (const char c : ::common::tools::WideToUtf8(clean)) {
        if (c == '&') out += "&#38;";
        else out.push_back(c);
    }
    return out;
}

namespace {

// Arrays of C strings that live as long as this object.
class Labels {
public:
    void add(std::string s) { m_text.push_back(std::move(s)); }
    char** get() {
        m_ptrs.clear();
        for (std::string& s : m_text) m_ptrs.push_back(&s[0]);
        return m_ptrs.empty() ? nullptr : m_ptrs.data();
    }
    std::size_t size() const { return m_text.size(); }

private:
    std::vector<std::string> m_text;
    std::vector<char*> m_ptrs;
};

// Values beyond this are drawn at it: sums of larger ones overflow.
const float kLargest = 1e30f;

float plottable(float v) {
    if (!std::isfinite(v)) return GDC_NOVALUE;
    return std::max(-kLargest, std::min(kLargest, v));
}

// A label step of 1, 2 or 5 times a power of ten giving at most `most`
// steps over the data: left to itself the drawing library walks the axis in
// small steps, which takes ages for far-apart values.
struct Axis {
    double low = 0, high = 0, step = 0;
};

Axis valueAxis(const std::vector<float>& data, unsigned sets, unsigned n, bool summed, int most) {
    Axis a;
    for (unsigned i = 0; i < n; ++i) {
        double up = 0, down = 0;
        for (unsigned s = 0; s < sets; ++s) {
            const float v = data[static_cast<std::size_t>(s) * n + i];
            if (v == GDC_NOVALUE) continue;
            if (summed) (v > 0 ? up : down) += v;
            else up = std::max<double>(up, v), down = std::min<double>(down, v);
        }
        a.high = std::max(a.high, up);
        a.low = std::min(a.low, down);
    }
    const double span = a.high - a.low;
    if (!(span > 0)) return a;
    // Some room above the highest value, as spreadsheets leave it.
    const double raw = span * 1.05 / std::max(2, most);
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    const double f = raw / power;
    a.step = (f <= 1 ? 1 : f <= 2 ? 2 : f <= 5 ? 5 : 10) * power;
    return a;
}

// The drawing library divides by the room it has left: tiny pictures are
// drawn at a size it can lay out, and the page scales them down.
Frame frameOf(const CHART_INFO& c) {
    auto side = [](int v, int least) { return v <= 0 ? v : std::max(least, std::min(v, CChartDrawer::kMaxSide)); };
    return {side(c.width, CChartDrawer::kMinWidth), side(c.height, CChartDrawer::kMinHeight)};
}

void setFonts(char* font, const TextSizes& sizes) {
    GDC_title_font = GDC_xaxis_font = GDC_yaxis_font = GDC_xtitle_font = GDC_ytitle_font = font;
    GDC_title_ptsize = font != nullptr ? sizes.title : 0.0;
    GDC_xaxis_ptsize = GDC_yaxis_ptsize = GDC_xtitle_ptsize = GDC_ytitle_ptsize = font != nullptr ? sizes.axis : 0.0;
    GDCPIE_title_font = GDCPIE_label_font = font;
    GDCPIE_title_ptsize = font != nullptr ? sizes.title : 0.0;
    GDCPIE_label_ptsize = font != nullptr ? sizes.axis : 0.0;
}

// A legend of at most a third of the picture's width, when the chart has one.
bool wantsLegend(const CHART_INFO& chart) { return chart.legend != CHART_INFO::eLegendNone; }

bool drawPie(const CHART_INFO& chart, FILE* file, unsigned n, const std::vector<std::string>& xlabels, const TextSizes& sizes) {
    const Frame f = frameOf(chart);
    if (n == 0 || chart.series.empty() || f.width <= 0 || f.height <= 0) return false;
    // Positions the first series does not reach have no slice.
    std::vector<float> values(n, GDC_NOVALUE);
    const std::vector<float>& first = chart.series.front().values;
    for (unsigned i = 0; i < n && i < first.size(); ++i) values[i] = plottable(first[i]);
    std::vector<unsigned char> missing(n, 0);
    for (unsigned i = 0; i < n; ++i)
        if (values[i] == GDC_NOVALUE || values[i] < 0) missing[i] = 1, values[i] = 0;

    ColorPalette palette(n);
    std::vector<unsigned long> colors(palette.getPalette(), palette.getPalette() + n);
    std::wstring title = chart.title;
    if (title.empty() && chart.hasTitle) title = chart.series.front().name;
    const std::string titleText = CChartDrawer::ChartText(title);
    const int top = titleHeight(titleText, sizes);

    // The legend names the slices; without one the slices carry their names.
    Legend legend;
    const bool withLegend = wantsLegend(chart);
    const std::uint8_t at = chart.legendPosition;
    if (withLegend) legend = makeLegend(xlabels, colors, sizes, f, at);
    const bool rows = withLegend && across(at);
    const int pieTop = top + (rows && at == CHART_INFO::eLegendTop ? legend.height + 4 : 0);
    const int pieHeight = std::max(CChartDrawer::kMinHeight / 2, f.height - top - (rows ? legend.height + 4 : 0));
    // Beside a legend the pie takes the room it needs and the two are centred together.
    int pieWidth = std::max(CChartDrawer::kMinWidth / 2, f.width - (rows ? 0 : legend.width));
    if (withLegend && !rows) pieWidth = std::max(CChartDrawer::kMinWidth / 2, std::min(pieWidth, pieHeight + 60));
    const int group = withLegend && !rows ? std::max(0, (f.width - pieWidth - legend.width) / 2) : 0;
    const bool legendLeft = withLegend && at == CHART_INFO::eLegendLeft;
    const int left = legendLeft ? group + legend.width - 20 : group;
    int legendX = legendLeft ? group : left + pieWidth - 20;
    int legendY = std::max(2, pieTop + pieHeight / 2 - legend.height / 2);
    if (rows) {
        legendX = std::max(0, (f.width - legend.width) / 2);
        legendY = at == CHART_INFO::eLegendTop ? top + 2 : std::min(pieTop + pieHeight + 2, f.height - legend.height);
    }
    Labels labels;
    for (const std::string& l : xlabels) labels.add(l);

    // Pulled-out slices, in pixels: percent of the radius the pie will
    // have, at most a whole one (the drawing library shrinks the pie to fit).
    std::vector<int> explode(n, 0);
    bool exploded = false;
    const int radius = std::min(pieWidth, pieHeight) / 4;
    for (unsigned i = 0; i < n && i < chart.explosion.size(); ++i) {
        explode[i] = static_cast<int>(std::min<unsigned>(chart.explosion[i], 100u) * radius / 100);
        exploded = exploded || explode[i] > 0;
    }

    const unsigned short depth = GDCPIE_3d_depth, angle = GDCPIE_3d_angle, perspective = GDCPIE_perspective;
    GDCPIE_BGColor = ColorPalette::getBackgroundColor();
    GDCPIE_Color = colors.data();
    GDCPIE_missing = missing.data();
    GDCPIE_explode = exploded ? explode.data() : nullptr;
    GDC_transparent_bg = 0;
    GDCPIE_label_line = 1;
    GDCPIE_label_dist = 15;
    if (chart.type == CHART_INFO::ePie3D) {
        GDCPIE_3d_depth = 25;
        GDCPIE_3d_angle = 180;
        GDCPIE_perspective = 70;
    }
    // The drawing library hands out no pie image: it is read back from the
    // picture it writes.
    FILE* scratch = std::tmpfile();
    gdImagePtr pie = nullptr;
    if (scratch != nullptr) {
        chartLibrary().out_pie(static_cast<short>(pieWidth), static_cast<short>(pieHeight), scratch,
                               chart.type == CHART_INFO::ePie ? GDC_2DPIE : GDC_3DPIE, static_cast<int>(n), withLegend ? nullptr : labels.get(),
                               values.data());
        std::rewind(scratch);
        pie = chartLibrary().fromPng(scratch);
        std::fclose(scratch);
    }

    GDCPIE_Color = nullptr;
    GDCPIE_missing = nullptr;
    GDCPIE_explode = nullptr;
    GDCPIE_title = nullptr;
    GDC_transparent_bg = 0;
    GDCPIE_3d_depth = depth;
    GDCPIE_3d_angle = angle;
    GDCPIE_perspective = perspective;
    if (pie == nullptr) return false;
    const bool ok = compose(file, f, pie, left, pieTop, titleText, withLegend ? &legend : nullptr, legendX, legendY, sizes);
    chartLibrary().destroy(pie);
    return ok;
}

struct GraphKind {
    GDC_CHART_T type;
    int stack;  // -1: leave as it is
};

GraphKind graphKind(std::uint32_t type) {
    switch (type) {
        case CHART_INFO::eBar: return {GDC_BAR, GDC_STACK_BESIDE};
        // Stacked bars are summed: drawn behind each other the taller ones would hide the rest.
        case CHART_INFO::eBarStacked: return {GDC_BAR, GDC_STACK_SUM};
        case CHART_INFO::eBar3D: return {GDC_3DBAR, GDC_STACK_BESIDE};
        case CHART_INFO::eBar3DStacked: return {GDC_3DBAR, GDC_STACK_SUM};
        // Areas stand behind each other, the last drawn in front: see areaOrder.
        case CHART_INFO::eArea: return {GDC_AREA, GDC_STACK_DEPTH};
        case CHART_INFO::eArea3D: return {GDC_3DAREA, GDC_STACK_DEPTH};
        case CHART_INFO::eLine: return {GDC_LINE, GDC_STACK_BESIDE};
        case CHART_INFO::eLine3D: return {GDC_3DLINE, GDC_STACK_BESIDE};
        default: return {GDC_LINE, -1};
    }
}

// The order areas are given to the drawing library, which draws the first
// in front: the lowest in front, so that no area hides another.
std::vector<unsigned> areaOrder(const std::vector<float>& data, unsigned sets, unsigned n) {
    std::vector<double> peak(sets, -HUGE_VAL);
    for (unsigned s = 0; s < sets; ++s)
        for (unsigned i = 0; i < n; ++i) {
            const float v = data[static_cast<std::size_t>(s) * n + i];
            if (v != GDC_NOVALUE) peak[s] = std::max<double>(peak[s], v);
        }
    std::vector<unsigned> order(sets);
    for (unsigned s = 0; s < sets; ++s) order[s] = s;
    std::stable_sort(order.begin(), order.end(), [&peak](unsigned a, unsigned b) { return peak[a] < peak[b]; });
    return order;
}

const GDC_SCATTER_IND_T kMarkers[] = {GDC_SCATTER_CIRCLE, GDC_SCATTER_TRIANGLE_UP, GDC_SCATTER_TRIANGLE_DOWN};

bool drawGraph(const CHART_INFO& chart, FILE* file, unsigned n, const std::vector<std::string>& xlabels, const TextSizes& sizes) {
    const Frame f = frameOf(chart);
    const unsigned sets = static_cast<unsigned>(std::min<std::size_t>(chart.series.size(), CChartDrawer::kMaxSeries));
    if (sets == 0 || n == 0 || f.height <= 0 || f.width < 1) return false;
    std::vector<float> data = CChartDrawer::GraphData(chart, n);
    ColorPalette palette(sets);
    std::vector<unsigned long> colors(palette.getPalette(), palette.getPalette() + sets);
    const GraphKind kind = graphKind(chart.type);

    const std::string titleText = CChartDrawer::ChartText(chart.title);
    // The title is drawn here; the drawing library keeps a blank line of its
    // smallest font above the plot (kBlankTitle pixels), where the top label
    // of the value axis reaches. The plot starts just below the title.
    static char kBlank[] = " ";
    const int kBlankTitle = 12;
    const int band = titleHeight(titleText, sizes);
    Legend legend;
    const bool withLegend = wantsLegend(chart);
    const std::uint8_t at = chart.legendPosition;
    if (withLegend) legend = makeLegend(CChartDrawer::LegendLabels(chart), colors, sizes, f, at);
    const bool rows = withLegend && across(at);
    // A legend on top goes between the title and the plot, one at the bottom below the axis.
    const int top = std::max(0, band + (rows && at == CHART_INFO::eLegendTop ? legend.height + 2 : 0) - kBlankTitle + 4);
    const int left = withLegend && at == CHART_INFO::eLegendLeft ? legend.width : 0;
    const int graphWidth = std::max(CChartDrawer::kMinWidth / 2, f.width - (rows ? 0 : legend.width));
    const int graphHeight = std::max(CChartDrawer::kMinHeight / 2, f.height - top - (rows && at == CHART_INFO::eLegendBottom ? legend.height + 2 : 0));

    // Areas are handed over lowest first; colours follow their series.
    std::vector<float> given = data;
    std::vector<unsigned long> givenColors = colors;
    if (chart.type == CHART_INFO::eArea || chart.type == CHART_INFO::eArea3D) {
        const std::vector<unsigned> order = areaOrder(data, sets, n);
        for (unsigned k = 0; k < sets; ++k) {
            std::copy(data.begin() + static_cast<std::ptrdiff_t>(order[k]) * n, data.begin() + static_cast<std::ptrdiff_t>(order[k] + 1) * n,
                      given.begin() + static_cast<std::ptrdiff_t>(k) * n);
            givenColors[k] = colors[order[k]];
        }
    }

    // Category labels lie flat when each fits in its place along the axis,
    // else they stand upright, cut to a third of the height.
    const bool bars = kind.type == GDC_BAR || kind.type == GDC_3DBAR;
    const int slot = (graphWidth - 60) / static_cast<int>(n + (bars ? 2 : 0));
    int widest = 0;
    for (const std::string& l : xlabels) widest = std::max(widest, textExtent(l, sizes.axis).width);
    const bool flat = widest + 6 <= slot;
    Labels labels;
    const unsigned room = static_cast<unsigned>(std::max(6, graphHeight / 3 / 7));
    if (flat) {
        for (const std::string& l : xlabels) labels.add(l);
    } else {
        for (std::string& l : CChartDrawer::XLabels(chart, n, room)) labels.add(std::move(l));
    }

    // Markers on lines, where points are far enough apart to show them.
    std::vector<GDC_SCATTER_T> marks;
    const double spacing = static_cast<double>(graphWidth - 60) / n;
    if (chart.markers && chart.type == CHART_INFO::eLine && spacing >= 6) {
        const unsigned short width = static_cast<unsigned short>(std::max(1.0, std::min(100.0, 700.0 / spacing)));
        for (unsigned s = 0; s < sets; ++s)
            for (unsigned i = 0; i < n; ++i) {
                const float v = data[static_cast<std::size_t>(s) * n + i];
                if (v == GDC_NOVALUE) continue;
                GDC_SCATTER_T m;
                m.point = static_cast<float>(i);
                m.val = v;
                m.width = width;
                m.color = colors[s];
                m.ind = kMarkers[s % 3];
                marks.push_back(m);
            }
    }

    // The value axis: a step for about one label every 40 pixels, ending on
    // a labelled step above the highest value (and below the lowest).
    const Axis axis = valueAxis(data, sets, n, kind.stack == GDC_STACK_SUM, std::min(8, std::max(2, graphHeight / 40)));
    const float ymin = GDC_requested_ymin, ymax = GDC_requested_ymax, step = GDC_requested_yinterval;
    if (axis.step > 0) {
        const double limit = FLT_MAX / 4;
        const double high = std::ceil((axis.high + (axis.high > 0 ? (axis.high - axis.low) * 0.05 : 0)) / axis.step) * axis.step;
        const double low = axis.low < 0 ? std::floor((axis.low - (axis.high - axis.low) * 0.05) / axis.step) * axis.step : 0.0;
        GDC_requested_yinterval = static_cast<float>(std::min(axis.step, limit));
        // Just past the step, so that its label is drawn.
        if (high > 0) GDC_requested_ymax = static_cast<float>(std::min(high + axis.step * 1e-3, limit));
        GDC_requested_ymin = static_cast<float>(std::max(low - (low < 0 ? axis.step * 1e-3 : 0.0), -limit));
    }

    const GDC_STACK_T stack = GDC_stack_type;
    const double angle = GDC_xaxis_angle;
    // The value axis is labelled in the drawing library's own fonts, never
    // the TrueType one: the larger ones read as the category labels do.
    const enum GDC_font_size yfont = GDC_yaxisfont_size;
    GDC_yaxisfont_size = sizes.axis >= 9.0 ? GDC_LARGE : GDC_MEDBOLD;
    GDC_BGColor = ColorPalette::getBackgroundColor();
    GDC_SetColor = givenColors.data();
    GDC_title = kBlank;
    const enum GDC_font_size titleSize = GDC_title_size;
    char* const titleFont = GDC_title_font;
    GDC_title_size = GDC_TINY;
    GDC_title_font = nullptr;
    GDC_transparent_bg = 0;
    if (kind.stack >= 0) GDC_stack_type = static_cast<GDC_STACK_T>(kind.stack);
    GDC_xaxis_angle = flat ? 0.0 : 90.0;
    const char yaxis2 = GDC_yaxis2;
    GDC_yaxis2 = FALSE;  // no second axis: its room would stay empty
    GDC_scatter = marks.empty() ? nullptr : marks.data();
    GDC_num_scatter_pts = static_cast<int>(marks.size());
    GDC_hold_img = GDC_EXPOSE_IMAGE;
    GDC_generate_img = FALSE;
    GDC_image = nullptr;
    GDC_hard_size = FALSE;

    auto draw = [&](int width) {
        GDC_image = nullptr;
        const int result = chartLibrary().out_graph(static_cast<short>(width), static_cast<short>(graphHeight), nullptr, kind.type,
                                                    static_cast<int>(n), labels.get(), static_cast<int>(sets), given.data(), nullptr);
        gdImagePtr image = static_cast<gdImagePtr>(GDC_image);
        if (result != 0 && image != nullptr) {
            chartLibrary().destroy_image(image);
            image = nullptr;
        }
        return image;
    };
    // The plot's frame ends at the last of its places, one place short of
    // the width the drawing library keeps for it (3-D charts add their depth).
    const int places = static_cast<int>(n) + (bars ? 2 : 0);
    const int depth = kind.type == GDC_LINE || kind.type == GDC_AREA || kind.type == GDC_BAR ? 0 : (f.width + graphHeight) / 2 / 20 + 2;
    auto frameRight = [&](int xorig, int width) {
        return places > 1 ? xorig + static_cast<int>(static_cast<long long>(width - depth) * (places - 1) / places) + depth : xorig + width;
    };
    gdImagePtr graph = draw(graphWidth);
    int plotRight = frameRight(GDC_hard_xorig, GDC_hard_graphwidth);
    int plotMiddle = top + GDC_hard_yorig - GDC_hard_grapheight / 2;
    // That last place stays empty: the plot is drawn again over it, so that
    // the legend stands next to it. Points of lines and areas sit on the
    // frame's edges: their first and last flat labels need half their width
    // beside it, or they are cut.
    const int firstHalf = !bars && flat && !xlabels.empty() ? textExtent(xlabels.front(), sizes.axis).width / 2 + 2 : 0;
    const int lastHalf = !bars && flat && !xlabels.empty() ? textExtent(xlabels[std::min<std::size_t>(n, xlabels.size()) - 1], sizes.axis).width / 2 + 2 : 0;
    const int margin = std::max(8, lastHalf);
    const int xorig = std::max(GDC_hard_xorig, firstHalf);
    if (graph != nullptr && places > 1 && xorig > 0 && (plotRight < graphWidth - 16 || !bars)) {
        const long long wanted = static_cast<long long>(graphWidth - margin - depth - xorig) * places / (places - 1) + depth;
        GDC_hard_size = TRUE;
        GDC_hard_xorig = xorig;
        GDC_hard_graphwidth = static_cast<int>(std::min<long long>(wanted, 4 * CChartDrawer::kMaxSide));
        GDC_hard_grapheight = 0;
        gdImagePtr wider = draw(graphWidth);
        GDC_hard_size = FALSE;
        const int right = frameRight(GDC_hard_xorig, GDC_hard_graphwidth);
        if (wider != nullptr && (right > plotRight || !bars) && right <= graphWidth) {
            chartLibrary().destroy_image(graph);
            graph = wider;
            plotRight = right;
            plotMiddle = top + GDC_hard_yorig - GDC_hard_grapheight / 2;
        } else if (wider != nullptr) {
            chartLibrary().destroy_image(wider);
        }
    }

    GDC_BGColor = 0;
    GDC_SetColor = nullptr;
    GDC_title = nullptr;
    GDC_title_size = titleSize;
    GDC_title_font = titleFont;
    GDC_transparent_bg = 0;
    GDC_stack_type = stack;
    GDC_xaxis_angle = angle;
    GDC_yaxisfont_size = yfont;
    GDC_requested_yinterval = step;
    GDC_requested_ymin = ymin;
    GDC_requested_ymax = ymax;
    GDC_yaxis2 = yaxis2;
    GDC_scatter = nullptr;
    GDC_num_scatter_pts = 0;
    GDC_hold_img = GDC_DESTROY_IMAGE;
    GDC_generate_img = TRUE;
    GDC_image = nullptr;

    if (graph == nullptr) return false;
    int legendX = at == CHART_INFO::eLegendLeft ? 0 : std::min(plotRight, f.width - legend.width);
    int legendY = std::max(2, std::min(plotMiddle - legend.height / 2, f.height - legend.height - 2));
    if (rows) {
        legendX = std::max(0, (f.width - legend.width) / 2);
        legendY = at == CHART_INFO::eLegendTop ? band + 2 : std::min(top + graphHeight + 2, f.height - legend.height);
    }
    const bool ok = compose(file, f, graph, left, top, titleText, withLegend ? &legend : nullptr, legendX, legendY, sizes);
    chartLibrary().destroy_image(graph);
    return ok;
}

}  // namespace

const std::string& CChartDrawer::FontPath() {
    static const std::string path = [] {
        for (const char* candidate : kFontCandidates)
            if (FileSystem::fileExists(FileSystem::stringToWstring(candidate))) return std::string(candidate);
        return std::string();
    }();
    return path;
}

bool CChartDrawer::Draw(const std::wstring& path, std::shared_ptr<CHART_INFO> source) {
    if (!source || !chartLibrary().ok) return false;
    const CHART_INFO chart = DrawnView(*source);
    FILE* file = FileSystem::fopen(path, "wb");
    if (file == nullptr) return false;

    const unsigned n = PointCount(chart);
    const bool pie = chart.type == CHART_INFO::ePie || chart.type == CHART_INFO::ePie3D;
    const TextSizes sizes = textSizes(frameOf(chart));
    std::string font = FontPath();
    setFonts(font.empty() ? nullptr : &font[0], sizes);
    GDC_image_type = GDC_PNG;
    char* ylabel = GDC_ylabel_fmt;
    static char kPlainNumbers[] = "%.6g";
    GDC_ylabel_fmt = kPlainNumbers;  // numbers as the sheet shows them, not as fractions

    const std::vector<std::string> labels = XLabels(chart, n);
    const bool ok = pie ? drawPie(chart, file, n, labels, sizes) : drawGraph(chart, file, n, labels, sizes);

    GDC_ylabel_fmt = ylabel;
    setFonts(nullptr, sizes);
    const bool written = std::fclose(file) == 0;
    if (!ok || !written) {
        FileSystem::unlink(path);
        return false;
    }
    return true;
}

namespace {

std::wstring cut(const std::wstring& text, std::size_t most) {
    if (text.size() <= most) return text;
    return most > 1 ? text.substr(0, most - 1) + L"\u2026" : text.substr(0, most);
}

}  // namespace

CHART_INFO CChartDrawer::DrawnView(const CHART_INFO& c) {
    CHART_INFO v;
    v.col1 = c.col1, v.row1 = c.row1, v.col2 = c.col2, v.row2 = c.row2;
    v.dx1 = c.dx1, v.dy1 = c.dy1, v.dx2 = c.dx2, v.dy2 = c.dy2;
    v.hasTitle = c.hasTitle;
    v.absolutePosition = c.absolutePosition;
    v.left = c.left, v.top = c.top, v.width = c.width, v.height = c.height;
    v.type = c.type;
    v.legend = c.legend;
    v.legendPosition = c.legendPosition;
    v.markers = c.markers;
    v.scatter = c.scatter;
    v.radar = c.radar;
    v.valueLabels = c.valueLabels, v.percentLabels = c.percentLabels;
    v.valueFormat = cut(c.valueFormat, kMaxLabel);
    const Frame f = frameOf(c);
    // A title line of 12-point text holds about one character per 5
    // pixels, and the title takes at most a third of the height.
    const std::size_t titleChars = static_cast<std::size_t>(std::max(8, f.width / 5));
    const int titleLines = std::max(1, f.height / 3 / 18);
    std::wstring title = cut(c.title, titleChars * static_cast<std::size_t>(titleLines));
    int lines = 1;
    for (std::size_t at = 0; at < title.size(); ++at)
        if (title[at] == L'\n' && ++lines > titleLines) {
            title.erase(at);
            break;
        }
    v.title = title;

    const std::size_t sets = std::min<std::size_t>(c.series.size(), kMaxSeries);
    std::size_t longest = 0;
    for (std::size_t s = 0; s < sets; ++s) longest = std::max(longest, c.series[s].values.size());
    // A point needs a pixel of its own.
    std::size_t n = std::min<std::size_t>(longest, kMaxPoints);
    n = std::min<std::size_t>(n, static_cast<std::size_t>(std::max(f.width, 1)));
    if (sets > 0) n = std::min<std::size_t>(n, std::max<std::size_t>(1, kMaxValues / sets));
    v.series.resize(sets);
    for (std::size_t s = 0; s < sets; ++s) {
        const CHART_SERIES& from = c.series[s];
        v.series[s].name = cut(from.name, kMaxLabel);
        v.series[s].color = from.color;
        v.series[s].values.assign(from.values.begin(), from.values.begin() + static_cast<std::ptrdiff_t>(std::min(n, from.values.size())));
    }
    const std::size_t categories = std::min(n, c.categories.size());
    v.categories.reserve(categories);
    for (std::size_t i = 0; i < categories; ++i) v.categories.push_back(cut(c.categories[i], kMaxLabel));
    v.explosion.assign(c.explosion.begin(), c.explosion.begin() + static_cast<std::ptrdiff_t>(std::min(n, c.explosion.size())));
    v.pointColors.assign(c.pointColors.begin(), c.pointColors.begin() + static_cast<std::ptrdiff_t>(std::min(n, c.pointColors.size())));
    return v;
}

namespace {

void mix(std::uint64_t& h, const void* data, std::size_t size) {
    const unsigned char* p = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i) h = (h ^ p[i]) * 1099511628211ull;
}

void mixText(std::uint64_t& h, const std::wstring& text) {
    const std::size_t size = text.size();
    mix(h, &size, sizeof size);
    mix(h, text.data(), size * sizeof(wchar_t));
}

}  // namespace

std::uint64_t CChartDrawer::Fingerprint(const CHART_INFO& chart) {
    const CHART_INFO v = DrawnView(chart);
    std::uint64_t h = 14695981039346656037ull;
    const std::int16_t size[2] = {v.width, v.height};
    mix(h, size, sizeof size);
    mix(h, &v.type, sizeof v.type);
    mix(h, &v.hasTitle, sizeof v.hasTitle);
    mix(h, &v.legend, sizeof v.legend);
    mix(h, &v.legendPosition, sizeof v.legendPosition);
    mix(h, &v.markers, sizeof v.markers);
    const std::size_t exploded = v.explosion.size();
    mix(h, &exploded, sizeof exploded);
    if (exploded > 0) mix(h, v.explosion.data(), exploded * sizeof v.explosion[0]);
    mixText(h, v.title);
    for (const std::wstring& c : v.categories) mixText(h, c);
    for (const CHART_SERIES& s : v.series) {
        mixText(h, s.name);
        const std::size_t count = s.values.size();
        mix(h, &count, sizeof count);
        mix(h, s.values.data(), count * sizeof(float));
    }
    return h;
}

bool CChartDrawer::SameDrawing(const CHART_INFO& a, const CHART_INFO& b) {
    const CHART_INFO x = DrawnView(a), y = DrawnView(b);
    if (x.width != y.width || x.height != y.height || x.type != y.type || x.hasTitle != y.hasTitle || x.title != y.title ||
        x.categories != y.categories || x.series.size() != y.series.size() || x.legend != y.legend || x.legendPosition != y.legendPosition || x.markers != y.markers ||
        x.explosion != y.explosion)
        return false;
    for (std::size_t s = 0; s < x.series.size(); ++s) {
        const CHART_SERIES &p = x.series[s], &q = y.series[s];
        if (p.name != q.name || p.values.size() != q.values.size()) return false;
        // Bitwise: a NaN equals itself here.
        if (!p.values.empty() && std::memcmp(p.values.data(), q.values.data(), p.values.size() * sizeof(float)) != 0) return false;
    }
    return true;
}

std::pair<int, int> CChartDrawer::GraphSettings(std::uint32_t type) {
    const GraphKind k = graphKind(type);
    return {static_cast<int>(k.type), k.stack};
}

unsigned CChartDrawer::PointCount(const CHART_INFO& chart) {
    std::size_t longest = 0;
    for (const CHART_SERIES& s : chart.series) longest = std::max(longest, s.values.size());
    return static_cast<unsigned>(std::min<std::size_t>(longest, kMaxPoints));
}

std::vector<std::string> CChartDrawer::XLabels(const CHART_INFO& chart, unsigned n, unsigned maxChars) {
    std::vector<std::string> labels;
    for (unsigned i = 0; i < n; ++i) {
        if (chart.categories.empty()) {
            labels.push_back(std::to_string(i + 1));
            continue;
        }
        std::wstring text = i < chart.categories.size() ? chart.categories[i] : std::wstring();
        if (maxChars > 1 && text.size() > maxChars) text = text.substr(0, maxChars - 1) + L"\u2026";
        labels.push_back(ChartText(text));
    }
    return labels;
}

std::vector<float> CChartDrawer::GraphData(const CHART_INFO& chart, unsigned n) {
    const unsigned sets = static_cast<unsigned>(std::min<std::size_t>(chart.series.size(), kMaxSeries));
    std::vector<float> data(static_cast<std::size_t>(sets) * n, GDC_NOVALUE);
    for (unsigned s = 0; s < sets; ++s) {
        const CHART_SERIES& series = chart.series[s];
        for (unsigned i = 0; i < n && i < series.values.size(); ++i) data[static_cast<std::size_t>(s) * n + i] = plottable(series.values[i]);
    }
    return data;
}

std::vector<std::string> CChartDrawer::LegendLabels(const CHART_INFO& chart, unsigned maxChars) {
    std::vector<std::string> legend;
    const unsigned sets = static_cast<unsigned>(std::min<std::size_t>(chart.series.size(), kMaxSeries));
    for (unsigned s = 0; s < sets; ++s) {
        std::wstring name = chart.series[s].name;
        if (maxChars > 1 && name.size() > maxChars) name = name.substr(0, maxChars - 1) + L"\u2026";
        legend.push_back(name.empty() ? "Series" + std::to_string(s + 1) : ChartText(name));
    }
    return legend;
}
