/*
 * Turns argv into an Options. Flags without a value are handled inline, options with a value are
 * matched through takeValue against a table of short and long names, and everything else is kept
 * as positional. After the loop, whether -o appeared decides the mode: with it every positional
 * argument is a batch input, and without it the first is the input, the second the output page and
 * the rest KEY=VALUE pairs. --help and --version return at once without reading later arguments.
 * The print functions only write fixed text to the given stream.
 */
#include "Options.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace tessaro_cli {

namespace {

// Accepts only a whole decimal number: end must move past at least one character and land on the
// terminator, and errno must stay zero, which rules out overflow. Example: "4" gives true with 4,
// "4x" stops at 'x' and gives false, and "" leaves end at text and gives false.
bool parseLong(const char* text, long& value) {
    char* end = nullptr;
    // strtol sets errno only on error, so a stale value left from earlier would reject a valid
    // number without this reset.
    errno = 0;
    value = std::strtol(text, &end, 10);
    return end != text && *end == '\0' && errno == 0;
}

// A pair needs an '=' that is not its first character and no '#', because convertDocument joins
// pairs to the output path with '#'. Example: "A=1" passes, while "=1", "A" and the empty string
// fail.
bool validKeyValue(const std::string& pair) {
    return pair.find('=') != std::string::npos && pair.find('#') == std::string::npos && pair[0] != '=';
}

// Reads the value of an option written "-j4", "-j 4", "--jobs=4" or
// "--jobs 4"; matched says whether arg is that option. False only when it
// is and its value is missing.
bool takeValue(int argc, char** argv, int& i, const std::string& arg, const char* shortName,
               const char* longName, std::string& value, bool& matched) {
    // Reset first, so the caller sees false whenever none of the three forms fits.
    matched = false;
    const std::string longEq = std::string(longName) + "=";
    // Separate form, such as "-j 4" or "--jobs 4": it takes the next argument and advances i, so
    // the caller's loop skips that argument.
    if (arg == shortName || arg == longName) {
        matched = true;
        // This is the only false return: the option's name matched but no argument follows it.
        if (i + 1 >= argc) return false;
        value = argv[++i];
        return true;
    }
    // Joined short form: "-j4" gives "4". Options that have only a long name have an empty
    // shortName and skip this test, and a bare "-j" is too short here because the test above
    // already took it.
    if (shortName[0] != '\0' && arg.size() > 2 && arg.compare(0, 2, shortName) == 0 && arg[1] != '-') {
        matched = true;
        value = arg.substr(2);
        return true;
    }
    // "--jobs=4" gives "4". "--jobs=" gives an empty value, which every option's own check below
    // rejects.
    if (arg.compare(0, longEq.size(), longEq) == 0) {
        matched = true;
        value = arg.substr(longEq.size());
        return true;
    }
    // Not this option: returns true with matched false, so the caller tries the next table entry.
    return true;
}

}  // namespace

