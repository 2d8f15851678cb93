#pragma once

// What a word-processing field's instruction asks for, whatever the spaces,
// quotes and switches around its words.

#include <string>
#include <vector>

namespace reader {
namespace common {

struct FieldInstruction {
    enum Kind { eOther, eHyperlink, eIncludePicture, ePage, ePageCount };
    Kind kind = eOther;
    std::wstring target;    // a URL, or a bookmark when internal
    bool internal = false;
    std::wstring toolTip;
};

FieldInstruction ParseFieldInstruction(const std::wstring& instruction);
// The instruction's words: a quoted text is one word, a switch (\l) another.
std::vector<std::wstring> FieldWords(const std::wstring& instruction);

}  // namespace common
}  // namespace reader
