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
#include "Common/xml/Iconv.h"

#define HAVE_LIBFREETYPE 1
#define GDC_LIB 1
extern "C" {
#include <gd.h>
#include <gdfonts.h>
#include <gdc.h>
#include <gdchart.h>
#include <gdcpie.h>
}
#undef MAX
#undef MIN
#undef ABS

namespace {

// The drawing libraries (gdchart and libgd, with libgd's many image codecs)
// are loaded when the first chart is drawn: loading them with every
// conversion costs more than converting a small workbook.
struct ChartLibrary {
    decltype(&::GDC_out_graph) out_graph = nullptr;
    decltype(&::GDC_out_pie) out_pie = nullptr;
    decltype(&::GDC_destroy_image) destroy_image = nullptr;
    decltype(&::gdImageCreate) imageCreate = nullptr;
    decltype(&::gdImageColorAllocate) colorAllocate = nullptr;
    decltype(&::gdImageColorResolve) colorResolve = nullptr;
    decltype(&::gdImageCopy) copy = nullptr;
    decltype(&::gdImagePng) png = nullptr;
    decltype(&::gdImageDestroy) destroy = nullptr;
    decltype(&::gdImageFilledRectangle) filledRectangle = nullptr;
    decltype(&::gdImageRectangle) rectangle = nullptr;
    decltype(&::gdImageStringFT) stringFT = nullptr;
    decltype(&::gdImageString) string = nullptr;
    decltype(&::gdFontGetSmall) fontSmall = nullptr;
    bool ok = false;
};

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
               BindSymbol(gd, "gdImageCopy", l.copy) && BindSymbol(gd, "gdImagePng", l.png) && BindSymbol(gd, "gdImageDestroy", l.destroy) &&
               BindSymbol(gd, "gdImageFilledRectangle", l.filledRectangle) && BindSymbol(gd, "gdImageRectangle", l.rectangle) &&
               BindSymbol(gd, "gdImageStringFT", l.stringFT) && BindSymbol(gd, "gdImageString", l.string) &&
               BindSymbol(gd, "gdFontGetSmall", l.fontSmall);
        if (!l.ok) TSRO_LOG_ERROR("Charts are not drawn: %s", dlerror() != nullptr ? "the chart library could not be loaded" : "missing symbols");
        return l;
    }();
    return library;
}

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

// A label step of 1, 2 or 5 times a power of ten giving about eight steps
// over the data: left to itself the drawing library walks the axis in
// small steps, which takes ages for far-apart values.
float axisStep(const std::vector<float>& data, unsigned sets, unsigned n, bool summed) {
    double low = 0, high = 0;
    for (unsigned i = 0; i < n; ++i) {
        double up = 0, down = 0;
        for (unsigned s = 0; s < sets; ++s) {
            const float v = data[static_cast<std::size_t>(s) * n + i];
            if (v == GDC_NOVALUE) continue;
            if (summed) (v > 0 ? up : down) += v;
            else up = std::max<double>(up, v), down = std::min<double>(down, v);
        }
        high = std::max(high, up);
        low = std::min(low, down);
    }
    const double span = high - low;
    if (!(span > 0)) return GDC_NOVALUE;
    const double raw = span / 8.0;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    const double f = raw / power;
    const double step = (f <= 1 ? 1 : f <= 2 ? 2 : f <= 5 ? 5 : 10) * power;
    return static_cast<float>(std::min<double>(step, FLT_MAX));
}

void setFonts(char* font) {
    const double size = font != nullptr ? 9.0 : 0.0;
    GDC_title_font = GDC_xaxis_font = GDC_yaxis_font = GDC_xtitle_font = GDC_ytitle_font = font;
    GDC_title_ptsize = font != nullptr ? 12.0 : 0.0;
    GDC_xaxis_ptsize = GDC_yaxis_ptsize = GDC_xtitle_ptsize = GDC_ytitle_ptsize = size;
    GDCPIE_title_font = GDCPIE_label_font = font;
    GDCPIE_title_ptsize = font != nullptr ? 12.0 : 0.0;
    GDCPIE_label_ptsize = size;
}

struct Frame {
    int width, height;
};

// The drawing library divides by the room it has left: tiny pictures are
// drawn at a size it can lay out, and the page scales them down.
Frame frameOf(const CHART_INFO& c) {
    auto side = [](int v, int least) { return v <= 0 ? v : std::max(least, std::min(v, CChartDrawer::kMaxSide)); };
    return {side(c.width, CChartDrawer::kMinWidth), side(c.height, CChartDrawer::kMinHeight)};
}

