// Reads the fuzzer's bytes as an OLE property-set stream, then decodes them
// through the code pages the summaries may name.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Common/CodePage.h"
#include "Common/PropertySet.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (std::freopen("/dev/null", "w", stdout) == nullptr) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    common::DocumentProperties props;
    common::ReadPropertySetStream(data, size, props);
    props.namedValues();
    // The first byte picks a code page, the rest is text in it.
    if (size > 0) {
        static const unsigned kPages[] = {874, 932, 936, 949, 950, 1200, 1250, 1251, 1252, 1253, 1254,
                                          1255, 1256, 1257, 1258, 10000, 20127, 65001, 0};
        const unsigned page = kPages[data[0] % (sizeof kPages / sizeof kPages[0])];
        static common::CodePageDecoder* decoders[sizeof kPages / sizeof kPages[0]] = {};
        common::CodePageDecoder*& d = decoders[data[0] % (sizeof kPages / sizeof kPages[0])];
        if (d == nullptr) d = new common::CodePageDecoder(page);
        const std::wstring text = d->decode(reinterpret_cast<const char*>(data + 1), size - 1);
        if (text.size() > size) std::abort();  // never more characters than bytes
    }
    return 0;
}
