// Compiles a number format code made of the fuzzer's bytes and shows a few
// values through it.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "Reader/Excel/common/NumberFormat.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 8) return 0;
    double value;
    std::memcpy(&value, data, sizeof value);
    std::wstring code;
    for (std::size_t i = 8; i + 1 < size && code.size() < 256; i += 2)
        code.push_back(static_cast<wchar_t>(data[i] | (data[i + 1] << 8)));
    reader::excel_common::DynamicResolver r(code);
    r.Resolve(value);
    r.Resolve(-value);
    r.Resolve(std::floor(value));
    r.ResolveText(L"text");
    return 0;
}
