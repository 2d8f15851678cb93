// One document through the library, in this process.
#pragma once

#include <string>

#include "Options.h"
#include "Outcome.h"

namespace tessaro_cli {

struct ConversionResult {
    Outcome outcome = Outcome::Failed;
    std::string message;  // why it was not converted
    unsigned pages = 0;
    unsigned pictures = 0;
    unsigned charts = 0;
};

// Converts input into the page output (its folder created with its
// parents). The library's log goes to standard error from verbosity 2 on,
// nowhere below; the conversion's messages from verbosity 1 on.
ConversionResult convertDocument(const std::string& input, const std::string& output, const Options& options);

// The whole command for one document: converts, reports and returns the
// exit status.
int runSingle(const Options& options);

}  // namespace tessaro_cli
