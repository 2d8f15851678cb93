/*
 * Declares a style that holds its own values rather than reading a record, so a merged range can
 * carry a style that combines two cells. The constructor fills every field from a source style,
 * and Merge then overwrites the right border. The getters return the stored values, and the
 * setters do nothing.
 */
#pragma once

#include "Intermediate/src/common/SpreadsheetInterfaces.h"

namespace intermediate {
namespace odf {

// A snapshot of another style, for a merged range: built from the range's
// first cell, with the right border of its right-most cell merged in.
class MergeStyle : public intermediate::common::IStyle {
public:
    explicit MergeStyle(const intermediate::common::IStyle* style);
    // May be called more than once; each call replaces the right border with that of the style
    // passed.
    void Merge(const intermediate::common::IStyle* other);

    unsigned int GetIndexFont() const override { return m_indexFont; }
    unsigned int GetIndexFormat() const override { return m_indexFormat; }
    bool IsHidden() const override { return m_hidden; }
    intermediate::common::TypeHorizontalAlignment GetHAlignment() const override { return m_hAlign; }
    bool IsWrapText() const override { return m_wrap; }
    intermediate::common::TypeVerticalAlignment GetVAlignmentText() const override { return m_vAlign; }
    bool IsMergeCell() const override { return m_merge; }
    // Slots 0 to 3 follow the left, right, top, bottom order of the style interface's getters.
    intermediate::common::TypeBorderLine GetLeftBorderType() const override { return m_borderType[0]; }
    intermediate::common::TypeBorderLine GetRightBorderType() const override { return m_borderType[1]; }
    intermediate::common::TypeBorderLine GetTopBorderType() const override { return m_borderType[2]; }
    intermediate::common::TypeBorderLine GetBottomBorderType() const override { return m_borderType[3]; }
    // Colours are values already resolved when the snapshot was built, not palette indices.
    unsigned int GetLeftBorderColor() const override { return m_borderColor[0]; }
    unsigned int GetRightBorderColor() const override { return m_borderColor[1]; }
    unsigned int GetTopBorderColor() const override { return m_borderColor[2]; }
    unsigned int GetBottomBorderColor() const override { return m_borderColor[3]; }
    unsigned int GetForeColor() const override { return m_foreColor; }
    unsigned int GetBackColor() const override { return m_backColor; }
    // A snapshot is not edited through the style interface.
    void SetLeftBorderType(intermediate::common::TypeBorderLine) override {}
    void SetRightBorderType(intermediate::common::TypeBorderLine) override {}
    void SetTopBorderType(intermediate::common::TypeBorderLine) override {}
    void SetBottomBorderType(intermediate::common::TypeBorderLine) override {}
    void SetLeftBorderColor(unsigned int) override {}
    void SetRightBorderColor(unsigned int) override {}
    void SetTopBorderColor(unsigned int) override {}
    void SetBottomBorderColor(unsigned int) override {}
    unsigned int GetTextRotation() const override { return m_rotation; }

private:
    // Every field is set in the constructor; afterwards only the right-border slots of the two
    // arrays can change, through Merge.
    unsigned int m_indexFont, m_indexFormat;
    bool m_hidden;
    intermediate::common::TypeHorizontalAlignment m_hAlign;
    bool m_wrap;
    intermediate::common::TypeVerticalAlignment m_vAlign;
    bool m_merge;
    intermediate::common::TypeBorderLine m_borderType[4];
    unsigned int m_borderColor[4];
    unsigned int m_foreColor, m_backColor;
    unsigned int m_rotation;
};

}  // namespace odf
}  // namespace intermediate
