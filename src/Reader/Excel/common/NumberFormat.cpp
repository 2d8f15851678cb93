/*
 * Turns spreadsheet number-format codes into the text shown for cell values, using
 * locale-dependent names and separators. NumberLocale supplies month and day names, the decimal
 * point, digit grouping and the short-date order. These come either from the process environment,
 * read once, or from an override installed by setCurrent. FormatCode splits a code into at most
 * four sections, parses each into tokens and lays each out once; for each value, choose picks a
 * section and formatNumber or formatDate fills its tokens, falling back to GeneralFmtResolver's
 * General form. The resolver classes wrap a compiled FormatCode behind IBiffFmtDataResolver, and
 * MakeBuiltInResolver maps built-in format ids to codes or to fixed resolvers.
 */
#include "Reader/Excel/common/NumberFormat.h"

#include <langinfo.h>
#include <locale.h>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwctype>

#include "Common/NumberParse.h"
#include "Common/xml/Iconv.h"
#include "Reader/Excel/common/Palette.h"

namespace reader {
namespace excel_common {

// ---------------------------------------------------------------- locale

namespace {

// English month names. NumberLocale::english uses them, and fromEnvironment keeps any of them that
// the environment locale leaves empty.
const wchar_t* const kMonthsFull[12] = {L"January", L"February", L"March",     L"April",   L"May",      L"June",
                                        L"July",    L"August",   L"September", L"October", L"November", L"December"};
const wchar_t* const kMonthsAbbr[12] = {L"Jan", L"Feb", L"Mar", L"Apr", L"May", L"Jun",
                                        L"Jul", L"Aug", L"Sep", L"Oct", L"Nov", L"Dec"};
const wchar_t* const kDaysFull[7] = {L"Sunday", L"Monday", L"Tuesday", L"Wednesday", L"Thursday", L"Friday", L"Saturday"};
const wchar_t* const kDaysAbbr[7] = {L"Sun", L"Mon", L"Tue", L"Wed", L"Thu", L"Fri", L"Sat"};

// Locale installed by setCurrent; while it is non-null, current returns it instead of the
// environment locale. Only the pointer is stored, so the NumberLocale it points to must outlive
// every format call made while it is set.
const NumberLocale* g_override = nullptr;

// Converts a narrow nl_langinfo_l result to wide text, read as UTF-8. Null gives an empty string,
// which callers take as "keep the English default".
std::wstring fromLocale(const char* text) {
    if (text == nullptr) return std::wstring();
    return common::tools::Utf8ToWide(text);
}

// strftime's date order ("%d.%m.%Y", "%m/%d/%y") as a format code.
std::wstring shortDateCode(const std::wstring& dFmt) {
    // Example: "%d.%m.%Y" becomes d\.m\.yyyy and "%m/%d/%y" becomes m\/d\/yyyy. Every literal
    // character is escaped so that FormatCode::parse never reads it as a placeholder, and both %y
    // and %Y give a four-digit year.
    std::wstring code;
    for (std::size_t i = 0; i < dFmt.size(); ++i) {
        // Plain characters are copied with a backslash in front; a '%' at the very end has no
        // conversion letter and is dropped.
        if (dFmt[i] != L'%' || i + 1 >= dFmt.size()) {
            code += (dFmt[i] == L'%') ? L"" : std::wstring(L"\\") + dFmt[i];
            continue;
        }
        // Conversions not listed here (such as %a or %D) add nothing, so a D_FMT made only of them
        // ends up with the default below.
        switch (dFmt[++i]) {
            case L'd': case L'e': code += L"d"; break;
            case L'm': code += L"m"; break;
            case L'y': case L'Y': code += L"yyyy"; break;
            case L'b': case L'h': code += L"mmm"; break;
            case L'B': code += L"mmmm"; break;
            default: break;
        }
    }
    // Used when D_FMT yields nothing usable.
    return code.empty() ? std::wstring(L"m/d/yyyy") : code;
}

// Starts from english and replaces only the fields the environment locale actually fills. The
// locale object is freed on both return paths after it has been created.
NumberLocale fromEnvironment() {
    const char* name = setlocale(LC_ALL, nullptr);
    // An empty name asks for the locale named by the environment variables; if that locale cannot
    // be created, English is used.
    locale_t loc = newlocale(LC_ALL_MASK, "", static_cast<locale_t>(0));
    if (loc == static_cast<locale_t>(0)) return NumberLocale::english();
    const char* numeric = nl_langinfo_l(CODESET, loc);
    (void)name;
    // Under "C" or "POSIX" (the usual case for a host process) the output
    // must not depend on how the host was started.
    const char* which = getenv("LC_ALL");
    // The first non-empty of LC_ALL, LC_NUMERIC and LANG decides, following the POSIX order of
    // precedence for the numeric category.
    if (which == nullptr || *which == '\0') which = getenv("LC_NUMERIC");
    if (which == nullptr || *which == '\0') which = getenv("LANG");
    // Unset, "C", "POSIX" and names beginning with "C." all count as the plain locale, so output
    // stays English whatever else the host inherited.
    const bool plain = which == nullptr || *which == '\0' || std::strcmp(which, "C") == 0 ||
                       std::strcmp(which, "POSIX") == 0 || std::strncmp(which, "C.", 2) == 0;
    (void)numeric;
    if (plain) {
        freelocale(loc);
        return NumberLocale::english();
    }
    NumberLocale l = NumberLocale::english();
    // decimalPoint holds a single wchar_t, so only the first character of the radix string is
    // kept.
    const std::wstring radix = fromLocale(nl_langinfo_l(RADIXCHAR, loc));
    if (!radix.empty()) l.decimalPoint = radix[0];
    // An empty separator makes groupDigits return digits unchanged, so such a locale shows no
    // thousands separators.
    l.thousandsSeparator = fromLocale(nl_langinfo_l(THOUSEP, loc));
    // GROUPING is a byte string of group sizes counted from the right; groupDigits reads it byte
    // by byte.
    const char* grouping = nl_langinfo_l(GROUPING, loc);
    l.grouping = grouping != nullptr ? grouping : "";
    // Each name is replaced on its own; an empty entry keeps the English name at that index.
    for (int m = 0; m < 12; ++m) {
        const std::wstring full = fromLocale(nl_langinfo_l(static_cast<nl_item>(MON_1 + m), loc));
        const std::wstring abbr = fromLocale(nl_langinfo_l(static_cast<nl_item>(ABMON_1 + m), loc));
        if (!full.empty()) l.monthsFull[m] = full;
        if (!abbr.empty()) l.monthsAbbr[m] = abbr;
    }
    for (int d = 0; d < 7; ++d) {
        const std::wstring full = fromLocale(nl_langinfo_l(static_cast<nl_item>(DAY_1 + d), loc));
        const std::wstring abbr = fromLocale(nl_langinfo_l(static_cast<nl_item>(ABDAY_1 + d), loc));
        if (!full.empty()) l.daysFull[d] = full;
        if (!abbr.empty()) l.daysAbbr[d] = abbr;
    }
    const std::wstring am = fromLocale(nl_langinfo_l(AM_STR, loc));
    const std::wstring pm = fromLocale(nl_langinfo_l(PM_STR, loc));
    // Replaced only as a pair, so a locale that defines one marker or none keeps the English AM
    // and PM text rather than showing an empty marker.
    if (!am.empty() && !pm.empty()) {
        l.am = am;
        l.pm = pm;
    }
    // Becomes the format code that DateMDYYResolver compiles for built-in date ids.
    l.shortDate = shortDateCode(fromLocale(nl_langinfo_l(D_FMT, loc)));
    freelocale(loc);
    return l;
}

}  // namespace

// Fills in the English month and day names; every other field keeps the value its declaration
// gives it.
NumberLocale NumberLocale::english() {
    NumberLocale l;
    for (int m = 0; m < 12; ++m) {
        l.monthsFull[m] = kMonthsFull[m];
        l.monthsAbbr[m] = kMonthsAbbr[m];
    }
    for (int d = 0; d < 7; ++d) {
        l.daysFull[d] = kDaysFull[d];
        l.daysAbbr[d] = kDaysAbbr[d];
    }
    return l;
}

// The environment locale is built on the first call made without an override and then stays fixed
// for the process: later changes to LANG or LC_ALL are not seen.
const NumberLocale& NumberLocale::current() {
    if (g_override != nullptr) return *g_override;
    static const NumberLocale environment = fromEnvironment();
    return environment;
}

// Passing null makes current return the environment locale again.
void NumberLocale::setCurrent(const NumberLocale* locale) { g_override = locale; }

// ---------------------------------------------------------------- dates

namespace {

// Days since 1970-01-01 to a civil date (proleptic Gregorian).
void civilFromDays(long long z, int& y, unsigned& m, unsigned& d) {
    // Counts days from an epoch that starts in March, so each year ends with February and its leap
    // day. era splits the count into 400-year cycles of 146097 days; subtracting 146096 first
    // makes the division round down for negative counts.
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // Year within the era (0 to 399). The three subtracted quotients correct for the 4-, 100- and
    // 400-year leap rules, and doy then counts days from March 1.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long yy = static_cast<long long>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // mp is the month counted from March (0 is March, 11 is February). Each five-month run spans
    // 153 days, which lets this linear formula turn doy into a month and a day.
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    // January and February close the March-based year, so they belong to the next civil year.
    y = static_cast<int>(yy + (m <= 2));
}

// Adding a serial day number to this gives a count from 1970: serial 1 gives -25567, which
// civilFromDays maps to 1900-01-01.
const long long kDays1899_12_31 = -25568;  // days from 1970-01-01
const double kMaxSerial = 2958465.999999;   // 9999-12-31 23:59:59

}  // namespace

// Splits a serial day number into tm date and time fields plus the leftover fraction of a second.
// It returns false for negative, NaN or too-large serials, and callers then show nothing. tm_yday
// and tm_isdst stay zero. Example: 61.5 gives 1900-03-01 12:00:00.
bool SerialToTm(double serial, bool date1904, std::tm& out, double* fractionOfSecond) {
    // Written as !(serial >= 0) so that NaN is rejected too.
    if (!(serial >= 0) || serial > kMaxSerial) return false;
    long long day = static_cast<long long>(std::floor(serial));
    double seconds = (serial - static_cast<double>(day)) * 86400.0;
    // The 1e-6-second nudge counts a time lying a hair below a whole second, through float error,
    // as that second; the small negative fraction this can leave is clamped to zero below.
    long long whole = static_cast<long long>(std::floor(seconds + 1e-6));
    double fraction = seconds - static_cast<double>(whole);
    if (fraction < 0) fraction = 0;
    // If the nudge reaches 86400 seconds, the time becomes midnight of the next day.
    if (whole >= 86400) {
        whole -= 86400;
        ++day;
    }
    // 1904-based serials count from 1904-01-01. Adding 1462 runs them through the 1900 path:
    // serial 0 becomes day 1462, which lands on 1904-01-01 because the fictitious 29 February 1900
    // is counted.
    if (date1904) day += 1462;

    // Zeroing leaves tm_year at 0, that is 1900, for the two special days handled below.
    std::memset(&out, 0, sizeof out);
    out.tm_hour = static_cast<int>(whole / 3600);
    out.tm_min = static_cast<int>(whole / 60 % 60);
    out.tm_sec = static_cast<int>(whole % 60);
    // The format's weekday rule: serial 1 is a Sunday.
    out.tm_wday = static_cast<int>((day + 6) % 7);
    if (day == 0) {  // shown as the 0th of January 1900
        out.tm_mday = 0;
    } else if (day == 60) {  // the 29th of February 1900 that the format counts
        out.tm_mon = 1;
        out.tm_mday = 29;
    } else {
        int y;
        unsigned m, d;
        // Days after 60 are one ahead of the real calendar because of the counted 29 February, so
        // one is taken off: serial 61 becomes 1900-03-01.
        civilFromDays(kDays1899_12_31 + day - (day > 60 ? 1 : 0), y, m, d);
        out.tm_year = y - 1900;
        out.tm_mon = static_cast<int>(m) - 1;
        out.tm_mday = static_cast<int>(d);
    }
    if (fractionOfSecond != nullptr) *fractionOfSecond = fraction;
    return true;
}

// ---------------------------------------------------------------- number text

namespace {

// The decimal digits of |v| rounded half-up to `decimals` places, from the
// value's 15 significant digits as the format shows numbers.
void decimalDigits(double v, int decimals, std::string& intPart, std::string& fracPart) {
    // At most 30 places and never fewer than zero, which keeps the digit buffer's bounds below.
    if (decimals > 30) decimals = 30;
    if (decimals < 0) decimals = 0;
    v = std::fabs(v);
    // Infinite or NaN input gives an empty integer part and a fraction made only of zeros.
    if (!std::isfinite(v)) {
        intPart.clear();
        fracPart.assign(static_cast<std::size_t>(decimals < 0 ? 0 : decimals), '0');
        return;
    }
    // d.dddddddddddddde±XX, the digits printf's "%.14e" gives, without its
    // cost: numbers are formatted by the million.
    char buffer[64];
    // Example: 1234.5678 gives "1.23456780000000e+03": one digit, a point, fourteen digits, then
    // the exponent.
    const std::to_chars_result written = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::scientific, 14);
    *written.ptr = '\0';
    const char* e = std::strchr(buffer, 'e');
    int exponent = e != nullptr ? std::atoi(e + 1) : 0;
    // digits * 10^(exponent - 14), at most 1 + 14 digits, zeros before and
    // after as the places need: no more than a few hundred characters.
    char digits[400];
    // For 1234.5678 the exponent 3 gives pointAt 4. A value below 1 first gets leading zeros, with
    // the point placed after the first of them: 0.005 (exponent -3) gets "000" and then "5..."
    // with pointAt 1.
    int pointAt = exponent + 1;  // digits before the point
    std::size_t n = 0;
    if (pointAt <= 0) {
        const int zeros = std::min(-pointAt + 1, 300);
        std::memset(digits, '0', static_cast<std::size_t>(zeros));
        n = static_cast<std::size_t>(zeros);
        pointAt = 1;
    }
    // buffer[1] holds the '.', which is skipped.
    digits[n++] = buffer[0];
    std::memcpy(digits + n, buffer + 2, 14);
    n += 14;
    // keep is how many digits are retained. One more digit is needed to decide the rounding, so a
    // short run is zero-padded to keep + 1.
    const int keep = pointAt + decimals;  // at most 309 + 1 + 30
    if (static_cast<int>(n) < keep + 1) {
        std::memset(digits + n, '0', static_cast<std::size_t>(keep + 1) - n);
        n = static_cast<std::size_t>(keep + 1);
    }
    // Round half up at position pointAt + decimals.
    const bool up = digits[keep] >= '5';
    // Example: 1234.5678 at 2 places has digits "123456780...", keep 6 and digits[6] '7', so
    // "123456" becomes "123457": integer part "1234", fraction "57".
    n = static_cast<std::size_t>(keep);
    if (up) {
        // The carry runs from the right: each 9 turns into 0 until some digit can be incremented.
        int i = keep - 1;
        for (; i >= 0; --i) {
            if (digits[i] == '9') {
                digits[i] = '0';
            } else {
                ++digits[i];
                break;
            }
        }
        // Every kept digit was 9: 9.996 at 2 places gives "000", which becomes "1000" with pointAt
        // 2, that is "10" and "00".
        if (i < 0) {
            // One more digit in front: the buffer keeps room for it.
            std::memmove(digits + 1, digits, n);
            digits[0] = '1';
            ++n;
            ++pointAt;
        }
    }
    // Leading zeros of the integer part are dropped, so a value below 1 has an empty intPart:
    // 0.005 at 2 places gives "" and "01". Callers decide how an empty integer part is shown.
    std::size_t nz = 0;
    while (nz < static_cast<std::size_t>(pointAt) && digits[nz] == '0') ++nz;
    intPart.assign(digits + nz, digits + pointAt);
    fracPart.assign(digits + pointAt, digits + n);
}

// Copies character by character, which fits the ASCII digits, signs and exponent text it receives
// here.
std::wstring widen(const std::string& s) { return std::wstring(s.begin(), s.end()); }

// Separators into a digit string, by the locale's grouping.
std::wstring groupDigits(const std::wstring& digits, const NumberLocale& loc) {
    // Example: with grouping {3} and ",", "1234567" becomes "1,234,567"; with {3,2} it becomes
    // "12,34,567".
    if (loc.grouping.empty() || loc.thousandsSeparator.empty()) return digits;
    // Built from the right, backwards, then turned round.
    std::wstring out;
    out.reserve(digits.size() + digits.size() * loc.thousandsSeparator.size());
    std::size_t group = 0, count = 0;
    // Sizes are read as unsigned bytes. A size of 0 or CHAR_MAX adds no further separators, and
    // after the last entry that size keeps repeating.
    int size = static_cast<unsigned char>(loc.grouping[0]);
    for (std::size_t i = digits.size(); i > 0; --i) {
        // No separator is placed before a blank, so the padding that '?' placeholders add stays
        // ungrouped.
        if (size > 0 && size != CHAR_MAX && count == static_cast<std::size_t>(size) && digits[i - 1] != L' ') {
            // The separator is appended reversed because the whole output is reversed at the end;
            // a multi-character separator therefore comes out in its own order.
            out.append(loc.thousandsSeparator.rbegin(), loc.thousandsSeparator.rend());
            count = 0;
            if (group + 1 < loc.grouping.size()) size = static_cast<unsigned char>(loc.grouping[++group]);
        }
        out.push_back(digits[i - 1]);
        ++count;
    }
    std::reverse(out.begin(), out.end());
    return out;
}

}  // namespace

// General form: scientific notation with at most six significant digits for very large or very
// small magnitudes, otherwise fixed notation with about ten digits in all. NaN and infinity give
// empty text.
std::wstring GeneralFmtResolver::Format(double v) {
    if (std::isnan(v) || std::isinf(v)) return std::wstring();
    if (v == 0) return L"0";
    const double a = std::fabs(v);
    char buffer[64];
    // Example: 1.23456789e12 gives "1.23457E+12", and 1e12 gives "1.00000E+12", trimmed to
    // "1E+12".
    if (a >= 1e11 || a < 1e-9) {
        std::snprintf(buffer, sizeof buffer, "%.5E", v);
        std::string s(buffer);
        const std::size_t e = s.find('E');
        std::string mantissa = s.substr(0, e);
        if (mantissa.find('.') != std::string::npos) {
            while (!mantissa.empty() && mantissa.back() == '0') mantissa.pop_back();
            if (!mantissa.empty() && mantissa.back() == '.') mantissa.pop_back();
        }
        std::wstring out = widen(mantissa + s.substr(e));
        const NumberLocale& loc = NumberLocale::current();
        // Only the decimal point follows the locale; General never groups digits.
        for (wchar_t& c : out)
            if (c == L'.') c = loc.decimalPoint;
        return out;
    }
    // digits counts the integer digits and precision leaves about ten in all: 1234.56789012 gets 6
    // places, giving "1234.56789"; 0.1234567891234 gets 10, giving "0.1234567891"; from 1e9 up to
    // 1e11 no decimals are shown.
    int digits = a < 1 ? 0 : static_cast<int>(std::floor(std::log10(a))) + 1;
    int precision = digits < 10 ? 10 - digits : 0;
    std::string intPart, fracPart;
    decimalDigits(v, precision, intPart, fracPart);
    while (!fracPart.empty() && fracPart.back() == '0') fracPart.pop_back();
    std::wstring out;
    // A negative value that rounds to nothing gets no minus sign.
    if (v < 0 && !(intPart.empty() && fracPart.empty())) out += L'-';
    out += intPart.empty() ? std::wstring(L"0") : widen(intPart);
    if (!fracPart.empty()) {
        out += NumberLocale::current().decimalPoint;
        out += widen(fracPart);
    }
    return out;
}

// Zero shows m_zeroText when it is set, for example the "0" that MakeBuiltInResolver passes for
// ids 0 and 49; every other value goes through Format.
std::wstring GeneralFmtResolver::Resolve(double value) {
    if (value == 0 && !m_zeroText.empty()) return m_zeroText;
    return Format(value);
}

// ---------------------------------------------------------------- format codes

enum TokKind {
    // tDigit is one of the 0, # or ? placeholders; tExponent is E+ or E-; tText is "@";
    // tElapsedH/M/S come from [h], [m] and [s]; tSecFraction is a decimal point followed by zeros
    // after seconds in a date section.
    tLiteral, tDigit, tDecimal, tComma, tPercent, tExponent, tSlash, tText, tGeneral,
    tYear, tMonth, tDay, tHour, tMinute, tSecond, tAmPm, tElapsedH, tElapsedM, tElapsedS, tSecFraction
};

struct Token {
    TokKind kind;
    std::wstring text;  // literal text; AM/PM as written
    wchar_t ch;         // placeholder character
    // Letter count for date parts (m is 1, mmmm is 4), bracket length for elapsed parts, digit
    // count for tSecFraction, 2 for AM/PM and 1 for A/P, and 1 for placeholders.
    int width;
    bool plus;          // exponent shows "+"
};

// One ';'-separated part of a code, with its parsed tokens and the number layout computed once by
// lay.
struct Section {
    std::vector<Token> tokens;
    bool hasCondition = false;
    int condOp = 0;  // 1 <, 2 <=, 3 >, 4 >=, 5 =, 6 <>
    double condValue = 0;
    // isDate: any date or time token; hasNumber: a digit placeholder or General; isText: an "@".
    // choose and format route values by these flags.
    bool isDate = false, isText = false, hasNumber = false;
    unsigned color = kNoColor;  // 0xRRGGBB from [Red], [Color10], ...
    // Where a number's parts go, found once: values come by the million.
    struct Layout {
        bool hasDigits = false, hasGeneral = false, grouping = false;
        // Token indexes, each -1 when absent. numberEnd is where the exponent part starts (or the
        // token count), scale is the number of commas that divide by a thousand, and percents is
        // the number of '%' signs.
        int decimalAt = -1, exponentAt = -1, slashAt = -1, percents = 0, numberEnd = 0, scale = 0;
        // One flag per token, marking commas used for grouping or scaling; formatNumber leaves
        // those commas out.
        std::vector<bool> commaUsed;
        // Token indexes of the placeholders in each part, in code order: integer, decimals and
        // exponent, or for a fraction the whole part, numerator and denominator.
        std::vector<std::size_t> intSlots, fracSlots, expSlots, numSlots, denSlots, wholeSlots;
    } layout;
};

// A compiled format code: parsed and laid out once in the constructor, then asked for text or
// colour per value without parsing again.
class FormatCode {
public:
    explicit FormatCode(const std::wstring& code);
    std::wstring format(double v, bool date1904) const;
    std::wstring formatText(const std::wstring& text) const;
    unsigned colorFor(double v) const;
    // True when any section holds a date token, not only the section that a given value would use.
    bool isDate() const {
        for (const Section& s : m_sections)
            if (s.isDate) return true;
        return false;
    }
    std::size_t tokenCount() const {
        std::size_t n = 0;
        for (const Section& s : m_sections) n += s.tokens.size();
        return n;
    }

private:
    static Section parse(const std::wstring& s);
    static void lay(Section& s);
    static bool matches(const Section& s, double v);
    // The section that shows v (null: General); showSign false when the
    // section frames negative numbers itself.
    const Section* choose(double v, bool& showSign) const;
    std::wstring formatNumber(const Section& s, double v, bool showSign) const;
    std::wstring formatDate(const Section& s, double v, bool date1904) const;

