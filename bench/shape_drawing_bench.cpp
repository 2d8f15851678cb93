// Drawing a slide of a thousand shapes of mixed kinds, against writing the
// same boxes as plain styled divisions: what the drawing engine costs per
// shape, and how large its page grows.
#include <benchmark/benchmark.h>

#include <string>

#include "Common/drawing/Geometry.h"
#include "Output/ShapeSvg.h"

namespace {

const char* const kPresets[] = {"star5", "heart", "rightArrow", "can", "cloud", "wedgeRectCallout", "gear9", "flowChartDecision"};

common::drawing::ShapeLook look(int i) {
    common::drawing::ShapeLook l;
    l.preset = kPresets[i % 8];
    if (i % 3 == 0) {
        l.fill.kind = common::drawing::Fill::eGradient;
        l.fill.stops = {{0, 0x000000, 1}, {1, static_cast<unsigned>(i), 1}};
    } else {
        l.fill = common::drawing::Fill::Solid(static_cast<unsigned>(i) * 2654435761u);
    }
    l.line.visible = true;
    if (i % 5 == 0) l.line.tail.kind = common::drawing::LineEnd::eTriangle;
    return l;
}

void BM_DrawThousandShapes(benchmark::State& state) {
    std::size_t bytes = 0;
    for (auto _ : state) {
        output::svg::Defs defs;
        std::string page;
        for (int i = 0; i < 1000; ++i) {
            output::svg::Frame f;
            f.left = i % 40 * 24, f.top = i / 40 * 20, f.width = 22, f.height = 18;
            page += output::svg::DrawShape(look(i), f, 1.0, defs, nullptr).html;
        }
        bytes = page.size();
        benchmark::DoNotOptimize(page);
    }
    state.counters["page_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_DrawThousandShapes)->Unit(benchmark::kMillisecond);

void BM_ThousandPlainBoxes(benchmark::State& state) {
    for (auto _ : state) {
        std::string page;
        for (int i = 0; i < 1000; ++i)
            page += "<div style=\"position:absolute;left:" + std::to_string(i % 40 * 24) + "px;top:" + std::to_string(i / 40 * 20) +
                    "px;width:22px;height:18px;background-color:" + output::svg::Hex(static_cast<unsigned>(i) * 2654435761u) +
                    ";border:1px solid #000000\"></div>\n";
        benchmark::DoNotOptimize(page);
    }
}
BENCHMARK(BM_ThousandPlainBoxes)->Unit(benchmark::kMillisecond);

void BM_ReadPresetTable(benchmark::State& state) {
    // Every process reads the table once, on its first shape.
    for (auto _ : state) benchmark::DoNotOptimize(common::drawing::PresetGeometry("rect"));
}
BENCHMARK(BM_ReadPresetTable);

}  // namespace
