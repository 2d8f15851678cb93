#pragma once

#include <string>
#include <vector>

#include "Common/xml/DOM.h"
#include "Reader/common/DrawingML.h"

namespace reader {
namespace common {

// A shape of a legacy (VML) drawing that carries client data: a form
// control, a note or a picture of a sheet.
struct VmlClientShape {
    std::string kind;  // "ObjectType": "Button", "Checkbox", "Drop", "Pict"...
    // "x:Anchor": left column, offset, top row, offset, right column,
    // offset, bottom row, offset; offsets in pixels.
    long anchor[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    std::wstring text;        // of "v:textbox"
    std::wstring range;       // "x:FmlaRange", as written
    std::wstring imageRelId;  // "v:imagedata" "o:relid"
};

// The shapes with both a kind and an anchor, in document order.
std::vector<VmlClientShape> ReadVmlClientShapes(expatc::DOMNode* root);
// The anchor's cells, capped at the grid, and its offsets as fractions of a
// default cell (64 by 20 pixels, as the format counts them).
CellAnchor VmlCellAnchor(const VmlClientShape& shape, unsigned maxColumn, unsigned maxRow);

}  // namespace common
}  // namespace reader