    // At most four sections, in code order.
    std::vector<Section> m_sections;
};

namespace {

// A bit above every 0xRRGGBB value. It makes black non-zero, so 0 can mean "no colour".
const unsigned kColorMark = 0x1000000;

// The eight colour names of format codes and [ColorN] (1-56, the standard
// palette), with kColorMark set so that black is not 0; 0 when the text
// names no colour.
unsigned colorByName(const std::wstring& in) {
    // Example: "Red" gives 0xFF0000 with the mark, and "Color3" gives the third palette entry;
    // "Color57" or "Colour" give 0.
    std::wstring lower;
    for (wchar_t c : in) lower.push_back(static_cast<wchar_t>(std::towlower(c)));
    static const struct {
        const wchar_t* name;
        unsigned rgb;
    } kNames[] = {{L"black", 0x000000}, {L"white", 0xFFFFFF}, {L"red", 0xFF0000}, {L"green", 0x00FF00},
                  {L"blue", 0x0000FF}, {L"yellow", 0xFFFF00}, {L"magenta", 0xFF00FF}, {L"cyan", 0x00FFFF}};
    for (const auto& n : kNames)
        if (lower == n.name) return n.rgb | kColorMark;
    // One or two digits after "color", and every one must be a digit.
    if (lower.compare(0, 5, L"color") == 0 && lower.size() > 5 && lower.size() <= 7) {
        unsigned n = 0;
        for (std::size_t k = 5; k < lower.size(); ++k) {
            if (lower[k] < L'0' || lower[k] > L'9') return 0;
            n = n * 10 + static_cast<unsigned>(lower[k] - L'0');
        }
        if (n >= 1 && n <= 56) return kStandardPalette[n - 1] | kColorMark;
    }
    return 0;
}

// Case-insensitive prefix test at position at; false when s ends before word does.
bool startsWithNoCase(const std::wstring& s, std::size_t at, const wchar_t* word) {
    for (std::size_t k = 0; word[k] != L'\0'; ++k)
        if (at + k >= s.size() || std::towlower(s[at + k]) != std::towlower(word[k])) return false;
    return true;
}

bool isDateKind(TokKind k) {
    return k == tYear || k == tMonth || k == tDay || k == tHour || k == tMinute || k == tSecond || k == tAmPm ||
           k == tElapsedH || k == tElapsedM || k == tElapsedS || k == tSecFraction;
}

// Where a fill goes in a formatted text; the first one counts.
const wchar_t kFillMark = L'\x01';

// Sets fillAt to the index of the first fill mark (npos when there is none) and removes every
// mark; none can lie before the first, so erasing starts there.
std::wstring withoutFill(std::wstring text, std::size_t& fillAt) {
    fillAt = text.find(kFillMark);
    if (fillAt != std::wstring::npos) text.erase(std::remove(text.begin() + static_cast<std::ptrdiff_t>(fillAt), text.end(), kFillMark), text.end());
    return text;
}

// Adjacent literal text goes into a single token, so each run of literal characters is one token.
void literal(std::vector<Token>& t, const std::wstring& text) {
    if (!t.empty() && t.back().kind == tLiteral) t.back().text += text;
    else t.push_back(Token{tLiteral, text, 0, 0, false});
}

}  // namespace

// Scans one section into tokens, then retypes the tokens of a date section. Quoted text, backslash
// escapes, "_x", "*x" and unknown characters become literals. Example: "h:mm AM/PM" gives hour,
// ":", month (retyped to minute below), " " and AmPm.
Section FormatCode::parse(const std::wstring& s) {
    Section sec;
    std::vector<Token>& t = sec.tokens;
    for (std::size_t i = 0; i < s.size();) {
        const wchar_t c = s[i];
        const wchar_t lc = static_cast<wchar_t>(std::towlower(c));
        if (c == L'"') {
            const std::size_t end = s.find(L'"', i + 1);
            // An unclosed quote runs to the end of the section.
            literal(t, s.substr(i + 1, end == std::wstring::npos ? std::wstring::npos : end - i - 1));
            i = end == std::wstring::npos ? s.size() : end + 1;
        } else if (c == L'\\') {
            if (i + 1 < s.size()) literal(t, std::wstring(1, s[i + 1]));
            i += 2;
        } else if (c == L'_') {
            // "_x" keeps the width of x: one space is shown and x is skipped.
            literal(t, L" ");
            i += 2;
        } else if (c == L'*') {
            // Fill to the cell's width: its place is marked for the page.
            literal(t, std::wstring(1, kFillMark));
            // The fill character after "*" is skipped; only the fill's position is kept.
            i += 2;
        } else if (c == L'[') {
            const std::size_t end = s.find(L']', i + 1);
            const std::wstring in = s.substr(i + 1, end == std::wstring::npos ? std::wstring::npos : end - i - 1);
            i = end == std::wstring::npos ? s.size() : end + 1;
            if (in.empty()) continue;
            // "[$abc-xyz]" shows "abc"; everything from the dash on is dropped.
            if (in[0] == L'$') {
                const std::size_t dash = in.find(L'-');
                literal(t, in.substr(1, dash == std::wstring::npos ? std::wstring::npos : dash - 1));
            } else if (in[0] == L'<' || in[0] == L'>' || in[0] == L'=') {
                std::size_t k = 0;
                if (in.compare(0, 2, L"<=") == 0) { sec.condOp = 2; k = 2; }
                else if (in.compare(0, 2, L">=") == 0) { sec.condOp = 4; k = 2; }
                else if (in.compare(0, 2, L"<>") == 0) { sec.condOp = 6; k = 2; }
                else if (in[0] == L'<') { sec.condOp = 1; k = 1; }
                else if (in[0] == L'>') { sec.condOp = 3; k = 1; }
                else { sec.condOp = 5; k = 1; }
                ::common::ParseDouble(in.c_str() + k, sec.condValue);
                sec.hasCondition = true;
            } else {
                const wchar_t first = static_cast<wchar_t>(std::towlower(in[0]));
                // A bracket holding only one repeated letter h, m or s is an elapsed count whose
                // width is its length: "[h]" or "[mm]". Mixed letters such as "[hm]" fall through
                // to the colour lookup.
                bool same = first == L'h' || first == L'm' || first == L's';
                for (wchar_t x : in) same = same && static_cast<wchar_t>(std::towlower(x)) == first;
                const int width = static_cast<int>(in.size());
                if (same && first == L'h') t.push_back(Token{tElapsedH, L"", 0, width, false});
                else if (same && first == L'm') t.push_back(Token{tElapsedM, L"", 0, width, false});
                else if (same && first == L's') t.push_back(Token{tElapsedS, L"", 0, width, false});
                else if (const unsigned named = colorByName(in)) sec.color = named & ~kColorMark;
                // Locales and other switches show nothing.
            }
        } else if (startsWithNoCase(s, i, L"General")) {
            t.push_back(Token{tGeneral, L"", 0, 0, false});
            i += 7;
        } else if (c == L'0' || c == L'#' || c == L'?') {
            t.push_back(Token{tDigit, L"", c, 1, false});
            ++i;
        } else if (c == L'.') {
            t.push_back(Token{tDecimal, L".", 0, 0, false});
            ++i;
        } else if (c == L',') {
            t.push_back(Token{tComma, L",", 0, 0, false});
            ++i;
        } else if (c == L'%') {
            t.push_back(Token{tPercent, L"%", 0, 0, false});
            ++i;
        } else if ((c == L'E' || c == L'e') && i + 1 < s.size() && (s[i + 1] == L'+' || s[i + 1] == L'-')) {
            t.push_back(Token{tExponent, std::wstring(1, c), 0, 0, s[i + 1] == L'+'});
            i += 2;
        } else if (c == L'/') {
            t.push_back(Token{tSlash, L"/", 0, 0, false});
            ++i;
        } else if (c == L'@') {
            t.push_back(Token{tText, L"", 0, 0, false});
            ++i;
        } else if (startsWithNoCase(s, i, L"AM/PM")) {
            t.push_back(Token{tAmPm, s.substr(i, 5), 0, 2, false});
            i += 5;
        } else if (startsWithNoCase(s, i, L"A/P")) {
            t.push_back(Token{tAmPm, s.substr(i, 3), 0, 1, false});
            i += 3;
        } else if (lc == L'y' || lc == L'm' || lc == L'd' || lc == L'h' || lc == L's' || lc == L'e') {
            // A run of the same letter, in any case, is a single token: "yyyy" is a year of width
            // 4 and "dddd" a day of width 4. An 'e' run is always a four-digit year.
            std::size_t j = i;
            while (j < s.size() && static_cast<wchar_t>(std::towlower(s[j])) == lc) ++j;
            const int width = static_cast<int>(j - i);
            TokKind kind = lc == L'y' || lc == L'e' ? tYear : lc == L'm' ? tMonth : lc == L'd' ? tDay : lc == L'h' ? tHour : tSecond;
            t.push_back(Token{kind, L"", 0, lc == L'e' ? 4 : width, false});
            i = j;
        } else {
            literal(t, std::wstring(1, c));
            ++i;
        }
    }

    // The flags are independent, so one section can be both numeric and text.
    for (const Token& k : t) {
        if (isDateKind(k.kind)) sec.isDate = true;
        if (k.kind == tDigit || k.kind == tGeneral) sec.hasNumber = true;
        if (k.kind == tText) sec.isText = true;
    }
    if (sec.isDate) {
        // Months that are minutes, fractions of seconds, and punctuation that
        // is only punctuation in a date.
        for (std::size_t k = 0; k < t.size(); ++k) {
            // m or mm directly after an hour (literals skipped) or directly before seconds means
            // minutes: "h:mm" and "mm:ss" both give minutes, while "mmm" always stays a month
            // name.
            if (t[k].kind == tMonth && t[k].width <= 2) {
                bool minute = false;
                for (std::size_t p = k; p > 0; --p) {
                    const TokKind pk = t[p - 1].kind;
                    if (pk == tLiteral) continue;
                    minute = pk == tHour || pk == tElapsedH;
                    break;
                }
                for (std::size_t n = k + 1; !minute && n < t.size(); ++n) {
                    const TokKind nk = t[n].kind;
                    if (nk == tLiteral) continue;
                    minute = nk == tSecond || nk == tElapsedS;
                    break;
                }
                if (minute) t[k].kind = tMinute;
            } else if (t[k].kind == tDecimal) {
                // A point followed by '0' placeholders, as in "ss.00", becomes a
                // fraction-of-a-second token with that many digits, and the zeros are removed from
                // the list. A point with no zeros after it prints as itself.
                std::size_t n = k + 1;
                int width = 0;
                while (n < t.size() && t[n].kind == tDigit && t[n].ch == L'0') {
                    ++width;
                    ++n;
                }
                if (width > 0) {
                    t[k].kind = tSecFraction;
                    t[k].width = width;
                    t.erase(t.begin() + static_cast<long>(k) + 1, t.begin() + static_cast<long>(n));
                } else {
                    t[k].kind = tLiteral;
                }
            } else if (t[k].kind == tComma || t[k].kind == tSlash || t[k].kind == tPercent || t[k].kind == tDigit) {
                // Number punctuation and placeholders in a date section print as typed; a
                // placeholder gets its own character as its text.
                t[k].kind = tLiteral;
                if (t[k].text.empty()) t[k].text = std::wstring(1, t[k].ch);
            }
        }
    }
    return sec;
}

// Splits the code on ';' outside quotes and brackets, then parses and lays out each section.
// Example: "#,##0;[Red](#,##0);\"zero\"" gives three sections.
FormatCode::FormatCode(const std::wstring& source) {
    // The application takes codes of up to 255 characters; a longer one
    // is read that far, so that its sections cost no more than a real
    // code's on every value shown.
    const std::wstring code = source.substr(0, DynamicResolver::kMaxCodeLength);
    std::wstring current;
    bool quoted = false;
    int bracket = 0;
    for (std::size_t i = 0; i < code.size(); ++i) {
        const wchar_t c = code[i];
        // Quotes toggle only outside brackets and brackets count only outside quotes, so a ';'
        // inside "[...]" or inside quotes does not split.
        if (c == L'"' && bracket == 0) quoted = !quoted;
        if (!quoted) {
            if (c == L'[') ++bracket;
            if (c == L']' && bracket > 0) --bracket;
        }
        // An escaped pair is copied whole, so "\;" reaches parse as a literal semicolon.
        if (c == L'\\' && !quoted && i + 1 < code.size()) {
            current += c;
            current += code[++i];
            continue;
        }
        if (c == L';' && !quoted && bracket == 0) {
            m_sections.push_back(parse(current));
            current.clear();
            continue;
        }
        current += c;
    }
    m_sections.push_back(parse(current));
    // Sections after the fourth are dropped.
    if (m_sections.size() > 4) m_sections.resize(4);
    for (Section& section : m_sections) lay(section);
}

// Finds where each part of a number goes, so formatNumber does no searching per value. A section
// without digit placeholders stops after the two flags.
void FormatCode::lay(Section& s) {
    const std::vector<Token>& t = s.tokens;
    Section::Layout& l = s.layout;
    for (const Token& k : t) {
        l.hasDigits = l.hasDigits || k.kind == tDigit;
        l.hasGeneral = l.hasGeneral || k.kind == tGeneral;
    }
    if (!l.hasDigits) return;
    // Find the parts: integer placeholders, decimal point, exponent, fraction.
    int& decimalAt = l.decimalAt;
    int& exponentAt = l.exponentAt;
    int& slashAt = l.slashAt;
    for (std::size_t i = 0; i < t.size(); ++i) {
        // Only the first point before any exponent is the decimal point; any later point prints as
        // it is.
        if (t[i].kind == tDecimal && decimalAt < 0 && exponentAt < 0) decimalAt = static_cast<int>(i);
        if (t[i].kind == tExponent && exponentAt < 0) exponentAt = static_cast<int>(i);
        if (t[i].kind == tPercent) ++l.percents;
    }
    // A fraction: digit placeholders on both sides of a slash (or a fixed denominator).
    for (std::size_t i = 1; i + 1 < t.size() && exponentAt < 0 && decimalAt < 0; ++i) {
        if (t[i].kind != tSlash || t[i - 1].kind != tDigit) continue;
        if (t[i + 1].kind == tDigit || (t[i + 1].kind == tLiteral && std::iswdigit(t[i + 1].text[0]))) {
            slashAt = static_cast<int>(i);
            break;
        }
    }

    // Commas: between placeholders of the integer part they group; right
    // after the last placeholder each one divides by a thousand.
    const int numberEnd = exponentAt >= 0 ? exponentAt : static_cast<int>(t.size());
    l.numberEnd = numberEnd;
    l.commaUsed.assign(t.size(), false);
    for (int i = 0; i < numberEnd; ++i) {
        if (t[static_cast<std::size_t>(i)].kind != tComma) continue;
        bool before = false, after = false;
        for (int k = i - 1; k >= 0 && !before; --k) before = t[static_cast<std::size_t>(k)].kind == tDigit;
        for (int k = i + 1; k < numberEnd && !after; ++k) {
            const TokKind kk = t[static_cast<std::size_t>(k)].kind;
            if (kk == tDigit) after = true;
            // The search for a digit after the comma stops at the decimal point, so a comma just
            // before "." scales rather than groups.
            if (kk == tDecimal && decimalAt >= 0) break;
        }
        // Example: in "#,##0," the first comma groups and the trailing one scales, so 1234567
        // shows "1,235".
        if (before && after && (decimalAt < 0 || i < decimalAt)) {
            l.grouping = true;
            l.commaUsed[static_cast<std::size_t>(i)] = true;
        } else if (before && !after) {
            ++l.scale;
            l.commaUsed[static_cast<std::size_t>(i)] = true;
        }
    }

    // Placeholders of each part.
    const int intEnd = decimalAt >= 0 ? decimalAt : numberEnd;
    if (slashAt >= 0) {
        std::size_t k = static_cast<std::size_t>(slashAt);
        while (k > 0 && t[k - 1].kind == tDigit) l.numSlots.insert(l.numSlots.begin(), --k);
        for (std::size_t j = 0; j < k; ++j)
            if (t[j].kind == tDigit) l.wholeSlots.push_back(j);
        for (std::size_t j = static_cast<std::size_t>(slashAt) + 1; j < t.size() && t[j].kind == tDigit; ++j)
            l.denSlots.push_back(j);
    } else {
        for (int i = 0; i < intEnd; ++i)
            if (t[static_cast<std::size_t>(i)].kind == tDigit) l.intSlots.push_back(static_cast<std::size_t>(i));
        for (int i = intEnd; i < numberEnd; ++i)
            if (t[static_cast<std::size_t>(i)].kind == tDigit) l.fracSlots.push_back(static_cast<std::size_t>(i));
        for (std::size_t i = static_cast<std::size_t>(numberEnd); i < t.size(); ++i)
            if (t[i].kind == tDigit) l.expSlots.push_back(i);
    }
}

// condOp 0, meaning no condition, matches every value.
bool FormatCode::matches(const Section& s, double v) {
    switch (s.condOp) {
        case 1: return v < s.condValue;
        case 2: return v <= s.condValue;
        case 3: return v > s.condValue;
        case 4: return v >= s.condValue;
        case 5: return v == s.condValue;
        case 6: return v != s.condValue;
    }
    return true;
}

// With conditions, the first section whose condition holds wins, and a section without a condition
// matches any value; if none matches the result is null and the value shows as General. Without
// conditions the order is positive;negative;zero.
const Section* FormatCode::choose(double v, bool& showSign) const {
    // A fourth section, or an "@"-only section, is for text: not for numbers.
    std::vector<const Section*> numeric;
    for (std::size_t i = 0; i < m_sections.size() && i < 3; ++i) numeric.push_back(&m_sections[i]);
    while (numeric.size() > 1 && numeric.back()->isText && !numeric.back()->hasNumber) numeric.pop_back();
    showSign = true;
    if (numeric.empty()) return nullptr;

    bool anyCondition = false;
    for (const Section* s : numeric) anyCondition = anyCondition || s->hasCondition;
    if (anyCondition) {
        for (const Section* s : numeric) {
            if (s->hasCondition ? matches(*s, v) : true) {
                // A section meant for negative numbers frames them without a sign.
                if (s->hasCondition && (s->condOp == 1 || s->condOp == 2) && s->condValue <= 0) showSign = false;
                return s;
            }
        }
        return nullptr;
    }
    // Example with "0;(0)": 5 and 0 use the first section and -5 uses the second, without a sign,
    // giving "(5)". With "0;(0);\"-\"", 0 shows "-". With the single section "0", -5 shows "-5"
    // because showSign stays true.
    if (numeric.size() == 1 || v > 0 || (v == 0 && numeric.size() == 2)) return numeric[0];
    if (v < 0) {
        showSign = false;
        return numeric[1];
    }
    return numeric.size() >= 3 ? numeric[2] : numeric[0];
}

std::wstring FormatCode::format(double v, bool date1904) const {
    if (std::isnan(v) || std::isinf(v)) return std::wstring();
    bool showSign = true;
    const Section* chosen = choose(v, showSign);
    // No section applies, so the value shows as General.
    if (chosen == nullptr) return GeneralFmtResolver::Format(v);
    if (chosen->isDate) return formatDate(*chosen, v, date1904);
    // An empty code, or a text-only one, shows numbers as General.
    if ((m_sections.size() == 1 && chosen->tokens.empty()) || (chosen->isText && !chosen->hasNumber))
        return GeneralFmtResolver::Format(v);
    return formatNumber(*chosen, v, showSign);
}

unsigned FormatCode::colorFor(double v) const {
    if (std::isnan(v) || std::isinf(v)) return kNoColor;
    bool showSign = true;
    const Section* chosen = choose(v, showSign);
    return chosen != nullptr ? chosen->color : kNoColor;
}

// Text goes through the fourth section or, when there is none, the first section holding "@";
// otherwise it is returned unchanged. Only "@" and literals print: "\"Name: \"@" turns "Bob" into
// "Name: Bob".
std::wstring FormatCode::formatText(const std::wstring& text) const {
    const Section* s = nullptr;
    if (m_sections.size() >= 4) s = &m_sections[3];
    for (const Section& sec : m_sections)
        if (s == nullptr && sec.isText) s = &sec;
    if (s == nullptr) return text;
    std::wstring out;
    for (const Token& t : s->tokens) {
        if (t.kind == tText) out += text;
        else if (t.kind == tLiteral) out += t.text;
    }
    return out;
}

// Scales the magnitude, rounds it into integer and fraction digits, fills the placeholder slots
// the layout names, then writes the tokens in order and adds the sign last.
std::wstring FormatCode::formatNumber(const Section& s, double v, bool showSign) const {
    const NumberLocale& loc = NumberLocale::current();
    const std::vector<Token>& t = s.tokens;

    const Section::Layout& l = s.layout;
    const bool hasDigits = l.hasDigits, hasGeneral = l.hasGeneral;
    if (!hasDigits) {
        // Literals only, or General framed by literals.
        std::wstring out;
        // When the section frames negatives itself, General shows the absolute value.
        const double shown = showSign ? v : std::fabs(v);
        for (const Token& k : t) {
            if (k.kind == tGeneral) out += GeneralFmtResolver::Format(shown);
            else if (k.kind == tLiteral || k.kind == tDecimal || k.kind == tComma || k.kind == tPercent ||
                     k.kind == tSlash || k.kind == tExponent)
                out += k.text;
        }
        // A section with no tokens, such as the empty middle of "0;;0", shows nothing for the
        // values it covers.
        if (!hasGeneral && t.empty()) return std::wstring();
        return out;
    }

    const int decimalAt = l.decimalAt, exponentAt = l.exponentAt, slashAt = l.slashAt, percents = l.percents, scale = l.scale;
    const bool grouping = l.grouping;
    const std::vector<bool>& commaUsed = l.commaUsed;

    double x = std::fabs(v);
    // Each '%' multiplies by 100 and each scaling comma divides by 1000: "0.0%" turns 0.125 into
    // 12.5, and "0," turns 12345 into 12.345 before rounding.
    for (int p = 0; p < percents; ++p) x *= 100.0;
    for (int c = 0; c < scale; ++c) x /= 1000.0;
    // Enough percent signs overflow any value: nothing sensible to show.
    if (!std::isfinite(x)) return std::wstring();

    // Placeholders of each part.
    const std::vector<std::size_t>&intSlots = l.intSlots, &fracSlots = l.fracSlots, &expSlots = l.expSlots, &numSlots = l.numSlots,
                                   &denSlots = l.denSlots, &wholeSlots = l.wholeSlots;

    // The text of each placeholder; a code's tokens are few, so they live on the stack.
    std::wstring local[24];
    // Indexed by token position; only placeholder positions (and the blanked fraction area) get
    // text.
    std::vector<std::wstring> spilled(t.size() > 24 ? t.size() : 0);
    std::wstring* const fill = t.size() > 24 ? spilled.data() : local;
    std::string intDigits, fracDigits;
    bool nonZero = false;
    int exponent = 0;

    // Without grouping, digits fill the slots right-aligned: "00" with 5 gives "05". A '#' slot
    // with no digit stays empty and a '?' slot becomes a blank. With grouping, the whole grouped
    // string goes into the first slot and the other slots stay empty.
    auto fillInteger = [&](const std::vector<std::size_t>& slots, const std::string& digits, bool group) {
        if (slots.empty()) return;
        if (group) {
            std::wstring text = widen(digits);
            // Pad to the placeholders that always show.
            std::wstring pad;
            // Example: "#,##0" with 0 has no digits, so only the '0' slot pads, giving "0".
            for (std::size_t k = slots.size(); k > digits.size(); --k) {
                const wchar_t ch = t[slots[slots.size() - k]].ch;
                if (ch == L'0') pad += L'0';
                else if (ch == L'?') pad += L' ';
                else if (!pad.empty()) pad += L'0';
            }
            fill[slots.front()] = groupDigits(pad + text, loc);
            return;
        }
        const std::size_t n = slots.size();
        for (std::size_t k = 0; k < n; ++k) {
            const std::size_t fromRight = n - 1 - k;
            std::wstring& out = fill[slots[k]];
            if (fromRight < digits.size()) out = std::wstring(1, static_cast<wchar_t>(digits[digits.size() - 1 - fromRight]));
            else if (t[slots[k]].ch == L'0') out = L"0";
            else if (t[slots[k]].ch == L'?') out = L" ";
            // Digits that do not fit the slots all go in front of the first slot: "0" with 123
            // gives "123".
            if (k == 0 && digits.size() > n) out = widen(digits.substr(0, digits.size() - n)) + out;
        }
    };
    // Expects as many digits as slots, which holds because decimals is fracSlots.size(). Example:
    // "0.0#" with 1.5 gives digits "50", and the trailing 0 under '#' vanishes: "1.5"; under
    // "0.0?" it shows "1.5 ".
    auto fillFraction = [&](const std::vector<std::size_t>& slots, const std::string& digits) {
        // Trailing zeros vanish under "#" and become blanks under "?".
        std::size_t last = digits.size();
        while (last > 0 && digits[last - 1] == '0' && t[slots[last - 1]].ch != L'0') --last;
        for (std::size_t k = 0; k < slots.size(); ++k) {
            if (k < last) fill[slots[k]] = std::wstring(1, static_cast<wchar_t>(digits[k]));
            else if (t[slots[k]].ch == L'?') fill[slots[k]] = L" ";
        }
    };

    if (slashAt >= 0) {
        long long den = 0;
        bool fixed = denSlots.empty();
        // The fixed denominator is read from the literal text after the slash: "# ?/8" gives 8.
        if (fixed) den = std::wcstoll(t[static_cast<std::size_t>(slashAt) + 1].text.c_str(), nullptr, 10);
        const bool hasWhole = !wholeSlots.empty();
        double whole = hasWhole ? std::floor(x) : 0.0;
        const double frac = x - whole;
        long long num = 0;
        if (fixed) {
            if (den <= 0) den = 1;
            // Example: "# ?/8" with 2.3 gives whole 2, and 0.3 * 8 = 2.4 rounds to 2: "2 2/8".
            num = static_cast<long long>(std::floor(frac * static_cast<double>(den) + 0.5));
        } else {
            // maxDen is 9 for one denominator slot and 99 for two, capped at 9999. Ties keep the
            // smaller denominator. Example: "# ?/?" with 2.3 gives "2 2/7", as 2/7 misses 0.3 by
            // 0.014 while 1/3 misses by 0.033.
            long long maxDen = 1;
            for (std::size_t k = 0; k < denSlots.size() && k < 4; ++k) maxDen *= 10;
            --maxDen;
            double best = 2.0;
            for (long long d = 1; d <= maxDen; ++d) {
                const long long n = static_cast<long long>(std::floor(frac * static_cast<double>(d) + 0.5));
                const double err = std::fabs(frac - static_cast<double>(n) / static_cast<double>(d));
                if (err < best - 1e-12) {
                    best = err;
                    num = n;
                    den = d;
                }
            }
        }
        // A fraction that rounds to one whole, such as 0.99 under "# ?/?" (1/1), moves into the
        // whole part and leaves num 0, so the value shows as "1" with a blank fraction.
        if (hasWhole && num == den && den > 0) {
            whole += 1;
            num = 0;
        }
        // When nothing non-zero shows, no minus sign is added.
        nonZero = whole != 0 || num != 0;
        std::string wholeDigits;
        if (whole >= 1) {
            char buf[64];
            std::snprintf(buf, sizeof buf, "%.0f", whole);
            wholeDigits = buf;
        }
        fillInteger(wholeSlots, wholeDigits, false);
        if (hasWhole && num == 0) {
            // Whole numbers show blanks where the fraction would be.
            if (wholeDigits.empty()) fill[wholeSlots.back()] = L"0";
            for (std::size_t k = numSlots.front(); k < t.size() && k <= (denSlots.empty() ? static_cast<std::size_t>(slashAt) + 1 : denSlots.back()); ++k) {
                const std::size_t w = t[k].kind == tLiteral ? t[k].text.size() : 1;
                fill[k] = std::wstring(w, L' ');
            }
        } else {
            fillInteger(numSlots, std::to_string(num), false);
            if (!fixed) {
                const std::string d = std::to_string(den);
                for (std::size_t k = 0; k < denSlots.size(); ++k) {
                    if (k < d.size()) fill[denSlots[k]] = std::wstring(1, static_cast<wchar_t>(d[k]));
                    else if (t[denSlots[k]].ch == L'?') fill[denSlots[k]] = L" ";
                }
                // Denominator digits are left-aligned; a denominator longer than its slots spills
                // into the last slot.
                if (d.size() > denSlots.size()) fill[denSlots.back()] += widen(d.substr(denSlots.size()));
            }
        }
        std::wstring out;
        const bool blankFraction = hasWhole && num == 0;
        for (std::size_t k = 0; k < t.size(); ++k) {
            const Token& tok = t[k];
            const bool inFraction = blankFraction && k >= numSlots.front() &&
                                    k <= (denSlots.empty() ? static_cast<std::size_t>(slashAt) + 1 : denSlots.back());
            if (tok.kind == tDigit || inFraction) out += fill[k];
            else if (tok.kind == tLiteral || tok.kind == tSlash || tok.kind == tPercent) out += tok.text;
            else if (tok.kind == tGeneral) out += GeneralFmtResolver::Format(x);
        }
        if (showSign && v < 0 && nonZero) out.insert(0, L"-");
        return out;
    }

    const int decimals = static_cast<int>(fracSlots.size());
    if (exponentAt >= 0) {
        const int intCount = static_cast<int>(intSlots.size());
        if (x != 0) {
            // Example: "0.00E+00" with 12345 gives exponent 4 and mantissa 1.2345, that is
            // "1.23E+04".
            exponent = static_cast<int>(std::floor(std::log10(x)));
            // Engineering example: "##0.0E+0" has three integer slots, so 12345 (exponent 4) drops
            // to exponent 3 with mantissa 12.345, giving "12.3E+3".
            if (intCount > 1) {
                // Engineering form: exponents in steps of the integer placeholders.
                exponent = static_cast<int>(std::floor(static_cast<double>(exponent) / intCount)) * intCount;
            }
        }
        // Rounding can add an integer digit: 9.999 under "0.00E+00" gives "10.00" at exponent 0,
        // so the exponent rises to 1 and the mantissa is redone as "1.00", giving "1.00E+01".
        for (int attempt = 0; attempt < 2; ++attempt) {
            const double mantissa = x / std::pow(10.0, exponent);
            decimalDigits(mantissa, decimals, intDigits, fracDigits);
            const int limit = intCount > 1 ? intCount : 1;
            if (static_cast<int>(intDigits.size()) > limit) {
                exponent += limit;
                continue;
            }
            break;
        }
    } else {
        decimalDigits(x, decimals, intDigits, fracDigits);
    }
    // A value that rounds to zero counts as zero, so it gets no minus sign.
    nonZero = !intDigits.empty() || fracDigits.find_first_not_of('0') != std::string::npos;

    fillInteger(intSlots, intDigits, grouping);
    fillFraction(fracSlots, fracDigits);
    if (exponentAt >= 0) {
        // The exponent's magnitude is padded with zeros to the slot count: "E+00" with exponent 4
        // gives "04".
        std::string e = std::to_string(exponent < 0 ? -exponent : exponent);
        while (e.size() < expSlots.size()) e.insert(0, 1, '0');
        fillInteger(expSlots, e, false);
    }

    std::wstring out;
    for (std::size_t k = 0; k < t.size(); ++k) {
        const Token& tok = t[k];
        switch (tok.kind) {
            case tDigit: out += fill[k]; break;
            case tDecimal:
                // Only the layout's decimal point follows the locale.
                if (static_cast<int>(k) == decimalAt) out += loc.decimalPoint;
                else out += tok.text;
                break;
            case tComma:
                // Commas used for grouping or scaling are dropped; any other comma prints.
                if (!commaUsed[k]) out += tok.text;
                break;
            case tExponent:
                out += tok.text;
                // A negative exponent always shows '-'; '+' appears only for "E+".
                if (exponent < 0) out += L'-';
                else if (tok.plus) out += L'+';
                break;
            case tGeneral: out += GeneralFmtResolver::Format(x); break;
            case tText: break;
            default: out += tok.text; break;
        }
    }
    // Example: -0.001 under "0.00" rounds to "0.00" and shows without "-".
    if (showSign && v < 0 && nonZero) out.insert(0, L"-");
    return out;
}

namespace {

// A small count as text, without the cost of a formatted print.
std::wstring decimal(long long v) {
    // 24 characters hold the 19 digits of any long long plus a sign; negating through unsigned
    // keeps the most negative value intact.
    wchar_t b[24];
    wchar_t* p = b + 24;
    const bool negative = v < 0;
    unsigned long long u = negative ? 0ull - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
    do {
        *--p = static_cast<wchar_t>(L'0' + u % 10);
        u /= 10;
    } while (u != 0);
    if (negative) *--p = L'-';
    return std::wstring(p, b + 24);
}

std::wstring twoDigits(int v) {
    // Values 0 to 99 are written directly, always as two digits; anything else goes through
    // swprintf.
    if (v >= 0 && v < 100) return std::wstring{static_cast<wchar_t>(L'0' + v / 10), static_cast<wchar_t>(L'0' + v % 10)};
    wchar_t b[16];
    std::swprintf(b, 16, L"%02d", v);
    return b;
}

}  // namespace

// Rounds the serial to the precision shown, splits it with SerialToTm, then writes each token from
// the tm fields, the locale names and the elapsed totals.
std::wstring FormatCode::formatDate(const Section& s, double v, bool date1904) const {
    const NumberLocale& loc = NumberLocale::current();
    const std::vector<Token>& t = s.tokens;
    int fractionDigits = -1;
    bool twelveHour = false;
    for (const Token& k : t) {
        if (k.kind == tSecFraction) fractionDigits = k.width;
        if (k.kind == tAmPm) twelveHour = true;
    }
    // Round to what is shown: whole seconds, or the shown fraction of them.
    double unit = 1.0 / 86400.0;
    // Example: "ss.00" shows hundredths, so the unit becomes one 8,640,000th of a day.
    if (fractionDigits > 0) unit /= std::pow(10.0, fractionDigits);
    // Rounding before the split keeps 60 seconds from showing: 0.9999999 under "h:mm:ss" rounds to
    // 1.0, that is midnight of the next day.
    const double rounded = std::floor(v / unit + 0.5) * unit;
    std::tm tm;
    double fraction = 0;
    // A negative or out-of-range serial shows nothing.
    if (!SerialToTm(rounded, date1904, tm, &fraction)) return std::wstring();
    // Elapsed totals use the rounded serial without the 1904 shift: 1.5 under "[h]" gives 36.
    const double totalSeconds = std::floor(rounded * 86400.0 + 1e-6);

    std::wstring out;
    for (const Token& k : t) {
        switch (k.kind) {
            case tYear: {
                const int year = tm.tm_year + 1900;
                // y and yy give two digits and yyy or longer the full year; serial 0 shows the
                // year 1900.
                if (k.width <= 2) out += twoDigits(year % 100);
                else out += decimal(year);
                break;
            }
            case tMonth:
                // Widths: m is a number, mm two digits, mmm the abbreviated name, mmmmm the first
                // letter of the full name, and mmmm or 6 and more letters the full name.
                if (k.width == 1) out += decimal(tm.tm_mon + 1);
                else if (k.width == 2) out += twoDigits(tm.tm_mon + 1);
                else if (k.width == 3) out += loc.monthsAbbr[tm.tm_mon];
                else if (k.width == 5) out += loc.monthsFull[tm.tm_mon].substr(0, 1);
                else out += loc.monthsFull[tm.tm_mon];
                break;
            case tDay:
                // d and dd give the day of the month; ddd and dddd or longer give the abbreviated
                // and full weekday names.
                if (k.width == 1) out += decimal(tm.tm_mday);
                else if (k.width == 2) out += twoDigits(tm.tm_mday);
                else if (k.width == 3) out += loc.daysAbbr[tm.tm_wday];
                else out += loc.daysFull[tm.tm_wday];
                break;
            case tHour: {
                int h = tm.tm_hour;
                // The 12-hour clock applies only when the section has AM/PM or A/P: hour 0 shows
                // 12 and hour 13 shows 1.
                if (twelveHour) {
                    h %= 12;
                    if (h == 0) h = 12;
                }
                out += k.width >= 2 ? twoDigits(h) : decimal(h);
                break;
            }
            case tMinute: out += k.width >= 2 ? twoDigits(tm.tm_min) : decimal(tm.tm_min); break;
            case tSecond: out += k.width >= 2 ? twoDigits(tm.tm_sec) : decimal(tm.tm_sec); break;
            case tSecFraction: {
                // Digits beyond the ninth are zeros: the buffer holds those
                // nine, however many placeholders the code has.
                const int digits = std::min(k.width, 9);
                wchar_t b[32];
                // Example: a fraction of 0.25 with two digits prints "0.25", and the "0." is cut
                // off to leave "25".
                const int n = std::swprintf(b, 32, L"%.*f", digits, fraction);
                const std::wstring f = n > 0 ? std::wstring(b, static_cast<std::size_t>(n)) : std::wstring();
                out += loc.decimalPoint;
                out += f.size() > 2 ? f.substr(2) : std::wstring(static_cast<std::size_t>(digits), L'0');
                if (k.width > digits) out.append(static_cast<std::size_t>(k.width - digits), L'0');
                break;
            }
            case tAmPm:
                // AM/PM uses the locale's strings; A/P keeps the case of the code's first letter,
                // so "a/p" gives "a" or "p".
                if (k.width == 2) {
                    out += tm.tm_hour < 12 ? loc.am : loc.pm;
                } else {
                    const bool lower = !k.text.empty() && std::iswlower(k.text[0]);
                    out += tm.tm_hour < 12 ? (lower ? L"a" : L"A") : (lower ? L"p" : L"P");
                }
                break;
            case tElapsedH: {
                // Total hours with no wrap at 24, unlike the hour field: 1.5 days gives "36", and
                // "[hhh]" would give "036".
                std::wstring h = decimal(static_cast<long long>(totalSeconds / 3600));
                while (static_cast<int>(h.size()) < k.width) h.insert(0, 1, L'0');
                out += h;
                break;
            }
            case tElapsedM: {
                // Total minutes: 1.5 days under "[m]" gives 2160.
                std::wstring m = decimal(static_cast<long long>(totalSeconds / 60));
                while (static_cast<int>(m.size()) < k.width) m.insert(0, 1, L'0');
                out += m;
                break;
            }
            case tElapsedS: {
                std::wstring sec = decimal(static_cast<long long>(totalSeconds));
                while (static_cast<int>(sec.size()) < k.width) sec.insert(0, 1, L'0');
                out += sec;
                break;
            }
            // General inside a date section shows the serial itself.
            case tGeneral: out += GeneralFmtResolver::Format(v); break;
            case tText: break;
            default: out += k.text; break;
        }
    }
    return out;
}

// ---------------------------------------------------------------- resolvers

DynamicResolver::DynamicResolver(const std::wstring& code) : m_code(code), m_compiled(new FormatCode(code)) {}

DynamicResolver::~DynamicResolver() {}

// Fill marks are removed; callers that need the fill position use ResolveFilled.
std::wstring DynamicResolver::Resolve(double value) {
    // The empty code and "General" read as General.
    std::size_t fillAt;
    return withoutFill(m_compiled->format(value, m_date1904), fillAt);
}

// fillAt receives the index in the returned text where the first "*" fill belonged, or npos when
// the code has none.
std::wstring DynamicResolver::ResolveFilled(double value, std::size_t& fillAt) {
    return withoutFill(m_compiled->format(value, m_date1904), fillAt);
}

std::wstring DynamicResolver::ResolveText(const std::wstring& text) const {
    std::size_t fillAt;
    return withoutFill(m_compiled->formatText(text), fillAt);
}

// The colour of the section chosen for the value, e.g. 0xFF0000 for negatives under "0;[Red]0", or
// kNoColor.
unsigned DynamicResolver::ColorFor(double value) const { return m_compiled->colorFor(value); }

bool DynamicResolver::IsDate() const { return m_compiled->isDate(); }

std::size_t DynamicResolver::TokenCount() const { return m_compiled->tokenCount(); }

// Compiles code afresh on every call, so it costs a parse per value; it uses this resolver's date
// system.
std::wstring DynamicResolver::DoubleToFormattedString(const std::wstring& code, double value) {
    std::size_t fillAt;
    return withoutFill(FormatCode(code).format(value, m_date1904), fillAt);
}

DateMDYYResolver::DateMDYYResolver() : m_withTime(false) {}
DateMDYYResolver::DateMDYYResolver(bool withTime) : m_withTime(withTime) {}
DateMDYYResolver::~DateMDYYResolver() {}

std::wstring DateMDYYResolver::Resolve(double value) {
    // Rejects NaN too, as well as values outside the int range.
    if (!(value >= INT_MIN && value <= INT_MAX)) return std::wstring();
    // The locale's short date, compiled again only when it changes.
    const std::wstring& date = NumberLocale::current().shortDate;
    // 5 is the length of the " h:mm" that the date-and-time form appends.
    const std::size_t tail = m_withTime ? 5 : 0;
    // The code is unchanged when its length and leading date part both match the locale's current
    // short date; only then is the compiled code kept.
    if (!m_compiled || m_code.size() != date.size() + tail || m_code.compare(0, date.size(), date) != 0) {
        std::wstring code = date;
        if (m_withTime) code += L" h:mm";
        m_compiled.reset(new FormatCode(code));
        m_code = code;
    }
    return m_compiled->format(value, m_date1904);
}

const std::vector<BuiltInFormat>& BuiltInFormats() {
    // Built-in format ids with their codes; id 0's empty code reads as General.
    static const std::vector<BuiltInFormat> formats = {
        {1, L"0"}, {0, L""}, {2, L"0.00"}, {3, L"#,##0"}, {4, L"#,##0.00"},
        {5, L"($#,##0_);($#,##0)"}, {6, L"($#,##0_);[Red]($#,##0)"},
        {7, L"($#,##0.00_);($#,##0.00)"}, {8, L"($#,##0.00_);[Red]($#,##0.00)"},
        {9, L"0%"}, {10, L"0.00%"}, {11, L"0.00E+00"}, {12, L"# ?/?"}, {13, L"# ?\?/?\?"},
        {14, L"m/d/yy"}, {15, L"d-mmm-yy"}, {16, L"d-mmm"}, {17, L"mmm-yy"},
        {18, L"h:mm AM/PM"}, {19, L"h:mm:ss AM/PM"}, {20, L"h:mm"}, {21, L"h:mm:ss"}, {22, L"m/d/yy h:mm"},
        {37, L"(#,##0_);(#,##0)"}, {38, L"(#,##0_);[Red](#,##0)"},
        {39, L"(#,##0.00_);(#,##0.00)"}, {40, L"(#,##0.00_);[Red](#,##0.00)"},
        {41, L"_(* #,##0_);_(* (#,##0);_(* \"-\"_);_(@_)"},
        {42, L"_($* #,##0_);_($* (#,##0);_($* \"-\"_);_(@_)"},
        {43, L"_(* #,##0.00_);_(* (#,##0.00);_(* \"-\"??_);_(@_)"},
        {44, L"_($* #,##0.00_);_($* (#,##0.00);_($* \"-\"??_);_(@_)"},
        {45, L"mm:ss"}, {46, L"[h]:mm:ss"}, {47, L"mm:ss.0"}, {48, L"##0.0E+0"}, {49, L"@"},
    };
    return formats;
}

std::unique_ptr<IBiffFmtDataResolver> MakeBuiltInResolver(unsigned int id, const std::wstring& code) {
    switch (id) {
        case 0:
        case 49:  // text format: numbers still read as General
            // Zero shows "0"; every other value shows in General form.
            return std::unique_ptr<IBiffFmtDataResolver>(new GeneralFmtResolver(L"0"));
        // Ids 14 and 22 follow the locale's short date instead of the table's "m/d/yy".
        case 14: return std::unique_ptr<IBiffFmtDataResolver>(new DateMDYYResolver());
        case 22: return std::unique_ptr<IBiffFmtDataResolver>(new DateMDYYHMMResolver());
        // The table's short forms of these codes put the parenthesis in the
        // positive section too; the application shows them as below.
        case 5: return std::unique_ptr<IBiffFmtDataResolver>(new DynamicResolver(L"\\$#,##0_);\\(\\$#,##0\\)"));
        // "_)" leaves a blank the width of ")" after positives so they line up with parenthesised
        // negatives.
        case 6: return std::unique_ptr<IBiffFmtDataResolver>(new DynamicResolver(L"\\$#,##0_);[Red]\\(\\$#,##0\\)"));
        case 7: return std::unique_ptr<IBiffFmtDataResolver>(new DynamicResolver(L"\\$#,##0.00_);\\(\\$#,##0.00\\)"));
        case 8: return std::unique_ptr<IBiffFmtDataResolver>(new DynamicResolver(L"\\$#,##0.00_);[Red]\\(\\$#,##0.00\\)"));
        case 37: return std::unique_ptr<IBiffFmtDataResolver>(new DynamicResolver(L"#,##0_);\\(#,##0\\)"));
        case 38: return std::unique_ptr<IBiffFmtDataResolver>(new DynamicResolver(L"#,##0_);[Red]\\(#,##0\\)"));
        case 39: return std::unique_ptr<IBiffFmtDataResolver>(new DynamicResolver(L"#,##0.00_);\\(#,##0.00\\)"));
        case 40: return std::unique_ptr<IBiffFmtDataResolver>(new DynamicResolver(L"#,##0.00_);[Red]\\(#,##0.00\\)"));
        // Any other id, listed or not, compiles the code the caller passes in.
        default: return std::unique_ptr<IBiffFmtDataResolver>(new DynamicResolver(code));
    }
}

}  // namespace excel_common
}  // namespace reader
