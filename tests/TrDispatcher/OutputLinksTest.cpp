#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/TempDir.h"

namespace {

std::string slurp(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

std::vector<std::string> filesIn(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d)) {
            const std::string n = e->d_name;
            if (n != "." && n != "..") names.push_back(n);
        }
        closedir(d);
    }
    return names;
}

bool exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string unescapeAttribute(const std::string& v) {
    std::string out;
    for (std::size_t i = 0; i < v.size(); ++i) {
        if (v.compare(i, 5, "&amp;") == 0) { out += '&'; i += 4; }
        else if (v.compare(i, 6, "&quot;") == 0) { out += '"'; i += 5; }
        else out += v[i];
    }
    return out;
}

struct NameCase {
    const char* source;  // the sample it is a copy of
    const char* name;    // the name the copy gets
};

class OutputLinksTest : public ::testing::TestWithParam<NameCase> {};

// Whatever the source is called, every page links to files that were
// written: style sheets, pictures, charts and the sheet pages of the entry
// page, and no name breaks out of its attribute.
TEST_P(OutputLinksTest, EveryLinkOfEveryPageResolves) {
    const NameCase& c = GetParam();
    testsupport::TempDir dir;
    dir.write(c.name, slurp(std::string(TESSARO_SAMPLES "/") + c.source));
    const std::string cmd = "cd '" + dir.path() + "' && '" TESSARO_CLI "' -q './" + std::string(c.name) + "' out/index.html >'" +
                            dir.file("log") + "' 2>&1";
    ASSERT_EQ(0, std::system(cmd.c_str())) << slurp(dir.file("log"));
    const std::string out = dir.file("out");
    const std::regex link("(href|src|value)=\"([^\"]*)\"");
    int pages = 0, links = 0, styles = 0, pictures = 0;
    for (const std::string& name : filesIn(out)) {
        if (name.size() < 5 || name.compare(name.size() - 5, 5, ".html") != 0) continue;
        ++pages;
        const std::string page = slurp(out + "/" + name);
        EXPECT_EQ(std::string::npos, page.find("\"onmouseover")) << name;
        for (std::sregex_iterator it(page.begin(), page.end(), link), end; it != end; ++it) {
            const std::string target = unescapeAttribute((*it)[2]);
            if ((*it)[1] == "value" && target.find(".html") == std::string::npos) continue;
            if (target.empty() || target.find("://") != std::string::npos || target[0] == '#') continue;
            ++links;
            if (target.find(".css") != std::string::npos) ++styles;
            if (target.find(".png") != std::string::npos) ++pictures;
            EXPECT_TRUE(exists(out + "/" + target)) << name << " links to missing " << target;
        }
    }
    EXPECT_GE(pages, 2);     // the entry page and the sheets
    EXPECT_EQ(styles, pages - 1);  // each sheet page has its style sheet
    EXPECT_GE(pictures, 1);  // both samples hold a chart
    EXPECT_GE(links, 2 * (pages - 1) + pictures);  // a tab and a style sheet per sheet
}

INSTANTIATE_TEST_SUITE_P(
    Names, OutputLinksTest,
    ::testing::Values(NameCase{"budget.xls", "My Budget (final).xls"}, NameCase{"inventory.xlsx", "\xC3\x9C" "bersicht 2024.xlsx"},
                      NameCase{"inventory.xlsx", "\xE8\xA1\xA8.xlsx"}, NameCase{"budget.xls", "x\"onmouseover=\"alert(1).xls"},
                      NameCase{"budget.xls", "a name that is much longer than forty characters in all.xls"},
                      NameCase{"budget.xls", "plain-name_1.xls"},
                      NameCase{"inventory.xlsx", "a\"><input autofocus onfocus=\"alert(1)\">.xlsx"}));

