#include "Reader/Excel/2007/Workbook.h"

#include <gtest/gtest.h>

#include "Common/chart/Chart.h"

#include <algorithm>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>

#include "Common/ExceptionContainer.h"
#include "Reader/Excel/2007/XlsxBuilder.h"
#include "support/CfbBuilder.h"
#include "support/Locale.h"
#include "support/OfficeEncryptor.h"
#include "support/TempDir.h"

namespace {

using reader::excel2007::Workbook;
using testsupport::XlsxBuilder;

// Reads one package through a file in its own temporary directory. dir is declared before book, so
// members are destroyed in reverse order and the Workbook goes before the TempDir.
struct Read {
    testsupport::TempDir dir;
    std::unique_ptr<Workbook> book;
    // kind and message mean something only when failed is true; otherwise they keep these
    // defaults.
    eExceptionType kind = eEx_Generic;
    std::string message;
    bool failed = false;

    explicit Read(const std::vector<unsigned char>& bytes) {
        const std::string path = dir.write("book.xlsx", bytes);
        // A pending error left by an earlier read would otherwise be taken for this one's.
        common::clearError();
        ::testing::internal::CaptureStdout();
        // Reader output on stdout is captured and dropped; failure is read back below from the
        // pending error.
        book.reset(new Workbook(std::wstring(path.begin(), path.end())));
        ::testing::internal::GetCapturedStdout();
        failed = common::errorPending();
        if (failed) {
            kind = g_my_ex.type();
            message = g_my_ex.message();
        }
        // Cleared once recorded, so no later test or Read sees this error.
        common::clearError();
    }

