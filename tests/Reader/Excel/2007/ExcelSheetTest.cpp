#include "Reader/Excel/2007/Workbook.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Common/ExceptionContainer.h"
#include "Common/xml/Iconv.h"
#include "Reader/Excel/2007/XlsxBuilder.h"
#include "support/TempDir.h"

namespace {

using reader::excel2007::ExcelSheet;
using reader::excel2007::Workbook;
using testsupport::XlsxBuilder;

// Everything the sheet's rows, columns and cells hold, as text.
std::string dump(intermediate::common::ITable* t) {
    std::ostringstream out;
    out << "columns " << t->GetColumnCount() << " grid " << t->GetGridLines() << " merges " << t->GetMergeCellCount()
        << "\n";
    for (auto c = t->BeginColumn(); c != t->EndColumn(); ++c)
        out << "col " << (*c)->GetIndex() << " " << (*c)->GetWidth() << " " << (*c)->IsHidden() << "\n";
    for (auto r = t->BeginRow(); r != t->EndRow(); ++r) {
        const common::data::DataRow* row = *r;
        out << "row " << row->GetIndex() << " " << row->GetHeight() << " " << row->GetStyleIndex() << " "
            << row->IsHidden() << row->IsCustomHeight() << "\n";
        for (auto c = t->BeginColumn(); c != t->EndColumn(); ++c) {
            const common::data::DataCell* cell = row->GetCell((*c)->GetIndex());
            if (cell == nullptr) continue;
            out << "  " << (*c)->GetIndex() << " kind " << cell->GetValueKind() << " xf " << cell->GetIndexXFormat()
                << " [" << common::tools::WideToUtf8(cell->GetValue()) << "] link ["
                << common::tools::WideToUtf8(cell->GetHyperlink()) << "]\n";
        }
    }
    return out.str();
}

// The first sheet read with the cells scanned or by expat alone: its dump,
// and the damage reported.
std::string readSheet(const std::string& body, bool scan) {
    XlsxBuilder b;
    b.styles("<numFmts count=\"1\"><numFmt numFmtId=\"164\" formatCode=\"0.00\"/></numFmts><cellXfs count=\"3\"><xf/>"
             "<xf numFmtId=\"164\"/><xf numFmtId=\"14\"/></cellXfs>")
        .strings("<si><t>zero</t></si><si><t>one</t></si>")
        .part("xl/worksheets/sheet1.xml", body)
        .part("xl/worksheets/_rels/sheet1.xml.rels",
              XlsxBuilder::rels("<Relationship Id=\"rId1\" Type=\"h\" Target=\"http://x/\" TargetMode=\"External\"/>"));
    testsupport::TempDir dir;
    const std::string path = dir.write("book.xlsx", b.build());
    ExcelSheet::scanCells = scan;
    common::clearError();
    ::testing::internal::CaptureStdout();
    std::unique_ptr<Workbook> book(new Workbook(std::wstring(path.begin(), path.end())));
    ::testing::internal::GetCapturedStdout();
    ExcelSheet::scanCells = true;
    std::string result = common::errorPending() ? std::string("error ") + g_my_ex.message() + "\n" : std::string();
    common::clearError();
    if (book->GetTableCount() > 0) result += dump(*book->BeginTable());
    return result;
}

const std::string kRoot =
    "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
    "xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\" "
    "xmlns:x14ac=\"http://schemas.microsoft.com/office/spreadsheetml/2009/9/ac\" mc:Ignorable=\"x14ac\">";
const std::string kTail =
    "<mergeCells count=\"1\"><mergeCell ref=\"A1:B1\"/></mergeCells>"
    "<hyperlinks><hyperlink ref=\"A1\" r:id=\"rId1\"/></hyperlinks></worksheet>";

std::string sheetOf(const std::string& cells) {
    return kRoot + "<sheetViews><sheetView showGridLines=\"0\"/></sheetViews><sheetData>" + cells + "</sheetData>" + kTail;
}

// Sheets read both ways hold the same, whatever the shape of their cells:
// the scanner's or one it leaves to expat midway, whole or damaged.
TEST(ExcelSheetTest, ScannedCellsAreExpatsCells) {
    const std::string big(70000, 'x');
    const std::vector<std::pair<const char*, std::string>> sheets = {
        {"kinds of cells",
         sheetOf("<row r=\"1\" spans=\"1:6\" x14ac:dyDescent=\"0.25\"><c r=\"A1\" t=\"s\"><v>1</v></c><c r=\"B1\" s=\"1\"><v>2.5</v></c>"
                 "<c r=\"C1\" s=\"2\"><v>40000</v></c><c r=\"D1\" t=\"b\"><v>1</v></c><c r=\"E1\" t=\"e\"><v>#N/A</v></c>"
                 "<c r=\"F1\" t=\"str\"><f>A1&amp;\"x\"</f><v>a_x000D_b</v></c></row>")},
        {"attributes in any order and quoting",
         sheetOf("<row ht='30' customHeight=\"1\" r='2' hidden=\"true\"><c s='1' r='B2'><v>3</v></c><c t = \"s\" r=\"C2\" ><v>0</v></c></row>")},
        {"entities and references",
         sheetOf("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>a&amp;b&lt;&gt;&quot;&apos;&#65;&#x1F600;&#xe9;</t></is></c>"
                 "<c r=\"B1\" t=\"str\"><v>&#9;&#10;&#13;</v></c><c r=\"C1\"><v>&#49;&#x32;</v></c></row>")},
        {"inline strings with runs and white space",
         sheetOf("<row r=\"3\"><c r=\"A3\" t=\"inlineStr\"><is><r><rPr><b/><sz val=\"11\"/></rPr><t xml:space=\"preserve\"> two </t></r>"
                 "<r><t>runs_x0041_</t></r><rPh sb=\"0\" eb=\"1\"><t>ruby</t></rPh></is></c>"
                 "<c r=\"B3\" t=\"inlineStr\"><is><t>first</t><t>second</t></is></c></row>")},
        {"empty and self-closing cells",
         sheetOf("<row r=\"1\"><c r=\"A1\"/><c r=\"B1\" s=\"1\"/><c r=\"C1\"></c><c r=\"D1\"><v/></c><c r=\"E1\" t=\"s\"><v></v></c></row><row r=\"4\"/>")},
        {"cells and rows without references",
         sheetOf("<row><c><v>1</v></c><c><v>2</v></c><c r=\"E1\"><v>5</v></c><c><v>6</v></c></row><row><c t=\"s\"><v>0</v></c></row>"
                 "<row r=\"9\"><c><v>9</v></c></row>")},
        {"references at and beyond the grid",
         sheetOf("<row r=\"1048576\"><c r=\"XFD1048576\"><v>1</v></c><c r=\"XFE1048576\"><v>2</v></c></row>"
                 "<row r=\"99999999999\"><c><v>3</v></c></row><row r=\"2\"><c r=\"A2\"><v>4</v></c></row>")},
        {"a bad reference", sheetOf("<row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"1A\"><v>2</v></c></row>")},
        {"white space between and in tags",
         sheetOf("\n  <row\n r=\"1\"\t>\n    <c r=\"A1\" >\n      <v>7</v >\n    </c >\n  </row>\n")},
        {"a formula, an extension and unknown children",
         sheetOf("<row r=\"1\"><c r=\"A1\"><f t=\"shared\" ref=\"A1:A2\" si=\"0\">B1*2</f><v>4</v><extLst><ext uri=\"u\"><x/></ext></extLst></c></row>")},
        {"prefixed cells", sheetOf("<x:row r=\"1\" xmlns:x=\"urn:x\"><x:c r=\"A1\"><x:v>1</x:v></x:c></x:row><row r=\"2\"><c><v>2</v></c></row>")},
        {"a comment midway", sheetOf("<row r=\"1\"><c r=\"A1\"><v>1</v></c><!-- c --><c r=\"B1\"><v>2</v></c></row><row r=\"2\"><c><v>3</v></c></row>")},
        {"CDATA", sheetOf("<row r=\"1\"><c r=\"A1\" t=\"str\"><v><![CDATA[<x>]]></v></c><c r=\"B1\"><v>2</v></c></row>")},
        {"a line end to normalise", sheetOf("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>a\r\nb\rc</t></is></c></row>")},
        {"compatibility wrapper among the rows",
         sheetOf("<row r=\"1\"><c><v>1</v></c></row><mc:AlternateContent><mc:Choice Requires=\"x14ac\"><row r=\"2\"><c><v>2</v></c></row>"
                 "</mc:Choice><mc:Fallback><row r=\"3\"><c><v>3</v></c></row></mc:Fallback></mc:AlternateContent><row r=\"4\"><c><v>4</v></c></row>")},
        {"a wrapper after cells handed over midway",
         "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
         "xmlns:q=\"http://schemas.openxmlformats.org/markup-compatibility/2006\" "
         "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheetData><row r=\"1\"><c><v>1</v></c>"
         "<!-- x --><c><v>2</v></c></row></sheetData><q:AlternateContent><q:Choice Requires=\"r\"><mergeCells>"
         "<mergeCell ref=\"A1:B1\"/></mergeCells></q:Choice><q:Fallback><mergeCells><mergeCell ref=\"C1:D1\"/></mergeCells>"
         "</q:Fallback></q:AlternateContent></worksheet>"},
        {"a long attribute", sheetOf("<row r=\"1\"><c r=\"A1\" x=\"" + big + "\"><v>1</v></c><c r=\"B1\"><v>2</v></c></row>")},
        {"a second sheetData", kRoot + "<sheetData><row r=\"1\"><c><v>1</v></c></row></sheetData><sheetData><row r=\"2\"><c><v>2</v></c></row></sheetData></worksheet>"},
        {"an empty sheetData, then one with rows", kRoot + "<sheetData/><sheetData><row r=\"2\"><c><v>2</v></c></row></sheetData>" + kTail},
        {"cells in a wrapper", kRoot + "<mc:AlternateContent><mc:Choice Requires=\"r\"><sheetData><row><c><v>1</v></c></row></sheetData></mc:Choice></mc:AlternateContent></worksheet>"},
        {"a declared encoding",
         "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" + sheetOf("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>caf\xE9</t></is></c></row>")},
        {"a document type",
         "<!DOCTYPE worksheet [<!ENTITY e \"x\"><!ATTLIST c t CDATA \"s\">]>" + sheetOf("<row r=\"1\"><c r=\"A1\"><v>0</v></c><c r=\"B1\"><v>&e;</v></c></row>")},
        {"UTF-8 with a mark",
         "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>" + sheetOf("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>caf\xC3\xA9 \xF0\x9F\x98\x80</t></is></c></row>")},
        // Damage: what was read before it stays.
        {"mismatched tags", sheetOf("<row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"B1\"><v>2</v></row><row r=\"2\"><c><v>3</v></c></row>")},
        {"]]> in a value", sheetOf("<row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"B1\"><v>2]]>3</v></c></row>")},
        {"repeated attribute", sheetOf("<row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"B1\" r=\"C1\"><v>2</v></c></row>")},
        {"invalid UTF-8", sheetOf("<row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"B1\" t=\"str\"><v>\xC3(</v></c></row>")},
        {"undeclared entity", sheetOf("<row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"B1\" t=\"str\"><v>&nbsp;</v></c></row>")},
        {"cut in a row", kRoot + "<sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c></row><row r=\"2\"><c r=\"A2\"><v>2</v></c><c r=\"B2\"><v>3"},
        {"cut in a tag", kRoot + "<sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c></row><row r=\"2\"><c r=\"A"},
        {"end of the sheet too early", kRoot + "<sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c></row></worksheet>"},
    };
    for (const auto& s : sheets) {
        SCOPED_TRACE(s.first);
        const std::string scanned = readSheet(s.second, true);
        EXPECT_EQ(readSheet(s.second, false), scanned);
        EXPECT_NE(std::string::npos, scanned.find("row ")) << scanned;
    }
}

// A sheet larger than the pieces the part is inflated in: tokens cut
// between them, a stop and a hand-over to expat far into the cells.
TEST(ExcelSheetTest, LargeSheetScannedLikeExpat) {
    std::string cells;
    for (unsigned r = 1; r <= 6000; ++r) {
        const std::string n = std::to_string(r);
        cells += "<row r=\"" + n + "\" spans=\"1:4\"><c r=\"A" + n + "\" t=\"s\"><v>" + std::to_string(r % 2) + "</v></c>"
                 "<c r=\"B" + n + "\" s=\"1\"><v>" + n + ".25</v></c><c r=\"C" + n + "\" t=\"inlineStr\"><is><t>a&amp;b&#x20AC;" +
                 n + "</t></is></c><c r=\"D" + n + "\" s=\"2\"><v>4" + n + "</v></c></row>";
        if (r == 5000) cells += "<!-- the scanner's end -->";
    }
    const std::string sheet = sheetOf(cells);
    ASSERT_GT(sheet.size(), 2u * (1u << 18));
    const std::string scanned = readSheet(sheet, true);
    EXPECT_EQ(readSheet(sheet, false), scanned);
    EXPECT_NE(std::string::npos, scanned.find("row 5999 ")) << scanned.substr(0, 200);
}

}  // namespace
