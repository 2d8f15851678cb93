// Hands the fuzzer's bytes to the WMF and EMF converters, as the pictures of
// a document would be.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Common/images/MetafileConverters.h"
#include "Common/images/MetafileText.h"

namespace {

std::string scratch(const char* suffix) {
    static std::string base;
    if (base.empty()) {
        char pattern[] = "/tmp/tessaro-fuzz-mf-XXXXXX";
        if (mkdtemp(pattern) != nullptr) base = pattern;
    }
    return base + "/out" + suffix;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (std::freopen("/dev/null", "w", stdout) == nullptr) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2 || size > (1u << 20)) return 0;
    const char* body = reinterpret_cast<const char*>(data + 1);
    common::images::MetafileText(data + 1, size - 1);
    if (data[0] & 1) {
        const std::string png = scratch(".png");
        CWmfConverter::ConvertWmfToPng_memory(body, static_cast<int>(size - 1), png.c_str());
    } else {
        const std::string png = scratch(".png");
        common::images::CEmfConverter::convertToPngFromMemory(body, static_cast<unsigned>(size - 1), png,
                                                               std::wstring(png.begin(), png.end()));
    }
    return 0;
}
