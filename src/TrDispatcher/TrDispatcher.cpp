/*
 * Routes a source file to the conversion worker that fits it and runs that worker once. __Accept
 * upper-cases the extension, checks the compound-file signature and combines both with the
 * caller's document-type hint through chooseWorker. Non-compound Excel and Word candidates get a
 * further header check that can divert them to the bare-stream workers. Errors are raised into
 * shared pending-error state rather than returned, and runWorker skips __Run when construction
 * already left one pending.
 */
#include <cstdio>

#include "Common/Assert.h"
#include "Common/ExceptionContainer.h"
#include "Common/WideString.h"
#include "Reader/Excel/97_2003/Workbook.h"
#include "TrDispatcher/Workers.h"

namespace {

// Only ASCII a to z are upper-cased. "report.Docx" gives "DOCX"; a name without a dot, or ending
// in one, gives an empty string.
std::wstring upperExtension(const std::wstring& fileName) {
    const std::wstring::size_type dot = fileName.rfind(L'.');
    if (dot == std::wstring::npos) return std::wstring();
    std::wstring ext = fileName.substr(dot + 1);
    for (wchar_t& c : ext)
        if (c >= L'a' && c <= L'z') c = static_cast<wchar_t>(c - L'a' + L'A');
    return ext;
}

}  // namespace

bool TrDispatcher::isCompoundFile(const std::wstring& path) {
    FILE* f = std::fopen(common::narrowBytes(path).c_str(), "rb");
    if (f == nullptr) return false;
    unsigned char sig[4];
    // A file shorter than four bytes leaves n below 4 and counts as not compound.
    const std::size_t n = std::fread(sig, 1, sizeof sig, f);
    std::fclose(f);
    return n == 4 && sig[0] == 0xD0 && sig[1] == 0xCF && sig[2] == 0x11 && sig[3] == 0xE0;
}

TrDispatcher::WorkerKind TrDispatcher::chooseWorker(const std::wstring& ext, bool compound,
                                                    long docType) {
    // A hint of 42 is treated exactly like 25.
    if (docType == 42) docType = 25;
    // Order decides ties: Excel is tested before PowerPoint and Word, and a hint can beat the
    // extension. For example, "DOC" with hint 52 on a compound file returns eExcel97_2003 here,
    // because this first test already matches.
    if (ext == L"XLS" || (docType == 52 && compound)) return eExcel97_2003;
    if (ext == L"XLSX" || (docType == 52 && !compound)) return eExcel2007;
    if (ext == L"PPT" || (docType == 47 && compound)) return ePowerPoint97_2003;
    if (ext == L"PPTX" || (docType == 47 && !compound)) return ePowerPoint2007;
    if (ext == L"DOC" || (docType == 25 && compound)) return eWord97_2003;
    if (ext == L"DOCX" || (docType == 25 && !compound)) return eWord2007;
    return eNoWorker;
}

namespace {

template <class Worker>
void runWorker(const std::wstring& fileName, std::unique_ptr<IStepEvent> stepEvent,
               std::unique_ptr<CEngineOptions> options) {
    // The constructor may open the source and raise. The pending error then stops the run before
    // __Run.
    Worker worker(std::move(stepEvent), fileName, std::move(options));
    if (common::errorPending()) return;
    worker.__Run();
}

}  // namespace

void TrDispatcher::__Accept(const std::wstring& fileName, TARGET_FMT target, long docType,
                            std::unique_ptr<IStepEvent> stepEvent,
                            std::unique_ptr<CEngineOptions> options) {
    TSRO_ASSERT(!fileName.empty());
    TSRO_ASSERT(stepEvent.get());

    const std::wstring ext = upperExtension(fileName);
    // A name with no extension returns without raising, so the host gets no report at all.
    if (ext.empty()) return;

    if (target != TARGET_HTML) {
        common::raise(eEx_InvalidArgument, "Not supported target file type.");
        return;
    }

    const bool compound = isCompoundFile(fileName);
    const WorkerKind kind = chooseWorker(ext, compound, docType);
    if ((kind == eExcel97_2003 || kind == eExcel2007) && !compound) {
        // An Excel 2, 3 or 4 file is a bare record stream, whatever its name.
        unsigned char head[8] = {0};
        std::size_t n = 0;
        if (FILE* f = std::fopen(common::narrowBytes(fileName).c_str(), "rb")) {
            n = std::fread(head, 1, sizeof head, f);
            std::fclose(f);
        }
        // If the file cannot be opened, n stays 0 and the zeroed header is passed on.
        if (reader::excel97_2003::Workbook::IsBareStream(head, n)) {
            runWorker<ExcelBiffHtmlWorker>(fileName, std::move(stepEvent), std::move(options));
            return;
        }
    }
    if (kind == eWord97_2003 && !compound) {
        // Word 1 and 2 files are a bare stream, not a compound file.
        unsigned char head[2] = {0};
        std::size_t n = 0;
        if (FILE* f = std::fopen(common::narrowBytes(fileName).c_str(), "rb")) {
            n = std::fread(head, 1, sizeof head, f);
            std::fclose(f);
        }
        // Two bytes decide. Anything else, or a shorter file, goes on to the compound-file worker
        // below.
        if (n == 2 && head[1] == 0xA5 && (head[0] == 0xDB || head[0] == 0x9B)) {
            runWorker<MSWordBareHtmlWorker>(fileName, std::move(stepEvent), std::move(options));
            return;
        }
    }
    switch (kind) {
        case eExcel97_2003:
            runWorker<Excel97_2003HtmlWorker>(fileName, std::move(stepEvent), std::move(options));
            return;
        case eExcel2007:
            runWorker<Excel2007HtmlWorker>(fileName, std::move(stepEvent), std::move(options));
            return;
        case ePowerPoint97_2003:
            runWorker<PowerPoint97_2003HtmlWorker>(fileName, std::move(stepEvent),
                                                   std::move(options));
            return;
        case ePowerPoint2007:
            runWorker<PowerPoint2007HtmlWorker>(fileName, std::move(stepEvent), std::move(options));
            return;
        case eWord97_2003:
            runWorker<MSWord97_2003HtmlWorker>(fileName, std::move(stepEvent), std::move(options));
            return;
        case eWord2007:
            runWorker<MSWord2007HtmlWorker>(fileName, std::move(stepEvent), std::move(options));
            return;
        case eNoWorker:
            break;
    }
    // Reached only for eNoWorker, that is, an extension and hint that match no format.
    common::raise(eEx_InvalidArgument, "Not supported source file type.");
}
