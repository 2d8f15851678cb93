#include <string>

#include "Common/ExceptionContainer.h"
#include "Intermediate/src/odf/DocumentPackages.h"
#include "Output/excel/ExcelHtmlWriter.h"
#include "Reader/Excel/97_2003/Workbook.h"
#include "Reader/Excel/2007/Workbook.h"
#include "Common/WideString.h"
#include "TrDispatcher/Workers.h"

namespace {

const std::wstring& folderOf(const std::unique_ptr<CEngineOptions>& options) {
    static const std::wstring kCurrent = L"./";
    return options ? options->m_outputFolder : kCurrent;
}

// Stands where a format's reader is built until that reader exists, so the
// host gets a clear failure rather than success without output.
void raiseReaderMissing(const char* format) {
    std::string message = "Conversion of ";
    message += format;
    message += " documents is not available in this build.";
    common::raise(eEx_Exception, message.c_str());
}

// The failure step of the workers that report one: the reader's own kind
// travels as its message under its step id, anything else as "Unknown error.".
void failureStep(StepInfoImpl& step, const std::wstring& source, eExceptionType readerKind, STEP_ID readerStep) {
    step.SetFileName(source);
    step.SetResult(false);
    if (common::pendingError().type() == readerKind) {
        step.SetID(readerStep);
        step.SetLogInfo(common::widenBytes(common::pendingError().message()));
    } else {
        step.SetID(STEP_ERRORTEXT);
        step.SetLogInfo(L"Unknown error.");
    }
}

}  // namespace

MSWord97_2003HtmlWorker::MSWord97_2003HtmlWorker(std::unique_ptr<IStepEvent> stepEvent,
                                                 const std::wstring& fileName,
                                                 std::unique_ptr<CEngineOptions> options)
    : DirWorkerBase(L"MSWord97_2003Html", fileName, std::move(stepEvent), folderOf(options)),
      m_options(std::move(options)) {
    if (!m_storage.OpenStorage(common::narrowBytes(m_fileName).c_str()))
        common::raise(eEx_WordReaderException, "Word document could not be opened");
}

void MSWord97_2003HtmlWorker::__Run() {
    StepInfoImpl step(STEP_WORD_START, false, L"");
    common::clearError();
    raiseReaderMissing("Word 97-2003");
    if (common::errorPending()) return;
}

MSWord2007HtmlWorker::MSWord2007HtmlWorker(std::unique_ptr<IStepEvent> stepEvent,
                                           const std::wstring& fileName,
                                           std::unique_ptr<CEngineOptions> options)
    : DirWorkerBase(L"MSWord2007Html", fileName, std::move(stepEvent), folderOf(options)),
      m_options(std::move(options)) {}

void MSWord2007HtmlWorker::__Run() {
    StepInfoImpl step(STEP_WORD_START, false, L"DOCX processing.");
    common::clearError();
    step.SetID(STEP_DOCX_OPEN);
    step.SetFileName(m_fileName);
    step.SetResult(true);
    if (!__IsContinue(step)) return;

    raiseReaderMissing("Word 2007");
    if (common::errorPending()) {
        failureStep(step, m_fileName, eEx_WordReaderException, STEP_WORD_START);
        __IsContinue(step);
        return;
    }
}

Excel97_2003HtmlWorker::Excel97_2003HtmlWorker(std::unique_ptr<IStepEvent> stepEvent,
                                               const std::wstring& fileName,
                                               std::unique_ptr<CEngineOptions> options)
    : DirWorkerBase(L"Excel97_2003Html", fileName, std::move(stepEvent), folderOf(options)),
      m_options(std::move(options)) {
    if (!m_storage.OpenStorage(common::narrowBytes(m_fileName).c_str()))
        common::raise(eEx_ExcelReaderException,
                      "Excel 97_2003: compound storage couldn't open or parse file. File "
                      "doesn't exist or the format is not supported");
}

