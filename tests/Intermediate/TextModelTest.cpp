#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "Intermediate/src/odf/TextDocument.h"
#include "support/TempDir.h"
#include "support/TextModelBuilder.h"

namespace odf = intermediate::odf;
namespace tc = intermediate::common;
using intermediate::common::eFlagNotSet;
using intermediate::common::eFlagOff;
using intermediate::common::eFlagOn;
using testsupport::TextModelBuilder;

namespace {

odf::TextStyle* Style(odf::TextDocumentPackages& doc, const wchar_t* id) {
    return doc.styles().find(id);
}

// Normal <- Heading <- Heading 1 <- Quiet heading, each giving a little.
std::unique_ptr<odf::TextDocumentPackages> ChainOfStyles() {
    TextModelBuilder b;
    b.style(L"Normal", L"Normal", tc::eStyleParagraph, L"", [](odf::TextStyle& s) {
        s.character().fontName = L"Times New Roman";
        s.character().fontSize = 12;
        s.character().fontColor = 0x000000;
        s.paragraph().spacingAfter = 200;
        s.paragraph().alignment = tc::eAlignBoth;
        s.paragraph().hidden = true;
    });
    b.style(L"Heading", L"heading", tc::eStyleParagraph, L"Normal", [](odf::TextStyle& s) {
        s.character().bold = eFlagOn;
        s.character().fontSize = 16;
        s.paragraph().spacingBefore = 240;
        s.paragraph().keepNext = eFlagOn;
    });
    b.style(L"Heading1", L"heading 1", tc::eStyleParagraph, L"Heading", [](odf::TextStyle& s) {
        s.character().fontSize = 20;
        s.character().italic = eFlagOn;
        s.paragraph().alignment = tc::eAlignCenter;
    });
    b.style(L"Quiet", L"quiet heading", tc::eStyleParagraph, L"Heading1", [](odf::TextStyle& s) {
        s.character().bold = eFlagOff;
        s.character().fontColor = 0xFF0000;
    });
    auto doc = b.build();
    doc->styles().resolveInheritance();
    return doc;
}

}  // namespace

TEST(TextStyleTest, AChainOfThreeBasesFoldsNearestFirst) {
    auto doc = ChainOfStyles();
    const odf::TextStyle* quiet = Style(*doc, L"Quiet");
    ASSERT_NE(quiet, nullptr);
    EXPECT_EQ(quiet->getFontName(), L"Times New Roman");  // from the far base
    EXPECT_EQ(quiet->getFontSize(), 20);                  // the nearest base wins over the farther
    EXPECT_EQ(quiet->getFontColor(), 0xFF0000);           // its own
    EXPECT_FALSE(quiet->isBold());                        // turned off against bold bases
    EXPECT_EQ(quiet->characterPart()->bold, eFlagOff);
    EXPECT_TRUE(quiet->isItalic());
    EXPECT_EQ(quiet->getSpacingBefore(), 240);
    EXPECT_EQ(quiet->getSpacingAfter(), 200);
    EXPECT_EQ(quiet->getAlignement(), tc::eAlignCenter);
    EXPECT_TRUE(quiet->isKeepNext());
    // A style's hidden flag is about the style list, never inherited.
    EXPECT_TRUE(Style(*doc, L"Normal")->isHidden());
    EXPECT_FALSE(quiet->isHidden());

    const odf::TextStyle* heading = Style(*doc, L"Heading");
    EXPECT_TRUE(heading->isBold());
    EXPECT_EQ(heading->getAlignement(), tc::eAlignBoth);
    // Black is a colour, not "not set": a black heading over a red base stays black.
    EXPECT_EQ(heading->getFontColor(), 0x000000);
}

TEST(TextStyleTest, ResolvingTwiceOrInAnyOrderGivesTheSame) {
    auto doc = ChainOfStyles();
    doc->styles().resolveInheritance();
    EXPECT_EQ(Style(*doc, L"Quiet")->getFontSize(), 20);
    EXPECT_FALSE(Style(*doc, L"Quiet")->isBold());
}

TEST(TextStyleTest, ChainsThatLoopOrNameNothingEnd) {
    TextModelBuilder b;
    b.style(L"A", L"a", tc::eStyleParagraph, L"B", [](odf::TextStyle& s) { s.paragraph().spacingBefore = 10; });
    b.style(L"B", L"b", tc::eStyleParagraph, L"A", [](odf::TextStyle& s) { s.character().fontSize = 9; });
    b.style(L"Self", L"self", tc::eStyleParagraph, L"Self");
    b.style(L"Orphan", L"orphan", tc::eStyleCharacter, L"Missing", [](odf::TextStyle& s) { s.character().bold = eFlagOn; });
    auto doc = b.build();
    doc->styles().resolveInheritance();
    EXPECT_EQ(Style(*doc, L"A")->getFontSize(), 9);
    EXPECT_EQ(Style(*doc, L"B")->getSpacingBefore(), 10);
    EXPECT_EQ(Style(*doc, L"Self")->getFontSize(), 0);
    EXPECT_TRUE(Style(*doc, L"Orphan")->isBold());
}

