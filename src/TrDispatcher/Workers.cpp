/*
 * Drives every conversion from a constant recipe table; each worker class only pairs a recipe with
 * PipelineWorker. The constructor opens the compound file when the recipe asks for it. __Run walks
 * the recipe's steps: the prepare function reads the source into a model with a writer over it,
 * steps are reported to the host, and the engine options are moved into the writer before it
 * converts. Errors travel through shared pending-error state, and each recipe decides whether a
 * failure reaches the host as a step or stays silent.
 */
#include <cstdio>
#include <string>

#include "Common/ExceptionContainer.h"
#include "Common/WideString.h"
#include "Intermediate/src/odf/DocumentPackages.h"
#include "Output/excel/ExcelHtmlWriter.h"
#include "Output/html/src/TextHtmlWriter.h"
#include "Output/powerpoint/PowerPointHtmlWriter.h"
#include "Reader/PowerPoint/2007/PowerPoint2007Reader.h"
#include "Reader/PowerPoint/97_2003/PowerPointReader.h"
#include "Reader/Word/2007/Document.h"
#include "Reader/Word/97_2003/ContentBuilder.h"
#include "Reader/Excel/97_2003/Workbook.h"
#include "Reader/Excel/2007/Workbook.h"
#include "TrDispatcher/Workers.h"

