/*
 * Pins how CEngineOptions turns a source path and a '#'-separated list of KEY=value fields into
 * its public members. Each test constructs an object from the two strings and reads the members
 * back, so no other call is involved. Parameterised suites cover the output folder, exact "Yes"
 * switches, integers read by %i rules, text values kept as given, and the source base name. A
 * value runs from the first '=' to the next '#', and the last field needs no closing '#'.
 */
#include <gtest/gtest.h>

#include <string>

#include "TrDispatcher/EngineOptions.h"

namespace {

// With no options the members keep their constructor defaults: GENERATEWHITESPACE starts on, the
// checked switches start off, and m_setters holds 17 entries.
TEST(EngineOptionsTest, Defaults) {
    CEngineOptions o(L"/docs/a.xls", L"");
    EXPECT_TRUE(o.m_generateWhiteSpace);
    EXPECT_FALSE(o.m_ignoreFontFace);
    EXPECT_FALSE(o.m_spreadsheetHeadings);
    EXPECT_FALSE(o.m_spreadsheetCellOverflow);
    EXPECT_EQ(L"<hn><a name=\"{BLOCKNUM}\"></a>", o.m_headingStart);
    EXPECT_EQ(L"</hn>", o.m_headingEnd);
    EXPECT_EQ(L"&nbsp;", o.m_emptyCell);
    EXPECT_EQ(L"PNG", o.m_imageFormat);
    EXPECT_EQ(L"/tmp/root/", o.m_scratchFolder);
    EXPECT_TRUE(o.m_outputFile.empty());
    EXPECT_TRUE(o.m_outputFolder.empty());
    EXPECT_EQ(17u, o.m_setters.size());
}

struct OutputCase {
    const wchar_t* options;
    const wchar_t* file;
    const wchar_t* folder;
};

class OutputFileTest : public ::testing::TestWithParam<OutputCase> {};

TEST_P(OutputFileTest, DerivesFolder) {
    const OutputCase& c = GetParam();
    CEngineOptions o(L"a.xls", c.options);
    EXPECT_EQ(c.file, o.m_outputFile);
    EXPECT_EQ(c.folder, o.m_outputFolder);
}

// The folder is the path up to its last separator with backslashes turned to '/', so
// C:\out\page.html gives C:/out/ while the file keeps its form. A bare or empty name gives './',
// and a second OUTPUTFILE overrides the first.
INSTANTIATE_TEST_SUITE_P(
    Paths, OutputFileTest,
    ::testing::Values(
        OutputCase{L"OUTPUTFILE=/data/out/page.html#", L"/data/out/page.html", L"/data/out/"},
        OutputCase{L"OUTPUTFILE=page.html#", L"page.html", L"./"},
        OutputCase{L"OUTPUTFILE=C:\\out\\page.html#", L"C:\\out\\page.html", L"C:/out/"},
        OutputCase{L"OUTPUTFILE=/a.html#OUTPUTFILE=/b/c.html#", L"/b/c.html", L"/b/"},
        OutputCase{L"OUTPUTFILE=/x/a=b.html#", L"/x/a=b.html", L"/x/"},
        OutputCase{L"OUTPUTFILE=#", L"", L"./"}));

struct SwitchCase {
    const wchar_t* options;
    // Pointer to the bool under test, read through o.*member so one TEST_P covers every switch.
    bool CEngineOptions::*member;
    bool expected;
};

class SwitchTest : public ::testing::TestWithParam<SwitchCase> {};

TEST_P(SwitchTest, ParsesYesExactly) {
    const SwitchCase& c = GetParam();
    CEngineOptions o(L"a.xls", c.options);
    // Streaming the option string's length on failure separates rows that differ only by a blank.
    EXPECT_EQ(c.expected, o.*(c.member)) << std::wstring(c.options).size();
}

// Only the exact text 'Yes' turns a switch on: 'yes', 'YES', '1', 'true' and the untrimmed 'Yes '
// leave it off, and an empty value turns GENERATEWHITESPACE off despite its default.
INSTANTIATE_TEST_SUITE_P(
    Values, SwitchTest,
    ::testing::Values(
        SwitchCase{L"OUTPUTFILE=a.html#IGNOREFONTFACE=Yes#", &CEngineOptions::m_ignoreFontFace, true},
        SwitchCase{L"OUTPUTFILE=a.html#IGNOREFONTFACE=yes#", &CEngineOptions::m_ignoreFontFace, false},
        SwitchCase{L"OUTPUTFILE=a.html#IGNOREFONTFACE=YES#", &CEngineOptions::m_ignoreFontFace, false},
        SwitchCase{L"OUTPUTFILE=a.html#IGNOREFONTFACE=1#", &CEngineOptions::m_ignoreFontFace, false},
        SwitchCase{L"OUTPUTFILE=a.html#IGNOREFONTFACE=true#", &CEngineOptions::m_ignoreFontFace, false},
        SwitchCase{L"IGNOREFONTFACE=Yes ", &CEngineOptions::m_ignoreFontFace, false},
        SwitchCase{L"GENERATEWHITESPACE=#", &CEngineOptions::m_generateWhiteSpace, false},
        SwitchCase{L"IGNOREFONTSIZE=Yes", &CEngineOptions::m_ignoreFontSize, true},
        SwitchCase{L"IGNOREFONTCOLOR=Yes", &CEngineOptions::m_ignoreFontColor, true},
        SwitchCase{L"IGNOREPAGEWIDTH=Yes", &CEngineOptions::m_ignorePageWidth, true},
        SwitchCase{L"IGNOREPAGEMARGINS=Yes", &CEngineOptions::m_ignorePageMargins, true},
        SwitchCase{L"SPREADSHEETCELLOVERFLOW=Yes", &CEngineOptions::m_spreadsheetCellOverflow, true},
        // Keys are case-sensitive and untrimmed.
        SwitchCase{L"spreadsheetheadings=Yes", &CEngineOptions::m_spreadsheetHeadings, false},
        SwitchCase{L" SPREADSHEETHEADINGS=Yes", &CEngineOptions::m_spreadsheetHeadings, false},
        // An empty field ends the list.
        SwitchCase{L"OUTPUTFILE=a.html##SPREADSHEETHEADINGS=Yes#", &CEngineOptions::m_spreadsheetHeadings, false},
        SwitchCase{L"#SPREADSHEETHEADINGS=Yes#", &CEngineOptions::m_spreadsheetHeadings, false},
        // Tokens without "=" are skipped, the rest still counts.
        SwitchCase{L"junk#SPREADSHEETHEADINGS=Yes#", &CEngineOptions::m_spreadsheetHeadings, true},
        // The later of two values wins.
        SwitchCase{L"SPREADSHEETHEADINGS=Yes#SPREADSHEETHEADINGS=No#", &CEngineOptions::m_spreadsheetHeadings, false}));

struct IntegerCase {
    const wchar_t* value;
    int expected;
};

class IntegerTest : public ::testing::TestWithParam<IntegerCase> {};

TEST_P(IntegerTest, ReadsLikePercentI) {
    const IntegerCase& c = GetParam();
    // Both keys get the same text, and STYLESHEET ends the string without '#', so each row also
    // checks that an unterminated last field is read.
    CEngineOptions o(L"a.doc", (std::wstring(L"SPLITHEADING=") + c.value + L"#STYLESHEET=" + c.value).c_str());
    EXPECT_EQ(c.expected, o.m_splitHeading);
    EXPECT_EQ(c.expected, o.m_styleSheet);
}

// As with %i, '0x10' is hex 16, '010' is octal 8 and '-3' keeps its sign. 'abc' and '' give 0, and
// '7abc' stops at the first non-digit.
INSTANTIATE_TEST_SUITE_P(Values, IntegerTest,
                         ::testing::Values(IntegerCase{L"12", 12}, IntegerCase{L"0x10", 16},
                                           IntegerCase{L"010", 8}, IntegerCase{L"-3", -3},
                                           IntegerCase{L"abc", 0}, IntegerCase{L"", 0},
                                           IntegerCase{L"7abc", 7}));

TEST(EngineOptionsTest, TextValuesStoredAsGiven) {
    // The '=' inside the URL stays part of the value, the blanks of ' t ' survive, and the literal
    // keys H[1..6]START and H[1..6]END set the heading strings.
    CEngineOptions o(L"a.doc",
                     L"BASEURL=http://h/x?a=b#TEMPLATE= t #H[1..6]START=<h>#H[1..6]END=</h>#"
                     L"EMPTYCELL=-#IMAGEFORMAT=JPG#OUTPUTFOLDER=/ignored/#IMAGEPATH=/x#");
    EXPECT_EQ(L"http://h/x?a=b", o.m_baseUrl);
    EXPECT_EQ(L" t ", o.m_template);
    EXPECT_EQ(L"<h>", o.m_headingStart);
    EXPECT_EQ(L"</h>", o.m_headingEnd);
    EXPECT_EQ(L"-", o.m_emptyCell);
    EXPECT_EQ(L"JPG", o.m_imageFormat);
    EXPECT_TRUE(o.m_outputFolder.empty());  // OUTPUTFOLDER is not a settable key
}

struct SourceCase {
    const wchar_t* path;
    const wchar_t* srcPath;
    const wchar_t* baseName;
};

class SourcePathTest : public ::testing::TestWithParam<SourceCase> {};

TEST_P(SourcePathTest, BaseName) {
    const SourceCase& c = GetParam();
    CEngineOptions o(c.path, L"");
    EXPECT_EQ(c.srcPath, o.m_srcPath);
    EXPECT_EQ(c.baseName, o.m_srcBaseName);
}

// Backslashes become '/' in m_srcPath, and the base name runs from after the last '/' to the last
// '.'. So 'My.Report.xlsx' gives 'My.Report', the dot in '/a.b/' is ignored, 'plain' is kept whole
// and '.hidden' leaves nothing.
INSTANTIATE_TEST_SUITE_P(
    Paths, SourcePathTest,
    ::testing::Values(SourceCase{L"/docs/My.Report.xlsx", L"/docs/My.Report.xlsx", L"My.Report"},
                      SourceCase{L"C:\\docs\\a.doc", L"C:/docs/a.doc", L"a"},
                      SourceCase{L"plain", L"plain", L"plain"},
                      SourceCase{L"/a.b/file", L"/a.b/file", L"file"},
                      SourceCase{L"/x/.hidden", L"/x/.hidden", L""}));

}  // namespace
