/*
 * Tests the Word 97–2003 reader by building small Word files in memory and checking the content
 * model that comes back. DocBuilder or CfbBuilder lays out the streams, and ReadBytes opens them
 * as compound storage. ReadBytes then runs the reader and keeps the error code that was pending
 * when it finished. Paragraph and TextOf walk the resulting flows so that each test can compare
 * plain strings and run properties. Some tests instead write older headers by hand (Word 2, 6 and
 * 95) and check that the same model comes out.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "Common/CompoundStorage.h"
#include "Common/ExceptionContainer.h"
#include "Reader/Word/97_2003/ContentBuilder.h"
#include "Reader/Word/97_2003/Document.h"
#include "support/DocBuilder.h"
#include "support/EscherBuilder.h"
#include "support/OdfChart.h"
#include "support/TextModelText.h"

namespace tc = intermediate::common;
using testsupport::DocBuilder;

namespace {

// Outcome of one read: the document, or null when the reader gave up, and the type of the error
// pending at that moment, or 0 when none was pending.
struct Read {
    std::unique_ptr<intermediate::odf::TextDocumentPackages> doc;
    int error = 0;
};

// If the bytes do not open as compound storage, the reader is never called and the result has a
// null document with error 0.
Read ReadBytes(const std::vector<unsigned char>& bytes) {
    CCompoundStorage storage;
    Read out;
    if (!storage.OpenStorage(bytes)) return out;
    // Clears the error state first, so an error left over from an earlier case is not taken as
    // this read's error.
    common::clearError();
    out.doc = reader::word97_2003::ReadDocument(&storage);
    // The error type is captured before the second clear, which leaves no pending error for the
    // next test.
    out.error = common::errorPending() ? g_my_ex.type() : 0;
    common::clearError();
    return out;
}

// Returns the unit only when it exists and is a paragraph, so a table or a missing index gives
// null rather than a bad cast.
const tc::ITextParagraph* Paragraph(const tc::ITextDocumentContent* flow, unsigned index) {
    auto* unit = flow->getUnitAt(index);
    return unit && unit->getType() == tc::ITextContentUnit::eParagraph ? static_cast<const tc::ITextParagraph*>(unit)
                                                                        : nullptr;
}

// Concatenates the text of every run in order; a null paragraph yields an empty string, so a
// missing paragraph fails the comparison instead of crashing.
std::wstring TextOf(const tc::ITextParagraph* p) {
    std::wstring out;
    for (unsigned r = 0; p && r < p->getRunCount(); ++r) out += p->getRunAt(r)->getText();
    return out;
}

}  // namespace

// Each case stores its second paragraph either as 8-bit or as 16-bit text. The first paragraph is
// always 8-bit, so the two widths meet in one document.
TEST(WordDocumentTest, PiecesOfEitherWidthGiveTheirCharacters) {
    struct Case {
        const char* what;
        std::wstring stored;
        bool compressed;
        std::wstring expected;
    } cases[] = {
        {"8-bit text is Windows-1252", L"it\x92s \x93quoted\x94 \x96 done", true, L"it\u2019s \u201Cquoted\u201D \u2013 done"},
        {"16-bit text as stored", L"caf\u00e9 \u0416\u4e2d", false, L"caf\u00e9 \u0416\u4e2d"},
        {"tabs stay, other controls go", L"a\tb\x01\x05""c", true, L"a\tbc"},
        {"non-breaking and optional hyphens", L"x\x1Ey\x1Fz", true, L"x\u2011y\u00ADz"},
    };
    // Per the expected strings, byte 0x92 in 8-bit text becomes U+2019 under Windows-1252. The tab
    // survives while 0x01 and 0x05 vanish, and 0x1E and 0x1F become a non-breaking hyphen and a
    // soft hyphen.
    for (const Case& c : cases) {
        DocBuilder b;
        // The third argument is the character that ends the paragraph; 13 is the ordinary
        // paragraph mark, and the last flag picks the 8-bit form.
        b.paragraph(L"first", {}, 13, true).paragraph(c.stored, {}, 13, c.compressed);
        Read r = ReadBytes(b.build());
        ASSERT_TRUE(r.doc) << c.what << ": error " << r.error;
        // Exactly two units: the stored characters must neither split the second paragraph nor
        // merge it into the first.
        ASSERT_EQ(r.doc->getUnitsCount(), 2u) << c.what;
        EXPECT_EQ(TextOf(Paragraph(r.doc.get(), 0)), L"first") << c.what;
        EXPECT_EQ(TextOf(Paragraph(r.doc.get(), 1)), c.expected) << c.what;
    }
}

// The main text of a document shown only as its picture: field results
// without instructions, a line per paragraph or cell, notes left out.
TEST(WordDocumentTest, MainTextReadsAsThePageShowsIt) {
    // Field results replace their instructions, the two cell paragraphs give a line each with the
    // tab read as a space, the note is dropped, and the trailing empty paragraph adds no final
    // newline.
    DocBuilder b;
    b.paragraph(L"Total: \x13 PAGE \x14" L"4\x15 pages")
        .paragraph(L"\x13 IF \x13 DATE \x14" L"x\x15 = 1 \x14shown\x15!")
        .paragraph(L"cell one", {}, 7)
        .paragraph(L"cell\ttwo", {}, 7)
        .footnote(L"a note")
        .paragraph(L"");
    // Builds a Document directly rather than going through ReadBytes, because MainText works on
    // the Document and not on the text model.
    CCompoundStorage storage;
    const std::vector<unsigned char> bytes = b.build();
    ASSERT_TRUE(storage.OpenStorage(bytes));
    common::clearError();
    reader::word97_2003::Document document(&storage);
    ASSERT_TRUE(document.ok());
    // The second argument caps the length: 1000 keeps everything, while 8 cuts "Total: 4 pages"
    // after its eighth character, "T-o-t-a-l-:-space-4".
    EXPECT_EQ(L"Total: 4 pages\nshown!\ncell one\ncell two", reader::word97_2003::MainText(document, 1000));
    EXPECT_EQ(L"Total: 4", reader::word97_2003::MainText(document, 8));
}

TEST(WordDocumentTest, APropertyBlockBeforeThePieceTableIsSkipped) {
    DocBuilder b;
    // The property block is placed ahead of the piece table; only the text after it is checked, so
    // the block's content must not affect the text.
    b.clxPropertyBlock({0x35, 0x08, 0x01}).paragraph(L"after the block");
    Read r = ReadBytes(b.build());
    ASSERT_TRUE(r.doc);
    EXPECT_EQ(TextOf(Paragraph(r.doc.get(), 0)), L"after the block");
}

TEST(WordDocumentTest, ABrokenPieceTableIsRefusedOrReadAsOneBlock) {
    // The piece table claims more than its table holds: no text without a
    // fallback, and the document says so rather than showing nothing.
    DocBuilder b;
    // A piece-table marker whose length field promises more bytes than follow. Either outcome
    // passes: a fallback that still shows the text, or refusal with eEx_StringstreamFailure.
    b.rawClx({2, 0xFF, 0xFF, 0, 0}).paragraph(L"plain text");
    Read r = ReadBytes(b.build());
    // A document returned with no text at all fails this branch, because "plain text" must then
    // appear in it.
    if (r.doc) {
        EXPECT_NE(testsupport::ModelText(*r.doc).find(L"plain text"), std::wstring::npos);
    } else {
        EXPECT_EQ(r.error, eEx_StringstreamFailure);
    }
}

TEST(WordDocumentTest, PiecesThatClaimMoreThanTheStreamHoldsAreCut) {
    // One piece claiming two billion characters of a tiny stream.
    std::vector<unsigned char> clx = {2};
    auto put32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) clx.push_back(static_cast<unsigned char>(v >> (8 * i)));
    };
    // Length 16: two 4-byte character positions (0 and 0x7FFFFFF0) plus one 8-byte piece
    // descriptor.
    put32(4 * 2 + 8);
    put32(0);
    put32(0x7FFFFFF0);
    clx.push_back(0);
    clx.push_back(0);
    // The descriptor's file offset, written as 1536*2 with bit 0x40000000 set, is the format's
    // marking of an 8-bit piece; the piece's claimed length is far past the stream's end.
    put32((1536 * 2) | 0x40000000u);
    clx.push_back(0);
    clx.push_back(0);
    DocBuilder b;
    b.rawClx(clx).paragraph(L"real words");
    Read r = ReadBytes(b.build());
    ASSERT_TRUE(r.doc);
    const std::wstring text = testsupport::ModelText(*r.doc);
    EXPECT_NE(text.find(L"real words"), std::wstring::npos);
    // The piece claims about two billion characters, yet the model holds fewer than 4096, so the
    // reader must stop the piece at the stream's end.
    EXPECT_LT(text.size(), 4096u);
}

TEST(WordDocumentTest, EncryptedDocumentsAreRefusedAsEncrypted) {
    struct Case {
        const char* what;
        std::uint16_t flags;
        std::vector<unsigned char> header;
    } cases[] = {
        {"XOR obfuscation", 0x0100 | 0x8000, {}},
        {"RC4", 0x0100, {0x01, 0x00, 0x01, 0x00}},
        {"RC4 CryptoAPI", 0x0100, {0x04, 0x00, 0x02, 0x00, 0x04, 0x00, 0x00, 0x00}},
    };
    // The encryption bits go in the file header's flags word, and the case's bytes are put at the
    // start of the table stream. Every case must come back with no document and
    // eEx_ReaderEncrypted, so "secret" is never shown.
    for (const Case& c : cases) {
        DocBuilder b;
        b.fibFlags(c.flags).tablePrefix(c.header).paragraph(L"secret");
        Read r = ReadBytes(b.build());
        EXPECT_FALSE(r.doc) << c.what;
        EXPECT_EQ(r.error, eEx_ReaderEncrypted) << c.what;
    }
}

TEST(WordDocumentTest, HyperlinkFieldsHoweverTheirInstructionIsSpaced) {
    struct Case {
        const char* what;
        std::wstring instruction;
        std::wstring target;
        bool internal;
        std::wstring tip;
    } cases[] = {
        {"external", L" HYPERLINK \"http://example.org/a\" ", L"http://example.org/a", false, L""},
        {"double spaces and a tooltip", L"HYPERLINK  \"http://example.org/b\"  \\o \"a tip\"", L"http://example.org/b",
         false, L"a tip"},
        {"internal", L" HYPERLINK \\l \"top\" ", L"top", true, L""},
        {"lower case keyword", L" hyperlink \"mailto:x@example.org\"", L"mailto:x@example.org", false, L""},
    };
    // The instruction varies in spacing, letter case, the \o tooltip switch and the \l internal
    // switch; every case must yield the same visible text and one link on the result.
    for (const Case& c : cases) {
        DocBuilder b;
        // The whole field is given as a single run between "see " and " after", so the reader has
        // to split out the result "shown" as its own run.
        b.paragraph(std::vector<DocBuilder::Run>{{L"see ", {}}, {L"\x13" + c.instruction + L"\x14shown\x15", {}},
                                                 {L" after", {}}});
        Read r = ReadBytes(b.build());
        ASSERT_TRUE(r.doc) << c.what;
        const tc::ITextParagraph* p = Paragraph(r.doc.get(), 0);
        ASSERT_TRUE(p) << c.what;
        EXPECT_EQ(TextOf(p), L"see shown after") << c.what;
        const tc::ITextHLink* link = nullptr;
        // Looks for a run whose text is exactly "shown"; if the result were merged with its
        // neighbours, no run would match and the assertion below fails.
        for (unsigned i = 0; i < p->getRunCount(); ++i)
            if (p->getRunAt(i)->getText() == L"shown") link = p->getRunAt(i)->getHLink();
        ASSERT_TRUE(link) << c.what;
        EXPECT_EQ(link->getRefString(), c.target) << c.what;
        EXPECT_EQ(link->isInternal(), c.internal) << c.what;
        EXPECT_EQ(link->getToolTip(), c.tip) << c.what;
    }
}

TEST(WordDocumentTest, FieldsShowTheirResultAndHideTheirInstruction) {
    struct Case {
        const char* what;
        std::wstring stored, shown;
    } cases[] = {
        {"unknown field keeps its result", L"p\x13 PAGE \x14""7\x15.", L"p7."},
        {"field without a result shows nothing", L"a\x13 SEQ x \x15""b", L"ab"},
        {"nested field inside a result", L"\x13 REF a \x14x\x13 PAGE \x14""2\x15y\x15", L"x2y"},
        {"nested field inside an instruction", L"\x13 IF \x13 PAGE \x14""1\x15 = 1 \x14yes\x15", L"yes"},
        {"unclosed field hides the rest", L"ok\x13 broken", L"ok"},
    };
    // Cases cover a field with no separator (nothing shown), fields nested in a result or in an
    // instruction, and a begin mark never closed, which hides everything after it.
    for (const Case& c : cases) {
        DocBuilder b;
        b.paragraph(c.stored);
        Read r = ReadBytes(b.build());
        ASSERT_TRUE(r.doc) << c.what;
        EXPECT_EQ(TextOf(Paragraph(r.doc.get(), 0)), c.shown) << c.what;
        // One unit in every case: field marks, matched or not, never split or drop the paragraph.
        EXPECT_EQ(r.doc->getUnitsCount(), 1u) << c.what;
    }
}

TEST(WordDocumentTest, TablesFromCellAndRowMarks) {
    // Property bytes every cell paragraph carries to say it is inside a table.
    const DocBuilder::Bytes inTable = {0x16, 0x24, 0x01};
    // Row end: in table, row mark, and a definition of two cells with
    // edges 0, 1440 and 2880 twips (each cell description 20 bytes).
    DocBuilder::Bytes rowEnd = {0x16, 0x24, 0x01, 0x17, 0x24, 0x01, 0x08, 0xD6, 47 + 1, 0x00, 0x02,
                                0x00, 0x00, 0xA0, 0x05, 0x40, 0x0B};
    // Adds the two 20-byte cell descriptions, all zero, after the edges.
    rowEnd.resize(rowEnd.size() + 40, 0);
    DocBuilder b;
    b.paragraph(L"before");
    // Mark 7 ends a cell; "b1 first" ends with an ordinary mark 13, so the second cell of the
    // first row holds two paragraphs.
    b.paragraph(L"a1", inTable, 7).paragraph(L"b1 first", inTable, 13).paragraph(L"b1 second", inTable, 7);
    // An empty paragraph ending with 7 and the row-end properties closes the row and takes no cell
    // of its own.
    b.paragraph(L"", rowEnd, 7);
    b.paragraph(L"a2", inTable, 7).paragraph(L"b2", inTable, 7).paragraph(L"", rowEnd, 7);
    b.paragraph(L"after");
    Read r = ReadBytes(b.build());
    ASSERT_TRUE(r.doc);
    // Three units: "before", the table, and "after", so the paragraphs around the table stay
    // outside it.
    ASSERT_EQ(r.doc->getUnitsCount(), 3u);
    EXPECT_EQ(TextOf(Paragraph(r.doc.get(), 0)), L"before");
    EXPECT_EQ(TextOf(Paragraph(r.doc.get(), 2)), L"after");
    auto* unit = r.doc->getUnitAt(1);
    ASSERT_EQ(unit->getType(), tc::ITextContentUnit::eTable);
    auto* table = static_cast<const tc::ITextTable*>(unit);
    ASSERT_EQ(table->getRowCount(), 2u);
    ASSERT_EQ(table->getRowAt(0)->getCellCount(), 2u);
    auto* cell = table->getRowAt(0)->getCellAt(1);
    ASSERT_EQ(cell->getUnitsCount(), 2u);
    EXPECT_EQ(TextOf(static_cast<const tc::ITextParagraph*>(cell->getUnitAt(0))), L"b1 first");
    EXPECT_EQ(TextOf(static_cast<const tc::ITextParagraph*>(cell->getUnitAt(1))), L"b1 second");
    // The second cell spans the edges 1440 to 2880, so its width is 2880 − 1440 = 1440 twips.
    EXPECT_EQ(cell->getCellProperties()->getWidth(), 1440);
    EXPECT_EQ(TextOf(static_cast<const tc::ITextParagraph*>(table->getRowAt(1)->getCellAt(0)->getUnitAt(0))), L"a2");
}

TEST(WordDocumentTest, FootnotesHeadersFootersAndBookmarks) {
    DocBuilder b;
    // The note's reference mark sits after "Body text", and more() continues the same paragraph
    // with " goes on".
    b.paragraph(L"Body text").footnote(L"The note").more(L" goes on").paragraph(L"More");
    b.header(L"Top of page").footer(L"Bottom of page");
    // Position 19 falls in the second paragraph: "Body text" (9), the reference character (1), "
    // goes on" (8) and the paragraph mark (1) fill positions 0 to 18.
    b.bookmark(L"second", 19);
    Read r = ReadBytes(b.build());
    ASSERT_TRUE(r.doc);
    ASSERT_EQ(r.doc->getNotesCount(), 1u);
    // The note's text begins with a space before "The note".
    EXPECT_EQ(TextOf(Paragraph(r.doc->getNoteAt(0), 0)), L" The note");
    const tc::ITextParagraph* first = Paragraph(r.doc.get(), 0);
    // The run carrying the reference holds a note index of 0 or more; the other runs hold a
    // negative one.
    int note = -1;
    for (unsigned i = 0; i < first->getRunCount(); ++i)
        if (first->getRunAt(i)->getNoteIndex() >= 0) note = first->getRunAt(i)->getNoteIndex();
    EXPECT_EQ(note, 0);
    EXPECT_EQ(TextOf(first), L"Body text goes on");
    // The text after the mark is not part of the mark's run.
    for (unsigned i = 0; i < first->getRunCount(); ++i) {
        if (first->getRunAt(i)->getNoteIndex() >= 0) {
            // The reference run must have empty text, so the reference character never shows up in
            // the body text.
            EXPECT_EQ(first->getRunAt(i)->getText(), L"");
        }
    }
    ASSERT_EQ(r.doc->getHeadersCount(), 1u);
    EXPECT_EQ(TextOf(Paragraph(r.doc->getHeaderAt(0), 0)), L"Top of page");
    ASSERT_EQ(r.doc->getFootersCount(), 1u);
    EXPECT_EQ(TextOf(Paragraph(r.doc->getFooterAt(0), 0)), L"Bottom of page");
    const tc::ITextParagraph* second = Paragraph(r.doc.get(), 1);
    ASSERT_TRUE(second);
    EXPECT_EQ(TextOf(second), L"More");
    ASSERT_EQ(second->getBookMarksCount(), 1u);
    EXPECT_EQ(second->getBookMarkAt(0), L"second");
}

TEST(WordDocumentTest, CharacterAndParagraphPropertiesReachTheModel) {
    DocBuilder b;
    // Per the expectations, the first run's bytes read as bold, the second's as size 24 with
    // colour 0xFF0000, and the third has none; the paragraph's own bytes give centred alignment
    // and 240 before.
    b.paragraph(std::vector<DocBuilder::Run>{{L"bold", {0x35, 0x08, 0x01}},
                                             {L"big red", {0x43, 0x4A, 0x30, 0x00, 0x42, 0x2A, 0x06}},
                                             {L"plain", {}}},
                {0x03, 0x24, 0x01, 0x13, 0xA4, 0xF0, 0x00});
    // Applies to the paragraph built just before, since the checks below expect this look on the
    // first paragraph's mark.
    b.markLook({0x35, 0x08, 0x01, 0x42, 0x2A, 0x02});  // the mark: bold, blue
    b.paragraph(L"bare mark");
    Read r = ReadBytes(b.build());
    ASSERT_TRUE(r.doc);
    const tc::ITextParagraph* p = Paragraph(r.doc.get(), 0);
    ASSERT_EQ(p->getRunCount(), 3u);
    EXPECT_EQ(p->getRunAt(0)->getRunProperties()->isBold(), tc::eFlagOn);
    EXPECT_EQ(p->getRunAt(1)->getRunProperties()->getFontSize(), 24);
    EXPECT_EQ(p->getRunAt(1)->getRunProperties()->getFontColor(), 0xFF0000);
    EXPECT_EQ(p->getRunAt(2)->getRunProperties()->isBold(), tc::eFlagNotSet);
    EXPECT_EQ(p->getParagraphProperties()->getAlignement(), tc::eAlignCenter);
    EXPECT_EQ(p->getParagraphProperties()->getSpacingBefore(), 240);
    // The mark's own look, which a list number wears.
    const tc::ITextCharacterProperties* mark = p->getMarkProperties();
    ASSERT_TRUE(mark);
    EXPECT_EQ(mark->isBold(), tc::eFlagOn);
    EXPECT_EQ(mark->getFontColor(), 0x0000FF);
    const tc::ITextCharacterProperties* bare = Paragraph(r.doc.get(), 1)->getMarkProperties();
    // A paragraph whose mark was given no look may have no mark properties at all; either null or
    // not-bold passes.
    EXPECT_TRUE(bare == nullptr || bare->isBold() == tc::eFlagNotSet);
}

// A page break, and a section break before a section that starts a new
// page, go on to the next page; a line break ends the line.
TEST(WordDocumentTest, PageAndSectionBreaks) {
    DocBuilder b;
    // 0x0C inside body text stays as a page break "\f"; 0x0B becomes a run flagged as a line break
    // that carries no text.
    b.paragraph(L"one\x0Ctwo\x0Bthree");
    // A section break stands where the paragraph mark would.
    b.paragraph(L"first section ends", {}, 12).section({});
    // The second and third sections carry different bytes; per the expectations, only the third
    // one starts on a new page.
    b.paragraph(L"continuous", {}, 12).section({0x09, 0x30, 0x00});
    b.paragraph(L"last").section({0x09, 0x30, 0x02});
    b.header(L"head\x0Cline");  // outside the body a page break ends the line
    Read r = ReadBytes(b.build());
    ASSERT_TRUE(r.doc);
    const tc::ITextParagraph* p = Paragraph(r.doc.get(), 0);
    EXPECT_EQ(L"one\ftwothree", TextOf(p));
    // Counts the runs flagged as line breaks; a null paragraph counts 0.
    auto breaks = [](const tc::ITextParagraph* q) {
        int n = 0;
        for (unsigned i = 0; q && i < q->getRunCount(); ++i) n += q->getRunAt(i)->lineBreak() ? 1 : 0;
        return n;
    };
    EXPECT_EQ(1, breaks(p));
    // A section break ends its paragraph and says which section follows;
    // the second section is continuous, the third starts a new page.
    struct Expected {
        const wchar_t* text;
        int sectionBreak;
    } expected[] = {{L"first section ends", 1}, {L"continuous\f", 2}, {L"last", -1}};
    for (unsigned i = 0; i < 3; ++i) {
        const tc::ITextParagraph* q = Paragraph(r.doc.get(), i + 1);
        ASSERT_TRUE(q);
        EXPECT_EQ(expected[i].text, TextOf(q)) << i;
        EXPECT_EQ(expected[i].sectionBreak, q->getSectionBreak()) << i;
        EXPECT_EQ(0, breaks(q)) << i;
    }
    // An ordinary paragraph mark breaks no section.
    EXPECT_EQ(-1, p->getSectionBreak());
    ASSERT_EQ(1u, r.doc->getHeadersCount());
    const tc::ITextParagraph* head = Paragraph(r.doc->getHeaderAt(0), 0);
    // In the header the 0x0C produces no "\f": the text reads "headline" and the break becomes one
    // line-break run.
    EXPECT_EQ(L"headline", TextOf(head));
    EXPECT_EQ(1, breaks(head));
}

namespace {

// The document properties: facing pages in bit 0 of the first byte, the
// default tab width at byte 10.
DocBuilder::Bytes Dop(bool facing, int tab) {
    // 84 bytes, all zero apart from the two fields set; the tab width is little-endian, so 720
    // gives 0xD0 at byte 10 and 0x02 at byte 11.
    DocBuilder::Bytes dop(84, 0);
    dop[0] = facing ? 1 : 0;
    dop[10] = static_cast<unsigned char>(tab & 0xFF);
    dop[11] = static_cast<unsigned char>(tab >> 8);
    return dop;
}

}  // namespace

// The first section's odd header stands on every page; its first-page one
// only with a title page, its even-page one only with facing pages. A
// first page without a story of its own shows none.
TEST(WordDocumentTest, HeadersForTheFirstPageAndEvenPages) {
    typedef std::vector<std::pair<int, std::wstring>> Flows;
    struct Case {
        const char* what;
        bool titlePage, facing, firstFooter;
        Flows headers, footers;
    } cases[] = {
        {"neither", false, false, true, {{tc::eHeaderDefault, L"Odd"}}, {{tc::eHeaderDefault, L"Foot"}}},
        {"title page", true, false, true, {{tc::eHeaderDefault, L"Odd"}, {tc::eHeaderFirst, L"First"}},
         {{tc::eHeaderDefault, L"Foot"}, {tc::eHeaderFirst, L"First foot"}}},
        {"title page, no first footer", true, false, false, {{tc::eHeaderDefault, L"Odd"}, {tc::eHeaderFirst, L"First"}},
         {{tc::eHeaderDefault, L"Foot"}, {tc::eHeaderFirst, L""}}},
        {"facing pages", false, true, true, {{tc::eHeaderDefault, L"Odd"}, {tc::eHeaderEven, L"Even"}},
         {{tc::eHeaderDefault, L"Foot"}, {tc::eHeaderEven, L""}}},
    };
    for (const Case& c : cases) {
        DocBuilder b;
        b.paragraph(L"Body");
        // Every case builds the odd, first-page and even headers and the odd footer, so the flows
        // that show up depend only on the title-page and facing-pages settings.
        b.header(L"Odd").firstHeader(L"First").evenHeader(L"Even").footer(L"Foot");
        if (c.firstFooter) b.firstFooter(L"First foot");
        // These are the section's bytes that, per the case names, turn the title page on or off.
        b.section(c.titlePage ? DocBuilder::Bytes{0x0A, 0x30, 0x01} : DocBuilder::Bytes{0x0A, 0x30, 0x00});
        b.dop(Dop(c.facing, 720));
        Read r = ReadBytes(b.build());
        ASSERT_TRUE(r.doc) << c.what;
        Flows headers, footers;
        for (unsigned i = 0; i < r.doc->getHeadersCount(); ++i) {
            const auto* flow = r.doc->getHeaderAt(i);
            // A flow with no units still counts as an entry, recorded with empty text, so an empty
            // first or even footer is told apart from none.
            headers.emplace_back(r.doc->getHeaderKind(i), flow->getUnitsCount() ? TextOf(Paragraph(flow, 0)) : L"");
        }
        for (unsigned i = 0; i < r.doc->getFootersCount(); ++i) {
            const auto* flow = r.doc->getFooterAt(i);
            footers.emplace_back(r.doc->getFooterKind(i), flow->getUnitsCount() ? TextOf(Paragraph(flow, 0)) : L"");
        }
        // Compared in order, with kinds: in "facing pages" there is no even footer, so an empty
        // even footer must follow the odd one.
        EXPECT_EQ(c.headers, headers) << c.what;
        EXPECT_EQ(c.footers, footers) << c.what;
    }
}

// A section brings its own headers and footers when they differ from the
// section before: its own stories, or the ones it carries on (an empty
// story), now with a title page. A section that changes nothing brings none.
TEST(WordDocumentTest, HeadersOfLaterSections) {
    DocBuilder b;
    // The paragraphs end with 12, the section-break character, and each section() closes the
    // section that paragraph ends.
    b.paragraph(L"one", {}, 12).section({});
    b.paragraph(L"two", {}, 12).section({});                  // the same headers as the first
    b.paragraph(L"three", {}, 12).section({0x0A, 0x30, 0x01});  // a title page
    b.paragraph(L"four").section({});
    b.header(L"Head").footer(L"Foot");
    // The third section: its own first header, its odd footer blank, the
    // rest carried on. The fourth: a new odd header.
    b.story(6 + 12 + 4, L"Third first").story(6 + 12 + 3, L"", true);
    // 6 + 18 + 1 is the fourth section's (index 3) odd header.
    b.story(6 + 18 + 1, L"Fourth");
    Read r = ReadBytes(b.build());
    ASSERT_TRUE(r.doc);
    typedef std::vector<std::tuple<int, int, std::wstring>> Flows;  // section, kind, text
    Flows headers, footers;
    for (unsigned i = 0; i < r.doc->getHeadersCount(); ++i) {
        const auto* flow = r.doc->getHeaderAt(i);
        headers.emplace_back(r.doc->getHeaderSection(i), r.doc->getHeaderKind(i),
                             flow->getUnitsCount() ? TextOf(Paragraph(flow, 0)) : L"");
    }
    for (unsigned i = 0; i < r.doc->getFootersCount(); ++i) {
        const auto* flow = r.doc->getFooterAt(i);
        footers.emplace_back(r.doc->getFooterSection(i), r.doc->getFooterKind(i),
                             flow->getUnitsCount() ? TextOf(Paragraph(flow, 0)) : L"");
    }
    // The second section changes nothing and brings no flows. The third brings its carried-on odd
    // header and its own first one, and the fourth a new odd header.
    const Flows expectedHeaders = {{0, tc::eHeaderDefault, L"Head"},
                                   {2, tc::eHeaderDefault, L"Head"},
                                   {2, tc::eHeaderFirst, L"Third first"},
                                   {3, tc::eHeaderDefault, L"Fourth"}};
    // The footers of the third section are blank: its odd footer is the empty story given above,
    // and its first-page one has no story of its own.
    const Flows expectedFooters = {{0, tc::eHeaderDefault, L"Foot"},
                                   {2, tc::eHeaderDefault, L""},
                                   {2, tc::eHeaderFirst, L""},
                                   {3, tc::eHeaderDefault, L""}};
    EXPECT_EQ(expectedHeaders, headers);
    EXPECT_EQ(expectedFooters, footers);
}

// Sections that each bring the same long header (their title pages come
// and go) build it again each time, but never more characters than the
// file holds, and a little.
TEST(WordDocumentTest, HeadersRepeatedBySectionsAreBounded) {
    DocBuilder b;
    // Eight sections, with the title page switched on for odd i and off for even i; every
    // paragraph but the last ends with a section break.
    for (int i = 0; i < 8; ++i)
        b.paragraph(L"part", {}, i < 7 ? 12 : 13).section(i % 2 ? DocBuilder::Bytes{0x0A, 0x30, 0x01} : DocBuilder::Bytes{});
    const std::wstring head(3000, L'h');
    b.header(head);
    Read r = ReadBytes(b.build());
    ASSERT_TRUE(r.doc);
    std::size_t built = 0, withText = 0;
    for (unsigned i = 0; i < r.doc->getHeadersCount(); ++i) {
        const auto* flow = r.doc->getHeaderAt(i);
        // Empty flows are skipped, so only headers that really carry the 3000 characters count.
        if (flow->getUnitsCount() == 0) continue;
        built += TextOf(Paragraph(flow, 0)).size();
        ++withText;
    }
    EXPECT_GE(withText, 2u);  // the first sections have it
    EXPECT_LT(withText, 8u);  // not every one
    // 3000 for the header, 8 × 5 for eight "part" paragraphs with their marks, plus 4096 and 64 of
    // slack.
    EXPECT_LE(built, 3000u + 8 * 5 + 4096 + 64);  // the file's characters, and the slack
}

// Paragraph edges in both of the format's forms; an edge of none is kept,
// so that it clears what a style gives.
TEST(WordDocumentTest, ParagraphEdges) {
    using Bytes = DocBuilder::Bytes;
    DocBuilder b;
    // Top: a red single line of one point (old form); bottom: a blue double
    // line of half a point (new form); left: none.
    const Bytes sprms = {0x24, 0x64, 8, 1, 6, 0,
                         0x50, 0xC6, 8, 0x00, 0x00, 0xFF, 0x00, 4, 3, 0, 0,
                         0x25, 0x64, 0, 0, 0, 0};
    b.paragraph(L"boxed", sprms).paragraph(L"plain");
    Read r = ReadBytes(b.build());
    ASSERT_TRUE(r.doc);
    const auto* boxed = Paragraph(r.doc.get(), 0)->getParagraphProperties();
    ASSERT_TRUE(boxed);
    std::map<int, const tc::ITextBorderProperties*> edges;
    // Keyed by position, so a duplicate side would collapse; the size check below then expects
    // exactly top, bottom and left.
    for (const auto* e : boxed->getBorders()) edges[e->getPos()] = e;
    ASSERT_EQ(3u, edges.size());
    EXPECT_EQ(tc::ITextBorderProperties::eSingle, edges[tc::ITextBorderProperties::eTop]->getType());
    EXPECT_EQ(0xFF0000u, edges[tc::ITextBorderProperties::eTop]->getColor());
    EXPECT_EQ(1u, edges[tc::ITextBorderProperties::eTop]->getWidth());
    EXPECT_EQ(tc::ITextBorderProperties::eDouble, edges[tc::ITextBorderProperties::eBottom]->getType());
    EXPECT_EQ(0x0000FFu, edges[tc::ITextBorderProperties::eBottom]->getColor());
    // The "none" left edge is kept as an explicit border of type none, rather than being left out.
    EXPECT_EQ(tc::ITextBorderProperties::eNone, edges[tc::ITextBorderProperties::eLeft]->getType());
    const auto* plain = Paragraph(r.doc.get(), 1)->getParagraphProperties();
    EXPECT_TRUE(plain == nullptr || plain->getBorders().empty());
}

// Spacing "as a web page does" is fourteen points before and none after,
// whatever values the paragraph also gives.
TEST(WordDocumentTest, AutomaticSpacing) {
    using Bytes = DocBuilder::Bytes;
    DocBuilder b;
    // Both paragraphs give 100 before and 200 after; in "web" the two automatic flags are set, and
    // in "given" only the before flag is present, set to 0.
    b.paragraph(L"web", Bytes{0x13, 0xA4, 100, 0, 0x5B, 0x24, 1, 0x14, 0xA4, 200, 0, 0x5C, 0x24, 1})
        .paragraph(L"given", Bytes{0x13, 0xA4, 100, 0, 0x5B, 0x24, 0, 0x14, 0xA4, 200, 0});
    Read r = ReadBytes(b.build());
    ASSERT_TRUE(r.doc);
    const auto* web = Paragraph(r.doc.get(), 0)->getParagraphProperties();
    const auto* given = Paragraph(r.doc.get(), 1)->getParagraphProperties();
    ASSERT_TRUE(web && given);
    // 280 twips is fourteen points at 20 twips a point, and it replaces the explicit 100.
    EXPECT_EQ(280, web->getSpacingBefore());
    EXPECT_EQ(0, web->getSpacingAfter());
    EXPECT_EQ(100, given->getSpacingBefore());
    EXPECT_EQ(200, given->getSpacingAfter());
}

// Text no style gives a face to is set in the style sheet's default face.
TEST(WordDocumentTest, StylesWithoutAFaceTakeTheStyleSheetsDefault) {
    using Bytes = DocBuilder::Bytes;
    auto sheet = [](unsigned defaultFont) {
        // The default font index is the byte written near the header's end; the other header bytes
        // stay fixed.
        Bytes b = {18, 0,                                  // the sheet's header: 18 bytes
                   1, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0,   // one style of 10-byte bases; names, counts
                   static_cast<unsigned char>(defaultFont), 0, 0, 0, 0, 0};
        // "Normal": a paragraph style on no base, two property sets, both empty.
        Bytes std = {0, 0, 0x11, 0xFF, 0x02, 0, 0, 0, 0, 0, 6, 0};
        // The name is stored as 16-bit characters, each written as its byte followed by a zero.
        for (char c : std::string("Normal")) std.push_back(static_cast<unsigned char>(c)), std.push_back(0);
        std.insert(std.end(), {0, 0, 2, 0, 0, 0, 0, 0});
        // The style record is preceded by its 16-bit length; the record is under 256 bytes, so the
        // high byte is 0.
        b.push_back(static_cast<unsigned char>(std.size())), b.push_back(0);
        b.insert(b.end(), std.begin(), std.end());
        return b;
    };
    // Font 1 is the second font added, "Calibri"; font 7 is past the two-entry table.
    for (unsigned font : {1u, 7u}) {
        DocBuilder b;
        b.font(L"Times New Roman").font(L"Calibri").styleSheet(sheet(font)).paragraph(L"text");
        Read r = ReadBytes(b.build());
        ASSERT_TRUE(r.doc);
        // The style sheet's first style is looked up by the id "0".
        const tc::ITextStyle* normal = r.doc->getStyleById(L"0");
        ASSERT_TRUE(normal != nullptr && normal->getCharacterProperties() != nullptr) << font;
        // A font index past the table names no face.
        EXPECT_EQ(font == 1 ? L"Calibri" : L"", normal->getCharacterProperties()->getFontName()) << font;
    }
}

TEST(WordDocumentTest, TheDefaultTabWidthComesFromTheDocumentProperties) {
    struct Case {
        const char* what;
        DocBuilder::Bytes dop;
        int expected;
    } cases[] = {
        {"one centimetre", Dop(false, 567), 567},
        {"half an inch", Dop(true, 720), 720},
        {"none", Dop(false, 0), 0},
        {"not a width", Dop(false, 0xFFFF), 0},
        {"properties cut short", DocBuilder::Bytes{0, 0, 0, 0}, 0},
    };
    for (const Case& c : cases) {
        DocBuilder b;
        b.paragraph(L"a\tb").dop(c.dop);
        Read r = ReadBytes(b.build());
        ASSERT_TRUE(r.doc) << c.what;
        EXPECT_EQ(c.expected, r.doc->getPageGeometry().defaultTab) << c.what;
    }
}

// A check box shows its state from the form field's data: its result, or
// its default when the result says so; without data it shows unchecked.
TEST(WordDocumentTest, FormCheckBoxesShowTheirState) {
    using Bytes = DocBuilder::Bytes;
    auto data = [](unsigned type, unsigned result, int byDefault) {
        // A 68-byte header whose first byte holds the total size and whose byte 4 holds the header
        // size, 0x44 = 68; the form field data follows it.
        Bytes b(68, 0);
        b[0] = 90;    // the size of it all
        b[4] = 0x44;  // the header's size
        // The type goes in the low two bits and the result in the bits above it; per the cases,
        // type 1 is a check box and result 25 defers to the default byte.
        const Bytes ff = {0xFF, 0xFF, 0xFF, 0xFF, static_cast<unsigned char>(type | (result << 2)), 0, 0, 0, 20, 0,
                          1, 0, 'x', 0, 0, 0,  // the name "x"
                          static_cast<unsigned char>(byDefault), 0};
        b.insert(b.end(), ff.begin(), ff.end());
        return b;
    };
    // Cutting to 80 bytes removes the end of the field data, the default byte included, so a
    // result that defers to the default must fall back to unchecked.
    Bytes cut = data(1, 25, 1);
    cut.resize(80);
    struct Case {
        const char* what;
        Bytes data;
        bool withData;
        const wchar_t* expected;
    } cases[] = {
        {"checked", data(1, 1, 0), true, L"\u2612 Yes"},
        {"unchecked", data(1, 0, 1), true, L"\u2610 Yes"},
        {"as its default, checked", data(1, 25, 1), true, L"\u2612 Yes"},
        {"as its default, unchecked", data(1, 25, 0), true, L"\u2610 Yes"},
        {"no data", Bytes(), false, L"\u2610 Yes"},
        {"data cut short", cut, true, L"\u2610 Yes"},
        {"not a check box's data", data(0, 1, 1), true, L"\u2610 Yes"},
    };
    const Bytes special = {0x55, 0x08, 0x01};
    for (const Case& c : cases) {
        DocBuilder b;
        if (!c.data.empty()) b.dataStream(c.data);
        // With data, the begin mark carries extra properties ending in four zero bytes after 0x03,
        // 0x6A; without data it carries only the special-character bytes that the end mark also
        // uses.
        const Bytes begin = c.withData ? Bytes{0x55, 0x08, 0x01, 0x06, 0x08, 0x01, 0x03, 0x6A, 0, 0, 0, 0} : special;
        // The instruction " FORMCHECKBOX " is hidden, and the box glyph stands in the field's
        // place: U+2612 when checked, U+2610 when not.
        b.paragraph({{L"\x13", begin}, {L" FORMCHECKBOX ", {}}, {L"\x15", special}, {L" Yes", {}}});
        Read r = ReadBytes(b.build());
        ASSERT_TRUE(r.doc) << c.what;
        EXPECT_EQ(c.expected, TextOf(Paragraph(r.doc.get(), 0))) << c.what;
    }
}

TEST(WordDocumentTest, Word95TextInTheCodePageItsFontsName) {
    struct Case {
        const char* what;
        std::uint8_t charset;
        bool mac;
        std::string text;
        std::wstring expected;
    } cases[] = {
        {"Cyrillic fonts", 204, false, "\xCF\xF0\xE8\xE2\xE5\xF2\r", L"\u041f\u0440\u0438\u0432\u0435\u0442"},
        {"Western fonts", 0, false, "\xCF\xF0\xE8\xE2\xE5\xF2\r", L"\u00cf\u00f0\u00e8\u00e2\u00e5\u00f2"},
        // Word for the Macintosh wrote Mac Roman.
        {"Western fonts on a Mac", 0, true, "d\xD5un \x8Et\x8E \x88\r", L"d\u2019un \u00e9t\u00e9 \u00e0"},
        {"Cyrillic fonts on a Mac", 204, true, "\xCF\xF0\xE8\xE2\xE5\xF2\r", L"\u041f\u0440\u0438\u0432\u0435\u0442"},
    };
    for (const Case& c : cases) {
        // A bare WordDocument stream with no table stream, its fields written little-endian at
        // fixed offsets.
        std::vector<unsigned char> word(0x400, 0);
        auto put16 = [&](std::size_t at, unsigned v) { word[at] = v & 0xFF; word[at + 1] = (v >> 8) & 0xFF; };
        auto put32 = [&](std::size_t at, unsigned v) { put16(at, v & 0xFFFF); put16(at + 2, v >> 16); };
        put16(0, 0xA5DC);
        put16(2, 101);       // Word 6
        put16(6, 0x0409);    // a Western language, as such files often say
        // Byte 0x12 set to 1 marks the file as written on a Macintosh, which switches 8-bit text
        // to Mac Roman unless the font's character set says otherwise.
        word[0x12] = c.mac ? 1 : 0;
        put32(0x18, 0x200);  // the text
        const std::string& text = c.text;
        // The text length goes at 0x34 and counts the final "\r", which ends the single paragraph
        // and is not part of the expected text.
        put32(0x34, static_cast<unsigned>(text.size()));
        std::copy(text.begin(), text.end(), word.begin() + 0x200);
        // One font: size, flags, weight, character set, then its name.
        const std::vector<unsigned char> ffn = {10, 0x16, 0x90, 0x01, c.charset, 0, 'A', 'r', 'i', 'a', 'l'};
        // The font table opens with its 16-bit total size: the 2 size bytes plus the 11-byte
        // entry, 13.
        put16(0x300, static_cast<unsigned>(2 + ffn.size()));
        std::copy(ffn.begin(), ffn.end(), word.begin() + 0x302);
        // The fifteenth 8-byte (offset, size) pair after 0x58 points at the font table.
        put32(0x58 + 15 * 8, 0x300);
        put32(0x58 + 15 * 8 + 4, static_cast<unsigned>(2 + ffn.size()));
        testsupport::CfbBuilder cfb;
        cfb.addStream(L"WordDocument", word);
        Read r = ReadBytes(cfb.build());
        ASSERT_TRUE(r.doc) << c.what;
        EXPECT_EQ(TextOf(Paragraph(r.doc.get(), 0)), c.expected) << c.what;
    }
}

// A file saved fast keeps its text in pieces. Word 95's are 8-bit; some
// writers mark their files as Word 95 yet store 16-bit pieces, which read
// as 8-bit would be every other character a zero.
TEST(WordDocumentTest, Word95PiecesOfEitherWidth) {
    struct Case {
        const char* what;
        std::string bytes;  // the text as stored
        unsigned characters;
        const wchar_t* expected;
    } cases[] = {
        {"8-bit", "Plain text, two pieces\r", 23, L"Plain text, two pieces"},
        {"16-bit", std::string("W\0i\0d\0e\0 \0t\0e\0x\0t\0,\0 \0t\0w\0o\0 \0p\0i\0e\0c\0e\0s\0\r\0", 44), 22,
         L"Wide text, two pieces"},
    };
    for (const Case& c : cases) {
        std::vector<unsigned char> word(0x400, 0);
        auto put16 = [&](std::size_t at, unsigned v) { word[at] = v & 0xFF; word[at + 1] = (v >> 8) & 0xFF; };
        auto put32 = [&](std::size_t at, unsigned v) { put16(at, v & 0xFFFF); put16(at + 2, v >> 16); };
        put16(0, 0xA5DC);
        put16(2, 104);  // Word 95
        put16(6, 0x0409);
        // Without this flag the text would be read as one run of bytes from 0x200; with it the
        // piece table below decides the layout.
        put16(10, 0x0004);  // saved fast: the text is in pieces
        put32(0x18, 0x200);
        put32(0x34, c.characters);
        std::copy(c.bytes.begin(), c.bytes.end(), word.begin() + 0x200);
        // Two pieces in the stream's order, the second from the text's middle.
        const unsigned width = c.bytes.size() / c.characters, half = c.characters / 2;
        const std::size_t clx = 0x300;
        word[clx] = 2;
        // Length 28: three character positions (0, half, end) plus two 8-byte piece descriptors.
        put32(clx + 1, 3 * 4 + 2 * 8);
        put32(clx + 5, 0), put32(clx + 9, half), put32(clx + 13, c.characters);
        // Each descriptor's 32-bit file offset follows its first two bytes; the second piece
        // starts 11 characters in, at byte 0x200 + 11 × width.
        put32(clx + 17 + 2, 0x200), put32(clx + 25 + 2, 0x200 + half * width);
        // The piece table's position and size, 1 type byte + 4 length bytes + 28, are stored at
        // 0x160 and 0x164.
        put32(0x160, clx), put32(0x164, 1 + 4 + 3 * 4 + 2 * 8);
        testsupport::CfbBuilder cfb;
        cfb.addStream(L"WordDocument", word);
        Read r = ReadBytes(cfb.build());
        ASSERT_TRUE(r.doc) << c.what;
        // The 16-bit case gives whole letters, not letters split by zeros, so the reader must work
        // out the piece width from the stored bytes.
        EXPECT_EQ(c.expected, TextOf(Paragraph(r.doc.get(), 0))) << c.what;
    }
}

TEST(WordDocumentTest, Word2FilesAreABareStream) {
    std::vector<unsigned char> bytes(0x200, 0);
    auto put16 = [&](std::size_t at, unsigned v) { bytes[at] = v & 0xFF; bytes[at + 1] = (v >> 8) & 0xFF; };
    put16(0, 0xA5DB);
    put16(2, 45);
    put16(6, 0x0409);
    // In this layout both the text offset and the text length are 16-bit fields.
    put16(0x18, 0x180);
    const std::string text = "Word 2 text\rSecond\r";
    put16(0x34, static_cast<unsigned>(text.size()));
    std::copy(text.begin(), text.end(), bytes.begin() + 0x180);
    common::clearError();
    auto doc = reader::word97_2003::ReadBareDocument(bytes);
    ASSERT_TRUE(doc);
    ASSERT_EQ(doc->getUnitsCount(), 2u);
    // "\r" ends each of the two paragraphs; the second reads "Second".
    EXPECT_EQ(TextOf(Paragraph(doc.get(), 1)), L"Second");
    // Anything else is not a Word file at all.
    bytes[1] = 0;
    EXPECT_FALSE(reader::word97_2003::ReadBareDocument(bytes));
    // A refused bare stream leaves eEx_WordReaderException pending, so it is cleared before the
    // test ends.
    EXPECT_EQ(g_my_ex.type(), eEx_WordReaderException);
    common::clearError();
}

TEST(WordDocumentTest, ANestedTableSitsInItsCell) {
    const DocBuilder::Bytes inTable = {0x16, 0x24, 0x01};
    const DocBuilder::Bytes rowEnd = {0x16, 0x24, 0x01, 0x17, 0x24, 0x01};
    // Depth two: cells and rows end at paragraph marks with the inner flags.
    const DocBuilder::Bytes innerCell = {0x16, 0x24, 0x01, 0x49, 0x66, 0x02, 0x00, 0x00, 0x00, 0x4B, 0x24, 0x01};
    const DocBuilder::Bytes innerRowEnd = {0x16, 0x24, 0x01, 0x49, 0x66, 0x02, 0x00, 0x00, 0x00,
                                           0x4B, 0x24, 0x01, 0x4C, 0x24, 0x01};
    DocBuilder b;
    b.paragraph(L"outer a", inTable, 7);
    // Inner paragraphs end with the ordinary mark 13; only their properties say they end an inner
    // cell or row.
    b.paragraph(L"inner 1", innerCell, 13).paragraph(L"inner 2", innerCell, 13).paragraph(L"", innerRowEnd, 13);
    b.paragraph(L"after inner", inTable, 7);
    b.paragraph(L"", rowEnd, 7);
    Read r = ReadBytes(b.build());
    ASSERT_TRUE(r.doc);
    // The inner table must not become a top-level unit: the body holds just the outer table.
    ASSERT_EQ(r.doc->getUnitsCount(), 1u);
    auto* outer = static_cast<const tc::ITextTable*>(r.doc->getUnitAt(0));
    ASSERT_EQ(outer->getType(), tc::ITextContentUnit::eTable);
    ASSERT_EQ(outer->getRowCount(), 1u);
    ASSERT_EQ(outer->getRowAt(0)->getCellCount(), 2u);
    auto* second = outer->getRowAt(0)->getCellAt(1);
    // The outer second cell holds the inner table first, then "after inner", which ends that cell
    // with mark 7.
    ASSERT_EQ(second->getUnitsCount(), 2u);
    ASSERT_EQ(second->getUnitAt(0)->getType(), tc::ITextContentUnit::eTable);
    auto* inner = static_cast<const tc::ITextTable*>(second->getUnitAt(0));
    ASSERT_EQ(inner->getRowCount(), 1u);
    ASSERT_EQ(inner->getRowAt(0)->getCellCount(), 2u);
    EXPECT_EQ(TextOf(static_cast<const tc::ITextParagraph*>(inner->getRowAt(0)->getCellAt(1)->getUnitAt(0))), L"inner 2");
    EXPECT_EQ(TextOf(static_cast<const tc::ITextParagraph*>(second->getUnitAt(1))), L"after inner");
}

TEST(WordDocumentTest, TableBordersByWhereTheCellStands) {
    using Bytes = DocBuilder::Bytes;
    // Four colour bytes in COLORREF order, then the width byte 8 (one point per the lambda's note)
    // and the type byte.
    auto brc = [](unsigned type, std::uint32_t colorref) {  // 8-byte border, one point wide
        return Bytes{static_cast<unsigned char>(colorref), static_cast<unsigned char>(colorref >> 8),
                     static_cast<unsigned char>(colorref >> 16), static_cast<unsigned char>(colorref >> 24), 8,
                     static_cast<unsigned char>(type), 0, 0};
    };
    auto cat = [](Bytes a, const Bytes& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    // Table borders: top red single, left single, bottom double, right
    // single, inside horizontal dotted, inside vertical dashed.
    Bytes tableBorders = {0x13, 0xD6, 48};
    for (const Bytes& b : {brc(1, 0x0000FF), brc(1, 0), brc(3, 0), brc(1, 0), brc(6, 0), brc(7, 0)})
        tableBorders = cat(tableBorders, b);
    // Row definition: the first cell's 20-byte description, a zero second one, the table borders,
    // then any extra bytes for the row.
    auto rowEnd = [&](const Bytes& tc0, const Bytes& extra) {
        Bytes def = {0x16, 0x24, 0x01, 0x17, 0x24, 0x01, 0x08, 0xD6, 47 + 1, 0x00, 0x02,
                     0x00, 0x00, 0xA0, 0x05, 0x40, 0x0B};
        def = cat(cat(def, tc0), Bytes(20, 0));
        return cat(cat(def, tableBorders), extra);
    };
    const Bytes inTable = {0x16, 0x24, 0x01};
    Bytes plainTc(20, 0), thickBottomTc(20, 0);
    // In the first cell's description the bottom border starts at byte 4 + 8, with width 8 and
    // type 2.
    thickBottomTc[4 + 8] = 8;  // the bottom Brc80: one point, thick
    thickBottomTc[4 + 9] = 2;
    // The first row clears the top and left of its second cell.
    const Bytes clear = cat(Bytes{0x2F, 0xD6, 11, 1, 2, 0x03}, brc(0, 0));
    DocBuilder b;
    b.paragraph(L"a1", inTable, 7).paragraph(L"b1", inTable, 7).paragraph(L"", rowEnd(plainTc, clear), 7);
    b.paragraph(L"a2", inTable, 7).paragraph(L"b2", inTable, 7).paragraph(L"", rowEnd(thickBottomTc, {}), 7);
    Read r = ReadBytes(b.build());
    ASSERT_TRUE(r.doc);
    auto* table = static_cast<const tc::ITextTable*>(r.doc->getUnitAt(0));
    ASSERT_EQ(table->getType(), tc::ITextContentUnit::eTable);
    // Border type of each side (top, left, bottom, right), 0 for none.
    auto sides = [&](unsigned row, unsigned cell) {
        std::vector<int> out(4, 0);
        for (auto* border : table->getRowAt(row)->getCellAt(cell)->getCellProperties()->getBorders())
            if (border->getPos() < 4) out[border->getPos()] = border->getType();
        return out;
    };
    // Outer sides take the table's own border and inner sides take the inside borders: the first
    // row's bottom is the dotted 6, and the first cell's right is the dashed 7.
    EXPECT_EQ(sides(0, 0), (std::vector<int>{1, 1, 6, 7}));
    // The cleared top and left give 0, which shows that a cell's own border overrides the table's.
    EXPECT_EQ(sides(0, 1), (std::vector<int>{0, 0, 6, 1}));
    // The cell's own thick bottom, type 2, beats the table's double bottom.
    EXPECT_EQ(sides(1, 0), (std::vector<int>{6, 1, 2, 7}));
    EXPECT_EQ(sides(1, 1), (std::vector<int>{6, 7, 3, 1}));
    for (auto* border : table->getRowAt(0)->getCellAt(0)->getCellProperties()->getBorders())
        if (border->getPos() == tc::ITextBorderProperties::eTop) {
            // The table's top colour, COLORREF 0x0000FF, comes back as 0xFF0000.
            EXPECT_EQ(border->getColor(), 0xFF0000u);
        }
}

TEST(WordDocumentTest, AnEmbeddedChartIsDrawnFromItsData) {
    using Bytes = DocBuilder::Bytes;
    // The stand-in picture's header only: 68 bytes, two inches by one.
    Bytes picf(68, 0);
    picf[0] = 68;
    picf[4] = 68;
    picf[6] = 0x64;
    // 2880 twips wide and 1440 high; at 96 units an inch these give the 192 by 96 expected below.
    picf[28] = 0x40, picf[29] = 0x0B;  // 2880 twips
    picf[30] = 0xA0, picf[31] = 0x05;  // 1440 twips
    const Bytes special = {0x55, 0x08, 0x01};
    // Property bytes of the separator; the 42 among them matches the object storage "_42" added
    // below.
    const Bytes separator = {0x55, 0x08, 0x01, 0x0A, 0x08, 0x01, 0x03, 0x6A, 42, 0, 0, 0};
    const Bytes picture = {0x55, 0x08, 0x01, 0x03, 0x6A, 0, 0, 0, 0};
    DocBuilder b;
    b.dataStream(picf);
    b.object(L"_42", L"package_stream",
             testsupport::OdfChartPackage("chart:bar", "Sales", {{"", "North", "South"}, {"Q1", "12", "9"}}));
    b.paragraph({{L"Chart: ", {}}, {L"\x13", special}, {L" EMBED Chart ", {}}, {L"\x14", separator},
                 {L"\x01", picture}, {L"\x15", special}});
    Read r = ReadBytes(b.build());
    ASSERT_TRUE(r.doc);
    const tc::ITextParagraph* p = Paragraph(r.doc.get(), 0);
    ASSERT_TRUE(p);
    std::size_t charts = 0;
    for (unsigned i = 0; i < p->getRunCount(); ++i)
        for (const auto& chart : p->getRunAt(i)->getCharts()) {
            ++charts;
            EXPECT_EQ(L"Sales", chart->title);
            EXPECT_EQ(2u, chart->series.size());
            // 2880 twips / 1440 a inch × 96 = 192, and 1440 twips × 96 / 1440 = 96.
            EXPECT_EQ(192, chart->width);
            EXPECT_EQ(96, chart->height);
        }
    EXPECT_EQ(1u, charts);
    // The field instruction and the object character leave no text; only "Chart: " remains.
    EXPECT_EQ(L"Chart: ", TextOf(p));
}

// Objects of documents from Word 6 and 95 (equations above all) keep their
// picture in their own storage: a metafile after its size in 0.01 mm.
TEST(WordDocumentTest, OlderObjectsShowTheMetafileTheirStorageKeeps) {
    using Bytes = DocBuilder::Bytes;
    const Bytes special = {0x55, 0x08, 0x01};
    const Bytes separator = {0x55, 0x08, 0x01, 0x0A, 0x08, 0x01, 0x03, 0x6A, 42, 0, 0, 0};
    struct Case {
        const char* what;
        Bytes meta;
        bool shown;
    } cases[] = {
        {"a metafile", Bytes{8, 0, 0xF4, 0x01, 0xFA, 0x00, 0, 0}, true},  // 5 mm by 2.5 mm
        {"a header only", Bytes{8, 0, 0xF4, 0x01, 0xFA, 0x00, 0, 0}, false},
        {"not a metafile", Bytes{8, 0, 0xF4, 0x01, 0xFA, 0x00, 0, 0, 'G', 'I', 'F', '8', '9', 'a'}, false},
    };
    const Bytes wmf = testsupport::tinyWmf();
    cases[0].meta.insert(cases[0].meta.end(), wmf.begin(), wmf.end());
    for (const Case& c : cases) {
        DocBuilder b;
        b.object(L"_42", L"\x03META", c.meta);
        b.paragraph({{L"F = ", {}}, {L"\x13", special}, {L" EMBED Equation ", {}}, {L"\x14", separator}, {L"\x01", special},
                     {L"\x15", special}, {L" (1)", {}}});
        Read r = ReadBytes(b.build());
        ASSERT_TRUE(r.doc) << c.what;
        const tc::ITextParagraph* p = Paragraph(r.doc.get(), 0);
        ASSERT_TRUE(p);
        std::vector<const tc::ITextPictureProperties*> pictures;
        for (unsigned i = 0; i < p->getRunCount(); ++i)
            for (const auto* picture : p->getRunAt(i)->getPictures()) pictures.push_back(picture);
        ASSERT_EQ(c.shown ? 1u : 0u, pictures.size()) << c.what;
        // In every case the instruction and object character are dropped, which leaves two spaces
        // between "=" and "(1)".
        EXPECT_EQ(L"F =  (1)", TextOf(p)) << c.what;
        if (!c.shown) continue;
        EXPECT_EQ(L"wmf", pictures[0]->getExtention());
        // 5 mm is about 18.9 units at 96 an inch and rounds to 19; 2.5 mm is about 9.45 and rounds
        // to 9.
        EXPECT_EQ(19, pictures[0]->getWidth());
        EXPECT_EQ(9, pictures[0]->getHeight());
        // The picture's data is the metafile alone, without the 8-byte size header.
        EXPECT_EQ(wmf, *pictures[0]->getData());
    }
}

// An object stands where its character is: the text before it, the object,
// then the text after it, even when all share one look.
TEST(WordDocumentTest, ObjectsStandWhereTheirCharacterIs) {
    using Bytes = DocBuilder::Bytes;
    Bytes picf(68, 0);
    picf[0] = 68, picf[4] = 68, picf[6] = 0x64;
    const Bytes special = {0x55, 0x08, 0x01};
    const Bytes separator = {0x55, 0x08, 0x01, 0x0A, 0x08, 0x01, 0x03, 0x6A, 42, 0, 0, 0};
    const Bytes picture = {0x55, 0x08, 0x01, 0x03, 0x6A, 0, 0, 0, 0};
    DocBuilder b;
    b.dataStream(picf);
    b.object(L"_42", L"package_stream", testsupport::OdfChartPackage("chart:bar", "Sales", {{"", "North"}, {"Q1", "12"}}));
    // Every visible run uses the same picture look, so only the object character can split "Before
    // " from " after".
    b.paragraph({{L"Before ", picture}, {L"\x13", special}, {L" EMBED Chart ", {}}, {L"\x14", separator}, {L"\x01", picture},
                 {L"\x15", special}, {L" after", picture}});
    Read r = ReadBytes(b.build());
    ASSERT_TRUE(r.doc);
    const tc::ITextParagraph* p = Paragraph(r.doc.get(), 0);
    ASSERT_TRUE(p);
    std::wstring order;
    for (unsigned i = 0; i < p->getRunCount(); ++i) {
        // Writes "[chart]" for each chart before its run's text, so a chart merged into a text run
        // would show up in a different place in the string.
        for (std::size_t k = 0; k < p->getRunAt(i)->getCharts().size(); ++k) order += L"[chart]";
        order += p->getRunAt(i)->getText();
    }
    EXPECT_EQ(L"Before [chart] after", order);
}

TEST(WordDocumentTest, RaisedTextKeepsItsPosition) {
    DocBuilder b;
    // The position is a signed 16-bit value: 6, 0 gives 6, and 0xFB, 0xFF gives −5.
    b.paragraph({{L"10", {}}, {L"-4", {0x45, 0x48, 6, 0}}, {L"x", {0x45, 0x48, 0xFB, 0xFF}}});
    Read r = ReadBytes(b.build());
    ASSERT_TRUE(r.doc);
    const tc::ITextParagraph* p = Paragraph(r.doc.get(), 0);
    std::vector<int> positions;
    for (unsigned i = 0; i < p->getRunCount(); ++i)
        positions.push_back(p->getRunAt(i)->getRunProperties() ? p->getRunAt(i)->getRunProperties()->getPosition() : 0);
    EXPECT_EQ((std::vector<int>{0, 6, -5}), positions);
}

TEST(WordDocumentTest, InsertedSymbolsShowWhatTheirFontDraws) {
    DocBuilder b;
    b.font(L"Times New Roman").font(L"Symbol");
    // The text holds a placeholder; the symbol sprm names font 1 and its code.
    b.paragraph({{L"a ", {}}, {L"(", {0x09, 0x6A, 0x01, 0x00, 0xB7, 0xF0}}, {L" b", {}}});
    Read r = ReadBytes(b.build());
    ASSERT_TRUE(r.doc);
    EXPECT_EQ(L"a \u2022 b", TextOf(Paragraph(r.doc.get(), 0)));
}
