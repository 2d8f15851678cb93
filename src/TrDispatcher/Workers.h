#pragma once

#include <memory>
#include <string>

#include "Common/CompoundStorage.h"
#include "Common/ExceptionContainer.h"
#include "TrDispatcher/EngineOptions.h"
#include "TrDispatcher/StepInfo.h"

class TrObject {
public:
    explicit TrObject(const std::wstring& name) : m_name(name) {}
    virtual std::wstring GetName() const { return m_name; }
    virtual ~TrObject() {}

private:
    std::wstring m_name;
};

class TrDispatcher : public TrObject {
public:
    TrDispatcher() : TrObject(L"TrDispatcher") {}

    // Picks the worker by extension, compound signature and document-type
    // hint and runs it. Failures are left in g_my_ex.
    void __Accept(const std::wstring& fileName, TARGET_FMT target, long docType,
                  std::unique_ptr<IStepEvent> stepEvent,
                  std::unique_ptr<CEngineOptions> options);

    enum WorkerKind {
        eNoWorker,
        eExcel97_2003,
        eExcel2007,
        ePowerPoint97_2003,
        ePowerPoint2007,
        eWord97_2003,
        eWord2007
    };
    // The worker for an upper-cased extension; eNoWorker when none fits.
    static WorkerKind chooseWorker(const std::wstring& upperExtension, bool compound,
                                   long docType);
    // Whether the file starts with the compound-file signature.
    static bool isCompoundFile(const std::wstring& path);
};

class WorkerBase : public IWorker {
public:
    WorkerBase(const std::wstring& name, std::unique_ptr<IStepEvent> stepEvent);
    std::wstring GetName() const override { return m_name; }
    bool __IsContinue(StepInfo& info);

protected:
    IStepEvent* stepEvent() { return m_event.get(); }

private:
    std::wstring m_name;
    std::unique_ptr<IStepEvent> m_event;
};

class DirWorkerBase : public WorkerBase {
public:
    DirWorkerBase(const std::wstring& name, const std::wstring& fileName,
                  std::unique_ptr<IStepEvent> stepEvent, const std::wstring& outputFolder);

protected:
    std::wstring m_fileName;
    std::wstring m_outputFolder;
};

class WriterBase;

// One conversion as a table: what reads the document, which steps the host
// is told of and how a failure is reported. The six workers differ only in
// their recipe.
struct WorkerRecipe {
    enum Action {
        eEnd,
        eRead,       // build the reader, its model and the writer over it
        eReport,     // report a step; stop when the host says so
        eReportAnyway,  // report a step even when reading failed
        eWrite       // write the pages
    };
    enum Failure {
        eSilent,       // stop; the host hears of it from the entry point only
        eReaderStep,   // the reader's own kind travels as its message
        eUnknownError  // "Unknown error."
    };
    struct Step {
        Action action;
        STEP_ID id;
        bool folder;  // the step names the output folder, else the source
    };
    class PipelineWorker;
    // Null, with the error pending, when the document cannot be read.
    typedef std::unique_ptr<WriterBase> (*Prepare)(PipelineWorker& worker);

    const wchar_t* name;
    // The 97-2003 formats open their compound file first; this error when
    // they cannot (null for packages).
    eExceptionType openKind;
    const char* openMessage;
    Prepare prepare;
    Failure failure;
    eExceptionType readerKind;  // for eReaderStep
    STEP_ID readerStep;
    bool failureAfterWrite;  // a writer failure is reported like a reader's
    Step steps[8];
};

// Runs a recipe: opens the container, reads, reports and writes.
class WorkerRecipe::PipelineWorker : public DirWorkerBase {
public:
    PipelineWorker(const WorkerRecipe& recipe, std::unique_ptr<IStepEvent> stepEvent, const std::wstring& fileName,
                   std::unique_ptr<CEngineOptions> options);
    void __Run() override;

    const std::wstring& fileName() const { return m_fileName; }
    const std::wstring& outputFolder() const { return m_outputFolder; }
    CCompoundStorage& storage() { return m_storage; }
    std::unique_ptr<INewFileEvent> newFileEvent();

private:
    void reportFailure(StepInfoImpl& step);

    const WorkerRecipe& m_recipe;
    CCompoundStorage m_storage;
    std::unique_ptr<CEngineOptions> m_options;
};

// Word 1 and 2 documents: one bare stream, read for its text.
class MSWordBareHtmlWorker : public WorkerRecipe::PipelineWorker {
public:
    MSWordBareHtmlWorker(std::unique_ptr<IStepEvent> stepEvent, const std::wstring& fileName,
                         std::unique_ptr<CEngineOptions> options);
};

class MSWord97_2003HtmlWorker : public WorkerRecipe::PipelineWorker {
public:
    MSWord97_2003HtmlWorker(std::unique_ptr<IStepEvent> stepEvent, const std::wstring& fileName,
                            std::unique_ptr<CEngineOptions> options);
};

class MSWord2007HtmlWorker : public WorkerRecipe::PipelineWorker {
public:
    MSWord2007HtmlWorker(std::unique_ptr<IStepEvent> stepEvent, const std::wstring& fileName,
                         std::unique_ptr<CEngineOptions> options);
};

class Excel97_2003HtmlWorker : public WorkerRecipe::PipelineWorker {
public:
    Excel97_2003HtmlWorker(std::unique_ptr<IStepEvent> stepEvent, const std::wstring& fileName,
                           std::unique_ptr<CEngineOptions> options);
};

// An Excel 2, 3 or 4 file: a bare record stream, no compound file.
class ExcelBiffHtmlWorker : public WorkerRecipe::PipelineWorker {
public:
    ExcelBiffHtmlWorker(std::unique_ptr<IStepEvent> stepEvent, const std::wstring& fileName,
                        std::unique_ptr<CEngineOptions> options);
};

class Excel2007HtmlWorker : public WorkerRecipe::PipelineWorker {
public:
    Excel2007HtmlWorker(std::unique_ptr<IStepEvent> stepEvent, const std::wstring& fileName,
                        std::unique_ptr<CEngineOptions> options);
};

class PowerPoint97_2003HtmlWorker : public WorkerRecipe::PipelineWorker {
public:
    PowerPoint97_2003HtmlWorker(std::unique_ptr<IStepEvent> stepEvent, const std::wstring& fileName,
                                std::unique_ptr<CEngineOptions> options);
};

class PowerPoint2007HtmlWorker : public WorkerRecipe::PipelineWorker {
public:
    PowerPoint2007HtmlWorker(std::unique_ptr<IStepEvent> stepEvent, const std::wstring& fileName,
                             std::unique_ptr<CEngineOptions> options);
};
