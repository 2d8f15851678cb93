/*
 * Checks CViewerLogger: reduceName cuts a function signature down to its qualified name, and log
 * writes one line per call as an optional level tag, that name in parentheses and the formatted
 * text. Text lines go to standard output unless setTextOutput picks another descriptor or none,
 * while setFIFO switches the process to binary records of two 32-bit words, level then length,
 * followed by exactly that many bytes. Tests that enter FIFO mode or replace standard output run
 * in a forked child and read its output through a pipe.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Common/Logger.h"

namespace {

struct ReduceCase {
    const char* signature;
    std::size_t maxLen;
    const char* expected;
};

class ReduceNameTest : public ::testing::TestWithParam<ReduceCase> {};

TEST_P(ReduceNameTest, KeepsQualifiedName) {
    const ReduceCase& c = GetParam();
    // Larger than the 511 most rows pass plus a terminator, so the cut, not the buffer, limits the
    // output.
    char out[600];
    CViewerLogger::reduceName(c.signature, out, c.maxLen);
    EXPECT_STREQ(c.expected, out);
}

// The name starts after the last space before its ending "(", which drops multi-word return types
// and static; with maxLen 8, "void A::b(int)" becomes "void A::", has no "(", and yields "A::".
INSTANTIATE_TEST_SUITE_P(
    Signatures, ReduceNameTest,
    ::testing::Values(
        ReduceCase{"int Tessaro::OfficeConverter::convertFile(const char*, const char*)", 511,
                   "Tessaro::OfficeConverter::convertFile"},
        ReduceCase{"static void CStylingHelper::SaveMasterSlide(std::wstring, std::wstring, "
                   "std::wstring, std::wstring)",
                   511, "CStylingHelper::SaveMasterSlide"},
        ReduceCase{"long unsigned int TSROV_ExportFromFile(const char*, TSRO_EXPORT*)", 511,
                   "TSROV_ExportFromFile"},
        ReduceCase{"main()", 511, "main"},
        ReduceCase{"plain_label", 511, "plain_label"},
        ReduceCase{"", 511, ""},
        // Cut to maxLen before looking for "(": the name runs to the cut.
        ReduceCase{"void A::b(int)", 8, "A::"},
        // The last "(" within the cut ends the name.
        ReduceCase{"void f(std::function<void(int)>)", 511, "f(std::function<void"}));

std::string captureLog(LogMessage::type level, const char* format, const char* arg) {
    ::testing::internal::CaptureStdout();
    CViewerLogger::log(level, "void ns::Cls::method(int)", format, arg);
    return ::testing::internal::GetCapturedStdout();
}

TEST(LoggerTest, LinePrefixPerLevel) {
    // Info carries no tag; warning and error are marked in brackets before the name.
    EXPECT_EQ("(ns::Cls::method) hello\n", captureLog(LogMessage::info, "%s", "hello"));
    EXPECT_EQ("[warning] (ns::Cls::method) hello\n", captureLog(LogMessage::warning, "%s", "hello"));
    EXPECT_EQ("[error] (ns::Cls::method) hello\n", captureLog(LogMessage::error, "%s", "hello"));
}

TEST(LoggerTest, LongLineIsCutTo2046Characters) {
    const std::string longText(5000, 'x');
    const std::string out = captureLog(LogMessage::info, "%s", longText.c_str());
    ASSERT_FALSE(out.empty());
    // The whole line, tag and name included, is capped at 2046 characters before the newline is
    // added, and the cut falls at its end.
    EXPECT_EQ(2046u, out.size() - 1);  // without the newline
    EXPECT_EQ(0u, out.find("(ns::Cls::method) xxx"));
}

// FIFO mode lasts for the process, so it is exercised in a child.
TEST(LoggerTest, FifoRecordsAreHeaderThenExactBytes) {
    int fds[2];
    ASSERT_EQ(0, pipe(fds));
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(fds[0]);
        CViewerLogger::setFIFO(fds[1]);
        CViewerLogger::setFIFO(-1);  // second call: ignored
        const std::string longText(3000, 'y');
        CViewerLogger::log(LogMessage::warning, "void f()", "short %d", 7);
        CViewerLogger::log(LogMessage::error, "void g()", "%s", longText.c_str());
        _exit(0);
    }
    // The parent's copy of the write end must be closed, or read would never see end of file after
    // the child exits.
    close(fds[1]);
    std::vector<unsigned char> bytes;
    unsigned char buffer[4096];
    ssize_t n;
    while ((n = read(fds[0], buffer, sizeof buffer)) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));

    struct Expected {
        std::uint32_t level;
        std::string prefix;
        std::size_t length;
    };
    // Lengths match the bare text: "(f) short 7" is 11 bytes, so records carry no tag and no
    // newline, the level living in the header as 1 for warning and 2 for error; long text keeps
    // the 2046 cap.
    const Expected expected[] = {{1, "(f) short 7", 11}, {2, "(g) yyy", 2046}};
    std::size_t at = 0;
    for (const Expected& e : expected) {
        ASSERT_LE(at + 8, bytes.size());
        std::uint32_t header[2];
        // The header words are copied out in the host's byte order.
        std::memcpy(header, &bytes[at], 8);
        EXPECT_EQ(e.level, header[0]);
        EXPECT_EQ(e.length, header[1]);
        ASSERT_LE(at + 8 + header[1], bytes.size());
        const std::string line(bytes.begin() + at + 8, bytes.begin() + at + 8 + header[1]);
        EXPECT_EQ(0u, line.find(e.prefix));
        at += 8 + header[1];
    }
    EXPECT_EQ(bytes.size(), at);  // nothing between or after the records
}

TEST(LoggerTest, NonBlockingDescriptorIsRefused) {
    int fds[2];
    ASSERT_EQ(0, pipe(fds));
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(fds[0]);
        int nb[2];
        if (pipe(nb) != 0) _exit(2);
        fcntl(nb[1], F_SETFL, O_NONBLOCK);
        CViewerLogger::setFIFO(nb[1]);  // refused: non-blocking
        CViewerLogger::setFIFO(12345);  // refused: not open
        // Redirected only after both refusals, so a line arriving here shows the logger stayed in
        // text mode.
        dup2(fds[1], 1);                // standard output goes to our pipe
        CViewerLogger::log(LogMessage::info, "void h()", "still text");
        _exit(0);
    }
    close(fds[1]);
    std::string text;
    char buffer[256];
    ssize_t n;
    while ((n = read(fds[0], buffer, sizeof buffer)) > 0) text.append(buffer, buffer + n);
    close(fds[0]);
    waitpid(child, nullptr, 0);
    EXPECT_EQ("(h) still text\n", text);
}

// A host that keeps standard output for itself sends the text lines to
// another descriptor, or drops them; standard output then sees none.
TEST(LoggerTest, TextLinesGoToTheChosenDescriptorOrNowhere) {
    int fds[2];
    ASSERT_EQ(0, pipe(fds));
    ::testing::internal::CaptureStdout();
    CViewerLogger::setTextOutput(fds[1]);
    CViewerLogger::log(LogMessage::warning, "void f()", "to the pipe %d", 1);
    CViewerLogger::setTextOutput(-1);
    CViewerLogger::log(LogMessage::error, "void g()", "dropped");
    CViewerLogger::setTextOutput(1);
    const std::string out = ::testing::internal::GetCapturedStdout();
    // Closing this write end lets the read below stop at end of file.
    close(fds[1]);
    std::string text;
    char buffer[256];
    ssize_t n;
    while ((n = read(fds[0], buffer, sizeof buffer)) > 0) text.append(buffer, buffer + n);
    close(fds[0]);
    EXPECT_EQ("[warning] (f) to the pipe 1\n", text);
    EXPECT_EQ("", out);
    EXPECT_EQ("(ns::Cls::method) back\n", captureLog(LogMessage::info, "%s", "back"));  // restored
}

}  // namespace
