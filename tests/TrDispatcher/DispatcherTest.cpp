#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Common/ExceptionContainer.h"
#include "TrDispatcher/OfficeConverter.h"
#include "TrDispatcher/Workers.h"
#include "support/BiffBuilder.h"
#include "Reader/Excel/2007/XlsxBuilder.h"
#include "support/CfbBuilder.h"
#include "support/OfficeEncryptor.h"
#include "support/Recorder.h"
#include "support/TempDir.h"

namespace {

using testsupport::Recorder;
typedef TrDispatcher D;

struct ChooseCase {
    const wchar_t* ext;
    bool compound;
    long docType;
    D::WorkerKind expected;
};

class ChooseWorkerTest : public ::testing::TestWithParam<ChooseCase> {};

TEST_P(ChooseWorkerTest, ExtensionThenHint) {
    const ChooseCase& c = GetParam();
    EXPECT_EQ(c.expected, D::chooseWorker(c.ext, c.compound, c.docType));
}

INSTANTIATE_TEST_SUITE_P(
    Rules, ChooseWorkerTest,
    ::testing::Values(
        ChooseCase{L"XLS", false, 0, D::eExcel97_2003},  // the extension wins over content
        ChooseCase{L"XLSX", true, 0, D::eExcel2007},
        ChooseCase{L"PPT", false, 0, D::ePowerPoint97_2003},
        ChooseCase{L"PPTX", true, 0, D::ePowerPoint2007},
        ChooseCase{L"DOC", false, 0, D::eWord97_2003},
        ChooseCase{L"DOCX", true, 0, D::eWord2007},
        ChooseCase{L"XLS", false, 25, D::eExcel97_2003},
        ChooseCase{L"BIN", true, 52, D::eExcel97_2003},
        ChooseCase{L"BIN", false, 52, D::eExcel2007},
        ChooseCase{L"BIN", true, 47, D::ePowerPoint97_2003},
        ChooseCase{L"BIN", false, 47, D::ePowerPoint2007},
        ChooseCase{L"BIN", true, 25, D::eWord97_2003},
        ChooseCase{L"BIN", false, 25, D::eWord2007},
        ChooseCase{L"BIN", true, 42, D::eWord97_2003},
        ChooseCase{L"BIN", false, 42, D::eWord2007},
        ChooseCase{L"BIN", true, 0, D::eNoWorker},
        ChooseCase{L"BIN", false, 53, D::eNoWorker},
        ChooseCase{L"B/FILE", false, 0, D::eNoWorker},
        ChooseCase{L"xls", false, 0, D::eNoWorker}));  // expects the upper-cased extension

enum Content { kMissing, kZip, kCompound, kCompoundGarbage, kEncrypted, kEncryptedPackage, kDefaultPasswordPackage, kPlainPackage, kText };

struct AcceptCase {
    const char* name;  // inside the temporary folder; may contain "\\"
    Content content;
    long docType;
    int status;
    const char* logged;  // must appear in the log
    std::vector<unsigned long> codes;  // callback messages in order
};

class AcceptTest : public ::testing::TestWithParam<AcceptCase> {};

TEST_P(AcceptTest, DispatchesAndReports) {
    const AcceptCase& c = GetParam();
    testsupport::TempDir dir;
    std::string path = dir.file(c.name);
    if (c.content == kZip) {
        dir.write(c.name, std::string("PK\x03\x04 not really a package"));
    } else if (c.content == kCompound) {
        // A minimal workbook: globals and one empty sheet.
        testsupport::BiffBuilder b;
        b.bof(0x0005);
        const std::size_t at = b.size() + 4;
        b.record(0x0085, testsupport::BiffBuilder::Body().u32(0).u8(0).u8(0).str8(L"S"));
        b.eof();
        b.patch32(at, static_cast<std::uint32_t>(b.size()));
        b.bof(0x0010);
        b.eof();
        dir.write(c.name, b.compound());
    } else if (c.content == kCompoundGarbage) {
        testsupport::CfbBuilder b;
        b.addStream(L"Workbook", testsupport::CfbBuilder::pattern(5000, 1));
        dir.write(c.name, b.build());
    } else if (c.content == kEncrypted) {
        testsupport::BiffBuilder b;
        b.bof(0x0005);
        b.record(0x002F, testsupport::BiffBuilder::Body().u16(0).u16(1).u16(2));
        b.eof();
        dir.write(c.name, b.compound());
    } else if (c.content == kEncryptedPackage) {
        testsupport::CfbBuilder b;
        b.addStream(L"EncryptionInfo", testsupport::CfbBuilder::pattern(300, 1));
        b.addStream(L"EncryptedPackage", testsupport::CfbBuilder::pattern(5000, 2));
        dir.write(c.name, b.build());
    } else if (c.content == kDefaultPasswordPackage || c.content == kPlainPackage) {
        testsupport::XlsxBuilder book;
        book.strings("<si><t>opened</t></si>").sheet("<sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row></sheetData>");
        testsupport::AgileOptions quick;
        quick.spinCount = 1000;
        if (c.content == kPlainPackage) dir.write(c.name, book.build());
        else dir.write(c.name, testsupport::OfficeEncryptor::agile(book.build(), u"VelvetSweatshop", quick).compoundFile());
    } else if (c.content == kText) {
        dir.write(c.name, "plain text");
    }
    Recorder rec;
    TSRO_EXPORT exp = rec.record(c.docType);
    Tessaro::OfficeConverter converter(&exp);
    ::testing::internal::CaptureStdout();
    const int status = converter.convertFile(path.c_str(), dir.file("out/index.html").c_str());
    const std::string log = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(c.status, status);
    EXPECT_NE(std::string::npos, log.find(c.logged)) << log;
    // Files written depend on the resources found; the other steps do not.
    std::vector<unsigned long> codes;
    for (const auto& m : rec.messages)
        if (m.first != MESSAGE_NEWDOCUMENT) codes.push_back(m.first);
    EXPECT_EQ(c.codes, codes);
    common::clearError();
}

INSTANTIATE_TEST_SUITE_P(
    Files, AcceptTest,
    ::testing::Values(
        AcceptCase{"report.xls", kZip, 0, -1,
                   "EXCEPTION: eEx_ExcelReaderException Excel 97_2003: compound storage couldn't open",
                   {MESSAGE_ERROR}},
        AcceptCase{"data.bin", kCompound, 52, 0, "TSROV_ExportFromFile - END",
                   {MESSAGE_LOADING, MESSAGE_LOADING, MESSAGE_LOADING, MESSAGE_END, MESSAGE_DONEDOCUMENT}},
        AcceptCase{"garbage.xls", kCompoundGarbage, 0, -1, "EXCEPTION: eEx_ExcelReaderException Corrupted input data.",
                   {MESSAGE_ERROR}},
        AcceptCase{"locked.xls", kEncrypted, 0, -2, "EXCEPTION: eEx_ReaderEncrypted Encrypted Spreadsheet", {MESSAGE_ERROR}},
        // A password-protected 2007 workbook, whichever worker receives it.
        AcceptCase{"locked.xlsx", kEncryptedPackage, 0, -2, "EXCEPTION: eEx_ReaderEncrypted Encrypted Spreadsheet",
                   {MESSAGE_TEXT, MESSAGE_ERROR}},
        // Under the default password it opens as the application opens it: as the package itself does.
        AcceptCase{"plain.xlsx", kPlainPackage, 0, 0, "TSROV_ExportFromFile - END",
                   {MESSAGE_LOADING, MESSAGE_LOADING, MESSAGE_END, MESSAGE_DONEDOCUMENT, MESSAGE_END, MESSAGE_DONEDOCUMENT}},
        AcceptCase{"open.xlsx", kDefaultPasswordPackage, 0, 0, "TSROV_ExportFromFile - END",
                   {MESSAGE_LOADING, MESSAGE_LOADING, MESSAGE_END, MESSAGE_DONEDOCUMENT, MESSAGE_END, MESSAGE_DONEDOCUMENT}},
        AcceptCase{"locked2.xls", kEncryptedPackage, 0, -2, "EXCEPTION: eEx_ReaderEncrypted Encrypted Spreadsheet",
                   {MESSAGE_ERROR}},
        AcceptCase{"data.bin", kEncryptedPackage, 52, -2, "EXCEPTION: eEx_ReaderEncrypted Encrypted Spreadsheet",
                   {MESSAGE_ERROR}},
        AcceptCase{"data.bin", kText, 52, -1, "Excel 2007: the file is not a spreadsheet package.",
                   {MESSAGE_LOADING, MESSAGE_ERROR}},
        AcceptCase{"data.bin", kText, 0, -1, "Not supported source file type.", {MESSAGE_ERROR}},
        AcceptCase{"data.bin", kMissing, 0, -1, "Not supported source file type.", {MESSAGE_ERROR}},
        AcceptCase{"a.Docx", kText, 0, -3, "The file is not a word-processing package.",
                   {MESSAGE_LOADING, MESSAGE_TEXT, MESSAGE_ERROR}},
        AcceptCase{"data.bin", kText, 42, -3, "The file is not a word-processing package.",
                   {MESSAGE_LOADING, MESSAGE_TEXT, MESSAGE_ERROR}},
        AcceptCase{"data.bin", kCompound, 42, -1, "WordDocument stream is missing", {MESSAGE_ERROR}},
        AcceptCase{"x.doc", kText, 0, -1, "Word document could not be opened", {MESSAGE_ERROR}},
        AcceptCase{"x.ppt", kZip, 0, -1, "File can not be opened.", {MESSAGE_ERROR}},
        AcceptCase{"x.ppt", kCompound, 0, -1, "Not a PowerPoint presentation: the PowerPoint Document stream is missing.",
                   {MESSAGE_TEXT, MESSAGE_ERROR}},
        AcceptCase{"x.pptx", kZip, 0, -3, "The file is not a presentation package.",
                   {MESSAGE_LOADING, MESSAGE_TEXT, MESSAGE_ERROR}},
        AcceptCase{"a.b", kMissing, 0, -1, "Not supported source file type.", {MESSAGE_ERROR}},
        AcceptCase{"noextension", kText, 52, 0, "TSROV_ExportFromFile - END", {}}));

TEST(DispatcherTest, BackslashesBecomeSlashes) {
    testsupport::TempDir dir;
    Recorder rec;
    TSRO_EXPORT exp = rec.record();
    Tessaro::OfficeConverter converter(&exp);
    ::testing::internal::CaptureStdout();
    converter.convertFile((dir.path() + "\\sub\\a.docx").c_str(), dir.file("o.html").c_str());
    ::testing::internal::GetCapturedStdout();
    ASSERT_FALSE(rec.messages.empty());
    EXPECT_EQ(MESSAGE_LOADING, rec.messages[0].first);
    EXPECT_EQ(std::wstring(dir.path().begin(), dir.path().end()) + L"/sub/a.docx", rec.messages[0].second);
    common::clearError();
}

TEST(DispatcherTest, NonHtmlTargetIsRefused) {
    common::clearError();
    struct NullEvent : IStepEvent {
        void __OnStepDone(IWorker*, StepInfo*) override {}
    };
    TrDispatcher d;
    ::testing::internal::CaptureStdout();
    d.__Accept(L"/x/a.xls", static_cast<TARGET_FMT>(1), 0, std::unique_ptr<IStepEvent>(new NullEvent),
               std::unique_ptr<CEngineOptions>(new CEngineOptions(L"/x/a.xls", L"OUTPUTFILE=/tmp/a.html#")));
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(eEx_InvalidArgument, g_my_ex.type());
    EXPECT_STREQ("Not supported target file type.", g_my_ex.message());
    common::clearError();
}

TEST(DispatcherTest, Excel2To4FilesGoByTheirContent) {
    // An Excel 3 worksheet: its BOF, a cell format and a text cell.
    typedef testsupport::BiffBuilder::Body Body;
    testsupport::BiffBuilder b;
    b.record(0x0209, Body().u16(0x0300).u16(0x0010).u16(0));
    b.record(0x0243, Body().u8(0).u8(0).raw(testsupport::BiffBuilder::Bytes(10, 0)));
    b.record(0x0204, Body().u16(0).u16(0).u16(0).u16(5).raw({'o', 'l', 'd', 'e', 'r'}));
    b.eof();
    for (const char* name : {"old.xls", "old.xlsx"}) {
        testsupport::TempDir dir;
        const std::string src = dir.write(name, b.bytes());
        Tessaro::OfficeConverter converter(nullptr);
        ::testing::internal::CaptureStdout();
        const int status = converter.convertFile(src.c_str(), dir.file("out/index.html").c_str());
        ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(0, status) << name;
        std::FILE* f = std::fopen(dir.file("out/old_worksheet_1.html").c_str(), "rb");
        ASSERT_NE(nullptr, f) << name;
        std::string page;
        char buffer[4096];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) page.append(buffer, n);
        std::fclose(f);
        EXPECT_NE(std::string::npos, page.find("older")) << name;
        common::clearError();
    }
}

TEST(DispatcherTest, WorkerCreatesOutputFolder) {
    testsupport::TempDir dir;
    const std::string src = dir.write("a.xlsx", "x");
    Tessaro::OfficeConverter converter(nullptr);
    ::testing::internal::CaptureStdout();
    converter.convertFile(src.c_str(), dir.file("made/index.html").c_str());
    ::testing::internal::GetCapturedStdout();
    struct stat st;
    EXPECT_EQ(0, stat(dir.file("made").c_str(), &st));
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    common::clearError();
}

TEST(DispatcherTest, CompoundSignature) {
    testsupport::TempDir dir;
    testsupport::CfbBuilder b;
    b.addStream(L"S", {1, 2, 3});
    const std::string cfb = dir.write("c", b.build());
    EXPECT_TRUE(D::isCompoundFile(std::wstring(cfb.begin(), cfb.end())));
    const std::string shortFile = dir.write("s", std::string("\xD0\xCF\x11", 3));
    EXPECT_FALSE(D::isCompoundFile(std::wstring(shortFile.begin(), shortFile.end())));
    EXPECT_FALSE(D::isCompoundFile(L"/no/such/file"));
}

}  // namespace