namespace {

// Without options the output goes to "./". The static keeps the returned reference valid.
const std::wstring& folderOf(const std::unique_ptr<CEngineOptions>& options) {
    static const std::wstring kCurrent = L"./";
    return options ? options->m_outputFolder : kCurrent;
}

typedef WorkerRecipe R;
typedef WorkerRecipe::PipelineWorker Worker;

// Both Excel readers end here, so the two spreadsheet formats share one HTML writer.
std::unique_ptr<WriterBase> spreadsheetWriter(Worker& worker, std::unique_ptr<intermediate::common::IDocumentPackages> package) {
    return std::unique_ptr<WriterBase>(new ExcelHtmlWriter(std::move(package), worker.newFileEvent(), worker.outputFolder()));
}

std::unique_ptr<WriterBase> presentationWriter(Worker& worker,
                                               std::unique_ptr<intermediate::common::IPowerPointDocumentPackages> deck) {
    // The worker hands its options to the writer just before writing.
    return PowerPointHtmlWriterFor(std::move(deck), worker.newFileEvent(), worker.outputFolder(), nullptr);
}

std::unique_ptr<WriterBase> readPowerPoint97(Worker& worker) {
    // Reads from the compound storage the constructor opened. A null deck or a pending error
    // becomes a null writer, which __Run treats as a failed read.
    auto deck = reader::PowerPoint::ReadPresentation(worker.storage());
    if (!deck || common::errorPending()) return nullptr;
    return presentationWriter(worker, std::move(deck));
}

std::unique_ptr<WriterBase> readPowerPoint2007(Worker& worker) {
    auto deck = reader::PowerPoint::ReadPresentation2007(worker.fileName());
    if (!deck || common::errorPending()) return nullptr;
    return presentationWriter(worker, std::move(deck));
}

std::unique_ptr<WriterBase> readExcel97(Worker& worker) {
    // Failure shows only as a pending error after construction.
    std::unique_ptr<reader::excel97_2003::Workbook> workbook(new reader::excel97_2003::Workbook(&worker.storage()));
    if (common::errorPending()) return nullptr;
    return spreadsheetWriter(worker, std::unique_ptr<intermediate::common::IDocumentPackages>(
                                         new intermediate::odf::DocumentPackages(std::move(workbook))));
}

std::unique_ptr<WriterBase> textWriter(Worker& worker, std::unique_ptr<intermediate::common::ITextDocumentPackages> document) {
    // The worker hands its options to the writer just before writing.
    return TextDocumentHtmlWriter(std::move(document), worker.newFileEvent(), worker.outputFolder(), nullptr);
}

std::unique_ptr<WriterBase> readWord97(Worker& worker) {
    auto document = reader::word97_2003::ReadDocument(&worker.storage());
    if (!document || common::errorPending()) return nullptr;
    return textWriter(worker, std::move(document));
}

std::unique_ptr<WriterBase> readWordBare(Worker& worker) {
    std::vector<unsigned char> bytes;
    // Reads the whole file in 64 KiB chunks. If the file cannot be opened, the reader gets an
    // empty vector and decides what that means.
    if (FILE* f = std::fopen(common::narrowBytes(worker.fileName()).c_str(), "rb")) {
        unsigned char buffer[65536];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
        std::fclose(f);
    }
    auto document = reader::word97_2003::ReadBareDocument(std::move(bytes));
    if (!document || common::errorPending()) return nullptr;
    return textWriter(worker, std::move(document));
}

std::unique_ptr<WriterBase> readWord2007(Worker& worker) {
    // The package is opened by path; no compound storage is involved.
    auto document = reader::word2007::ReadDocument(worker.fileName());
    if (!document || common::errorPending()) return nullptr;
    return textWriter(worker, std::move(document));
}

std::unique_ptr<WriterBase> readExcelBiff(Worker& worker) {
    std::string bytes;
    if (FILE* f = std::fopen(common::narrowBytes(worker.fileName()).c_str(), "rb")) {
        char buffer[65536];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.append(buffer, n);
        std::fclose(f);
    }
    // The workbook is built from raw bytes rather than from storage, because this recipe never
    // opens one.
    std::unique_ptr<reader::excel97_2003::Workbook> workbook(new reader::excel97_2003::Workbook(std::move(bytes)));
    if (common::errorPending()) return nullptr;
    return spreadsheetWriter(worker, std::unique_ptr<intermediate::common::IDocumentPackages>(
                                         new intermediate::odf::DocumentPackages(std::move(workbook))));
}

std::unique_ptr<WriterBase> readExcel2007(Worker& worker) {
    std::unique_ptr<reader::excel2007::Workbook> workbook(new reader::excel2007::Workbook(worker.fileName()));
    if (common::errorPending()) return nullptr;
    // This workbook is itself a document package, so ownership passes straight to the writer
    // without the ODF wrapper used for 97-2003.
    return spreadsheetWriter(worker, std::unique_ptr<intermediate::common::IDocumentPackages>(workbook.release()));
}

// Fields in order: name, open error kind and message, prepare, failure mode, reader error kind and
// step, failure-after-write, then steps. Entries past the listed ones are zero, that is eEnd,
// which ends __Run. A null open message skips opening storage, since this reader reads the file
// itself.
const WorkerRecipe kExcelBiffRecipe = {
    L"Excel97_2003Html", eEx_ExcelReaderException, nullptr,
    &readExcelBiff, R::eSilent, eExUnknown, STEP_ERRORTEXT, false,
    {{R::eRead, STEP_ERRORTEXT, false}, {R::eReport, STEP_SHEETS_READ, false}, {R::eReport, STEP_MODEL_BUILT, false},
     {R::eWrite, STEP_ERRORTEXT, false}, {R::eReport, STEP_CONVERTED, true}, {R::eReport, STEP_DOCUMENT_DONE, false}}};

const WorkerRecipe kWordBareRecipe = {
    L"MSWord97_2003Html", eEx_WordReaderException, nullptr, &readWordBare,
    R::eSilent, eExUnknown, STEP_ERRORTEXT, false,
    {{R::eRead, STEP_ERRORTEXT, false}, {R::eWrite, STEP_ERRORTEXT, false}, {R::eReport, STEP_DOCUMENT_DONE, false}}};

const WorkerRecipe kWord97Recipe = {
    L"MSWord97_2003Html", eEx_WordReaderException, "Word document could not be opened", &readWord97,
    R::eSilent, eExUnknown, STEP_ERRORTEXT, false,
    {{R::eRead, STEP_ERRORTEXT, false}, {R::eWrite, STEP_ERRORTEXT, false}, {R::eReport, STEP_DOCUMENT_DONE, false}}};

// The only recipe that reports before reading: it sends STEP_DOCX_OPEN first. On a read error of
// kind eEx_WordReaderException, the host gets STEP_WORD_START carrying the reader's message.
const WorkerRecipe kWord2007Recipe = {
    L"MSWord2007Html", eExUnknown, nullptr, &readWord2007,
    R::eReaderStep, eEx_WordReaderException, STEP_WORD_START, true,
    {{R::eReport, STEP_DOCX_OPEN, false}, {R::eRead, STEP_ERRORTEXT, false}, {R::eReport, STEP_CONVERTED, false},
     {R::eWrite, STEP_ERRORTEXT, false}, {R::eReport, STEP_DOCUMENT_DONE, false}, {R::eReport, STEP_DOCUMENT_DONE, false}}};

const WorkerRecipe kExcel97Recipe = {
    L"Excel97_2003Html", eEx_ExcelReaderException,
    "Excel 97_2003: compound storage couldn't open or parse file. File doesn't exist or the format is not supported",
    &readExcel97, R::eSilent, eExUnknown, STEP_ERRORTEXT, false,
    {{R::eRead, STEP_ERRORTEXT, false}, {R::eReport, STEP_SHEETS_READ, false}, {R::eReport, STEP_MODEL_BUILT, false},
     {R::eWrite, STEP_ERRORTEXT, false}, {R::eReport, STEP_CONVERTED, true}, {R::eReport, STEP_DOCUMENT_DONE, false}}};

// A reader error of kind eEx_ExcelReaderException reaches the host as a failed STEP_SHEETS_READ
// with its message; any other kind arrives as STEP_ERRORTEXT. Writer failures stay silent here.
const WorkerRecipe kExcel2007Recipe = {
    L"Excel2007Html", eExUnknown, nullptr, &readExcel2007,
    R::eReaderStep, eEx_ExcelReaderException, STEP_SHEETS_READ, false,
    {{R::eRead, STEP_ERRORTEXT, false}, {R::eReport, STEP_SHEETS_READ, false}, {R::eWrite, STEP_ERRORTEXT, false},
     {R::eReport, STEP_CONVERTED, true}, {R::eReport, STEP_FINISHED, true}, {R::eReport, STEP_DOCUMENT_DONE, false}}};

// Every failure, including one while writing, reaches the host as STEP_ERRORTEXT with "Unknown
// error.".
const WorkerRecipe kPowerPoint97Recipe = {
    L"PowerPoint97_2003Html", eEx_PPT97Exception, "File can not be opened.", &readPowerPoint97,
    R::eUnknownError, eExUnknown, STEP_ERRORTEXT, true,
    {{R::eRead, STEP_ERRORTEXT, false}, {R::eWrite, STEP_ERRORTEXT, false}, {R::eReport, STEP_DOCUMENT_DONE, false}}};

// If reading fails, the eReportAnyway step still sends STEP_PPTX_READ with result true, before the
// failure report.
const WorkerRecipe kPowerPoint2007Recipe = {
    L"PowerPoint2007Html", eExUnknown, nullptr, &readPowerPoint2007,
    R::eUnknownError, eExUnknown, STEP_ERRORTEXT, true,
    {{R::eRead, STEP_ERRORTEXT, false}, {R::eReportAnyway, STEP_PPTX_READ, false}, {R::eReport, STEP_PPTX_READ, false},
     {R::eWrite, STEP_ERRORTEXT, false}, {R::eReport, STEP_CONVERTED, true}, {R::eReport, STEP_DOCUMENT_DONE, false}}};

}  // namespace

