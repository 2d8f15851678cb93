/*
 * Builds a MergeStyle by reading every value of a source style once, and lets a second style
 * supply its right border.
 */
#include "Intermediate/src/odf/MergeStyle.h"

#include "Common/Assert.h"

namespace intermediate {
namespace odf {

// s must not be null; every value is read from it here, and the snapshot keeps no link to s
// afterwards.
MergeStyle::MergeStyle(const intermediate::common::IStyle* s)
    : m_indexFont(s->GetIndexFont()),
      m_indexFormat(s->GetIndexFormat()),
      m_hidden(s->IsHidden()),
      m_hAlign(s->GetHAlignment()),
      m_wrap(s->IsWrapText()),
      m_vAlign(s->GetVAlignmentText()),
      m_merge(s->IsMergeCell()),
      m_borderType{s->GetLeftBorderType(), s->GetRightBorderType(), s->GetTopBorderType(), s->GetBottomBorderType()},
      m_borderColor{s->GetLeftBorderColor(), s->GetRightBorderColor(), s->GetTopBorderColor(), s->GetBottomBorderColor()},
      m_foreColor(s->GetForeColor()),
      m_backColor(s->GetBackColor()),
      m_rotation(s->GetTextRotation()) {}

void MergeStyle::Merge(const intermediate::common::IStyle* other) {
    // A null style leaves the snapshot unchanged; only the right border's type and colour are
    // taken, and every other value stays as the first style gave it.
    if (other == nullptr) return;
    m_borderType[1] = other->GetRightBorderType();
    m_borderColor[1] = other->GetRightBorderColor();
}

}  // namespace odf
}  // namespace intermediate