    intermediate::common::ITable* sheet(unsigned i = 0) {
        // An index past the last table gives null rather than an iterator past the end, so tests
        // can probe absent sheets.
        if (book == nullptr || i >= book->GetTableCount()) return nullptr;
        return *(book->BeginTable() + i);
    }
    const common::data::DataCell* cell(unsigned r, unsigned c, unsigned s = 0) {
        intermediate::common::ITable* t = sheet(s);
        if (t == nullptr) return nullptr;
        // A missing row yields EndRow and so null; for a present row, GetCell decides what an
        // absent column gives.
        auto it = t->GetRowIterAt(r);
        return it == t->EndRow() ? nullptr : (*it)->GetCell(c);
    }
    std::wstring value(unsigned r, unsigned c) {
        const common::data::DataCell* x = cell(r, c);
        return x != nullptr ? x->GetValue() : L"<none>";
    }
};

// Five cell formats, indexed by a cell's s attribute. 0 is general, 1 built-in id 9, 2 an id with
// no format, 3 id 14 (redefined by the workbook as "0.000"), and 4 the workbook's own 170, "0.0".
const char* kStyles =
    "<numFmts count=\"2\"><numFmt numFmtId=\"14\" formatCode=\"0.000\"/><numFmt numFmtId=\"170\" formatCode=\"0.0\"/></numFmts>"
    "<fonts count=\"1\"><font><sz val=\"11\"/><name val=\"Calibri\"/></font></fonts>"
    "<fills count=\"1\"><fill><patternFill patternType=\"none\"/></fill></fills>"
    "<borders count=\"1\"><border/></borders>"
    "<cellXfs count=\"5\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>"
    "<xf numFmtId=\"9\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>"
    "<xf numFmtId=\"999\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>"
    "<xf numFmtId=\"14\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>"
    "<xf numFmtId=\"170\"/></cellXfs>";

TEST(Workbook2007Test, CellValuesAsDisplayed) {
    XlsxBuilder b;
    // Shared string 1 is two runs that must join to "rich text"; string 2 keeps its outer spaces
    // under xml:space="preserve".
    b.styles(kStyles)
        .strings("<si><t>plain</t></si><si><r><t xml:space=\"preserve\">rich </t></r><r><rPr><b/></rPr><t>text</t></r></si>"
                 "<si><t xml:space=\"preserve\">  two  </t></si>")
        .sheet("<sheetData><row r=\"1\">"
               "<c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c>"
               "<c r=\"C1\" s=\"1\"><v>0.5</v></c><c r=\"D1\" s=\"2\"><v>0.5</v></c>"
               "<c r=\"E1\" s=\"3\"><v>1</v></c><c r=\"F1\" s=\"4\"><v>2</v></c>"
               "<c r=\"G1\" t=\"b\"><v>1</v></c><c r=\"H1\" t=\"b\"><v>0</v></c>"
               "<c r=\"I1\" t=\"inlineStr\"><is><t>inline</t></is></c>"
               "<c r=\"J1\" t=\"str\" s=\"1\"><f>A1</f><v>0.25x</v></c>"
               "<c r=\"K1\" t=\"e\"><v>#DIV/0!</v></c><c t=\"s\"><v>0</v></c><c t=\"s\"><v>2</v></c>"
               "</row></sheetData>");
    Read r(b.build());
    ASSERT_FALSE(r.failed) << r.message;
    // Expected text per zero-based column. J1 (column 9) is a formula's string result, shown as
    // stored even though style 1 formats numbers. The two cells without r land in columns 11 and
    // 12.
    const struct {
        unsigned column;
        const wchar_t* shown;
    } cases[] = {
        {0, L"plain"},      {1, L"rich text"}, {2, L"50%"},   {3, L"0.5"},      // unknown format id: as stored
        {4, L"1.000"},      {5, L"2.0"},       {6, L"TRUE"},  {7, L"FALSE"},    // the workbook's numFmt 14 replaces the built-in
        {8, L"inline"},     {9, L"0.25x"},     {10, L"#DIV/0!"}, {11, L"plain"}, // a cell without r follows its left neighbour
        {12, L"  two  "},
    };
    for (const auto& c : cases) EXPECT_EQ(c.shown, r.value(0, c.column)) << "column " << c.column;
}

TEST(Workbook2007Test, DateSystemOf1904ReachesBuiltInFormats) {
    // Serial 1 is 1904-01-02 in the 1904 system, 1900-01-01 otherwise.
    for (const bool date1904 : {false, true}) {
        XlsxBuilder b;
        // The workbook part is replaced only to carry the date1904 flag; the sheet keeps the name
        // First and r:id rId1.
        b.part("xl/workbook.xml",
               std::string("<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                           "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
                           "<workbookPr date1904=\"") + (date1904 ? "1" : "0") +
                   "\"/><sheets><sheet name=\"First\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>")
            .styles("<numFmts count=\"1\"><numFmt numFmtId=\"170\" formatCode=\"yyyy-mm-dd\"/></numFmts>"
                    "<fonts count=\"1\"><font/></fonts><fills count=\"1\"><fill/></fills><borders count=\"1\"><border/></borders>"
                    "<cellXfs count=\"3\"><xf numFmtId=\"0\"/><xf numFmtId=\"15\"/><xf numFmtId=\"170\"/></cellXfs>")
            .sheet("<sheetData><row r=\"1\"><c r=\"A1\" s=\"1\"><v>1</v></c><c r=\"B1\" s=\"2\"><v>1</v></c></row></sheetData>");
        Read r(b.build());
        ASSERT_FALSE(r.failed) << r.message;
        // Column A uses built-in id 15, expected as day, month name and two-digit year; column B
        // uses the workbook's own date format.
        EXPECT_EQ(date1904 ? L"2-Jan-04" : L"1-Jan-00", r.value(0, 0));
        EXPECT_EQ(date1904 ? L"1904-01-02" : L"1900-01-01", r.value(0, 1));
    }
}

TEST(Workbook2007Test, GridGeometry) {
    XlsxBuilder b;
    // Columns B and C (one-based min 2 to max 3) get 20.5. E1 stretches the grid to five columns,
    // and only row 3 has an explicit height.
    b.sheet("<cols><col min=\"2\" max=\"3\" width=\"20.5\" customWidth=\"1\"/></cols>"
            "<sheetData><row r=\"1\"><c r=\"E1\"><v>1</v></c></row><row r=\"3\" ht=\"30\"><c r=\"A3\"><v>2</v></c></row></sheetData>");
    Read r(b.build());
    ASSERT_FALSE(r.failed) << r.message;
    intermediate::common::ITable* t = r.sheet();
    ASSERT_NE(nullptr, t);
    EXPECT_EQ(5u, t->GetColumnCount());
    // Columns that no entry names keep the default width 8.
    const double widths[5] = {8.0, 20.5, 20.5, 8.0, 8.0};
    for (unsigned c = 0; c < 5; ++c) {
        auto it = t->GetColumnIterAt(c);
        ASSERT_NE(t->EndColumn(), it) << c;
        EXPECT_DOUBLE_EQ(widths[c], (*it)->GetWidth()) << c;
    }
    EXPECT_DOUBLE_EQ(20.0, (*t->GetRowIterAt(0))->GetHeight());  // 15 points, in pixels
    // An explicit 30-point height converts with factor 1.33: 30 × 1.33 = 39.9.
    EXPECT_NEAR(39.9, (*t->GetRowIterAt(2))->GetHeight(), 1e-9);

    XlsxBuilder d;
    // With sheetFormatPr declaring 15 points, row 1 is expected at 15 × 1.33 = 19.95, not the 20
    // given when no default is declared.
    d.sheet("<sheetFormatPr defaultRowHeight=\"15\"/><sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c></row></sheetData>");
    Read withDefault(d.build());
    EXPECT_NEAR(19.95, (*withDefault.sheet()->GetRowIterAt(0))->GetHeight(), 1e-9);
}

TEST(Workbook2007Test, Colours) {
    // Each case is a font colour attribute and the expected 0xRRGGBB with alpha dropped. Theme 40
    // and indexed 64 and 500 lie past their tables and end in fixed values. Tints move toward
    // white or black with fractions dropped: 0 + 255 × 0.5 = 127.5 gives 0x7F, and 255 × (1 −
    // 0.25) = 191.25 gives 0xBF.
    const struct {
        const char* color;
        unsigned rgb;
    } cases[] = {
        {"theme=\"0\"", 0xFFFFFF},           {"theme=\"1\"", 0x000000},
        {"theme=\"3\"", 0x1F497D},           {"theme=\"4\"", 0x4F81BD},
        {"theme=\"40\"", 0xFFFFFF},          {"rgb=\"FF123456\"", 0x123456},
        {"indexed=\"2\"", 0xFF0000},         {"indexed=\"64\"", 0x000000},
        {"indexed=\"500\"", 0x000000},       {"rgb=\"FF000000\" tint=\"0.5\"", 0x7F7F7F},
        {"rgb=\"FFFFFFFF\" tint=\"-0.25\"", 0xBFBFBF},
    };
    for (const auto& c : cases) {
        XlsxBuilder b;
        // The style sheet holds just this one font, so the colour under test is font 0's.
        b.theme().styles(std::string("<fonts count=\"1\"><font><color ") + c.color + "/></font></fonts>");
        Read r(b.build());
        ASSERT_FALSE(r.failed) << r.message;
        ASSERT_EQ(1u, r.book->GetFontFaceCount());
        EXPECT_EQ(c.rgb, r.book->GetFontFaceAt(0)->GetColor()) << c.color;
    }
}

TEST(Workbook2007Test, CustomPaletteReplacesIndexedColours) {
    XlsxBuilder b;
    // Three rgbColor entries replace palette slots 0 to 2, each losing its alpha byte.
    b.styles("<colors><indexedColors><rgbColor rgb=\"FF010203\"/><rgbColor rgb=\"FFFFFFFF\"/>"
             "<rgbColor rgb=\"FF0A0B0C\"/></indexedColors></colors>");
    Read r(b.build());
    ASSERT_FALSE(r.failed);
    EXPECT_EQ(0x010203u, r.book->GetColorFromPalette(0));
    EXPECT_EQ(0xFFFFFFu, r.book->GetColorFromPalette(1));  // the skipped entry keeps its default
    EXPECT_EQ(0x0A0B0Cu, r.book->GetColorFromPalette(2));
}

TEST(Workbook2007Test, CellFormats) {
    XlsxBuilder b;
    // Font 0 sets bold, italic, single underline, size 14 and a face name. Fill 1 is solid yellow
    // through fgColor, and border 0 sets only left and bottom. cellXfs declares 4 but lists 3, and
    // the style count is expected to count the listed ones.
    b.styles("<fonts count=\"2\"><font><b/><i/><u/><sz val=\"14\"/><name val=\"Arial\"/></font><font/></fonts>"
             "<fills count=\"2\"><fill><patternFill/></fill><fill><patternFill patternType=\"solid\">"
             "<fgColor rgb=\"FFFFFF00\"/></patternFill></fill></fills>"
             "<borders count=\"1\"><border><left style=\"thick\"><color rgb=\"FF00FF00\"/></left>"
             "<bottom style=\"mediumDashDot\"/></border></borders>"
             "<cellXfs count=\"4\">"
             "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"1\" borderId=\"0\" xfId=\"0\" applyBorder=\"1\" applyAlignment=\"1\">"
             "<alignment horizontal=\"center\" vertical=\"top\" wrapText=\"1\" textRotation=\"90\"/></xf>"
             "<xf numFmtId=\"0\" fontId=\"1\" fillId=\"0\" borderId=\"7\" xfId=\"0\" applyBorder=\"0\">"
             "<alignment horizontal=\"right\" wrapText=\"true\"/></xf>"
             "<xf numFmtId=\"0\" fontId=\"1\" fillId=\"0\" borderId=\"0\" xfId=\"0\"><alignment wrapText=\"0\"/></xf>"
             "</cellXfs>");
    Read r(b.build());
    ASSERT_FALSE(r.failed) << r.message;
    const intermediate::common::IFontFace* f = r.book->GetFontFaceAt(0);
    // Bold is expected as weight 700 and italic as GetStyleText 1.
    EXPECT_EQ(700u, f->GetBoldWidth());
    EXPECT_EQ(1u, f->GetStyleText());
    EXPECT_EQ(intermediate::common::eUnderlineSingle, f->GetUnderLineStyle());
    EXPECT_EQ(14u, f->GetHeight());
    EXPECT_EQ(L"Arial", f->GetName());

    ASSERT_EQ(3u, r.book->GetStyleCount());
    const intermediate::common::IStyle* s = r.book->GetStyleAt(0);
    EXPECT_EQ(0xFFFF00u, s->GetBackColor());
    // Expected codes: thick is 5, mediumDashDot 10, an unset side 0, horizontal center 2 and
    // vertical top 0.
    EXPECT_EQ(5, s->GetLeftBorderType());
    EXPECT_EQ(0x00FF00u, s->GetLeftBorderColor());
    EXPECT_EQ(10, s->GetBottomBorderType());
    EXPECT_EQ(0, s->GetTopBorderType());
    EXPECT_EQ(2, s->GetHAlignment());
    EXPECT_EQ(0, s->GetVAlignmentText());
    EXPECT_TRUE(s->IsWrapText());
    EXPECT_EQ(90u, s->GetTextRotation());
    // Without applyBorder an unknown border id is harmless; without
    // applyAlignment the alignment stays general and bottom.
    const intermediate::common::IStyle* t = r.book->GetStyleAt(1);
    EXPECT_EQ(0, t->GetLeftBorderType());
    EXPECT_EQ(0, t->GetHAlignment());
    EXPECT_EQ(2, t->GetVAlignmentText());
    // Fill 0's patternFill has no type, so style 1's background stays white.
    EXPECT_EQ(0xFFFFFFu, t->GetBackColor());
    // wrapText is honoured even though style 1 lacks applyAlignment and its horizontal value is
    // ignored.
    EXPECT_TRUE(t->IsWrapText());  // "true" is as good as "1"
    EXPECT_FALSE(r.book->GetStyleAt(2)->IsWrapText());
}

TEST(Workbook2007Test, MergesAndLinks) {
    XlsxBuilder b;
    // mergeCells declares count 1 but holds two valid ranges and one unparseable ref. The
    // hyperlinks give A1 an external target and then a location, and link Z9, where no cell
    // exists. D1 gets a quoted sheet location.
    b.sheet("<sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"D1\"><v>2</v></c></row></sheetData>"
            "<mergeCells count=\"1\"><mergeCell ref=\"A1:C2\"/><mergeCell ref=\"B5:D9\"/><mergeCell ref=\"junk\"/></mergeCells>"
            "<hyperlinks><hyperlink ref=\"A1\" r:id=\"rId1\"/><hyperlink ref=\"Z9\" r:id=\"rId1\"/>"
            "<hyperlink ref=\"A1\" location=\"Sheet2!A1\"/><hyperlink ref=\"D1\" location=\"'My sheet'!B3\"/></hyperlinks>")
        .part("xl/worksheets/_rels/sheet1.xml.rels",
              XlsxBuilder::rels("<Relationship Id=\"rId1\" Type=\"h\" Target=\"http://example.com/a?b=1&amp;c=2\" "
                                "TargetMode=\"External\"/>"));
    Read r(b.build());
    ASSERT_FALSE(r.failed) << r.message;
    intermediate::common::ITable* t = r.sheet();
    ASSERT_EQ(2u, t->GetMergeCellCount());  // every valid range, past the declared count
    const intermediate::common::IMergedCell* m = (*t)[1];
    // B5:D9 becomes zero-based inclusive bounds: rows 4 to 8, columns 1 to 3.
    EXPECT_EQ(4u, m->GetRowStart());
    EXPECT_EQ(8u, m->GetRowEnd());
    EXPECT_EQ(1u, m->GetColumnStart());
    EXPECT_EQ(3u, m->GetColumnEnd());
    // The relationship target's &amp; is expected decoded to &, and A1's later location link is
    // not used.
    EXPECT_EQ(L"http://example.com/a?b=1&c=2", r.cell(0, 0)->GetHyperlink());  // the first link of a cell
    EXPECT_EQ(L"#'My sheet'!B3", r.cell(0, 3)->GetHyperlink());  // a place in the workbook
    EXPECT_EQ(nullptr, r.cell(8, 25));  // a link does not make a cell
}

TEST(Workbook2007Test, PictureOnlySheetGetsAGrid) {
    XlsxBuilder b;
    // The sheet has no sheetData, only a drawing, so its grid size comes from the picture's anchor
    // alone.
    b.sheet("<drawing r:id=\"rId1\"/>")
        .part("xl/worksheets/_rels/sheet1.xml.rels",
              XlsxBuilder::rels("<Relationship Id=\"rId1\" Type=\"d\" Target=\"../drawings/drawing1.xml\"/>"))
        .part("xl/drawings/drawing1.xml",
              "<xdr:wsDr xmlns:xdr=\"x\" xmlns:a=\"a\" xmlns:r=\"r\"><xdr:twoCellAnchor>"
              "<xdr:from><xdr:col>1</xdr:col><xdr:colOff>304800</xdr:colOff><xdr:row>2</xdr:row><xdr:rowOff>0</xdr:rowOff></xdr:from>"
              "<xdr:to><xdr:col>3</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>5</xdr:row><xdr:rowOff>999999999</xdr:rowOff></xdr:to>"
              "<xdr:pic><xdr:blipFill><a:blip r:embed=\"rId1\"/></xdr:blipFill></xdr:pic></xdr:twoCellAnchor>"
              "<xdr:twoCellAnchor><xdr:pic><xdr:blipFill><a:blip r:embed=\"rId9\"/></xdr:blipFill></xdr:pic></xdr:twoCellAnchor>"
              "</xdr:wsDr>")
        .part("xl/drawings/_rels/drawing1.xml.rels",
              XlsxBuilder::rels("<Relationship Id=\"rId1\" Type=\"i\" Target=\"../media/Image1.PNG\"/>"))
        .part("xl/media/Image1.PNG", "\x89PNG fake bytes");
    Read r(b.build());
    ASSERT_FALSE(r.failed) << r.message;
    intermediate::common::ITable* t = r.sheet();
    ASSERT_EQ(1u, t->GetImagesCount());  // the dangling embed is dropped
    const ::common::IImage* img = *t->BeginImage();
    EXPECT_EQ(1u, img->GetLeft());
    EXPECT_EQ(2u, img->GetTop());
    EXPECT_EQ(3u, img->GetRight());
    EXPECT_EQ(5u, img->GetBottom());
    // colOff 304800 is expected as 0.5 of column 1, and the oversized rowOff 999999999 is held to
    // 1.0.
    EXPECT_DOUBLE_EQ(0.5, img->GetLeftDx());
    EXPECT_DOUBLE_EQ(1.0, img->GetBottomDy());
    // The anchor's to corner, column 3 and row 5, makes the grid 4 columns by 6 rows.
    EXPECT_EQ(6u, t->GetRowCount());
    EXPECT_EQ(4u, t->GetColumnCount());
}

TEST(Workbook2007Test, ChartsOfDrawings) {
    // A pie chart with one series whose cached values are 3 and 4.
    const std::string chart =
        "<c:chartSpace xmlns:c=\"c\" xmlns:a=\"a\"><c:chart><c:plotArea><c:pieChart><c:ser>"
        "<c:val><c:numRef><c:numCache><c:pt><c:v>3</c:v></c:pt><c:pt><c:v>4</c:v></c:pt></c:numCache></c:numRef></c:val>"
        "</c:ser></c:pieChart></c:plotArea></c:chart></c:chartSpace>";
    // The same frame is placed twice, under a two-cell anchor and under an absolute anchor, both
    // pointing at rIdC.
    const std::string frame =
        "<xdr:graphicFrame><a:graphic><a:graphicData><c:chart xmlns:c=\"c\" r:id=\"rIdC\"/></a:graphicData></a:graphic></xdr:graphicFrame>";
    XlsxBuilder b;
    b.sheet("<drawing r:id=\"rId1\"/>")
        .part("xl/worksheets/_rels/sheet1.xml.rels",
              XlsxBuilder::rels("<Relationship Id=\"rId1\" Type=\"d\" Target=\"../drawings/drawing1.xml\"/>"))
        .part("xl/drawings/drawing1.xml",
              "<xdr:wsDr xmlns:xdr=\"x\" xmlns:a=\"a\" xmlns:r=\"r\"><xdr:twoCellAnchor>"
              "<xdr:from><xdr:col>1</xdr:col><xdr:colOff>304800</xdr:colOff><xdr:row>2</xdr:row><xdr:rowOff>0</xdr:rowOff></xdr:from>"
              "<xdr:to><xdr:col>6</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>12</xdr:row><xdr:rowOff>0</xdr:rowOff></xdr:to>" +
                  frame +
                  "</xdr:twoCellAnchor>"
                  "<xdr:absoluteAnchor><xdr:pos x=\"95250\" y=\"190500\"/><xdr:ext cx=\"9525000\" cy=\"4762500\"/>" +
                  frame +
                  "</xdr:absoluteAnchor>"
                  // A frame whose chart is missing adds nothing.
                  "<xdr:twoCellAnchor><xdr:graphicFrame><a:graphic><a:graphicData><c:chart xmlns:c=\"c\" r:id=\"rId9\"/>"
                  "</a:graphicData></a:graphic></xdr:graphicFrame></xdr:twoCellAnchor></xdr:wsDr>")
        .part("xl/drawings/_rels/drawing1.xml.rels",
              XlsxBuilder::rels("<Relationship Id=\"rIdC\" Type=\"c\" Target=\"../charts/chart1.xml\"/>"
                                "<Relationship Id=\"rId9\" Type=\"c\" Target=\"../charts/none.xml\"/>"))
        .part("xl/charts/chart1.xml", chart);
    Read r(b.build());
    ASSERT_FALSE(r.failed) << r.message;
    intermediate::common::ITable* t = r.sheet();
    ASSERT_EQ(2u, t->GetChartsCount());
    const CHART_INFO& anchored = **t->BeginChart();
    // The anchored chart comes first, in drawing order, with type code 9 and the cached values as
    // its single series.
    EXPECT_EQ(9u, anchored.type);
    ASSERT_EQ(1u, anchored.series.size());
    EXPECT_EQ((std::vector<float>{3, 4}), anchored.series[0].values);
    EXPECT_FALSE(anchored.absolutePosition);
    EXPECT_EQ(1u, anchored.col1);
    EXPECT_EQ(2u, anchored.row1);
    EXPECT_EQ(6u, anchored.col2);
    EXPECT_EQ(12u, anchored.row2);
    EXPECT_DOUBLE_EQ(0.5, anchored.dx1);
    EXPECT_EQ(0, anchored.width);  // the writer sizes it from the anchor
    const CHART_INFO& placed = **(t->BeginChart() + 1);
    EXPECT_TRUE(placed.absolutePosition);
    // Absolute positions are divided by 9525: 95250 gives left 10, 190500 top 20, 9525000 width
    // 1000 and 4762500 height 500.
    EXPECT_EQ(10, placed.left);
    EXPECT_EQ(20, placed.top);
    EXPECT_EQ(1000, placed.width);
    EXPECT_EQ(500, placed.height);
}

TEST(Workbook2007Test, Failures) {
    // Each case must fail, leaving this error kind and exact message.
    const struct {
        const char* name;
        std::vector<unsigned char> bytes;
        eExceptionType kind;
        const char* message;
    } cases[] = {
        {"not a package", std::vector<unsigned char>(100, 'x'), eEx_ExcelReaderException,
         "Excel 2007: the file is not a spreadsheet package."},
        {"bad reference", XlsxBuilder().sheet("<sheetData><row><c r=\"A0\"><v>1</v></c></row></sheetData>").build(),
         eEx_BadException, "Corrupted file."},
        {"sheet missing", XlsxBuilder().remove("xl/worksheets/sheet1.xml").build(), eEx_ExcelReaderException,
         "Corrupted sheet data."},
        {"sheet not XML", XlsxBuilder().part("xl/worksheets/sheet1.xml", "<worksheet><x>").build(),
         eEx_ExcelReaderException, "Corrupted sheet data."},
        {"bad month", XlsxBuilder().part("docProps/core.xml", "<cp:coreProperties xmlns:cp=\"c\" xmlns:dcterms=\"d\">"
                                                              "<dcterms:created>2020-13-01T00:00:00Z</dcterms:created>"
                                                              "</cp:coreProperties>").build(),
         eEx_ExcelReaderException, "Corrupted created time."},
    };
    // A0 names row zero, which one-based references cannot hold, and it fails as a bad file rather
    // than corrupted sheet data. Month 13 breaks the created time in the core properties.
    for (const auto& c : cases) {
        Read r(c.bytes);
        EXPECT_TRUE(r.failed) << c.name;
        EXPECT_EQ(c.kind, r.kind) << c.name;
        EXPECT_EQ(c.message, r.message) << c.name;
    }
}

TEST(Workbook2007Test, EncryptedPackageIsRefused) {
    // A compound file holding only the two encryption streams, filled with patterned bytes, is
    // expected to be refused as encrypted.
    testsupport::CfbBuilder cfb;
    cfb.addStream(L"EncryptionInfo", testsupport::CfbBuilder::pattern(200, 1));
    cfb.addStream(L"EncryptedPackage", testsupport::CfbBuilder::pattern(5000, 2));
    Read r(cfb.build());
    EXPECT_TRUE(r.failed);
    EXPECT_EQ(eEx_ReaderEncrypted, r.kind);
}

// The application opens packages under its default password without asking;
// every other password still refuses the file.
TEST(Workbook2007Test, DefaultPasswordPackagesOpen) {
    XlsxBuilder b;
    b.strings("<si><t>under a password</t></si>")
        .sheet("<sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\"><v>42</v></c></row></sheetData>");
    const std::vector<unsigned char> zip = b.build();
    // Packages encrypted under this default password must open with every scheme below.
    const std::u16string kDefault = u"VelvetSweatshop";
    // Agile settings with SHA-1 and a 128-bit key, used for one opening case and two refusals.
    testsupport::OfficeEncryptor::Agile sha1;
    sha1.hash = "SHA1";
    sha1.keyBits = 128;
    struct Case {
        const char* name;
        testsupport::OfficeEncryptor::Encrypted e;
        bool opens;
    } cases[] = {
        {"standard", testsupport::OfficeEncryptor::standard(zip, kDefault), true},
        {"standard AES-256", testsupport::OfficeEncryptor::standard(zip, kDefault, 256), true},
        {"agile", testsupport::OfficeEncryptor::agile(zip, kDefault), true},
        {"agile SHA-1", testsupport::OfficeEncryptor::agile(zip, kDefault, sha1), true},
        {"standard, another password", testsupport::OfficeEncryptor::standard(zip, u"secret"), false},
        {"agile, another password", testsupport::OfficeEncryptor::agile(zip, u"secret", sha1), false},
        {"agile, no package inside", testsupport::OfficeEncryptor::agile(testsupport::CfbBuilder::pattern(5000, 9), kDefault, sha1), false},
    };
    for (const Case& c : cases) {
        Read r(c.e.compoundFile());
        if (c.opens) {
            EXPECT_FALSE(r.failed) << c.name << ": " << r.message;
            EXPECT_EQ(L"under a password", r.value(0, 0)) << c.name;
            EXPECT_EQ(L"42", r.value(0, 1)) << c.name;
        } else {
            // A wrong password and a decrypted payload that is no package both end as an
            // encryption refusal with one message, not as damage.
            EXPECT_TRUE(r.failed) << c.name;
            EXPECT_EQ(eEx_ReaderEncrypted, r.kind) << c.name;
            EXPECT_EQ("Encrypted Spreadsheet", r.message) << c.name;
        }
    }
}

TEST(Workbook2007Test, SummaryAndPrefixedElements) {
    XlsxBuilder b;
    // Core properties give a creator, a last modifier and a creation time. The sheet's elements
    // carry an x: prefix bound to a namespace other than the main one, and must still read.
    b.part("docProps/core.xml",
           "<cp:coreProperties xmlns:cp=\"c\" xmlns:dc=\"e\" xmlns:dcterms=\"d\"><dc:creator>Ann</dc:creator>"
           "<cp:lastModifiedBy>Bob</cp:lastModifiedBy><dcterms:created>2021-03-04T05:06:07Z</dcterms:created>"
           "</cp:coreProperties>")
        .part("xl/worksheets/sheet1.xml",
              "<x:worksheet xmlns:x=\"s\"><x:sheetData><x:row r=\"2\"><x:c r=\"B2\"><x:v>7</x:v></x:c></x:row>"
              "</x:sheetData></x:worksheet>");
    Read r(b.build());
    ASSERT_FALSE(r.failed) << r.message;
    EXPECT_EQ(L"Ann", r.book->GetInitialCreator());
    EXPECT_EQ(L"Bob", r.book->GetCreator());
    // tm fields count years from 1900 and months from 0, so the date in March 2021 gives 121 and
    // 2.
    EXPECT_EQ(121, r.book->GetCreationDate().tm_year);
    EXPECT_EQ(2, r.book->GetCreationDate().tm_mon);
    EXPECT_EQ(L"7", r.value(1, 1));
    // The sheet name comes from the default workbook part, which this test leaves unchanged.
    EXPECT_EQ(L"First", r.sheet()->GetName());
}

}  // namespace