WorkerRecipe::PipelineWorker::PipelineWorker(const WorkerRecipe& recipe, std::unique_ptr<IStepEvent> stepEvent,
                                             const std::wstring& fileName, std::unique_ptr<CEngineOptions> options)
    : DirWorkerBase(recipe.name, fileName, std::move(stepEvent), folderOf(options)), m_recipe(recipe),
      m_options(std::move(options)) {
    // Only recipes with an open message use the compound storage. A failed open raises but does
    // not stop the constructor; runWorker checks the pending error before __Run.
    if (recipe.openMessage != nullptr && !m_storage.OpenStorage(common::narrowBytes(m_fileName).c_str()))
        common::raise(recipe.openKind, recipe.openMessage);
}

std::unique_ptr<INewFileEvent> WorkerRecipe::PipelineWorker::newFileEvent() {
    // The event keeps raw pointers to this worker and its host callback, so it must not outlive
    // the worker. The writer holding it lives only inside __Run.
    return std::unique_ptr<INewFileEvent>(new NewFileEvent(stepEvent(), this));
}

void WorkerRecipe::PipelineWorker::reportFailure(StepInfoImpl& step) {
    // Silent recipes leave the failure to the pending error that the caller sees.
    if (m_recipe.failure == eSilent) return;
    step.SetFileName(m_fileName);
    step.SetResult(false);
    // Example: Word 2007 failing with a pending eEx_WordReaderException "bad part" sends
    // STEP_WORD_START, result false, log L"bad part". Any other error kind, or an eUnknownError
    // recipe, sends STEP_ERRORTEXT with "Unknown error.".
    if (m_recipe.failure == eReaderStep && common::pendingError().type() == m_recipe.readerKind) {
        step.SetID(m_recipe.readerStep);
        step.SetLogInfo(common::widenBytes(common::pendingError().message()));
    } else {
        step.SetID(STEP_ERRORTEXT);
        step.SetLogInfo(L"Unknown error.");
    }
    // The host's answer is ignored; the run ends after this either way.
    __IsContinue(step);
}

