/*
 * Builds the same slide-by-slide walk as pptx::SlideText, but joins text with '\r'. List items and
 * empty lines inside a box close the paragraph collected so far.
 */
#pragma once

// The text a presentation model holds, slide by slide: text boxes and table
// cells, paragraphs ended by U+000D.

#include <string>

#include "Intermediate/src/common/PresentationInterfaces.h"

namespace testsupport {

inline std::wstring TextOfObjects(const intermediate::common::IPPTextBox& box) {
    std::wstring out;
    for (unsigned i = 0; i < box.GetTextObjCount(); ++i) {
        const intermediate::common::IPPTextObject* o = box.GetTextObjAt(i);
        if (o->GetType() == intermediate::common::PP_TEXT) {
            const auto* t = static_cast<const intermediate::common::IPPText*>(o);
            out.append(t->GetText(), t->GetLengthText());
        } else if (o->GetType() == intermediate::common::PP_LIST_ITEM || o->GetType() == intermediate::common::PP_EMPTY_LINE) {
            // Adds '\r' only after some text and not after another '\r', so leading or repeated
            // markers add nothing.
            if (!out.empty() && out.back() != L'\r') out += L'\r';
        }
    }
    return out;
}

inline std::wstring SlideText(const intermediate::common::ISlide& slide) {
    std::wstring out;
    for (unsigned b = 0; b < slide.getTextBoxCount(); ++b) {
        out += TextOfObjects(*slide.getTextBoxAt(b));
        // Every box ends with '\r', even one whose last object was a marker: text "A" then a list
        // item gives "A\r\r".
        out += L'\r';
    }
    for (unsigned t = 0; t < slide.getTableCount(); ++t) {
        const intermediate::common::IPPTable* table = slide.getTableAt(t);
        for (unsigned r = 0; r < table->GetRowCount(); ++r)
            for (unsigned c = 0; c < table->GetRowAt(r)->GetCellCount(); ++c) {
                // Cells are taken row by row, each followed by '\r', with nothing marking where a
                // row or table ends.
                out += table->GetRowAt(r)->GetCellAt(c)->getText();
                out += L'\r';
            }
    }
    return out;
}

inline std::wstring PresentationText(const intermediate::common::IPowerPointDocumentPackages& deck) {
    std::wstring out;
    const intermediate::common::IPowerPointDocumentContent& content = deck.getContent();
    for (unsigned s = 0; s < content.getSlidesCount(); ++s) out += SlideText(*content.getSlideAt(s));
    return out;
}

}  // namespace testsupport