namespace {

TEST(Workbook2007Test, TextBoxesAndLegacyControls) {
    testsupport::XlsxBuilder b;
    // The style sheet holds one font, so fonts made for text-box runs start at index 1.
    b.styles("<fonts count=\"1\"><font><sz val=\"11\"/><name val=\"Calibri\"/></font></fonts>")
        .sheet("<sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c></row></sheetData><drawing r:id=\"rId1\"/><legacyDrawing r:id=\"rId2\"/>")
        .part("xl/worksheets/_rels/sheet1.xml.rels",
              testsupport::XlsxBuilder::rels("<Relationship Id=\"rId1\" Type=\"d\" Target=\"../drawings/drawing1.xml\"/>"
                                             "<Relationship Id=\"rId2\" Type=\"v\" Target=\"../drawings/vmlDrawing1.vml\"/>"))
        .part("xl/drawings/drawing1.xml",
              "<xdr:wsDr xmlns:xdr=\"x\" xmlns:a=\"a\"><xdr:twoCellAnchor>"
              "<xdr:from><xdr:col>2</xdr:col><xdr:row>1</xdr:row></xdr:from><xdr:to><xdr:col>4</xdr:col><xdr:row>3</xdr:row></xdr:to>"
              "<xdr:sp><xdr:txBody><a:p><a:r><a:rPr sz=\"1400\" b=\"1\"><a:solidFill><a:srgbClr val=\"FF0000\"/></a:solidFill>"
              "<a:latin typeface=\"Arial\"/></a:rPr><a:t>Bold </a:t></a:r><a:r><a:rPr sz=\"1100\"/><a:t>plain</a:t></a:r></a:p>"
              "<a:p><a:r><a:rPr sz=\"1400\" b=\"1\"><a:solidFill><a:srgbClr val=\"FF0000\"/></a:solidFill><a:latin typeface=\"Arial\"/>"
              "</a:rPr><a:t>again</a:t></a:r></a:p></xdr:txBody></xdr:sp></xdr:twoCellAnchor></xdr:wsDr>")
        .part("xl/drawings/vmlDrawing1.vml",
              "<xml xmlns:v=\"v\" xmlns:o=\"o\" xmlns:x=\"x\">"
              "<v:shape><v:textbox><div><font>Press</font></div></v:textbox>"
              "<x:ClientData ObjectType=\"Button\"><x:Anchor>1, 32, 2, 5, 3, 0, 4, 99</x:Anchor></x:ClientData></v:shape>"
              "<v:shape><x:ClientData ObjectType=\"Drop\"><x:Anchor>5,0,5,0,6,0,7,0</x:Anchor>"
              "<x:FmlaRange>Items!$B$2:$B$6</x:FmlaRange></x:ClientData></v:shape>"
              "<v:shape><x:ClientData ObjectType=\"List\"><x:Anchor>0,0,0,0,1,0,1,0</x:Anchor>"
              "<x:FmlaRange>$B$2:$C$6</x:FmlaRange></x:ClientData></v:shape>"
              "<v:shape><x:ClientData ObjectType=\"Checkbox\"><x:FmlaRange>$A$1:$A$2</x:FmlaRange></x:ClientData></v:shape>"
              "<v:shape><x:ClientData ObjectType=\"Note\"><x:Anchor>1,0,1,0,2,0,2,0</x:Anchor></x:ClientData></v:shape>"
              "</xml>");
    Read r(b.build());
    ASSERT_FALSE(r.failed) << r.message;
    intermediate::common::ITable* t = r.sheet();
    ASSERT_EQ(1u, t->GetTextBoxCount());
    const ::common::ITextBox* box = *t->BeginTextBox();
    // Runs join within a paragraph, and paragraphs join with a newline.
    EXPECT_EQ(L"Bold plain\nagain", box->GetText());
    // The expected 2 and 3 are the anchor's from column and to row.
    EXPECT_EQ(2u, box->GetRowLeft());
    EXPECT_EQ(3u, box->GetColBottom());
    ASSERT_GE(box->GetFormatCount(), 3u);
    // Equal run fonts share one new entry after the style sheet's font.
    const unsigned bold = (*box)[0].fontIndex;
    EXPECT_EQ(1u, bold);
    // Format 1 starts after "Bold ", five characters in.
    EXPECT_EQ(5u, (*box)[1].firstChar);
    // The third run matches the first in size, bold, colour and face, so it reuses that font.
    EXPECT_EQ(bold, (*box)[box->GetFormatCount() - 1].fontIndex);
    const intermediate::common::IFontFace* f = r.book->GetFontFaceAt(bold);
    // sz="1400" is in hundredths of a point, giving height 14.
    EXPECT_EQ(14u, f->GetHeight());
    EXPECT_EQ(700u, f->GetBoldWidth());
    EXPECT_EQ(0xFF0000u, f->GetColor());
    EXPECT_EQ(L"Arial", f->GetName());

    // A control without an anchor is skipped, a list over two columns too, and comments are no controls.
    ASSERT_EQ(1u, t->GetButtonCount());
    EXPECT_EQ(0u, t->GetCheckBoxCount());
    EXPECT_EQ(0u, t->GetListBoxCount());
    const ::common::ITableTextDrawObject* button = *t->BeginButton();
    EXPECT_EQ(L"Press", button->GetText());
    // Anchor "1, 32, 2, 5, 3, 0, 4, 99" gives left column 1 and top row 2. Its left offset 32 is
    // expected as half the column, and the bottom offset 99 is held to 1.0.
    EXPECT_EQ(1u, button->GetLeft());
    EXPECT_EQ(2u, button->GetTop());
    EXPECT_DOUBLE_EQ(0.5, button->GetLeftDx());
    EXPECT_DOUBLE_EQ(1.0, button->GetBottomDy());
    // The drop-down's anchor ends at row 7, which pushes the grid to 8 rows. Its source
    // Items!$B$2:$B$6 gives column 1 and rows 1 to 5, zero-based.
    ASSERT_EQ(1u, t->GetComboBoxCount());
    const ::common::ITableContentDrawObject* combo = *t->BeginComboBox();
    EXPECT_EQ(1u, combo->GetSourceCol());
    EXPECT_EQ(1u, combo->GetSourceRowStart());
    EXPECT_EQ(5u, combo->GetSourceRowEnd());
    // The grid reaches the controls' far corner.
    EXPECT_EQ(8u, t->GetRowCount());
}

}  // namespace

