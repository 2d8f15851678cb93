/*
 * Runs every chart in the shared corpus through parsing and drawing. One test reads chart XML
 * entries from zip-based xlsx, docx and pptx files with CChart2007::fromString. The other reads
 * the charts that the 97-2003 Workbook reader attaches to each sheet of xls files. Both count the
 * charts found, the charts with values and the charts drawn, print the counts, and require that
 * every chart with values draws. Both skip when the corpus is absent.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "Common/CompoundStorage.h"
#include "Common/ExceptionContainer.h"
#include "Common/FileSystem.h"
#include "Common/chart/Chart.h"
#include "Common/zip/UnZipStorage.h"
#include "Reader/Excel/97_2003/Workbook.h"
#include "support/Corpus.h"
#include "support/TempDir.h"

namespace {

// Whether a chart has anything a picture could show.
bool hasData(const CHART_INFO& c) {
    // A chart has data if at least one series has a value; an empty series list gives false.
    for (const CHART_SERIES& s : c.series)
        if (!s.values.empty()) return true;
    return false;
}

// Every chart part of the 2007 documents becomes a record; every record
// with values draws.
TEST(ChartCorpusTest, ChartPartsOf2007Documents) {
    testsupport::TempDir dir;
    unsigned parts = 0, withData = 0, drawn = 0;
    for (const char* ext : {"xlsx", "docx", "pptx"}) {
        std::vector<std::string> files;
        // GTEST_SKIP returns from the whole test, even after earlier extensions have run.
        if (!testsupport::listCorpus(ext, files)) GTEST_SKIP() << "no shared corpus";
        for (const std::string& name : files) {
            const std::string path = std::string(TESSARO_SHARED_DIR) + "/corpus/" + ext + "/" + name;
            common::tools::UnZipStorage zip(FileSystem::stringToWstring(path), false);
            if (!zip.isOpen()) continue;
            for (const std::wstring& entry : zip.getFiles()) {
                // Only entries whose path contains "charts/chart" and ends in ".xml" are charts.
                if (entry.find(L"charts/chart") == std::wstring::npos || entry.size() < 4 ||
                    entry.compare(entry.size() - 4, 4, L".xml") != 0)
                    continue;
                _UzpBuffer* buffer = zip.unzip2Memory(entry);
                if (buffer == nullptr) continue;
                std::shared_ptr<CHART_INFO> chart =
                    CChart2007::fromString(reinterpret_cast<const char*>(buffer->strptr), buffer->strlength);
                // The buffer is freed right after parsing, before the chart is used, so fromString
                // must not keep pointers into it.
                common::tools::UnZipStorage::freeMemBuffer(buffer);
                ++parts;
                ASSERT_TRUE(chart) << name;
                if (!hasData(*chart)) continue;
                ++withData;
                chart->width = 480;
                chart->height = 320;
                // Every draw writes the same temporary c.png; only the return value is checked.
                const bool ok = CChartDrawer::Draw(FileSystem::stringToWstring(dir.file("c.png")), chart);
                EXPECT_TRUE(ok) << name << " " << FileSystem::wstringToString(entry) << " type " << chart->type;
                drawn += ok ? 1 : 0;
            }
        }
    }
    std::printf("chart parts %u, with values %u, drawn %u\n", parts, withData, drawn);
    EXPECT_GT(parts, 0u);
    EXPECT_EQ(withData, drawn);
}

// Every chart substream of the 97-2003 workbooks becomes a record; every
// record with values draws.
TEST(ChartCorpusTest, ChartSubstreamsOfWorkbooks) {
    std::vector<std::string> files;
    if (!testsupport::listCorpus("xls", files)) GTEST_SKIP() << "no shared corpus";
    testsupport::TempDir dir;
    unsigned charts = 0, withData = 0, drawn = 0;
    for (const std::string& name : files) {
        const std::string path = std::string(TESSARO_SHARED_DIR) + "/corpus/xls/" + name;
        CCompoundStorage storage;
        if (!storage.OpenStorage(path.c_str())) continue;
        // The error state is cleared before and after loading, and the loader's printed output is
        // captured and dropped, so that one workbook's failure does not carry over to the next.
        common::clearError();
        ::testing::internal::CaptureStdout();
        std::unique_ptr<reader::excel97_2003::Workbook> wb(new reader::excel97_2003::Workbook(&storage));
        ::testing::internal::GetCapturedStdout();
        common::clearError();
        if (!wb->IsValid()) continue;
        for (const auto& sheet : wb->sheets()) {
            for (const std::shared_ptr<CHART_INFO>& chart : sheet->charts()) {
                ++charts;
                if (!hasData(*chart)) continue;
                ++withData;
                // A copy is drawn so that the workbook's own chart is left unchanged; a width or
                // height below 1 is given the default size.
                auto copy = std::make_shared<CHART_INFO>(*chart);
                if (copy->width < 1) copy->width = 480;
                if (copy->height < 1) copy->height = 320;
                drawn += CChartDrawer::Draw(FileSystem::stringToWstring(dir.file("c.png")), copy) ? 1 : 0;
            }
        }
    }
    std::printf("chart records %u, with values %u, drawn %u\n", charts, withData, drawn);
    EXPECT_GT(charts, 0u);
    EXPECT_EQ(withData, drawn);
}

}  // namespace
