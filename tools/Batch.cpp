#include "Batch.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <set>

#include "Progress.h"
#include "Report.h"
#include "Scratch.h"

namespace tessaro_cli {

namespace {

bool hasDocumentExtension(const std::string& name) {
    const std::string::size_type dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0) return false;
    std::string ext = name.substr(dot + 1);
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return ext == "doc" || ext == "docx" || ext == "xls" || ext == "xlsx" || ext == "ppt" || ext == "pptx";
}

// A folder name that stays inside its parent and that the library reads as
// written: it takes '#' for the start of an option and '\\' for a separator.
std::string safeName(std::string name) {
    if (name.empty() || name == "." || name == "..") name = "document";
    for (char& c : name)
        if (c == '#' || c == '\\') c = '_';
    return name;
}

struct Found {
    std::string path;
    std::string relativeFolder;  // inside the walked folder, "" at its top
};

// Sorted, so that a batch plans the same names every time. Folders reached
// through links are not entered: a link may lead back up.
void walk(const std::string& folder, const std::string& relative, std::vector<Found>& found) {
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) return;
    std::vector<std::string> names;
    while (dirent* e = readdir(dir)) {
        const std::string name = e->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    closedir(dir);
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        const std::string path = folder + (folder.back() == '/' ? "" : "/") + name;
        struct stat st;
        if (lstat(path.c_str(), &st) != 0) continue;
        if (S_ISDIR(st.st_mode)) {
            walk(path, relative + safeName(name) + "/", found);
        } else if (hasDocumentExtension(name) && (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode))) {
            found.push_back(Found{path, relative});
        }
    }
}

std::string baseName(const std::string& path) {
    std::string p = path;
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    const std::string::size_type slash = p.rfind('/');
    return slash == std::string::npos ? p : p.substr(slash + 1);
}

std::string stemOf(const std::string& name) {
    const std::string::size_type dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

void addArgument(const std::string& argument, std::vector<Found>& found) {
    struct stat st;
    if (stat(argument.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) walk(argument, "", found);
    else found.push_back(Found{argument, ""});
}

}  // namespace

std::vector<PlannedDocument> planDocuments(const std::vector<std::string>& inputs, const std::string& outDir) {
    std::vector<Found> found;
    for (const std::string& input : inputs) {
        if (input != "-") {
            addArgument(input, found);
            continue;
        }
        std::string line;
        while (std::getline(std::cin, line)) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (!line.empty()) addArgument(line, found);
        }
    }
    std::string root = outDir;
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    std::set<std::string> taken;
    std::vector<PlannedDocument> planned;
    for (const Found& f : found) {
        const std::string name = baseName(f.path);
        std::string folder = f.relativeFolder + safeName(stemOf(name));
        if (taken.count(folder) != 0) {
            const std::string withExtension = f.relativeFolder + safeName(name);
            folder = withExtension;
            for (int n = 2; taken.count(folder) != 0; ++n) folder = withExtension + "_" + std::to_string(n);
        }
        taken.insert(folder);
        planned.push_back(PlannedDocument{f.path, root + "/" + folder + "/index.html"});
    }
    return planned;
}

namespace {

volatile sig_atomic_t g_interrupted = 0;

// A child's end wakes the loop at once through this pipe; its standard
// error alone would not: the pipe can close before the child is reapable.
int g_wakeFds[2] = {-1, -1};

void onInterrupt(int) {
    g_interrupted = 1;
}

void onChildEnd(int) {
    const int saved = errno;
    if (g_wakeFds[1] >= 0) {
        const char byte = 0;
        if (write(g_wakeFds[1], &byte, 1) < 0) {
            // Full: the loop is awake already.
        }
    }
    errno = saved;
}

struct Child {
    std::size_t index;
    pid_t pid;
    int fd;  // its standard error, -1 once closed
    std::string captured;
    std::chrono::steady_clock::time_point start;
    std::string tmpDir;  // its TMPDIR: a killed child cannot clean up after itself
};

const std::size_t kCaptureLimit = 64 * 1024;

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Runs this command on one document, in a process group of its own so that
// whatever it starts ends with it.
bool startChild(const std::string& self, const Options& options, const PlannedDocument& doc, Child& child) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return false;
    std::vector<std::string> args = {self};
    if (options.verbosity >= 1) args.push_back(options.verbosity >= 2 ? "-vv" : "-v");
    if (options.docType != 0) {
        args.push_back("--doctype");
        args.push_back(std::to_string(options.docType));
    }
    args.push_back("--");
    args.push_back(doc.input);
    args.push_back(doc.output);
    for (const std::string& pair : options.keyValues) args.push_back(pair);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(&a[0]);
    argv.push_back(nullptr);

