/*
 * Turns a field instruction into a FieldInstruction. FieldWords splits the text into words on
 * white space and quotes. ParseFieldInstruction then upper-cases the first word as the keyword and
 * reads the remaining words by keyword. Hyperlinks take a target, bookmark and tool tip from their
 * words; PAGE, NUMPAGES, SECTIONPAGES and INCLUDEPICTURE set their kinds; any other keyword, or no
 * words at all, leaves eOther.
 */
#include "Reader/common/FieldInstruction.h"

#include <cwctype>

namespace reader {
namespace common {

std::vector<std::wstring> FieldWords(const std::wstring& instruction) {
    std::vector<std::wstring> words;
    std::size_t i = 0;
    while (i < instruction.size()) {
        const wchar_t c = instruction[i];
        if (std::iswspace(c)) {
            ++i;
        } else if (c == L'"' || c == 0x201C || c == 0x201D) {
            // A straight or curly quote opens a quoted word, which ends at a straight or closing
            // curly quote. An unclosed quote runs to the end, so i then passes the size and the
            // loop ends.
            std::size_t end = i + 1;
            while (end < instruction.size() && instruction[end] != L'"' && instruction[end] != 0x201D) ++end;
            words.push_back(instruction.substr(i + 1, end - i - 1));
            i = end + 1;
        } else {
            // A bare word stops at a straight quote, so x"y" gives the words x and y.
            std::size_t end = i;
            while (end < instruction.size() && !std::iswspace(instruction[end]) && instruction[end] != L'"') ++end;
            words.push_back(instruction.substr(i, end - i));
            i = end;
        }
    }
    return words;
}

FieldInstruction ParseFieldInstruction(const std::wstring& instruction) {
    FieldInstruction out;
    const std::vector<std::wstring> words = FieldWords(instruction);
    if (words.empty()) return out;
    std::wstring keyword = words[0];
    for (wchar_t& c : keyword) c = static_cast<wchar_t>(std::towupper(c));
    if (keyword == L"HYPERLINK") {
        std::wstring target, bookmark;
        for (std::size_t k = 1; k < words.size(); ++k) {
            const std::wstring& w = words[k];
            // A switch that takes an argument consumes the next word. As the last word it falls
            // through to the bare-switch branch and is ignored.
            if (w == L"\\l" && k + 1 < words.size()) {
                bookmark = words[++k];
            } else if (w == L"\\o" && k + 1 < words.size()) {
                out.toolTip = words[++k];
            } else if ((w == L"\\t" || w == L"\\m") && k + 1 < words.size()) {
                ++k;
            } else if (!w.empty() && w[0] == L'\\') {
                // A switch without an argument (\n, \h).
            } else if (target.empty()) {
                target = w;
            }
        }
        if (!target.empty()) {
            out.kind = FieldInstruction::eHyperlink;
            out.target = bookmark.empty() ? target : target + L"#" + bookmark;
        } else if (!bookmark.empty()) {
            out.kind = FieldInstruction::eHyperlink;
            out.target = bookmark;
            out.internal = true;
        }
    } else if (keyword == L"PAGE") {
        out.kind = FieldInstruction::ePage;
    } else if (keyword == L"NUMPAGES" || keyword == L"SECTIONPAGES") {
        out.kind = FieldInstruction::ePageCount;
    } else if (keyword == L"INCLUDEPICTURE") {
        for (std::size_t k = 1; k < words.size(); ++k)
            if (!words[k].empty() && words[k][0] != L'\\') {
                out.kind = FieldInstruction::eIncludePicture;
                out.target = words[k];
                break;
            }
    }
    return out;
}

}  // namespace common
}  // namespace reader
