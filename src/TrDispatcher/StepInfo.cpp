/*
 * Implements step reports and the adapter that turns a writer's new-file notice into a step report
 * sent through the host's step callback.
 */
#include "TrDispatcher/StepInfo.h"

#include "Common/Assert.h"
#include "Common/ExceptionContainer.h"

StepInfo::StepInfo(STEP_ID id, bool result, const std::wstring& fileName,
                   const std::wstring& logInfo)
    : m_id(id), m_result(result), m_continue(true), m_fileName(fileName), m_logInfo(logInfo) {}

StepInfo::StepInfo(STEP_ID id, bool result, const std::wstring& fileName)
    : m_id(id), m_result(result), m_continue(true), m_fileName(fileName) {}

StepInfo::~StepInfo() {}

void StepInfo::__SetContinueStatus(bool status) {
    // Only a failed step that is asked to go on raises. Every other call leaves the flag set.
    if (!m_result && status) {
        common::raise(eEx_StepInfoException, "Process Failed: can not be continued.");
        return;
    }
    m_continue = true;
}

StepInfoImpl::StepInfoImpl(STEP_ID id, bool result, const std::wstring& fileName)
    : StepInfo(id, result, fileName) {}

NewFileEvent::NewFileEvent(IStepEvent* stepEvent, IWorker* worker)
    : m_stepEvent(stepEvent), m_worker(worker) {
    TSRO_ASSERT(0 != stepEvent);
    TSRO_ASSERT(0 != worker);
}

void NewFileEvent::__OnNewFile(const std::wstring& path) {
    // The report lives on the stack, so the host must not keep the pointer after the callback
    // returns.
    StepInfo info(STEP_NEWFILE, true, path);
    m_stepEvent->__OnStepDone(m_worker, &info);
}
