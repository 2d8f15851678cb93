#include "Output/powerpoint/PowerPointDocumentWriter.h"

#include "Common/ExceptionContainer.h"

void PowerPointDocumentWriter::__convert() {
    if (!m_document) {
        common::raise(eEx_Exception, "There is no presentation to write.");
        return;
    }
    __writeMeta(m_document.get());
    if (common::errorPending()) return;
    __writeContent(&m_document->getContent());
}
