// libemf_converter: converts an EMF file to a PNG file with the
// tessaro-emf2png program that sits beside this library, so that a picture
// that breaks the rendering libraries cannot take the host process down.
// The program is started once and serves the following pictures too (its
// libraries take longer to load than a picture takes to draw); it is
// started again when it has ended, crashed or taken too long.
#include "EMFConverter.h"

#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <mutex>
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

long long nowMs() {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

class Helper {
public:
    ~Helper() { stop(false); }

    // 1 converted, 0 failed; -1 the program had ended before it took the
    // request (worth one more try with a new one).
    int convert(const char* emfPath, const char* pngPath, int timeoutMs) {
        reap();
        if (m_pid <= 0 && !start()) return 0;
        std::string request(emfPath);
        request.push_back('\0');
        request.append(pngPath);
        request.push_back('\0');
        if (!send(request)) {
            stop(true);
            return -1;
        }
        const long long deadline = nowMs() + timeoutMs;
        for (;;) {
            const long long left = deadline - nowMs();
            if (left <= 0) {
                stop(true);  // drawing for too long
                return 0;
            }
            struct pollfd in = {m_from, POLLIN, 0};
            const int ready = poll(&in, 1, static_cast<int>(left));
            if (ready < 0 && errno == EINTR) continue;
            if (ready < 0) {
                stop(true);
                return 0;
            }
            if (ready == 0) continue;
            char answer = 0;
            const ssize_t n = read(m_from, &answer, 1);
            if (n < 0 && errno == EINTR) continue;
            if (n == 1) return answer == '1' ? 1 : 0;
            // Ended without answering: a crash on this picture, or an idle
            // exit that crossed the request.
            int status = 0;
            const bool idle = finish(status) && WIFEXITED(status) && WEXITSTATUS(status) == 0;
            return idle ? -1 : 0;
        }
    }

private:
    bool start() {
        int to[2], from[2];
        if (pipe2(to, O_CLOEXEC) != 0) return false;
        if (pipe2(from, O_CLOEXEC) != 0) {
            close(to[0]);
            close(to[1]);
            return false;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, to[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, from[1], STDOUT_FILENO);
        const std::string helper = helperPath();
        char serveFlag[] = "--serve";
        char* const argv[] = {const_cast<char*>(helper.c_str()), serveFlag, nullptr};
        pid_t pid = -1;
        const int rc = posix_spawn(&pid, helper.c_str(), &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        close(to[0]);
        close(from[1]);
        if (rc != 0) {
            close(to[1]);
            close(from[0]);
            return false;
        }
        m_pid = pid;
        m_to = to[1];
        m_from = from[0];
        return true;
    }

    // Writes the whole request; a program that has ended must not raise
    // SIGPIPE in the host.
    bool send(const std::string& data) {
        sigset_t pipeSignal, old;
        sigemptyset(&pipeSignal);
        sigaddset(&pipeSignal, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipeSignal, &old);
        bool ok = true, broken = false;
        for (std::size_t done = 0; done < data.size();) {
            const ssize_t n = write(m_to, data.data() + done, data.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                ok = false;
                broken = errno == EPIPE;
                break;
            }
            done += static_cast<std::size_t>(n);
        }
        if (broken) {
            struct timespec zero = {0, 0};
            sigtimedwait(&pipeSignal, nullptr, &zero);
        }
        pthread_sigmask(SIG_SETMASK, &old, nullptr);
        return ok;
    }

    // Forgets a program that ended on its own (idle), collecting it.
    void reap() {
        if (m_pid <= 0) return;
        int status;
        if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_pid = -1;
            stop(false);
        }
    }

    // Waits for the program that closed its answers; its status in status.
    bool finish(int& status) {
        closePipes();
        const bool got = m_pid > 0 && waitpid(m_pid, &status, 0) == m_pid;
        m_pid = -1;
        return got;
    }

    void closePipes() {
        if (m_to >= 0) close(m_to);
        if (m_from >= 0) close(m_from);
        m_to = m_from = -1;
    }

    void stop(bool kill) {
        closePipes();  // end of input: an idle program ends by itself
        int status;
        // Signalled only while it is still our running child: an id that was
        // collected elsewhere may belong to another process by now.
        if (m_pid > 0 && waitpid(m_pid, &status, WNOHANG) == 0) {
            if (kill) ::kill(m_pid, SIGKILL);
            for (int waited = 0; waitpid(m_pid, &status, WNOHANG) == 0; ++waited) {
                if (waited >= 1000) {
                    ::kill(m_pid, SIGKILL);
                    waitpid(m_pid, &status, 0);
                    break;
                }
                struct timespec pause = {0, 1000 * 1000};
                nanosleep(&pause, nullptr);
            }
        }
        m_pid = -1;
    }

    pid_t m_pid = -1;
    int m_to = -1, m_from = -1;
};

std::mutex g_lock;
Helper g_helper;

}  // namespace

namespace EMF {

int EMFConverter::convert(const char* emfPath, const char* pngPath) { return convertWithin(emfPath, pngPath, kTimeoutMs); }

int EMFConverter::convertWithin(const char* emfPath, const char* pngPath, int timeoutMs) {
    if (emfPath == nullptr || pngPath == nullptr || timeoutMs <= 0) return 0;
    if (timeoutMs > kTimeoutMs) timeoutMs = kTimeoutMs;
    int result;
    {
        std::lock_guard<std::mutex> hold(g_lock);
        const long long start = nowMs();
        result = g_helper.convert(emfPath, pngPath, timeoutMs);
        const long long left = timeoutMs - (nowMs() - start);
        if (result < 0 && left > 0) result = g_helper.convert(emfPath, pngPath, static_cast<int>(left));
    }
    struct stat st;
    if (result != 1 || stat(pngPath, &st) != 0) {
        unlink(pngPath);
        return 0;
    }
    return 1;
}

}  // namespace EMF
