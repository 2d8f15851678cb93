// Opens a compound file made of the fuzzer's bytes and reads every stream.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Common/CompoundStorage.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The reader logs every damage it meets; keep the run quiet.
    fuzzsupport::quietStdout();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (!fuzzsupport::writeScratch("cfb", data, size)) return 0;
    const std::string& path = fuzzsupport::scratchFile("cfb");

    CCompoundStorage storage;
    // The same bytes read in place: they must give the same storage.
    CCompoundStorage inPlace;
    const bool opened = storage.OpenStorage(path.c_str());
    if (inPlace.OpenStorage(data, size) != opened) std::abort();
    if (!opened) return 0;
    if (inPlace.entryCount() != storage.entryCount()) std::abort();
    std::vector<unsigned char> buffer(4099), other(4099);
    for (unsigned i = 0; i < storage.entryCount(); ++i) {
        std::unique_ptr<CCompoundStream> s(storage.OpenStreamByIndex(i));
        std::unique_ptr<CCompoundStream> m(inPlace.OpenStreamByIndex(i));
        if (!s || !m) continue;
        unsigned long got = 0, gotOther = 0;
        std::size_t total = 0;
        for (;;) {
            const unsigned long want = 1 + (i * 997) % buffer.size();
            const long rc = s->Read(buffer.data(), want, &got);
            const long rcOther = m->Read(other.data(), want, &gotOther);
            if (rc != rcOther || got != gotOther || !std::equal(buffer.begin(), buffer.begin() + got, other.begin()))
                std::abort();
            if (rc != 0) break;
            total += got;
            if (total > s->size()) std::abort();  // never more than the stream holds
        }
    }
    const ContainerEntry* first = storage.entry(1);
    if (first != nullptr) storage.GetChildIndex(first->name.c_str(), L"Workbook");
    storage.GetChildIndex(L"Root Entry", L"WordDocument");
    return 0;
}
