/*
 * Checks that ParseDouble, for narrow and wide text, reads a leading number with the point as
 * decimal separator whatever the C locale says, reporting where it stopped, and that
 * ParseWholeDouble accepts only text that is wholly a number. The same reading is checked in the
 * Excel cell, number-format and chart readers under a comma-decimal locale, and StrtodC is
 * compared with strtod on fixed and random decimals.
 */
#include "Common/NumberParse.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "Common/chart/Chart.h"
#include "Common/xml/DOM.h"
#include "Reader/Excel/97_2003/ChartObject.h"
#include "Reader/Excel/common/NumberFormat.h"
#include "support/Locale.h"

namespace {

struct Case {
    const char* text;
    bool ok;
    double value;
    std::size_t used;  // characters read
};

// A comma ends the number ("1,5" reads 1 from one character), a trailing point is consumed,
// hexadecimal is read, and overflow still succeeds as HUGE_VAL; failing rows expect value 0 and no
// characters read.
const Case kCases[] = {
    {"1.5", true, 1.5, 3},       {" -2.25e1x", true, -22.5, 8}, {"+.5", true, 0.5, 3},
    {"1,5", true, 1, 1},         {"12.", true, 12, 3},          {"0x10", true, 16, 4},
    {"abc", false, 0, 0},        {"", false, 0, 0},             {"-", false, 0, 0},
    {"1e999", true, HUGE_VAL, 5},
};

void expectCases() {
    for (const Case& c : kCases) {
        // Started at -1 so a failing parse is seen to store 0 rather than leave the value alone.
        double v = -1;
        const char* end = nullptr;
        EXPECT_EQ(c.ok, common::ParseDouble(c.text, v, &end)) << c.text;
        EXPECT_EQ(c.value, v) << c.text;
        EXPECT_EQ(c.used, static_cast<std::size_t>(end - c.text)) << c.text;

        const std::string narrow(c.text);
        // Widening byte by byte is exact because every case text is ASCII.
        const std::wstring wide(narrow.begin(), narrow.end());
        const wchar_t* wend = nullptr;
        double w = -1;
        EXPECT_EQ(c.ok, common::ParseDouble(wide.c_str(), w, &wend)) << c.text;
        EXPECT_EQ(c.value, w) << c.text;
        EXPECT_EQ(c.used, static_cast<std::size_t>(wend - wide.c_str())) << c.text;
    }
    double v = -1;
    EXPECT_FALSE(common::ParseDouble(static_cast<const char*>(nullptr), v));
    EXPECT_EQ(0, v);
    EXPECT_TRUE(common::ParseWholeDouble("0.25", v));
    EXPECT_EQ(0.25, v);
    EXPECT_FALSE(common::ParseWholeDouble("0.25x", v));
    EXPECT_FALSE(common::ParseWholeDouble("", v));
}

TEST(NumberParseTest, PointIsTheDecimalSeparator) { expectCases(); }

TEST(NumberParseTest, HostLocaleWithDecimalCommaChangesNothing) {
    testsupport::CommaDecimalLocale comma;
    TESSARO_REQUIRE_COMMA_LOCALE(comma);
    // The fault the helper avoids: the C library reads the host's way here.
    EXPECT_EQ(1.0, std::strtod("1.5", nullptr)) << comma.name();
    expectCases();
}

// Every reader that takes numbers from text reads them the documents' way.
TEST(NumberParseTest, ReadersUnderADecimalCommaLocale) {
    testsupport::CommaDecimalLocale comma;
    TESSARO_REQUIRE_COMMA_LOCALE(comma);

    EXPECT_EQ(1.5, reader::excel97_2003::CellNumber(L"1.5"));
    // Parentheses mark a negative and the comma groups thousands, giving -1234.5.
    EXPECT_EQ(-1234.5, reader::excel97_2003::CellNumber(L"(1,234.5)"));

    reader::excel_common::NumberLocale english = reader::excel_common::NumberLocale::english();
    reader::excel_common::NumberLocale::setCurrent(&english);
    // With the condition read as 1 the value would take the first section.
    EXPECT_EQ(L"small", reader::excel_common::DynamicResolver(L"[>1.5]\"big\";\"small\"").Resolve(1.2));
    // Reset so later code does not keep a pointer to this local object.
    reader::excel_common::NumberLocale::setCurrent(nullptr);

    const std::string chart =
        "<c:chartSpace xmlns:c='c'><c:chart><c:plotArea><c:barChart><c:ser><c:val><c:numRef><c:numCache>"
        "<c:pt><c:v>3.5</c:v></c:pt><c:pt><c:v>0.25</c:v></c:pt></c:numCache></c:numRef></c:val></c:ser>"
        "</c:barChart></c:plotArea></c:chart></c:chartSpace>";
    expatc::DOMDocument doc;
    ASSERT_EQ(0, doc.parseXML(chart.data(), static_cast<int>(chart.size()), nullptr));
    std::shared_ptr<CHART_INFO> info = CChart2007::FromXML(&doc);
    ASSERT_TRUE(info);
    ASSERT_EQ(1u, info->series.size());
    EXPECT_EQ((std::vector<float>{3.5f, 0.25f}), info->series[0].values);
}

}  // namespace

namespace {

// Decimals as workbooks hold them, read the fast way, give what the C
// library's reading gives, to the last bit and the last character read.
TEST(NumberParseTest, PlainDecimalsReadAsTheCLibraryReadsThem) {
    // A fixed seed makes the 2000 generated texts the same on every run.
    std::srand(17);
    const char* const formats[] = {"%.17g", "%.15g", "%.2f", "%g", "%.3e"};
    // Edge texts: exponents without digits, which must stop before the e, negative zero, a comma,
    // the largest and a subnormal value, overflow and underflow, hexadecimal, and more digits than
    // a double holds.
    const char* const fixed[] = {"0", "-0", ".5", "-.25", "1e", "1e+", "2.5e-3x", "12,5", "007", "1.7976931348623157e308",
                                 "4.9e-324", "1e400", "-1e-400", "0x1p3", "123456789012345678901234567890"};
    std::vector<std::string> texts(std::begin(fixed), std::end(fixed));
    char buffer[64];
    for (int i = 0; i < 2000; ++i) {
        // The power of ten runs from -20 to 19 and dividing by 7 gives long digit strings; the
        // five formats are used in turn.
        const double v = (std::rand() - RAND_MAX / 2) * std::pow(10.0, std::rand() % 40 - 20) / 7.0;
        std::snprintf(buffer, sizeof buffer, formats[i % 5], v);
        texts.push_back(buffer);
    }
    for (const std::string& text : texts) {
        char* libraryEnd = nullptr;
        const double library = std::strtod(text.c_str(), &libraryEnd);
        char* end = nullptr;
        const double ours = common::StrtodC(text.c_str(), &end);
        EXPECT_EQ(libraryEnd - text.c_str(), end - text.c_str()) << text;
        EXPECT_TRUE(ours == library || (std::isnan(ours) && std::isnan(library))) << text;
        // -0 equals 0 under ==, so the sign is compared separately.
        EXPECT_EQ(std::signbit(library), std::signbit(ours)) << text;
    }
}

}  // namespace