TEST(TextStyleTest, ADuplicateIdKeepsTheFirstStyle) {
    odf::TextDocumentStyles styles;
    ASSERT_NE(styles.add(std::make_unique<odf::TextStyle>(L"1", L"first", tc::eStyleParagraph)), nullptr);
    EXPECT_EQ(styles.add(std::make_unique<odf::TextStyle>(L"1", L"second", tc::eStyleParagraph)), nullptr);
    EXPECT_EQ(styles.getStyleCount(), 1u);
    EXPECT_EQ(styles.getStyleById(L"1")->getName(), L"first");
}

TEST(TextStyleTest, ACharacterStyleOverAParagraphStyle) {
    TextModelBuilder b;
    b.style(L"P", L"para", tc::eStyleParagraph, L"", [](odf::TextStyle& s) {
        s.character().italic = eFlagOn;
        s.character().fontName = L"Georgia";
        s.character().fontSize = 11;
    });
    b.style(L"C", L"strong", tc::eStyleCharacter, L"", [](odf::TextStyle& s) {
        s.character().bold = eFlagOn;
        s.character().fontSize = 14;
    });
    auto doc = b.build();
    // A run starts from its character style, then takes what that leaves open
    // from the paragraph's style.
    odf::TextCharacterProperties run(doc->getStyleById(L"C"));
    run.Merge(odf::TextCharacterProperties(doc->getStyleById(L"P")));
    EXPECT_EQ(run.getStyleId(), L"C");
    EXPECT_EQ(run.isBold(), eFlagOn);
    EXPECT_EQ(run.isItalic(), eFlagOn);
    EXPECT_EQ(run.getFontSize(), 14);
    EXPECT_EQ(run.getFontName(), L"Georgia");
    EXPECT_EQ(run.isStriked(), eFlagNotSet);
}

TEST(TextStyleTest, NotSetValuesOfAStyleWithoutParts) {
    odf::TextStyle bare(L"x", L"bare", tc::eStyleParagraph);
    EXPECT_FALSE(bare.isBold());
    EXPECT_EQ(bare.getFontSize(), 0);
    EXPECT_EQ(bare.getFontColor(), -1);
    EXPECT_EQ(bare.getAlignement(), tc::eAlignNotSet);
    EXPECT_EQ(bare.getBgColor(), 0xFFFFFF);
    EXPECT_EQ(bare.getNumberingId(), -1);
    EXPECT_EQ(bare.getNumberingLevel(), -1);
    EXPECT_EQ(bare.getSpacingBefore(), 0);
    EXPECT_TRUE(bare.getBorders().empty());
    EXPECT_EQ(bare.getParagraphProperties(), nullptr);

    odf::TextCharacterProperties chars;
    EXPECT_EQ(chars.getFontColor(), -1);
    EXPECT_EQ(chars.getFontSize(), 0);
    EXPECT_EQ(chars.isVanish(), eFlagNotSet);
    EXPECT_EQ(chars.getHighlightColor(), 0xFFFFFF);

    odf::TextParagraphProperties para;
    EXPECT_EQ(para.getIndentLeft(), tc::kIndentNotSet);
    EXPECT_EQ(para.getBgColor(), 0xFFFFFF);
    EXPECT_EQ(para.getAlignement(), tc::eAlignNotSet);
    EXPECT_FALSE(para.isKeepNext());
}

