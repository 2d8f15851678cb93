/*
 * Checks the C export interface from outside: the header, the size of TSRO_EXPORT, how
 * TSROV_ExportFromFile and TSROV_ExportFromFile2 fail, and which symbols the shared library
 * exports. Failing calls are watched two ways: the stdout text captured by gtest, and the messages
 * a testsupport::Recorder collects through the record it hands out.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

#include "support/Recorder.h"
#include "support/TempDir.h"
#include "tessaro/tessaro.h"

extern "C" int tessaro_header_is_c(void);

namespace {

TEST(ExportApiTest, HeaderCompilesAsC) { EXPECT_EQ(1, tessaro_header_is_c()); }

TEST(ExportApiTest, RecordHoldsNaturalTypes) {
    // The record is four pointers plus an unsigned long and a long with no padding, which on a
    // 32-bit platform makes 24 bytes.
    EXPECT_EQ(4 * sizeof(void*) + sizeof(unsigned long) + sizeof(long), sizeof(TSRO_EXPORT));
    if (sizeof(void*) == 4 && sizeof(long) == 4) {
        EXPECT_EQ(24u, sizeof(TSRO_EXPORT));
    }
}

TEST(ExportApiTest, ObsoleteEntryPoint) {
    ::testing::internal::CaptureStdout();
    // The old entry point fails with an all-ones status and prints its complaint to stdout.
    EXPECT_EQ(0xFFFFFFFFul, TSROV_ExportFromFile("a.doc", nullptr));
    EXPECT_EQ("[error] (TSROV_ExportFromFile) Obsolete interface!\n",
              ::testing::internal::GetCapturedStdout());
}

TEST(ExportApiTest, NullArgumentsFail) {
    testsupport::Recorder rec;
    TSRO_EXPORT exp = rec.record();
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(TSRO_STATUS_FAILED, TSROV_ExportFromFile2(nullptr, "x.html", &exp));
    EXPECT_EQ(TSRO_STATUS_FAILED, TSROV_ExportFromFile2("a.xls", nullptr, &exp));
    EXPECT_EQ(TSRO_STATUS_FAILED, TSROV_ExportFromFile2(nullptr, nullptr, nullptr));
    ::testing::internal::GetCapturedStdout();
    // There are three failing calls but only two messages, because the last call passes no export
    // record and so nothing can report to the recorder.
    EXPECT_EQ(2u, rec.messages.size());
}

TEST(ExportApiTest, UnsupportedFile) {
    testsupport::TempDir dir;
    const std::string src = dir.write("notes.txt", "text");
    testsupport::Recorder rec;
    TSRO_EXPORT exp = rec.record();
    ::testing::internal::CaptureStdout();
    // A .txt source is refused with a single MESSAGE_ERROR carrying a generic text.
    EXPECT_EQ(TSRO_STATUS_FAILED, TSROV_ExportFromFile2(src.c_str(), dir.file("x.html").c_str(), &exp));
    ::testing::internal::GetCapturedStdout();
    ASSERT_EQ(1u, rec.messages.size());
    EXPECT_EQ(MESSAGE_ERROR, rec.messages[0].first);
    EXPECT_EQ(L"Unknown error.", rec.messages[0].second);
}

// Only the entry points and the named exports leave the library.
TEST(ExportApiTest, ExportsOnlyThePublicSymbols) {
    // nm lists the library's defined dynamic symbols, and -C demangles them so C++ names read as
    // full signatures.
    FILE* p = popen("nm -D --defined-only -C '" TESSARO_LIBRARY "' 2>/dev/null", "r");
    ASSERT_NE(nullptr, p);
    const std::set<std::string> plain = {
        "TSROV_ExportFromFile", "TSROV_ExportFromFile2", "g_my_ex", "BASEURL", "OUTPUTFOLDER",
        "TEMPLATE", "SPLITHEADING", "GENERATEWHITESPACE", "IGNOREFONTFACE", "IGNOREFONTSIZE",
        "IGNOREFONTCOLOR", "IGNOREPAGEWIDTH", "IGNOREPAGEMARGINS", "STYLESHEET", "H1_6_START",
        "H1_6_END", "EMPTYCELL", "IMAGEFORMAT", "IMAGEPATH", "IMAGEURL", "OUTPUTFILE",
        "SPREADSHEETHEADINGS", "SPREADSHEETCELLOVERFLOW", "CViewerLogger::setFIFO(int)",
        "CViewerLogger::setTextOutput(int)",
        "Tessaro::TSROExportCallback(unsigned long, wchar_t const*, void*)"};
    // The chart library's settings: it looks them up in the process.
    const char* const prefixes[] = {"Tessaro::OfficeConverter::", "CExceptionContainer::", "GDC_", "GDCPIE_"};
    std::set<std::string> seen;
    char line[4096];
    while (std::fgets(line, sizeof line, p) != nullptr) {
        // Stripping the trailing newline and blanks lets the name compare exactly with the set
        // entries.
        std::string s(line);
        while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
        const std::string::size_type sp = s.rfind(' ', s.find('('));
        // "address type name": the name starts after the second blank
        const std::string name = s.substr(s.find(' ', s.find(' ') + 1) + 1);
        (void)sp;
        // A name passes if it is listed or starts with one of the prefixes; rfind(prefix, 0) == 0
        // is a starts-with test.
        bool ok = plain.count(name) != 0;
        for (const char* prefix : prefixes) ok = ok || name.rfind(prefix, 0) == 0;
        EXPECT_TRUE(ok) << "unexpected export: " << name;
        seen.insert(name);
    }
    pclose(p);
    // Beyond rejecting extras, the test requires the entry points, g_my_ex and both logger setters
    // to be present.
    EXPECT_TRUE(seen.count("TSROV_ExportFromFile2"));
    EXPECT_TRUE(seen.count("TSROV_ExportFromFile"));
    EXPECT_TRUE(seen.count("g_my_ex"));
    EXPECT_TRUE(seen.count("CViewerLogger::setFIFO(int)"));
    EXPECT_TRUE(seen.count("CViewerLogger::setTextOutput(int)"));
}

}  // namespace
