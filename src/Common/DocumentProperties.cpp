/*
 * Turns document dates into broken-down UTC, and merges or lists property sets. Both date readers
 * reduce their input to seconds since 1970 and share secondsToTm, which splits them with
 * civilFromDays and rejects years outside 1601..9999; W3cDateToTm first checks each field against
 * daysInMonth.
 */
#include "Common/DocumentProperties.h"

#include <cstring>

#include "Common/WideString.h"

namespace common {

namespace {

// Days since 1970-01-01 of a civil date, and back (proleptic Gregorian).
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    // Years start in March, so January and February belong to the year before and a leap day falls
    // at the year's end; era is a 400-year cycle of 146097 days, floored for negative years.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // Months from March count 0..9, January and February 10 and 11; 1970-03-01 gives yoe 370, doy
    // 0, doe 135139, and 4 * 146097 + 135139 - 719468 = 59.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void civilFromDays(std::int64_t z, std::int64_t& y, unsigned& m, unsigned& d) {
    // Adding 719468 moves day 0 to 0000-03-01, so the same cycles apply; mp counts months from
    // March, and mp 10 and 11 (January, February) go into the next civil year.
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y = static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2);
}

bool leap(std::int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

unsigned daysInMonth(std::int64_t y, unsigned m) {
    static const unsigned kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && leap(y) ? 29 : kDays[m - 1];
}

// Seconds since 1970 broken down; false outside the years 1601..9999.
bool secondsToTm(std::int64_t seconds, std::tm& out) {
    // Division truncates toward zero, so a negative time leaves a negative remainder; borrowing a
    // day keeps rest in 0..86399: -1 gives day -1 and rest 86399, 1969-12-31 23:59:59.
    std::int64_t days = seconds / 86400, rest = seconds % 86400;
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    std::int64_t y;
    unsigned m, d;
    civilFromDays(days, y, m, d);
    if (y < 1601 || y > 9999) return false;
    std::memset(&out, 0, sizeof out);
    out.tm_year = static_cast<int>(y - 1900);
    out.tm_mon = static_cast<int>(m - 1);
    out.tm_mday = static_cast<int>(d);
    out.tm_hour = static_cast<int>(rest / 3600);
    out.tm_min = static_cast<int>(rest / 60 % 60);
    out.tm_sec = static_cast<int>(rest % 60);
    // days % 7 lies in -6..6, so adding 11 keeps the sum positive: day -1 gives 10 % 7 = 3, a
    // Wednesday.
    out.tm_wday = static_cast<int>(((days % 7) + 11) % 7);  // 1970-01-01 was a Thursday
    out.tm_yday = static_cast<int>(days - daysFromCivil(y, 1, 1));
    return true;
}

std::wstring number(std::int64_t v) { return std::to_wstring(v); }

}  // namespace

bool DocumentProperties::empty() const {
    return !title && !subject && !author && !lastAuthor && !keywords && !company && !revision && !application && !language &&
           !created && !modified && !pages && !words && !characters;
}

void DocumentProperties::merge(const DocumentProperties& other) {
    // Only empty fields are filled, so values already present win over those of other.
    auto take = [](auto& mine, const auto& theirs) {
        if (!mine && theirs) mine = theirs;
    };
    take(title, other.title);
    take(subject, other.subject);
    take(author, other.author);
    take(lastAuthor, other.lastAuthor);
    take(keywords, other.keywords);
    take(company, other.company);
    take(revision, other.revision);
    take(application, other.application);
    take(language, other.language);
    take(created, other.created);
    take(modified, other.modified);
    take(pages, other.pages);
    take(words, other.words);
    take(characters, other.characters);
}

