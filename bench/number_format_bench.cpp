// Cell values formatted per second: what a large sheet costs in text.
#include <benchmark/benchmark.h>

#include "Reader/Excel/common/NumberFormat.h"

namespace {

using namespace reader::excel_common;

template <class Resolver>
void run(benchmark::State& state, Resolver& r, double start, double step) {
    double v = start;
    for (auto _ : state) {
        benchmark::DoNotOptimize(r.Resolve(v));
        v += step;
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

void BM_General(benchmark::State& state) {
    GeneralFmtResolver r;
    run(state, r, 1.0 / 3, 1.37);
}
BENCHMARK(BM_General);

void BM_FixedCode(benchmark::State& state) {
    DynamicResolver r(L"#,##0.00_);[Red](#,##0.00)");
    run(state, r, -5000.25, 3.7);
}
BENCHMARK(BM_FixedCode);

void BM_DateCode(benchmark::State& state) {
    DynamicResolver r(L"yyyy-mm-dd hh:mm:ss");
    run(state, r, 39448.123, 0.731);
}
BENCHMARK(BM_DateCode);

}  // namespace
