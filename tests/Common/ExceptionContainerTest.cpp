/*
 * Checks that CExceptionContainer keeps its own copy of its message, that raise and clearError set
 * and reset the shared g_my_ex, and that printException writes one error line naming the kind by
 * number.
 */
#include <gtest/gtest.h>

#include <string>

#include "Common/ExceptionContainer.h"

namespace {

TEST(ExceptionContainerTest, CopiesOwnTheirMessage) {
    std::string text = "first";
    CExceptionContainer a(eEx_Generic, text.c_str());
    // Changing the source buffer after construction must not reach the stored message.
    text[0] = 'X';
    EXPECT_STREQ("first", a.message());

    CExceptionContainer b(eEx_IOS, "second");
    b = a;
    EXPECT_EQ(eEx_Generic, b.type());
    EXPECT_STREQ("first", b.message());
    // Different pointers show b holds its own copy instead of sharing a's buffer.
    EXPECT_NE(a.message(), b.message());

    b = b;  // self-assignment keeps the message
    EXPECT_STREQ("first", b.message());

    CExceptionContainer c(eEx_Exception, nullptr);
    // A null message is copied through as null, not as an empty string.
    b = c;
    EXPECT_EQ(nullptr, b.message());
}

TEST(ExceptionContainerTest, RaiseThenClear) {
    common::raise(eEx_ReaderEncrypted, "Encrypted Spreadsheet");
    EXPECT_TRUE(common::errorPending());
    EXPECT_EQ(eEx_ReaderEncrypted, g_my_ex.type());
    common::raise(eEx_Exception, "later");  // a later raise overwrites
    EXPECT_STREQ("later", g_my_ex.message());
    common::clearError();
    EXPECT_FALSE(common::errorPending());
    // Clearing resets the message to null as well as the pending flag.
    EXPECT_EQ(nullptr, g_my_ex.message());
}

struct PrintCase {
    int kind;
    const char* message;
    const char* expected;
};

class PrintExceptionTest : public ::testing::TestWithParam<PrintCase> {};

TEST_P(PrintExceptionTest, LogsKindNameAndMessage) {
    const PrintCase& c = GetParam();
    // Set directly rather than through raise, so any kind number, named or not, can be printed;
    // clearError afterwards leaves the shared record empty for the next case.
    g_my_ex = CExceptionContainer(static_cast<eExceptionType>(c.kind), c.message);
    ::testing::internal::CaptureStdout();
    CExceptionContainer::printException();
    const std::string out = ::testing::internal::GetCapturedStdout();
    common::clearError();
    EXPECT_EQ(std::string("[error] (CExceptionContainer::printException) ") + c.expected + "\n", out);
}

// Named kinds print their name, while 14, 20 and 77 print EXCEPTION followed by the number; a null
// message adds nothing after the kind, not even a space.
INSTANTIATE_TEST_SUITE_P(
    Kinds, PrintExceptionTest,
    ::testing::Values(
        PrintCase{0, nullptr, "EXCEPTION: eExUnknown"},
        PrintCase{1, "m", "EXCEPTION: eEx_Generic m"},
        PrintCase{2, "m", "EXCEPTION: eEx_IOS m"},
        PrintCase{3, "m", "EXCEPTION: eEx_BadAlloc m"},
        PrintCase{4, "m", "EXCEPTION: eEx_BadException m"},
        PrintCase{5, "m", "EXCEPTION: eEx_WordReaderException m"},
        PrintCase{6, "m", "EXCEPTION: eEx_ArchiveError m"},
        PrintCase{7, "Encrypted Spreadsheet", "EXCEPTION: eEx_ReaderEncrypted Encrypted Spreadsheet"},
        PrintCase{8, "m", "EXCEPTION: eEx_WordUnsupportedFormat m"},
        PrintCase{9, "m", "EXCEPTION: eEx_ReaderExceptionCorrupt m"},
        PrintCase{10, "m", "EXCEPTION: eEx_ExcelReaderException m"},
        PrintCase{11, "m", "EXCEPTION: eEx_TextWord2007Exception m"},
        PrintCase{12, "m", "EXCEPTION: eEx_NotSupportedSheetException m"},
        PrintCase{13, "m", "EXCEPTION: eEx_StringstreamFailure m"},
        PrintCase{14, "m", "EXCEPTION: EXCEPTION 14 m"},
        PrintCase{15, "Corrupt Document", "EXCEPTION: eEx_Exception Corrupt Document"},
        PrintCase{16, "m", "EXCEPTION: eEx_LogicError m"},
        PrintCase{17, "m", "EXCEPTION: eEx_StepInfoException m"},
        PrintCase{18, "m", "EXCEPTION: eEx_InvalidArgument m"},
        PrintCase{19, "m", "EXCEPTION: eEx_PPT97Exception m"},
        PrintCase{20, nullptr, "EXCEPTION: EXCEPTION 20"},
        PrintCase{77, "x", "EXCEPTION: EXCEPTION 77 x"}));

}  // namespace
