/*
 * Tests the expat-based DOM (DOMDocument, DOMNode, child lists and attribute maps) and the
 * traversal and value helpers in reader::common. Parsed wraps parseXML with stdout capture so
 * failure warnings can be checked; rc is 0 on success and -1 on failure. The tests cover selection
 * by path against selection by name, node text and its shared result buffer, live child lists,
 * number reading from attributes, names interned across documents, long UTF-8 values, refusal of
 * bad input with a warning, entity handling, depth and attribute counts, column letters and W3C
 * dates.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Common/xml/DOM.h"
#include "Common/xml/Traversal.h"

namespace {

using expatc::DOMDocument;
using expatc::DOMNode;

struct Parsed {
    DOMDocument doc;
    int rc;
    explicit Parsed(const std::string& xml) {
        ::testing::internal::CaptureStdout();
        rc = doc.parseXML(xml.data(), static_cast<int>(xml.size()), nullptr);
        log = ::testing::internal::GetCapturedStdout();
    }
    std::string log;
};

// One table nests inside another, so the direct w:tbl children of w:body (outer, second) differ
// from all w:tbl descendants (outer, inner, second).
const char* kBody =
    "<w:document xmlns:w='u'><w:body>"
    "<w:p><w:r><w:t>one</w:t></w:r></w:p>"
    "<w:tbl id='outer'><w:tr><w:tc><w:tbl id='inner'/></w:tc></w:tr></w:tbl>"
    "<w:p><w:r><w:t>two</w:t></w:r></w:p>"
    "<w:tbl id='second'/>"
    "</w:body></w:document>";

std::vector<std::wstring> ids(DOMNode* root, bool byPath) {
    std::vector<std::wstring> out;
    auto collect = [&out](DOMNode* n) {
        std::wstring id;
        reader::common::GetAttributeValue(n->getAttributes(), L"id", id);
        out.push_back(id);
    };
    // Both give document order; path steps start with a backslash and match only direct children
    // at each step.
    if (byPath) reader::common::select_sub_nodes_by_path(root, L"\\w:body\\w:tbl", collect);
    else reader::common::select_sub_nodes_by_name(root, L"w:tbl", collect);
    return out;
}

TEST(DOMTest, PathSelectsDirectChildrenAndNameSelectsAllDepths) {
    Parsed p(kBody);
    ASSERT_EQ(0, p.rc);
    DOMNode* root = p.doc.getDocumentElement();
    EXPECT_EQ((std::vector<std::wstring>{L"outer", L"second"}), ids(root, true));
    EXPECT_EQ((std::vector<std::wstring>{L"outer", L"inner", L"second"}), ids(root, false));
    // GetCountOf counts every depth: three tables, including the nested one, and two paragraphs.
    EXPECT_EQ(3u, reader::common::GetCountOf(root, L"w:tbl"));
    EXPECT_EQ(2u, reader::common::GetCountOf(root, L"w:p"));

    DOMNode* t = reader::common::FindSubNodeByPath(root, L"\\w:body\\w:p\\w:r\\w:t");
    ASSERT_NE(nullptr, t);
    EXPECT_STREQ(L"one", t->getNodeValue());
    EXPECT_EQ(nullptr, reader::common::FindSubNodeByPath(root, L"\\w:body\\w:x"));
    EXPECT_EQ(nullptr, reader::common::FindSubNodeByPath(root, L"w:body"));  // steps start with "\"

    std::vector<std::wstring> texts;
    // Walks the children of the node given, here w:body, and stops when the callback returns
    // false: after one name the size is 1 and it goes on, after two it stops.
    reader::common::__for_each_xml_node(root->getFirstChild(), [&texts](DOMNode* n) {
        texts.push_back(n->getNodeName());
        return texts.size() < 2;  // stops after the second
    });
    EXPECT_EQ((std::vector<std::wstring>{L"w:p", L"w:tbl"}), texts);
}

TEST(DOMTest, NamesValuesAndTextAfterLastChild) {
    Parsed p("<w:a xmlns:w='u'>x<b>y</b>z</w:a>");
    ASSERT_EQ(0, p.rc);
    DOMNode* a = p.doc.getDocumentElement();
    EXPECT_STREQ(L"w:a", a->getNodeName());
    EXPECT_STREQ(L"a", a->getLocalName());
    EXPECT_STREQ(L"z", a->getNodeValue());  // text before a child is dropped
    DOMNode* b = a->getFirstChild();
    EXPECT_STREQ(L"b", b->getLocalName());
    EXPECT_STREQ(L"y", b->getTextContent());
    EXPECT_EQ(a, b->getParentNode());
    EXPECT_EQ(nullptr, b->getNextSibling());

    // One result buffer per class: a later call overwrites the earlier result.
    const wchar_t* first = a->getNodeValue();
    b->getNodeValue();
    // first points into the shared buffer, so it now reads y, from b, rather than z.
    EXPECT_STREQ(L"y", first);

    std::wstring value = L"kept";
    // A null node leaves the output untouched instead of clearing it.
    reader::common::AssignTagValue(nullptr, value);
    EXPECT_EQ(L"kept", value);
    EXPECT_TRUE(reader::common::ExtractTagValue(a, L"b", value));
    EXPECT_EQ(L"y", value);
    // a has no c child and b has no children at all; both return false.
    EXPECT_FALSE(reader::common::ExtractTagValue(a, L"c", value));
    EXPECT_FALSE(reader::common::ExtractTagValue(b, L"c", value));
}

TEST(DOMTest, NodeListCursorAndEditing) {
    Parsed p("<r><a/><b/><c/><d/></r>");
    DOMNode* r = p.doc.getDocumentElement();
    expatc::DOMNodeList* list = r->getChildNodes();
    // The list is live: removing and appending children change its length at once.
    ASSERT_EQ(4u, list->getLength());
    const wchar_t* names[] = {L"a", L"b", L"c", L"d"};
    for (unsigned i = 0; i < 4; ++i) EXPECT_STREQ(names[i], list->item(i)->getNodeName());
    EXPECT_STREQ(L"b", list->item(1)->getNodeName());  // backwards restarts
    EXPECT_EQ(nullptr, list->item(4));
    DOMNode* c = list->item(2);
    r->removeChild(c);
    EXPECT_EQ(3u, list->getLength());
    EXPECT_STREQ(L"d", list->item(2)->getNodeName());
    // appendChild returns the node now at the end, and the list grows back to 4.
    DOMNode* copy = r->appendChild(c);
    EXPECT_STREQ(L"c", copy->getNodeName());
    EXPECT_EQ(4u, list->getLength());
    // clear() empties the element itself, not only the list: r has no first child afterwards.
    list->clear();
    EXPECT_EQ(0u, list->getLength());
    EXPECT_EQ(nullptr, r->getFirstChild());
}

TEST(DOMTest, AttributesAndNumbers) {
    Parsed p("<r z='1' a='12pt' m='pt' q='-7' u='&#233;t&#233;'/>");
    ASSERT_EQ(0, p.rc);
    expatc::DOMNamedNodeMap* attrs = p.doc.getDocumentElement()->getAttributes();
    EXPECT_EQ(5u, attrs->getLength());
    long v = 99;
    // Numbers come from the leading digits: 12pt gives 12; "pt" is present, so true, but leaves v
    // at 12; -7 keeps its sign.
    EXPECT_TRUE(reader::common::GetAttributeValue(attrs, L"a", v));
    EXPECT_EQ(12, v);
    EXPECT_TRUE(reader::common::GetAttributeValue(attrs, L"m", v));  // present, unreadable
    EXPECT_EQ(12, v);
    EXPECT_TRUE(reader::common::GetAttributeValue(attrs, L"q", v));
    EXPECT_EQ(-7, v);
    EXPECT_FALSE(reader::common::GetAttributeValue(attrs, L"missing", v));
    // A missing name or a null map returns false.
    EXPECT_FALSE(reader::common::GetAttributeValue(nullptr, L"a", v));
    EXPECT_STREQ(L"\u00e9t\u00e9", attrs->getNamedItemValue(L"u"));
    std::string utf8;
    // getValue takes a narrow name and gives the value as UTF-8, the two references becoming
    // two-byte sequences.
    EXPECT_TRUE(attrs->getValue("u", utf8));
    EXPECT_EQ("\xC3\xA9t\xC3\xA9", utf8);
    EXPECT_FALSE(attrs->getValue("nope", utf8));
    // Five attributes take indexes 0 to 4, so 5 is out of range and gives null.
    EXPECT_EQ(nullptr, attrs->getItemName(5));
    EXPECT_EQ(nullptr, attrs->getItemTextContent(5));
    // Every index yields a name and its value.
    for (unsigned i = 0; i < attrs->getLength(); ++i) {
        const std::wstring name = attrs->getItemName(i);
        const std::wstring value = attrs->getItemTextContent(i);
        EXPECT_EQ(value, attrs->getNamedItemValue(name.c_str()));
    }
}

TEST(DOMTest, InternedNamesAreSharedAcrossDocuments) {
    // Both documents share one string table and one node store, so the x in a and the nested x in
    // b get the same name id, while attribute values stay per document.
    auto strings = std::make_shared<CStringStorage>();
    auto nodes = std::make_shared<expatc::NodeStorage>();
    DOMDocument a(strings, nodes), b(strings, nodes);
    const std::string x = "<x xmlns:r='u' r:id='rId1'/>", y = "<y xmlns:r='u' r:id='rId2'><x/></y>";
    ASSERT_EQ(0, a.parseXML(x.data(), static_cast<int>(x.size()), nullptr));
    ASSERT_EQ(0, b.parseXML(y.data(), static_cast<int>(y.size()), nullptr));
    // find returns kNoId for a name never interned; the prefixed name r:id is found as written.
    const std::uint32_t id = strings->find("r:id");
    EXPECT_NE(CStringStorage::kNoId, id);
    EXPECT_EQ(a.getDocumentElement()->nameId(), b.getDocumentElement()->getFirstChild()->nameId());
    EXPECT_STREQ(L"rId1", a.getDocumentElement()->getAttributes()->getNamedItemValue(L"r:id"));
    EXPECT_STREQ(L"rId2", b.getDocumentElement()->getAttributes()->getNamedItemValue(L"r:id"));
}

TEST(DOMTest, LongValuesConvertWhole) {
    std::string text;
    std::wstring expected;
    // 4000 bytes of two-byte characters plus one four-byte character: 4004 bytes that must come
    // back as 2001 wide characters.
    for (int i = 0; i < 2000; ++i) {
        text += "\xC3\xA9";  // two bytes, one character
        expected += L'\u00e9';
    }
    text += "\xF0\x9F\x98\x80";  // outside the BMP: one character
    // One wchar_t, as on platforms with a 32-bit wchar_t.
    expected += static_cast<wchar_t>(0x1F600);
    Parsed p("<t>" + text + "</t>");
    ASSERT_EQ(0, p.rc);
    EXPECT_EQ(expected, p.doc.getDocumentElement()->getNodeValue());
}

struct BadXml {
    const char* what;
    std::string xml;
};

class BadXmlTest : public ::testing::TestWithParam<BadXml> {};

TEST_P(BadXmlTest, FailsCleanly) {
    Parsed p(GetParam().xml);
    // Each bad input gives -1, no document element and a warning naming the line where parsing
    // failed.
    EXPECT_EQ(-1, p.rc) << GetParam().what;
    EXPECT_EQ(nullptr, p.doc.getDocumentElement());
    EXPECT_NE(std::string::npos, p.log.find("[warning] (expatc::DOMDocument::parseXML) XML_ParseBuffer ( ) failed at line"))
        << p.log;
}

std::string nested(int depth) {
    std::string s;
    for (int i = 0; i < depth; ++i) s += "<a>";
    for (int i = 0; i < depth; ++i) s += "</a>";
    return s;
}

// Each level repeats the previous entity ten times, so l11 would expand to 18 x 10^11 characters.
std::string laughs() {
    std::string s = "<?xml version='1.0'?><!DOCTYPE l [<!ENTITY l0 'hahahahahahahahaha'>";
    for (int i = 1; i < 12; ++i) {
        s += "<!ENTITY l" + std::to_string(i) + " '";
        for (int k = 0; k < 10; ++k) s += "&l" + std::to_string(i - 1) + ";";
        s += "'>";
    }
    return s + "]><l><t>before &l11; after</t><t>kept</t></l>";
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, BadXmlTest,
    ::testing::Values(BadXml{"empty", ""}, BadXml{"unclosed", "<a><b></a>"},
                      BadXml{"invalid UTF-8", "<a>\xC3\x28</a>"},
                      BadXml{"too deep", nested(5000)}));

// Packages never need a DTD: an entity bomb is left unexpanded and costs
// nothing, and the text around it is still read.
TEST(DOMTest, EntityBombIsDroppedAndTheRestIsRead) {
    Parsed p(laughs());
    ASSERT_EQ(0, p.rc);
    DOMNode* first = p.doc.getDocumentElement()->getFirstChild();
    ASSERT_NE(nullptr, first);
    // The reference to l11 is left out entirely, keeping the two spaces around it.
    EXPECT_STREQ(L"before  after", first->getNodeValue());
    ASSERT_NE(nullptr, first->getNextSibling());
    EXPECT_STREQ(L"kept", first->getNextSibling()->getNodeValue());
}

TEST(DOMTest, ExternalEntitiesAreNotLoaded) {
    Parsed p("<!DOCTYPE a [<!ENTITY e SYSTEM 'file:///etc/passwd'>]><a>&e;</a>");
    ASSERT_EQ(0, p.rc);
    // The external entity is neither loaded nor treated as an error; its reference yields empty
    // text.
    EXPECT_STREQ(L"", p.doc.getDocumentElement()->getNodeValue());
}

TEST(DOMTest, NullBufferAndDepthAtTheLimit) {
    DOMDocument doc;
    ::testing::internal::CaptureStdout();
    // A null buffer fails at once, without the warning that bad XML produces.
    EXPECT_EQ(-1, doc.parseXML(nullptr, 5, nullptr));
    EXPECT_EQ("", ::testing::internal::GetCapturedStdout());
    const std::string ok = nested(DOMDocument::kMaxDepth);
    EXPECT_EQ(0, doc.parseXML(ok.data(), static_cast<int>(ok.size()), nullptr));
    // At depth kMaxDepth the root plus kMaxDepth-1 nested elements parse; GetCountOf counts only
    // descendants, hence the +1, while nested(5000) above must fail.
    EXPECT_EQ(DOMDocument::kMaxDepth, static_cast<int>(reader::common::GetCountOf(doc.getDocumentElement(), L"a")) + 1);
}

TEST(DOMTest, ManyAttributes) {
    std::string xml = "<a";
    // 20000 attributes on one element, each value its own index, so k12345 must map to 12345.
    for (int i = 0; i < 20000; ++i) xml += " k" + std::to_string(i) + "='" + std::to_string(i) + "'";
    xml += "/>";
    Parsed p(xml);
    ASSERT_EQ(0, p.rc);
    expatc::DOMNamedNodeMap* attrs = p.doc.getDocumentElement()->getAttributes();
    EXPECT_EQ(20000u, attrs->getLength());
    EXPECT_STREQ(L"12345", attrs->getNamedItemValue(L"k12345"));
}

struct ColumnCase {
    const wchar_t* letters;
    int index;
};

class ColumnIndexTest : public ::testing::TestWithParam<ColumnCase> {};

TEST_P(ColumnIndexTest, BijectiveBase26) {
    // Bijective base 26 counted from 0: AA is 1x26+1 less one, 26; XFD is 24x676+6x26+4 less one,
    // 16383. Empty text, lowercase, a digit and twelve letters all give -1.
    EXPECT_EQ(GetParam().index, reader::common::GetColumnIndex(GetParam().letters));
}

INSTANTIATE_TEST_SUITE_P(Names, ColumnIndexTest,
                         ::testing::Values(ColumnCase{L"A", 0}, ColumnCase{L"Z", 25}, ColumnCase{L"AA", 26},
                                           ColumnCase{L"AB", 27}, ColumnCase{L"AZ", 51}, ColumnCase{L"BA", 52},
                                           ColumnCase{L"XFD", 16383}, ColumnCase{L"", -1}, ColumnCase{L"a", -1},
                                           ColumnCase{L"A1", -1}, ColumnCase{L"ZZZZZZZZZZZZ", -1}));

struct DateCase {
    const wchar_t* text;
    int rc;
    int year, mon, mday, hour, min, sec;  // -99: left unchanged
};

class W3CDateTest : public ::testing::TestWithParam<DateCase> {};

TEST_P(W3CDateTest, Fields) {
    const DateCase& c = GetParam();
    std::tm t = {};
    // -99 marks fields the conversion never wrote.
    t.tm_year = t.tm_mon = t.tm_mday = t.tm_hour = t.tm_min = t.tm_sec = -99;
    EXPECT_EQ(c.rc, reader::common::ConvertW3CDTF_To_TM(c.text, t));
    EXPECT_EQ(c.year, t.tm_year);
    EXPECT_EQ(c.mon, t.tm_mon);
    EXPECT_EQ(c.mday, t.tm_mday);
    EXPECT_EQ(c.hour, t.tm_hour);
    EXPECT_EQ(c.min, t.tm_min);
    EXPECT_EQ(c.sec, t.tm_sec);
}

// A full date with Z sets tm_year as years since 1900 (110) and tm_mon from 0 (2 for March); a
// fractional second or a bare date returns 1 yet writes nothing; empty text returns 0; month 13
// passes through as 12; letters read as zeros, giving -1900 and -1.
INSTANTIATE_TEST_SUITE_P(
    Texts, W3CDateTest,
    ::testing::Values(DateCase{L"2010-03-15T08:30:00Z", 1, 110, 2, 15, 8, 30, 0},
                      DateCase{L"2010-03-15T08:30:00.5Z", 1, -99, -99, -99, -99, -99, -99},
                      DateCase{L"2010-03-15", 1, -99, -99, -99, -99, -99, -99},
                      DateCase{L"", 0, -99, -99, -99, -99, -99, -99},
                      DateCase{L"2010-13-15T08:30:00Z", 1, 110, 12, 15, 8, 30, 0},
                      DateCase{L"abcd-ef-ghTij:kl:mnZ", 1, -1900, -1, 0, 0, 0, 0}));

}  // namespace
