/*
 * Lays out the text around a plot image drawn by the chart library. Text is measured with the
 * FreeType font when CChartDrawer::FontPath is set, and otherwise with a fixed 6-by-13 estimate
 * and the built-in small font. Callers size the title and legend first so they can leave room for
 * them. compose then builds a white canvas, copies the plot in, draws the title and legend, writes
 * PNG and frees the canvas.
 */
#include "Common/chart/ChartLayout.h"

#include <algorithm>

#include "Common/chart/Chart.h"

namespace chartdraw {

// side is the smaller of the width and 1.5 times the height; 400x200 gives 300, so axis and legend
// text get 9 points and the title gets 13.
TextSizes textSizes(const Frame& f) {
    const int side = std::min(f.width, f.height * 3 / 2);
    const double axis = side >= 360 ? 10.0 : side >= 270 ? 9.0 : 8.0;
    return {axis, axis, axis + 4.0};
}

// With a null image, stringFT only fills the bounding box. Width is the lower-right x minus the
// lower-left x, and height is the lower-left y minus the upper-left y. Any error string falls back
// to the estimate.
Extent textExtent(const std::string& text, double points) {
    const std::string& font = CChartDrawer::FontPath();
    if (text.empty()) return {0, 0};
    // The estimate counts bytes, so multi-byte UTF-8 names measure wider than they draw.
    if (font.empty()) return {6 * static_cast<int>(text.size()), 13};
    int box[8];
    std::string copy = text;
    if (chartLibrary().stringFT(nullptr, box, 0, const_cast<char*>(font.c_str()), points, 0.0, 0, 0, &copy[0]) != nullptr)
        return {6 * static_cast<int>(text.size()), 13};
    return {box[2] - box[0], box[1] - box[7]};
}

void drawText(gdImagePtr im, int x, int baseline, const std::string& text, double points, int colour) {
    const std::string& font = CChartDrawer::FontPath();
    std::string copy = text;
    if (copy.empty()) return;
    if (!font.empty()) {
        int box[8];
        chartLibrary().stringFT(im, box, colour, const_cast<char*>(font.c_str()), points, 0.0, x, baseline, &copy[0]);
    } else {
        // The built-in font draws from its top edge, so it is raised 11 pixels to sit on the
        // baseline.
        chartLibrary().string(im, chartLibrary().fontSmall(), x, baseline - 11, reinterpret_cast<unsigned char*>(&copy[0]), colour);
    }
}

int titleHeight(const std::string& title, const TextSizes& sizes) {
    if (title.empty()) return 0;
    // This must stay equal to the line step in drawTitle. With a 14-pixel "Hg", one line gives 6 +
    // 18 + 4 = 28.
    const int line = std::max(textExtent("Hg", sizes.title).height, 12) + 4;
    int lines = 1;
    for (char c : title) lines += c == '\n';
    return 6 + lines * line + 4;
}

void drawTitle(gdImagePtr im, int width, const std::string& title, const TextSizes& sizes) {
    const int black = chartLibrary().colorResolve(im, 0, 0, 0);
    const int line = std::max(textExtent("Hg", sizes.title).height, 12) + 4;
    std::size_t at = 0;
    int baseline = 6 + line - 4;
    // The <= bound lets an empty title or trailing newline yield one empty line, which drawText
    // skips. at = end + 1 past the last line ends the loop.
    while (at <= title.size()) {
        std::size_t end = title.find('\n', at);
        if (end == std::string::npos) end = title.size();
        const std::string text = title.substr(at, end - at);
        // Lines wider than the picture start 2 pixels from the left edge instead of going
        // negative.
        drawText(im, std::max(2, (width - textExtent(text, sizes.title).width) / 2), baseline, text, sizes.title, black);
        baseline += line;
        at = end + 1;
    }
}

bool across(std::uint8_t position) { return position == CHART_INFO::eLegendBottom || position == CHART_INFO::eLegendTop; }

Legend makeLegend(std::vector<std::string> names, const std::vector<unsigned long>& colors, const TextSizes& sizes, const Frame& f,
                  std::uint8_t position) {
    Legend l;
    l.line = std::max(textExtent("Hg", sizes.legend).height, 10) + 6;
    const bool rows = across(position);
    // Only the names the picture has room for: a column of its height, or three rows.
    const std::size_t most = static_cast<std::size_t>(rows ? 3 * std::max(1, (f.width - 16) / 30) : std::max(1, f.height / l.line));
    names.resize(std::min(names.size(), most));
    // Names the legend has no room for are cut, "..." marking the cut.
    const int room = std::max(24, (rows ? f.width - 16 : f.width / 3) - 30);
    std::vector<int> widths;
    for (std::string& name : names) {
        bool cut = false;
        // One whole UTF-8 character is removed at a time, and once cut, the width is measured with
        // the "..." included. A name never shrinks below one byte.
        while (name.size() > 1 && textExtent(cut ? name + "..." : name, sizes.legend).width > room) {
            std::size_t end = name.size() - 1;
            while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) --end;  // whole characters
            name.erase(end);
            cut = true;
        }
        if (cut) name += "...";
        widths.push_back(textExtent(name, sizes.legend).width);
    }
    int x = 0, y = 0;
    for (std::size_t i = 0; i < names.size(); ++i) {
        // An entry is a 10-pixel box, a 6-pixel gap and the text, plus 16 pixels spacing when in
        // rows.
        const int entry = 10 + 6 + widths[i] + (rows ? 16 : 0);
        if (rows && x > 0 && x + entry > f.width - 16) {
            if (y / l.line >= 2) {  // a third row would take the plot's room
                names.resize(i);
                break;
            }
            x = 0, y += l.line;
        }
        l.x.push_back(8 + x);
        l.y.push_back(y);
        l.width = std::max(l.width, 8 + x + entry + 8);
        if (rows) x += entry;
        else y += l.line;
    }
    // In rows, y holds the last row's top, so one line is added; in a column, y already passed
    // every entry.
    if (rows && !names.empty()) y += l.line;
    l.height = y;
    l.names = std::move(names);
    l.colors = colors;
    return l;
}