namespace {

// Entries whose names merely contain a part's name are other parts: they
// must not stand in for the sheet, the styles or the shared strings.
TEST(Workbook2007Test, PartsAreFoundByTheirExactNames) {
    XlsxBuilder b;
    // Decoy entries under a/ and zz/ end like the real parts; reading any of them would put 666 or
    // "shadow" in the cells or add row 9.
    b.strings("<si><t>real</t></si>")
        .sheet("<sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\"><v>2</v></c></row></sheetData>")
        .part("a/xl/worksheets/sheet1.xml",
              "<worksheet><sheetData><row r=\"1\"><c r=\"A1\"><v>666</v></c></row></sheetData></worksheet>")
        .part("a/xl/sharedStrings.xml", "<sst><si><t>shadow</t></si></sst>")
        .part("zz/xl/worksheets/sheet1.xml",
              "<worksheet><sheetData><row r=\"9\"><c r=\"A9\"><v>666</v></c></row></sheetData></worksheet>");
    Read r(b.build());
    ASSERT_FALSE(r.failed) << r.message;
    EXPECT_EQ(L"real", r.value(0, 0));
    EXPECT_EQ(L"2", r.value(0, 1));
    // A single row means the zz/ decoy's row 9 was not read.
    EXPECT_EQ(1u, r.sheet()->GetRowCount());
}

// The sheet list names sheet parts only, each once: an entry pointing at
// the styles, or the same sheet part listed again and again, is skipped.
TEST(Workbook2007Test, SheetListNamesEachSheetPartOnce) {
    XlsxBuilder b;
    // rId3 leads to the style sheet rather than a worksheet, and 2000 more entries repeat rId1;
    // only First may become a table.
    std::string sheets = "<sheet name=\"First\" sheetId=\"1\" r:id=\"rId1\"/><sheet name=\"Styles\" sheetId=\"2\" r:id=\"rId3\"/>";
    for (int i = 0; i < 2000; ++i) sheets += "<sheet name=\"Again\" sheetId=\"3\" r:id=\"rId1\"/>";
    b.part("xl/workbook.xml",
           "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
           "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>" + sheets + "</sheets></workbook>");
    Read r(b.build());
    ASSERT_FALSE(r.failed) << r.message;
    ASSERT_EQ(1u, r.book->GetTableCount());
    EXPECT_EQ(L"First", r.sheet()->GetName());
}

// The workbook is the package's main part as its root relationships name it.
TEST(Workbook2007Test, WorkbookComesFromTheRootRelationships) {
    XlsxBuilder moved;
    // The target starts with a slash, so it resolves from the package root to book/main.xml.
    moved.part("_rels/.rels", XlsxBuilder::rels(
                                  "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                                  "relationships/officeDocument\" Target=\"/book/main.xml\"/>"))
        .part("book/main.xml",
              "<workbook xmlns:r=\"r\"><sheets><sheet name=\"Moved\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>")
        .part("book/_rels/main.xml.rels",
              XlsxBuilder::rels("<Relationship Id=\"rId1\" Type=\"" + XlsxBuilder::type("worksheet") + "\" Target=\"../xl/worksheets/sheet1.xml\"/>"));
    Read r(moved.build());
    ASSERT_FALSE(r.failed) << r.message;
    ASSERT_NE(nullptr, r.sheet());
    EXPECT_EQ(L"Moved", r.sheet()->GetName());

    // No root relationships: the usual name is the fallback.
    Read plain(XlsxBuilder().remove("_rels/.rels").build());
    ASSERT_FALSE(plain.failed) << plain.message;
    EXPECT_EQ(L"First", plain.sheet()->GetName());

    // Root relationships without a main part: not a workbook, whatever else is there.
    Read none(XlsxBuilder().part("_rels/.rels", XlsxBuilder::rels("")).build());
    EXPECT_TRUE(none.failed);
}

}  // namespace

