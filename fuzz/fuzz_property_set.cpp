// Reads the fuzzer's bytes as an OLE property-set stream, as the core and
// application parts of a package, and decodes them through the code pages
// the summaries may name.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Common/CodePage.h"
#include "Common/PropertySet.h"
#include "Common/xml/DOM.h"
#include "Reader/common/PackageProperties.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (std::freopen("/dev/null", "w", stdout) == nullptr) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    common::DocumentProperties props;
    common::ReadPropertySetStream(data, size, props);
    props.namedValues();
    expatc::DOMDocument doc;
    if (size < (1u << 20) && doc.parseXML(reinterpret_cast<const char*>(data), static_cast<int>(size), nullptr) == 0) {
        common::DocumentProperties package;
        bool badDate = false;
        reader::common::ReadCoreProperties(doc.getDocumentElement(), package, &badDate);
        reader::common::ReadAppProperties(doc.getDocumentElement(), package);
        package.namedValues();
    }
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
