#pragma once

// What a slide page carries besides its slide: the strip that steps to the
// neighbouring pages when the page is opened on its own, the speaker's
// notes kept out of sight until asked for, and the entry page's name of
// the slide.

#include <string>
#include <vector>

namespace output {
namespace slides {

// The entry page's name of a slide: "3 \u2013 Results", the title's blanks
// collapsed and a long title cut with an ellipsis; "3" without a title.
std::wstring SlideLabel(unsigned number, const std::wstring& title);

// The strip below the slide. previous and next are the neighbours' page
// addresses, escaped for an attribute, empty where there is none; the
// notes button only when the slide has notes.
std::string SlideNavHtml(const std::string& previous, const std::string& next, bool notes);

// The speaker's notes, one paragraph a string, in a panel hidden until it
// is asked for, filled by the page's script from the notes kept beside it
// as data; empty when there are none.
std::string NotesPanelHtml(const std::vector<std::wstring>& paragraphs);

// Text as a JSON string safe inside a script element.
std::wstring JsonText(const std::wstring& text);

// The style of both, for the deck's style sheet.
std::string SlidePageCss();

// The page's script: fits the slide to the window, steps to the
// neighbours by keys when the page is alone, hands keys to the entry page
// when it is framed, and shows or hides the notes (N, or the button).
const char* SlidePageScript();

}  // namespace slides
}  // namespace output