namespace {

// A host in a comma-decimal locale reads the package's numbers as written.
TEST(Workbook2007Test, NumbersUnderADecimalCommaLocale) {
    // Switches the host to a locale that writes decimals with a comma; the reader's number parsing
    // must not follow it.
    testsupport::CommaDecimalLocale comma;
    TESSARO_REQUIRE_COMMA_LOCALE(comma);
    XlsxBuilder b;
    b.styles(kStyles)
        .sheet("<sheetFormatPr defaultRowHeight=\"12.75\"/><cols><col min=\"1\" max=\"1\" width=\"20.5\"/></cols>"
               "<sheetData><row r=\"1\" ht=\"22.5\"><c r=\"A1\" s=\"1\"><v>0.5</v></c><c r=\"B1\" s=\"1\"><v>1.25E-1</v></c>"
               "</row><row r=\"2\"><c r=\"A2\"><v>1</v></c></row></sheetData>");
    Read r(b.build());
    ASSERT_FALSE(r.failed) << r.message;
    EXPECT_EQ(L"50%", r.value(0, 0));
    // 1.25E-1 is 0.125, 12.5 percent, expected as 13%, so a half rounds up.
    EXPECT_EQ(L"13%", r.value(0, 1));
    intermediate::common::ITable* t = r.sheet();
    EXPECT_DOUBLE_EQ(20.5, (*t->GetColumnIterAt(0))->GetWidth());
    // Explicit and default row heights both convert with factor 1.33 and keep their decimal
    // fractions.
    EXPECT_NEAR(22.5 * 1.33, (*t->GetRowIterAt(0))->GetHeight(), 1e-9);
    EXPECT_NEAR(12.75 * 1.33, (*t->GetRowIterAt(1))->GetHeight(), 1e-9);
}

}  // namespace

