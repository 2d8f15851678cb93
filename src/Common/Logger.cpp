/*
 * Formats log lines as "(function) message" and writes them to one of two channels. By default the
 * line goes as text to a descriptor, standard output unless changed; after setFIFO it goes as
 * binary records to a descriptor the host supplies. All state lives in the single static
 * mInstance. log builds the line in a fixed stack buffer, counts warnings on the current
 * ConversionContext, and passes the line to output, which picks the channel. setFIFO switches
 * channels once and for good, and the destructor closes the FIFO descriptor when the process
 * exits.
 */
#include "Common/Logger.h"

#include "Common/ConversionContext.h"

#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <fcntl.h>
#include <unistd.h>

CViewerLogger CViewerLogger::mInstance;

CViewerLogger::~CViewerLogger() {
    // Only the FIFO descriptor is closed here; the text descriptor is left open. A close failure
    // is printed with puts rather than through the logger.
    if (m_fifoMode) {
        if (close(m_fd) != 0) {
            std::puts(std::strerror(errno));
        }
        m_fifoMode = false;
        m_fd = -1;
    }
}

void CViewerLogger::reduceName(const char* signature, char* out, std::size_t maxLen) {
    if (out == nullptr) return;
    if (signature == nullptr) {
        out[0] = '\0';
        return;
    }
    // Only the first maxLen characters are examined, so out needs room for maxLen + 1 bytes.
    // Example: for "void CExceptionContainer::printException()" the last space before '(' is at
    // index 4, so the name starts at 5 and ends at the last '(', giving
    // "CExceptionContainer::printException".
    std::size_t n = std::strlen(signature);
    if (n > maxLen) n = maxLen;

    std::size_t start = 0;
    for (std::size_t i = 0; i < n && signature[i] != '('; ++i) {
        if (signature[i] == ' ') start = i + 1;
    }
    std::size_t end = n;
    for (std::size_t i = n; i > 0; --i) {
        if (signature[i - 1] == '(') {
            end = i - 1;
            break;
        }
    }
    // When the last '(' lies before start, the name comes out empty instead of having a negative
    // length.
    if (end < start) end = start;
    std::memcpy(out, signature + start, end - start);
    out[end - start] = '\0';
}

void CViewerLogger::log(LogMessage::type level, const char* function,
                        const char* format, ...) {
    char name[kNameMax + 1];
    reduceName(function, name, kNameMax);

    char line[kLineBufferSize];
    // The name is at most kNameMax bytes, so the prefix always fits in the line buffer. vsnprintf
    // then truncates the message to the space that remains.
    int used = std::snprintf(line, sizeof line, "(%s) ", name);
    if (used < 0) return;
    if (static_cast<std::size_t>(used) < sizeof line && format != nullptr) {
        va_list args;
        va_start(args, format);
        int rc = std::vsnprintf(line + used, sizeof line - used, format, args);
        va_end(args);
        // An encoding failure leaves an unspecified tail; keep the prefix only.
        if (rc < 0) line[used] = '\0';
    }
    // Every warning is something the conversion lost or changed: its
    // summary counts them.
    if (level == LogMessage::warning) common::ConversionContext::current().countWarning();
    output(level, line);
}

namespace {

// Loops over partial writes and retries on EINTR. Any other error, EAGAIN included, drops the rest
// of the data and returns false, which callers ignore.
bool writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        ssize_t n = write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

void CViewerLogger::output(LogMessage::type level, const char* line) {
    if (line == nullptr) line = "";
    if (mInstance.m_fifoMode) {
        // Each record is a header of two native-order 32-bit words (level, then byte length),
        // followed by the line without its terminator.
        const std::size_t len = std::strlen(line);
        // Header and line in one write, so a record stays whole on a pipe.
        char record[8 + kLineBufferSize];
        const std::uint32_t header[2] = {static_cast<std::uint32_t>(level),
                                         static_cast<std::uint32_t>(len)};
        std::memcpy(record, header, sizeof header);
        std::memcpy(record + 8, line, len);
        writeAll(mInstance.m_fd, record, 8 + len);
        return;
    }
    const char* prefix = "";
    if (level == LogMessage::warning) prefix = "[warning] ";
    else if (level == LogMessage::error) prefix = "[error] ";
    // Standard output goes through stdio and is flushed after every line. Any other non-negative
    // descriptor gets a raw write, and a negative one drops the line.
    if (mInstance.m_textFd == STDOUT_FILENO) {
        std::printf("%s%s\n", prefix, line);
        std::fflush(stdout);
    } else if (mInstance.m_textFd >= 0) {
        // One write per line, so lines of several processes stay whole.
        std::string text(prefix);
        text += line;
        text += '\n';
        writeAll(mInstance.m_textFd, text.data(), text.size());
    }
}

void CViewerLogger::setTextOutput(int fd) {
    // Every negative value is stored as -1, which output treats as "drop".
    mInstance.m_textFd = fd < 0 ? -1 : fd;
}

void CViewerLogger::setFIFO(int fd) {
    // Only the first accepted descriptor counts; later calls are ignored. Descriptors that fcntl
    // rejects, or that are non-blocking, are refused, because writeAll treats EAGAIN as a failure
    // and would lose records.
    if (mInstance.m_fifoMode) return;
    int flags = fcntl(fd, F_GETFL);
    if (flags == -1 || (flags & O_NONBLOCK) != 0) return;
    mInstance.m_fd = fd;
    mInstance.m_fifoMode = true;
}