void WorkerRecipe::PipelineWorker::__Run() {
    // One report is reused for every step, so each step overwrites the id, file name and result.
    StepInfoImpl step(STEP_ERRORTEXT, false, L"");
    std::unique_ptr<WriterBase> writer;
    bool readFailed = false;
    for (const Step& s : m_recipe.steps) {
        // After a failed read only an eReportAnyway step still runs. Any other step, eEnd
        // included, turns into the failure report.
        if (readFailed && s.action != eReportAnyway) {
            reportFailure(step);
            return;
        }
        switch (s.action) {
            case eEnd:
                return;
            case eRead:
                writer = m_recipe.prepare(*this);
                // A null writer without a pending error is turned into an error, so readFailed
                // covers both ways of failing.
                if (!common::errorPending() && !writer) common::raise(eEx_Exception, "The document could not be read.");
                readFailed = common::errorPending();
                if (readFailed) writer.reset();
                break;
            case eWrite:
                // Needs a writer, so eRead must come earlier in every recipe. The options move
                // here, leaving m_options empty; the writers were built with null options.
                writer->m_options = std::move(m_options);
                writer->__convert();
                if (common::errorPending()) {
                    // Without failureAfterWrite, a writer error ends the run with no step report.
                    if (m_recipe.failureAfterWrite) reportFailure(step);
                    return;
                }
                break;
            case eReportAnyway:
            case eReport: {
                step.SetID(s.id);
                // The report names the output folder when the step's folder flag is set, otherwise
                // the source file.
                step.SetFileName(s.folder ? m_outputFolder : m_fileName);
                step.SetResult(true);
                const bool goOn = __IsContinue(step);
                // This is the eReportAnyway path: the step was sent as a success, and the failure
                // report follows.
                if (readFailed) {
                    reportFailure(step);
                    return;
                }
                // Stops when the host's callback left an error pending or the continue flag is
                // clear.
                if (!goOn) return;
                break;
            }
        }
    }
}

// Each worker only binds its recipe. The recipe is held by reference, and the namespace-scope
// tables make it last for the program's life.
MSWordBareHtmlWorker::MSWordBareHtmlWorker(std::unique_ptr<IStepEvent> stepEvent, const std::wstring& fileName,
                                           std::unique_ptr<CEngineOptions> options)
    : PipelineWorker(kWordBareRecipe, std::move(stepEvent), fileName, std::move(options)) {}

MSWord97_2003HtmlWorker::MSWord97_2003HtmlWorker(std::unique_ptr<IStepEvent> stepEvent, const std::wstring& fileName,
                                                 std::unique_ptr<CEngineOptions> options)
    : PipelineWorker(kWord97Recipe, std::move(stepEvent), fileName, std::move(options)) {}

MSWord2007HtmlWorker::MSWord2007HtmlWorker(std::unique_ptr<IStepEvent> stepEvent, const std::wstring& fileName,
                                           std::unique_ptr<CEngineOptions> options)
    : PipelineWorker(kWord2007Recipe, std::move(stepEvent), fileName, std::move(options)) {}

Excel97_2003HtmlWorker::Excel97_2003HtmlWorker(std::unique_ptr<IStepEvent> stepEvent, const std::wstring& fileName,
                                               std::unique_ptr<CEngineOptions> options)
    : PipelineWorker(kExcel97Recipe, std::move(stepEvent), fileName, std::move(options)) {}

// Same step shape as Excel 97-2003, but no compound storage is opened; the bytes are read in
// prepare.
ExcelBiffHtmlWorker::ExcelBiffHtmlWorker(std::unique_ptr<IStepEvent> stepEvent, const std::wstring& fileName,
                                         std::unique_ptr<CEngineOptions> options)
    : PipelineWorker(kExcelBiffRecipe, std::move(stepEvent), fileName, std::move(options)) {}

Excel2007HtmlWorker::Excel2007HtmlWorker(std::unique_ptr<IStepEvent> stepEvent, const std::wstring& fileName,
                                         std::unique_ptr<CEngineOptions> options)
    : PipelineWorker(kExcel2007Recipe, std::move(stepEvent), fileName, std::move(options)) {}

PowerPoint97_2003HtmlWorker::PowerPoint97_2003HtmlWorker(std::unique_ptr<IStepEvent> stepEvent,
                                                         const std::wstring& fileName,
                                                         std::unique_ptr<CEngineOptions> options)
    : PipelineWorker(kPowerPoint97Recipe, std::move(stepEvent), fileName, std::move(options)) {}

PowerPoint2007HtmlWorker::PowerPoint2007HtmlWorker(std::unique_ptr<IStepEvent> stepEvent, const std::wstring& fileName,
                                                   std::unique_ptr<CEngineOptions> options)
    : PipelineWorker(kPowerPoint2007Recipe, std::move(stepEvent), fileName, std::move(options)) {}
