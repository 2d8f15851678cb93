/*
 * Reads DrawingML pieces that need no theme colour resolution: where an anchored drawing sits on a
 * cell grid, a text run's character properties, literal sRGB and system colours, a theme's colour
 * list and Latin fonts, and the picture or chart part a drawing points to. Anchors become cells
 * plus in-cell fractions by walking column and row sizes with reach. Pictures and charts are found
 * through the part's relationships, and pictures are then loaded from the package.
 */
#include "Reader/common/DrawingML.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <memory>

#include "Common/NumberParse.h"
#include "Common/xml/Traversal.h"
#include "Reader/common/DomDocFactory.h"
#include "Reader/common/PartRelationships.h"
#include "Reader/common/XmlValues.h"

namespace reader {
namespace common {

namespace {

inline expatc::DOMNode* child(expatc::DOMNode* node, const char* local) { return childByLocalName(node, local); }

}  // namespace

namespace {

// From an offset into cell first, extent EMU further: the cell reached and
// the offset into it as a fraction (a thousand cells at most).
void reach(double from, double extent, unsigned first, unsigned last, const std::function<double(unsigned)>& size, unsigned& end,
           double& d) {
    // Takes each whole cell that the remaining distance covers, starting at first; a hidden cell
    // (size 0) is passed over. The walk stops at last or after 1000 cells, and what is left
    // becomes a fraction of the cell reached, capped at 1. With default 609600-EMU columns, from 0
    // and extent 1500000, two cells are taken leaving 280800, so end = first + 2 and d ≈ 0.46.
    double left = std::max(0.0, from) + std::max(0.0, extent);
    end = first;
    for (unsigned steps = 0; steps < 1000 && end < last && left >= size(end); ++steps) left -= size(end++);
    const double here = size(end);
    d = here > 0 ? std::min(1.0, std::max(0.0, left / here)) : 0.0;
}

}  // namespace

CellAnchor ReadCellAnchor(expatc::DOMNode* anchor, unsigned maxColumn, unsigned maxRow, const GridSizes* sizes) {
    CellAnchor a;
    // An absent GridSizes, or an empty function in it, falls back to the default size for every
    // cell.
    const std::function<double(unsigned)> columnEmu = sizes != nullptr && sizes->column ? sizes->column
                                                                                         : [](unsigned) { return kEmuPerColumn; };
    const std::function<double(unsigned)> rowEmu = sizes != nullptr && sizes->row ? sizes->row : [](unsigned) { return kEmuPerRow; };
    // An offset is a fraction of the cell it is in.
    auto fraction = [](double off, double size) { return size > 0 ? std::min(1.0, std::max(0.0, off / size)) : 0.0; };
    if (hasLocalName(anchor, "absoluteAnchor")) {
        // A place on the page: the cells under it, counted from the first.
        expatc::DOMNode* pos = child(anchor, "pos");
        expatc::DOMNode* ext = child(anchor, "ext");
        reach(0, AttrDouble(pos, "x", 0), 0, maxColumn, columnEmu, a.c1, a.dx1);
        reach(0, AttrDouble(pos, "y", 0), 0, maxRow, rowEmu, a.r1, a.dy1);
        // The far corner's walk starts from the near corner's offset in EMU, so the extent is
        // measured from the object's own edge.
        reach(a.dx1 * columnEmu(a.c1), AttrDouble(ext, "cx", 0), a.c1, maxColumn, columnEmu, a.c2, a.dx2);
        reach(a.dy1 * rowEmu(a.r1), AttrDouble(ext, "cy", 0), a.r1, maxRow, rowEmu, a.r2, a.dy2);
        return a;
    }
    // Set by corner and read again by the one-cell branch, where they must still hold the from
    // corner's offsets.
    double colOff = 0, rowOff = 0;
    auto corner = [&](expatc::DOMNode* at, unsigned& col, unsigned& row, double& dx, double& dy) {
        // Non-numeric text reads as 0, and indices are capped at maxColumn and maxRow.
        col = static_cast<unsigned>(
            std::min<unsigned long>(std::wcstoul(NodeText(child(at, "col")).c_str(), nullptr, 10), maxColumn));
        row = static_cast<unsigned>(
            std::min<unsigned long>(std::wcstoul(NodeText(child(at, "row")).c_str(), nullptr, 10), maxRow));
        colOff = rowOff = 0;
        ::common::ParseDouble(NodeText(child(at, "colOff")).c_str(), colOff);
        dx = fraction(colOff, columnEmu(col));
        ::common::ParseDouble(NodeText(child(at, "rowOff")).c_str(), rowOff);
        dy = fraction(rowOff, rowEmu(row));
    };
    corner(child(anchor, "from"), a.c1, a.r1, a.dx1, a.dy1);
    if (expatc::DOMNode* to = child(anchor, "to")) {
        corner(to, a.c2, a.r2, a.dx2, a.dy2);
    } else {
        // One cell and a size: the cells the size reaches.
        expatc::DOMNode* ext = child(anchor, "ext");
        // An offset beyond its cell counts as the whole cell.
        reach(std::min(colOff, columnEmu(a.c1)), AttrDouble(ext, "cx", 0), a.c1, maxColumn, columnEmu, a.c2, a.dx2);
        reach(std::min(rowOff, rowEmu(a.r1)), AttrDouble(ext, "cy", 0), a.r1, maxRow, rowEmu, a.r2, a.dy2);
    }
    // A to corner before the from corner collapses onto the from cell.
    if (a.c2 < a.c1) a.c2 = a.c1;
    if (a.r2 < a.r1) a.r2 = a.r1;
    return a;
}

std::int16_t EmuToPixels(double emu) {
    // Truncates: 609600 EMU is 64 pixels, and negative input gives 0.
    return static_cast<std::int16_t>(std::max(0.0, std::min(emu / kEmuPerPixel, 32767.0)));
}

RunProperties ReadRunProperties(expatc::DOMNode* pr) {
    RunProperties p;
    // sz is in hundredths of a point and is 1100 when absent; fractions are dropped and sizes
    // outside 1..409 fall back to 11, so sz=1050 gives 10.
    const double size = AttrDouble(pr, "sz", 1100) / 100.0;
    p.height = size >= 1 && size <= 409 ? static_cast<unsigned>(size) : 11;
    p.italic = AttrDouble(pr, "i", 0) != 0 || AttrFlag(pr, "i", false);
    p.bold = AttrDouble(pr, "b", 0) != 0 || AttrFlag(pr, "b", false);
    const char* u = AttrUtf8(pr, "u");
    // Any u value other than none counts, whatever its style.
    p.underline = u != nullptr && std::strcmp(u, "none") != 0;
    if (expatc::DOMNode* latin = child(pr, "latin")) {
        p.hasTypeface = true;
        p.typeface = AttrText(latin, "typeface");
    }
    // Only a literal sRGB solid fill counts; a scheme colour leaves hasColor false.
    p.hasColor = SolidFillColor(pr, p.color);
    return p;
}

bool SolidFillColor(expatc::DOMNode* node, unsigned& color) {
    expatc::DOMNode* rgb = child(child(node, "solidFill"), "srgbClr");
    if (rgb == nullptr) return false;
    color = HexValue(AttrUtf8(rgb, "val")) & 0xFFFFFF;
    return true;
}

bool ColorOfChild(expatc::DOMNode* node, unsigned& color) {
    // sRGB wins when both are present; color is untouched when false is returned.
    if (expatc::DOMNode* srgb = child(node, "srgbClr")) {
        color = HexValue(AttrUtf8(srgb, "val")) & 0xFFFFFF;
        return true;
    }
    if (expatc::DOMNode* sys = child(node, "sysClr")) {
        color = HexValue(AttrUtf8(sys, "lastClr")) & 0xFFFFFF;
        return true;
    }
    return false;
}

std::vector<unsigned> ReadSchemeColors(expatc::DOMNode* themeRoot) {
    std::vector<unsigned> colors;
    expatc::DOMNode* scheme = child(child(themeRoot, "themeElements"), "clrScheme");
    if (scheme == nullptr) return colors;
    for (expatc::DOMNode* c = scheme->getFirstChild(); c != nullptr; c = c->getNextSibling()) {
        unsigned color = 0;
        // An entry with no readable colour stays 0 (black) and keeps its position.
        ColorOfChild(c, color);
        colors.push_back(color);
    }
    return colors;
}

ThemeFonts ReadThemeFonts(expatc::DOMNode* themeRoot) {
    ThemeFonts fonts;
    expatc::DOMNode* scheme = child(child(themeRoot, "themeElements"), "fontScheme");
    fonts.major = AttrText(child(child(scheme, "majorFont"), "latin"), "typeface");
    fonts.minor = AttrText(child(child(scheme, "minorFont"), "latin"), "typeface");
    return fonts;
}

std::wstring BlipEmbedId(expatc::DOMNode* pic) { return AttrText(child(child(pic, "blipFill"), "blip"), "r:embed"); }

bool LoadPicture(DomDocFactory& package, const PartRelationships& rels, const std::wstring& id, PictureData& out) {
    const std::wstring target = rels.PartOf(id);
    const std::wstring::size_type dot = target.rfind(L'.');
    // Needs a dot after the last slash: "media/image1.png" gives "png", while a dot only in a
    // folder name, or an empty target, is refused.
    if (dot == std::wstring::npos || target.find(L'/', dot) != std::wstring::npos) return false;
    std::unique_ptr<::common::tools::MemoryData> data = package.GetPartData(target);
    if (!data || data->size == 0) return false;
    // out is written only once every check has passed.
    out.bytes.assign(data->data, data->data + data->size);
    out.extension = target.substr(dot + 1);
    for (wchar_t& ch : out.extension) ch = static_cast<wchar_t>(std::towlower(ch));
    return true;
}

std::wstring ChartPartOf(expatc::DOMNode* graphicFrame, const PartRelationships& rels) {
    expatc::DOMNode* ref = child(child(child(graphicFrame, "graphic"), "graphicData"), "chart");
    return ref != nullptr ? rels.PartOf(AttrText(ref, "r:id")) : std::wstring();
}

}  // namespace common
}  // namespace reader
