// Opens a compound file made of the fuzzer's bytes and reads every stream.
#include <unistd.h>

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
    if (!storage.OpenStorage(path.c_str())) return 0;
    std::vector<unsigned char> buffer(4099);
    for (unsigned i = 0; i < storage.entryCount(); ++i) {
        std::unique_ptr<CCompoundStream> s(storage.OpenStreamByIndex(i));
        if (!s) continue;
        unsigned long got = 0;
        std::size_t total = 0;
        while (s->Read(buffer.data(), 1 + (i * 997) % buffer.size(), &got) == 0) {
            total += got;
            if (total > s->size()) std::abort();  // never more than the stream holds
        }
    }
    const ContainerEntry* first = storage.entry(1);
    if (first != nullptr) storage.GetChildIndex(first->name.c_str(), L"Workbook");
    storage.GetChildIndex(L"Root Entry", L"WordDocument");
    return 0;
}
