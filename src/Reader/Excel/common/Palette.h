#pragma once

namespace reader {
namespace excel_common {

// The standard colour palette of the binary format, indexes 8 to 63; the
// 2007 format's indexed colours default to it as well.
extern const unsigned kStandardPalette[56];

}  // namespace excel_common
}  // namespace reader
