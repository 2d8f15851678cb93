#include "Reader/common/PartRelationships.h"

#include <gtest/gtest.h>

#include <string>

#include "Reader/common/DomDocFactory.h"
#include "support/TempDir.h"
#include "support/ZipBuilder.h"

namespace {

using reader::common::DomDocFactory;
using reader::common::PartRelationships;
using reader::common::ResolvePartName;
using testsupport::ZipBuilder;

std::wstring W(const std::string& s) { return std::wstring(s.begin(), s.end()); }

TEST(PartRelationshipsTest, TargetsResolveAgainstTheSourceFolder) {
    const struct {
        const wchar_t* source;
        const wchar_t* target;
        const wchar_t* part;
    } cases[] = {
        {L"xl/workbook.xml", L"worksheets/sheet1.xml", L"xl/worksheets/sheet1.xml"},
        {L"xl/worksheets/sheet1.xml", L"../drawings/drawing1.xml", L"xl/drawings/drawing1.xml"},
        {L"xl/worksheets/sheet1.xml", L"./../media/./a.png", L"xl/media/a.png"},
        {L"xl/worksheets/sheet1.xml", L"/xl/styles.xml", L"xl/styles.xml"},
        {L"", L"xl/workbook.xml", L"xl/workbook.xml"},
        {L"", L"/xl/workbook.xml", L"xl/workbook.xml"},
        {L"xl/workbook.xml", L"media/image%201.png", L"xl/media/image 1.png"},
        {L"xl/workbook.xml", L"media/%C3%A9.png", L"xl/media/\u00C3\u00A9.png"},  // UTF-8 bytes, one per character
        {L"xl/workbook.xml", L"media/\u00E9.png", L"xl/media/\u00C3\u00A9.png"},
        {L"xl/workbook.xml", L"media/100%.png", L"xl/media/100%.png"},          // no escape: kept
        {L"xl/workbook.xml", L"sheet.xml#frag", L"xl/sheet.xml"},
        {L"xl/workbook.xml", L"..\\docProps\\app.xml", L"docProps/app.xml"},
        // Leaving the package, or naming no part of it, is refused.
        {L"xl/workbook.xml", L"../../secret.xml", L""},
        {L"xl/workbook.xml", L"/../etc/passwd", L""},
        {L"", L"../x.xml", L""},
        {L"xl/workbook.xml", L"%2E%2E/%2E%2E/x.xml", L""},
        {L"xl/workbook.xml", L"http://example.com/a.xml", L""},
        {L"xl/workbook.xml", L"", L""},
    };
    for (const auto& c : cases) EXPECT_EQ(c.part, ResolvePartName(c.source, c.target)) << c.target;

    EXPECT_EQ(L"xl/_rels/workbook.xml.rels", reader::common::RelationshipsPartName(L"xl/workbook.xml"));
    EXPECT_EQ(L"_rels/.rels", reader::common::RelationshipsPartName(L""));
    EXPECT_TRUE(reader::common::IsRelationshipType(
        L"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles", L"styles"));
    EXPECT_TRUE(reader::common::IsRelationshipType(L"http://purl.oclc.org/ooxml/officeDocument/relationships/styles", L"styles"));
    EXPECT_FALSE(reader::common::IsRelationshipType(L"http://x/relationships/stylesWithEffects", L"styles"));
    EXPECT_FALSE(reader::common::IsRelationshipType(L"http://x/relationships/mystyles", L"styles"));
    EXPECT_FALSE(reader::common::IsRelationshipType(L"styles", L"styles"));
}

class PartLookupTest : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    std::wstring save(const ZipBuilder& zip) { return W(dir.write("p.zip", zip.build())); }
};

