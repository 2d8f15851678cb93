/*
 * Keeps running counts of a batch's outcomes and shows them either as a redrawn bar on standard
 * error or as one line per finished document on standard output. finished is called once per
 * document. tick may be called at any time but redraws only after 0.2 s, and summary ends the run.
 * Counts are indexed by the Outcome's enumerator value, and failed, timed-out and unreadable
 * documents are kept to be listed again in the summary.
 */
#include "Progress.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>

namespace tessaro_cli {

namespace {

// Rounds to the nearest second and shows m:ss, or h:mm:ss from one hour on. Example: 59.6 gives
// "1:00", and 3725 gives "1:02:05".
std::string clock(double seconds) {
    const long s = static_cast<long>(seconds + 0.5);
    char buffer[32];
    if (s >= 3600) std::snprintf(buffer, sizeof buffer, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
    else std::snprintf(buffer, sizeof buffer, "%ld:%02ld", s / 60, s % 60);
    return buffer;
}

unsigned terminalWidth() {
    struct winsize ws;
    // Falls back to 80 columns when standard error is not a terminal or when the terminal is
    // narrower than 40 columns.
    if (ioctl(STDERR_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col >= 40) return ws.ws_col;
    return 80;
}

// Sets the summary's order. Unreadable comes last because the summary leaves it out when its count
// is zero.
const Outcome kOrder[] = {Outcome::Converted, Outcome::Encrypted, Outcome::Damaged, Outcome::Unsupported,
                          Outcome::Failed, Outcome::TimedOut, Outcome::Unreadable};

}  // namespace

Progress::Progress(std::size_t total, bool bar)
    : m_total(total), m_bar(bar), m_start(std::chrono::steady_clock::now()) {}

double Progress::elapsed() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count();
}

void Progress::finished(const DocumentResult& r) {
    ++m_done;
    ++m_counts[static_cast<int>(r.outcome)];
    // Encrypted, damaged and unsupported documents are counted but not listed again in the
    // summary.
    if (r.outcome == Outcome::Failed || r.outcome == Outcome::TimedOut || r.outcome == Outcome::Unreadable)
        m_problems.push_back(r);
    if (m_bar) {
        draw();
        return;
    }
    if (r.outcome == Outcome::Converted)
        std::printf("%-11s %s -> %s (%.2f s)\n", outcomeName(r.outcome), r.input.c_str(), r.output.c_str(), r.seconds);
    else
        std::printf("%-11s %s: %s\n", outcomeName(r.outcome), r.input.c_str(), r.message.c_str());
    std::fflush(stdout);
}

void Progress::tick() {
    // m_lastDraw starts at -1, so the first tick always draws.
    if (m_bar && elapsed() - m_lastDraw >= 0.2) draw();
}

void Progress::draw() {
    m_lastDraw = elapsed();
    // "Not converted" covers every outcome other than Converted.
    const std::size_t failed = m_done - m_counts[static_cast<int>(Outcome::Converted)];
    std::string rate = "-/s", left = "--:--";
    if (m_done > 0 && m_lastDraw > 0) {
        // The rate is taken over the whole elapsed time. Example: 30 documents done in 10 s gives
        // 3.0/s, and with 90 in total the 60 remaining show as "0:20" left.
        const double perSecond = m_done / m_lastDraw;
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%.1f/s", perSecond);
        rate = buffer;
        left = clock((m_total - m_done) / perSecond);
    }
    char tail[160];
    std::snprintf(tail, sizeof tail, " %zu/%zu  %zu not converted  %s  %s left", m_done, m_total, failed,
                  rate.c_str(), left.c_str());
    const unsigned width = terminalWidth();
    // Example: on an 80-column terminal with a 50-character tail, room is 80 - 50 - 3 = 27. On a
    // terminal too narrow for the tail plus 12 columns, room is 10, and the bar is never wider
    // than 40.
    const std::size_t room = width > std::string(tail).size() + 12 ? width - std::string(tail).size() - 3 : 10;
    const std::size_t barWidth = room > 40 ? 40 : room;
    // Integer division rounds down. Example: a 27-wide bar with 30 of 90 done fills 9 cells, and
    // an empty batch shows a full bar.
    const std::size_t filled = m_total == 0 ? barWidth : barWidth * m_done / m_total;
    std::string bar = "[" + std::string(filled, '#') + std::string(barWidth - filled, '.') + "]";
    // \r returns to the start of the line and \033[K erases what is left of it, so a shorter
    // redraw leaves no leftover characters.
    std::fprintf(stderr, "\r%s%s\033[K", bar.c_str(), tail);
    std::fflush(stderr);
}

void Progress::summary() {
    // Clears the bar's line so the summary starts on a clean line.
    if (m_bar) std::fputs("\r\033[K", stderr);
    std::string line;
    for (Outcome o : kOrder) {
        const std::size_t n = m_counts[static_cast<int>(o)];
        if (o == Outcome::Unreadable && n == 0) continue;
        line += (line.empty() ? "" : ", ") + std::to_string(n) + " " + outcomeName(o);
    }
    std::fprintf(stderr, "tessaro: %zu document%s in %.1f s: %s\n", m_done, m_done == 1 ? "" : "s", elapsed(),
                 line.c_str());
    for (const DocumentResult& r : m_problems)
        std::fprintf(stderr, "  %s %s: %s\n", outcomeName(r.outcome), r.input.c_str(), r.message.c_str());
    std::fflush(stderr);
}

}  // namespace tessaro_cli
