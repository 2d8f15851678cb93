// The command line of tessaro.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace tessaro_cli {

struct Options {
    enum Mode { eSingle, eBatch, eHelp, eVersion };
    Mode mode = eSingle;
    int verbosity = 0;  // -1 with -q, 1 with -v, 2 with -vv
    long docType = 0;
    std::vector<std::string> inputs;  // one in single mode
    std::string output;               // the page, or the batch's folder
    std::vector<std::string> keyValues;
    unsigned jobs = 0;  // 0: one per processor
    double timeout = 60;
    std::string report;
};

// Fills options from argv; on a usage error returns false with the reason.
bool parseOptions(int argc, char** argv, Options& options, std::string& error);

void printHelp(FILE* to);
void printUsage(FILE* to);
void printVersion(FILE* to);

}  // namespace tessaro_cli
