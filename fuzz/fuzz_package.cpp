// Opens the fuzzer's bytes as a 2007 package, from a file and from memory,
// and loads every part the way the readers do: content types, relationships
// with their targets resolved, parts by key, by path and by exact name.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Common/zip/UnZipStorage.h"
#include "FuzzSupport.h"
#include "Reader/common/DomDocFactory.h"
#include "Reader/common/PartRelationships.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::quietStdout();
    setenv("OFFICE_PLUGINS_MEMORY_LIMIT", "64", 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (!fuzzsupport::writeScratch("zip", data, size)) return 0;
    const std::string& path = fuzzsupport::scratchFile("zip");

    const std::wstring wide(path.begin(), path.end());
    reader::common::DomDocFactory factory(wide);
    if (expatc::DOMDocument* types = factory.GetDOMDocument(L"[Content_Types].xml")) {
        reader::common::ContentTypes ct(types);
        ct.GetPartNameByType(L"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml");
    }
    common::tools::UnZipStorage zip(wide, false);
    for (const std::wstring& name : zip.getFiles()) {
        expatc::DOMDocument* doc = factory.GetDOMDocumentByPName(name);
        if (doc != nullptr && doc->getDocumentElement() != nullptr && name.find(L".rels") != std::wstring::npos) {
            reader::common::RelMap rels(doc->getDocumentElement());
            rels.GetIDsByType(L"http://schemas.openxmlformats.org/officeDocument/2006/relationships/image");
        }
        factory.GetPathByKey(name);
        factory.GetFileDataByFKey(name);
    }
    factory.eraseDomDocuments();

    reader::common::DomDocFactory inMemory(data, size);
    const reader::common::PartRelationships root(inMemory, L"");
    std::wstring main = root.FirstPartOfType(L"officeDocument");
    for (const std::wstring& name : zip.getFiles()) {
        const reader::common::PartRelationships rels(inMemory, name);
        for (const reader::common::Relationship& r : rels.all()) {
            if (r.external || r.target.empty()) continue;
            inMemory.GetPartData(r.target);
            inMemory.HasPart(reader::common::ResolvePartName(main, r.target));
        }
        inMemory.GetPart(name);
    }
    inMemory.eraseDomDocuments();
    return 0;
}
