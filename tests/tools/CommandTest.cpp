// The tessaro command as users and scripts run it: a process with
// arguments, standard output, standard error and an exit status.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/BiffBuilder.h"
#include "support/TempDir.h"
#include "support/ZipBuilder.h"

namespace {

// Holds the exit status of the shell line, or -1 when it did not exit normally, along with the
// full captured standard output and standard error.
struct Result {
    int status;
    std::string out;
    std::string err;
};

// Reads a whole file as bytes. A file that cannot be opened yields an empty string.
std::string slurp(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// Any kind of entry counts, folders included.
bool exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// Runs a shell line in dir; "$CLI" is the command under test.
Result run(const testsupport::TempDir& dir, const std::string& line, const char* cli = TESSARO_CLI) {
    // The line runs from dir with TMPDIR pointing at dir/tmp, so the later check that tmp is empty
    // catches leftover scratch files. Core dumps are disabled for the tests that make the command
    // crash. The redirections attach to the last command of line, so with "unset ...; $CLI ..." or
    // a pipeline they capture only the command's own streams.
    const std::string cmd = "cd '" + dir.path() + "' && mkdir -p tmp && ulimit -c 0 && export TMPDIR='" + dir.path() +
                            "/tmp' CLI='" + cli + "' && " + line + " >'" + dir.file("stdout") + "' 2>'" +
                            dir.file("stderr") + "'";
    const int rc = std::system(cmd.c_str());
    // WEXITSTATUS is read only when the shell exited normally. Otherwise the status is -1.
    return Result{WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, slurp(dir.file("stdout")), slurp(dir.file("stderr"))};
}

// Counts a folder's entries other than . and .., and returns -1 for a folder that cannot be
// opened, so a missing folder never passes for an empty one.
int entries(const std::string& path) {
    DIR* d = opendir(path.c_str());
    if (d == nullptr) return -1;
    int n = 0;
    while (dirent* e = readdir(d))
        if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") ++n;
    closedir(d);
    return n;
}

// Builds a minimal compound-storage workbook: a BOF, one record of type 0x002F with three 16-bit
// fields, and an EOF. The tests expect the command to report it as encrypted, with status 2.
std::vector<unsigned char> encryptedWorkbook() {
    typedef testsupport::BiffBuilder::Body Body;
    testsupport::BiffBuilder b;
    b.bof(0x0005);
    b.record(0x002F, Body().u16(0).u16(0x1234).u16(0x5678));
    b.eof();
    return b.compound();
}

// Documents of every kind the tests need, built or copied into dir.
void writeFixtures(const testsupport::TempDir& dir) {
    // noextension holds a real workbook, so it fails only for lacking an extension. bad.xls is
    // 4096 bytes of 'x'. a.docx, a.pptx and notapackage.xlsx are plain text under package
    // extensions.
    dir.write("notes.txt", "hello");
    dir.write("noextension", slurp(TESSARO_SAMPLES "/budget.xls"));
    dir.write("a.docx", "not a package");
    dir.write("a.pptx", "not a package");
    dir.write("notapackage.xlsx", "not a package either");
    dir.write("bad.xls", std::string(4096, 'x'));
    dir.write("enc.xls", encryptedWorkbook());
    dir.write("budget.xls", slurp(TESSARO_SAMPLES "/budget.xls"));
    // A folder carrying a document's extension, for the "is a folder" error.
    ASSERT_EQ(0, mkdir(dir.file("folder.xlsx").c_str(), 0755));
}

// One command line with its expected exit status and a fragment expected in each stream.
struct SingleCase {
    const char* args;
    int status;
    const char* inOut;  // expected in standard output ("" : nothing at all)
    const char* inErr;  // expected in standard error ("" : nothing at all)
};

class SingleDocumentTest : public ::testing::TestWithParam<SingleCase> {};

TEST_P(SingleDocumentTest, ExitStatusAndMessages) {
    const SingleCase& c = GetParam();
    testsupport::TempDir dir;
    writeFixtures(dir);
    // args are pasted unquoted after the command, so the shell splits them, and quoting inside
    // them, as in 'out/x#.html', reaches the command as one argument.
    const Result r = run(dir, std::string("\"$CLI\" ") + c.args);
    EXPECT_EQ(c.status, r.status) << r.out << r.err;
    // An empty expectation demands an empty stream, not just any content.
    if (*c.inOut == '\0') EXPECT_EQ("", r.out);
    else EXPECT_NE(std::string::npos, r.out.find(c.inOut)) << r.out;
    if (*c.inErr == '\0') EXPECT_EQ("", r.err);
    else EXPECT_NE(std::string::npos, r.err.find(c.inErr)) << r.err;
    // Never the library's log unless asked, never a message without its reason.
    if (std::string(c.args).find("-vv") == std::string::npos) {
        // The check looks at the raw argument text, so -vv anywhere in args counts as asking for
        // the log.
        EXPECT_EQ(std::string::npos, r.err.find("[LO]")) << r.err;
    }
    EXPECT_EQ(std::string::npos, r.out.find("[LO]")) << r.out;
    // Only the text after the command's last own line is searched, so an "Unknown error." earlier
    // in a -vv log does not fail the case.
    const std::string::size_type own = r.err.rfind("tessaro: ");
    if (own != std::string::npos) {
        EXPECT_EQ(std::string::npos, r.err.find("Unknown error.", own)) << r.err;
    }
    // The folder itself remains, since run made it. The command must leave it with no entries.
    EXPECT_EQ(0, entries(dir.file("tmp")));  // the private scratch folder is gone
}

// Argument handling: malformed command lines exit 64 with nothing on standard output, --help and
// --version print to standard output and exit 0, and a report path in a missing folder exits 73.
INSTANTIATE_TEST_SUITE_P(
    Usage, SingleDocumentTest,
    ::testing::Values(SingleCase{"", 64, "", "usage: tessaro"},
                      SingleCase{"only-one-argument", 64, "", "no output page given"},
                      SingleCase{"--help", 0, "usage: tessaro", ""},
                      SingleCase{"--version", 0, "tessaro 0.", ""},
                      SingleCase{"--doctype", 64, "", "--doctype needs a value"},
                      SingleCase{"--doctype x a.bin o.html", 64, "", "not a number"},
                      SingleCase{"--bogus a o.html", 64, "", "unknown option --bogus"},
                      SingleCase{"-j 0 a -o out", 64, "", "-j: expected a number"},
                      SingleCase{"--timeout -3 a -o out", 64, "", "--timeout: expected a positive number"},
                      SingleCase{"notes.txt out/x.html KEYWITHOUTVALUE", 64, "", "KEY=VALUE"},
                      SingleCase{"notes.txt 'out/x#.html'", 64, "", "may not contain '#'"},
                      SingleCase{"budget.xls out/", 64, "", "the output page needs a file name, such as out/index.html"},
                      SingleCase{"budget.xls ''", 64, "", "the output page is empty"},
                      SingleCase{"notes.txt 'out\\x.html'", 64, "", "may not contain '\\'"},
                      SingleCase{"--report no/such/r.jsonl notes.txt -o out", 73, "",
                                 "tessaro: no/such/r.jsonl: No such file or directory\n"},
                      SingleCase{"notes.txt -o 'o#ut'", 64, "", "may not contain '#' or '\\'"}));

INSTANTIATE_TEST_SUITE_P(
    Errors, SingleDocumentTest,
    ::testing::Values(
        SingleCase{"missing.xlsx out/x.html", 66, "", "tessaro: missing.xlsx: No such file or directory\n"},
        SingleCase{"folder.xlsx out/x.html", 66, "", "tessaro: folder.xlsx: is a folder, not a document\n"},
        SingleCase{"notes.txt out/x.html", 65, "",
                   "tessaro: notes.txt: not a document of a supported kind (Not supported source file type.)\n"},
        SingleCase{"noextension out/x.html", 65, "", "tessaro: noextension: not a document of a supported kind (no file"},
        SingleCase{"-q a.pptx out/x.html", 3, "",
                   "tessaro: a.pptx: damaged document: The file is not a presentation package.\n"},
        SingleCase{"-q a.docx out/x.html", 3, "",
                   "tessaro: a.docx: damaged document: The file is not a word-processing package.\n"},
        SingleCase{"notapackage.xlsx out/x.html", 3, "",
                   "tessaro: notapackage.xlsx: damaged document: Excel 2007: the file is not a spreadsheet package.\n"},
        SingleCase{"--doctype 52 notes.txt out/x.html", 3, "", "not a spreadsheet package"},
        SingleCase{"bad.xls out/x.html", 3, "", "tessaro: bad.xls: damaged document: Excel 97_2003: compound storage"},
        SingleCase{"enc.xls out/x.html", 2, "", "tessaro: enc.xls: encrypted document (Encrypted Spreadsheet)\n"},
        SingleCase{"-v a.pptx out/x.html", 3, "", "MESSAGE_LOADING: "},
        SingleCase{"-vv notes.txt out/x.html SPREADSHEETHEADINGS=Yes", 65, "", "szOptions=out/x.html#SPREADSHEETHEADINGS=Yes"},
        SingleCase{"budget.xls notes.txt/x.html", 1, "", "tessaro: budget.xls: cannot create folder notes.txt: Not a directory\n"}));

// Successful conversions write nothing on either stream unless -v or -vv is given, which add
// progress messages and the library's log on standard error.
INSTANTIATE_TEST_SUITE_P(
    Converted, SingleDocumentTest,
    ::testing::Values(
        // Quiet, the page's folder made with its parents.
        SingleCase{"budget.xls new/dir/a.html", 0, "", ""},
        SingleCase{"-q budget.xls out/a.html SPREADSHEETHEADINGS=Yes", 0, "", ""},
        SingleCase{"-vv --set SPREADSHEETHEADINGS=Yes budget.xls out/a.html", 0, "",
                   "szOptions=out/a.html#SPREADSHEETHEADINGS=Yes"},
        SingleCase{"-v budget.xls out/a.html", 0, "", "MESSAGE_NEWDOCUMENT: "},
        SingleCase{"-vv budget.xls out/a.html", 0, "", "(Tessaro::OfficeConverter::run) [LO] szFilename=budget.xls"}));

// Checks the written files themselves: the entry page is complete, and the sheet pages sit beside
// it, named after the input document rather than the page.
TEST(SingleDocumentTest, PageIsWrittenInNewFolders) {
    testsupport::TempDir dir;
    writeFixtures(dir);
    const Result r = run(dir, "\"$CLI\" budget.xls new/dir/a.html");
    ASSERT_EQ(0, r.status) << r.err;
    EXPECT_NE(std::string::npos, slurp(dir.file("new/dir/a.html")).find("</html>"));
    EXPECT_TRUE(exists(dir.file("new/dir/budget_worksheet_1.html")));
}

// A document whose page is larger than the library's default limit for hosts.
void writeLongDocument(const testsupport::TempDir& dir) {
    // 40000 paragraphs of roughly 87 bytes each make about 3.5 MB of XML, well above the 2 MiB the
    // next test requires of the whole page.
    std::string body;
    for (int i = 0; i < 40000; ++i)
        body += "<w:p><w:r><w:t>Paragraph " + std::to_string(i) + " of a long report, written out in full.</w:t></w:r></w:p>";
    testsupport::ZipBuilder zip;
    // The package holds just three parts: an empty content-types list, the root relationship
    // naming word/document.xml, and the document itself.
    zip.add("[Content_Types].xml",
            "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>");
    zip.add("_rels/.rels",
            "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship Id=\"r1\" "
            "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
            "Target=\"word/document.xml\"/></Relationships>");
    zip.add("word/document.xml",
            "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>" + body +
                "</w:body></w:document>");
    const std::vector<unsigned char> bytes = zip.build();
    // The temporary ofstream is flushed and closed at the end of this statement, before the
    // command reads the file.
    std::ofstream(dir.file("long.docx"), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

TEST(SingleDocumentTest, TheCommandWritesWholePagesUnlessTheEnvironmentSaysOtherwise) {
    testsupport::TempDir dir;
    writeLongDocument(dir);
    // unset keeps an inherited limit from cutting the page. Later, with the variable set to 1, the
    // page must stay within 1 MiB while the command still exits 0.
    Result r = run(dir, "unset OFFICE_PLUGINS_FILE_SIZE_LIMIT; \"$CLI\" long.docx whole.html");
    ASSERT_EQ(0, r.status) << r.err;
    const std::string whole = slurp(dir.file("whole.html"));
    EXPECT_GT(whole.size(), 2u * 1024 * 1024);
    // Finding the last paragraph's text shows nothing was cut off.
    EXPECT_NE(std::string::npos, whole.find("Paragraph 39999 of"));
    r = run(dir, "OFFICE_PLUGINS_FILE_SIZE_LIMIT=1 \"$CLI\" long.docx cut.html");
    ASSERT_EQ(0, r.status) << r.err;
    EXPECT_LE(slurp(dir.file("cut.html")).size(), 1024u * 1024);
}

TEST(SingleDocumentTest, LibraryLogGoesToStandardErrorOnly) {
    testsupport::TempDir dir;
    writeFixtures(dir);
    // notapackage.xlsx fails with status 3, and with -vv the library logs an exception, which
    // gives a log whose destination can be checked.
    const Result r = run(dir, "\"$CLI\" -vv notapackage.xlsx out/x.html");
    EXPECT_EQ(3, r.status);
    EXPECT_EQ("", r.out);
    EXPECT_NE(std::string::npos, r.err.find("[error] (CExceptionContainer::printException) EXCEPTION:")) << r.err;
    // The command's own line is the last one, after the log.
    const std::string last = "tessaro: notapackage.xlsx: damaged document: Excel 2007: the file is not a spreadsheet package.\n";
    ASSERT_GE(r.err.size(), last.size());
    EXPECT_EQ(last, r.err.substr(r.err.size() - last.size()));
}

TEST(SingleDocumentTest, HelpFitsOneScreenWithAnExample) {
    testsupport::TempDir dir;
    const Result r = run(dir, "\"$CLI\" --help");
    ASSERT_EQ(0, r.status);
    std::istringstream lines(r.out);
    std::string line;
    int count = 0;
    // Every line of standard output must fit in 80 columns, and all of them together in 24 rows.
    while (std::getline(lines, line)) {
        ++count;
        EXPECT_LE(line.size(), 80u) << line;
    }
    EXPECT_LE(count, 24);
    EXPECT_NE(std::string::npos, r.out.find("Example: tessaro "));
}

// On a terminal (script(1) lends one): a converted document gets one
// closing line, a batch a progress bar before its summary.
TEST(TerminalTest, ClosingLineAndProgressBar) {
    // script runs the command under a pseudo-terminal, so the command sees a terminal while
    // script's output still goes to the captured file. Without script the test is skipped.
    if (std::system("command -v script >/dev/null 2>&1") != 0) GTEST_SKIP() << "script(1) is not installed";
    testsupport::TempDir dir;
    writeFixtures(dir);
    Result r = run(dir, "script -qec '\"$CLI\" budget.xls out/a.html' /dev/null");
    EXPECT_EQ(0, r.status) << r.out;
    // The closing line must start the output, naming the input, the page it became, and counts of
    // pictures and charts.
    EXPECT_EQ(0u, r.out.find("budget.xls \xe2\x86\x92 out/a.html (1 picture, 1 chart) ")) << r.out;
    // Exactly one newline, so the terminal output is this single line.
    EXPECT_EQ(1, std::count(r.out.begin(), r.out.end(), '\n')) << r.out;

    // Two documents with two jobs. enc.xls makes the batch end with status 2 and counts as not
    // converted.
    r = run(dir, "script -qec '\"$CLI\" -j 2 budget.xls enc.xls -o many' /dev/null");
    EXPECT_EQ(2, r.status) << r.out;
    EXPECT_NE(std::string::npos, r.out.find("] 2/2  1 not converted  ")) << r.out;
    // "\033[K" erases to the end of the line, so the summary overwrites the progress bar instead
    // of following it.
    EXPECT_NE(std::string::npos, r.out.find("\033[Ktessaro: 2 documents in ")) << r.out;
    EXPECT_EQ(std::string::npos, r.out.find("converted   budget.xls")) << r.out;  // no per-document lines
}

// A batch over a folder where one document crashes its conversion and one
// hangs it: both are reported, every other document is converted or
// classified, and the batch ends with the worst status.
TEST(BatchTest, CrashAndHangCostOnlyTheirDocuments) {
    testsupport::TempDir dir;
    const std::string budget = slurp(TESSARO_SAMPLES "/budget.xls");
    ASSERT_EQ(0, std::system(("mkdir -p '" + dir.path() + "/in/sub/deeper'").c_str()));
    dir.write("in/sub/ok.xls", budget);
    dir.write("in/sub/deeper/inventory.xlsx", slurp(TESSARO_SAMPLES "/inventory.xlsx"));
    dir.write("in/crash.xls", budget);
    dir.write("in/hang.xls", budget);
    dir.write("in/enc.xls", encryptedWorkbook());
    dir.write("in/bad.xlsx", "not a package");
    dir.write("in/letter.pptx", "not a package");
    dir.write("in/notes.txt", "not walked: not a document");
    // TESSARO_TEST_CRASH and TESSARO_TEST_HANG name files for the hooked build of the command to
    // crash on and to hang on. Both are byte copies of the good workbook, so only the hooks make
    // them fail.
    const Result r = run(dir,
                         "TESSARO_TEST_CRASH=crash.xls TESSARO_TEST_HANG=hang.xls \"$CLI\" -j 3 --timeout 12 "
                         "--report report.jsonl in -o out",
                         TESSARO_CLI_TEST_HOOKS);
    // The batch exits 1 even though it also holds an encrypted (2) and damaged (3) documents, so a
    // failed or timed-out document ranks above both.
    EXPECT_EQ(1, r.status) << r.out << r.err;
    // Seven documents are walked: ok.xls and inventory.xlsx converted, enc.xls encrypted, bad.xlsx
    // and letter.pptx damaged, crash.xls failed, and hang.xls timed out. notes.txt is not counted.
    EXPECT_NE(std::string::npos,
              r.err.find(": 2 converted, 1 encrypted, 2 damaged, 0 unsupported, 1 failed, 1 timed out\n"))
        << r.err;
    EXPECT_NE(std::string::npos, r.err.find("tessaro: 7 documents in ")) << r.err;
    // The crash is reported with the signal that ended the conversion.
    EXPECT_NE(std::string::npos, r.err.find("  failed in/crash.xls: crashed (signal 6, ")) << r.err;
    EXPECT_NE(std::string::npos, r.err.find("  timed out in/hang.xls: timed out after 12 s\n")) << r.err;

    // Not on a terminal: one line per document on standard output.
    std::istringstream lines(r.out);
    std::string line;
    int count = 0;
    while (std::getline(lines, line)) ++count;
    EXPECT_EQ(7, count) << r.out;
    // Output folders mirror the input's subfolders. Each document gets a folder named after its
    // file without the extension, holding index.html.
    EXPECT_NE(std::string::npos, r.out.find("converted   in/sub/ok.xls -> out/sub/ok/index.html (")) << r.out;
    EXPECT_NE(std::string::npos, r.out.find("damaged     in/bad.xlsx: damaged document: Excel 2007: the file is not a spreadsheet package.\n"));

    EXPECT_NE(std::string::npos, slurp(dir.file("out/sub/ok/index.html")).find("</html>"));
    EXPECT_TRUE(exists(dir.file("out/sub/ok/ok_worksheet_1.html")));
    EXPECT_NE(std::string::npos, slurp(dir.file("out/sub/deeper/inventory/index.html")).find("</html>"));
    // notes.txt gets no output folder.
    EXPECT_FALSE(exists(dir.file("out/notes")));

    const std::string report = slurp(dir.file("report.jsonl"));
    std::istringstream reportLines(report);
    count = 0;
    // Each report line is one JSON object holding at least these six keys. exit_status is checked
    // on two of the lines below.
    while (std::getline(reportLines, line)) {
        ++count;
        EXPECT_EQ('{', line.front()) << line;
        EXPECT_EQ('}', line.back()) << line;
        for (const char* key : {"\"input\":", "\"output\":", "\"status\":", "\"seconds\":", "\"peak_memory_kib\":",
                                "\"message\":"})
            EXPECT_NE(std::string::npos, line.find(key)) << line;
    }
    EXPECT_EQ(7, count) << report;
    // The hung document still gets its planned output path and exit status 1 in its report line.
    EXPECT_NE(std::string::npos, report.find("{\"input\":\"in/hang.xls\",\"output\":\"out/hang/index.html\","
                                             "\"status\":\"timed out\",\"exit_status\":1,"))
        << report;
    EXPECT_NE(std::string::npos, report.find("\"status\":\"encrypted\",\"exit_status\":2,")) << report;
    // Even with a crashed and a timed-out conversion, no scratch files remain.
    EXPECT_EQ(0, entries(dir.file("tmp")));
}

TEST(BatchTest, EveryDocumentKeepsItsFilesInItsOwnFolder) {
    testsupport::TempDir dir;
    const std::string budget = slurp(TESSARO_SAMPLES "/budget.xls");
    ASSERT_EQ(0, mkdir(dir.file("in").c_str(), 0755));
    dir.write("in/book.xls", budget);
    dir.write("in/book.xlsx", slurp(TESSARO_SAMPLES "/inventory.xlsx"));
    dir.write("single.xls", budget);
    // A folder and a single file can be mixed in one batch. The trailing slash on out/ is accepted
    // with -o, unlike for a single output page.
    const Result r = run(dir, "\"$CLI\" -j 2 in single.xls -o out/");
    EXPECT_EQ(0, r.status) << r.out << r.err;
    EXPECT_NE(std::string::npos, r.err.find(": 3 converted, 0 encrypted, 0 damaged, 0 unsupported, 0 failed, 0 timed out\n"))
        << r.err;
    EXPECT_TRUE(exists(dir.file("out/book/index.html")));
    // book.xls and book.xlsx share a stem, so the second keeps its extension in its folder name
    // and the two do not collide, while the sheet pages inside both use the stem.
    EXPECT_TRUE(exists(dir.file("out/book.xlsx/index.html")));
    EXPECT_TRUE(exists(dir.file("out/single/index.html")));
    // Exactly the three document folders sit at the top of out.
    EXPECT_EQ(3, entries(dir.file("out")));
    // Each folder holds its own pages only: the two books' sheets do not mix.
    EXPECT_TRUE(exists(dir.file("out/book/book_worksheet_1.html")));
    EXPECT_TRUE(exists(dir.file("out/book.xlsx/book_worksheet_1.html")));
    // Different contents show that each folder's sheet came from its own book.
    EXPECT_NE(slurp(dir.file("out/book/book_worksheet_1.html")), slurp(dir.file("out/book.xlsx/book_worksheet_1.html")));
}

// The entry page is called by the workbook (its file's name when it has no
// title); each sheet page by the workbook and the sheet.
TEST(SingleDocumentTest, PagesAreTitledByWorkbookAndSheet) {
    testsupport::TempDir dir;
    dir.write("stock list.xlsx", slurp(TESSARO_SAMPLES "/inventory.xlsx"));
    // The name holds a space. The entry page's title drops the extension, and the sheet page's
    // file name turns the space into an underscore.
    const Result r = run(dir, "\"$CLI\" 'stock list.xlsx' out/index.html");
    ASSERT_EQ(0, r.status) << r.out << r.err;
    const std::string entry = slurp(dir.file("out/index.html"));
    EXPECT_NE(std::string::npos, entry.find("<title>stock list</title>")) << entry.substr(0, 400);
    EXPECT_NE(std::string::npos, entry.find("<html>"));  // the workbook names no language
    // No text beginning with %%_TSRO_ may be left in the page.
    EXPECT_EQ(std::string::npos, entry.find("%%_TSRO_"));
    EXPECT_NE(std::string::npos, slurp(dir.file("out/stock_list_worksheet_1.html")).find("<title>stock list - Stock</title>"));
}

TEST(BatchTest, PathsFromStandardInputAndTheWorstStatus) {
    testsupport::TempDir dir;
    dir.write("budget.xls", slurp(TESSARO_SAMPLES "/budget.xls"));
    dir.write("enc.xls", encryptedWorkbook());
    // printf feeds four lines, one of them empty. "-" reads paths from standard input, and the
    // empty line is skipped, leaving three documents: one converted, one unreadable and one
    // encrypted.
    const Result r = run(dir, "printf 'budget.xls\\n\\nmissing.xls\\nenc.xls\\n' | \"$CLI\" -j 1 - -o out");
    EXPECT_EQ(66, r.status) << r.out << r.err;  // unreadable ranks above encrypted
    EXPECT_NE(std::string::npos, r.err.find("tessaro: 3 documents in ")) << r.err;
    EXPECT_NE(std::string::npos, r.err.find(": 1 converted, 1 encrypted, 0 damaged, 0 unsupported, 0 failed, 0 timed out, 1 unreadable\n"))
        << r.err;
    EXPECT_NE(std::string::npos, r.err.find("  unreadable missing.xls: No such file or directory\n")) << r.err;
    // Not on a terminal, per-document lines go to standard output with the status word padded to a
    // fixed width.
    EXPECT_NE(std::string::npos, r.out.find("encrypted   enc.xls: encrypted document (Encrypted Spreadsheet)\n")) << r.out;
}

// File names may hold any byte: the report stays valid JSON, and the
// library, which takes a backslash for a folder separator, still gets the
// document.
TEST(BatchTest, ReportKeepsOddNamesApart) {
    testsupport::TempDir dir;
    ASSERT_EQ(0, mkdir(dir.file("in").c_str(), 0755));
    // One name mixes a double quote, a backslash, a tab, the byte 0xff (not valid UTF-8), a
    // control byte and a valid two-byte UTF-8 sequence. The other holds a backslash and '#'.
    dir.write("in/a\"b\\c\td\xff\x01\xc3\xa9.xls", encryptedWorkbook());
    dir.write("in/back\\slash#1.xls", slurp(TESSARO_SAMPLES "/budget.xls"));
    const Result r = run(dir, "\"$CLI\" --report r.jsonl in -o out");
    EXPECT_EQ(2, r.status) << r.err;
    const std::string report = slurp(dir.file("r.jsonl"));
    EXPECT_NE(std::string::npos, report.find("{\"input\":\"in/a\\\"b\\\\c\\td\\udcff\\u0001\xc3\xa9.xls\","))
        << report;
    EXPECT_NE(std::string::npos, report.find("\"status\":\"encrypted\"")) << report;
    // The input keeps its backslash in the report, while the output folder turns both the
    // backslash and '#' into underscores.
    EXPECT_NE(std::string::npos, report.find("{\"input\":\"in/back\\\\slash#1.xls\",\"output\":\"out/back_slash_1/index.html\","
                                             "\"status\":\"converted\"")) << report;
    // Two newlines, one report line per document.
    EXPECT_EQ(2, std::count(report.begin(), report.end(), '\n'));
    EXPECT_TRUE(exists(dir.file("out/back_slash_1/back_slash_1_worksheet_1.html")));
}

}  // namespace