    const pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        return false;
    }
    if (pid == 0) {
        setpgid(0, 0);
        if (!child.tmpDir.empty()) setenv("TMPDIR", child.tmpDir.c_str(), 1);
        signal(SIGINT, SIG_DFL);
        signal(SIGTERM, SIG_DFL);
        const int null = open("/dev/null", O_RDWR);
        if (null >= 0) {
            dup2(null, STDIN_FILENO);
            dup2(null, STDOUT_FILENO);
        }
        dup2(fds[1], STDERR_FILENO);
        execv(self.c_str(), argv.data());
        _exit(127);
    }
    setpgid(pid, pid);
    close(fds[1]);
    fcntl(fds[0], F_SETFL, fcntl(fds[0], F_GETFL) | O_NONBLOCK);
    child.pid = pid;
    child.fd = fds[0];
    child.captured.clear();
    child.start = std::chrono::steady_clock::now();
    return true;
}

void drain(Child& child) {
    if (child.fd < 0) return;
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(child.fd, buffer, sizeof buffer);
        if (n > 0) {
            if (child.captured.size() < kCaptureLimit)
                child.captured.append(buffer, std::min<std::size_t>(n, kCaptureLimit - child.captured.size()));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n == 0) {
            close(child.fd);
            child.fd = -1;
        }
        return;
    }
}

// The child's own error line, "tessaro: INPUT: reason", without its head.
std::string reasonOf(const std::string& captured, const std::string& input) {
    const std::string head = "tessaro: " + input + ": ";
    std::string::size_type at = captured.rfind(head);
    std::string reason;
    if (at != std::string::npos) {
        reason = captured.substr(at + head.size());
    } else {
        std::string text = captured;
        while (!text.empty() && text.back() == '\n') text.pop_back();
        const std::string::size_type nl = text.rfind('\n');
        reason = nl == std::string::npos ? text : text.substr(nl + 1);
    }
    const std::string::size_type nl = reason.find('\n');
    if (nl != std::string::npos) reason.erase(nl);
    return reason;
}

DocumentResult finishChild(Child& child, const PlannedDocument& doc, bool timedOut, const Options& options) {
    // Still unreaped, the group cannot be reused: end what the child left.
    siginfo_t info;
    std::memset(&info, 0, sizeof info);
    waitid(P_PID, static_cast<id_t>(child.pid), &info, WEXITED | WNOWAIT);
    kill(-child.pid, SIGKILL);
    int status = 0;
    struct rusage usage;
    std::memset(&usage, 0, sizeof usage);
    while (wait4(child.pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    drain(child);
    if (child.fd >= 0) close(child.fd);
    child.fd = -1;
    removeTree(child.tmpDir);

    DocumentResult r;
    r.input = doc.input;
    r.output = doc.output;
    r.seconds = secondsSince(child.start);
    r.peakMemoryKiB = usage.ru_maxrss;
    if (timedOut) {
        r.outcome = Outcome::TimedOut;
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "timed out after %g s", options.timeout);
        r.message = buffer;
    } else if (WIFSIGNALED(status)) {
        r.outcome = Outcome::Failed;
        const int sig = WTERMSIG(status);
        r.message = "crashed (signal " + std::to_string(sig) + ", " + strsignal(sig) + ")";
    } else {
        const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 1;
        r.outcome = outcomeOfExit(code);
        if (r.outcome != Outcome::Converted) r.message = reasonOf(child.captured, doc.input);
        if (code == 127 && r.message.empty()) r.message = "the conversion program could not be run";
    }
    if (options.verbosity >= 1 && !child.captured.empty()) {
        std::fwrite(child.captured.data(), 1, child.captured.size(), stderr);
        std::fflush(stderr);
    }
    return r;
}

}  // namespace

