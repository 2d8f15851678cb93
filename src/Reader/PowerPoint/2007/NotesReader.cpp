#include "Reader/PowerPoint/2007/NotesReader.h"

#include "Reader/PowerPoint/2007/SlideReader.h"
#include "Reader/PowerPoint/2007/XmlShorthands.h"
#include "Reader/common/PartRelationships.h"

namespace reader {
namespace PowerPoint {
namespace pptx {

namespace {

const int kMaxGroupDepth = 64;
// Notes are read, not printed: what a speaker could say in an hour is
// far below this.
const std::size_t kMaxNotesCharacters = 1u << 20;

// The p:ph of a shape, or null when it is no placeholder.
DOMNode* placeholderOf(DOMNode* sp) { return child(child(child(sp, "nvSpPr"), "nvPr"), "ph"); }

// The notes body: a placeholder of type body, or one without a type (an
// object placeholder, as some writers mark the body).
bool isNotesBody(DOMNode* sp) {
    DOMNode* ph = placeholderOf(sp);
    if (ph == nullptr) return false;
    const std::string type = sattr(ph, "type");
    return type == "body" || type.empty() || type == "obj";
}

struct Collector {
    std::vector<std::wstring> paragraphs;
    std::size_t characters = 0;

    void Body(DOMNode* txBody) {
        for (DOMNode* p = child(txBody, "p"); p != nullptr; p = p->getNextSibling()) {
            if (!is(p, "p")) continue;
            std::wstring text;
            for (DOMNode* c = p->getFirstChild(); c != nullptr; c = c->getNextSibling()) {
                if (is(c, "br")) {
                    text += L'\n';
                } else if (is(c, "r") || is(c, "fld")) {
                    std::wstring run = reader::common::NodeText(child(c, "t"));
                    reader::common::DecodeEscapedCharacters(run);
                    text += run;
                }
            }
            if (characters >= kMaxNotesCharacters) return;
            text = text.substr(0, kMaxNotesCharacters - characters);
            characters += text.size();
            paragraphs.push_back(std::move(text));
        }
    }

    void Tree(DOMNode* tree, int depth) {
        if (depth > kMaxGroupDepth) return;
        for (DOMNode* c = tree != nullptr ? tree->getFirstChild() : nullptr; c != nullptr; c = c->getNextSibling()) {
            if (is(c, "grpSp")) Tree(c, depth + 1);
            else if (is(c, "sp") && isNotesBody(c)) Body(child(c, "txBody"));
        }
    }
};

bool blank(const std::wstring& text) { return text.find_first_not_of(L" \t\n\r\v\u00A0") == std::wstring::npos; }

}  // namespace

std::vector<std::wstring> NotesReader::Read(const std::wstring& slidePart) {
    const reader::common::PartRelationships rels(m_deck.package(), slidePart);
    const std::wstring part = rels.FirstPartOfType(L"notesSlide");
    if (part.empty() || !m_read.insert(part).second) return std::vector<std::wstring>();
    DOMNode* root = m_deck.Root(part);
    if (root == nullptr || !is(root, "notes")) return std::vector<std::wstring>();
    Collector c;
    c.Tree(child(child(root, "cSld"), "spTree"), 0);
    // Empty paragraphs at either end are the body's layout, not the speaker's.
    std::vector<std::wstring>& out = c.paragraphs;
    while (!out.empty() && blank(out.back())) out.pop_back();
    std::size_t first = 0;
    while (first < out.size() && blank(out[first])) ++first;
    out.erase(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(first));
    return out;
}

}  // namespace pptx
}  // namespace PowerPoint
}  // namespace reader