bool drawPie(const CHART_INFO& chart, FILE* file, unsigned n, Labels& labels) {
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
    const unsigned short depth = GDCPIE_3d_depth, angle = GDCPIE_3d_angle, perspective = GDCPIE_perspective;
    GDCPIE_BGColor = ColorPalette::getBackgroundColor();
    GDCPIE_Color = colors.data();
    GDCPIE_missing = missing.data();
    GDC_transparent_bg = 0;
    GDCPIE_label_line = 1;
    GDCPIE_label_dist = 25;
    if (chart.type == CHART_INFO::ePie3D) {
        GDCPIE_3d_depth = 25;
        GDCPIE_3d_angle = 180;
        GDCPIE_perspective = 70;
    }
    std::wstring title = chart.title;
    if (title.empty() && chart.hasTitle) title = chart.series.front().name;
    std::string titleText = CChartDrawer::ChartText(title);
    if (!titleText.empty()) GDCPIE_title = &titleText[0];

    chartLibrary().out_pie(static_cast<short>(f.width), static_cast<short>(f.height), file,
                chart.type == CHART_INFO::ePie ? GDC_2DPIE : GDC_3DPIE, static_cast<int>(n), labels.get(), values.data());

    GDCPIE_Color = nullptr;
    GDCPIE_missing = nullptr;
    GDCPIE_title = nullptr;
    GDC_transparent_bg = 0;
    GDCPIE_3d_depth = depth;
    GDCPIE_3d_angle = angle;
    GDCPIE_perspective = perspective;
    return true;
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
        case CHART_INFO::eArea: return {GDC_AREA, GDC_STACK_BESIDE};
        case CHART_INFO::eArea3D: return {GDC_3DAREA, GDC_STACK_BESIDE};
        case CHART_INFO::eLine: return {GDC_LINE, GDC_STACK_BESIDE};
        case CHART_INFO::eLine3D: return {GDC_3DLINE, GDC_STACK_BESIDE};
        default: return {GDC_LINE, -1};
    }
}

// The drawing library has no legend: the graph is drawn beside a column of
// colour boxes and series names drawn here.
void drawLegend(gdImagePtr im, int x, int height, const std::vector<std::string>& names,
                const std::vector<unsigned long>& colors) {
    const int black = chartLibrary().colorResolve(im, 0, 0, 0);
    const int line = 16;
    int y = std::max(4, (height - static_cast<int>(names.size()) * line) / 2);
    for (std::size_t i = 0; i < names.size() && y + line <= height; ++i, y += line) {
        const unsigned long c = colors[i];
        const int fill = chartLibrary().colorResolve(im, static_cast<int>(c >> 16 & 0xFF), static_cast<int>(c >> 8 & 0xFF),
                                             static_cast<int>(c & 0xFF));
        chartLibrary().filledRectangle(im, x, y + 3, x + 9, y + 12, fill);
        chartLibrary().rectangle(im, x, y + 3, x + 9, y + 12, black);
        const std::string& font = CChartDrawer::FontPath();
        if (!font.empty()) {
            int box[8];
            chartLibrary().stringFT(im, box, black, const_cast<char*>(font.c_str()), 9.0, 0.0, x + 14, y + 12,
                            const_cast<char*>(names[i].c_str()));
        } else {
            chartLibrary().string(im, chartLibrary().fontSmall(), x + 14, y + 1, reinterpret_cast<unsigned char*>(const_cast<char*>(names[i].c_str())), black);
        }
    }
}

// The title, line by line, centred over the whole picture.
void drawTitle(gdImagePtr im, int width, const std::string& title) {
    const int black = chartLibrary().colorResolve(im, 0, 0, 0);
    char* font = const_cast<char*>(CChartDrawer::FontPath().c_str());
    std::size_t at = 0;
    int y = 16;
    while (at <= title.size()) {
        std::size_t end = title.find('\n', at);
        if (end == std::string::npos) end = title.size();
        std::string line = title.substr(at, end - at);
        int box[8];
        if (!line.empty() && chartLibrary().stringFT(nullptr, box, black, font, 12.0, 0.0, 0, 0, &line[0]) == nullptr) {
            const int w = box[2] - box[0];
            chartLibrary().stringFT(im, box, black, font, 12.0, 0.0, std::max(2, (width - w) / 2), y, &line[0]);
        }
        y += 18;
        at = end + 1;
    }
}

