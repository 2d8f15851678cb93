/*
 * Checks that number format codes turn a double into exactly the text a spreadsheet cell shows,
 * mostly through tables of code, value and expected text run through DynamicResolver,
 * GeneralFmtResolver and the built-in formats. Every test uses the NumberFormatTest fixture, which
 * makes an English NumberLocale current before the test and clears it after, so separators, month
 * names and date order never come from the environment. Other tests cover section colours, fill
 * positions, prefix and suffix framing, the 1904 date system, serial-to-date conversion and
 * malformed codes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Reader/Excel/common/NumberFormat.h"

namespace {

using namespace reader::excel_common;

// Every test runs under the English locale, whatever the environment says.
class NumberFormatTest : public ::testing::Test {
protected:
    // The locale lives in a member because setCurrent is handed its address, which must stay valid
    // for the whole test body.
    void SetUp() override {
        english = NumberLocale::english();
        NumberLocale::setCurrent(&english);
    }
    // Clearing after each test keeps a locale from outliving its test;
    // LocaleDecidesSeparatorsAndNames installs locals of its own body, which end with it.
    void TearDown() override { NumberLocale::setCurrent(nullptr); }
    NumberLocale english;
};

// One row; the comparison is exact, so padding spaces left by _ and ? count.
struct CodeCase {
    const wchar_t* code;
    double value;
    const wchar_t* expected;
};

class CodeTest : public NumberFormatTest, public ::testing::WithParamInterface<CodeCase> {};

TEST_P(CodeTest, ShowsWhatTheApplicationShows) {
    const CodeCase& c = GetParam();
    DynamicResolver r(c.code);
    EXPECT_EQ(std::wstring(c.expected), r.Resolve(c.value)) << "code " << ::testing::PrintToString(std::wstring(c.code))
                                                            << " value " << c.value;
}

// Dates use the 1900 system: serial 39448 is 2008-01-01, serial 60 shows 1900-02-29, a day the
// calendar lacks, so 61 is 1900-03-01, and a negative serial shows nothing. 2.675 and 1.005 are
// expected to round up although their doubles lie just below the half. Each trailing comma divides
// by a thousand, so 1234567 under "0.0,," shows 1.2. With four sections a zero takes the third,
// "0;;" shows -7 as nothing because the second section is empty, and under "[>=100]0;0.0" both 5
// and -5 fall to the second section, which shows -5 with its minus.
INSTANTIATE_TEST_SUITE_P(
    Codes, CodeTest,
    ::testing::Values(
        // Dates and times.
        CodeCase{L"yyyy-mm-dd", 39448, L"2008-01-01"},
        CodeCase{L"d/m/yyyy h:mm", 39448.5, L"1/1/2008 12:00"},
        CodeCase{L"mmm d, yyyy", 39448, L"Jan 1, 2008"},
        CodeCase{L"dddd, mmmm dd, yyyy", 39448, L"Tuesday, January 01, 2008"},
        CodeCase{L"[$-409]dddd\\,\\ mmmm\\ dd\\,\\ yyyy", 39448, L"Tuesday, January 01, 2008"},
        CodeCase{L"mmmmm", 39448, L"J"},
        CodeCase{L"ddd", 39449, L"Wed"},
        CodeCase{L"[h]:mm:ss", 1.5, L"36:00:00"},
        CodeCase{L"[mm]:ss", 0.5, L"720:00"},
        CodeCase{L"hh:mm AM/PM", 0.75, L"06:00 PM"},
        CodeCase{L"h:mm AM/PM", 0.0, L"12:00 AM"},
        CodeCase{L"h:mm a/p", 0.5, L"12:00 p"},
        CodeCase{L"h:mm:ss", 0.9999999, L"0:00:00"},
        CodeCase{L"mm:ss.0", 1.0627 / 86400, L"00:01.1"},
        CodeCase{L"yyyy-mm-dd", 1, L"1900-01-01"},
        CodeCase{L"yyyy-mm-dd", 60, L"1900-02-29"},
        CodeCase{L"yyyy-mm-dd", 61, L"1900-03-01"},
        CodeCase{L"yyyy-mm-dd", -1, L""},
        CodeCase{L"yy", 39448, L"08"},
        CodeCase{L"d-mmm-yy", 39448, L"1-Jan-08"},
        // Numbers.
        CodeCase{L"0.0%", 0.256, L"25.6%"},
        CodeCase{L"0%", 2, L"200%"},
        CodeCase{L"0.00E+00", 12345, L"1.23E+04"},
        CodeCase{L"0.00E+00", 0.000123, L"1.23E-04"},
        CodeCase{L"0.00E-00", 12345, L"1.23E04"},
        CodeCase{L"##0.0E+0", 12345, L"12.3E+3"},
        CodeCase{L"# ?/?", 1.5, L"1 1/2"},
        CodeCase{L"# ?/?", 0.75, L" 3/4"},
        CodeCase{L"# ?/?", 2, L"2    "},
        CodeCase{L"# ?\?/?\?", 3.14159, L"3 14/99"},
        CodeCase{L"?/8", 0.25, L"2/8"},
        CodeCase{L"#,##0.00_);[Red](#,##0.00)", -1234.5, L"(1,234.50)"},
        CodeCase{L"#,##0.00_);[Red](#,##0.00)", 1234.5, L"1,234.50 "},
        CodeCase{L"\"$\"#,##0", 1234567, L"$1,234,567"},
        CodeCase{L"[$\u20ac-407]#,##0.00", 5, L"\u20ac5.00"},
        CodeCase{L"$#,##0", -5, L"-$5"},
        CodeCase{L"0.000", 2.5, L"2.500"},
        CodeCase{L"0.00", 1234.5, L"1234.50"},
        CodeCase{L"#,##0.00", 1234.5, L"1,234.50"},
        CodeCase{L"#,##0", 999.5, L"1,000"},
        CodeCase{L"0.0", 2.26, L"2.3"},
        CodeCase{L"0.00", 2.675, L"2.68"},
        CodeCase{L"0.00", 1.005, L"1.01"},
        CodeCase{L"#,##0.00 \"kg\"", 1234.5, L"1,234.50 kg"},
        CodeCase{L"0000", 42, L"0042"},
        CodeCase{L"#", 0, L""},
        CodeCase{L"0.##", 1, L"1."},
        CodeCase{L"0.##", 1.5, L"1.5"},
        CodeCase{L"0.0?", 1.5, L"1.5 "},
        CodeCase{L"000-00-0000", 123456789, L"123-45-6789"},
        CodeCase{L"#,##0,", 1234567, L"1,235"},
        CodeCase{L"0.0,,", 1234567, L"1.2"},
        CodeCase{L"@", 5, L"5"},
        CodeCase{L"General", 5, L"5"},
        CodeCase{L"General", 2.5, L"2.5"},
        CodeCase{L"", 2.5, L"2.5"},
        CodeCase{L"\"Total: \"General", -3, L"Total: -3"},
        // Sections and conditions.
        CodeCase{L"0;(0)", -5, L"(5)"},
        CodeCase{L"0;-0;\"zero\";@", 0, L"zero"},
        CodeCase{L"0;-0;\"zero\";@", -7, L"-7"},
        CodeCase{L"0;;", -7, L""},
        CodeCase{L"[>=100]0;0.0", 150, L"150"},
        CodeCase{L"[>=100]0;0.0", 5, L"5.0"},
        CodeCase{L"[>=100]0;0.0", -5, L"-5.0"},
        CodeCase{L"[<0]\"neg \"0;[>0]\"pos \"0;\"zero\"", -2, L"neg 2"},
        CodeCase{L"[<0]\"neg \"0;[>0]\"pos \"0;\"zero\"", 2, L"pos 2"},
        CodeCase{L"[<0]\"neg \"0;[>0]\"pos \"0;\"zero\"", 0, L"zero"},
        CodeCase{L"[Blue]0.00;[Red]-0.00", -1.5, L"-1.50"},
        CodeCase{L"\"Yes\";\"Yes\";\"No\"", 0, L"No"},
        CodeCase{L"0.00", -0.001, L"0.00"}));

struct GeneralCase {
    double value;
    const wchar_t* expected;
};

class GeneralTest : public NumberFormatTest, public ::testing::WithParamInterface<GeneralCase> {};

TEST_P(GeneralTest, TenSignificantDigits) {
    GeneralFmtResolver r;
    EXPECT_EQ(std::wstring(GetParam().expected), r.Resolve(GetParam().value));
}

// General keeps at most ten significant digits in plain form, so 1/3 gives 0.3333333333 and
// 0.1+0.2 gives 0.3, the binary error lying past the tenth digit. A whole number of eleven digits
// still shows in full, but twelve digits switch to scientific with six significant digits
// (1.23457E+11), as do 1e15 and -1e-10, while 1e-5 stays 0.00001.
INSTANTIATE_TEST_SUITE_P(Values, GeneralTest,
                         ::testing::Values(GeneralCase{3, L"3"}, GeneralCase{0.5, L"0.5"},
                                           GeneralCase{1234.5678, L"1234.5678"}, GeneralCase{1.0 / 3, L"0.3333333333"},
                                           GeneralCase{0, L"0"}, GeneralCase{-2.5, L"-2.5"},
                                           GeneralCase{0.1 + 0.2, L"0.3"}, GeneralCase{12345678901.0, L"12345678901"},
                                           GeneralCase{123456789012.0, L"1.23457E+11"}, GeneralCase{1e15, L"1E+15"},
                                           GeneralCase{-1e-10, L"-1E-10"}, GeneralCase{1e-5, L"0.00001"},
                                           GeneralCase{2.0 / 3 * 1000, L"666.6666667"}));

TEST_F(NumberFormatTest, BuiltInFormats) {
    struct Case {
        unsigned id;
        double value;
        const wchar_t* expected;
    };
    // Id 5 brackets negatives; ids 6, 7 and 37 leave a trailing space where a negative's closing
    // parenthesis would stand; id 12 leaves a leading space for a zero whole part; id 45 shows
    // only minutes and seconds, so half a day is 00:00; id 46 counts elapsed hours, so 2.25 days
    // is 54:00:00.
    const Case cases[] = {
        {0, 1.0 / 3, L"0.3333333333"}, {1, 2.5, L"3"}, {2, 1234.5, L"1234.50"}, {3, 1234.5, L"1,235"},
        {4, -1234.5, L"-1,234.50"}, {5, -1234, L"($1,234)"}, {7, 1234, L"$1,234.00 "}, {9, 0.5, L"50%"},
        {10, 0.1234, L"12.34%"}, {11, 12345, L"1.23E+04"}, {12, 0.5, L" 1/2"}, {14, 39448, L"1/1/2008"},
        {15, 39448, L"1-Jan-08"}, {16, 39448, L"1-Jan"}, {17, 39448, L"Jan-08"}, {18, 0.5, L"12:00 PM"},
        {19, 0.75, L"6:00:00 PM"}, {20, 0.75, L"18:00"}, {21, 0.75, L"18:00:00"}, {22, 39448.25, L"1/1/2008 6:00"},
        {37, -5, L"(5)"}, {37, 5, L"5 "}, {6, 5, L"$5 "}, {8, -5, L"($5.00)"}, {41, 1234, L" 1,234 "}, {45, 0.5, L"00:00"}, {46, 2.25, L"54:00:00"},
        {48, 12345, L"12.3E+3"}, {49, 7, L"7"}, {14, -1, L""},
    };
    for (const Case& c : cases) {
        // When the table has no entry for the id, code stays empty and both NumberFormat and
        // MakeBuiltInResolver get the id with an empty code.
        std::wstring code;
        for (const BuiltInFormat& f : BuiltInFormats())
            if (f.id == c.id) code = f.code;
        NumberFormat<unsigned> fmt(c.id, code, MakeBuiltInResolver(c.id, code));
        EXPECT_EQ(std::wstring(c.expected), fmt.ValueToString(c.value)) << "id " << c.id;
    }
    // Pinned so a built-in added or dropped shows up here.
    EXPECT_EQ(36u, BuiltInFormats().size());
    EXPECT_EQ(1u, BuiltInFormats()[0].id);  // the order the readers add them in
}

TEST_F(NumberFormatTest, SectionColours) {
    struct Case {
        const wchar_t* code;
        double value;
        unsigned color;
    };
    // ColorFor returns the colour, as 0xRRGGBB, of the section the value picks, else kNoColor.
    // With two sections zero takes the first, so only negatives turn red; [COLOR10] is looked up
    // in the palette while [Color57] lies past its end; a condition may follow the colour; NaN
    // gets no colour.
    const Case cases[] = {
        {L"#,##0_);[Red](#,##0)", -5, 0xFF0000},   {L"#,##0_);[Red](#,##0)", 5, kNoColor},
        {L"#,##0_);[Red](#,##0)", 0, kNoColor},    {L"[Blue]0;[Black]-0;[Green]0", 0, 0x00FF00},
        {L"[Blue]0;[Black]-0;[Green]0", -1, 0x000000}, {L"[Blue]0;[Black]-0;[Green]0", 2, 0x0000FF},
        {L"[COLOR10]0.0", 1, 0x008000},            {L"[Color57]0", 1, kNoColor},  // beyond the palette
        {L"[Red][<100]0;[Blue]0", 50, 0xFF0000},  {L"[Red][<100]0;[Blue]0", 150, 0x0000FF},
        {L"General", -1, kNoColor},                {L"[Red]0", NAN, kNoColor},
    };
    for (const Case& c : cases) {
        DynamicResolver r(c.code);
        EXPECT_EQ(c.color, r.ColorFor(c.value)) << ::testing::PrintToString(std::wstring(c.code)) << " " << c.value;
    }
    // The colour switch shows no text.
    EXPECT_EQ(L"(5)", DynamicResolver(L"#,##0_);[Red](#,##0)").Resolve(-5));
    EXPECT_EQ(kNoColor, GeneralFmtResolver().ColorFor(-1));
}

TEST_F(NumberFormatTest, PrefixAndSuffixFrameTheResolver) {
    // NumberFormat wraps the resolver's text in its prefix and suffix: "<", then "7", then ">".
    NumberFormat<unsigned> fmt(200, L"0", std::unique_ptr<IBiffFmtDataResolver>(new DynamicResolver(L"0")), L"<", L">");
    EXPECT_EQ(L"<7>", fmt.ValueToString(7));
}

// A fill ("* ") is no character of the text: the text says where it goes,
// so the page can put what comes before it at the cell's left edge.
TEST_F(NumberFormatTest, FillsAreMarkedNotWritten) {
    const struct {
        const wchar_t* code;
        double value;
        const wchar_t* text;
        // Index in text where the fill goes, npos when the code has none. In the accounting code
        // _( leaves a space the width of "(", then "$", so the fill sits at 2; zero takes the
        // third section: "-", two ? spaces and the _) space.
        std::size_t fillAt;
    } cases[] = {
        {L"_($* #,##0.00_);_($* (#,##0.00);_($* \"-\"??_);_(@_)", 198, L" $198.00 ", 2},
        {L"_($* #,##0.00_);_($* (#,##0.00);_($* \"-\"??_);_(@_)", -5, L" $(5.00)", 2},
        {L"_($* #,##0.00_);_($* (#,##0.00);_($* \"-\"??_);_(@_)", 0, L" $-   ", 2},
        {L"0.00* ", 1.5, L"1.50", 4},
        {L"#,##0.00", 1.5, L"1.50", std::wstring::npos},
    };
    for (const auto& c : cases) {
        // Starting at 0 makes the no-fill row prove that npos is written, not left untouched.
        std::size_t at = 0;
        EXPECT_EQ(c.text, DynamicResolver(c.code).ResolveFilled(c.value, at)) << c.code;
        EXPECT_EQ(c.fillAt, at) << c.code;
        EXPECT_EQ(c.text, DynamicResolver(c.code).Resolve(c.value)) << c.code;
        // With a one-character prefix, ValueToString shifts the fill index by one, but npos must
        // stay npos rather than wrap round.
        NumberFormat<unsigned> framed(200, c.code, std::unique_ptr<IBiffFmtDataResolver>(new DynamicResolver(c.code)), L"<");
        EXPECT_EQ(std::wstring(L"<") + c.text, framed.ValueToString(c.value, at));
        EXPECT_EQ(c.fillAt == std::wstring::npos ? c.fillAt : c.fillAt + 1, at) << c.code;
    }
}

TEST_F(NumberFormatTest, LocaleDecidesSeparatorsAndNames) {
    // Each locale starts from english and changes a few fields. The code's "," and "." keep
    // meaning grouping and decimal point while the text uses the locale's characters, so 1234.5
    // shows 1.234,50.
    NumberLocale german = NumberLocale::english();
    german.decimalPoint = L',';
    german.thousandsSeparator = L".";
    german.monthsAbbr[0] = L"Jan.";
    german.shortDate = L"dd.mm.yyyy";
    NumberLocale::setCurrent(&german);
    EXPECT_EQ(L"1.234,50", DynamicResolver(L"#,##0.00").Resolve(1234.5));
    EXPECT_EQ(L"0,5", GeneralFmtResolver().Resolve(0.5));
    EXPECT_EQ(L"Jan. 08", DynamicResolver(L"mmm yy").Resolve(39448));
    // DateMDYYResolver follows the locale's shortDate rather than a fixed order.
    EXPECT_EQ(L"01.01.2008", DateMDYYResolver().Resolve(39448));

    NumberLocale indian = NumberLocale::english();
    // Read like the C library's grouping: the first byte is the rightmost group's size and the
    // last repeats, so 1234567 splits as 567, 34, 12.
    indian.grouping = std::string("\3\2");
    NumberLocale::setCurrent(&indian);
    EXPECT_EQ(L"12,34,567", DynamicResolver(L"#,##0").Resolve(1234567));
    NumberLocale none = NumberLocale::english();
    // No grouping means no separators, even though the code asks for them.
    none.grouping.clear();
    NumberLocale::setCurrent(&none);
    EXPECT_EQ(L"1234567", DynamicResolver(L"#,##0").Resolve(1234567));
}

TEST_F(NumberFormatTest, Date1904AndTextSections) {
    DynamicResolver r(L"yyyy-mm-dd");
    r.SetDate1904(true);
    EXPECT_EQ(L"1904-01-01", r.Resolve(0));
    EXPECT_TRUE(r.IsDate());
    EXPECT_FALSE(DynamicResolver(L"0.00").IsDate());
    // ResolveText uses the fourth section with @ replaced by the text; a code with no text section
    // returns the text unchanged.
    EXPECT_EQ(L"[x]", DynamicResolver(L"0;-0;0;\"[\"@\"]\"").ResolveText(L"x"));
    EXPECT_EQ(L"x", DynamicResolver(L"0.00").ResolveText(L"x"));
}

TEST_F(NumberFormatTest, SerialConversion) {
    std::tm t;
    ASSERT_TRUE(SerialToTm(0, false, t));
    EXPECT_EQ(0, t.tm_year);
    EXPECT_EQ(0, t.tm_mday);  // the format's "0th of January 1900"
    // 2958465, in year 9999, is the last serial accepted; one more, or a negative, makes
    // SerialToTm return false.
    ASSERT_TRUE(SerialToTm(2958465, false, t));
    EXPECT_EQ(9999 - 1900, t.tm_year);
    EXPECT_FALSE(SerialToTm(2958466, false, t));
    EXPECT_FALSE(SerialToTm(-0.5, false, t));
    // The fraction gives the hour, 0.75 of 24 being 18; tm_wday counts from Sunday as 0.
    ASSERT_TRUE(SerialToTm(39448.75, false, t));
    EXPECT_EQ(18, t.tm_hour);
    EXPECT_EQ(2, t.tm_wday);  // Tuesday
}

// Unterminated brackets and quotes, placeholders missing their partners, and long runs of commas,
// decimals, y, h and %, against NaN, infinity, the extremes of double and a serial one past the
// last date; only that each call returns is checked.
TEST_F(NumberFormatTest, HostileCodesAndValues) {
    const wchar_t* codes[] = {L"[", L"\"", L"\\", L"_", L"*", L"0;0;0;0;0;0", L"[<", L"?/", L"/0", L"E+", L"0E+",
                              L"[hhhhhhhhhhhhhhhhhhhh]", L"#,,,,,,,,,,,,,,,,,,,,,,", L"0.000000000000000000000000000000000000000",
                              L"# ???????\?/???????\?", L"[=abc]0", L"yyyyyyyyyyyyyyyyyyyyyyyyyy",
                              L"0%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%",
                              L"0.0E+0%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%"};
    const double values[] = {0, -1, 1e308, -1e308, 1e-308, 2958466, 0.5, std::nan(""), HUGE_VAL};
    for (const wchar_t* code : codes) {
        DynamicResolver r(code);
        for (double v : values) r.Resolve(v);  // must not crash, hang or throw
    }
    SUCCEED();
}

}  // namespace
