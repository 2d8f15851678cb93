#include "Reader/Excel/2007/SharedStrings.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Common/ExceptionContainer.h"
#include "Reader/Excel/2007/Workbook.h"
#include "Reader/Excel/2007/XlsxBuilder.h"
#include "support/AllocationCounter.h"

namespace {

using reader::excel2007::SharedStrings;
using reader::excel2007::Workbook;

std::vector<std::wstring> readTable(const std::string& xml, std::size_t piece) {
    SharedStrings table;
    EXPECT_TRUE(table.begin());
    bool ok = true;
    for (std::size_t at = 0; ok && at < xml.size(); at += piece)
        ok = table.feed(xml.data() + at, std::min(piece, xml.size() - at), false);
    ok = ok && table.feed("", 0, true);
    std::vector<std::wstring> items;
    if (!ok) return {L"<failed>"};
    for (std::size_t i = 0; i < table.size(); ++i) items.push_back(table.at(i));
    return items;
}

// The item's text as the format defines it, whatever pieces the bytes
// arrive in.
TEST(SharedStrings, ItemTexts) {
    const std::string sst = "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">";
    const struct {
        const char* label;
        std::string xml;
        std::vector<std::wstring> items;
    } cases[] = {
        {"direct text", sst + "<si><t>plain</t></si><si><t xml:space=\"preserve\"> a b </t></si></sst>", {L"plain", L" a b "}},
        {"runs joined", sst + "<si><r><rPr><b/></rPr><t>bo</t></r><r><t>ld</t></r></si></sst>", {L"bold"}},
        {"phonetic runs left out", sst + "<si><t>\xE6\xBC\xA2</t><rPh sb=\"0\" eb=\"1\"><t>kan</t></rPh></si></sst>", {L"\u6F22"}},
        {"first direct text wins", sst + "<si><t>one</t><t>two</t><r><t>run</t></r></si></sst>", {L"one"}},
        {"empty items", sst + "<si/><si></si><si><t/></si></sst>", {L"", L"", L""}},
        {"prefixed names", "<x:sst xmlns:x=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><x:si><x:t>p</x:t></x:si></x:sst>", {L"p"}},
        {"entities", sst + "<si><t>&lt;b&gt;&amp;</t></si></sst>", {L"<b>&"}},
        {"broken table yields nothing", sst + "<si><t>lost</t></si><si>", {L"<failed>"}},
    };
    for (const auto& c : cases) {
        for (std::size_t piece : {std::size_t(1), std::size_t(7), c.xml.size()}) {
            EXPECT_EQ(c.items, readTable(c.xml, piece)) << c.label << " in pieces of " << piece;
        }
    }
}

// An item is kept to what a cell can hold, and the table holds its text
// once, not a string per item.
TEST(SharedStrings, LongItemsAreCutAndManyItemsStayCompact) {
    SharedStrings table;
    ASSERT_TRUE(table.begin());
    const std::string head = "<sst><si><t>" + std::string(100000, 'x') + "</t></si>";
    ASSERT_TRUE(table.feed(head.data(), head.size(), false));
    std::string items;
    for (int i = 0; i < 1000; ++i) items += "<si/>";
    testsupport::PeakScope peak;
    for (int k = 0; k < 200; ++k) ASSERT_TRUE(table.feed(items.data(), items.size(), false));
    ASSERT_TRUE(table.feed("</sst>", 6, true));
    ASSERT_EQ(200001u, table.size());
    EXPECT_EQ(SharedStrings::kMaxItemLength, table.at(0).size());
    EXPECT_EQ(SharedStrings::kMaxItemLength, table.textLength());
    EXPECT_EQ(L"", table.at(200000));
    EXPECT_EQ(L"", table.at(999999));
    // 200,000 empty items: their ends, a few bytes each.
    EXPECT_LT(peak.bytes(), 200000u * 12u);
}

// Reading a workbook: its shared strings are streamed (no tree of the
// part) and an inline string of megabytes is kept to a cell's length.
TEST(SharedStrings, WorkbookReadsHugeTablesAndStringsWithinBounds) {
    std::string items;
    for (int i = 0; i < 200000; ++i) items += "<si/>";
    items += "<si><t>last</t></si>";
    testsupport::XlsxBuilder b;
    b.strings(items).sheet(
        "<sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>200000</v></c><c r=\"B1\" t=\"inlineStr\"><is><t>" +
        std::string(2000000, 'y') + "</t></is></c><c r=\"C1\" t=\"str\"><v>" + std::string(2000000, 'z') + "</v></c></row></sheetData>");
    const std::vector<unsigned char> package = b.build();
    common::clearError();
    testsupport::PeakScope peak;
    {
        std::unique_ptr<Workbook> book(new Workbook(package.data(), package.size()));
        ASSERT_FALSE(common::errorPending());
        EXPECT_EQ(200001u, book->SharedStringCount());
        reader::excel2007::ExcelSheet* sheet = static_cast<reader::excel2007::ExcelSheet*>(*book->BeginTable());
        common::data::DataRow* row = *sheet->table().BeginRow();
        EXPECT_EQ(L"last", row->getCellValue(0));
        EXPECT_EQ(std::wstring(SharedStrings::kMaxItemLength, L'y'), row->getCellValue(1));
        EXPECT_GE(4 * SharedStrings::kMaxItemLength, row->getCellValue(2).size());
    }
    // The package's own buffers and the model: a tree of the table (over
    // 25 MB) or the long strings whole as wide text (8 MB each, twice)
    // would go far beyond.
    EXPECT_LT(peak.bytes(), 10u << 20);
}

}  // namespace
