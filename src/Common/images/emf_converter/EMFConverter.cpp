// libemf_converter: converts an EMF file to a PNG file by running the
// tessaro-emf2png program that sits beside this library, so that a picture
// that breaks the rendering libraries cannot take the host process down.
#include "EMFConverter.h"

#include <dlfcn.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <string>

extern char** environ;

namespace {

const int kTimeoutMs = 20000;

std::string helperPath() {
    Dl_info self;
    if (dladdr(reinterpret_cast<void*>(&EMF::EMFConverter::convert), &self) != 0 && self.dli_fname != nullptr) {
        std::string path = self.dli_fname;
        const std::string::size_type slash = path.rfind('/');
        return (slash == std::string::npos ? std::string(".") : path.substr(0, slash)) + "/tessaro-emf2png";
    }
    return "tessaro-emf2png";
}

}  // namespace

namespace EMF {

int EMFConverter::convert(const char* emfPath, const char* pngPath) {
    if (emfPath == nullptr || pngPath == nullptr) return 0;
    const std::string helper = helperPath();
    char* const argv[] = {const_cast<char*>(helper.c_str()), const_cast<char*>(emfPath), const_cast<char*>(pngPath), nullptr};
    pid_t pid;
    if (posix_spawn(&pid, helper.c_str(), nullptr, nullptr, argv, environ) != 0) return 0;
    // Wait, but not for ever.
    int status = 0;
    for (int waited = 0;; waited += 20) {
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) break;
        if (done < 0) return 0;
        if (waited >= kTimeoutMs) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            unlink(pngPath);
            return 0;
        }
        struct timespec pause = {0, 20 * 1000 * 1000};
        nanosleep(&pause, nullptr);
    }
    struct stat st;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || stat(pngPath, &st) != 0) {
        unlink(pngPath);
        return 0;
    }
    return 1;
}

}  // namespace EMF