TEST(TextStyleTest, MergeFillsOnlyWhatIsNotSet) {
    struct Case {
        const char* what;
        int derived, base, expected;
        int odf::TextParagraphProperties::*field;
    } cases[] = {
        {"spacing before -1 takes the base's", -1, 240, 240, &odf::TextParagraphProperties::spacingBefore},
        {"spacing before 0 is a value", 0, 240, 0, &odf::TextParagraphProperties::spacingBefore},
        {"alignment not set over not set stays not set", tc::eAlignNotSet, tc::eAlignNotSet,
         tc::eAlignNotSet, &odf::TextParagraphProperties::alignment},
        {"alignment not set takes the base's", tc::eAlignNotSet, tc::eAlignRight, tc::eAlignRight,
         &odf::TextParagraphProperties::alignment},
        {"left alignment is a value", tc::eAlignLeft, tc::eAlignRight, tc::eAlignLeft,
         &odf::TextParagraphProperties::alignment},
        {"numbering level", -1, 2, 2, &odf::TextParagraphProperties::numberingLevel},
        {"first-line indent", tc::kIndentNotSet, 360, 360, &odf::TextParagraphProperties::indentFirstLine},
        {"a negative indent is a value", -360, 720, -360, &odf::TextParagraphProperties::indentLeft},
        {"an indent not set over not set stays not set", tc::kIndentNotSet, tc::kIndentNotSet, tc::kIndentNotSet,
         &odf::TextParagraphProperties::indentRight},
        {"white background is a value", 0xFFFFFF, 0x00FF00, 0xFFFFFF, &odf::TextParagraphProperties::bgColor},
    };
    for (const Case& c : cases) {
        odf::TextParagraphProperties derived, base;
        derived.*c.field = c.derived;
        base.*c.field = c.base;
        derived.Merge(base);
        EXPECT_EQ(derived.*c.field, c.expected) << c.what;
    }
}

TEST(TextModelTest, OutOfRangeAccessorsGiveNullOrEmpty) {
    TextModelBuilder b;
    b.paragraph();  // no runs
    b.table({{L"a"}});
    b.list(1, {tc::eNumDecimal});
    auto doc = b.build();
    auto* paragraph = static_cast<tc::ITextParagraph*>(doc->getUnitAt(0));
    ASSERT_NE(paragraph, nullptr);
    EXPECT_EQ(paragraph->getRunCount(), 0u);
    EXPECT_EQ(paragraph->getRunAt(0), nullptr);
    EXPECT_EQ(paragraph->getBookMarksCount(), 0u);
    EXPECT_EQ(paragraph->getBookMarkAt(3), L"");
    EXPECT_EQ(paragraph->getParagraphProperties(), nullptr);

    auto* table = static_cast<tc::ITextTable*>(doc->getUnitAt(1));
    ASSERT_EQ(table->getType(), tc::ITextContentUnit::eTable);
    EXPECT_EQ(table->getRowAt(1), nullptr);
    EXPECT_EQ(table->getRowAt(0)->getCellAt(1), nullptr);
    EXPECT_EQ(table->getRowAt(0)->getCellAt(0)->getUnitAt(1), nullptr);
    EXPECT_EQ(table->getRowAt(0)->getRowProperties(), nullptr);

    EXPECT_EQ(doc->getUnitAt(2), nullptr);
    EXPECT_EQ(doc->getHeaderAt(0), nullptr);
    EXPECT_EQ(doc->getFooterAt(0), nullptr);
    EXPECT_EQ(doc->getNoteAt(0), nullptr);
    EXPECT_EQ(doc->getStyleAt(0), nullptr);
    EXPECT_EQ(doc->getStyleById(L"none"), nullptr);
    EXPECT_EQ(doc->getDefaultStyle(), nullptr);
    EXPECT_EQ(doc->getDefaultStyleVector(tc::eStyleTable), nullptr);
    EXPECT_EQ(doc->getFontAt(0), nullptr);
    EXPECT_EQ(doc->getDefaultFont(), nullptr);
    EXPECT_EQ(doc->getAbstractNumById(99), nullptr);
    ASSERT_NE(doc->getAbstractNumById(1), nullptr);
    EXPECT_EQ(doc->getAbstractNumById(1)->getLevelAt(1), nullptr);
}

TEST(TextModelTest, MetadataComesFromTheDocumentsPropertiesAndNeverGoesNegative) {
    ::common::DocumentProperties props;
    props.title = L"Report";
    props.author = L"Ann";
    props.pages = -3;
    props.words = 1200;
    props.revision = L"7";
    TextModelBuilder b;
    b.properties(props);
    auto doc = b.build();
    EXPECT_EQ(doc->getTitle(), L"Report");
    EXPECT_EQ(doc->getInitialCreator(), L"Ann");
    EXPECT_EQ(doc->getCreator(), L"");
    EXPECT_EQ(doc->getPageCount(), 0);
    EXPECT_EQ(doc->getWordCount(), 1200);
    EXPECT_EQ(doc->getRevisionNum(), 7);
    EXPECT_EQ(doc->getCreationDate().tm_year, 0);
    ASSERT_NE(doc->begin(), doc->end());
    EXPECT_EQ(doc->begin()->first, L"Title");

    props.revision = L"-4";
    doc->setProperties(props);
    EXPECT_EQ(doc->getRevisionNum(), 0);
}

