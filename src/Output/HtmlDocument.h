#pragma once

#include <fstream>
#include <memory>
#include <ostream>
#include <string>

namespace output {

// Drops whatever would take the target beyond the limit; no marker is
// written, so a file ends at the limit at most.
class TruncationStream {
public:
    TruncationStream(std::ostream& target, unsigned int limit);
    virtual ~TruncationStream() {}

    TruncationStream& operator<<(const char* text);
    TruncationStream& write(const char* text, std::size_t length);
    // Formatted with "%d": values above 2147483647 appear negative.
    TruncationStream& operator<<(unsigned int value);
    // Whether anything more would be dropped.
    bool full() const;
    // Bytes that can still be written.
    unsigned long long room() const;
    // Whether the target refused a write (a full disk).
    bool failed() const { return m_position < 0 || !m_target; }
    unsigned long long written() const { return m_position < 0 ? 0 : static_cast<unsigned long long>(m_position); }

private:
    std::ostream& m_target;
    unsigned int m_limit;
    // Where the target stands, counted here: asking the file costs a
    // system call per write.
    long long m_position;
};

// A narrow HTML file written through a TruncationStream.
class HtmlDocument {
public:
    explicit HtmlDocument(unsigned int limit);
    HtmlDocument(std::string& path, unsigned int limit);
    virtual ~HtmlDocument();

    bool open(std::string& path);
    bool isOpen() const { return mStream != nullptr; }
    HtmlDocument& operator<<(const std::string& text);
    HtmlDocument& operator<<(const char* text);
    HtmlDocument& operator<<(unsigned int value);
    bool full() const { return !mStream || mStream->full(); }
    unsigned long long room() const { return mStream ? mStream->room() : 0; }
    unsigned long long written() const { return mStream ? mStream->written() : 0; }
    // False when a write or the closing flush failed since open.
    bool close();

private:
    std::ofstream m_file;
    std::unique_ptr<TruncationStream> mStream;
    unsigned int m_limit;
};

}  // namespace output
