#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Common/xml/DOM.h"

namespace reader {
namespace common {

class DomDocFactory;
class PartRelationships;

// Where a drawing object sits on a grid: cells, 0-based, and offsets as
// fractions of a cell.
struct CellAnchor {
    unsigned c1 = 0, r1 = 0, c2 = 0, r2 = 0;
    double dx1 = 0, dy1 = 0, dx2 = 0, dy2 = 0;
};

// EMU of a default cell: offsets become fractions of these.
const double kEmuPerColumn = 609600.0;
const double kEmuPerRow = 190400.0;
const double kEmuPerPixel = 9525.0;

// The sizes of a grid's columns and rows in EMU (0 for a hidden one), for
// offsets as fractions of the cells they are in.
struct GridSizes {
    std::function<double(unsigned)> column, row;
};

// A two-cell or one-cell anchor ("from", "to" or "ext" children), its cells
// capped at the grid's last column and row. Without the grid's sizes every
// column counts 64 pixels and every row 20.
CellAnchor ReadCellAnchor(expatc::DOMNode* anchor, unsigned maxColumn, unsigned maxRow, const GridSizes* sizes = nullptr);
// EMU as whole pixels, within 0 to 32767.
std::int16_t EmuToPixels(double emu);

// A text run's character properties ("a:rPr").
struct RunProperties {
    unsigned height = 11;  // whole points
    bool italic = false, bold = false, underline = false;
    bool hasTypeface = false;
    std::wstring typeface;  // of "a:latin"
    bool hasColor = false;
    unsigned color = 0;  // 0xRRGGBB
};
RunProperties ReadRunProperties(expatc::DOMNode* rPr);
// The "a:srgbClr" of a "a:solidFill" child of node, as 0xRRGGBB; false when there is none.
bool SolidFillColor(expatc::DOMNode* node, unsigned& color);
// A colour given by a child of node: "a:srgbClr" ("val") or "a:sysClr" (its
// last computed colour, "lastClr"), as 0xRRGGBB; false when there is none.
bool ColorOfChild(expatc::DOMNode* node, unsigned& color);
// The colours of a theme part's scheme ("a:themeElements" / "a:clrScheme"),
// in document order (dk1, lt1, dk2, lt2, accent1...); black for an entry
// without a colour. Empty when the theme has no scheme.
std::vector<unsigned> ReadSchemeColors(expatc::DOMNode* themeRoot);
// The Latin faces of a theme part's font scheme (headings and body); empty
// when not given.
struct ThemeFonts {
    std::wstring major, minor;
};
ThemeFonts ReadThemeFonts(expatc::DOMNode* themeRoot);

// A picture part's bytes and its file extension, lower-cased.
struct PictureData {
    std::vector<unsigned char> bytes;
    std::wstring extension;
};
// The relationship id of a picture's blip ("pic" / "blipFill" / "blip" "r:embed").
std::wstring BlipEmbedId(expatc::DOMNode* pic);
// The picture a relationship names; false when the id is unknown, external,
// the part is missing or empty, or its name has no extension.
bool LoadPicture(DomDocFactory& package, const PartRelationships& rels, const std::wstring& id, PictureData& out);
// The chart part a graphic frame shows ("a:graphic" / "a:graphicData" /
// "c:chart" "r:id"); empty when there is none.
std::wstring ChartPartOf(expatc::DOMNode* graphicFrame, const PartRelationships& rels);

}  // namespace common
}  // namespace reader
