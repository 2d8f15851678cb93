#include <gtest/gtest.h>

#include "Common/ExceptionContainer.h"
#include "TrDispatcher/OfficeConverter.h"
#include "support/Recorder.h"
#include "support/TempDir.h"

namespace {

using testsupport::Recorder;

struct KindCase {
    int kind;
    const char* message;
    int status;
    const wchar_t* text;  // null: no callback at all
};

class PendingErrorTest : public ::testing::TestWithParam<KindCase> {};

TEST_P(PendingErrorTest, StatusAndErrorText) {
    const KindCase& c = GetParam();
    Recorder rec;
    TSRO_EXPORT exp = rec.record();
    Tessaro::OfficeConverter converter(&exp);
    g_my_ex = CExceptionContainer(static_cast<eExceptionType>(c.kind), c.message);
    EXPECT_EQ(c.status, converter.finish());
    if (c.text == nullptr) {
        EXPECT_TRUE(rec.messages.empty());
    } else {
        ASSERT_EQ(1u, rec.messages.size());
        EXPECT_EQ(MESSAGE_ERROR, rec.messages[0].first);
        EXPECT_EQ(c.text, rec.messages[0].second);
    }
    common::clearError();
}

INSTANTIATE_TEST_SUITE_P(
    AllKinds, PendingErrorTest,
    ::testing::Values(
        KindCase{0, nullptr, 0, nullptr},
        KindCase{1, "m", -1, L"Unknown error."},
        KindCase{2, "m", -1, L"Unknown error."},
        KindCase{3, "m", -1, L"Unknown error."},
        KindCase{4, "Corrupted file. Font ID is wrong.", -1, L"Corrupted file. Font ID is wrong."},
        KindCase{4, nullptr, -1, L""},
        KindCase{5, "Word document could not be opened", -1, L"Unknown error."},
        KindCase{6, "m", -1, L"Unknown error."},
        KindCase{7, "Encrypted Spreadsheet", -2, L"Encrypted Spreadsheet"},
        KindCase{8, "m", -1, L"Unknown error."},
        KindCase{9, "Invalid Date Found", -3, L"Invalid Date Found"},
        KindCase{10, "m", -1, L"Unknown error."},
        KindCase{11, "m", -1, L"Unknown error."},
        KindCase{12, "m", -1, L"Unknown error."},
        KindCase{13, "m", -1, L"Unknown error."},
        KindCase{14, "m", -1, L"Unknown error."},
        KindCase{15, "Corrupt Document", -1, L"Corrupt Document"},
        KindCase{16, "x", -1, L"Error processing document (internal error is \"x\")"},
        KindCase{16, nullptr, -1, L"Error processing document (internal error is \"\")"},
        KindCase{17, "m", -1, L"Unknown error."},
        KindCase{18, "Not supported source file type.", -1, L"Unknown error."},
        KindCase{19, "File can not be opened.", -1, L"Unknown error."},
        KindCase{42, "m", -1, L"Unknown error."}));

struct ArgCase {
    const char* file;
    const char* options;
};

class BadArgumentTest : public ::testing::TestWithParam<ArgCase> {};

TEST_P(BadArgumentTest, FailsWithoutCrash) {
    Recorder rec;
    TSRO_EXPORT exp = rec.record();
    Tessaro::OfficeConverter converter(&exp);
    ::testing::internal::CaptureStdout();
    const int status = converter.convertFile(GetParam().file, GetParam().options);
    const std::string log = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(-1, status);
    EXPECT_NE(std::string::npos, log.find("[error]"));
    ASSERT_EQ(1u, rec.messages.size());
    EXPECT_EQ(MESSAGE_ERROR, rec.messages[0].first);
    common::clearError();
}

INSTANTIATE_TEST_SUITE_P(Nulls, BadArgumentTest,
                         ::testing::Values(ArgCase{nullptr, "out.html"}, ArgCase{"a.xls", nullptr},
                                           ArgCase{nullptr, nullptr}, ArgCase{"", "out.html"}));

TEST(ConverterTest, NoExtensionDoesNothingAndSucceeds) {
    testsupport::TempDir dir;
    Recorder rec;
    TSRO_EXPORT exp = rec.record(52);
    Tessaro::OfficeConverter converter(&exp);
    const std::string out = dir.file("out/x.html");
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(0, converter.convertFile("/no/such/README", out.c_str()));
    const std::string log = ::testing::internal::GetCapturedStdout();
    EXPECT_TRUE(rec.messages.empty());
    EXPECT_NE(std::string::npos, log.find("TSROV_ExportFromFile - END"));
    EXPECT_NE(std::string::npos, log.find("Conversion summary: 0 warnings"));
}

TEST(ConverterTest, LogsArgumentsAndUnsupportedType) {
    testsupport::TempDir dir;
    const std::string src = dir.write("notes.txt", "hello");
    Recorder rec;
    TSRO_EXPORT exp = rec.record();
    Tessaro::OfficeConverter converter(&exp);
    ::testing::internal::CaptureStdout();
    const int status = converter.convertFile(src.c_str(), (dir.file("x.html") + "#SPREADSHEETHEADINGS=Yes").c_str());
    const std::string log = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(-1, status);
    EXPECT_NE(std::string::npos, log.find("(Tessaro::OfficeConverter::convertFile) TSROV_ExportFromFile - BEGIN"));
    EXPECT_NE(std::string::npos, log.find("[LO] szFilename=" + src));
    EXPECT_NE(std::string::npos, log.find("[LO] szOptions=" + dir.file("x.html") + "#SPREADSHEETHEADINGS=Yes"));
    EXPECT_NE(std::string::npos, log.find("EXCEPTION: eEx_InvalidArgument Not supported source file type."));
    EXPECT_EQ(std::string::npos, log.find("TSROV_ExportFromFile - END"));
    ASSERT_EQ(1u, rec.messages.size());
    EXPECT_EQ(L"Unknown error.", rec.messages[0].second);
}

TEST(ConverterTest, NullRecordLogsThroughDefaultCallback) {
    Tessaro::OfficeConverter converter(nullptr);
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(-1, converter.convertFile("/nowhere/a.txt", "/tmp/x.html"));
    const std::string log = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos, log.find("(Tessaro::TSROExportCallback) MESSAGE_ERROR: Unknown error."));
    common::clearError();
}

TEST(ConverterTest, DefaultCallbackLabels) {
    struct Case {
        TSRO_ULONG code;
        const wchar_t* text;
        const char* line;
    };
    const Case cases[] = {
        {MESSAGE_NEWDOCUMENT, L"/out/a.html", "(Tessaro::TSROExportCallback) MESSAGE_NEWDOCUMENT: /out/a.html\n"},
        {MESSAGE_LOADING, L"", "(Tessaro::TSROExportCallback) MESSAGE_LOADING: ( empty )\n"},
        {MESSAGE_END, nullptr, "(Tessaro::TSROExportCallback) MESSAGE_END: ( empty )\n"},
        {9, L"x", "(Tessaro::TSROExportCallback) MESSAGE_unknown: x\n"},
    };
    for (const Case& c : cases) {
        ::testing::internal::CaptureStdout();
        EXPECT_EQ(1, Tessaro::TSROExportCallback(c.code, c.text, nullptr));
        EXPECT_EQ(c.line, ::testing::internal::GetCapturedStdout());
    }
}

}  // namespace
