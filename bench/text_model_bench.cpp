// Memory of the text document model: paragraphs of four runs each, built the
// way a reader builds them (runs of one look share their properties).

#include <benchmark/benchmark.h>
#include <malloc.h>

#include "support/TextModelBuilder.h"

namespace {

using testsupport::TextModelBuilder;

const wchar_t* const kPhrases[] = {
    L"The quarterly figures ", L"were reviewed by the board, ", L"and ", L"the committee agreed ",
    L"to publish them in full. ", L"Revenue ", L"rose by 4.2 per cent ", L"over the same period last year; ",
    L"costs were flat. ", L"See the appendix for the detailed tables and notes. ",
};

std::size_t HeapInUse() {
    return mallinfo2().uordblks;
}

void BM_TextModelParagraphs(benchmark::State& state) {
    const int paragraphs = static_cast<int>(state.range(0));
    std::size_t bytes = 0, characters = 0;
    for (auto _ : state) {
        const std::size_t before = HeapInUse();
        TextModelBuilder b;
        b.style(L"Normal", L"Normal", intermediate::common::eStyleParagraph);
        characters = 0;
        for (int p = 0; p < paragraphs; ++p) {
            b.paragraph(p % 50 == 0 ? L"Heading" : L"Normal");
            for (int r = 0; r < 4; ++r) {
                const wchar_t* phrase = kPhrases[(p * 4 + r) % std::size(kPhrases)];
                characters += std::wcslen(phrase);
                if (r == 1)
                    b.run(phrase, TextModelBuilder::Bold);
                else if (r == 3 && p % 3 == 0)
                    b.run(phrase, TextModelBuilder::Italic);
                else
                    b.run(phrase);
            }
        }
        auto doc = b.build();
        bytes = HeapInUse() - before;
        benchmark::DoNotOptimize(doc.get());
    }
    const double runs = paragraphs * 4.0;
    state.counters["MB"] = static_cast<double>(bytes) / 1e6;
    state.counters["bytes_per_run"] = static_cast<double>(bytes) / runs;
    state.counters["chars_per_run"] = static_cast<double>(characters) / runs;
}
BENCHMARK(BM_TextModelParagraphs)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
