// What each document of a batch became, for people and for programs.
#pragma once

#include <cstdio>
#include <string>

#include "Outcome.h"

namespace tessaro_cli {

struct DocumentResult {
    std::string input;
    std::string output;
    Outcome outcome = Outcome::Failed;
    std::string message;
    double seconds = 0;
    long peakMemoryKiB = 0;
};

// Text as a JSON string. Bytes that are not UTF-8 (file names may hold
// any) become \udcXX, as Python's surrogateescape reads them back.
std::string jsonString(const std::string& text);

// One JSON object per line, written as each document finishes.
class ReportFile {
public:
    ReportFile() = default;
    ~ReportFile();
    ReportFile(const ReportFile&) = delete;
    ReportFile& operator=(const ReportFile&) = delete;

    bool open(const std::string& path);
    void write(const DocumentResult& result);

private:
    FILE* m_file = nullptr;
};

}  // namespace tessaro_cli