// A source named to break out of the entry page's option values: every page
// written holds no element or attribute of the name's own.
TEST(EntryPageTest, TheSourceNameNeverBecomesMarkup) {
    testsupport::TempDir dir;
    const std::string name = "a\"><input autofocus onfocus=\"alert(1)\"><script>x.xlsx";
    dir.write(name, slurp(std::string(TESSARO_SAMPLES "/inventory.xlsx")));
    const std::string cmd = "cd '" + dir.path() + "' && '" TESSARO_CLI "' -q './" + name + "' out/index.html >'" + dir.file("log") + "' 2>&1";
    ASSERT_EQ(0, std::system(cmd.c_str())) << slurp(dir.file("log"));
    int pages = 0;
    for (const std::string& file : filesIn(dir.file("out"))) {
        const std::string page = slurp(dir.file("out/" + file));
        ++pages;
        EXPECT_EQ(std::string::npos, page.find("<input")) << file;
        EXPECT_EQ(std::string::npos, page.find("onfocus=\"")) << file;  // as text it is &quot;
        EXPECT_EQ(std::string::npos, page.find("<script>x")) << file;
    }
    EXPECT_GE(pages, 3);
}

// Runs the entry page's script in node over a stand-in for the page's
// elements, the list holding the given page names (a JavaScript array),
// then the given statements; what they print.
std::string runEntryScript(const std::string& values, const std::string& after) {
    const std::string page = slurp(TESSARO_RESOURCES "/excel_master_slide.html");
    const std::size_t open = page.find("<script>"), close = page.find("</script>");
    if (open == std::string::npos || close == std::string::npos) return "<no script>";
    const std::string script = page.substr(open + 8, close - open - 8);
    const std::string harness = "var values = " + values + ";\n" + R"(
var loaded = [];
function element() { return { style: {}, children: [], attributes: {}, appendChild: function (c) { this.children.push(c); },
                              setAttribute: function (k, v) { this.attributes[k] = String(v); },
                              getElementsByTagName: function () { return this.children; } }; }
var list = element(); list.options = values.map(function (v) { return { value: v, text: v }; });
var tabs = element(), frame = element(), body = element();
Object.defineProperty(frame, 'src', { set: function (v) { loaded.push(v); } });
body.insertBefore = function () {};
var document = { body: body, getElementById: function (id) { return id === 'list' ? list : id === 'tabs' ? tabs :
                 id === 'showframe' ? frame : element(); }, createElement: element,
                 createTextNode: function (t) { return { text: t }; } };
var window = {};
)" + script + "\n" + after + "\n";
    testsupport::TempDir dir;
    dir.write("entry.js", harness);
    const std::string cmd = "node '" + dir.file("entry.js") + "' >'" + dir.file("out") + "' 2>&1";
    const int status = std::system(cmd.c_str());
    return status == 0 ? slurp(dir.file("out")) : "<failed> " + slurp(dir.file("out"));
}

// The entry page's script opens only the page names it was given, as plain
// relative names: no scheme, however disguised, and no network path.
TEST(EntryPageTest, ScriptLoadsOnlyPlainPageNames) {
    if (std::system("node -e 0 >/dev/null 2>&1") != 0) GTEST_SKIP() << "node is not installed";
    const std::string out = runEntryScript(
        "['java\\tscript:alert(1)', ' javascript:alert(1)', '//evil.example/x.html', 'data:text/html,x.html', "
        "'vbscript:x.html', 'b_worksheet_2.html\\n', '../up.html', 'a_worksheet_1.html', 'sub/a_worksheet_3.html']",
        "for (var i = 0; i < tabs.children.length; i++) tabs.children[i].onclick();\n"
        "console.log(JSON.stringify(loaded));");
    EXPECT_EQ("[\"a_worksheet_1.html\",\"sub/a_worksheet_3.html\"]\n", out);
}

// The tabs are a tab list for every reader: each a tab of the sheet frame,
// the current one selected and the one the keyboard reaches.
TEST(EntryPageTest, TabsAreATabList) {
    if (std::system("node -e 0 >/dev/null 2>&1") != 0) GTEST_SKIP() << "node is not installed";
    const std::string out = runEntryScript(
        "['a_worksheet_1.html', 'a_worksheet_2.html', 'a_worksheet_3.html']",
        "tabs.children[1].onclick();\n"
        "console.log(tabs.children.map(function (t) { return t.attributes.role + ' ' + t.attributes['aria-controls'] + ' ' +"
        " t.attributes['aria-selected'] + ' ' + t.tabIndex; }).join('|'));");
    EXPECT_EQ("tab showframe false -1|tab showframe true 0|tab showframe false -1\n", out);
    const std::string page = slurp(TESSARO_RESOURCES "/excel_master_slide.html");
    EXPECT_NE(std::string::npos, page.find("id=\"tabs\" role=\"tablist\""));
}

}  // namespace
