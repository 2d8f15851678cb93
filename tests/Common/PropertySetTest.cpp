/*
 * Tests for ReadPropertySetStream and ReadOleDocumentProperties, which fill a DocumentProperties
 * from summary property-set streams. Each case builds a stream with PropertySetBuilder inside a
 * lambda. The stream is read, and describe flattens the result into one string so that a table can
 * give the expected text. Every prefix of every stream is also read, to show that cut input never
 * yields more than the whole. Other tests cover streams that must be refused and reading both
 * summary streams from a compound file.
 */
#include <gtest/gtest.h>

#include <ctime>
#include <functional>
#include <memory>
#include <string>

#include "Common/CompoundStorage.h"
#include "Common/PropertySet.h"
#include "support/CfbBuilder.h"
#include "support/PropertySetBuilder.h"
#include "support/TempDir.h"

namespace {

using common::DocumentProperties;
using testsupport::PropertySetBuilder;
typedef PropertySetBuilder B;
typedef PropertySetBuilder::Bytes Bytes;

// 2021-03-04 05:06:07 UTC as a FILETIME.
const std::uint64_t kMarch2021 = (1614834367ull + 11644473600ull) * 10000000ull;

// Formats a broken-down time as "YYYY-MM-DD HH:MM:SS". The 64-character buffer holds that with
// room to spare.
std::wstring dateText(const std::tm& t) {
    wchar_t b[64];
    std::wcsftime(b, 64, L"%Y-%m-%d %H:%M:%S", &t);
    return b;
}

// Every property set, in a fixed order, so that a table can say what is expected.
std::wstring describe(const DocumentProperties& p) {
    // Only properties that are set are appended, each as name=value; so an empty
    // DocumentProperties gives an empty string, which the case tables rely on.
    std::wstring out;
    auto text = [&out](const wchar_t* name, const std::optional<std::wstring>& v) {
        if (v) out += std::wstring(name) + L"=" + *v + L";";
    };
    auto count = [&out](const wchar_t* name, const std::optional<std::int64_t>& v) {
        if (v) out += std::wstring(name) + L"=" + std::to_wstring(*v) + L";";
    };
    text(L"title", p.title);
    text(L"subject", p.subject);
    text(L"author", p.author);
    text(L"last", p.lastAuthor);
    text(L"keywords", p.keywords);
    text(L"company", p.company);
    text(L"revision", p.revision);
    text(L"app", p.application);
    if (p.created) out += L"created=" + dateText(*p.created) + L";";
    if (p.modified) out += L"modified=" + dateText(*p.modified) + L";";
    count(L"pages", p.pages);
    count(L"words", p.words);
    count(L"chars", p.characters);
    return out;
}

// bytes is a function so that each case builds its stream only when the loop runs it.
struct Case {
    const char* what;
    std::function<Bytes()> bytes;
    std::wstring expected;
};

TEST(PropertySetTest, ReadsSummariesWithTheirOwnCodePage) {
    const Case cases[] = {
        {"every summary property, code page 1252",
         [] {
             // The expected text shows how ids map to fields: 2 title, 3 subject, 4 author, 5
             // keywords, 8 last author, 9 revision, 12 created, 13 modified, 14 pages, 15 words,
             // 16 characters and 18 application. Id 1 sets the code page, here 1252, which turns
             // byte 0xE9 into é. Modified is one day later: 86400 seconds times 10^7
             // hundred-nanosecond units.
             return B().section(B::summaryId(), {{1, B::i2(1252)},
                                                 {2, B::lpstr(std::string("Caf\xE9\0", 5))},
                                                 {3, B::lpstr(std::string("Sub\0", 4))},
                                                 {4, B::lpstr(std::string("Ann\0", 4))},
                                                 {5, B::lpstr(std::string("k1 k2\0", 6))},
                                                 {8, B::lpstr(std::string("Bob\0", 4))},
                                                 {9, B::lpstr(std::string("7\0", 2))},
                                                 {12, B::filetime(kMarch2021)},
                                                 {13, B::filetime(kMarch2021 + 86400ull * 10000000ull)},
                                                 {14, B::i4(3)},
                                                 {15, B::i4(120)},
                                                 {16, B::i4(700)},
                                                 {18, B::lpstr(std::string("Microsoft Excel\0", 16))}})
                 .build();
         },
         L"title=Caf\u00E9;subject=Sub;author=Ann;last=Bob;keywords=k1 k2;revision=7;app=Microsoft Excel;"
         L"created=2021-03-04 05:06:07;modified=2021-03-05 05:06:07;pages=3;words=120;chars=700;"},
        {"code page 1251",
         [] { return B().section(B::summaryId(), {{1, B::i2(1251)}, {2, B::lpstr(std::string("\xCF\xF0\xE8\0", 4))}}).build(); },
         L"title=\u041F\u0440\u0438;"},
        {"code page listed after the strings",
         [] { return B().section(B::summaryId(), {{4, B::lpstr(std::string("\xC0\0", 2))}, {1, B::i2(1251)}}).build(); },
         L"author=\u0410;"},
        {"code page 1200: 8-bit strings are UTF-16",
         [] { return B().section(B::summaryId(), {{1, B::i2(1200)}, {2, B::lpstr(std::string("H\0i\0\0\0", 6))}}).build(); },
         L"title=Hi;"},
        {"code page 65001 (stored as -535)",
         [] { return B().section(B::summaryId(), {{1, B::i2(65001)}, {2, B::lpstr(std::string("\xE2\x82\xAC\0", 4))}}).build(); },
         L"title=\u20AC;"},
        {"no code page: 1252",
         [] { return B().section(B::summaryId(), {{2, B::lpstr(std::string("\x80\0", 2))}}).build(); },
         L"title=\u20AC;"},
        {"wide strings with a surrogate pair",
         [] { return B().section(B::summaryId(), {{1, B::i2(1252)}, {2, B::lpwstr(u"x\U0001F600")}}).build(); },
         L"title=x\U0001F600;"},
        {"the company of the document summary",
         [] {
             // In the document summary section, id 15 is the company. Its id 2 value "Cat" must
             // not be taken as a title, so ids are read per section kind.
             return B().section(B::summaryId(), {{1, B::i2(1252)}, {4, B::lpstr(std::string("Ann\0", 4))}})
                 .section(B::docSummaryId(), {{1, B::i2(1252)}, {15, B::lpstr(std::string("ACME\0", 5))}, {2, B::lpstr(std::string("Cat\0", 4))}})
                 .build();
         },
         L"author=Ann;company=ACME;"},
        {"a section of another kind is passed over",
         [] {
             // A 16-byte section id starting 1, 2, 3 with the rest zero is neither summary kind,
             // so its id 2 is ignored and nothing is found.
             static const unsigned char other[16] = {1, 2, 3};
             return B().section(other, {{2, B::lpstr(std::string("no\0", 3))}}).build();
         },
         L""},
        {"a string whose size runs past the section is left out; the rest stays",
         [] {
             // The title declares 0x7FFFFFF0 bytes. Only that value is dropped; the author before
             // it still reads.
             return B().section(B::summaryId(), {{1, B::i2(1252)}, {4, B::lpstr(std::string("Ann\0", 4))},
                                                 {2, B::lpstr(std::string("Tit\0", 4), 0x7FFFFFF0u)}})
                 .build();
         },
         L"author=Ann;"},
        {"a wide string claiming too many units",
         [] {
             Bytes v = B::lpwstr(u"ab");
             // Bytes 4 to 7 of the value, the wide string's unit count, become 0x7FFFFFFF
             // little-endian, far past the data.
             v[4] = 0xFF, v[5] = 0xFF, v[6] = 0xFF, v[7] = 0x7F;
             return B().section(B::summaryId(), {{2, v}}).build();
         },
         L""},
        {"a huge declared property count: only the entries there are read",
         [] {
             B::Section s{B::summaryId(), {{1, B::i2(1252)}, {2, B::lpstr(std::string("T\0", 2))}}};
             // The count claims almost 2^32 entries, but only the two written ones may be read.
             s.declaredCount = 0xFFFFFFFFu - 1;
             return B().section(s).build();
         },
         L"title=T;"},
        {"a huge declared section count and section size",
         [] {
             B::Section s{B::summaryId(), {{2, B::lpstr(std::string("T\0", 2))}}};
             s.declaredSize = 0xFFFFFFF0u;
             // The section size and section count are both far beyond the stream; the one real
             // section must still read.
             return B().section(s).declaredSections(0x10000000u).build();
         },
         L"title=T;"},
        {"a section size smaller than the values it lists",
         [] {
             B::Section s{B::summaryId(), {{2, B::lpstr(std::string("Title\0", 6))}}};
             // A section size of 20 bytes leaves the title value outside the section, so it is not
             // read.
             s.declaredSize = 20;
             return B().section(s).build();
         },
         L""},
        {"offsets outside the section and inside the entry list",
         [] {
             // The three offsets point past the section, into the entry list, and into the section
             // header. All three are skipped, and id 8 after them still reads.
             B::Property far{2, {}, 0x7FFFFFFFu};
             B::Property inList{4, {}, 8};
             B::Property tooLow{5, {}, 2};
             return B().section(B::summaryId(), {far, inList, tooLow, {8, B::lpstr(std::string("Bob\0", 4))}}).build();
         },
         L"last=Bob;"},
        {"the first of two equal ids counts",
         [] {
             // When one id appears twice, the first entry wins.
             return B().section(B::summaryId(), {{2, B::lpstr(std::string("one\0", 4))}, {2, B::lpstr(std::string("two\0", 4))}})
                 .build();
         },
         L"title=one;"},
        {"types the summaries do not use, no time, and a negative count",
         [] {
             // Values of a type the summaries do not use are skipped. So are FILETIMEs of 0 and
             // all ones, and the count 0xFFFFFFFF, which is negative as a signed 32-bit value.
             // Only words=5 is kept.
             Bytes vector = {0x1E, 0x10, 0, 0, 1, 0, 0, 0};  // a vector of strings
             return B().section(B::summaryId(), {{2, vector}, {12, B::filetime(0)}, {13, B::filetime(~0ull)}, {14, B::i4(0xFFFFFFFFu)}, {15, B::i4(5)}})
                 .build();
         },
         L"words=5;"},
        {"a string without its NUL, and one with text after the NUL",
         [] {
             // A string with no NUL keeps all its bytes; one with an embedded NUL ends there.
             return B().section(B::summaryId(), {{2, B::lpstr("abc")}, {3, B::lpstr(std::string("ab\0cd", 5))}}).build();
         },
         L"title=abc;subject=ab;"},
        {"a truncated stream keeps what came before the cut",
         [] {
             Bytes b = B().section(B::summaryId(), {{4, B::lpstr(std::string("Ann\0", 4))}, {2, B::lpstr(std::string("Long title\0", 11))}}).build();
             // Dropping the last 8 bytes cuts into the title's value, so only the author before it
             // survives.
             b.resize(b.size() - 8);
             return b;
         },
         L"author=Ann;"},
    };
    for (const Case& c : cases) {
        DocumentProperties p;
        const Bytes bytes = c.bytes();
        EXPECT_TRUE(common::ReadPropertySetStream(bytes.data(), bytes.size(), p)) << c.what;
        EXPECT_EQ(c.expected, describe(p)) << c.what;
        // Every shorter prefix reads without fault, and finds no more than the whole.
        for (std::size_t n = 0; n < bytes.size(); ++n) {
            DocumentProperties q;
            common::ReadPropertySetStream(bytes.data(), n, q);
            EXPECT_LE(describe(q).size(), describe(p).size() + 0u) << c.what << " cut at " << n;
        }
    }
}

TEST(PropertySetTest, RefusesWhatIsNoPropertySet) {
    DocumentProperties p;
    const Bytes good = B().section(B::summaryId(), {{2, B::lpstr(std::string("T\0", 2))}}).build();
    Bytes wrongOrder = good;
    // The byte-order mark is swapped, so the stream must be refused.
    wrongOrder[0] = 0xFF, wrongOrder[1] = 0xFE;
    EXPECT_FALSE(common::ReadPropertySetStream(wrongOrder.data(), wrongOrder.size(), p));
    // 27 bytes is one byte short of the 28-byte property-set header.
    EXPECT_FALSE(common::ReadPropertySetStream(good.data(), 27, p));
    EXPECT_FALSE(common::ReadPropertySetStream(nullptr, 100, p));
    // None of the refused reads may leave a value behind in p.
    EXPECT_TRUE(p.empty());
}

// The storage has an embedded storage listed first, with its own summary stream, then the
// top-level summary and document summary streams. Only the top-level ones may be read, as the
// result holds neither "Embedded" nor author E.
TEST(PropertySetTest, ReadsBothStreamsOfACompoundFile) {
    testsupport::TempDir dir;
    testsupport::CfbBuilder cfb;
    // An embedded object listed first has summaries of its own.
    const int embedded = cfb.addStorage(L"MBD0001");
    cfb.addStream(L"\005SummaryInformation", B().section(B::summaryId(), {{2, B::lpstr(std::string("Embedded\0", 9))}, {4, B::lpstr(std::string("E\0", 2))}}).build(), embedded);
    cfb.addStream(L"\005SummaryInformation",
                  B().section(B::summaryId(), {{1, B::i2(1251)}, {2, B::lpstr(std::string("\xC4\xE0\0", 3))},
                                               {12, B::filetime(kMarch2021)}})
                      .build());
    cfb.addStream(L"\005DocumentSummaryInformation",
                  B().section(B::docSummaryId(), {{1, B::i2(1252)}, {15, B::lpstr(std::string("ACME\0", 5))}}).build());
    CCompoundStorage storage;
    ASSERT_TRUE(storage.OpenStorage(dir.write("props.doc", cfb.build()).c_str()));
    const DocumentProperties p = common::ReadOleDocumentProperties(storage);
    EXPECT_EQ(L"title=\u0414\u0430;company=ACME;created=2021-03-04 05:06:07;", describe(p));

    testsupport::CfbBuilder none;
    none.addStream(L"Workbook", Bytes(100, 0));
    // 40 bytes of 0x41 are no property set. The read must give empty properties; its printed
    // output is captured and thrown away.
    none.addStream(L"\005SummaryInformation", Bytes(40, 0x41));
    CCompoundStorage bare;
    ASSERT_TRUE(bare.OpenStorage(dir.write("bare.doc", none.build()).c_str()));
    ::testing::internal::CaptureStdout();
    EXPECT_TRUE(common::ReadOleDocumentProperties(bare).empty());
    ::testing::internal::GetCapturedStdout();
}

}  // namespace