namespace {

// An exception while a cell is handled (an allocation that fails) stops the
// sheet's parse with an error; nothing unwinds through the XML parser.
TEST(Workbook2007Test, FailureInsideTheSheetParserIsAnError) {
    // Resets the hook even when an ASSERT ends the test early, so no later test reads with a
    // throwing hook.
    struct Restore {
        ~Restore() { reader::excel2007::ExcelSheet::cellHook = nullptr; }
    } restore;
    // bad_alloc is expected as an out-of-memory error; any other thrown value, even a plain int,
    // is expected as corrupted sheet data.
    const struct {
        const char* name;
        void (*hook)();
        eExceptionType kind;
        const char* message;
    } cases[] = {
        {"allocation", [] { throw std::bad_alloc(); }, eEx_BadAlloc, "Out of memory while reading the sheet."},
        {"other", [] { throw std::runtime_error("x"); }, eEx_ExcelReaderException, "Corrupted sheet data."},
        {"integer", [] { throw 3; }, eEx_ExcelReaderException, "Corrupted sheet data."},
    };
    const std::vector<unsigned char> bytes =
        XlsxBuilder().sheet("<sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"B1\"><v>2</v></c></row></sheetData>").build();
    for (const auto& c : cases) {
        // cellHook is a static of ExcelSheet, so setting it here affects every sheet read until it
        // is reset.
        reader::excel2007::ExcelSheet::cellHook = c.hook;
        // A unique_ptr lets the construction sit inside EXPECT_NO_THROW while the Read stays
        // available afterwards.
        std::unique_ptr<Read> r;
        EXPECT_NO_THROW(r.reset(new Read(bytes))) << c.name;
        ASSERT_TRUE(r) << c.name;
        EXPECT_TRUE(r->failed) << c.name;
        EXPECT_EQ(c.kind, r->kind) << c.name;
        EXPECT_EQ(c.message, r->message) << c.name;
    }
    // Cleared explicitly so the clean read below runs without the last case's hook.
    reader::excel2007::ExcelSheet::cellHook = nullptr;
    Read fine(bytes);
    EXPECT_FALSE(fine.failed) << fine.message;
    EXPECT_EQ(L"2", fine.value(0, 1));
}

}  // namespace