void drawLegend(gdImagePtr im, const Legend& l, int x, int y, const Frame& f, const TextSizes& sizes) {
    const int black = chartLibrary().colorResolve(im, 0, 0, 0);
    for (std::size_t i = 0; i < l.names.size(); ++i) {
        const int left = x + l.x[i], top = y + l.y[i];
        if (top < 0 || top + l.line > f.height || left < 0 || left >= f.width) continue;
        // Colours are taken in turn when there are fewer than names, each as 0xRRGGBB.
        const unsigned long c = l.colors[i % l.colors.size()];
        const int fill = chartLibrary().colorResolve(im, static_cast<int>(c >> 16 & 0xFF), static_cast<int>(c >> 8 & 0xFF),
                                                     static_cast<int>(c & 0xFF));
        // The box is centred in its line, and the name's baseline aligns with the box's bottom.
        const int box = top + (l.line - 10) / 2;
        chartLibrary().filledRectangle(im, left, box, left + 9, box + 9, fill);
        chartLibrary().rectangle(im, left, box, left + 9, box + 9, black);
        drawText(im, left + 16, box + 9, l.names[i], sizes.legend, black);
    }
}

// The first colour allocated on a new palette image becomes its background. drawn is copied
// clipped to the frame but never destroyed here. false comes only from a failed canvas.
bool compose(FILE* file, const Frame& f, gdImagePtr drawn, int left, int top, const std::string& title, const Legend* legend,
             int legendX, int legendY, const TextSizes& sizes) {
    gdImagePtr im = chartLibrary().imageCreate(f.width, f.height);
    if (im == nullptr) return false;
    chartLibrary().colorAllocate(im, 255, 255, 255);
    chartLibrary().copy(im, drawn, left, top, 0, 0, std::min(drawn->sx, f.width - left), std::min(drawn->sy, f.height - top));
    if (!title.empty()) drawTitle(im, f.width, title, sizes);
    if (legend != nullptr) drawLegend(im, *legend, legendX, legendY, f, sizes);
    chartLibrary().png(im, file);
    chartLibrary().destroy(im);
    return true;
}

}  // namespace chartdraw
