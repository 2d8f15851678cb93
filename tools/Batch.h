// Many documents, each converted by a child process of this command.
#pragma once

#include <string>
#include <vector>

#include "Options.h"

namespace tessaro_cli {

struct PlannedDocument {
    std::string input;
    std::string output;  // OUTDIR/<relative path>/<name>/index.html
};

// The documents of the command line: files as given, folders walked for
// the six kinds, '-' read from standard input one path a line. Each gets a
// folder of its own; a name taken twice gets its extension, then a number.
// Arguments that do not exist are kept, to be reported as unreadable.
std::vector<PlannedDocument> planDocuments(const std::vector<std::string>& inputs, const std::string& outDir);

// Converts every planned document and returns the batch's exit status.
// self: this program, run once per document.
int runBatch(const Options& options, const std::string& self);

}  // namespace tessaro_cli
