#include "Reader/PowerPoint/97_2003/DateFields.h"

#include <cwctype>

#include "Reader/Excel/common/NumberFormat.h"

namespace reader {
namespace PowerPoint {

namespace {

// The deck's date-time formats, as number format codes.
const wchar_t* const kFormats[] = {
    L"m/d/yy",          L"dddd, mmmm dd, yyyy", L"d mmmm yyyy", L"mmmm d, yyyy", L"d-mmm-yy",
    L"mmmm yy",         L"mmm-yy",              L"mm/dd/yy h:mm", L"mm/dd/yy h:mm AM/PM", L"h:mm",
    L"h:mm:ss",         L"h:mm AM/PM",          L"h:mm:ss AM/PM"};

std::wstring format(const std::wstring& code, double serial) {
    reader::excel_common::DynamicResolver resolver(code);
    return resolver.Resolve(serial);
}

}  // namespace

double LocalSerial(std::time_t moment) {
    std::tm local{};
    if (localtime_r(&moment, &local) == nullptr) return 25569.0 + static_cast<double>(moment) / 86400.0;
    // Days from the civil date, so that the time zone's offset is the host's.
    int y = local.tm_year + 1900;
    const int m = local.tm_mon + 1;
    y -= m <= 2;
    const long era = (y >= 0 ? y : y - 399) / 400;
    const long yoe = y - era * 400;
    const long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + local.tm_mday - 1;
    const long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    const long days = era * 146097 + doe - 719468;  // since 1970-01-01
    return 25569.0 + days + (local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec) / 86400.0;
}

std::wstring FormatDateField(unsigned formatIndex, double serial) {
    const unsigned count = sizeof kFormats / sizeof kFormats[0];
    return format(kFormats[formatIndex < count ? formatIndex : 0], serial);
}

std::wstring FormatPictureDateField(const std::wstring& picture, double serial) {
    // Rich-text pictures quote literals with apostrophes and tell months
    // from minutes by case, which a format code reads from the context.
    std::wstring code;
    bool literal = false;
    for (wchar_t c : picture.substr(0, 128)) {
        if (c == L'\'') {
            literal = !literal;
            code += L'"';
        } else if (c == L'"') {
            code += L"\\\"";
        } else {
            code += literal ? c : static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
        }
    }
    if (literal) code += L'"';
    if (code.empty()) return FormatDateField(0, serial);
    return format(code, serial);
}

}  // namespace PowerPoint
}  // namespace reader
