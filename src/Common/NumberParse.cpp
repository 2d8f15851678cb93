#include "Common/NumberParse.h"

#include <locale.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

#include <charconv>
#include <system_error>

namespace common {

namespace {

// One "C" locale for the process; never freed, as it is needed until exit.
locale_t cLocale() {
    static const locale_t c = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(0));
    return c;
}

}  // namespace

double StrtodC(const char* text, char** end) {
    // Plain decimals (what workbooks hold by the million) are read by
    // from_chars, which gives the same nearest value at a fraction of the
    // cost; blanks, signs, hexadecimal and values out of range go on below.
    const char* p = text + (text[0] == '-' ? 1 : 0);
    if (((p[0] >= '0' && p[0] <= '9') || (p[0] == '.' && p[1] >= '0' && p[1] <= '9')) && !(p[0] == '0' && (p[1] == 'x' || p[1] == 'X'))) {
        double value = 0;
        const std::from_chars_result r = std::from_chars(text, text + strlen(text), value);
        if (r.ec == std::errc()) {
            if (end != nullptr) *end = const_cast<char*>(r.ptr);
            return value;
        }
    }
    const locale_t c = cLocale();
    if (c == static_cast<locale_t>(0)) {
        // Without a locale object the text cannot be read safely.
        if (end != nullptr) *end = const_cast<char*>(text);
        return 0;
    }
    return strtod_l(text, end, c);
}

double WcstodC(const wchar_t* text, wchar_t** end) {
    const locale_t c = cLocale();
    if (c == static_cast<locale_t>(0)) {
        if (end != nullptr) *end = const_cast<wchar_t*>(text);
        return 0;
    }
    return wcstod_l(text, end, c);
}

bool ParseDouble(const char* text, double& out, const char** end) {
    out = 0;
    if (end != nullptr) *end = text;
    if (text == nullptr) return false;
    char* stop = nullptr;
    const double d = StrtodC(text, &stop);
    if (stop == text) return false;
    out = d;
    if (end != nullptr) *end = stop;
    return true;
}

bool ParseDouble(const wchar_t* text, double& out, const wchar_t** end) {
    out = 0;
    if (end != nullptr) *end = text;
    if (text == nullptr) return false;
    wchar_t* stop = nullptr;
    const double d = WcstodC(text, &stop);
    if (stop == text) return false;
    out = d;
    if (end != nullptr) *end = stop;
    return true;
}

bool ParseWholeDouble(const std::string& text, double& out) {
    const char* end = nullptr;
    return ParseDouble(text.c_str(), out, &end) && *end == '\0';
}

}  // namespace common
