// tessaro: converts office documents to HTML through libTessaro, one in
// this process or many, each in a child process of its own.
#include <limits.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "Batch.h"
#include "Options.h"
#include "Outcome.h"
#include "SingleConversion.h"

namespace {

// Children run this very program; /proc knows it even when argv[0] lies.
std::string selfPath(const char* argv0) {
    char buffer[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) return argv0;
    buffer[n] = '\0';
    return buffer;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace tessaro_cli;
    // A person converting a document wants all of it: pages may grow to
    // 64 MiB here, where the library's own default suits hosts that preview
    // (a limit set in the environment still wins, and children inherit it).
    setenv("OFFICE_PLUGINS_FILE_SIZE_LIMIT", "64", 0);
    Options options;
    std::string error;
    if (!parseOptions(argc, argv, options, error)) {
        std::fprintf(stderr, "tessaro: %s\n", error.c_str());
        printUsage(stderr);
        return kExitUsage;
    }
    switch (options.mode) {
        case Options::eHelp:
            printHelp(stdout);
            return 0;
        case Options::eVersion:
            printVersion(stdout);
            return 0;
        case Options::eBatch:
            return runBatch(options, selfPath(argv[0]));
        case Options::eSingle:
            break;
    }
    return runSingle(options);
}
