#include "Report.h"

namespace tessaro_cli {

namespace {

// Length of the valid UTF-8 sequence at text[at], 0 when there is none.
std::size_t utf8Length(const std::string& text, std::size_t at) {
    // Lead bytes C2–DF, E0–EF and F0–F4 start sequences of 2, 3 and 4 bytes, and any other byte
    // starts none. Example: C3 A9 decodes to 0xE9, which is at least 0x80, so the result is 2.
    const unsigned char c = static_cast<unsigned char>(text[at]);
    std::size_t n = 0;
    unsigned long min = 0, value = 0;
    if (c >= 0xC2 && c <= 0xDF) { n = 2; min = 0x80; value = c & 0x1F; }
    else if (c >= 0xE0 && c <= 0xEF) { n = 3; min = 0x800; value = c & 0x0F; }
    else if (c >= 0xF0 && c <= 0xF4) { n = 4; min = 0x10000; value = c & 0x07; }
    else return 0;
    // A sequence cut off by the end of the text counts as invalid.
    if (at + n > text.size()) return 0;
    for (std::size_t i = 1; i < n; ++i) {
        const unsigned char d = static_cast<unsigned char>(text[at + i]);
        if ((d & 0xC0) != 0x80) return 0;
        value = (value << 6) | (d & 0x3F);
    }
    // Rejects overlong forms, such as E0 80 80 decoding to 0 (below 0x800), values past U+10FFFF,
    // and UTF-16 surrogate values.
    if (value < min || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
    return n;
}

}  // namespace

std::string jsonString(const std::string& text) {
    std::string out = "\"";
    char buffer[8];
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            switch (c) {
                case '"': out += "\\\""; break;
                case '\\': out += "\\\\"; break;
                case '\n': out += "\\n"; break;
                case '\r': out += "\\r"; break;
                case '\t': out += "\\t"; break;
                default:
                    if (c < 0x20 || c == 0x7F) {
                        std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
                        out += buffer;
                    } else {
                        out += static_cast<char>(c);
                    }
            }
            ++i;
            continue;
        }
        const std::size_t n = utf8Length(text, i);
        if (n == 0) {
            std::snprintf(buffer, sizeof buffer, "\\udc%02x", c);
            out += buffer;
            ++i;
        } else {
            out.append(text, i, n);
            i += n;
        }
    }
    out += "\"";
    return out;
}

ReportFile::~ReportFile() {
    if (m_file != nullptr) std::fclose(m_file);
}

bool ReportFile::open(const std::string& path) {
    // Mode "w" truncates an existing report. If opening fails, m_file stays null and write is a
    // no-op.
    m_file = std::fopen(path.c_str(), "w");
    return m_file != nullptr;
}

void ReportFile::write(const DocumentResult& r) {
    if (m_file == nullptr) return;
    std::fprintf(m_file,
                 "{\"input\":%s,\"output\":%s,\"status\":%s,\"exit_status\":%d,\"seconds\":%.3f,"
                 "\"peak_memory_kib\":%ld,\"message\":%s}\n",
                 jsonString(r.input).c_str(), jsonString(r.output).c_str(), jsonString(outcomeName(r.outcome)).c_str(),
                 exitStatus(r.outcome), r.seconds, r.peakMemoryKiB, jsonString(r.message).c_str());
    // Flushing after every line keeps the file complete up to the last finished document while the
    // batch is still running.
    std::fflush(m_file);
}

}  // namespace tessaro_cli
