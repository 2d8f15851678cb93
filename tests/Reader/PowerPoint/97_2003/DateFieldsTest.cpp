#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "Reader/Excel/common/NumberFormat.h"
#include "Reader/PowerPoint/97_2003/DateFields.h"

namespace {

using reader::PowerPoint::FormatDateField;
using reader::PowerPoint::FormatPictureDateField;
using reader::PowerPoint::LocalSerial;

// 2026-12-12 21:35:25 (a Saturday) as a serial.
const double kMoment = 46368.0 + (21 * 3600 + 35 * 60 + 25) / 86400.0;

struct EnglishNames {
    EnglishNames() : english(reader::excel_common::NumberLocale::english()) {
        reader::excel_common::NumberLocale::setCurrent(&english);
    }
    ~EnglishNames() { reader::excel_common::NumberLocale::setCurrent(nullptr); }
    reader::excel_common::NumberLocale english;
};

TEST(DateFieldsTest, TheDecksDateTimeFormats) {
    EnglishNames names;
    const wchar_t* const expected[] = {
        L"12/12/26",        L"Saturday, December 12, 2026", L"12 December 2026", L"December 12, 2026",
        L"12-Dec-26",       L"December 26",                 L"Dec-26",           L"12/12/26 21:35",
        L"12/12/26 9:35 PM", L"21:35",                      L"21:35:25",         L"9:35 PM",
        L"9:35:25 PM"};
    for (unsigned i = 0; i < sizeof expected / sizeof expected[0]; ++i)
        EXPECT_EQ(expected[i], FormatDateField(i, kMoment)) << i;
    // An index past the formats: the short date.
    EXPECT_EQ(L"12/12/26", FormatDateField(200, kMoment));
}

TEST(DateFieldsTest, RichTextPictures) {
    EnglishNames names;
    const struct {
        const wchar_t* picture;
        const wchar_t* shown;
    } cases[] = {
        {L"dd/MM/yyyy", L"12/12/2026"},
        {L"HH:mm", L"21:35"},
        {L"MMMM d", L"December 12"},
        {L"'Day' d", L"Day 12"},
        {L"d 'of MAY", L"12 of MAY"},  // a literal left open ends with the picture
        {L"", L"12/12/26"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.shown, FormatPictureDateField(c.picture, kMoment)) << c.picture;
}

TEST(DateFieldsTest, MomentsInLocalTime) {
    const char* zone = std::getenv("TZ");
    const std::string saved = zone ? zone : "";
    for (const char* tz : {"UTC", "EST5"}) {
        setenv("TZ", tz, 1);
        tzset();
        const double expected = kMoment - (std::string(tz) == "EST5" ? 5.0 / 24 : 0.0);
        EXPECT_NEAR(expected, LocalSerial(1797111325), 1e-6) << tz;
    }
    if (zone) {
        setenv("TZ", saved.c_str(), 1);
    } else {
        unsetenv("TZ");
    }
    tzset();
}

}  // namespace
