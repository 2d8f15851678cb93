// Reads a PowerPoint 97-2003 presentation made of the fuzzer's bytes into
// the presentation model and walks everything the model holds.
#include <cstdint>
#include <vector>

#include "Common/CompoundStorage.h"
#include "Common/ExceptionContainer.h"
#include "FuzzSupport.h"
#include "Reader/PowerPoint/97_2003/PowerPointReader.h"
#include "support/PresentationText.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::quietStdout();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    CCompoundStorage storage;
    if (!storage.OpenStorage(data, size)) return 0;
    common::clearError();
    auto deck = reader::PowerPoint::ReadPresentation(storage);
    if (deck) {
        (void)testsupport::PresentationText(*deck);
        const auto& content = deck->getContent();
        for (unsigned s = 0; s < content.getSlidesCount(); ++s) {
            const auto* slide = content.getSlideAt(s);
            for (unsigned i = 0; i < slide->getImageCount(); ++i) (void)slide->getImageAt(i)->GetBytes();
            (void)slide->getTitle();
        }
    }
    common::clearError();
    return 0;
}
