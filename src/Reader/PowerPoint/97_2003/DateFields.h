#pragma once

// The text of date fields: a slide's date that updates itself shows the
// date of the conversion in one of the deck's date-time formats.

#include <ctime>
#include <string>

namespace reader {
namespace PowerPoint {

// A moment as a spreadsheet serial (days since 1899-12-30) in local time.
double LocalSerial(std::time_t moment);

// The date in the deck's date-time format of the given index (0: short
// date ... 12: time with seconds and AM/PM); the short date for others.
std::wstring FormatDateField(unsigned formatIndex, double serial);

// The date in a rich-text picture ("dd/MM/yyyy", "h:mm am/pm").
std::wstring FormatPictureDateField(const std::wstring& picture, double serial);

}  // namespace PowerPoint
}  // namespace reader