bool drawGraph(const CHART_INFO& chart, FILE* file, unsigned n, Labels& labels) {
    const Frame f = frameOf(chart);
    const unsigned sets = static_cast<unsigned>(std::min<std::size_t>(chart.series.size(), CChartDrawer::kMaxSeries));
    if (sets == 0 || n == 0 || f.height <= 0 || f.width < 1) return false;
    std::vector<float> data = CChartDrawer::GraphData(chart, n);
    ColorPalette palette(sets);
    std::vector<unsigned long> colors(palette.getPalette(), palette.getPalette() + sets);

    // Room for the legend: its longest name, within a third of the picture;
    // longer names are cut to fit.
    std::size_t longest = 0;
    for (const CHART_SERIES& s : chart.series) longest = std::max(longest, std::max<std::size_t>(s.name.size(), 8));
    const int legendWidth = std::min(f.width / 3, 24 + 7 * static_cast<int>(std::min<std::size_t>(longest, 40)));
    const int graphWidth = f.width - legendWidth;
    const std::vector<std::string> legend = CChartDrawer::LegendLabels(chart, static_cast<unsigned>(std::max(4, (legendWidth - 24) / 7)));

    const GraphKind kind = graphKind(chart.type);
    const GDC_STACK_T stack = GDC_stack_type;
    // With a TrueType font the title is drawn here across the whole picture;
    // the drawing library only keeps room for its lines.
    const bool ownTitle = !CChartDrawer::FontPath().empty();
    const std::string titleText = CChartDrawer::ChartText(chart.title);
    std::string gdcTitle = titleText;
    if (ownTitle && !gdcTitle.empty()) {
        gdcTitle = " ";
        for (char c : titleText)
            if (c == '\n') gdcTitle += "\n ";
    }
    GDC_BGColor = ColorPalette::getBackgroundColor();
    GDC_SetColor = colors.data();
    if (!gdcTitle.empty()) GDC_title = &gdcTitle[0];
    GDC_transparent_bg = 0;
    if (kind.stack >= 0) GDC_stack_type = static_cast<GDC_STACK_T>(kind.stack);
    const char yaxis2 = GDC_yaxis2;
    GDC_yaxis2 = FALSE;  // no second axis: its room would stay empty
    GDC_hold_img = GDC_EXPOSE_IMAGE;
    GDC_generate_img = FALSE;
    GDC_image = nullptr;
    const float step = GDC_requested_yinterval;
    GDC_requested_yinterval = axisStep(data, sets, n, kind.stack == GDC_STACK_SUM);

    const int result = chartLibrary().out_graph(static_cast<short>(graphWidth), static_cast<short>(f.height), nullptr, kind.type,
                                     static_cast<int>(n), labels.get(), static_cast<int>(sets), data.data(), nullptr);
    gdImagePtr graph = static_cast<gdImagePtr>(GDC_image);

    GDC_BGColor = 0;
    GDC_SetColor = nullptr;
    GDC_title = nullptr;
    GDC_transparent_bg = 0;
    GDC_stack_type = stack;
    GDC_requested_yinterval = step;
    GDC_yaxis2 = yaxis2;
    GDC_hold_img = GDC_DESTROY_IMAGE;
    GDC_generate_img = TRUE;
    GDC_image = nullptr;

    if (graph == nullptr) return false;
    bool ok = result == 0;
    if (ok) {
        gdImagePtr im = chartLibrary().imageCreate(f.width, f.height);
        if (im == nullptr) {
            ok = false;
        } else {
            chartLibrary().colorAllocate(im, 255, 255, 255);
            chartLibrary().copy(im, graph, 0, 0, 0, 0, graphWidth, f.height);
            drawLegend(im, graphWidth + 4, f.height, legend, colors);
            if (ownTitle && !titleText.empty()) drawTitle(im, f.width, titleText);
            chartLibrary().png(im, file);
            chartLibrary().destroy(im);
        }
    }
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
    Labels labels;
    // Graph labels stand upright below the plot: long ones would leave it no room.
    const bool pie = chart.type == CHART_INFO::ePie || chart.type == CHART_INFO::ePie3D;
    const unsigned room = pie ? 0 : static_cast<unsigned>(std::max(6, std::min<int>(chart.height, kMaxSide) / 3 / 7));
    for (std::string& label : XLabels(chart, n, room)) labels.add(std::move(label));

    std::string font = FontPath();
    setFonts(font.empty() ? nullptr : &font[0]);
    GDC_image_type = GDC_PNG;
    char* ylabel = GDC_ylabel_fmt;
    static char kPlainNumbers[] = "%.6g";
    GDC_ylabel_fmt = kPlainNumbers;  // numbers as the sheet shows them, not as fractions

    const bool ok = pie ? drawPie(chart, file, n, labels) : drawGraph(chart, file, n, labels);

    GDC_ylabel_fmt = ylabel;
    setFonts(nullptr);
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
        v.series[s].values.assign(from.values.begin(), from.values.begin() + static_cast<std::ptrdiff_t>(std::min(n, from.values.size())));
    }
    const std::size_t categories = std::min(n, c.categories.size());
    v.categories.reserve(categories);
    for (std::size_t i = 0; i < categories; ++i) v.categories.push_back(cut(c.categories[i], kMaxLabel));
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
        x.categories != y.categories || x.series.size() != y.series.size())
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
