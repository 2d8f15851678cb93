// tessaro: converts one office document to HTML through libTessaro.
#include <ftw.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tessaro/tessaro.h"

namespace {

const int kExitUsage = 64;

void printUsage(FILE* to) {
    std::fputs(
        "usage: tessaro [--doctype N] [-q] INPUT OUTPUT.html [KEY=VALUE ...]\n"
        "\n"
        "Converts INPUT (.doc, .docx, .xls, .xlsx, .ppt, .pptx) into HTML. OUTPUT.html is\n"
        "the page to open; every other file is written beside it, in its folder.\n"
        "\n"
        "  --doctype N  document-type hint, used only when INPUT's extension is not\n"
        "               one of the six: 25 or 42 word processing, 47 presentation,\n"
        "               52 spreadsheet\n"
        "  -q           print only error messages\n"
        "  --help       this text\n"
        "  KEY=VALUE    conversion options, e.g. SPREADSHEETHEADINGS=Yes,\n"
        "               SPREADSHEETCELLOVERFLOW=Yes (values may not contain '#')\n"
        "\n"
        "Every message of the conversion is printed on standard error as LABEL: text;\n"
        "the library's own log goes to standard output.\n"
        "\n"
        "Environment: OFFICE_PLUGINS_RESOURCES (templates), OFFICE_PLUGINS_FONTS (font\n"
        "map and fonts) and OFFICE_PLUGINS_DATA (scratch folder) are used when set;\n"
        "otherwise tessaro uses its installed resources and a private temporary\n"
        "folder that it removes afterwards. OFFICE_PLUGINS_PATH_PREFIX,\n"
        "OFFICE_PLUGINS_FILE_SIZE_LIMIT (MiB per page) and OFFICE_PLUGINS_MEMORY_LIMIT\n"
        "(MiB) are passed on as they are.\n"
        "\n"
        "Exit status: 0 converted, 1 failed, 2 encrypted document, 3 corrupt document,\n"
        "64 wrong usage.\n",
        to);
}

bool g_quiet = false;

const char* label(TSRO_ULONG message) {
    switch (message) {
        case MESSAGE_LOADING: return "MESSAGE_LOADING";
        case MESSAGE_TEXT: return "MESSAGE_TEXT";
        case MESSAGE_NEWDOCUMENT: return "MESSAGE_NEWDOCUMENT";
        case MESSAGE_ERROR: return "MESSAGE_ERROR";
        case MESSAGE_END: return "MESSAGE_END";
        case MESSAGE_DONEDOCUMENT: return "MESSAGE_DONEDOCUMENT";
        default: return "MESSAGE_unknown";
    }
}

// Paths come back one byte per character; wider characters as UTF-8.
std::string narrow(const wchar_t* text) {
    std::string out;
    if (text == nullptr) return out;
    for (; *text != L'\0'; ++text) {
        const unsigned long c = static_cast<unsigned long>(*text);
        if (c <= 0xFF) {
            out.push_back(static_cast<char>(c));
        } else if (c <= 0x7FF) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c <= 0xFFFF) {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c <= 0x10FFFF) {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

TSRO_BOOL printMessage(TSRO_ULONG message, const wchar_t* text, void*) {
    if (g_quiet && message != MESSAGE_ERROR) return 1;
    std::fprintf(stderr, "%s: %s\n", label(message), narrow(text).c_str());
    return 1;
}

std::string executableDir() {
    char buffer[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) return ".";
    buffer[n] = '\0';
    std::string path(buffer);
    const std::string::size_type slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

bool isDirectory(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The build tree keeps resources beside the command; an installation keeps
// them under share/.
std::string findResources() {
    const std::string dir = executableDir();
    const char* const candidates[] = {"/resources", "/../" TESSARO_RESOURCES_RELATIVE};
    for (const char* candidate : candidates) {
        const std::string path = dir + candidate;
        if (isDirectory(path)) return path + "/";
    }
    return std::string();
}

int removeEntry(const char* path, const struct stat*, int, struct FTW*) {
    std::remove(path);
    return 0;
}

class ScratchFolder {
public:
    ScratchFolder() {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") +
                              "/tessaro-XXXXXX";
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        if (mkdtemp(buffer.data()) != nullptr) m_path = buffer.data();
    }
    ~ScratchFolder() {
        if (!m_path.empty()) nftw(m_path.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
    }
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

}  // namespace

int main(int argc, char** argv) {
    long docType = 0;
    std::vector<const char*> positional;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            printUsage(stdout);
            const std::string resources = findResources();
            std::printf("\nResources used when OFFICE_PLUGINS_RESOURCES is not set: %s\n",
                        resources.empty() ? "(none found)" : resources.c_str());
            return 0;
        } else if (arg == "-q") {
            g_quiet = true;
        } else if (arg == "--doctype") {
            if (i + 1 >= argc) {
                std::fputs("tessaro: --doctype needs a number\n", stderr);
                printUsage(stderr);
                return kExitUsage;
            }
            char* end = nullptr;
            docType = std::strtol(argv[++i], &end, 10);
            if (end == argv[i] || *end != '\0') {
                std::fprintf(stderr, "tessaro: --doctype: not a number: %s\n", argv[i]);
                return kExitUsage;
            }
        } else if (arg.size() > 1 && arg[0] == '-' && positional.empty()) {
            std::fprintf(stderr, "tessaro: unknown option %s\n", arg.c_str());
            printUsage(stderr);
            return kExitUsage;
        } else {
            positional.push_back(argv[i]);
        }
    }
    if (positional.size() < 2) {
        printUsage(stderr);
        return kExitUsage;
    }

    std::string options = positional[1];
    if (options.find('#') != std::string::npos) {
        std::fputs("tessaro: the output path may not contain '#'\n", stderr);
        return kExitUsage;
    }
    for (std::size_t i = 2; i < positional.size(); ++i) {
        const std::string pair = positional[i];
        if (pair.find('=') == std::string::npos || pair.find('#') != std::string::npos ||
            pair[0] == '=') {
            std::fprintf(stderr, "tessaro: expected KEY=VALUE without '#': %s\n", pair.c_str());
            return kExitUsage;
        }
        options += "#" + pair;
    }

    const std::string resources = findResources();
    if (!resources.empty()) {
        setenv("OFFICE_PLUGINS_RESOURCES", resources.c_str(), 0);
        setenv("OFFICE_PLUGINS_FONTS", resources.c_str(), 0);
    }
    ScratchFolder scratch;  // removed on return
    if (std::getenv("OFFICE_PLUGINS_DATA") == nullptr && !scratch.path().empty())
        setenv("OFFICE_PLUGINS_DATA", (scratch.path() + "/").c_str(), 1);

    TSRO_EXPORT exp;
    std::memset(&exp, 0, sizeof exp);
    exp.ulSize = sizeof exp;
    exp.pfnCallback = &printMessage;
    exp.lDocType = docType;

    const int status = TSROV_ExportFromFile2(positional[0], options.c_str(), &exp);
    std::fflush(stdout);
    switch (status) {
        case TSRO_STATUS_OK: return 0;
        case TSRO_STATUS_ENCRYPTED: return 2;
        case TSRO_STATUS_CORRUPT: return 3;
        default: return 1;
    }
}
