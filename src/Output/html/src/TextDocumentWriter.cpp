/*
 * Owns the text model, refuses a null one at construction, and walks it in one fixed order. Meta,
 * content and page content all come from the same package object, with each step run only if no
 * error is pending.
 */
#include "Output/html/src/TextDocumentWriter.h"

#include "Common/ExceptionContainer.h"

TextDocumentWriter::TextDocumentWriter(std::unique_ptr<intermediate::common::ITextDocumentPackages> document,
                                       std::unique_ptr<INewFileEvent> newFileEvent,
                                       std::unique_ptr<CEngineOptions> options)
    : WriterBase(std::move(newFileEvent)), m_document(std::move(document)) {
    m_options = std::move(options);
    if (!m_document) common::raise(eEx_WordReaderException, "Invalid odf received.");
}

void TextDocumentWriter::__convert() {
    // Checking between steps means a failure in one stage skips every later stage, __endDocument
    // included.
    if (!m_document || common::errorPending()) return;
    __writeMeta(m_document.get());
    if (common::errorPending()) return;
    __writeContent(m_document.get());
    if (common::errorPending()) return;
    __writePageContent(m_document.get());
    if (common::errorPending()) return;
    __endDocument();
}
