/*
 * PresentationText goes through each slide in order, and SlideText appends every text box through
 * AppendStream, then every table cell. Lines end with '\n', unlike the '\r' separators in
 * PresentationText.h.
 */
#pragma once

// All text a presentation model holds, slide by slide: text boxes, then
// table cells, one line each.

#include <string>

#include "Intermediate/src/common/PresentationInterfaces.h"

namespace testsupport {
namespace pptx {

// Only PP_TEXT objects contribute, and every other object type is skipped. A box with no text
// still adds an empty line.
inline void AppendStream(const intermediate::common::IPPTextBox& box, std::wstring& out) {
    for (unsigned i = 0; i < box.GetTextObjCount(); ++i) {
        const intermediate::common::IPPTextObject* o = box.GetTextObjAt(i);
        if (o->GetType() != intermediate::common::PP_TEXT) continue;
        const auto* run = static_cast<const intermediate::common::IPPText*>(o);
        // The copy is bounded by GetLengthText, so characters are taken by count rather than up to
        // a terminator.
        out.append(run->GetText(), run->GetLengthText());
    }
    out += L"\n";
}

inline std::wstring SlideText(const intermediate::common::ISlide& slide) {
    std::wstring out;
    for (unsigned b = 0; b < slide.getTextBoxCount(); ++b) AppendStream(*slide.getTextBoxAt(b), out);
    for (unsigned t = 0; t < slide.getTableCount(); ++t) {
        const intermediate::common::IPPTable* table = slide.getTableAt(t);
        // Rows are walked by index, and each cell's text gets its own line in row-major order.
        for (unsigned r = 0; r < table->GetRowCount(); ++r)
            for (unsigned c = 0; c < table->GetRowAt(r)->GetCellCount(); ++c)
                out += table->GetRowAt(r)->GetCellAt(c)->getText() + L"\n";
    }
    return out;
}

inline std::wstring PresentationText(const intermediate::common::IPowerPointDocumentPackages& deck) {
    std::wstring out;
    const intermediate::common::IPowerPointDocumentContent& content = deck.getContent();
    for (unsigned s = 0; s < content.getSlidesCount(); ++s) out += SlideText(*content.getSlideAt(s));
    return out;
}

}  // namespace pptx
}  // namespace testsupport
