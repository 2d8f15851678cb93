#pragma once

#include <string>

#include "Common/Export.h"
#include "TrDispatcher/StepInfo.h"
#include "tessaro/tessaro.h"

namespace common {
class ConversionContext;
}

namespace Tessaro {

// The default callback: logs every message.
TSRO_EXPORTED TSRO_BOOL TSROExportCallback(TSRO_ULONG message, const wchar_t* text,
                                           void* userData);

// Label the default callback logs for a message code.
const wchar_t* messageLabel(TSRO_ULONG message);

// Runs one conversion for the host.
class TSRO_EXPORTED OfficeConverter {
public:
    explicit OfficeConverter(const TSRO_EXPORT* exp);
    ~OfficeConverter();

    int convertFile(const char* szFilename, const char* szOptions);

    // Turns the pending error into the status and, on failure, the one
    // MESSAGE_ERROR callback.
    int finish();

private:
    void run(const char* szFilename, const char* szOptions, ::common::ConversionContext& context);
    void sendError(const std::wstring& text);

    TSRO_EXPORT m_export;
};

}  // namespace Tessaro

// Forwards worker steps to the host callback.
class StepEvent : public IStepEvent {
public:
    explicit StepEvent(const TSRO_EXPORT& exp) : m_export(exp) {}
    ~StepEvent() override {}
    void __OnStepDone(IWorker* worker, StepInfo* info) override;

    // The message code and text a step becomes.
    static TSRO_ULONG messageFor(const StepInfo& info, const std::wstring** text);

private:
    TSRO_EXPORT m_export;
};
