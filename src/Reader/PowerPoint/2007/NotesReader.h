#pragma once

#include <set>
#include <string>
#include <vector>

namespace reader {
namespace PowerPoint {
namespace pptx {

class DeckContext;

// The speaker's notes of slides: the text of the body placeholder of each
// slide's notes page, one string a paragraph, line breaks as '\n'. The
// notes page's slide image, date, number, header and footer are not notes.
class NotesReader {
public:
    explicit NotesReader(DeckContext& deck) : m_deck(deck) {}

    // Empty when the slide has no notes page or its notes hold no text. A
    // notes page is read for the first slide that names it only.
    std::vector<std::wstring> Read(const std::wstring& slidePart);

private:
    DeckContext& m_deck;
    std::set<std::wstring> m_read;
};

}  // namespace pptx
}  // namespace PowerPoint
}  // namespace reader
