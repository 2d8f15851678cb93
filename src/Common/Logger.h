#pragma once

#include <cstddef>

#include "Common/Export.h"

struct LogMessage {
    enum type { info = 0, warning = 1, error = 2 };
};

// The process-wide logger: one line per call, to standard output or, once
// the host hands over a blocking descriptor, as binary records to it.
class TSRO_EXPORTED CViewerLogger {
public:
    static constexpr std::size_t kLineBufferSize = 2047;  // terminator included
    static constexpr std::size_t kNameMax = 511;

    static void log(LogMessage::type level, const char* function,
                    const char* format, ...)
        __attribute__((format(printf, 3, 4)));

    static void output(LogMessage::type level, const char* line);

    static void setFIFO(int fd);

    // Text lines go to this descriptor instead of standard output; a
    // negative one drops them. For a host whose standard output is its own.
    static void setTextOutput(int fd);

    static void reduceName(const char* signature, char* out, std::size_t maxLen);

    ~CViewerLogger();

    static CViewerLogger mInstance;

private:
    CViewerLogger() = default;
    CViewerLogger(const CViewerLogger&) = delete;
    CViewerLogger& operator=(const CViewerLogger&) = delete;

    bool m_fifoMode = false;
    int m_fd = -1;
    int m_textFd = 1;
};

#define TSRO_LOG_INFO(...) \
    CViewerLogger::log(LogMessage::info, __PRETTY_FUNCTION__, __VA_ARGS__)
#define TSRO_LOG_WARNING(...) \
    CViewerLogger::log(LogMessage::warning, __PRETTY_FUNCTION__, __VA_ARGS__)
#define TSRO_LOG_ERROR(...) \
    CViewerLogger::log(LogMessage::error, __PRETTY_FUNCTION__, __VA_ARGS__)
