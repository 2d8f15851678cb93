/*
 * Checks that HTMLConvertor's escaping builds HTML only from characters 32 to 127: markup
 * characters become named entities, tab and line breaks become spacing and <br />, other
 * characters become hexadecimal references, and invalid ones become U+FFFD.
 */
#include <gtest/gtest.h>

#include <string>

#include "Common/HTMLConvertor.h"

namespace {

using common::HTMLConvertor;

struct EscapeCase {
    std::wstring text;
    const wchar_t* expected;
};

class EscapeTest : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(EscapeTest, ToAsciiHtml) {
    const EscapeCase& c = GetParam();
    const std::wstring out =
        HTMLConvertor::commonValidateText(c.text.data(), static_cast<unsigned int>(c.text.size()));
    EXPECT_EQ(c.expected, out);
    // 127 lies inside the allowed range, which is why \x7f passes through unchanged.
    for (wchar_t ch : out) EXPECT_TRUE(ch >= 32 && ch <= 127) << static_cast<long>(ch);
}

// Built with an explicit length so the NUL sits inside the text and is escaped rather than ending
// it.
std::wstring withNul() { return std::wstring(L"a\0b", 3); }
// The pair joins as 0x10000 + ((0xD83D - 0xD800) << 10) + (0xDE00 - 0xDC00) = 0x10000 + 0xF400 +
// 0x200 = 0x1F600.
std::wstring utf16Pair() { return std::wstring{static_cast<wchar_t>(0xD83D), static_cast<wchar_t>(0xDE00)}; }
std::wstring loneHigh() { return std::wstring{static_cast<wchar_t>(0xD83D), L'x'}; }
std::wstring loneLow() { return std::wstring{static_cast<wchar_t>(0xDE00)}; }
std::wstring tooLarge() { return std::wstring{static_cast<wchar_t>(0x110000)}; }

INSTANTIATE_TEST_SUITE_P(
    Texts, EscapeTest,
    ::testing::Values(
        EscapeCase{L"a<b & \"c\"", L"a&lt;b &amp; &quot;c&quot;"},
        EscapeCase{L"\t", L"&nbsp;&nbsp;&nbsp;"},
        EscapeCase{L"\r\n", L"<br /><br />"},
        EscapeCase{L"\v", L"<br />"},
        EscapeCase{L"\u00e9", L"&#xE9;"},
        EscapeCase{L"\u4e2d", L"&#x4E2D;"},
        EscapeCase{L"\x01", L"&#x1;"},
        EscapeCase{withNul(), L"a&#x0;b"},
        EscapeCase{L"it's", L"it's"},
        EscapeCase{L"a  b", L"a  b"},
        EscapeCase{L"\x7f", L"\x7f"},
        EscapeCase{L"</script><script>alert(1)</script>", L"&lt;/script&gt;&lt;script&gt;alert(1)&lt;/script&gt;"},
        EscapeCase{L"\" onload=\"x", L"&quot; onload=&quot;x"},
        EscapeCase{std::wstring(1, static_cast<wchar_t>(0x1F600)), L"&#x1F600;"},
        // Binary formats widen UTF-16 unit by unit: a pair is one code point.
        EscapeCase{utf16Pair(), L"&#x1F600;"},
        EscapeCase{loneHigh(), L"&#xFFFD;x"},
        EscapeCase{loneLow(), L"&#xFFFD;"},
        EscapeCase{tooLarge(), L"&#xFFFD;"}));

TEST(HTMLConvertorTest, EmptyAndNull) {
    EXPECT_EQ(L"&nbsp;", HTMLConvertor::commonValidateText(nullptr, 5));
    // A null pointer and a zero count both yield one &nbsp; rather than empty output.
    EXPECT_EQ(L"&nbsp;", HTMLConvertor::commonValidateText(L"abc", 0));
    EXPECT_EQ(L"&nbsp;", HTMLConvertor::ValidateText(L""));
    EXPECT_EQ(L"&nbsp;", HTMLConvertor::ValidateText(nullptr));
    EXPECT_EQ(L"a&amp;b", HTMLConvertor::ValidateTextWord(L"a&b"));
    // The counted length is honoured: the rest is not read.
    EXPECT_EQ(L"ab", HTMLConvertor::commonValidateText(L"abc", 2));
}

TEST(HTMLSpecialCharactersTest, Table) {
    for (int c = 0; c < 0x3000; ++c) {
        const wchar_t* r = common::HTMLSpecialCharacters::getHTMLString(static_cast<wchar_t>(c));
        // Only these eight characters (tab, LF, VT, CR, quote, ampersand, less-than, greater-than)
        // have table strings below 0x3000, so the hexadecimal references for other characters do
        // not come from this table.
        const bool listed = c == 9 || c == 10 || c == 11 || c == 13 || c == 34 || c == 38 || c == 60 || c == 62;
        EXPECT_EQ(listed, r != nullptr) << c;
    }
}

}  // namespace