namespace {

TEST(Workbook2007Test, WorkbookInMemory) {
    XlsxBuilder b;
    b.strings("<si><t>from memory</t></si>").sheet("<sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row></sheetData>");
    std::vector<unsigned char> bytes = b.build();
    common::clearError();
    ::testing::internal::CaptureStdout();
    // The Workbook is built over the caller's buffer, which is zeroed right after. The later
    // lookups therefore show the cells were taken during construction.
    Workbook book(bytes.data(), bytes.size());
    std::fill(bytes.begin(), bytes.end(), 0);  // read once: the bytes are not needed afterwards
    ::testing::internal::GetCapturedStdout();
    ASSERT_FALSE(common::errorPending());
    ASSERT_EQ(1u, book.GetTableCount());
    auto row = (*book.BeginTable())->GetRowIterAt(0);
    EXPECT_EQ(L"from memory", (*row)->GetCell(0)->GetValue());

    const std::vector<unsigned char> junk(200, 'x');
    ::testing::internal::CaptureStdout();
    Workbook none(junk.data(), junk.size());
    ::testing::internal::GetCapturedStdout();
    // Junk bytes fail through the pending error, as reads from a file do.
    EXPECT_TRUE(common::errorPending());
    EXPECT_EQ(eEx_ExcelReaderException, g_my_ex.type());
    // Cleared so the error does not reach later tests.
    common::clearError();
}

// Main spreadsheet and markup-compatibility namespaces, used to build parts whose
// alternate-content branches the reader must choose between.
const char* kMain = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
const char* kCompat = "http://schemas.openxmlformats.org/markup-compatibility/2006";

// Like Read::value, but for any sheet index.
std::wstring cellText(Read& r, unsigned row, unsigned column, unsigned sheet) {
    const common::data::DataCell* c = r.cell(row, column, sheet);
    return c != nullptr ? c->GetValue() : L"<none>";
}

TEST(Workbook2007Test, AlternateContentAndMissingStyleParts) {
    // x is a second prefix for the main namespace, so a Choice requiring x is understood. x14ac is
    // declared ignorable and is not understood, so its Choice falls to the Fallback.
    const std::string ns = std::string(" xmlns=\"") + kMain + "\" xmlns:mc=\"" + kCompat +
                           "\" xmlns:x=\"" + kMain + "\" xmlns:x14ac=\"http://schemas.microsoft.com/office/spreadsheetml/2009/9/ac\"";
    XlsxBuilder b;
    b.part("xl/styles.xml",
           "<styleSheet" + ns + " mc:Ignorable=\"x14ac\">"
           // Not understood: the fallback's formats count.
           "<mc:AlternateContent><mc:Choice Requires=\"x14ac\"><numFmts count=\"1\"><numFmt numFmtId=\"170\" formatCode=\"0.000\"/>"
           "</numFmts></mc:Choice><mc:Fallback><numFmts count=\"1\"><numFmt numFmtId=\"170\" formatCode=\"0.0\"/></numFmts>"
           "</mc:Fallback></mc:AlternateContent>"
           "<fonts count=\"1\"><font><b/><sz val=\"11\"/></font></fonts>"
           "<fills count=\"1\"><fill><patternFill><fgColor rgb=\"FF00FF00\"/></patternFill></fill></fills>"
           "<borders count=\"1\"><border><left style=\"thin\"/></border></borders>"
           "<cellXfs count=\"3\"><xf numFmtId=\"170\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>"
           // A font, fill and border that do not exist: the default ones.
           "<xf numFmtId=\"0\" fontId=\"7\" fillId=\"9\" borderId=\"4\" xfId=\"0\" applyBorder=\"1\"/>"
           "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/></cellXfs></styleSheet>");
    b.part("xl/worksheets/sheet1.xml",
           "<worksheet" + ns + "><sheetData><row r=\"1\"><c r=\"A1\" s=\"0\"><v>2</v></c>"
           // Understood: the choice's cells, not the fallback's.
           "<mc:AlternateContent><mc:Choice Requires=\"x\"><c r=\"B1\" t=\"inlineStr\"><is><t>choice</t></is></c></mc:Choice>"
           "<mc:Fallback><c r=\"B1\" t=\"inlineStr\"><is><t>fallback</t></is></c><c r=\"D1\"><v>9</v></c></mc:Fallback>"
           "</mc:AlternateContent><c r=\"C1\" s=\"1\"><v>3</v></c></row></sheetData></worksheet>");
    Read r(b.build());
    ASSERT_FALSE(r.failed) << r.message;
    // Style 0 uses the fallback's format 170, "0.0", so 2 shows as 2.0; the choice's format would
    // give 2.000.
    EXPECT_EQ(L"2.0", r.value(0, 0));
    EXPECT_EQ(L"choice", r.value(0, 1));
    EXPECT_EQ(L"3", r.value(0, 2));
    // D1 exists only in the unused fallback.
    EXPECT_EQ(nullptr, r.cell(0, 3));
    ASSERT_EQ(3u, r.book->GetStyleCount());
    const intermediate::common::IStyle* missing = r.book->GetStyleAt(1);
    // Missing ids fall back differently. Font 7 becomes font 0 and fill 9 takes fill 0's green,
    // but border 4 gives no left border rather than border 0's thin one.
    EXPECT_EQ(0u, missing->GetIndexFont());
    EXPECT_EQ(0x00FF00u, missing->GetBackColor());
    EXPECT_EQ(0u, static_cast<unsigned>(missing->GetLeftBorderType()));
}

TEST(Workbook2007Test, DamagedSheetKeepsWhatWasReadAndOthersConvert) {
    XlsxBuilder b;
    b.part("xl/workbook.xml",
           std::string("<workbook xmlns=\"") + kMain + "\" xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
           "<sheets><sheet name=\"A\" sheetId=\"1\" r:id=\"rId1\"/><sheet name=\"B\" sheetId=\"2\" r:id=\"rId5\"/></sheets></workbook>");
    b.part("xl/_rels/workbook.xml.rels",
           XlsxBuilder::rels("<Relationship Id=\"rId1\" Type=\"" + XlsxBuilder::type("worksheet") + "\" Target=\"worksheets/sheet1.xml\"/>"
                             "<Relationship Id=\"rId5\" Type=\"" + XlsxBuilder::type("worksheet") + "\" Target=\"worksheets/sheet2.xml\"/>"));
    // Sheet 1 breaks inside its third row; the two complete rows before the break must still be
    // kept.
    b.sheet("<sheetData><row r=\"1\"><c r=\"A1\"><v>5</v></c></row><row r=\"2\"><c r=\"A2\"><v>6</v></c></row><row r=\"3\"><c <<<");
    b.part("xl/worksheets/sheet2.xml", std::string("<worksheet xmlns=\"") + kMain + "\"><sheetData><row r=\"1\"><c r=\"A1\"><v>7</v></c>"
           "</row></sheetData></worksheet>");
    Read r(b.build());
    // The damage is not reported as a failure of the whole workbook.
    ASSERT_FALSE(r.failed) << r.message;
    ASSERT_EQ(2u, r.book->GetTableCount());
    EXPECT_EQ(L"5", cellText(r, 0, 0, 0));
    EXPECT_EQ(L"6", cellText(r, 1, 0, 0));
    EXPECT_EQ(L"7", cellText(r, 0, 0, 1));
}

}  // namespace

