#pragma once

#include <memory>
#include <string>

#include "Common/CompoundStorage.h"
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

class MSWord97_2003HtmlWorker : public DirWorkerBase {
public:
    MSWord97_2003HtmlWorker(std::unique_ptr<IStepEvent> stepEvent, const std::wstring& fileName,
                            std::unique_ptr<CEngineOptions> options);
    void __Run() override;

private:
    CCompoundStorage m_storage;
    std::unique_ptr<CEngineOptions> m_options;
};

class MSWord2007HtmlWorker : public DirWorkerBase {
public:
    MSWord2007HtmlWorker(std::unique_ptr<IStepEvent> stepEvent, const std::wstring& fileName,
                         std::unique_ptr<CEngineOptions> options);
    void __Run() override;

private:
    std::unique_ptr<CEngineOptions> m_options;
};

class Excel97_2003HtmlWorker : public DirWorkerBase {
public:
    Excel97_2003HtmlWorker(std::unique_ptr<IStepEvent> stepEvent, const std::wstring& fileName,
                           std::unique_ptr<CEngineOptions> options);
    void __Run() override;

private:
    CCompoundStorage m_storage;
    std::unique_ptr<CEngineOptions> m_options;
};

class Excel2007HtmlWorker : public DirWorkerBase {
public:
    Excel2007HtmlWorker(std::unique_ptr<IStepEvent> stepEvent, const std::wstring& fileName,
                        std::unique_ptr<CEngineOptions> options);
    void __Run() override;

private:
    std::unique_ptr<CEngineOptions> m_options;
};

class PowerPoint97_2003HtmlWorker : public DirWorkerBase {
public:
    PowerPoint97_2003HtmlWorker(std::unique_ptr<IStepEvent> stepEvent,
                                const std::wstring& fileName,
                                std::unique_ptr<CEngineOptions> options);
    void __Run() override;

private:
    CCompoundStorage m_storage;
    std::unique_ptr<CEngineOptions> m_options;
};

class PowerPoint2007HtmlWorker : public DirWorkerBase {
public:
    PowerPoint2007HtmlWorker(std::unique_ptr<IStepEvent> stepEvent, const std::wstring& fileName,
                             std::unique_ptr<CEngineOptions> options);
    void __Run() override;

private:
    std::unique_ptr<CEngineOptions> m_options;
};