TEST(TextModelTest, RunsKeepTheirOwnTextWhateverItHolds) {
    const std::wstring texts[] = {
        L"plain", L"", L"caf\u00e9 \u2019quoted\u2019", std::wstring(1, wchar_t(0x1F600)) + L" emoji",
        std::wstring(L"nul\0inside", 10), std::wstring(1, wchar_t(0xD800)) + L"lone surrogate",
        std::wstring(300, L'x'),
    };
    odf::TextParagraph paragraph;
    for (const auto& text : texts) paragraph.addRun(text, nullptr);
    ASSERT_EQ(paragraph.getRunCount(), std::size(texts));
    for (unsigned int i = 0; i < paragraph.getRunCount(); ++i)
        EXPECT_EQ(paragraph.getRunAt(i)->getText(), texts[i]) << "run " << i;

    // Beyond Unicode becomes the replacement character rather than garbage.
    odf::TextParagraph odd;
    odd.addRun(std::wstring(1, wchar_t(0x110000)), nullptr);
    EXPECT_EQ(odd.getRunAt(0)->getText(), L"\uFFFD");
}

TEST(TextModelTest, AppendingExtendsTheLastRunOnly) {
    odf::TextParagraph paragraph;
    paragraph.appendText(L"Hel", 3);  // starts a run
    paragraph.appendText(L"lo", 2);
    paragraph.addRun(L" wor", nullptr);
    paragraph.appendText(L"ld", 2);
    ASSERT_EQ(paragraph.getRunCount(), 2u);
    EXPECT_EQ(paragraph.getRunAt(0)->getText(), L"Hello");
    EXPECT_EQ(paragraph.getRunAt(1)->getText(), L" world");
    EXPECT_EQ(paragraph.text(), L"Hello world");
}

TEST(TextModelTest, RunExtrasAndSharedParts) {
    TextModelBuilder b;
    b.paragraph().run(L"see ").link(L"the site", L"https://example.org/").bookmark(L"top");
    b.picture(40, 30, {0x89, 'P', 'N', 'G'}, L"png", L"a logo");
    auto doc = b.build();
    auto* paragraph = static_cast<tc::ITextParagraph*>(doc->getUnitAt(0));
    ASSERT_EQ(paragraph->getRunCount(), 3u);
    tc::ITextRun* plain = paragraph->getRunAt(0);
    EXPECT_EQ(plain->getHLink(), nullptr);
    EXPECT_TRUE(plain->getPictures().empty());
    EXPECT_TRUE(plain->getCharts().empty());
    EXPECT_TRUE(plain->getTextBoxes().empty());
    EXPECT_EQ(plain->getNoteIndex(), -1);
    EXPECT_EQ(plain->getRunProperties(), nullptr);
    ASSERT_NE(paragraph->getRunAt(1)->getHLink(), nullptr);
    EXPECT_EQ(paragraph->getRunAt(1)->getHLink()->getRefString(), L"https://example.org/");
    EXPECT_EQ(paragraph->getBookMarkAt(0), L"top");
    auto pictures = paragraph->getRunAt(2)->getPictures();
    ASSERT_EQ(pictures.size(), 1u);
    EXPECT_EQ(pictures.front()->getId(), 0);
    EXPECT_EQ(pictures.front()->getDescription(), L"a logo");
    EXPECT_EQ(pictures.front()->getUrl(), L"");

    testsupport::TempDir dir;
    const std::string path = dir.path() + "/p.png";
    ASSERT_TRUE(pictures.front()->__save(std::wstring(path.begin(), path.end())));
    std::ifstream in(path, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), std::string("\x89PNG"));
    const std::string nowhere = dir.path() + "/missing/p.png";
    EXPECT_FALSE(pictures.front()->__save(std::wstring(nowhere.begin(), nowhere.end())));
}

