/*
 * Tests for HTML output. HtmlDocument writes through a byte limit that holds per opened file.
 * WriterBase derives image paths from the output option and formats numbers.
 * CStylingHelper::SaveMasterSlide fills a template from the resources folder and writes the entry
 * page. The master-slide tests share one resources folder, because the parameter singleton reads
 * that folder only once per process. Every test that captures stdout must end the capture before
 * its next assertion can run.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <signal.h>
#include <sys/resource.h>

#include <fstream>
#include <sstream>
#include <string>

#include "Common/ExceptionContainer.h"
#include "Output/HtmlDocument.h"
#include "Output/StylingHelper.h"
#include "Output/WriterBase.h"
#include "TrDispatcher/OfficeParams.h"
#include "support/TempDir.h"

namespace {

// Reads the whole file as raw bytes and returns an empty string if it cannot be opened.
std::string slurp(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

TEST(HtmlDocumentTest, TruncatesAtTheLimitAcrossWrites) {
    testsupport::TempDir dir;
    std::string path = dir.file("a.html");
    {
        output::HtmlDocument doc(10);
        ASSERT_TRUE(doc.open(path));
        // With a limit of 10, "12345678" uses 8 bytes and only "AB" of "ABCDEF" fits, so every
        // later write, numbers included, is dropped.
        doc << "12345678" << std::string("ABCDEF");
        doc << "more" << 7u;
    }
    EXPECT_EQ("12345678AB", slurp(path));

    // Exactly at the limit, then nothing.
    std::string exact = dir.file("b.html");
    output::HtmlDocument doc(4);
    ASSERT_TRUE(doc.open(exact));
    doc << "1234";
    // The limit is already used up, so "5" is dropped without error.
    doc << "5";
    doc.close();
    EXPECT_EQ("1234", slurp(exact));

    // Reopened on another path after close: the limit holds per file.
    std::string again = dir.file("c.html");
    ASSERT_TRUE(doc.open(again));
    // Streamed into the document, the largest unsigned value comes out as "-1". With a limit of 4,
    // "-1", " " and the "4" of "42" fill it, and the "2" is cut off.
    doc << 4294967295u << " " << 42u;
    doc.close();
    EXPECT_EQ("-1 4", slurp(again));
}

TEST(HtmlDocumentTest, OpenFailure) {
    output::HtmlDocument doc(100);
    std::string bad = "/no/such/folder/a.html";
    // The folder does not exist, so open fails and the document stays closed.
    EXPECT_FALSE(doc.open(bad));
    EXPECT_FALSE(doc.isOpen());
}

// A minimal WriterBase whose hooks do nothing, except that __onNewFile forwards to notifyNewFile
// so the test can reach it directly.
struct TestWriter : WriterBase {
    void __convert() override {}
    void startDocument() override {}
    void __onNewFile(const std::wstring& path) override { notifyNewFile(path); }
    void __endDocument() override {}
};

TEST(WriterBaseTest, Services) {
    TestWriter w;
    // The OUTPUTFILE option gives the output page. GetImageFilename puts the picture in that
    // page's folder, so "/out/dir/a.html#" turns "pic1.png" into "/out/dir/pic1.png".
    w.m_options.reset(new CEngineOptions(L"a.xls", L"OUTPUTFILE=/out/dir/a.html#"));
    EXPECT_EQ(L"/out/dir/pic1.png", w.GetImageFilename(L"pic1.png"));
    // Covers a negative number and the largest 32-bit int.
    EXPECT_EQ(L"-42", WriterBase::convertNumToStr(-42));
    EXPECT_EQ(L"2147483647", WriterBase::convertNumToStr(2147483647));
    w.__onNewFile(L"/x");  // no notifier: nothing happens
}

// The resources folder is read once per process: the tests share one.
class MasterSlideTest : public ::testing::Test {
protected:
    // Created in SetUpTestSuite and deleted in TearDownTestSuite. Each test writes its template
    // and output here.
    static testsupport::TempDir* resources;
    static void SetUpTestSuite() {
        resources = new testsupport::TempDir;
        // The environment variable must be set before anything reads the parameters. The last
        // argument overwrites any earlier value.
        setenv("OFFICE_PLUGINS_RESOURCES", resources->path().c_str(), 1);
    }
    void SetUp() override {
        // The parameters report the folder with a trailing "/". If they hold a different folder,
        // they were read earlier in this process, and the test cannot steer them.
        if (std::string(COfficeParamsBase::getInstance().getValue(eResourcesFolder)) != resources->path() + "/")
            GTEST_SKIP() << "parameters were read before this test";
    }
    static void TearDownTestSuite() { delete resources; }

    // Writes the template unless told not to. It deletes any earlier output so a save that writes
    // nothing leaves no stale page. It then saves with the list "<option>x</option>", keeps stdout
    // in log and returns the page text.
    std::string run(const std::string& templateText, const std::wstring& marker, bool writeTemplate = true) {
        if (writeTemplate) resources->write("t.html", templateText);
        out = resources->file("out.html");
        std::remove(out.c_str());
        ::testing::internal::CaptureStdout();
        // The template is named relative to the resources folder. The output path is widened byte
        // by byte, so it must be ASCII.
        CStylingHelper::SaveMasterSlide(L"t.html", std::wstring(out.begin(), out.end()), marker, L"<option>x</option>");
        log = ::testing::internal::GetCapturedStdout();
        return slurp(out);
    }
    std::string out, log;
};
testsupport::TempDir* MasterSlideTest::resources = nullptr;

TEST_F(MasterSlideTest, ReplacesFirstMarkerOnly) {
    // Only the first marker is replaced; the second one stays in the page.
    EXPECT_EQ("<a><option>x</option>|<!--M--></a>", run("<a><!--M-->|<!--M--></a>", L"<!--M-->"));
    // Searching for an empty marker matches at position 0, so the list goes before the whole
    // template.
    EXPECT_EQ("<option>x</option>abc", run("abc", L""));  // an empty marker is found at 0
}

TEST_F(MasterSlideTest, MissingMarkerWritesNothingAndGoesOn) {
    common::clearError();
    // A missing marker is logged as an exception, but no error stays pending, so the conversion
    // goes on. No page is written.
    EXPECT_EQ("", run("<html></html>", L"<!--M-->"));
    EXPECT_NE(std::string::npos, log.find("EXCEPTION: eExUnknown Wrong Master-slide template format"));
    EXPECT_FALSE(common::errorPending());
    EXPECT_FALSE(std::ifstream(out).good());
}

TEST_F(MasterSlideTest, EmptyOrMissingTemplate) {
    // An empty template gives an empty page and logs nothing. A missing template logs an open
    // error.
    EXPECT_EQ("", run("", L"<!--M-->"));
    EXPECT_EQ("", log);
    std::remove(resources->file("t.html").c_str());
    EXPECT_EQ("", run("", L"<!--M-->", false));
    EXPECT_NE(std::string::npos, log.find("Error while opening master slide file"));
}

TEST_F(MasterSlideTest, TemplatePathDoublesTheSlash) {
    // The folder ends in "/" and one more is added: both resolve to the file.
    resources->write("t.html", "<!--M-->");
    // The folder already ends in "/", so adding "/t.html" yields "//t.html", and the save still
    // finds the file.
    std::string p = std::string(COfficeParamsBase::getInstance().getValue(eResourcesFolder)) + "/t.html";
    EXPECT_NE(std::string::npos, p.find("//t.html"));
    EXPECT_EQ("<option>x</option>", run("<!--M-->", L"<!--M-->"));
}

// The entry page obeys a size limit: its list ends after the last whole
// entry that fits, never inside one.
TEST_F(MasterSlideTest, TheEntryPageObeysItsLimit) {
    resources->write("t.html", "<head></head><!--M--><tail>");
    std::wstring list;
    for (int i = 0; i < 100; ++i) list += L"<option>" + std::to_wstring(i) + L"</option>\n";
    out = resources->file("out.html");
    // The template without its marker is "<head></head>" (13) plus "<tail>" (6), 19 bytes. Each
    // one-digit entry is 8+1+9+1 = 19 bytes. So 81 bytes allows three entries and 5 bytes of a
    // fourth, and the page stops after entry 2 at 76 bytes.
    const unsigned long long limit = 19 + 3 * 19 + 5;  // the template, three whole entries and a part of one
    ::testing::internal::CaptureStdout();
    const unsigned long long written = CStylingHelper::SaveMasterSlide(L"t.html", std::wstring(out.begin(), out.end()), L"<!--M-->", list, limit);
    ::testing::internal::GetCapturedStdout();
    const std::string page = slurp(out);
    EXPECT_EQ("<head></head><option>0</option>\n<option>1</option>\n<option>2</option>\n<tail>", page);
    // The return value is the number of bytes actually written, not the limit.
    EXPECT_EQ(page.size(), written);
    EXPECT_LE(written, limit);
}

// Fields fill the template, every place they stand, before the list goes
// in: a list that holds a field's marker keeps it as it is.
TEST_F(MasterSlideTest, FieldsFillTheTemplateNotTheList) {
    resources->write("t.html", "<html lang=\"%L%\"><title>%T%</title><!--M--><h1>%T%</h1></html>");
    out = resources->file("out.html");
    ::testing::internal::CaptureStdout();
    // ~0ull lifts the size limit. Fields replace every match in the template. A replacement
    // holding its own key is not scanned again, and an entry with an empty key is skipped.
    CStylingHelper::SaveMasterSlide(L"t.html", std::wstring(out.begin(), out.end()), L"<!--M-->", L"<option>%T%</option>", ~0ull,
                                    {{"%T%", "Deck %T%"}, {"%L%", "sv"}, {"", "ignored"}});
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ("<html lang=\"sv\"><title>Deck %T%</title><option>%T%</option><h1>Deck %T%</h1></html>", slurp(out));
}

// A full disk (here: a file size limit, which fails writes as one does)
// fails the conversion with a message naming the page, and leaves no page.
TEST_F(MasterSlideTest, AFullDiskIsAnError) {
    // The template alone is longer than the 8-byte file size limit set below, so the first write
    // of the page fails.
    resources->write("t.html", "<html><!--M--></html>");
    const std::string page = resources->file("full.html");
    common::clearError();
    struct rlimit old;
    ASSERT_EQ(0, getrlimit(RLIMIT_FSIZE, &old));
    // Ignoring SIGXFSZ makes an oversized write fail with an error instead of ending the process.
    void (*previous)(int) = signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    small.rlim_cur = 8;
    ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &small));
    ::testing::internal::CaptureStdout();
    const unsigned long long written =
        CStylingHelper::SaveMasterSlide(L"t.html", std::wstring(page.begin(), page.end()), L"<!--M-->", L"<option>x</option>");
    ::testing::internal::GetCapturedStdout();
    // The limit and handler are restored before any assertion, because an ASSERT that fails
    // returns early and would leave them in place for later tests.
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, previous);
    // A failed write reports zero bytes, leaves a pending error naming the page and removes the
    // partial file.
    EXPECT_EQ(0u, written);
    ASSERT_TRUE(common::errorPending());
    EXPECT_NE(std::string::npos, std::string(common::pendingError().message()).find("Can't write " + page));
    EXPECT_FALSE(std::ifstream(page).good());
    // Clears the error so it cannot leak into other tests.
    common::clearError();
}

TEST_F(MasterSlideTest, UnwritableOutput) {
    resources->write("t.html", "<!--M-->");
    ::testing::internal::CaptureStdout();
    // An output path in a folder that does not exist only logs a message here. The test expects
    // nothing else.
    CStylingHelper::SaveMasterSlide(L"t.html", L"/no/such/folder/out.html", L"<!--M-->", L"x");
    EXPECT_NE(std::string::npos, ::testing::internal::GetCapturedStdout().find("Can't open file to save master-slide"));
}

}  // namespace
