/*
 * Tests ContentScanner, a reader for common sheet-like XML shapes that hands everything else over
 * to expat. Each case is content following "<r>"; the oracle helpers compare expat alone with the
 * scanner followed by expat, fed in pieces of several sizes, and require the same success and the
 * same event log. The scanned count from scannedThenExpat tells how far the scanner got by itself,
 * which Reach says should be up to "</r>", short of it, or either. A stopped scanner keeps every
 * later byte for expat and can rebuild the open start tags so expat resumes at the same depth.
 */
#include "Common/xml/ContentScanner.h"

#include <gtest/gtest.h>

#include <string>

#include "Common/xml/ScanOracle.h"

namespace {

using testsupport::cutInto;
using testsupport::expatOnly;
using testsupport::scannedThenExpat;

// How far the scanner reads: to the end of "r"; not so far; or either, by
// the pieces or for a cut document.
enum Reach { kAll, kStops, kEither };

struct Case {
    const char* what;
    std::string content;  // after "<r>"
    Reach reach;
};

// Sheet-like content: the common shapes the scanner reads itself, and the
// rest, which expat must read on from the right place.
std::vector<Case> cases() {
    // The 70000-character value and the 300 levels go past what the scanner keeps, as the case
    // names say: the deep case must stop it, while the long tag may be read either way.
    const std::string big(70000, 'x');
    std::string deep;
    for (int i = 0; i < 300; ++i) deep += "<d>";
    for (int i = 0; i < 300; ++i) deep += "</d>";
    // kAll cases must be scanned through to "</r>"; kStops cases must stop before it, either
    // because the shape is left to expat (comments, CDATA, CR, namespaces, declared entities) or
    // because it is malformed and expat must report it; kEither covers cut documents.
    return {
        {"cells", "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>12</v></c><c r=\"B1\" s=\"1\"><v>1.5</v></c></row></r>", kAll},
        {"predefined entities", "<c><v>a&amp;b&lt;c&gt;d&quot;e&apos;f</v></c></r>", kAll},
        {"character references", "<v>&#65;&#x41;&#x1F600;&#0065;&#xD;&#9;&#10;&#xe9;&#x7FF;&#xFFFD;</v></r>", kAll},
        {"attributes in any order and quoting", "<c t='s' r=\"B2\"  s = '3' ><v>1</v></c></r>", kAll},
        {"quotes and markup characters in values", "<c a='say \"hi\"' b=\"it's\" c=\"a>b\" d=\"&lt;&amp;&#34;\"/></r>", kAll},
        {"white space in values", "<c a=\"x\ty\nz\" b=\"&#9;&#10;&#13;\"/></r>", kAll},
        {"white space in tags", "<row\n\tr=\"1\"\n><c\r\nr=\"A1\"/></row \n></r>", kAll},
        {"self-closing and empty", "<c r=\"A1\"/><c r=\"B1\" /><c r=\"C1\"></c><c><v/></c><c><v></v></c></r>", kAll},
        {"inline string with runs",
         "<c t=\"inlineStr\"><is><r><rPr><b/><sz val=\"11\"/></rPr><t xml:space=\"preserve\"> x </t></r>"
         "<r><t>y&amp;z</t></r></is></c></r>", kAll},
        {"prefixed names", "<x:row x:r=\"1\" x14ac:dyDescent=\"0.25\"><x:c r=\"A1\"/></x:row><a:b:c/><:x/></r>", kAll},
        {"text between tags", "\n  <row>\n    <c>  </c>\n  </row>\n  plain > text ] ]] ]>\t</r>", kAll},
        {"UTF-8 text", "<t>caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 \xEF\xBF\xBD \xC2\x80\x7F</t></r>", kAll},
        {"UTF-8 in values", "<c a=\"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\"/></r>", kAll},
        {"deep but bounded", "<a><b><c><d><e><f><g><h>x</h></g></f></e></d></c></b></a></r>", kAll},
        {"comment", "<row><c><v>1</v><!-- note --></c></row></r>", kStops},
        {"CDATA", "<c><v><![CDATA[1<2]]></v></c></r>", kStops},
        {"processing instruction", "<row><?pi data?><c/></row></r>", kStops},
        {"CR in text", "<v>a\rb\r\nc</v></r>", kStops},
        {"CR in a value", "<c a=\"x\r\ny\"/></r>", kStops},
        {"declared entity", "<v>&nbsp;</v></r>", kStops},
        {"namespace declaration", "<row xmlns:x=\"u\"><x:c/></row></r>", kStops},
        {"default namespace", "<row xmlns=\"u\"><c/></row></r>", kStops},
        {"compatibility wrapper", "<mc:AlternateContent xmlns:mc=\"m\"><mc:Choice Requires=\"x\"/></mc:AlternateContent></r>", kStops},
        {"name outside ASCII", "<row><\xC3\xA9/></row></r>", kStops},
        {"tag longer than the scanner keeps", "<c a=\"" + big + "\"/></r>", kEither},
        {"deeper than the scanner keeps", deep + "</r>", kStops},
        // Malformations: expat must see them and fail.
        {"]]> in text", "<v>a]]>b</v></r>", kStops},
        {"no space between attributes", "<c r=\"A1\"s=\"2\"/></r>", kStops},
        {"repeated attribute", "<c r=\"A1\" r=\"A2\"/></r>", kStops},
        {"unquoted value", "<c r=A1/></r>", kStops},
        {"markup in a value", "<c r=\"<\"/></r>", kStops},
        {"space before the name", "< c/></r>", kStops},
        {"mismatched end tag", "<row><c></row></c></r>", kStops},
        {"end tag of the parent too early", "<row></r>", kAll},
        {"stray end tag", "</x></r>", kStops},
        {"bad references",
         "<v>&#0;</v><v>&#xD800;</v><v>&#xFFFE;</v><v>&#X41;</v><v>&#;</v><v>&#x;</v><v>&#1114112;</v></r>", kStops},
        {"unterminated reference", "<v>&amp</v></r>", kStops},
        {"reference with a space", "<v>& amp;</v></r>", kStops},
        {"control character", "<v>a\x01" "b</v></r>", kStops},
        {"NUL", std::string("<v>a\0b</v></r>", 13), kStops},
        {"invalid UTF-8", "<v>\xC3(</v></r>", kStops},
        {"overlong UTF-8", "<v>\xC0\xAF</v></r>", kStops},
        {"surrogate in UTF-8", "<v>\xED\xA0\x80</v></r>", kStops},
        {"U+FFFF", "<v>\xEF\xBF\xBF</v></r>", kStops},
        {"beyond U+10FFFF", "<v>\xF4\x90\x80\x80</v></r>", kStops},
        {"truncated in a tag", "<row r=\"1\"><c r=\"A", kEither},
        {"truncated in text", "<row r=\"1\"><c r=\"A1\"><v>12", kEither},
        {"truncated in a reference", "<v>&am", kEither},
        {"truncated in a character", "<v>\xE2\x82", kEither},
        {"no end", "<row r=\"1\"/>", kEither},
    };
}

// Whatever the pieces the content comes in, the scanner and expat after it
// report what expat alone does, and the scanner reads the common shapes
// to their end itself.
TEST(ContentScannerTest, ReportsWhatExpatReports) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.what);
        // The reference is expat alone on the content cut with 0; each piece size below, from 1
        // byte to 4096, must give the same success and log.
        const testsupport::ScanResult expected = expatOnly(cutInto(c.content, 0));
        for (std::size_t every : {std::size_t(0), std::size_t(1), std::size_t(2), std::size_t(3), std::size_t(7), std::size_t(4096)}) {
            SCOPED_TRACE("pieces of " + std::to_string(every));
            const testsupport::ScanResult got = scannedThenExpat(cutInto(c.content, every));
            EXPECT_EQ(expected.ok, got.ok);
            EXPECT_EQ(expected.log, got.log);
            if (c.reach == kAll) {
                // 4 is the length of "</r>": "<row></r>" is 9 bytes, so kAll means 5 scanned, the
                // mismatch lying in the part left to expat.
                EXPECT_EQ(c.content.size() - 4, got.scanned);  // all but "</r>"
            } else if (c.reach == kStops) {
                EXPECT_LT(got.scanned, c.content.size() - 4);
            }
        }
    }
}

