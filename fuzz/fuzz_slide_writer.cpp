// Reads the fuzzer's bytes as a recipe for a presentation model (slides,
// text boxes with shapes, runs with any look, list opcodes in any order,
// tables with any spans, pictures of any bytes, charts anywhere) and writes
// its pages, as a conversion does after a reader.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "Common/ExceptionContainer.h"
#include "Common/chart/Chart.h"
#include "FuzzSupport.h"
#include "Intermediate/src/presentation/PresentationModel.h"
#include "Output/powerpoint/PowerPointHtmlWriter.h"

namespace {

using namespace intermediate::common;
using namespace intermediate::presentation;

class Recipe : public fuzzsupport::Recipe {
public:
    using fuzzsupport::Recipe::Recipe;
    // Now and then a value at the edge of its type.
    long long coordinate() {
        switch (small(8)) {
            case 0: return std::numeric_limits<long long>::max();
            case 1: return std::numeric_limits<long long>::min();
            case 2: return -static_cast<long long>(byte()) * 100000;
            default: return static_cast<long long>(byte() * 256 + byte()) * 200;
        }
    }
    double real() {
        switch (small(8)) {
            case 0: return std::numeric_limits<double>::quiet_NaN();
            case 1: return std::numeric_limits<double>::infinity();
            case 2: return -1e300;
            default: return (static_cast<int>(byte()) - 64) / 8.0;
        }
    }
    std::shared_ptr<IPPTextStyle> look() {
        auto s = std::make_shared<IPPTextStyle>();
        s->faceName = text();
        s->fontSize = real() * 8;
        s->fontStyle = byte();
        s->color = small(4) == 0 ? -1 : static_cast<int>(byte() * 65793u);
        s->align = small(7) - 1;
        s->listType = small(7) - 1;
        s->level = small(4) == 0 ? static_cast<int>(byte()) * 1000000 : small(12) - 2;
        s->hyperlink = small(3) == 0 ? L"http://x/" + text() : text();
        s->bulletChar = text();
        s->bulletColor = small(3) - 1;
        s->bulletSize = real();
        s->numberScheme = small(12) - 1;
        s->numberStart = small(3) == 0 ? std::numeric_limits<int>::min() : small(40) - 5;
        s->marginLeft = small(2) == 0 ? -1 : coordinate();
        s->indent = small(2) == 0 ? -1 : coordinate();
        s->spaceBefore = real();
        s->spaceAfter = real();
        s->lineSpacing = small(4) == 0 ? std::numeric_limits<int>::max() : small(400);
        s->caps = small(4) - 1;
        s->eastAsianFace = small(2) == 0 ? std::wstring() : text();
        s->family = small(7) - 1;
        s->fillOpacity = real();
        s->outlineColor = small(2) == 0 ? -1 : static_cast<int>(byte() * 65793u);
        s->outlineWidth = real() * 10;
        s->shadowColor = small(2) == 0 ? -1 : static_cast<int>(byte() * 65793u);
        s->shadowOpacity = real();
        s->shadowX = real() * 1000, s->shadowY = -real(), s->shadowBlur = real() * 100;
        return s;
    }
    PPRect rect() {
        PPRect r;
        r.left = coordinate(), r.top = coordinate(), r.right = coordinate(), r.bottom = coordinate();
        return r;
    }
    void stream(PPTextStream& out) {
        for (int n = small(12); n > 0 && more(); --n) {
            const int kind = small(6);
            if (kind == 0) out.appendText(text(), small(4) == 0 ? nullptr : look(), small(6));
            else out.appendOpCode(static_cast<PPTextObjectType>(PP_LIST_BEGIN + (kind - 1) % 4), small(6) - 1,
                                  small(2) == 0 ? nullptr : look());
        }
    }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::quietStdout();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Recipe r(data, size);
    std::unique_ptr<PresentationPackages> deck(new PresentationPackages);
    deck->content.width = r.small(4) == 0 ? 0u : r.byte() * 100000u;
    deck->content.height = r.small(4) == 0 ? 0u : r.byte() * 100000u;
    deck->content.unitsPerInch = r.small(3) == 0 ? 0u : 914400u;
    deck->title = r.text();
    deck->language = r.text();
    deck->creator = r.text();
    SlideData* slide = nullptr;
    for (unsigned steps = 0; r.more() && steps < 300; ++steps) {
        const int op = r.small(6);
        if (op == 0 || slide == nullptr) {
            if (deck->content.slides.size() >= 12) break;
            deck->content.slides.emplace_back(new SlideData);
            slide = static_cast<SlideData*>(deck->content.slides.back().get());
            slide->background = r.small(2) == 0 ? -1 : static_cast<int>(r.byte() * 65793u);
            continue;
        }
        if (op == 1) {
            auto* box = new PPTextBoxData;
            box->rect = r.rect();
            box->zIndex = r.small(5) == 0 ? std::numeric_limits<int>::min() : r.small(20) - 10;
            box->shape.geometry = r.small(6);
            box->shape.fillColor = r.small(2) == 0 ? -1 : static_cast<int>(r.byte() * 65793u);
            box->shape.fillOpacity = r.real();
            box->shape.lineColor = r.small(2) == 0 ? -1 : 0x336699;
            box->shape.lineWidth = r.real();
            box->shape.lineDash = r.small(4);
            box->shape.rotation = r.real() * 100;
            box->shape.flipH = r.small(2) == 0;
            box->shape.flipV = r.small(2) == 0;
            box->shape.verticalAnchor = r.small(4);
            box->shape.insetLeft = r.small(2) == 0 ? -1 : r.coordinate();
            box->shape.vertical = r.small(4) == 0;
            box->shape.noWrap = r.small(3) == 0;
            box->shape.shrinkText = r.small(3) == 0;
            box->name = r.text();
            box->title = r.small(3) == 0;
            r.stream(box->text);
            slide->textBoxes.emplace_back(box);
        } else if (op == 2) {
            auto* table = new PPTableData;
            table->rect = r.rect();
            for (int c = r.small(5); c > 0; --c) table->columnWidths.push_back(r.coordinate());
            for (int rows = r.small(5); rows > 0; --rows) {
                table->rows.emplace_back(new PPTableRowData);
                table->rows.back()->height = r.coordinate();
                for (int cells = r.small(5); cells > 0; --cells) {
                    auto* cell = new PPTableCellData;
                    cell->gridSpan = r.small(3) == 0 ? 4000000000u : static_cast<unsigned>(r.small(4));
                    cell->rowSpan = r.small(3) == 0 ? 4000000000u : static_cast<unsigned>(r.small(4));
                    cell->merged = r.small(3) == 0;
                    cell->fillColor = r.small(2) - 1;
                    r.stream(cell->text);
                    table->rows.back()->cells.emplace_back(cell);
                }
            }
            slide->tables.emplace_back(table);
        } else if (op == 3) {
            auto* picture = new PPImageData;
            picture->rect = r.rect();
            picture->cropLeft = r.real(), picture->cropTop = r.real(), picture->cropRight = r.real(), picture->cropBottom = r.real();
            picture->rotation = r.real() * 50;
            picture->flipH = r.small(2) == 0;
            picture->description = r.text();
            auto bytes = std::make_shared<std::vector<unsigned char>>();
            static const unsigned char kPng[] = {0x89, 'P', 'N', 'G', 13, 10, 26, 10};
            if (r.small(2) == 0) bytes->assign(kPng, kPng + sizeof kPng);
            for (int n = r.small(40); n > 0; --n) bytes->push_back(static_cast<unsigned char>(r.byte()));
            picture->bytes = bytes;
            slide->images.emplace_back(picture);
        } else if (op == 4) {
            PPChart chart;
            chart.chart = std::make_shared<CHART_INFO>();
            chart.chart->type = static_cast<std::uint32_t>(r.small(12));
            chart.chart->title = r.text();
            for (int c = r.small(4); c > 0; --c) chart.chart->categories.push_back(r.text());
            for (int s = r.small(3); s > 0; --s)
                chart.chart->series.push_back({r.text(), {static_cast<float>(r.real()), 2.0f}, r.small(3) - 2});
            chart.chart->valueLabels = r.small(2) == 0;
            chart.chart->percentLabels = r.small(2) == 0;
            chart.chart->valueFormat = r.text();
            for (int p = r.small(3); p > 0; --p) chart.chart->pointColors.push_back(r.small(3) == 0 ? -1 : static_cast<int>(r.byte() * 65793u));
            chart.chart->legend = static_cast<std::uint8_t>(r.small(3));
            chart.chart->legendPosition = static_cast<std::uint8_t>(r.small(5));
            chart.rect = r.rect();
            chart.zIndex = r.small(10);
            slide->charts.push_back(chart);
        } else {
            // A picture placed again: one file, two places.
            if (!slide->images.empty()) {
                auto* again = new PPImageData(static_cast<PPImageData&>(*slide->images.back()));
                again->rect = r.rect();
                slide->images.emplace_back(again);
            }
        }
    }
    static std::string folder;
    if (folder.empty()) {
        char pattern[] = "/tmp/tessaro-fuzz-slides-XXXXXX";
        if (mkdtemp(pattern) != nullptr) folder = std::string(pattern) + "/";
    }
    common::clearError();
    const std::wstring out(folder.begin(), folder.end());
    std::unique_ptr<CEngineOptions> options(new CEngineOptions(L"/fuzz/deck.pptx", (L"OUTPUTFILE=" + out + L"index.html#").c_str()));
    std::unique_ptr<WriterBase> writer =
        PowerPointHtmlWriterFor(std::unique_ptr<IPowerPointDocumentPackages>(deck.release()), nullptr, out, std::move(options));
    writer->__convert();
    common::clearError();
    return 0;
}
