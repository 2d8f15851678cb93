#pragma once

#include <string>

namespace common {

// Numbers as documents write them: "." is the decimal point whatever the
// process's locale says (strtod and wcstod follow LC_NUMERIC, so a host in a
// comma-decimal locale would read "1.5" as 1). Leading blanks, a sign,
// exponents, "inf" and "nan" are read as strtod reads them in the "C"
// locale; end (when not null) receives where the number stopped. Returns
// false, with out 0, when the text does not start with a number.
bool ParseDouble(const char* text, double& out, const char** end = nullptr);
bool ParseDouble(const wchar_t* text, double& out, const wchar_t** end = nullptr);
// The whole text must be the number (nothing after it).
bool ParseWholeDouble(const std::string& text, double& out);

// strtod and wcstod in the "C" locale, for callers that need their exact
// results (0 and end == text when there is no number).
double StrtodC(const char* text, char** end);
double WcstodC(const wchar_t* text, wchar_t** end);

}  // namespace common
