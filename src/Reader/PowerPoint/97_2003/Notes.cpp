// The speaker's notes of 97-2003 slides: a slide names its notes page by
// the notes id of its slide atom; the notes list maps that id to a persist
// object, a Notes container whose drawing holds the notes body.

#include <map>
#include <set>

#include "Reader/PowerPoint/97_2003/PowerPointReader.h"

namespace reader {
namespace PowerPoint {

namespace {

const int kNotesBodyPlaceholder = 0x0C;
// Notes are read, not printed: what a speaker could say in an hour is far below this.
const std::size_t kMaxNotesCharacters = 1u << 20;

bool blank(const std::wstring& text) { return text.find_first_not_of(L" \t\n\r\v\u00A0") == std::wstring::npos; }

}  // namespace

std::vector<std::wstring> NotesParagraphs(const SlideRecord& notesPage) {
    // The body by its text type or its placeholder. The page's other text
    // boxes (slide number, date, header, footer) are the page's furniture.
    std::vector<const ShapeText*> bodies;
    for (const Shape& shape : notesPage.shapes)
        if (shape.hasText && (shape.text.textType == kNotes || shape.placeholder == kNotesBodyPlaceholder))
            bodies.push_back(&shape.text);

    std::vector<std::wstring> out;
    std::size_t characters = 0;
    for (const ShapeText* text : bodies) {
        std::wstring paragraph;
        for (std::size_t i = 0; i <= text->text.size() && characters < kMaxNotesCharacters; ++i) {
            const wchar_t c = i < text->text.size() ? text->text[i] : L'\r';
            if (c == L'\r') {
                characters += paragraph.size();
                out.push_back(std::move(paragraph));
                paragraph.clear();
            } else {
                paragraph += c == L'\v' ? L'\n' : c;
            }
        }
    }
    // Empty paragraphs at either end are the body's layout, not the speaker's.
    while (!out.empty() && blank(out.back())) out.pop_back();
    std::size_t first = 0;
    while (first < out.size() && blank(out[first])) ++first;
    out.erase(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(first));
    return out;
}

void PowerPointReader::readNotes() {
    std::map<std::uint32_t, std::uint32_t> persistOf;  // notes id -> persist id
    for (const ListEntry& entry : m_notesList) persistOf.emplace(entry.slideId, entry.persistId);
    // A notes page belongs to one slide: one named by several is read once.
    std::set<std::uint32_t> read;
    for (const auto& slide : m_slides) {
        if (slide->notesId == 0) continue;
        const auto it = persistOf.find(slide->notesId);
        if (it == persistOf.end() || !read.insert(it->second).second) continue;
        RecordHeader h;
        common::ByteReader body;
        if (!recordAt(it->second, h, body) || h.type != RT_Notes) {
            warn(L"The notes of a slide are missing.");
            continue;
        }
        SlideRecord page;
        page.persistId = it->second;
        page.recordType = h.type;
        // A damaged notes page loses its notes, not the others'.
        try {
            readSlide(page, body);
        } catch (const common::ShortRead&) {
            warn(L"The notes of a slide run past their stream.");
        }
        slide->notes = NotesParagraphs(page);
    }
}

}  // namespace PowerPoint
}  // namespace reader
