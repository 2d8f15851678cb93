// Opening and reading compound files: the cost paid before any 97-2003
// document is parsed. Compare bytes/second with a plain fread of the file.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "Common/CompoundStorage.h"
#include "support/CfbBuilder.h"
#include "support/TempDir.h"

namespace {

struct Fixture {
    testsupport::TempDir dir;
    std::string path;
    std::size_t bytes = 0;
    explicit Fixture(std::size_t streamSize) {
        testsupport::CfbBuilder b;
        b.addStream(L"Workbook", testsupport::CfbBuilder::pattern(streamSize, 1));
        for (int i = 0; i < 50; ++i)
            b.addStream(L"small" + std::to_wstring(i), testsupport::CfbBuilder::pattern(700, i));
        const std::vector<unsigned char> file = b.build();
        bytes = file.size();
        path = dir.write("bench.cfb", file);
    }
};

void BM_OpenAndReadWorkbook(benchmark::State& state) {
    Fixture f(static_cast<std::size_t>(state.range(0)));
    std::vector<unsigned char> buffer(65536);
    for (auto _ : state) {
        CCompoundStorage storage;
        storage.OpenStorage(f.path.c_str());
        std::unique_ptr<CCompoundStream> s(storage.OpenStream(L"Workbook"));
        if (!s) {
            state.SkipWithError("the generated compound file did not open");
            break;
        }
        unsigned long got = 0;
        while (s->Read(buffer.data(), buffer.size(), &got) == 0) benchmark::DoNotOptimize(got);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
// The test builder writes no DIFAT, so a file needs at most 109 FAT
// sectors: about 6 MiB.
BENCHMARK(BM_OpenAndReadWorkbook)->Arg(64 << 10)->Arg(4 << 20);

void BM_ReadSmallStreams(benchmark::State& state) {
    Fixture f(5000);
    std::vector<unsigned char> buffer(1000);
    for (auto _ : state) {
        CCompoundStorage storage;
        storage.OpenStorage(f.path.c_str());
        for (unsigned i = 2; i < storage.entryCount(); ++i) {
            std::unique_ptr<CCompoundStream> s(storage.OpenStreamByIndex(i));
            unsigned long got = 0;
            s->Read(buffer.data(), buffer.size(), &got);
            benchmark::DoNotOptimize(got);
        }
    }
}
BENCHMARK(BM_ReadSmallStreams);

// The yardstick: reading the same file with plain buffered I/O.
void BM_PlainFread(benchmark::State& state) {
    Fixture f(static_cast<std::size_t>(state.range(0)));
    std::vector<unsigned char> buffer(65536);
    for (auto _ : state) {
        FILE* file = std::fopen(f.path.c_str(), "rb");
        while (std::fread(buffer.data(), 1, buffer.size(), file) > 0) {
        }
        std::fclose(file);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_PlainFread)->Arg(64 << 10)->Arg(8 << 20);

}  // namespace


