/*
 * Checks that ParseFieldInstruction turns a field code's text into a kind, a target, an internal
 * flag and a tool tip.
 */
#include "Reader/common/FieldInstruction.h"

#include <gtest/gtest.h>

namespace {

using reader::common::FieldInstruction;
using reader::common::ParseFieldInstruction;

TEST(FieldInstructionTest, KindsTargetsAndSwitches) {
    const struct {
        const wchar_t* instruction;
        FieldInstruction::Kind kind;
        const wchar_t* target;
        bool internal;
        const wchar_t* tip;
    } cases[] = {
        {L" HYPERLINK \"http://a.example/\" ", FieldInstruction::eHyperlink, L"http://a.example/", false, L""},
        {L"HYPERLINK  \"http://a.example/\"  \\o \"tip here\"", FieldInstruction::eHyperlink, L"http://a.example/", false, L"tip here"},
        {L"hyperlink \\l \"Chapter2\"", FieldInstruction::eHyperlink, L"Chapter2", true, L""},
        {L"HYPERLINK \"doc.html\" \\l \"part\"", FieldInstruction::eHyperlink, L"doc.html#part", false, L""},
        {L"HYPERLINK \\h", FieldInstruction::eOther, L"", false, L""},
        {L" INCLUDEPICTURE  \\d \"http://x.example/p.png\" ", FieldInstruction::eIncludePicture, L"http://x.example/p.png", false, L""},
        {L" PAGE   \\* MERGEFORMAT ", FieldInstruction::ePage, L"", false, L""},
        {L"page", FieldInstruction::ePage, L"", false, L""},
        {L" NUMPAGES ", FieldInstruction::ePageCount, L"", false, L""},
        {L"SECTIONPAGES", FieldInstruction::ePageCount, L"", false, L""},
        {L" PAGEREF _Toc1 \\h ", FieldInstruction::eOther, L"", false, L""},
        {L" TOC \\o \"1-3\" ", FieldInstruction::eOther, L"", false, L""},
        {L"", FieldInstruction::eOther, L"", false, L""},
    };
    // Keywords match regardless of case and surrounding spaces. The \o switch gives the tool tip.
    // A \l alone marks an internal target, and \l after a quoted target appends #part. A HYPERLINK
    // with no quoted target falls to eOther, as do PAGEREF (which only starts like PAGE), TOC and
    // empty text. INCLUDEPICTURE skips its \d switch to reach the URL, and NUMPAGES and
    // SECTIONPAGES both count pages.
    for (const auto& c : cases) {
        const FieldInstruction f = ParseFieldInstruction(c.instruction);
        EXPECT_EQ(c.kind, f.kind) << c.instruction;
        EXPECT_EQ(c.target, f.target) << c.instruction;
        EXPECT_EQ(c.internal, f.internal) << c.instruction;
        EXPECT_EQ(c.tip, f.toolTip) << c.instruction;
    }
}

}  // namespace