int runBatch(const Options& options, const std::string& self) {
    const std::vector<PlannedDocument> docs = planDocuments(options.inputs, options.output);
    ReportFile report;
    if (!options.report.empty() && !report.open(options.report)) {
        std::fprintf(stderr, "tessaro: %s: %s\n", options.report.c_str(), std::strerror(errno));
        return kExitCannotCreate;
    }
    unsigned jobs = options.jobs;
    if (jobs == 0) {
        const long cpus = sysconf(_SC_NPROCESSORS_ONLN);
        jobs = cpus > 0 ? static_cast<unsigned>(cpus) : 1;
    }

    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = onInterrupt;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    if (pipe2(g_wakeFds, O_CLOEXEC | O_NONBLOCK) == 0) {
        action.sa_handler = onChildEnd;
        action.sa_flags = SA_RESTART | SA_NOCLDSTOP;
        sigaction(SIGCHLD, &action, nullptr);
    }

    ScratchFolder scratch;
    Progress progress(docs.size(), isatty(STDERR_FILENO) != 0);
    std::vector<Child> running;
    std::size_t next = 0;
    int worst = 0;
    Outcome worstOutcome = Outcome::Converted;
    auto record = [&](const DocumentResult& r) {
        report.write(r);
        progress.finished(r);
        if (r.outcome != Outcome::Converted && (worst == 0 || severity(r.outcome) > severity(worstOutcome))) {
            worstOutcome = r.outcome;
            worst = exitStatus(r.outcome);
        }
    };

    while ((next < docs.size() && !g_interrupted) || !running.empty()) {
        while (!g_interrupted && running.size() < jobs && next < docs.size()) {
            Child child{next, -1, -1, std::string(), std::chrono::steady_clock::now(), std::string()};
            if (!scratch.path().empty()) {
                child.tmpDir = scratch.path() + "/" + std::to_string(next);
                if (mkdir(child.tmpDir.c_str(), 0700) != 0) child.tmpDir.clear();
            }
            if (!startChild(self, options, docs[next], child)) {
                DocumentResult r;
                r.input = docs[next].input;
                r.output = docs[next].output;
                r.message = std::string("cannot start a conversion: ") + std::strerror(errno);
                removeTree(child.tmpDir);
                record(r);
            } else {
                running.push_back(child);
            }
            ++next;
        }

        std::vector<pollfd> fds;
        for (const Child& c : running)
            if (c.fd >= 0) fds.push_back(pollfd{c.fd, POLLIN, 0});
        if (g_wakeFds[0] >= 0) fds.push_back(pollfd{g_wakeFds[0], POLLIN, 0});
        poll(fds.data(), fds.size(), 100);
        char wake[64];
        while (g_wakeFds[0] >= 0 && read(g_wakeFds[0], wake, sizeof wake) > 0) {
        }

        for (std::size_t i = 0; i < running.size();) {
            Child& c = running[i];
            drain(c);
            siginfo_t info;
            std::memset(&info, 0, sizeof info);
            const bool ended = waitid(P_PID, static_cast<id_t>(c.pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
                               info.si_pid == c.pid;
            const bool late = !ended && secondsSince(c.start) >= options.timeout;
            if (g_interrupted && !ended) kill(-c.pid, SIGKILL);
            if (ended || late || g_interrupted) {
                if (late) kill(-c.pid, SIGKILL);
                DocumentResult r = finishChild(c, docs[c.index], late, options);
                if (g_interrupted && !ended) r.message = "interrupted";
                record(r);
                running.erase(running.begin() + static_cast<std::ptrdiff_t>(i));
                continue;
            }
            ++i;
        }
        progress.tick();
    }
    progress.summary();
    if (g_interrupted) return 130;
    return worst;
}

}  // namespace tessaro_cli
