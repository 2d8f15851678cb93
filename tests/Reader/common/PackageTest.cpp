/*
 * Tests the package layer: DomDocFactory's key and path lookups, parsing of parts, content types
 * and relationship maps. It also covers UnZipStorage's handling of files, memory buffers, entries
 * that lie about their size, and the size cap. The fixture writes packages built with ZipBuilder
 * into a temporary folder. standard() supplies one package whose content types, relationships and
 * malformed part cover the edge cases checked. The last test repeats the checks for a package held
 * in memory, including reopening and rejecting bad input.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Common/zip/UnZipStorage.h"
#include "Reader/common/DomDocFactory.h"
#include "support/TempDir.h"
#include "support/ZipBuilder.h"

namespace {

using reader::common::DomDocFactory;
using testsupport::ZipBuilder;

// Widens each byte to a wide character; every path passed here is ASCII.
std::wstring W(const std::string& s) { return std::wstring(s.begin(), s.end()); }

class PackageTest : public ::testing::Test {
protected:
    testsupport::TempDir dir;

    // Writes the built archive into the fixture's folder and returns its path as a wide string.
    std::wstring save(const ZipBuilder& zip, const std::string& name = "p.zip") {
        return W(dir.write(name, zip.build()));
    }

    // The relationships part holds a duplicate rId1, one entry without a Type and a
    // non-Relationship element. bad.xml is not well formed, and the last override has no content
    // type.
    ZipBuilder standard() {
        ZipBuilder z;
        z.add("[Content_Types].xml",
              "<Types xmlns='t'><Default Extension='xml' ContentType='application/xml'/>"
              "<Default Extension='rels' ContentType='rels'/>"
              "<Override PartName='/word/document.xml' ContentType='main'/>"
              "<Override PartName='/ppt/slides/slide1.xml' ContentType='slide'/>"
              "<Override PartName='/ppt/slides/slide10.xml' ContentType='slide'/>"
              "<Override PartName='/broken.xml'/>"
              "</Types>");
        z.add("word/document.xml", "<w:document xmlns:w='u'><w:body/></w:document>");
        z.add("ppt/slides/slide1.xml", "<p:sld xmlns:p='u' n='1'/>", false);
        z.add("ppt/slides/slide10.xml", "<p:sld xmlns:p='u' n='10'/>");
        z.add("xl/workbook.xml", "<workbook/>");
        z.add("word/_rels/document.xml.rels",
              "<Relationships xmlns='r'>"
              "<Relationship Id='rId2' Type='image' Target='media/image1.png'/>"
              "<Relationship Id='rId1' Type='styles' Target='styles.xml'/>"
              "<Relationship Id='rId3' Target='noType.xml'/>"
              "<Relationship Id='rId4' Type='image' Target='media/image2.png'/>"
              "<Relationship Id='rId1' Type='styles' Target='later.xml'/>"
              "<Other Id='rId9' Type='image' Target='x'/>"
              "</Relationships>");
        z.add("bad.xml", "<a><b></a>");
        return z;
    }
};

TEST_F(PackageTest, KeyLookups) {
    DomDocFactory f(save(standard()));
    struct Case {
        const wchar_t* key;
        const wchar_t* path;
    };
    // Keys match without regard to case and against the end of a path: 1.xml finds slide1.xml,
    // since slide10.xml ends in 0.xml. [Content_Types].xml comes back with a leading backslash,
    // and an unknown key gives an empty path.
    const Case cases[] = {
        {L"Document.XML", L"word/document.xml"},
        {L"slide1.xml", L"ppt/slides/slide1.xml"},
        {L"1.xml", L"ppt/slides/slide1.xml"},
        {L"slide10.xml", L"ppt/slides/slide10.xml"},
        {L"document.xml.rels", L"word/_rels/document.xml.rels"},
        {L"[Content_Types].xml", L"\\[Content_Types].xml"},
        {L"nothing.xml", L""},
    };
    for (const Case& c : cases) EXPECT_EQ(c.path, f.GetPathByKey(c.key)) << c.key;

    // IsExist takes either a key or a full path.
    EXPECT_TRUE(f.IsExist(L"WORKBOOK.xml"));
    EXPECT_TRUE(f.IsExist(L"xl/workbook.xml"));
    EXPECT_FALSE(f.IsExist(L"workbook"));  // exact keys only
}

TEST_F(PackageTest, PartsParseByKeyAndByPath) {
    DomDocFactory f(save(standard()));
    // A leading slash on a part name is optional.
    expatc::DOMDocument* a = f.GetDOMDocumentByPName(L"/xl/workbook.xml");
    expatc::DOMDocument* b = f.GetDOMDocumentByPName(L"xl/workbook.xml");
    ASSERT_NE(nullptr, a);
    ASSERT_NE(nullptr, b);
    EXPECT_NE(a, b);  // nothing is cached: two documents
    EXPECT_STREQ(L"workbook", a->getDocumentElement()->getNodeName());

    expatc::DOMDocument* s = f.GetDOMDocument(L"slide10.xml");
    ASSERT_NE(nullptr, s);
    EXPECT_STREQ(L"10", s->getDocumentElement()->getAttributes()->getNamedItemValue(L"n"));

    ::testing::internal::CaptureStdout();
    // Each failure returns null and writes a line to stdout, which is captured here to check the
    // empty-name and parse-failure messages.
    EXPECT_EQ(nullptr, f.GetDOMDocument(L""));
    EXPECT_EQ(nullptr, f.GetDOMDocument(L"missing.xml"));
    EXPECT_EQ(nullptr, f.GetDOMDocument(L"bad.xml"));
    const std::string log = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos, log.find("fName is empty"));
    EXPECT_NE(std::string::npos, log.find("parseXML ( 0x"));

    // Raw data for a key comes back unparsed, byte for byte as stored.
    std::unique_ptr<common::tools::MemoryData> raw = f.GetFileDataByFKey(L"slide1.xml");
    ASSERT_TRUE(raw);
    EXPECT_EQ(std::string("<p:sld xmlns:p='u' n='1'/>"), std::string(reinterpret_cast<const char*>(raw->data), raw->size));

    f.eraseDomDocuments();
    EXPECT_NE(nullptr, f.GetDOMDocument(L"document.xml"));  // still usable afterwards
}

TEST_F(PackageTest, ContentTypes) {
    DomDocFactory f(save(standard()));
    expatc::DOMDocument* doc = f.GetDOMDocument(L"[Content_Types].xml");
    ASSERT_NE(nullptr, doc);
    reader::common::ContentTypes types(doc);
    // Part names come back in the order of their overrides.
    EXPECT_EQ((std::vector<std::wstring>{L"/ppt/slides/slide1.xml", L"/ppt/slides/slide10.xml"}),
              types.GetPartNameByType(L"slide"));
    EXPECT_EQ((std::vector<std::wstring>{L"xml"}), types.GetExtenstionByType(L"application/xml"));
    // The override without a content type leaves an empty record.
    ASSERT_EQ(4u, types.overrides().size());
    EXPECT_TRUE(types.overrides()[3].name.empty());
    EXPECT_TRUE(types.GetPartNameByType(L"nothing").empty());
}

TEST_F(PackageTest, Relationships) {
    DomDocFactory f(save(standard()));
    expatc::DOMDocument* doc = f.GetDOMDocument(L"document.xml.rels");
    ASSERT_NE(nullptr, doc);
    // RelMap indexes Relationship elements that have a Type, keyed by Id; an unknown Id reads as
    // an empty string.
    reader::common::RelMap rels(doc->getDocumentElement());
    EXPECT_EQ(L"media/image1.png", rels[L"rId2"]);
    EXPECT_EQ(L"later.xml", rels[L"rId1"]);  // a later duplicate overwrites
    EXPECT_EQ(L"", rels[L"rId3"]);           // no Type: ignored
    EXPECT_EQ(L"", rels[L"rId9"]);           // not a Relationship element
    // IDs of one type come back in document order.
    EXPECT_EQ((std::vector<std::wstring>{L"rId2", L"rId4"}), rels.GetIDsByType(L"image"));
}

TEST_F(PackageTest, UnZipStorageEntries) {
    common::tools::UnZipStorage zip(save(standard()), false);
    ASSERT_TRUE(zip.isOpen());
    // Seven entries, in the order they were added. Unlike DomDocFactory's keys, hasFile is
    // case-sensitive.
    EXPECT_EQ(7u, zip.getFiles().size());
    EXPECT_EQ(L"[Content_Types].xml", zip.getFiles()[0]);
    EXPECT_TRUE(zip.hasFile(L"xl/workbook.xml"));
    EXPECT_FALSE(zip.hasFile(L"XL/workbook.xml"));
    _UzpBuffer* b = zip.unzip2Memory(L"\\[Content_Types].xml");  // one leading "\" is dropped
    ASSERT_NE(nullptr, b);
    EXPECT_EQ(0, std::string(reinterpret_cast<char*>(b->strptr), b->strlength).find("<Types"));
    common::tools::UnZipStorage::freeMemBuffer(b);
    EXPECT_EQ(nullptr, zip.unzip2Memory(L"nothing"));
    EXPECT_EQ(0, zip.unzip(L"xl/workbook.xml", W(dir.path())));
    EXPECT_FALSE(std::system(("test -e '" + dir.file("xl") + "'").c_str()) == 0);  // nothing extracted

    // A missing archive gives a closed storage with no entries, and a factory on it returns null
    // for any part.
    common::tools::UnZipStorage none(W(dir.file("missing.zip")), false);
    EXPECT_FALSE(none.isOpen());
    EXPECT_TRUE(none.getFiles().empty());
    EXPECT_EQ(nullptr, none.unzip2Memory(L"x"));
    DomDocFactory missing(W(dir.file("missing.zip")));
    EXPECT_EQ(nullptr, missing.GetDOMDocument(L"document.xml"));
}

TEST_F(PackageTest, LyingAndOversizedEntries) {
    ZipBuilder z;
    // Both short entries claim 400 bytes but hold 4, and each must be refused.
    z.add("short.xml", "<a/>", true, 400);        // claims more than it holds
    z.add("stored.xml", "<a/>", false, 400);
    // 3 << 20 is 3145728 bytes.
    z.add("big.bin", std::string(3 << 20, 'x'));  // a small bomb: 3 MiB of one byte
    z.add("ok.xml", "<ok/>");
    common::tools::UnZipStorage zip(save(z), false);
    ::testing::internal::CaptureStdout();
    _UzpBuffer* shortEntry = zip.unzip2Memory(L"short.xml");
    _UzpBuffer* storedEntry = zip.unzip2Memory(L"stored.xml");
    _UzpBuffer* ok = zip.unzip2Memory(L"ok.xml");
    _UzpBuffer* big = zip.unzip2Memory(L"big.bin");  // under the default cap
    // The limit is taken from the environment at extraction time. 2 MiB is below the 3 MiB entry,
    // so the second read of big.bin is refused and logged.
    setenv("OFFICE_PLUGINS_MEMORY_LIMIT", "2", 1);    // now over the cap
    _UzpBuffer* capped = zip.unzip2Memory(L"big.bin");
    unsetenv("OFFICE_PLUGINS_MEMORY_LIMIT");
    const std::string log = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(nullptr, shortEntry);
    EXPECT_EQ(nullptr, storedEntry);
    EXPECT_NE(nullptr, ok);
    EXPECT_NE(nullptr, big);
    EXPECT_EQ(nullptr, capped);
    // freeMemBuffer is also handed the null results.
    for (_UzpBuffer* b : {shortEntry, storedEntry, ok, big, capped}) common::tools::UnZipStorage::freeMemBuffer(b);
    EXPECT_NE(std::string::npos, log.find("more than the cap"));
}

}  // namespace

namespace {

// An embedded package is read where it lies, with the same checks as a file.
TEST(PackageInMemoryTest, EntriesOfAPackageInMemory) {
    ZipBuilder z;
    z.add("[Content_Types].xml", "<Types/>");
    z.add("xl/workbook.xml", "<workbook/>");
    z.add("short.xml", "<a/>", true, 400);  // claims more than it holds
    std::vector<unsigned char> bytes = z.build();
    common::tools::UnZipStorage zip;
    // A package in memory is checked like a file: the short entry is still listed but refuses to
    // extract.
    ASSERT_TRUE(zip.openMemory(bytes.data(), bytes.size()));
    std::fill(bytes.begin(), bytes.end(), 0);  // the storage holds its own copy
    EXPECT_EQ((std::vector<std::wstring>{L"[Content_Types].xml", L"xl/workbook.xml", L"short.xml"}), zip.getFiles());
    _UzpBuffer* b = zip.unzip2Memory(L"xl/workbook.xml");
    ASSERT_NE(nullptr, b);
    EXPECT_EQ("<workbook/>", std::string(reinterpret_cast<char*>(b->strptr), b->strlength));
    common::tools::UnZipStorage::freeMemBuffer(b);
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(nullptr, zip.unzip2Memory(L"short.xml"));
    ::testing::internal::GetCapturedStdout();

    // Reopening, as a file or from memory, replaces what was open.
    const std::vector<unsigned char> other = [] {
        ZipBuilder o;
        o.add("only.xml", "<only/>");
        return o.build();
    }();
    // The new archive's entries replace the old list entirely.
    ASSERT_TRUE(zip.openMemory(other.data(), other.size()));
    EXPECT_EQ((std::vector<std::wstring>{L"only.xml"}), zip.getFiles());

    const std::vector<unsigned char> junk(300, 'x');
    // Bytes that are not an archive fail and leave the storage closed with no entries; a null
    // pointer or zero length fails as well.
    EXPECT_FALSE(zip.openMemory(junk.data(), junk.size()));
    EXPECT_FALSE(zip.isOpen());
    EXPECT_TRUE(zip.getFiles().empty());
    EXPECT_FALSE(zip.openMemory(nullptr, 10));
    EXPECT_FALSE(zip.openMemory(junk.data(), 0));
    // 2 << 20 is 2097152 bytes, stored, which is over a 1 MiB limit. The whole package is refused
    // at openMemory, before any entry is read.
    ZipBuilder large;
    large.add("big.bin", std::string(2 << 20, 'x'), false);
    const std::vector<unsigned char> big = large.build();
    ::testing::internal::CaptureStdout();
    setenv("OFFICE_PLUGINS_MEMORY_LIMIT", "1", 1);  // MiB, less than the package
    EXPECT_FALSE(zip.openMemory(big.data(), big.size()));
    unsetenv("OFFICE_PLUGINS_MEMORY_LIMIT");
    EXPECT_NE(std::string::npos, ::testing::internal::GetCapturedStdout().find("more than the cap"));

    // A DomDocFactory over memory serves parts by key; over junk it returns null.
    DomDocFactory f(other.data(), other.size());
    expatc::DOMDocument* doc = f.GetPart(L"only.xml");
    ASSERT_NE(nullptr, doc);
    EXPECT_STREQ(L"only", doc->getDocumentElement()->getNodeName());
    DomDocFactory broken(junk.data(), junk.size());
    EXPECT_EQ(nullptr, broken.GetPart(L"only.xml"));
}

}  // namespace
