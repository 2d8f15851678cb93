#pragma once

#include <string>
#include <vector>

#include "Common/xml/DOM.h"
#include "Intermediate/src/presentation/PresentationModel.h"
#include "Reader/PowerPoint/2007/DrawingColors.h"

namespace reader {
namespace common {
class PartRelationships;
}
namespace PowerPoint {
namespace pptx {

// Where a text body's paragraphs find what they leave unsaid, most specific
// first: list styles (elements holding a:lvl1pPr ... a:lvl9pPr: the shape's
// own a:lstStyle, its layout's and master's placeholders', the master's
// title, body or other style, the presentation's default text style), and
// the font a shape's style reference gives, which ranks below the shape's
// own list style and above every inherited one.
struct TextInheritance {
    std::vector<expatc::DOMNode*> listStyles;
    std::size_t styleFontRank = 1;  // index in listStyles the reference ranks before
    int styleFontColor = -1;
    std::wstring styleFontFace;
    bool styleBold = false;  // a table style's emphasis, when the runs say nothing
    // a:bodyPr elements, shape first, for the autofit scale.
    std::vector<expatc::DOMNode*> bodyProperties;
};

struct TextContext {
    const ColorResolver* colors = nullptr;
    const reader::common::PartRelationships* rels = nullptr;
    // What a slide-number field shows; 0 keeps the field's saved text.
    int slideNumber = 0;
};

// The paragraphs of a text body (p:txBody, a:txBody, dsp:txBody) as a text
// stream: each paragraph is its runs followed by a run of U+000D; line
// breaks are U+000B; an empty paragraph is one PP_EMPTY_LINE; bulleted and
// numbered paragraphs are list items inside balanced PP_LIST_BEGIN /
// PP_LIST_END pairs, one pair per level of nesting. Run indexes count
// paragraphs from 0. Returns whether any text was read.
bool ReadTextBody(expatc::DOMNode* txBody, const TextInheritance& inherit, const TextContext& context,
                  intermediate::presentation::PPTextStream& out);

}  // namespace pptx
}  // namespace PowerPoint
}  // namespace reader
