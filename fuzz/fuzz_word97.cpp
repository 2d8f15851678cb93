// Reads a Word 97-2003 document made of the fuzzer's bytes into the text
// model and walks everything the model holds; then reads its main text as
// a presentation does for an embedded document.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "Common/CompoundStorage.h"
#include "Common/ExceptionContainer.h"
#include "FuzzSupport.h"
#include "Reader/Word/97_2003/ContentBuilder.h"
#include "Reader/Word/97_2003/Document.h"
#include "support/TextModelText.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::quietStdout();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    CCompoundStorage storage;
    if (!storage.OpenStorage(data, size)) return 0;
    common::clearError();
    auto doc = reader::word97_2003::ReadDocument(&storage);
    if (doc) {
        const std::wstring text = testsupport::ModelText(*doc);
        // Every character of the model came from the file's bytes.
        if (text.size() > size * 4 + 4096) std::abort();
    }
    common::clearError();
    reader::word97_2003::Document document(&storage);
    if (document.ok() && reader::word97_2003::MainText(document, 1000).size() > 1000) std::abort();
    common::clearError();
    return 0;
}
