#pragma once

#include <memory>
#include <string>

#include "Intermediate/src/common/TextInterfaces.h"
#include "Output/WriterBase.h"

// The part of a word-processing writer that does not depend on the output
// format: it owns the model and walks it in a fixed order.
class TextDocumentWriter : public WriterBase {
public:
    TextDocumentWriter(std::unique_ptr<intermediate::common::ITextDocumentPackages> document,
                       std::unique_ptr<INewFileEvent> newFileEvent, std::unique_ptr<CEngineOptions> options);

    // Meta, content, page content, end; stops at the first pending error.
    void __convert() override;
    void __onNewFile(const std::wstring& path) override { notifyNewFile(path); }

protected:
    virtual void __writeMeta(const intermediate::common::ITextMeta* meta) = 0;
    virtual void writeStyles(const intermediate::common::ITextDocumentStyles* styles) = 0;
    virtual void __writeContent(const intermediate::common::ITextDocumentContent* content) = 0;
    virtual void __writePageContent(const intermediate::common::ITextPageContent* page) = 0;

    std::unique_ptr<intermediate::common::ITextDocumentPackages> m_document;
};
