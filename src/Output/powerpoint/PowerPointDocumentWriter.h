#pragma once

#include <memory>
#include <string>

#include "Intermediate/src/common/PresentationInterfaces.h"
#include "Output/WriterBase.h"

// The part of a presentation writer that does not depend on the output
// format: it owns the model and walks it, head first, then the slides.
class PowerPointDocumentWriter : public WriterBase {
public:
    PowerPointDocumentWriter(std::unique_ptr<intermediate::common::IPowerPointDocumentPackages> document,
                             std::unique_ptr<INewFileEvent> newFileEvent)
        : WriterBase(std::move(newFileEvent)), m_document(std::move(document)) {}

    // Head, then content; stops at the first pending error.
    void __convert() override;
    void __onNewFile(const std::wstring& path) override { notifyNewFile(path); }

protected:
    virtual void __writeMeta(const intermediate::common::IPowerPointDocumentPackages* document) = 0;
    virtual void writeStyles(const intermediate::common::IPowerPointDocumentContent* content) = 0;
    virtual void __writeContent(const intermediate::common::IPowerPointDocumentContent* content) = 0;

    std::unique_ptr<intermediate::common::IPowerPointDocumentPackages> m_document;
};
