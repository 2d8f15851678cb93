/*
 * Converts one document in this process with the tessaro library and maps the library's answer to
 * an Outcome. convertDocument checks the input, creates the output folder, points the library at
 * resources and a scratch data folder through environment variables, appends KEY=VALUE pairs to
 * the target with '#', and calls TSROV_ExportFromFile2 with standard output redirected. A callback
 * keeps the last error text and counts the files announced. classify then reads g_my_ex to choose
 * the outcome, and runSingle times a single conversion and turns it into an exit status.
 */
#include "SingleConversion.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Common/ExceptionContainer.h"
#include "Common/Logger.h"
#include "Scratch.h"
#include "tessaro/tessaro.h"

namespace tessaro_cli {

namespace {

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
        // Code points up to 0xFF become one byte unchanged, so Latin-1 bytes in a path come back
        // as they were, and only wider ones are UTF-8 encoded. Example: 0xE9 gives the byte E9,
        // while 0x2192 gives E2 86 92. Values past 0x10FFFF are dropped.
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

bool endsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// What the callback gathers over one conversion.
struct Listener {
    int verbosity = 0;
    std::string errorText;
    unsigned pages = 0;
    unsigned pictures = 0;
    unsigned charts = 0;
};

TSRO_BOOL onMessage(TSRO_ULONG message, const wchar_t* text, void* user) {
    // Only the last MESSAGE_ERROR text is kept. Each MESSAGE_NEWDOCUMENT names a written file: one
    // ending in .html is a page, one holding "-CHART-" is a chart, a .css file is skipped, and
    // anything else counts as a picture. With verbosity 1 or more, every message is echoed.
    Listener& listener = *static_cast<Listener*>(user);
    const std::string body = narrow(text);
    if (message == MESSAGE_ERROR) listener.errorText = body;
    if (message == MESSAGE_NEWDOCUMENT) {
        if (endsWith(body, ".html")) ++listener.pages;
        else if (body.find("-CHART-") != std::string::npos) ++listener.charts;
        else if (!endsWith(body, ".css")) ++listener.pictures;
    }
    if (listener.verbosity >= 1) std::fprintf(stderr, "%s: %s\n", label(message), body.c_str());
    return 1;
}

std::string executableDir() {
    char buffer[PATH_MAX];
    // readlink does not add a terminator, so one byte is kept free for it. On failure the current
    // folder stands in.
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
    // The first existing candidate wins: "resources" next to the executable, then the installed
    // path relative to the executable's parent folder. The result ends in '/', or is empty when
    // neither exists.
    const char* const candidates[] = {"/resources", "/../" TESSARO_RESOURCES_RELATIVE};
    for (const char* candidate : candidates) {
        const std::string path = dir + candidate;
        if (isDirectory(path)) return path + "/";
    }
    return std::string();
}

// mkdir -p; false with errno set when a part cannot be made.
bool makeFolders(const std::string& path) {
    // Creates each prefix ending before a '/', then the whole path. Example: "a/b/c" makes "a",
    // then "a/b", then "a/b/c" once find returns npos. Because the search starts at index 1, an
    // absolute path never yields "/" or an empty prefix.
    if (path.empty() || isDirectory(path)) return true;
    std::string::size_type at = 0;
    while (at != std::string::npos) {
        at = path.find('/', at + 1);
        const std::string part = path.substr(0, at);
        if (part.empty() || isDirectory(part)) continue;
        // EEXIST is tolerated, such as when another process made the folder between the
        // isDirectory check and mkdir.
        if (mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) return false;
    }
    // A prefix that exists as a regular file makes mkdir fail only with EEXIST, so this final
    // check is what reports it, as ENOTDIR.
    if (!isDirectory(path)) {
        errno = ENOTDIR;
        return false;
    }
    return true;
}

std::string folderOf(const std::string& path) {
    const std::string::size_type slash = path.rfind('/');
    // No slash gives an empty folder, which makeFolders accepts as the current one. "/x.html"
    // gives "/".
    if (slash == std::string::npos) return std::string();
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string extensionOf(const std::string& path) {
    const std::string::size_type slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::string::size_type dot = name.rfind('.');
    // A leading dot does not start an extension, so ".docx" has none. Dots in folder names are
    // ignored: "v1.2/report" has none, and "a.tar.gz" gives "gz".
    if (dot == std::string::npos || dot == 0) return std::string();
    return name.substr(dot + 1);
}

ConversionResult result(Outcome outcome, const std::string& message) {
    ConversionResult r;
    r.outcome = outcome;
    r.message = message;
    return r;
}

// The library's last error, in the command's terms. Its record keeps the
// reader's own text, which the callback only gets for a few kinds.
ConversionResult classify(int status, const std::string& callbackText) {
    // The message prefers the exception record's text, then the callback's, then a fixed sentence,
    // and "Unknown error." counts as no text. Encryption is checked first, from either the status
    // or the kind. Kinds not listed in the switch fall back to the status, where only
    // TSRO_STATUS_CORRUPT means damaged.
    const eExceptionType kind = g_my_ex.type();
    std::string text = g_my_ex.message() != nullptr ? g_my_ex.message() : "";
    if (text.empty()) text = callbackText;
    if (text.empty() || text == "Unknown error.") text = "the conversion failed without saying why";

    if (status == TSRO_STATUS_ENCRYPTED || kind == eEx_ReaderEncrypted)
        return result(Outcome::Encrypted, "encrypted document (" + text + ")");
    switch (kind) {
        case eEx_InvalidArgument:
            return result(Outcome::Unsupported, "not a document of a supported kind (" + text + ")");
        case eEx_Exception:
            if (endsWith(text, "is not available in this build."))
                return result(Outcome::Unsupported, "not a document of a supported kind: " + text);
            return result(Outcome::Damaged, "damaged document: " + text);
        case eEx_ReaderExceptionCorrupt:
        case eEx_ExcelReaderException:
        case eEx_WordReaderException:
        case eEx_PPT97Exception:
        case eEx_ArchiveError:
        case eEx_StringstreamFailure:
        case eEx_BadException:
        case eEx_NotSupportedSheetException:
        case eEx_TextWord2007Exception:
        case eEx_IOS:
            return result(Outcome::Damaged, "damaged document: " + text);
        default:
            break;
    }
    if (status == TSRO_STATUS_CORRUPT) return result(Outcome::Damaged, "damaged document: " + text);
    return result(Outcome::Failed, text);
}

// Points standard output elsewhere for its lifetime: whatever else inside
// the library prints there (a third-party library, a debugging aid) must not
// reach what scripts read.
class StdoutRedirect {
public:
    explicit StdoutRedirect(bool toStderr) {
        // Flushing first sends already-buffered text to the real standard output before the
        // descriptor is swapped. If dup or open fails, standard output stays unchanged. target is
        // closed because descriptor 1 now holds its own copy.
        std::fflush(stdout);
        m_saved = dup(STDOUT_FILENO);
        const int target = toStderr ? dup(STDERR_FILENO) : open("/dev/null", O_WRONLY);
        if (m_saved >= 0 && target >= 0) dup2(target, STDOUT_FILENO);
        if (target >= 0) close(target);
    }
    ~StdoutRedirect() {
        // Flushing before restoring sends text the library buffered through stdio to the redirect
        // target, not to the real standard output.
        std::fflush(stdout);
        if (m_saved >= 0) {
            dup2(m_saved, STDOUT_FILENO);
            close(m_saved);
        }
    }
    StdoutRedirect(const StdoutRedirect&) = delete;
    StdoutRedirect& operator=(const StdoutRedirect&) = delete;

private:
    int m_saved = -1;
};

#ifdef TESSARO_TEST_HOOKS
// Test builds only: a document whose path holds the given text crashes or
// hangs its conversion, as a hostile one might.
void testHooks(const std::string& input) {
    const char* crash = std::getenv("TESSARO_TEST_CRASH");
    if (crash != nullptr && *crash != '\0' && input.find(crash) != std::string::npos) std::abort();
    const char* hang = std::getenv("TESSARO_TEST_HANG");
    if (hang != nullptr && *hang != '\0' && input.find(hang) != std::string::npos)
        for (;;) pause();
}
#endif

}  // namespace

ConversionResult convertDocument(const std::string& input, const std::string& output, const Options& options) {
    struct stat st;
    // Opening the file, not only stat, proves it is readable, and errno's text becomes the
    // message. The descriptor serves only this check and fstat.
    const int fd = open(input.c_str(), O_RDONLY);
    if (fd < 0) return result(Outcome::Unreadable, std::strerror(errno));
    const bool statted = fstat(fd, &st) == 0;
    close(fd);
    if (statted && S_ISDIR(st.st_mode)) return result(Outcome::Unreadable, "is a folder, not a document");
    if (statted && !S_ISREG(st.st_mode)) return result(Outcome::Unreadable, "not a regular file");
    // The library does nothing, successfully, for a name without one.
    if (extensionOf(input).empty())
        return result(Outcome::Unsupported,
                      "not a document of a supported kind (no file name extension: "
                      "name it .doc, .docx, .xls, .xlsx, .ppt or .pptx)");

    const std::string folder = folderOf(output);
    // folderOf gives an empty string for a bare file name, which needs no folder.
    if (!makeFolders(folder)) return result(Outcome::Failed, "cannot create folder " + folder + ": " + std::strerror(errno));

    const std::string resources = findResources();
    if (!resources.empty()) {
        // Overwrite flag 0 keeps any value the user already set. The same folder serves as both
        // the resources and the fonts location.
        setenv("OFFICE_PLUGINS_RESOURCES", resources.c_str(), 0);
        setenv("OFFICE_PLUGINS_FONTS", resources.c_str(), 0);
    }
    ScratchFolder scratch;  // removed on return
    // The data folder ends in '/', like the resources path, and goes away with the scratch folder
    // on return.
    if (std::getenv("OFFICE_PLUGINS_DATA") == nullptr && !scratch.path().empty())
        setenv("OFFICE_PLUGINS_DATA", (scratch.path() + "/").c_str(), 1);

    // The library reads a backslash in a source path as a folder separator;
    // such a file is given to it through a link whose name has '_' instead.
    std::string source = input;
    // realpath gives an absolute target, so the link works from inside the scratch folder.
    // Example: "in/a\b.doc" is linked as <scratch>/a_b.doc, which keeps the extension checked
    // above. If realpath or symlink fails, the result is Failed.
    if (input.find('\\') != std::string::npos) {
        char* real = realpath(input.c_str(), nullptr);
        std::string name = input.substr(input.rfind('/') == std::string::npos ? 0 : input.rfind('/') + 1);
        for (char& c : name)
            if (c == '\\') c = '_';
        source = scratch.path() + "/" + name;
        const bool linked = real != nullptr && !scratch.path().empty() && symlink(real, source.c_str()) == 0;
        std::free(real);
        if (!linked) return result(Outcome::Failed, std::string("cannot link the document for the library: ") + std::strerror(errno));
    }

    // Standard output belongs to whoever reads ours.
    CViewerLogger::setTextOutput(options.verbosity >= 2 ? STDERR_FILENO : -1);

#ifdef TESSARO_TEST_HOOKS
    testHooks(input);
#endif

    std::string target = output;
    // Example: "out/a.html" with SPREADSHEETHEADINGS=Yes becomes
    // "out/a.html#SPREADSHEETHEADINGS=Yes". This is why '#' is refused in paths and pairs.
    for (const std::string& pair : options.keyValues) target += "#" + pair;

    Listener listener;
    listener.verbosity = options.verbosity;
    TSRO_EXPORT exp;
    // Zeroing the struct leaves every field that is not set here at zero. lDocType is 0 unless
    // --doctype was given.
    std::memset(&exp, 0, sizeof exp);
    exp.ulSize = sizeof exp;
    exp.pfnCallback = &onMessage;
    exp.pUserData = &listener;
    exp.lDocType = options.docType;
    int status = TSRO_STATUS_OK;
    {
        StdoutRedirect redirect(options.verbosity >= 2);
        status = TSROV_ExportFromFile2(source.c_str(), target.c_str(), &exp);
    }

    ConversionResult r;
    // An exception still pending counts as a failure even when the status is OK.
    if (status != TSRO_STATUS_OK || g_my_ex.pending()) {
        r = classify(status, listener.errorText);
    } else if (access(output.c_str(), F_OK) != 0) {
        r = result(Outcome::Failed, "no page was written");
    } else {
        r.outcome = Outcome::Converted;
    }
    r.pages = listener.pages;
    r.pictures = listener.pictures;
    r.charts = listener.charts;
    return r;
}

namespace {

std::string counted(unsigned n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

int runSingle(const Options& options) {
    const std::string& input = options.inputs[0];
    const auto start = std::chrono::steady_clock::now();
    const ConversionResult r = convertDocument(input, options.output, options);
    // The measured time covers the whole of convertDocument, including the checks and folder
    // creation.
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (r.outcome != Outcome::Converted) {
        // Failures are reported even with -q.
        std::fprintf(stderr, "tessaro: %s: %s\n", input.c_str(), r.message.c_str());
        return exitStatus(r.outcome);
    }
    // The success line appears only when not quiet and when standard error is a terminal. Example:
    // "a.xlsx → out/a.html (3 pictures, 1 chart) 0.42 s", or without the parentheses when nothing
    // was counted.
    if (options.verbosity >= 0 && isatty(STDERR_FILENO)) {
        std::string what;
        if (r.pictures > 0) what = counted(r.pictures, "picture", "pictures");
        if (r.charts > 0) what += (what.empty() ? "" : ", ") + counted(r.charts, "chart", "charts");
        std::fprintf(stderr, "%s \u2192 %s %s%s%.2f s\n", input.c_str(), options.output.c_str(),
                     what.empty() ? "" : "(", what.empty() ? "" : (what + ") ").c_str(), seconds);
    }
    return 0;
}

}  // namespace tessaro_cli
