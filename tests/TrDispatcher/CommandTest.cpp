#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <fstream>
#include <sstream>
#include <string>

#include "support/BiffBuilder.h"
#include "support/TempDir.h"

namespace {

std::string slurp(const std::string& path) {
    std::ifstream f(path);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// Charts are drawn with libraries loaded on first use; they find their
// settings even when the host loaded this library privately.
TEST(PrivateHostTest, ChartsAreDrawnWhenTheLibraryIsLoadedPrivately) {
    testsupport::TempDir dir;
    const std::string cmd = "OFFICE_PLUGINS_RESOURCES='" TESSARO_RESOURCES "/' OFFICE_PLUGINS_DATA='" + dir.path() +
                            "/' '" TESSARO_PRIVATE_HOST "' '" TESSARO_LIBRARY "' '" TESSARO_SAMPLES "/budget.xls' '" +
                            dir.file("out/index.html") + "' >'" + dir.file("stdout") + "' 2>&1";
    ASSERT_EQ(0, std::system(cmd.c_str()));
    EXPECT_NE(std::string::npos, slurp(dir.file("stdout")).find("status 0"));
    std::ifstream png(dir.file("out/budget_worksheet_1-CHART-0.png"), std::ios::binary);
    char magic[4] = {0, 0, 0, 0};
    png.read(magic, 4);
    EXPECT_EQ(std::string("\x89PNG", 4), std::string(magic, 4));
}

// A sheet larger than the page limit: the page ends after a whole row and
// closes its table, body and document; no tag is cut.
TEST(PageLimitTest, LargeSheetEndsWithWholeRows) {
    typedef testsupport::BiffBuilder::Body Body;
    testsupport::BiffBuilder b;
    b.bof(0x0005);
    for (int i = 0; i < 5; ++i) b.record(0x0031, Body().u16(200).u16(0).u16(8).u16(400).u16(0).u8(0).u8(0).u8(0).u8(0).str8(L"Arial"));
    b.record(0x00E0, Body().u16(0).u16(0).u16(0).u8(0x20).u8(0).u8(0).u8(0).u16(0).u16(0).u32(0).u16(0x20C0));
    const std::size_t at = b.size() + 4;
    b.record(0x0085, Body().u32(0).u8(0).u8(0).str8(L"Big"));
    b.eof();
    b.patch32(at, static_cast<std::uint32_t>(b.size()));
    b.bof(0x0010);
    for (unsigned row = 0; row < 12000; row += 2)  // a gap row between rows
        for (unsigned col = 0; col < 3; ++col)
            b.record(0x0204, Body().u16(row).u16(col).u16(0).str16(L"row " + std::to_wstring(row) + L" <&> some text to fill"));
    b.eof();
    testsupport::TempDir dir;
    dir.write("big.xls", b.compound());
    const std::string cmd = "cd '" + dir.path() + "' && OFFICE_PLUGINS_FILE_SIZE_LIMIT=1 '" TESSARO_CLI "' big.xls out/index.html >'" +
                            dir.file("stdout") + "' 2>&1";
    ASSERT_EQ(0, std::system(cmd.c_str())) << slurp(dir.file("stdout"));
    const std::string page = slurp(dir.file("out/big_worksheet_1.html"));
    EXPECT_LE(page.size(), 1048576u);
    EXPECT_GT(page.size(), 1000000u);  // filled, not stopped early
    // Whole rows, then the note that the sheet goes on, then the page's end.
    const std::string end = "</tr>\n</table>\n<p class=\"cut\">This sheet continues beyond what is shown here: rows 1&#8211;";
    const std::size_t note = page.rfind(end);
    ASSERT_NE(std::string::npos, note);
    EXPECT_NE(std::string::npos, page.find(" of 11,999.</p>\n</div>\r\n\n</body>\n</html>\n", note));
    EXPECT_EQ(page.size(), page.find("</html>\n", note) + 8);
    std::size_t open = 0, close = 0;
    for (std::size_t p = page.find("<tr"); p != std::string::npos; p = page.find("<tr", p + 1)) ++open;
    for (std::size_t p = page.find("</tr>"); p != std::string::npos; p = page.find("</tr>", p + 1)) ++close;
    EXPECT_EQ(open, close);
    EXPECT_NE(std::string::npos, page.find("row 0 &lt;&amp;&gt; some text"));
    EXPECT_EQ(std::string::npos, page.find("row 11998 "));
}

}  // namespace

namespace {

// A page limit that is no positive number gives the default, and the
// conversion says so in a warning its summary counts.
TEST(PageLimitTest, UnusableLimitFallsBackWithACountedWarning) {
    for (const char* value : {"-1", "abc", "0"}) {
        testsupport::TempDir dir;
        const std::string cmd = std::string("cd '") + dir.path() + "' && OFFICE_PLUGINS_FILE_SIZE_LIMIT='" + value + "' '" TESSARO_CLI "' -vv '" +
                                TESSARO_SAMPLES "/budget.xls' out/index.html >'" + dir.file("stdout") + "' 2>&1";
        ASSERT_EQ(0, std::system(cmd.c_str())) << slurp(dir.file("stdout"));
        const std::string log = slurp(dir.file("stdout"));
        EXPECT_NE(std::string::npos, log.find(std::string("OFFICE_PLUGINS_FILE_SIZE_LIMIT=\"") + value + "\" is not a positive number"))
            << log;
        EXPECT_NE(std::string::npos, log.find("Conversion summary: 1 warning\n")) << log;
        const std::string page = slurp(dir.file("out/budget_worksheet_1.html"));
        EXPECT_NE(std::string::npos, page.find("</html>"));  // written whole, under the default limit
    }
}

}  // namespace