TEST_F(PartLookupTest, PartsAreFoundByExactNamesOnly) {
    ZipBuilder z;
    z.add("a/xl/styles.xml", "<shadow/>");
    z.add("xl/styles.xml", "<real/>");
    z.add("XL/Media/Pic.PNG", "png");
    z.add("xl/media/pic.png", "exact");
    z.add("xl/Theme/Theme1.xml", "<theme/>");
    DomDocFactory f(save(z));
    EXPECT_EQ(L"xl/styles.xml", f.FindPart(L"xl/styles.xml"));
    EXPECT_EQ(L"xl/styles.xml", f.FindPart(L"/xl/styles.xml"));
    EXPECT_EQ(L"xl/media/pic.png", f.FindPart(L"xl/media/pic.png"));  // the exact one before the one in another case
    EXPECT_EQ(L"XL/Media/Pic.PNG", f.FindPart(L"XL/Media/Pic.PNG"));
    EXPECT_EQ(L"xl/Theme/Theme1.xml", f.FindPart(L"xl/theme/theme1.xml"));  // case differs only
    EXPECT_EQ(L"", f.FindPart(L"styles.xml"));
    EXPECT_EQ(L"", f.FindPart(L"l/styles.xml"));
    EXPECT_EQ(L"", f.FindPart(L""));

    expatc::DOMDocument* doc = f.GetPart(L"xl/styles.xml");
    ASSERT_NE(nullptr, doc);
    EXPECT_STREQ(L"real", doc->getDocumentElement()->getNodeName());
    EXPECT_EQ(nullptr, f.GetPart(L"styles.xml"));
    std::unique_ptr<common::tools::MemoryData> data = f.GetPartData(L"xl/media/pic.png");
    ASSERT_TRUE(data);
    EXPECT_EQ("exact", std::string(reinterpret_cast<const char*>(data->data), data->size));
    std::string streamed;
    EXPECT_TRUE(f.ReadPart(L"/xl/styles.xml", [&streamed](const char* b, std::size_t n) {
        streamed.append(b, n);
        return true;
    }));
    EXPECT_EQ("<real/>", streamed);
    EXPECT_FALSE(f.ReadPart(L"styles.xml", [](const char*, std::size_t) { return true; }));
}

TEST_F(PartLookupTest, RelationshipsWithTheirTypes) {
    ZipBuilder z;
    z.add("xl/worksheets/_rels/sheet1.xml.rels",
          "<Relationships xmlns='r'>"
          "<Relationship Id='rId3' Type='http://t/relationships/drawing' Target='../drawings/drawing1.xml'/>"
          "<Relationship Id='rId1' Type='http://t/relationships/hyperlink' Target='http://example.com/' TargetMode='External'/>"
          "<Relationship Id='rId2' Type='http://t/relationships/image' Target='../../../outside.png'/>"
          "<pr:Relationship xmlns:pr='r' Id='rId4' Type='http://t/relationships/drawing' Target='/xl/drawings/drawing2.xml'/>"
          "</Relationships>");
    DomDocFactory f(save(z));
    PartRelationships rels(f, L"xl/worksheets/sheet1.xml");
    EXPECT_TRUE(rels.found());
    ASSERT_EQ(4u, rels.all().size());
    EXPECT_EQ(L"rId3", rels.all()[0].id);  // document order
    EXPECT_EQ(L"xl/drawings/drawing1.xml", rels.PartOf(L"rId3"));
    EXPECT_EQ(L"xl/drawings/drawing2.xml", rels.PartOf(L"rId4"));
    EXPECT_EQ(L"", rels.PartOf(L"rId1"));  // external: no part
    ASSERT_NE(nullptr, rels.Find(L"rId1"));
    EXPECT_TRUE(rels.Find(L"rId1")->external);
    EXPECT_EQ(L"http://example.com/", rels.Find(L"rId1")->target);
    EXPECT_EQ(L"", rels.PartOf(L"rId2"));  // leaves the package
    EXPECT_EQ(L"", rels.PartOf(L"rId9"));
    EXPECT_EQ(L"xl/drawings/drawing1.xml", rels.FirstPartOfType(L"drawing"));
    EXPECT_EQ(L"", rels.FirstPartOfType(L"hyperlink"));
    EXPECT_EQ(L"", rels.FirstPartOfType(L"draw"));

    PartRelationships none(f, L"xl/workbook.xml");
    EXPECT_FALSE(none.found());
    EXPECT_TRUE(none.all().empty());
}

}  // namespace
