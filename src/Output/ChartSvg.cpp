#include "Output/ChartSvg.h"

#include "Output/ChartTable.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "Common/ColorPalette.h"
#include "Common/chart/Chart.h"
#include "Output/HtmlEscape.h"
#include "Output/ShapeSvg.h"

namespace output {
namespace chartsvg {

using output::svg::Hex;
using output::svg::Num;

namespace {

const char* const kInk = "#404040";
const char* const kGrid = "#d9d9d9";
const char* const kAxis = "#8c8c8c";

bool isPie(std::uint32_t type) { return type == CHART_INFO::ePie || type == CHART_INFO::ePie3D; }
bool isBar(std::uint32_t type) {
    return type == CHART_INFO::eBar || type == CHART_INFO::eBarStacked || type == CHART_INFO::eBar3D || type == CHART_INFO::eBar3DStacked;
}
bool isStacked(std::uint32_t type) { return type == CHART_INFO::eBarStacked || type == CHART_INFO::eBar3DStacked; }
bool isArea(std::uint32_t type) { return type == CHART_INFO::eArea || type == CHART_INFO::eArea3D; }

bool present(float v) { return std::isfinite(v) && v > -1e30f && v < 1e30f; }

// The width a line of text takes, near enough for laying out: an average
// Latin letter is a little over half the font size, wide scripts a whole one.
double textWidth(const std::wstring& text, double size) {
    double w = 0;
    for (wchar_t c : text) w += c >= 0x1100 ? 1.0 : (c == L' ' || c == L'.' || c == L',' || c == L'1') ? 0.32 : 0.56;
    return w * size;
}

// Text cut to a width, the cut marked with an ellipsis.
std::wstring fit(const std::wstring& text, double width, double size) {
    if (textWidth(text, size) <= width) return text;
    std::wstring cut;
    for (wchar_t c : text) {
        if (textWidth(cut + c + L'\u2026', size) > width) break;
        cut += c;
    }
    return cut.empty() ? std::wstring() : cut + L"\u2026";
}

std::wstring ascii(const std::string& text) { return std::wstring(text.begin(), text.end()); }

std::wstring oneLine(std::wstring text) {
    for (wchar_t& c : text)
        if (c == L'\r' || c == L'\n' || c == L'\t' || c == L'\v') c = L' ';
    return text;
}

// Text broken into lines of a width at spaces (and its own line breaks), at
// most `most` lines, the last one cut when the text goes on.
std::vector<std::wstring> wrap(const std::wstring& text, double width, double size, std::size_t most) {
    std::vector<std::wstring> lines;
    for (std::size_t at = 0; at <= text.size() && lines.size() <= most;) {
        std::size_t end = text.find(L'\n', at);
        if (end == std::wstring::npos) end = text.size();
        const std::wstring paragraph = oneLine(text.substr(at, end - at));
        at = end + 1;
        std::wstring line;
        for (std::size_t w = 0; w < paragraph.size();) {
            std::size_t next = paragraph.find(L' ', w);
            if (next == std::wstring::npos) next = paragraph.size();
            const std::wstring word = paragraph.substr(w, next - w);
            w = next + 1;
            if (!line.empty() && textWidth(line + L' ' + word, size) > width) lines.push_back(fit(line, width, size)), line.clear();
            line += (line.empty() ? L"" : L" ") + word;
        }
        lines.push_back(fit(line, width, size));
    }
    if (lines.size() > most) {
        lines.resize(most);
        lines.back() = fit(lines.back() + L"\u2026", width, size);
    }
    return lines;
}

std::string textElement(double x, double y, const std::wstring& text, double size, const char* anchor, const std::string& extra = "") {
    if (text.empty()) return std::string();
    return "<text x=\"" + Num(x) + "\" y=\"" + Num(y) + "\" font-size=\"" + Num(size) + "\"" +
           (anchor != nullptr ? std::string(" text-anchor=\"") + anchor + "\"" : std::string()) + extra + ">" + EscapeText(text) +
           "</text>\n";
}

std::string rect(double x, double y, double w, double h, unsigned colour) {
    return "<rect x=\"" + Num(x) + "\" y=\"" + Num(y) + "\" width=\"" + Num(std::max(0.0, w)) + "\" height=\"" + Num(std::max(0.0, h)) +
           "\" fill=\"" + Hex(colour) + "\"/>\n";
}

struct Box {
    double left, top, right, bottom;
    double width() const { return right - left; }
    double height() const { return bottom - top; }
};

struct Legend {
    std::vector<std::wstring> names;
    std::vector<unsigned> colours;
    double width = 0, height = 0;
    bool rows = false;
};

Legend makeLegend(std::vector<std::wstring> names, std::vector<unsigned> colours, std::uint8_t at, double W, double H, double font) {
    Legend l;
    l.rows = at == CHART_INFO::eLegendTop || at == CHART_INFO::eLegendBottom;
    const double line = font * 1.4, mark = font * 0.75, gap = font * 0.4;
    if (l.rows) {
        // Entries flow in rows across the chart, at most a quarter of its height.
        double x = 0, widest = 0;
        int rows = names.empty() ? 0 : 1;
        const int most = std::max(1, static_cast<int>(H / 4 / line));
        std::size_t kept = 0;
        for (; kept < names.size(); ++kept) {
            const double w = mark + gap + std::min(textWidth(names[kept], font), W / 2) + gap * 2;
            if (x > 0 && x + w > W) {
                if (rows == most) break;
                ++rows, x = 0;
            }
            x += w;
            widest = std::max(widest, x);
        }
        names.resize(kept), colours.resize(kept);
        l.width = widest, l.height = rows * line;
    } else {
        // One entry a line beside the plot, at most a third of the chart's width.
        const std::size_t most = static_cast<std::size_t>(std::max(1.0, (H - font) / line));
        if (names.size() > most) names.resize(most), colours.resize(most);
        double widest = 0;
        for (const std::wstring& n : names) widest = std::max(widest, textWidth(n, font));
        l.width = std::min(W / 3, mark + gap + widest + gap * 2);
        l.height = static_cast<double>(names.size()) * line;
    }
    l.names = std::move(names), l.colours = std::move(colours);
    return l;
}

std::string drawLegend(const Legend& l, double x, double y, double W, double font) {
    std::string out;
    const double line = font * 1.4, mark = font * 0.75, gap = font * 0.4;
    double cx = x, cy = y;
    const double room = (l.rows ? W / 2 : l.width - mark - gap * 3) + 0.5;
    for (std::size_t i = 0; i < l.names.size(); ++i) {
        const std::wstring name = fit(l.names[i], room, font);
        const double w = mark + gap + textWidth(name, font) + gap * 2;
        if (l.rows && cx > x && cx + w > x + l.width + 0.5) cx = x, cy += line;
        out += rect(cx, cy + (line - mark) / 2, mark, mark, l.colours[i]);
        out += textElement(cx + mark + gap, cy + line / 2 + font * 0.35, name, font, nullptr);
        if (l.rows) cx += w;
        else cy += line;
    }
    return out;
}

// Series names as the legend shows them.
std::wstring seriesName(const CHART_INFO& chart, std::size_t s) {
    const std::wstring name = oneLine(chart.series[s].name);
    return name.empty() ? L"Series" + std::to_wstring(s + 1) : name;
}

std::wstring category(const CHART_INFO& chart, std::size_t i) {
    if (chart.categories.empty()) return std::to_wstring(i + 1);
    return i < chart.categories.size() ? oneLine(chart.categories[i]) : std::wstring();
}

// A scatter chart's x values, when every category reads as a finite number.
std::vector<double> xValues(const CHART_INFO& chart, std::size_t n) {
    std::vector<double> xs;
    if (!chart.scatter || chart.categories.size() < n) return xs;
    for (std::size_t i = 0; i < n; ++i) {
        const std::wstring& t = chart.categories[i];
        wchar_t* end = nullptr;
        const double v = t.empty() ? NAN : std::wcstod(t.c_str(), &end);
        if (!std::isfinite(v) || end == nullptr || *end != 0 || std::fabs(v) > 1e300) return {};
        xs.push_back(v);
    }
    return xs;
}

std::string pie(const CHART_INFO& chart, const Box& area, bool labelled, double font, const std::vector<unsigned>& colours, std::size_t n) {
    const std::vector<float>& values = chart.series.front().values;
    double total = 0;
    for (std::size_t i = 0; i < n; ++i)
        if (present(values[i]) && values[i] > 0) total += values[i];
    if (!(total > 0) || !std::isfinite(total)) return std::string();
    double pulled = 0;
    for (std::size_t i = 0; i < n && i < chart.explosion.size(); ++i) pulled = std::max<double>(pulled, std::min<unsigned>(chart.explosion[i], 400u));
    const double cx = (area.left + area.right) / 2, cy = (area.top + area.bottom) / 2;
    // Labels beside the slices need a line of room around the pie.
    const double margin = labelled ? font * 1.6 : 0;
    const double r = std::max(1.0, (std::min(area.width(), area.height()) / 2 - margin) / (1 + pulled / 100) * 0.95);
    const double pi = std::acos(-1.0);
    std::string out;
    double angle = -pi / 2;  // the first slice starts at twelve o'clock, going clockwise
    for (std::size_t i = 0; i < n; ++i) {
        if (!present(values[i]) || values[i] <= 0) continue;
        const double sweep = values[i] / total * 2 * pi;
        const double middle = angle + sweep / 2;
        const double out_ = i < chart.explosion.size() ? r * std::min<unsigned>(chart.explosion[i], 400u) / 100 : 0;
        const double x = cx + std::cos(middle) * out_, y = cy + std::sin(middle) * out_;
        const std::string fill = Hex(colours[i % colours.size()]);
        if (sweep >= 2 * pi - 1e-9) {
            out += "<circle cx=\"" + Num(x) + "\" cy=\"" + Num(y) + "\" r=\"" + Num(r) + "\" fill=\"" + fill + "\"/>\n";
        } else {
            out += "<path d=\"M" + Num(x) + " " + Num(y) + "L" + Num(x + std::cos(angle) * r) + " " + Num(y + std::sin(angle) * r) + "A" + Num(r) +
                   " " + Num(r) + " 0 " + (sweep > pi ? "1" : "0") + " 1 " + Num(x + std::cos(angle + sweep) * r) + " " +
                   Num(y + std::sin(angle + sweep) * r) + "Z\" fill=\"" + fill + "\" stroke=\"#ffffff\" stroke-width=\"1\"/>\n";
        }
        std::wstring inside;
        if (chart.valueLabels) inside = FormatValue(values[i], ShapeOf(chart.valueFormat), -1);
        if (chart.percentLabels) {
            const std::string share = AxisLabel(values[i] / total * 100, 0);
            inside += (inside.empty() ? L"" : L"; ") + ascii(share) + L"%";
        }
        if (!inside.empty()) {
            const double lx = x + std::cos(middle) * r * 0.65, ly = y + std::sin(middle) * r * 0.65;
            out += textElement(lx, ly + font * 0.35, inside, font, "middle", " fill=\"#ffffff\"");
        }
        if (labelled) {
            const double lx = x + std::cos(middle) * (r + font * 0.5), ly = y + std::sin(middle) * (r + font * 0.5);
            const char* anchor = std::cos(middle) > 0.3 ? "start" : std::cos(middle) < -0.3 ? "end" : "middle";
            out += textElement(lx, ly + font * 0.35, fit(category(chart, i), area.width() / 3, font), font, anchor);
        }
        angle += sweep;
    }
    return out;
}

// A radar: one spoke a category, rings at the value axis's steps, each
// series a closed outline through its values.
std::string radar(const CHART_INFO& chart, const Box& area, double font, const std::vector<unsigned>& colours, std::size_t n,
                  std::size_t sets) {
    double least = 0, most = 0;
    for (std::size_t s = 0; s < sets; ++s)
        for (std::size_t i = 0; i < n && i < chart.series[s].values.size(); ++i)
            if (present(chart.series[s].values[i])) {
                least = std::min<double>(least, chart.series[s].values[i]);
                most = std::max<double>(most, chart.series[s].values[i]);
            }
    const Axis axis = ValueAxis(least, most, 4);
    const double cx = (area.left + area.right) / 2, cy = (area.top + area.bottom) / 2 + font * 0.3;
    const double r = std::max(1.0, std::min(area.width() / 2 - font * 4, area.height() / 2 - font * 1.6));
    const double pi = std::acos(-1.0);
    auto angle = [&](std::size_t i) { return -pi / 2 + 2 * pi * static_cast<double>(i) / static_cast<double>(n); };
    auto radius = [&](double v) { return r * (std::max(axis.low, std::min(axis.high, v)) - axis.low) / (axis.high - axis.low); };
    const NumberShape shape = ShapeOf(chart.valueFormat);
    std::string out;
    const int steps = static_cast<int>(std::lround((axis.high - axis.low) / axis.step));
    for (int k = 0; k <= steps; ++k) {
        const double v = axis.low + k * axis.step, rr = radius(v);
        std::string d;
        for (std::size_t i = 0; i < n; ++i) d += (i == 0 ? "M" : "L") + Num(cx + std::cos(angle(i)) * rr) + " " + Num(cy + std::sin(angle(i)) * rr);
        if (n > 1) out += "<path d=\"" + d + "Z\" fill=\"none\" stroke=\"" + kGrid + "\"/>\n";
        out += textElement(cx - font * 0.3, cy - rr + font * 0.35, FormatValue(v, shape, std::max(0, axis.decimals - (shape.percent ? 2 : 0))), font,
                           "end");
    }
    for (std::size_t i = 0; i < n; ++i) {
        const double a = angle(i), c = std::cos(a);
        out += "<path d=\"M" + Num(cx) + " " + Num(cy) + "L" + Num(cx + c * r) + " " + Num(cy + std::sin(a) * r) + "\" stroke=\"" + kGrid + "\"/>\n";
        const char* anchor = c > 0.3 ? "start" : c < -0.3 ? "end" : "middle";
        // Above and below, clear of the rings' labels.
        const double reach = r + font * (std::fabs(std::sin(a)) > 0.7 ? 1.0 : 0.5);
        out += textElement(cx + c * reach, cy + std::sin(a) * reach + font * 0.35,
                           fit(category(chart, i), area.width() / 4, font), font, anchor);
    }
    for (std::size_t s = 0; s < sets; ++s) {
        const std::vector<float>& v = chart.series[s].values;
        std::string d;
        for (std::size_t i = 0; i < n; ++i) {
            const double rr = radius(i < v.size() && present(v[i]) ? v[i] : axis.low);
            d += (i == 0 ? "M" : "L") + Num(cx + std::cos(angle(i)) * rr) + " " + Num(cy + std::sin(angle(i)) * rr);
        }
        out += "<path d=\"" + d + "Z\" fill=\"none\" stroke=\"" + Hex(colours[s]) + "\" stroke-width=\"" + Num(std::max(1.5, font / 6)) +
               "\" stroke-linejoin=\"round\"/>\n";
    }
    return out;
}

// A value's place on the plot, the axis's low end at the bottom.
struct Scale {
    Axis axis;
    Box plot;
    double y(double v) const {
        const double span = axis.high - axis.low;
        const double t = span > 0 ? (std::max(axis.low, std::min(axis.high, v)) - axis.low) / span : 0;
        return plot.bottom - t * plot.height();
    }
};

std::string graph(const CHART_INFO& chart, Box plot, double font, const std::vector<unsigned>& colours, std::size_t n, std::size_t sets) {
    const std::uint32_t type = chart.type;
    const bool stacked = isStacked(type), bars = isBar(type);
    double least = 0, most = 0;
    for (std::size_t i = 0; i < n; ++i) {
        double up = 0, down = 0;
        for (std::size_t s = 0; s < sets; ++s) {
            const std::vector<float>& v = chart.series[s].values;
            if (i >= v.size() || !present(v[i])) continue;
            if (stacked) (v[i] > 0 ? up : down) += v[i];
            else up = std::max<double>(up, v[i]), down = std::min<double>(down, v[i]);
        }
        most = std::max(most, up), least = std::min(least, down);
    }

    // Room for the value labels at the left and the category labels below.
    const double line = font * 1.3;
    Scale scale{ValueAxis(least, most, static_cast<int>(std::max(2.0, std::min(10.0, (plot.height() - line) / (font * 1.6))))), plot};
    const NumberShape shape = ShapeOf(chart.valueFormat);
    const int axisDecimals = std::max(0, scale.axis.decimals - (shape.percent ? 2 : 0));
    double labelWidth = 0;
    for (double v = scale.axis.low; v <= scale.axis.high + scale.axis.step / 2; v += scale.axis.step)
        labelWidth = std::max(labelWidth, textWidth(FormatValue(v, shape, axisDecimals), font));
    plot.left += labelWidth + font * 0.6;
    const double slot0 = std::max(1.0, (plot.width() - font) / static_cast<double>(n));
    double widest = 0;
    for (std::size_t i = 0; i < n; ++i) widest = std::max(widest, textWidth(category(chart, i), font));
    const bool flat = widest + font * 0.4 <= slot0;
    const double below = flat ? line : std::min(plot.height() * 0.4, widest * 0.72 + font);
    plot.bottom -= below + font * 0.3;
    // Lines and areas reach their first and last categories' middles, where
    // a flat label needs half its width.
    plot.right -= font * 0.5;
    if (plot.width() < 4 || plot.height() < 4) return std::string();
    scale.plot = plot;

    std::string out;
    // Gridlines and value labels, one a step.
    const int steps = static_cast<int>(std::lround((scale.axis.high - scale.axis.low) / scale.axis.step));
    for (int k = 0; k <= steps; ++k) {
        const double v = scale.axis.low + k * scale.axis.step;
        const double y = scale.y(v);
        out += "<path d=\"M" + Num(plot.left) + " " + Num(y) + "H" + Num(plot.right) + "\" stroke=\"" + kGrid + "\"/>\n";
        out += textElement(plot.left - font * 0.4, y + font * 0.35, FormatValue(v, shape, axisDecimals), font, "end");
    }
    const double slot = plot.width() / static_cast<double>(n);
    const double small = font * 0.85;
    // Where each point stands across: in the middle of its category's place,
    // or, for scatter charts, at its x value on an axis of its own.
    const std::vector<double> xs = bars ? std::vector<double>() : xValues(chart, n);
    Axis across;
    if (!xs.empty()) across = ValueAxis(*std::min_element(xs.begin(), xs.end()), *std::max_element(xs.begin(), xs.end()), 6, false);
    auto xAt = [&](std::size_t i) {
        if (xs.empty()) return plot.left + (static_cast<double>(i) + 0.5) * slot;
        const double t = (xs[i] - across.low) / (across.high - across.low);
        return plot.left + std::max(0.0, std::min(1.0, t)) * plot.width();
    };
    const double zero = scale.y(0);
    out += "<path d=\"M" + Num(plot.left) + " " + Num(zero) + "H" + Num(plot.right) + "\" stroke=\"" + kAxis + "\"/>\n";

    // Category labels: flat where each fits its place, else slanted, every
    // k-th when even slanted ones would overlap.
    const std::size_t every = flat ? 1 : static_cast<std::size_t>(std::ceil(font * 1.1 / std::max(0.1, slot)));
    if (!xs.empty()) {
        const int steps = static_cast<int>(std::lround((across.high - across.low) / across.step));
        for (int k = 0; k <= steps; ++k) {
            const double v = across.low + k * across.step;
            const double x = plot.left + (v - across.low) / (across.high - across.low) * plot.width();
            out += textElement(x, plot.bottom + font * 1.3, FormatValue(v, NumberShape(), across.decimals), font, "middle");
        }
    }
    for (std::size_t i = 0; i < n && xs.empty(); i += every) {
        const double x = plot.left + (static_cast<double>(i) + 0.5) * slot;
        const std::wstring label = category(chart, i);
        if (flat) {
            out += textElement(x, plot.bottom + font * 0.3 + font, label, font, "middle");
        } else {
            const double y = plot.bottom + font * 0.8;
            out += textElement(x, y, fit(label, (below - font * 0.5) / 0.72, font), font, "end",
                               " transform=\"rotate(-45 " + Num(x) + " " + Num(y) + ")\"");
        }
    }

    if (bars) {
        const double group = slot * (stacked ? 0.6 : 0.7);
        const double bar = stacked ? group : group / static_cast<double>(sets);
        std::vector<double> up(n, 0), down(n, 0);
        std::string labels;
        for (std::size_t s = 0; s < sets; ++s) {
            const std::vector<float>& v = chart.series[s].values;
            const std::string fill = Hex(colours[s]);
            std::string d;
            for (std::size_t i = 0; i < n && i < v.size(); ++i) {
                if (!present(v[i])) continue;
                const double x = plot.left + static_cast<double>(i) * slot + (slot - group) / 2 + (stacked ? 0 : static_cast<double>(s) * bar);
                double from = 0, to = v[i];
                if (stacked) {
                    double& base = v[i] >= 0 ? up[i] : down[i];
                    from = base, to = base + v[i], base = to;
                }
                const double y0 = scale.y(from), y1 = scale.y(to);
                d += "M" + Num(x) + " " + Num(std::min(y0, y1)) + "h" + Num(bar) + "v" + Num(std::fabs(y1 - y0)) + "h" + Num(-bar) + "Z";
                if (chart.valueLabels) {
                    // Stacked labels sit inside their piece, others beyond the bar's end.
                    const double y = stacked ? (y0 + y1) / 2 + small * 0.35 : v[i] >= 0 ? y1 - small * 0.3 : y1 + small;
                    // Inside a dark piece the label reads in white.
                    const unsigned c = colours[s];
                    const bool dark = stacked && ((c >> 16 & 0xFF) * 299 + (c >> 8 & 0xFF) * 587 + (c & 0xFF) * 114) / 1000 < 110;
                    labels += textElement(x + bar / 2, y, FormatValue(v[i], shape, -1), small, "middle", dark ? " fill=\"#FFFFFF\"" : "");
                }
            }
            if (!d.empty()) out += "<path d=\"" + d + "\" fill=\"" + fill + "\"/>\n";
        }
        return out + labels;
    }

    // Areas stand behind each other, the highest at the back.
    std::vector<std::size_t> order(sets);
    for (std::size_t s = 0; s < sets; ++s) order[s] = s;
    if (isArea(type)) {
        std::vector<double> peak(sets, -HUGE_VAL);
        for (std::size_t s = 0; s < sets; ++s)
            for (std::size_t i = 0; i < n && i < chart.series[s].values.size(); ++i)
                if (present(chart.series[s].values[i])) peak[s] = std::max<double>(peak[s], chart.series[s].values[i]);
        std::stable_sort(order.begin(), order.end(), [&peak](std::size_t a, std::size_t b) { return peak[a] > peak[b]; });
    }
    const double markR = std::max(1.5, std::min(font * 0.3, slot * 0.3));
    for (std::size_t s : order) {
        const std::vector<float>& v = chart.series[s].values;
        const std::string colour = Hex(colours[s]);
        std::string d, marks;
        bool open = false;
        for (std::size_t i = 0; i < n; ++i) {
            const double x = xAt(i);
            const bool has = i < v.size() && present(v[i]);
            if (isArea(type)) {
                // A missing value is a zero: the area keeps its outline.
                const double y = scale.y(has ? v[i] : 0.0);
                d += (d.empty() ? "M" + Num(x) + " " + Num(zero) + "L" : "L") + Num(x) + " " + Num(y);
                continue;
            }
            if (!has) {
                open = false;  // a gap in the line
                continue;
            }
            const double y = scale.y(v[i]);
            d += (open ? "L" : "M") + Num(x) + " " + Num(y);
            open = true;
            if (chart.valueLabels) marks += textElement(x, y - small * 0.6, FormatValue(v[i], shape, -1), small, "middle");
            if (chart.markers)
                marks += "<circle cx=\"" + Num(x) + "\" cy=\"" + Num(y) + "\" r=\"" + Num(markR) + "\" fill=\"" + colour + "\"/>\n";
        }
        if (d.empty()) continue;
        if (isArea(type))
            out += "<path d=\"" + d + "L" + Num(xAt(n - 1)) + " " + Num(zero) + "Z\" fill=\"" + colour + "\"/>\n";
        else
            out += "<path d=\"" + d + "\" fill=\"none\" stroke=\"" + colour + "\" stroke-width=\"" + Num(std::max(1.5, font / 6)) +
                   "\" stroke-linejoin=\"round\" stroke-linecap=\"round\"/>\n" + marks;
    }
    return out;
}

}  // namespace

NumberShape ShapeOf(const std::wstring& code) {
    NumberShape shape;
    std::wstring section = code.substr(0, code.find(L';'));
    if (section.empty() || section == L"General" || section == L"general") return shape;
    shape.general = false;
    // Literal text, brackets ([Red], [$$-409]) and escapes lose their marks;
    // what stands before the first digit and after the last is kept.
    std::wstring plain;
    bool quoted = false;
    for (std::size_t i = 0; i < section.size(); ++i) {
        const wchar_t c = section[i];
        if (c == L'"') quoted = !quoted;
        else if (quoted) plain += c;
        else if (c == L'[') {
            const std::size_t end = section.find(L']', i);
            if (end == std::wstring::npos) break;
            if (section.compare(i, 2, L"[$") == 0) plain += section.substr(i + 2, section.find_first_of(L"-]", i + 2) - i - 2);
            i = end;
        } else if (c == L'\\' && i + 1 < section.size()) plain += section[++i];
        else if (c == L'_' || c == L'*') ++i;  // a space as wide as the next character, or a fill
        else plain += c;
    }
    const std::size_t first = plain.find_first_of(L"0#?"), last = plain.find_last_of(L"0#?");
    if (first == std::wstring::npos) {
        shape.general = true;
        return shape;
    }
    const std::size_t point = plain.find(L'.', first);
    for (std::size_t i = point; i != std::wstring::npos && i <= last; ++i)
        if (plain[i] == L'0' || plain[i] == L'#' || plain[i] == L'?') ++shape.decimals;
    shape.grouped = plain.find(L',', first) < std::min(point, last);
    shape.percent = plain.find(L'%') != std::wstring::npos;
    shape.prefix = plain.substr(0, first);
    shape.suffix = plain.substr(last + 1);
    for (std::wstring* part : {&shape.prefix, &shape.suffix})
        part->erase(std::remove_if(part->begin(), part->end(), [](wchar_t c) { return c == L',' || c == L'.' || c == L'(' || c == L')'; }),
                    part->end());
    return shape;
}

std::wstring FormatValue(double v, const NumberShape& shape, int decimals) {
    if (!std::isfinite(v)) return std::wstring();
    if (shape.general && decimals < 0) {
        const std::string t = output::ChartValueText(static_cast<float>(v));
        return std::wstring(t.begin(), t.end());
    }
    if (shape.percent) v *= 100;
    std::string digits = AxisLabel(v, decimals >= 0 ? std::max(decimals, shape.general ? 0 : shape.decimals) : shape.decimals);
    if (shape.grouped) {
        const std::size_t start = digits.find_first_of("0123456789");
        std::size_t end = digits.find('.');
        if (end == std::string::npos) end = digits.size();
        for (std::size_t at = end; start != std::string::npos && at > start + 3; at -= 3) digits.insert(at - 3, ",");
    }
    std::wstring out = shape.prefix + std::wstring(digits.begin(), digits.end()) + shape.suffix;
    if (!out.empty() && out[0] != L'-' && digits[0] == '-') out = L"-" + shape.prefix + std::wstring(digits.begin() + 1, digits.end()) + shape.suffix;
    return out;
}

std::string AxisLabel(double v, int decimals) {
    if (!std::isfinite(v)) return std::string();
    if (std::fabs(v) < 1e-12) v = 0;  // no "-0"
    char b[64];
    const std::to_chars_result r = std::fabs(v) < 1e15 ? std::to_chars(b, b + sizeof b, v, std::chars_format::fixed, std::max(0, std::min(decimals, 12)))
                                                       : std::to_chars(b, b + sizeof b, v);
    return r.ec == std::errc() ? std::string(b, r.ptr) : std::string();
}

Axis ValueAxis(double least, double most, int steps, bool fromZero) {
    Axis a;
    least = std::isfinite(least) ? least : 0.0;
    most = std::isfinite(most) ? most : 0.0;
    if (fromZero) least = std::min(0.0, least), most = std::max(0.0, most);
    if (!(most - least > 0)) most = least + 1;
    const double raw = (most - least) / std::max(1, steps);
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    const double f = raw / power;
    a.step = (f <= 1 ? 1 : f <= 2 ? 2 : f <= 5 ? 5 : 10) * power;
    a.high = std::ceil(most / a.step - 1e-9) * a.step;
    a.low = std::floor(least / a.step + 1e-9) * a.step;
    if (a.high <= a.low) a.high = a.low + a.step;
    a.decimals = a.step >= 1 ? 0 : static_cast<int>(std::ceil(-std::log10(a.step) - 1e-9));
    return a;
}

std::wstring ShownTitle(const CHART_INFO& chart) {
    std::wstring title = chart.title;
    if (title.empty() && chart.hasTitle && (chart.series.size() == 1 || (isPie(chart.type) && !chart.series.empty())))
        title = chart.series.front().name;
    return title;
}

std::string ChartSvg(const CHART_INFO& source, double W, double H, const std::string& attributes) {
    if (!(W >= 8 && H >= 8) || !std::isfinite(W) || !std::isfinite(H) || source.series.empty()) return std::string();
    // What is drawn is bounded as the chart picture is: series, points and label lengths.
    CHART_INFO sized = source;
    sized.width = static_cast<std::int16_t>(std::min(32767.0, std::round(W)));
    sized.height = static_cast<std::int16_t>(std::min(32767.0, std::round(H)));
    const CHART_INFO chart = CChartDrawer::DrawnView(sized);
    const std::size_t n = CChartDrawer::PointCount(chart);
    const std::size_t sets = std::min<std::size_t>(chart.series.size(), CChartDrawer::kMaxSeries);
    if (n == 0 || sets == 0) return std::string();
    const bool pieChart = isPie(chart.type);

    const double font = std::max(8.0, std::min(16.0, std::min(W, H * 1.5) / 32));
    const double titleFont = font * 1.3;
    const double pad = std::max(4.0, std::min(W, H) * 0.02);
    std::string body;

    // The title, a line at a time, centred over the chart.
    double top = pad;
    std::wstring title = ShownTitle(chart);
    const int titleLines = std::max(1, static_cast<int>(H / 3 / (titleFont * 1.2)));
    int lines = 0;
    const std::vector<std::wstring> titleText =
        title.empty() ? std::vector<std::wstring>() : wrap(title, W - 2 * pad, titleFont, static_cast<std::size_t>(titleLines));
    for (const std::wstring& line : titleText) {
        top += titleFont * 1.2;
        body += textElement(W / 2, top - titleFont * 0.25, line, titleFont, "middle");
        ++lines;
    }
    if (lines > 0) top += font * 0.4;

    const std::size_t kinds = pieChart ? n : sets;
    ColorPalette palette(static_cast<unsigned>(kinds));
    std::vector<unsigned> colours(palette.getPalette(), palette.getPalette() + kinds);
    // The chart's own colours where it gives them.
    for (std::size_t i = 0; i < kinds; ++i) {
        const int own = pieChart ? (i < chart.pointColors.size() ? chart.pointColors[i] : -1) : chart.series[i].color;
        if (own >= 0) colours[i] = static_cast<unsigned>(own) & 0xFFFFFF;
    }
    Box area{pad, top, W - pad, H - pad};
    const bool withLegend = chart.legend != CHART_INFO::eLegendNone;
    if (withLegend) {
        std::vector<std::wstring> names;
        for (std::size_t i = 0; i < kinds; ++i) names.push_back(pieChart ? category(chart, i) : seriesName(chart, i));
        const std::uint8_t at = chart.legendPosition;
        const Legend legend = makeLegend(std::move(names), colours, at, W - 2 * pad, H, font);
        double x = 0, y = 0;
        if (legend.rows) {
            x = std::max(pad, (W - legend.width) / 2);
            if (at == CHART_INFO::eLegendTop) y = area.top, area.top += legend.height + font * 0.3;
            else y = area.bottom - legend.height, area.bottom -= legend.height + font * 0.3;
        } else {
            y = std::max(area.top, (area.top + area.bottom - legend.height) / 2);
            if (at == CHART_INFO::eLegendLeft) x = area.left, area.left += legend.width + font * 0.5;
            else x = area.right - legend.width, area.right -= legend.width + font * 0.5;
        }
        body += drawLegend(legend, x, y, W - 2 * pad, font);
    }
    if (area.width() > 4 && area.height() > 4)
        body += pieChart ? pie(chart, area, !withLegend, font, colours, n)
                : chart.radar && n >= 3 ? radar(chart, area, font, colours, n, sets)
                                        : graph(chart, area, font, colours, n, sets);

    return "<svg " + attributes + " viewBox=\"0 0 " + Num(W) + " " + Num(H) + "\" font-family=\"Calibri,Carlito,Arial,sans-serif\" fill=\"" + kInk +
           "\">\n" + rect(0, 0, W, H, ColorPalette::getBackgroundColor()) + body + "</svg>\n";
}

}  // namespace chartsvg
}  // namespace output
