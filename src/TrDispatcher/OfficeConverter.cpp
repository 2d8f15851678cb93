/*
 * Runs one conversion for a host through a C-style callback. OfficeConverter keeps a copy of the
 * host's TSRO_EXPORT, or a zeroed one with a logging callback. run builds CEngineOptions and hands
 * them to a TrDispatcher together with a StepEvent wrapping the same callback, and it turns any
 * exception into a raised error. convertFile copies the conversion context's error into g_my_ex,
 * and finish turns that into the return status and at most one MESSAGE_ERROR. StepEvent maps each
 * worker step to a message code and lets a zero answer from the host stop a step.
 */
#include "TrDispatcher/OfficeConverter.h"

#include <cstdlib>
#include <cstring>
#include <ios>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>

#include "Common/ConversionContext.h"
#include "Common/ExceptionContainer.h"
#include "Common/Logger.h"
#include "Common/WideString.h"
#include "TrDispatcher/EngineOptions.h"
#include "TrDispatcher/Workers.h"

namespace Tessaro {

// Any code not listed is logged as MESSAGE_unknown.
const wchar_t* messageLabel(TSRO_ULONG message) {
    switch (message) {
        case MESSAGE_LOADING: return L"MESSAGE_LOADING";
        case MESSAGE_TEXT: return L"MESSAGE_TEXT";
        case MESSAGE_NEWDOCUMENT: return L"MESSAGE_NEWDOCUMENT";
        case MESSAGE_ERROR: return L"MESSAGE_ERROR";
        case MESSAGE_END: return L"MESSAGE_END";
        case MESSAGE_DONEDOCUMENT: return L"MESSAGE_DONEDOCUMENT";
        default: return L"MESSAGE_unknown";
    }
}

// Always answers 1, so with this callback the host never asks a step to stop.
TSRO_BOOL TSROExportCallback(TSRO_ULONG message, const wchar_t* text, void* /*userData*/) {
    const std::string label = common::toLogText(messageLabel(message));
    const std::string body =
        (text == nullptr || *text == L'\0') ? std::string("( empty )") : common::toLogText(text);
    TSRO_LOG_INFO("%s: %s", label.c_str(), body.c_str());
    return 1;
}

// The struct is copied, so the host's struct need not outlive construction. Without one, the
// zeroed struct leaves pUserData null and lDocType 0.
OfficeConverter::OfficeConverter(const TSRO_EXPORT* exp) {
    if (exp != nullptr) {
        m_export = *exp;
    } else {
        std::memset(&m_export, 0, sizeof m_export);
        m_export.ulSize = 24;
        m_export.pfnCallback = &TSROExportCallback;
    }
}

OfficeConverter::~OfficeConverter() {}

// With no callback the error text is dropped, but finish still returns the failure status.
void OfficeConverter::sendError(const std::wstring& text) {
    if (m_export.pfnCallback != nullptr)
        m_export.pfnCallback(MESSAGE_ERROR, text.c_str(), m_export.pUserData);
}

// The inner block ends the context's lifetime before finish runs, and finish reads only g_my_ex.
int OfficeConverter::convertFile(const char* szFilename, const char* szOptions) {
    TSRO_LOG_INFO("TSROV_ExportFromFile - BEGIN");
    unsigned warnings = 0;
    {
        // Readers and writers raise into this conversion's own context;
        // the process-wide record only carries its outcome to the host.
        ::common::ConversionContext context;
        run(szFilename, szOptions, context);
        g_my_ex = context.error();
        warnings = context.warnings();
    }
    TSRO_LOG_INFO("Conversion summary: %u warning%s", warnings, warnings == 1 ? "" : "s");
    return finish();
}

void OfficeConverter::run(const char* szFilename, const char* szOptions, ::common::ConversionContext& context) {
    // A host's null or empty argument must fail cleanly, not crash.
    if (szFilename == nullptr || *szFilename == '\0' || szOptions == nullptr) {
        TSRO_LOG_ERROR("Missing argument: %s", szFilename == nullptr || *szFilename == '\0'
                                                   ? "no source file name"
                                                   : "no output file name and options");
        common::raise(eEx_InvalidArgument, "No source file or output file given.");
        return;
    }

    TSRO_LOG_INFO("[LO] szFilename=%s", szFilename);
    TSRO_LOG_INFO("[LO] szOptions=%s", szOptions);

    try {
        std::wstring widePath = common::widenBytes(szFilename);
        // The host's options string begins with the output file name, so that name becomes the
        // first key: "/out/a.html#IGNOREFONTSIZE=Yes" becomes
        // "OUTPUTFILE=/out/a.html#IGNOREFONTSIZE=Yes#".
        std::string optionString = "OUTPUTFILE=";
        optionString += szOptions;
        optionString += "#";
        const std::wstring wideOptions = common::widenBytes(optionString);

        // Out of memory here is a failure like any other, not an empty success.
        std::unique_ptr<CEngineOptions> options(new CEngineOptions(widePath, wideOptions.c_str()));

        // This runs after the options were built, and CEngineOptions converts its own copy of the
        // source path.
        for (wchar_t& c : widePath)
            if (c == L'\\') c = L'/';

        std::unique_ptr<IStepEvent> stepEvent(new StepEvent(m_export));
        TrDispatcher dispatcher;
        // The options are handed to __Accept with std::move, so the context is given only the raw
        // pointer, and only for the length of the call.
        context.setOptions(options.get());
        dispatcher.__Accept(widePath, TARGET_HTML, m_export.lDocType, std::move(stepEvent),
                            std::move(options));
        context.setOptions(nullptr);
    } catch (const std::bad_alloc&) {
        common::raise(eEx_BadAlloc, "Out of memory.");
    } catch (const std::ios_base::failure& e) {
        common::raise(eEx_IOS, e.what());
    } catch (const std::invalid_argument& e) {
        common::raise(eEx_InvalidArgument, e.what());
    } catch (const std::logic_error& e) {
        common::raise(eEx_LogicError, e.what());
    } catch (const std::exception& e) {
        common::raise(eEx_Generic, e.what());
    } catch (...) {
        common::raise(eEx_Generic, "Unexpected failure.");
    }
    // Repeats the clear for the paths where an exception skipped the one inside the try.
    context.setOptions(nullptr);
}

// eExUnknown means no error and returns 0. Encrypted input returns -2 and corrupt input -3; every
// other case returns -1 after one MESSAGE_ERROR.
int OfficeConverter::finish() {
    const char* message = g_my_ex.message() != nullptr ? g_my_ex.message() : "";
    switch (g_my_ex.type()) {
        case eExUnknown:
            TSRO_LOG_INFO("TSROV_ExportFromFile - END");
            return 0;
        case eEx_BadException: {
            std::wstring text;
            // mbstowcs with a null target gives the length under the current C locale, or
            // (size_t)-1 for an invalid sequence, in which case widenBytes is used instead.
            const std::size_t n = std::mbstowcs(nullptr, message, 0);
            if (n != static_cast<std::size_t>(-1)) {
                text.resize(n);
                std::mbstowcs(&text[0], message, n);
            } else {
                text = common::widenBytes(message);
            }
            sendError(text);
            return -1;
        }
        case eEx_LogicError:
            sendError(L"Error processing document (internal error is \"" +
                      common::widenBytes(message) + L"\")");
            return -1;
        case eEx_ReaderEncrypted:
            sendError(common::widenBytes(message));
            return -2;
        case eEx_ReaderExceptionCorrupt:
            sendError(common::widenBytes(message));
            return -3;
        case eEx_Exception:
            sendError(common::widenBytes(message));
            return -1;
        default:
            sendError(L"Unknown error.");
            return -1;
    }
}

}  // namespace Tessaro