// Every cut of a fragment mixing every shape the scanner reads.
TEST(ContentScannerTest, AnyCutGivesTheSameEvents) {
    // The fragment mixes both kinds of quotes, entity and character references, a two-byte UTF-8
    // character and a "]]" that is not "]]>", so the cuts fall inside each of them.
    const std::string content =
        "<row r=\"7\" spans=\"1:3\"><c r=\"A7\" s='2' t=\"inlineStr\"><is><t xml:space=\"preserve\">a&amp;&#x1F600;"
        "\xC3\xA9]]</t></is></c><c r=\"B7\"/><c r=\"C7\" t=\"str\"><f>SUM(A1:A2)</f><v>&lt;3</v></c></row></r>";
    const testsupport::ScanResult expected = expatOnly(cutInto(content, 0));
    ASSERT_TRUE(expected.ok);
    for (std::size_t at = 1; at < content.size(); ++at) {
        SCOPED_TRACE(at);
        // Two pieces split at every position from 1 to size-1; the scanner must still reach the
        // end, so a tag, reference or character split across pieces has to be read whole.
        const testsupport::ScanResult got = scannedThenExpat({content.substr(0, at), content.substr(at)});
        EXPECT_TRUE(got.ok);
        EXPECT_EQ(expected.log, got.log);
        EXPECT_EQ(content.size() - 4, got.scanned);
    }
}

// A stop is final: later pieces are kept for expat, none read.
TEST(ContentScannerTest, KeepsTheRestOnceStopped) {
    testsupport::EventLog events;
    expatc::ContentScanner scanner(events);
    // 13 bytes the scanner reads and accepts.
    EXPECT_TRUE(scanner.feed("<a><b x=\"1\">t", 13));
    // A comment stops the scanner: false is returned and the whole piece, not just the comment, is
    // kept.
    EXPECT_FALSE(scanner.feed("<!--c--><b/>", 12));
    // Once stopped, each further piece returns false and is appended to the rest unread.
    EXPECT_FALSE(scanner.feed("</b>", 4));
    EXPECT_EQ("<!--c--><b/></b>", scanner.rest());
    // reopen gives the open elements' start tags without attributes, depth 2 here, for expat to
    // take up before rest() is handed to it.
    EXPECT_EQ("<a><b>", scanner.reopen());
    EXPECT_EQ(2u, scanner.depth());
    events.finish(true);
    // The log holds only what the scanner read before stopping, the text t included; nothing from
    // the kept rest appears.
    EXPECT_EQ("<a>\n<b x=1:1>\nT1:t\n", events.log);
}

}  // namespace
