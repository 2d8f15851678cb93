#pragma once

#include <memory>
#include <string>

#include "TrDispatcher/EngineOptions.h"
#include "TrDispatcher/StepInfo.h"

// The base of the three document writers.
class WriterBase {
public:
    WriterBase() {}
    explicit WriterBase(std::unique_ptr<INewFileEvent> newFileEvent) : m_newFileEvent(std::move(newFileEvent)) {}
    virtual ~WriterBase() {}

    virtual void __convert() = 0;
    virtual void startDocument() = 0;
    // Forwards to the notifier, when there is one, so the host learns the file.
    virtual void __onNewFile(const std::wstring& path) = 0;
    virtual void __endDocument() = 0;

    // The output folder followed directly by name (the folder ends in "/").
    std::wstring GetImageFilename(const std::wstring& name) const;
    static std::wstring convertNumToStr(int value);

    std::unique_ptr<CEngineOptions> m_options;

protected:
    void notifyNewFile(const std::wstring& path) {
        if (m_newFileEvent) m_newFileEvent->__OnNewFile(path);
    }

    std::wstring m_text;
    std::unique_ptr<INewFileEvent> m_newFileEvent;
};