// The text pointer points into info, so it is valid only while info lives. Any step ID not listed
// becomes MESSAGE_ERROR with the log text.
TSRO_ULONG StepEvent::messageFor(const StepInfo& info, const std::wstring** text) {
    switch (info.GetID()) {
        case STEP_ERRORTEXT:
        case STEP_TEXT:
            *text = &info.GetLogInfo();
            return MESSAGE_TEXT;
        case STEP_NEWFILE:
            *text = &info.GetFileName();
            return MESSAGE_NEWDOCUMENT;
        case STEP_SHEETS_READ:
        case STEP_XLSX_START:
        case STEP_WORD_START:
        case STEP_DOCX_OPEN:
        case STEP_PPT_START:
        case STEP_PPTX_READ:
        case STEP_MODEL_BUILT:
        case STEP_CONVERTED:
            *text = &info.GetFileName();
            return MESSAGE_LOADING;
        case STEP_FINISHED:
        case STEP_DOCUMENT_DONE:
            *text = &info.GetFileName();
            return MESSAGE_DONEDOCUMENT;
    }
    *text = &info.GetLogInfo();
    return MESSAGE_ERROR;
}

void StepEvent::__OnStepDone(IWorker* /*worker*/, StepInfo* info) {
    if (m_export.pfnCallback == nullptr || info == nullptr) return;
    const std::wstring* text = nullptr;
    const TSRO_ULONG message = messageFor(*info, &text);
    const std::wstring copy = *text;  // the host sees a temporary
    const TSRO_BOOL answer = m_export.pfnCallback(message, copy.c_str(), m_export.pUserData);
    // A zero answer stops only a step whose result is true. While an error is pending, no
    // MESSAGE_END follows.
    if (answer == 0 && info->GetResult()) {
        info->__SetContinueStatus(false);
        if (common::errorPending()) return;
    }
    // A STEP_CONVERTED or STEP_FINISHED step is followed by MESSAGE_END with the file name.
    if (info->GetID() == STEP_CONVERTED || info->GetID() == STEP_FINISHED)
        m_export.pfnCallback(MESSAGE_END, info->GetFileName().c_str(), m_export.pUserData);
}
