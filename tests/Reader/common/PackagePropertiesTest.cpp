/*
 * Exercises reading of document properties from a package's core and extended property parts. Two
 * tests feed hand-written XML straight to ReadCoreProperties and ReadAppProperties through Parsed,
 * covering escaped and UTF-8 text, time-zone offsets, number trimming and overflow, and a table of
 * missing or damaged dates. Two more build small xlsx files with XlsxBuilder and read them through
 * DomDocFactory and ReadPackageProperties. They check that the parts are found through the package
 * relationships rather than by a look-alike path.
 */
#include <gtest/gtest.h>

#include <string>

#include "Common/xml/DOM.h"
#include "Reader/Excel/2007/XlsxBuilder.h"
#include "Reader/common/DomDocFactory.h"
#include "Reader/common/PackageProperties.h"
#include "support/TempDir.h"

namespace {

using common::DocumentProperties;

// Parses a string into a DOM while swallowing the parser's stdout; root hands the document element
// to the reader functions.
struct Parsed {
    expatc::DOMDocument doc;
    explicit Parsed(const std::string& xml) {
        ::testing::internal::CaptureStdout();
        doc.parseXML(xml.data(), static_cast<int>(xml.size()), nullptr);
        ::testing::internal::GetCapturedStdout();
    }
    expatc::DOMNode* root() { return doc.getDocumentElement(); }
};

// Core properties with escaped angle brackets and UTF-8 text in the title. The created time is in
// UTC, and the modified time is written two hours ahead with a fractional second, so both are the
// same instant.
const char* kCore =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
    "<cp:coreProperties xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
    "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:dcterms=\"http://purl.org/dc/terms/\" "
    "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">"
    "<dc:title>Quarterly &lt;report&gt; \xD0\x9E\xD1\x82\xD1\x87\xD1\x91\xD1\x82</dc:title>"
    "<dc:subject>Sales</dc:subject><dc:creator>Ann</dc:creator><cp:keywords>q1, q2</cp:keywords>"
    "<cp:lastModifiedBy>Bob</cp:lastModifiedBy><cp:revision>12</cp:revision>"
    "<dcterms:created xsi:type=\"dcterms:W3CDTF\">2021-03-04T05:06:07Z</dcterms:created>"
    "<dcterms:modified xsi:type=\"dcterms:W3CDTF\">2021-03-04T07:06:07.25+02:00</dcterms:modified>"
    "</cp:coreProperties>";

// Extended properties where Words has spaces around it and Characters is twenty digits, too large
// for the count it fills.
const char* kApp =
    "<Properties xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/extended-properties\">"
    "<Application>Microsoft Excel</Application><Company>ACME</Company><Pages>4</Pages><Words> 250 </Words>"
    "<Characters>99999999999999999999</Characters></Properties>";

TEST(PackagePropertiesTest, CoreAndAppParts) {
    Parsed core(kCore), app(kApp);
    DocumentProperties p;
    bool badDate = false;
    reader::common::ReadCoreProperties(core.root(), p, &badDate);
    reader::common::ReadAppProperties(app.root(), p);
    EXPECT_FALSE(badDate);
    EXPECT_EQ(L"Quarterly <report> \u041E\u0442\u0447\u0451\u0442", p.title.value_or(L"-"));
    EXPECT_EQ(L"Sales", p.subject.value_or(L"-"));
    EXPECT_EQ(L"Ann", p.author.value_or(L"-"));
    EXPECT_EQ(L"Bob", p.lastAuthor.value_or(L"-"));
    EXPECT_EQ(L"q1, q2", p.keywords.value_or(L"-"));
    EXPECT_EQ(L"12", p.revision.value_or(L"-"));
    EXPECT_EQ(L"ACME", p.company.value_or(L"-"));
    EXPECT_EQ(L"Microsoft Excel", p.application.value_or(L"-"));
    ASSERT_TRUE(p.created && p.modified);
    // tm_year counts years since 1900, as in struct tm.
    EXPECT_EQ(121, p.created->tm_year);
    EXPECT_EQ(5, p.created->tm_hour);
    // The offset is taken away: both times are the same instant.
    EXPECT_EQ(p.created->tm_hour, p.modified->tm_hour);
    // 07:06:07.25 at +02:00, less the offset, is 05:06:07. No day boundary is crossed, so the day
    // matches too.
    EXPECT_EQ(p.created->tm_mday, p.modified->tm_mday);
    EXPECT_EQ(4, p.pages.value_or(-1));
    // Words is read as 250 despite the spaces around it.
    EXPECT_EQ(250, p.words.value_or(-1));
    EXPECT_FALSE(p.characters) << "twenty digits are no count";
}

TEST(PackagePropertiesTest, MissingAndDamagedValues) {
    const struct {
        const char* what;
        std::string core;
        bool badDate;
        bool hasCreated;
    } cases[] = {
        {"no elements", "<cp:coreProperties xmlns:cp=\"c\"/>", false, false},
        {"month thirteen", "<c xmlns:dcterms=\"d\"><dcterms:created>2020-13-01T00:00:00Z</dcterms:created></c>", true, false},
        {"February 30: left out, not damage", "<c><created>2021-02-30</created></c>", false, false},
        {"month zero", "<c><created>2021-00-01T00:00:00Z</created></c>", true, false},
        {"not a date at all", "<c><created>yesterday</created></c>", false, false},
        {"a date alone", "<c><created>2020-02-29</created></c>", false, true},
        {"a year alone", "<c><created>2020</created></c>", false, true},
        {"empty", "<c><created/></c>", false, false},
    };
    // Each core part is read into fresh properties. A month outside 1 to 12 both sets badDate and
    // drops the date, while an impossible day, plain text or an empty element only drops it. A
    // date or year without a time is kept, and an unprefixed created element is read as well.
    for (const auto& c : cases) {
        Parsed core(c.core);
        DocumentProperties p;
        bool badDate = false;
        reader::common::ReadCoreProperties(core.root(), p, &badDate);
        EXPECT_EQ(c.badDate, badDate) << c.what;
        EXPECT_EQ(c.hasCreated, p.created.has_value()) << c.what;
        EXPECT_FALSE(p.title) << c.what;
    }
    DocumentProperties none;
    // Null roots leave the properties empty, and the badDate argument may be left out.
    reader::common::ReadCoreProperties(nullptr, none);
    reader::common::ReadAppProperties(nullptr, none);
    EXPECT_TRUE(none.empty());
}

TEST(PackagePropertiesTest, FromAPackage) {
    testsupport::TempDir dir;
    testsupport::XlsxBuilder b;
    b.part("docProps/core.xml", kCore).part("docProps/app.xml", kApp);
    const std::string path = dir.write("p.xlsx", b.build());
    ::testing::internal::CaptureStdout();
    // DomDocFactory opens the written file and ReadPackageProperties gathers both parts from it; a
    // package built with no parts gives empty properties.
    reader::common::DomDocFactory package(std::wstring(path.begin(), path.end()));
    const DocumentProperties p = reader::common::ReadPackageProperties(package);
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(L"Ann", p.author.value_or(L"-"));
    EXPECT_EQ(L"ACME", p.company.value_or(L"-"));

    testsupport::XlsxBuilder bare;
    const std::string barePath = dir.write("bare.xlsx", bare.build());
    ::testing::internal::CaptureStdout();
    reader::common::DomDocFactory barePackage(std::wstring(barePath.begin(), barePath.end()));
    EXPECT_TRUE(reader::common::ReadPackageProperties(barePackage).empty());
    ::testing::internal::GetCapturedStdout();
}

// The parts the package's relationships name, by their exact names: a
// look-alike entry elsewhere is not the document's, and a package may keep
// its properties under other names.
TEST(PackagePropertiesTest, PartsNamedByTheRelationships) {
    // The decoy package holds a second core part under a/ with another creator. The author read
    // must still come from kCore at the usual path.
    testsupport::TempDir dir;
    testsupport::XlsxBuilder decoy;
    decoy.part("a/docProps/core.xml", "<cp:coreProperties xmlns:cp=\"c\" xmlns:dc=\"e\"><dc:creator>Mallory</dc:creator></cp:coreProperties>")
        .part("docProps/core.xml", kCore);
    const std::string decoyPath = dir.write("decoy.xlsx", decoy.build());
    testsupport::XlsxBuilder moved;
    moved.part("_rels/.rels", testsupport::XlsxBuilder::rels(
                                  "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
                                  "officeDocument\" Target=\"xl/workbook.xml\"/>"
                                  "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/package/2006/relationships/metadata/"
                                  "core-properties\" Target=\"/meta/about.xml\"/>"))
        .part("meta/about.xml", kCore)
        .part("docProps/app.xml", kApp);  // not named by any relationship
    const std::string movedPath = dir.write("moved.xlsx", moved.build());
    ::testing::internal::CaptureStdout();
    reader::common::DomDocFactory decoyPackage(std::wstring(decoyPath.begin(), decoyPath.end()));
    const DocumentProperties d = reader::common::ReadPackageProperties(decoyPackage);
    reader::common::DomDocFactory movedPackage(std::wstring(movedPath.begin(), movedPath.end()));
    const DocumentProperties m = reader::common::ReadPackageProperties(movedPackage);
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(L"Ann", d.author.value_or(L"-"));
    EXPECT_EQ(L"Ann", m.author.value_or(L"-"));
    // The app part sits at its usual path, but no relationship names it, so no company is read.
    EXPECT_FALSE(m.company.has_value());
}

}  // namespace