// Fields that are not given keep their defaults. Repeating an option with a value overwrites the
// earlier value, except --set, which appends.
bool parseOptions(int argc, char** argv, Options& options, std::string& error) {
    std::vector<std::string> positional;
    bool batch = false;
    bool optionsEnd = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // A lone '-' (read paths from standard input), the empty string and anything without a
        // leading '-' are positional, and so is everything after "--". That lets a file whose name
        // looks like an option still be given.
        if (optionsEnd || arg == "-" || arg.empty() || arg[0] != '-') {
            positional.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnd = true;
            continue;
        }
        // Returning here skips all remaining checks, so "--help --bogus" still shows help instead
        // of an error.
        if (arg == "--help" || arg == "-h") {
            options.mode = Options::eHelp;
            return true;
        }
        if (arg == "--version") {
            options.mode = Options::eVersion;
            return true;
        }
        if (arg == "-q" || arg == "--quiet") {
            options.verbosity = -1;
            continue;
        }
        if (arg == "-v" || arg == "--verbose") {
            // A -v after -q restarts at 1 instead of counting up from -1, and repeated -v counts
            // up, so -v -v gives 2.
            options.verbosity = options.verbosity < 0 ? 1 : options.verbosity + 1;
            continue;
        }
        // Only the exact text "-vv" matches. "-vvv" falls through to the table and ends as an
        // unknown option.
        if (arg == "-vv") {
            options.verbosity = 2;
            continue;
        }
        std::string value;
        bool matched = false;
        // Each option with a value, in turn.
        struct ValueOption {
            const char* shortName;
            const char* longName;
        };
        // takeValue advances i only for the entry that matches, so trying the entries that do not
        // match consumes nothing.
        static const ValueOption kValueOptions[] = {
            {"", "--doctype"}, {"-o", "--output"}, {"-j", "--jobs"}, {"", "--timeout"}, {"", "--report"}, {"", "--set"}};
        const ValueOption* which = nullptr;
        for (const ValueOption& o : kValueOptions) {
            if (!takeValue(argc, argv, i, arg, o.shortName, o.longName, value, matched)) {
                error = std::string(o.longName) + " needs a value";
                return false;
            }
            if (matched) {
                which = &o;
                break;
            }
        }
        if (which == nullptr) {
            error = "unknown option " + arg;
            return false;
        }
        // Dispatch goes by the long name because some options have no short name.
        const std::string name = which->longName;
        if (name == "--doctype") {
            if (!parseLong(value.c_str(), options.docType)) {
                error = "--doctype: not a number: " + value;
                return false;
            }
        } else if (name == "--output") {
            if (value.empty()) {
                error = "-o needs a folder";
                return false;
            }
            // Pages are written under this folder, so the folder is held to the same character
            // rules as a single output page below.
            if (value.find_first_of("#\\") != std::string::npos) {
                error = "the output folder may not contain '#' or '\\'";
                return false;
            }
            options.output = value;
            // Giving -o is what selects batch mode, even when there is only one input.
            batch = true;
        } else if (name == "--jobs") {
            long jobs = 0;
            // The range is inclusive: "1" and "1024" pass, while "0" and "1025" fail.
            if (!parseLong(value.c_str(), jobs) || jobs < 1 || jobs > 1024) {
                error = "-j: expected a number of documents from 1 to 1024: " + value;
                return false;
            }
            options.jobs = static_cast<unsigned>(jobs);
        } else if (name == "--timeout") {
            char* end = nullptr;
            const double seconds = std::strtod(value.c_str(), &end);
            // !(seconds > 0) rejects zero, negative values and NaN in one test, and isfinite
            // rejects "inf". Example: "1.5" passes, while "0", "-2", "nan" and "1s" fail.
            if (end == value.c_str() || *end != '\0' || !(seconds > 0) || !std::isfinite(seconds)) {
                error = "--timeout: expected a positive number of seconds: " + value;
                return false;
            }
            options.timeout = seconds;
        } else if (name == "--report") {
            if (value.empty()) {
                error = "--report needs a file";
                return false;
            }
            options.report = value;
        } else if (name == "--set") {
            if (!validKeyValue(value)) {
                error = "expected KEY=VALUE without '#': " + value;
                return false;
            }
            options.keyValues.push_back(value);
        }
    }

    // In batch mode every positional argument is an input, so conversion pairs must come through
    // --set.
    if (batch) {
        options.mode = Options::eBatch;
        if (positional.empty()) {
            error = "no input given";
            return false;
        }
        options.inputs = positional;
        return true;
    }
    // Single mode needs both an input and an output page. With only one positional argument, the
    // message points to -o.
    if (positional.size() < 2) {
        error = positional.empty() ? "no input given" : "no output page given (or -o OUTDIR for many documents)";
        return false;
    }
    options.mode = Options::eSingle;
    // assign replaces the inputs with exactly one element.
    options.inputs.assign(1, positional[0]);
    options.output = positional[1];
    if (options.output.empty()) {
        error = "the output page is empty";
        return false;
    }
    if (options.output.find('#') != std::string::npos) {
        error = "the output path may not contain '#'";
        return false;
    }
    // Example: "out/" is rejected with a hint to use "out/index.html".
    if (options.output.back() == '/') {
        error = "the output page needs a file name, such as " + options.output + "index.html (or -o for a folder of many)";
        return false;
    }
    if (options.output.find('\\') != std::string::npos) {
        error = "the output path may not contain '\\' (the library reads it as a folder separator)";
        return false;
    }
    // Positional pairs are appended after every --set pair, whatever order they were given on the
    // command line.
    for (std::size_t i = 2; i < positional.size(); ++i) {
        if (!validKeyValue(positional[i])) {
            error = "expected KEY=VALUE without '#': " + positional[i];
            return false;
        }
        options.keyValues.push_back(positional[i]);
    }
    return true;
}

void printUsage(FILE* to) {
    std::fputs("usage: tessaro [OPTIONS] INPUT OUTPUT.html [KEY=VALUE ...]\n"
               "       tessaro [OPTIONS] INPUT... -o OUTDIR\n"
               "Try 'tessaro --help' for more.\n",
               to);
}

void printHelp(FILE* to) {
    std::fputs(
        "usage: tessaro [OPTIONS] INPUT OUTPUT.html [KEY=VALUE ...]\n"
        "       tessaro [OPTIONS] INPUT... -o OUTDIR\n"
        "Converts office documents (.doc .docx .xls .xlsx .ppt .pptx) to HTML. Every\n"
        "file of a page is written in its folder. Many documents (folders are walked,\n"
        "'-' reads paths from stdin) go to OUTDIR/<path>/<name>/index.html.\n"
        "\n"
        "  -o, --output OUTDIR   convert many documents, each in its own process\n"
        "  -j, --jobs N          documents at a time (default: one per processor)\n"
        "      --timeout S       give a document up after S seconds (default 60)\n"
        "      --report FILE     one JSON line per document\n"
        "      --doctype N       kind of a file with another extension: 25 word\n"
        "                        processing, 47 presentation, 52 spreadsheet\n"
        "      --set KEY=VALUE   conversion option, e.g. SPREADSHEETHEADINGS=Yes\n"
        "  -q / -v / -vv         errors only / the conversion's messages / and the\n"
        "                        library's log (all on standard error)\n"
        "      --version, --help\n"
        "\n"
        "Exit status: 0 converted, 1 failed, 2 encrypted, 3 damaged, 64 wrong usage,\n"
        "65 not a supported document, 66 no such file or unreadable; a batch exits\n"
        "with its worst document's status.\n"
        "\n"
        "Example: tessaro report.xlsx out/report.html\n"
        "         tessaro -j 4 --report done.jsonl ~/Documents -o site/\n"
        "More in the manual page tessaro(1).\n",
        to);
}

void printVersion(FILE* to) {
    std::fprintf(to, "tessaro %s\n", TESSARO_VERSION);
}

}  // namespace tessaro_cli