namespace {

// Characters XML cannot hold arrive as _xHHHH_ escapes wherever the format
// keeps text: shared and inline strings, formula text, sheet names, shapes.
TEST(Workbook2007Test, EscapedCharactersAreDecodedWhereTextIsKept) {
    XlsxBuilder b;
    b.part("xl/workbook.xml",
           "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
           "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
           "<sheets><sheet name=\"Q_x0031_ plan\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>")
        .strings("<si><t>line_x000D_break</t></si><si><r><t>ta_x0009_</t></r><r><t>b</t></r></si>"
                 "<si><t>keep _x005F_x000D_ as written</t></si>")
        .sheet("<sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c>"
               "<c r=\"C1\" t=\"s\"><v>2</v></c><c r=\"D1\" t=\"inlineStr\"><is><t>in_x000A_line</t></is></c>"
               "<c r=\"E1\" t=\"str\"><f>A1</f><v>f_x0021_</v></c><c r=\"F1\"><v>1.5</v></c></row></sheetData>");
    Read r(b.build());
    ASSERT_FALSE(r.failed) << r.message;
    // _xHHHH_ gives the UTF-16 unit with that hex code, here turning the sheet name's escape into
    // "1".
    EXPECT_EQ(L"Q1 plan", r.sheet()->GetName());
    EXPECT_EQ(L"line\rbreak", r.value(0, 0));
    EXPECT_EQ(L"ta\tb", r.value(0, 1));
    // _x005F_ escapes the underscore itself, so the text after it stays a literal _x000D_.
    EXPECT_EQ(L"keep _x000D_ as written", r.value(0, 2));
    EXPECT_EQ(L"in\nline", r.value(0, 3));
    // The formula's cached string result is decoded too.
    EXPECT_EQ(L"f!", r.value(0, 4));
}

// A DTD is never needed: an entity bomb in a part costs only its own
// references, and the rest of the part is read.
TEST(Workbook2007Test, EntityBombLeavesTheRestOfThePart) {
    // l0 holds 20 characters, and each of l1 to l11 repeats the one before ten times, so l11 would
    // expand to 20 × 10^11 characters.
    std::string dtd = "<?xml version=\"1.0\"?><!DOCTYPE sst [<!ENTITY l0 \"hahahahahahahahahaha\">";
    for (int i = 1; i < 12; ++i) {
        dtd += "<!ENTITY l" + std::to_string(i) + " \"";
        for (int k = 0; k < 10; ++k) dtd += "&l" + std::to_string(i - 1) + ";";
        dtd += "\">";
    }
    dtd += "]>";
    XlsxBuilder b;
    b.part("xl/sharedStrings.xml", dtd + "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                                         "<si><t>first &l11; word</t></si><si><t>second</t></si></sst>")
        .sheet("<sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c>"
               "<c r=\"C1\"><v>7</v></c></row></sheetData>");
    Read r(b.build());
    ASSERT_FALSE(r.failed) << r.message;
    // The reference to l11 contributes nothing, leaving the two spaces that surrounded it.
    EXPECT_EQ(L"first  word", r.value(0, 0));
    EXPECT_EQ(L"second", r.value(0, 1));
    // The sheet part itself still reads in full after the bombed shared strings.
    EXPECT_EQ(L"7", r.value(0, 2));
}

// Entry names that differ only in letter case: the exact name wins, and a
// case-insensitive match stands in only when there is no exact one.
TEST(Workbook2007Test, LookAlikeEntryNamesPreferTheExactOne) {
    XlsxBuilder exact;
    // The usual part and a Sheet1.xml differing only in case both exist; the exact name's 1 must
    // be read, not 666.
    exact.sheet("<sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c></row></sheetData>")
        .part("xl/worksheets/Sheet1.xml",
              "<worksheet><sheetData><row r=\"1\"><c r=\"A1\"><v>666</v></c></row></sheetData></worksheet>");
    Read r(exact.build());
    ASSERT_FALSE(r.failed) << r.message;
    EXPECT_EQ(L"1", r.value(0, 0));

    XlsxBuilder other;
    // With the usual part removed, only xl/Worksheets/SHEET1.xml remains, and it is expected to
    // stand in.
    other.remove("xl/worksheets/sheet1.xml")
        .part("xl/Worksheets/SHEET1.xml",
              "<worksheet><sheetData><row r=\"1\"><c r=\"A1\"><v>2</v></c></row></sheetData></worksheet>");
    Read o(other.build());
    ASSERT_FALSE(o.failed) << o.message;
    EXPECT_EQ(L"2", o.value(0, 0));
}

}  // namespace