TEST(TextModelTest, TablesCarryMergesAsTheWriterExpects) {
    TextModelBuilder b;
    b.table({{L"a", L"<", L"c"}, {L"^", L"^", L"d"}, {L"^", L"^", L"e"}});
    auto doc = b.build();
    auto* table = static_cast<tc::ITextTable*>(doc->getUnitAt(0));
    ASSERT_EQ(table->getRowCount(), 3u);
    auto* first = table->getRowAt(0);
    ASSERT_EQ(first->getCellCount(), 2u);
    EXPECT_EQ(first->getCellAt(0)->getCellProperties()->getGridSpan(), 2);
    EXPECT_EQ(first->getCellAt(0)->getCellProperties()->getVertMergeFlag(), tc::eMergeStart);
    EXPECT_EQ(first->getCellAt(1)->getCellProperties()->getVertMergeFlag(), tc::eMergeNone);
    for (unsigned int r = 1; r < 3; ++r) {
        ASSERT_EQ(table->getRowAt(r)->getCellCount(), 2u);
        EXPECT_EQ(table->getRowAt(r)->getCellAt(0)->getCellProperties()->getVertMergeFlag(), tc::eMergeContinue);
        EXPECT_EQ(table->getRowAt(r)->getCellAt(0)->getUnitsCount(), 0u);
    }
    auto* cell = table->getRowAt(2)->getCellAt(1);
    auto* text = static_cast<tc::ITextParagraph*>(cell->getUnitAt(0));
    EXPECT_EQ(text->getRunAt(0)->getText(), L"e");
    EXPECT_EQ(table->getTextTableProperties()->getBorders().size(), 1u);
}

TEST(TextModelTest, HeadersFootersAndNotesAreFlowsOfTheirOwn) {
    TextModelBuilder b;
    b.header().paragraph().run(L"head");
    b.footer().paragraph().run(L"foot");
    b.body().paragraph().run(L"body");
    int note = -1;
    b.doc().content().addNote(&note).units().addParagraph().addRun(L"a note", nullptr);
    auto doc = b.build();
    EXPECT_EQ(note, 0);
    ASSERT_EQ(doc->getUnitsCount(), 1u);
    ASSERT_EQ(doc->getHeadersCount(), 1u);
    ASSERT_EQ(doc->getFootersCount(), 1u);
    ASSERT_EQ(doc->getNotesCount(), 1u);
    auto text = [](tc::ITextDocumentContent* flow) {
        return static_cast<tc::ITextParagraph*>(flow->getUnitAt(0))->getRunAt(0)->getText();
    };
    EXPECT_EQ(text(doc->getHeaderAt(0)), L"head");
    EXPECT_EQ(text(doc->getFooterAt(0)), L"foot");
    EXPECT_EQ(text(doc->getNoteAt(0)), L"a note");
    EXPECT_EQ(text(doc.get()), L"body");
}

TEST(TextModelTest, ListsAndFontsAreFoundByIdAndIndex) {
    TextModelBuilder b;
    b.list(7, {tc::eNumDecimal, tc::eNumBullet}).listItem(7, 1).run(L"item");
    b.doc().fonts().add(L"Arial").trueType = true;
    b.doc().fonts().add(L"Symbol");
    b.doc().fonts().setDefault(5);  // out of range: the first
    auto doc = b.build();
    auto* list = doc->getAbstractNumById(7);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->getMultiLevelType(), 3);
    ASSERT_EQ(list->getLevelsCount(), 2u);
    EXPECT_EQ(list->getLevelAt(1)->getLevelId(), 1);
    EXPECT_EQ(list->getLevelAt(1)->getNumFormat(), tc::eNumBullet);
    EXPECT_EQ(list->getLevelAt(1)->getParagraphProperties()->getIndentLeft(), 1440);
    EXPECT_EQ(doc->getFontCount(), 2u);
    EXPECT_EQ(doc->getDefaultFont()->getName(), L"Arial");
    auto* item = static_cast<tc::ITextParagraph*>(doc->getUnitAt(0));
    EXPECT_EQ(item->getParagraphProperties()->getNumberingId(), 7);
    EXPECT_EQ(item->getParagraphProperties()->getNumberingLevel(), 1);
}

TEST(TextModelTest, RunsThatLookAlikeShareTheirProperties) {
    odf::TextPropertyPool pool;
    odf::TextCharacterProperties bold, alsoBold, boldRed;
    bold.bold = alsoBold.bold = boldRed.bold = eFlagOn;
    boldRed.fontColor = 0xFF0000;
    EXPECT_EQ(pool.intern(bold), pool.intern(alsoBold));
    EXPECT_NE(pool.intern(bold), pool.intern(boldRed));
    odf::TextParagraphProperties centred, bordered;
    centred.alignment = bordered.alignment = tc::eAlignCenter;
    bordered.borders.set(intermediate::odfconverters::BorderProperties(
        tc::ITextBorderProperties::eTop, tc::ITextBorderProperties::eSingle, 0, 1, 0));
    EXPECT_EQ(pool.intern(centred), pool.intern(odf::TextParagraphProperties(centred)));
    auto shared = pool.intern(bordered);
    EXPECT_EQ(shared->getBorders().size(), 1u);  // borders kept, even if never shared
}
