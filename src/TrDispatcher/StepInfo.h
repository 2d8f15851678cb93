/*
 * Declares the step report passed to the host, the callback interfaces that a worker and its host
 * talk through, and the adapter writers use to announce files. A worker fills a StepInfo and hands
 * it to IStepEvent::__OnStepDone with itself as the IWorker. It then reads the continue flag back.
 * NewFileEvent forwards each created file the same way.
 */
#pragma once

#include <string>

// Values returned by GetID. A recipe's step table picks which of them a conversion reports.
enum STEP_ID : int {
    STEP_ERRORTEXT = 0,
    STEP_NEWFILE = 1,
    STEP_SHEETS_READ = 2,
    STEP_XLSX_START = 3,
    STEP_WORD_START = 4,
    STEP_DOCX_OPEN = 5,
    STEP_PPT_START = 6,
    STEP_PPTX_READ = 7,
    STEP_MODEL_BUILT = 8,
    STEP_CONVERTED = 9,
    STEP_TEXT = 10,
    STEP_FINISHED = 11,
    STEP_DOCUMENT_DONE = 12
};

enum TARGET_FMT : int { TARGET_HTML = 0 };

class StepInfo {
public:
    StepInfo(STEP_ID id, bool result, const std::wstring& fileName, const std::wstring& logInfo);
    StepInfo(STEP_ID id, bool result, const std::wstring& fileName);
    virtual ~StepInfo();

    STEP_ID GetID() const { return m_id; }
    bool GetResult() const { return m_result; }
    bool GetContinueStatus() const { return m_continue; }
    const std::wstring& GetFileName() const { return m_fileName; }
    const std::wstring& GetLogInfo() const { return m_logInfo; }

    // Raises when asked to go on after a failed step. A FALSE answer from the
    // host does not cancel: the flag stays set (see the README's callback notes).
    void __SetContinueStatus(bool status);

protected:
    STEP_ID m_id;
    bool m_result;
    // Starts true in both constructors.
    bool m_continue;
    std::wstring m_fileName;
    // Empty unless the four-argument constructor or SetLogInfo fills it.
    std::wstring m_logInfo;
};

// The setters let one report be reused and rewritten for each step of a run.
class StepInfoImpl : public StepInfo {
public:
    StepInfoImpl(STEP_ID id, bool result, const std::wstring& fileName);
    void SetID(STEP_ID id) { m_id = id; }
    void SetResult(bool result) { m_result = result; }
    void SetFileName(const std::wstring& fileName) { m_fileName = fileName; }
    void SetLogInfo(const std::wstring& logInfo) { m_logInfo = logInfo; }
};

class IWorker;

class IStepEvent {
public:
    virtual ~IStepEvent() {}
    virtual void __OnStepDone(IWorker* worker, StepInfo* info) = 0;
};

class IWorker {
public:
    virtual ~IWorker() {}
    virtual void __Run() = 0;
    virtual std::wstring GetName() const = 0;
};

// Handed to writers: they announce every file they create through it.
class INewFileEvent {
public:
    virtual ~INewFileEvent() {}
    virtual void __OnNewFile(const std::wstring& path) = 0;
};

// Holds borrowed pointers, so both must outlive it.
class NewFileEvent : public INewFileEvent {
public:
    NewFileEvent(IStepEvent* stepEvent, IWorker* worker);
    void __OnNewFile(const std::wstring& path) override;

private:
    IStepEvent* m_stepEvent;
    IWorker* m_worker;
};
