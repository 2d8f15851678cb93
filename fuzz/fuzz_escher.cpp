// Reads the fuzzer's bytes as office drawing records, then as a delay
// stream for the pictures the records announced.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "Common/ExceptionContainer.h"
#include "Reader/common/Mso/Escher.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (std::freopen("/dev/null", "w", stdout) == nullptr) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::stringstream s(bytes);
    common::clearError();
    reader::escher::MsoDispatcher d;
    d.__Dispatch(s);
    common::clearError();
    if (reader::escher::MsofbtDggContainer* g = d.getDrawingGroup()) {
        std::stringstream delay(bytes);
        g->LoadDelayedBodies(delay);
        for (auto it = g->Begin(); it != g->End(); ++it) {
            if ((*it)->isWMF()) (*it)->PlaceableWmf(0, 0);
            (*it)->GetImageType();
        }
    }
    const std::uint32_t scheme[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    for (auto dg = d.Begin(); dg != d.End(); ++dg)
        for (auto sp = (*dg)->Begin(); sp != (*dg)->End(); ++sp) {
            (*sp)->CorrectColors(scheme);
            reader::escher::GroupRect r;
            (*sp)->getEscherCoord(r);
        }
    return 0;
}
