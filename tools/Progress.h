// How a batch shows itself: a bar on a terminal, one line per document
// otherwise, and a summary at the end.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

#include "Report.h"

namespace tessaro_cli {

class Progress {
public:
    // bar: redraw one status line on standard error; otherwise each
    // finished document is one line on standard output.
    Progress(std::size_t total, bool bar);

    void finished(const DocumentResult& result);
    // Redraws the bar (at most a few times a second).
    void tick();
    // Clears the bar and prints the summary on standard error.
    void summary();

private:
    void draw();
    double elapsed() const;

    std::size_t m_total;
    bool m_bar;
    std::chrono::steady_clock::time_point m_start;
    double m_lastDraw = -1;
    std::size_t m_done = 0;
    std::size_t m_counts[7] = {0, 0, 0, 0, 0, 0, 0};
    std::vector<DocumentResult> m_problems;  // listed in the summary
};

}  // namespace tessaro_cli
