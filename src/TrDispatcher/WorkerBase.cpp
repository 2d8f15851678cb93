/*
 * Gives workers their name and their owned host callback. File workers also get an output folder,
 * which is created at construction.
 */
#include "Common/Assert.h"
#include "Common/ExceptionContainer.h"
#include "Common/FileSystem.h"
#include "TrDispatcher/Workers.h"

WorkerBase::WorkerBase(const std::wstring& name, std::unique_ptr<IStepEvent> stepEvent)
    : m_name(name), m_event(std::move(stepEvent)) {
    TSRO_ASSERT(m_event.get());
}

bool WorkerBase::__IsContinue(StepInfo& info) {
    // An error that the host's callback leaves pending stops the worker, whatever the flag says.
    m_event->__OnStepDone(this, &info);
    if (common::errorPending()) return false;
    return info.GetContinueStatus();
}

DirWorkerBase::DirWorkerBase(const std::wstring& name, const std::wstring& fileName,
                             std::unique_ptr<IStepEvent> stepEvent,
                             const std::wstring& outputFolder)
    : WorkerBase(name, std::move(stepEvent)), m_fileName(fileName), m_outputFolder(outputFolder) {
    FileSystem::createFolder(m_outputFolder);
}