std::list<std::pair<std::wstring, std::wstring>> DocumentProperties::namedValues() const {
    std::list<std::pair<std::wstring, std::wstring>> out;
    auto text = [&out](const wchar_t* name, const std::optional<std::wstring>& v) {
        // A text of blanks alone is left out, but a kept text keeps its blanks.
        if (v && !TrimBlanks(*v).empty()) out.emplace_back(name, *v);
    };
    auto count = [&out](const wchar_t* name, const std::optional<std::int64_t>& v) {
        if (v) out.emplace_back(name, number(*v));
    };
    text(L"Title", title);
    text(L"Subject", subject);
    text(L"Keywords", keywords);
    text(L"Company", company);
    text(L"Revision", revision);
    text(L"Application", application);
    count(L"Pages", pages);
    count(L"Words", words);
    count(L"Characters", characters);
    return out;
}

bool FileTimeToTm(std::uint64_t fileTime, std::tm& out) {
    // 0 means no time; otherwise the division drops the sub-second part, so 116444736000000000
    // becomes 1970-01-01 00:00:00.
    if (fileTime == 0) return false;
    // 11644473600 seconds lie between 1601-01-01 and 1970-01-01.
    const std::int64_t seconds = static_cast<std::int64_t>(fileTime / 10000000ull) - 11644473600ll;
    return secondsToTm(seconds, out);
}

bool W3cDateToTm(const std::wstring& raw, std::tm& out, bool* outOfRange) {
    if (outOfRange != nullptr) *outOfRange = false;
    const std::wstring t = TrimBlanks(raw);
    std::size_t at = 0;
    // digits needs exactly n decimal digits and advances only when all are there.
    auto digits = [&t, &at](std::size_t n, int& v) {
        if (at + n > t.size()) return false;
        v = 0;
        for (std::size_t i = 0; i < n; ++i) {
            const wchar_t c = t[at + i];
            if (c < L'0' || c > L'9') return false;
            v = v * 10 + (c - L'0');
        }
        at += n;
        return true;
    };
    auto sep = [&t, &at](wchar_t c) {
        if (at < t.size() && t[at] == c) {
            ++at;
            return true;
        }
        return false;
    };
    // Omitted parts default to January, the 1st and midnight, so "2021" gives 2021-01-01 00:00:00
    // UTC.
    int year = 0, month = 1, day = 1, hour = 0, minute = 0, second = 0, offset = 0;
    if (!digits(4, year)) return false;
    if (sep(L'-')) {
        if (!digits(2, month)) return false;
        if (sep(L'-')) {
            if (!digits(2, day)) return false;
            if (sep(L'T')) {
                if (!digits(2, hour) || !sep(L':') || !digits(2, minute)) return false;
                if (sep(L':')) {
                    if (!digits(2, second)) return false;
                    if (sep(L'.')) {
                        // A fraction needs at least one digit; its value is dropped.
                        const std::size_t from = at;
                        while (at < t.size() && t[at] >= L'0' && t[at] <= L'9') ++at;
                        if (at == from) return false;
                    }
                }
                // Z and no zone at all both leave offset 0.
                if (sep(L'Z')) {
                } else if (at < t.size() && (t[at] == L'+' || t[at] == L'-')) {
                    const int sign = t[at] == L'-' ? -1 : 1;
                    ++at;
                    int oh = 0, om = 0;
                    if (!digits(2, oh) || !sep(L':') || !digits(2, om) || oh > 23 || om > 59) return false;
                    offset = sign * (oh * 3600 + om * 60);
                }
            }
        }
    }
    // Leftover text fails as a form error, a zone after a bare date among it.
    if (at != t.size()) return false;
    // Only this branch sets outOfRange; hour 24 passes only as 24:00:00 and becomes the next day's
    // midnight. Years outside 1601..9999 fail later, in secondsToTm, without it.
    if (month < 1 || month > 12 || day < 1 || static_cast<unsigned>(day) > daysInMonth(year, static_cast<unsigned>(month)) ||
        hour > 24 || minute > 59 || second > 60 || (hour == 24 && (minute != 0 || second != 0))) {
        if (outOfRange != nullptr) *outOfRange = true;
        return false;
    }
    if (second == 60) second = 59;  // a leap second
    // The offset is subtracted to reach UTC: 05:06 at +02:00 gives 03:06.
    const std::int64_t seconds = daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) * 86400 +
                                 hour * 3600 + minute * 60 + second - offset;
    return secondsToTm(seconds, out);
}

}  // namespace common