void Excel97_2003HtmlWorker::__Run() {
    StepInfoImpl step(STEP_SHEETS_READ, false, L"");
    common::clearError();
    std::unique_ptr<reader::excel97_2003::Workbook> workbook(new reader::excel97_2003::Workbook(&m_storage));
    if (common::errorPending()) return;
    step.SetFileName(m_fileName);
    step.SetResult(true);
    if (!__IsContinue(step)) return;
    std::unique_ptr<intermediate::common::IDocumentPackages> package(
        new intermediate::odf::DocumentPackages(std::move(workbook)));
    step.SetID(STEP_MODEL_BUILT);
    if (!__IsContinue(step)) return;
    ExcelHtmlWriter writer(std::move(package), std::unique_ptr<INewFileEvent>(new NewFileEvent(stepEvent(), this)),
                           m_outputFolder);
    writer.m_options = std::move(m_options);
    writer.__convert();
    if (common::errorPending()) return;
    step.SetID(STEP_CONVERTED);
    step.SetFileName(m_outputFolder);
    if (!__IsContinue(step)) return;
    step.SetID(STEP_DOCUMENT_DONE);
    step.SetFileName(m_fileName);
    __IsContinue(step);
}

Excel2007HtmlWorker::Excel2007HtmlWorker(std::unique_ptr<IStepEvent> stepEvent,
                                         const std::wstring& fileName,
                                         std::unique_ptr<CEngineOptions> options)
    : DirWorkerBase(L"Excel2007Html", fileName, std::move(stepEvent), folderOf(options)),
      m_options(std::move(options)) {}

void Excel2007HtmlWorker::__Run() {
    StepInfoImpl step(STEP_XLSX_START, false, L"");
    common::clearError();
    std::unique_ptr<reader::excel2007::Workbook> workbook(new reader::excel2007::Workbook(m_fileName));
    if (common::errorPending()) {
        workbook.reset();
        failureStep(step, m_fileName, eEx_ExcelReaderException, STEP_SHEETS_READ);
        __IsContinue(step);
        return;
    }
    step.SetID(STEP_SHEETS_READ);
    step.SetFileName(m_fileName);
    step.SetResult(true);
    if (!__IsContinue(step)) return;
    ExcelHtmlWriter writer(std::unique_ptr<intermediate::common::IDocumentPackages>(workbook.release()),
                           std::unique_ptr<INewFileEvent>(new NewFileEvent(stepEvent(), this)), m_outputFolder);
    writer.m_options = std::move(m_options);
    writer.__convert();
    if (common::errorPending()) return;
    step.SetID(STEP_CONVERTED);
    step.SetFileName(m_outputFolder);
    if (!__IsContinue(step)) return;
    step.SetID(STEP_FINISHED);
    if (!__IsContinue(step)) return;
    step.SetID(STEP_DOCUMENT_DONE);
    step.SetFileName(m_fileName);
    __IsContinue(step);
}

PowerPoint97_2003HtmlWorker::PowerPoint97_2003HtmlWorker(std::unique_ptr<IStepEvent> stepEvent,
                                                         const std::wstring& fileName,
                                                         std::unique_ptr<CEngineOptions> options)
    : DirWorkerBase(L"PowerPoint97_2003Html", fileName, std::move(stepEvent),
                    folderOf(options)),
      m_options(std::move(options)) {
    if (!m_storage.OpenStorage(common::narrowBytes(m_fileName).c_str()))
        common::raise(eEx_PPT97Exception, "File can not be opened.");
}

void PowerPoint97_2003HtmlWorker::__Run() {
    StepInfoImpl step(STEP_PPT_START, false, L"");
    common::clearError();
    raiseReaderMissing("PowerPoint 97-2003");
    if (common::errorPending()) {
        step.SetID(STEP_ERRORTEXT);
        step.SetFileName(m_fileName);
        step.SetLogInfo(L"Unknown error.");
        step.SetResult(false);
        __IsContinue(step);
        return;
    }
}

PowerPoint2007HtmlWorker::PowerPoint2007HtmlWorker(std::unique_ptr<IStepEvent> stepEvent,
                                                   const std::wstring& fileName,
                                                   std::unique_ptr<CEngineOptions> options)
    : DirWorkerBase(L"PowerPoint2007Html", fileName, std::move(stepEvent), folderOf(options)),
      m_options(std::move(options)) {}

void PowerPoint2007HtmlWorker::__Run() {
    StepInfoImpl step(STEP_PPTX_READ, false, L"PPTX processing.");
    common::clearError();
    raiseReaderMissing("PowerPoint 2007");
    step.SetFileName(m_fileName);
    step.SetResult(true);
    const bool goOn = __IsContinue(step);
    if (common::errorPending()) {
        step.SetID(STEP_ERRORTEXT);
        step.SetLogInfo(L"Unknown error.");
        step.SetResult(false);
        __IsContinue(step);
        return;
    }
    if (!goOn) return;
}
