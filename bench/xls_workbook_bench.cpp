// Reading a 97-2003 workbook into the model, without writing it out: the
// BIFF record stream and sheet content alone. The workbook is the file named
// by TESSARO_BENCH_XLS (bench/make_big_xls.js writes a large one); without
// it the benchmark is skipped.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include "Common/CompoundStorage.h"
#include "Common/ExceptionContainer.h"
#include "Reader/Excel/97_2003/Workbook.h"

namespace {

void BM_ReadWorkbook97(benchmark::State& state) {
    const char* path = std::getenv("TESSARO_BENCH_XLS");
    if (path == nullptr || *path == '\0') {
        state.SkipWithError("TESSARO_BENCH_XLS is not set");
        return;
    }
    std::size_t sheets = 0;
    for (auto _ : state) {
        CCompoundStorage storage;
        if (!storage.OpenStorage(path)) {
            state.SkipWithError("not a compound file");
            return;
        }
        common::clearError();
        std::unique_ptr<reader::excel97_2003::Workbook> book(new reader::excel97_2003::Workbook(&storage));
        sheets = book->sheets().size();
        benchmark::DoNotOptimize(sheets);
    }
    state.counters["sheets"] = static_cast<double>(sheets);
}
BENCHMARK(BM_ReadWorkbook97)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
