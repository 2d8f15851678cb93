/*
 * Checks conversion of FILETIME counts and W3C date text into std::tm, compared through one
 * formatted string, and the merging and listing of DocumentProperties.
 */
#include <gtest/gtest.h>

#include <string>

#include "Common/DocumentProperties.h"

namespace {

std::string text(const std::tm& t) {
    char b[64];
    // Weekday (%a) and day of year (%j) are printed too, so a conversion must fill tm_wday and
    // tm_yday, not only the calendar fields.
    std::strftime(b, sizeof b, "%Y-%m-%d %H:%M:%S %a %j", &t);
    return b;
}

TEST(DocumentPropertiesTest, FileTimes) {
    const struct {
        std::uint64_t fileTime;
        bool ok;
        const char* expected;
    } cases[] = {
        {0, false, ""},
        {1, true, "1601-01-01 00:00:00 Mon 001"},
        {116444736000000000ull, true, "1970-01-01 00:00:00 Thu 001"},
        {(1614834367ull + 11644473600ull) * 10000000ull, true, "2021-03-04 05:06:07 Thu 063"},
        {(951782400ull + 11644473600ull) * 10000000ull, true, "2000-02-29 00:00:00 Tue 060"},
        {~0ull, false, ""},
    };
    // FILETIME counts 100-nanosecond ticks from 1601-01-01, so 116444736000000000 / 10,000,000 =
    // 11644473600 seconds lands on 1970-01-01; a zero count and the all-ones count are refused.
    for (const auto& c : cases) {
        std::tm t{};
        EXPECT_EQ(c.ok, common::FileTimeToTm(c.fileTime, t)) << c.fileTime;
        if (c.ok) {
            EXPECT_EQ(c.expected, text(t)) << c.fileTime;
        }
    }
}

TEST(DocumentPropertiesTest, W3cDates) {
    const struct {
        const wchar_t* in;
        bool ok, outOfRange;
        const char* expected;
    } cases[] = {
        {L"2021-03-04T05:06:07Z", true, false, "2021-03-04 05:06:07 Thu 063"},
        {L" 2021-03-04T05:06Z\n", true, false, "2021-03-04 05:06:00 Thu 063"},
        {L"2021-03-04T01:30:00-05:00", true, false, "2021-03-04 06:30:00 Thu 063"},
        {L"2021-01-01T00:30:00+01:00", true, false, "2020-12-31 23:30:00 Thu 366"},
        {L"2021-03-04T05:06:07.123456", true, false, "2021-03-04 05:06:07 Thu 063"},
        {L"2021-03", true, false, "2021-03-01 00:00:00 Mon 060"},
        {L"2021-02-29", false, true, ""},
        {L"2021-00-10", false, true, ""},
        {L"2021-03-04T24:01:00Z", false, true, ""},
        {L"2021-3-4", false, false, ""},
        {L"2021-03-04T05", false, false, ""},
        {L"2021-03-04T05:06:07+5", false, false, ""},
        {L"2021-03-04x", false, false, ""},
        {L"", false, false, ""},
        {L"0001-01-01", false, false, ""},
    };
    // Offsets fold into UTC: 01:30-05:00 becomes 06:30, and 00:30+01:00 steps back to 2020-12-31,
    // day 366 of a leap year; impossible dates set the range flag, malformed text fails without
    // it.
    for (const auto& c : cases) {
        std::tm t{};
        // Seeded with the opposite of the expected flag, so each row proves the function writes
        // the flag whichever way it ends.
        bool outOfRange = !c.outOfRange;
        EXPECT_EQ(c.ok, common::W3cDateToTm(c.in, t, &outOfRange)) << c.in;
        EXPECT_EQ(c.outOfRange, outOfRange) << c.in;
        if (c.ok) {
            EXPECT_EQ(c.expected, text(t)) << c.in;
        }
    }
}

TEST(DocumentPropertiesTest, NamedValuesAndMerge) {
    common::DocumentProperties a, b;
    EXPECT_TRUE(a.empty());
    EXPECT_TRUE(a.namedValues().empty());
    a.title = L"T";
    a.subject = L"";  // empty or blank text is no value to show
    a.keywords = L" \t\n";
    a.words = 0;
    b.title = L"other";
    b.company = L"C";
    b.author = L"A";
    // merge fills only what a lacks, so a keeps title T; namedValues skips empty and blank text
    // but lists a zero count, and author is not among the values it lists.
    a.merge(b);
    EXPECT_EQ(L"T", *a.title);
    EXPECT_EQ(L"A", *a.author);
    const std::list<std::pair<std::wstring, std::wstring>> expected = {{L"Title", L"T"}, {L"Company", L"C"}, {L"Words", L"0"}};
    EXPECT_EQ(expected, a.namedValues());
    EXPECT_FALSE(a.empty());
}

}  // namespace
