/*
 * Reads the client-data shapes of a legacy drawing and maps their anchors onto a sheet's cell
 * grid. ReadVmlClientShapes collects kind, raw anchor numbers, text, formula range and image
 * relationship id; VmlCellAnchor then converts one shape's anchor to cells and fractional offsets.
 */
#include "Reader/common/Vml.h"

#include <algorithm>
#include <cstdlib>

#include "Common/xml/Iconv.h"
#include "Common/xml/Traversal.h"
#include "Reader/common/XmlValues.h"

namespace reader {
namespace common {

std::vector<VmlClientShape> ReadVmlClientShapes(expatc::DOMNode* root) {
    std::vector<VmlClientShape> shapes;
    if (root == nullptr) return shapes;
    for (expatc::DOMNode* shape = root->getFirstChild(); shape != nullptr; shape = shape->getNextSibling()) {
        if (!hasLocalName(shape, "shape")) continue;
        expatc::DOMNode* data = childByLocalName(shape, "ClientData");
        const char* kind = AttrUtf8(data, "ObjectType");
        expatc::DOMNode* anchorNode = childByLocalName(data, "Anchor");
        // A shape lacking either an ObjectType or an Anchor is skipped.
        if (kind == nullptr || anchorNode == nullptr) continue;
        VmlClientShape s;
        s.kind = kind;
        const std::string anchorText = ::common::tools::WideToUtf8(NodeText(anchorNode));
        const char* at = anchorText.c_str();
        // Up to eight integers are read, separated by commas or whitespace; parsing stops at the
        // first non-number, leaving the rest 0.
        for (int i = 0; i < 8 && *at != '\0'; ++i) {
            char* end = nullptr;
            s.anchor[i] = std::strtol(at, &end, 10);
            if (end == at) break;
            at = end;
            while (*at == ',' || *at == ' ' || *at == '\n' || *at == '\r' || *at == '\t') ++at;
        }
        s.text = AllText(childByLocalName(shape, "textbox"));
        s.range = NodeText(childByLocalName(data, "FmlaRange"));
        s.imageRelId = AttrText(childByLocalName(shape, "imagedata"), "o:relid");
        shapes.push_back(s);
    }
    return shapes;
}

CellAnchor VmlCellAnchor(const VmlClientShape& shape, unsigned maxColumn, unsigned maxRow) {
    const long* v = shape.anchor;
    auto clampCol = [maxColumn](long c) { return static_cast<unsigned>(std::min<long>(std::max<long>(c, 0), maxColumn)); };
    auto clampRow = [maxRow](long r) { return static_cast<unsigned>(std::min<long>(std::max<long>(r, 0), maxRow)); };
    // X offsets are px/64 and y offsets px*13/256, each clamped to 0..1: 32 px gives 0.5 of a
    // column, 10 px about 0.51 of a row.
    auto fx = [](long px) { return std::min(1.0, std::max(0.0, px * 16.0 / 1024.0)); };
    auto fy = [](long px) { return std::min(1.0, std::max(0.0, px * 13.0 / 256.0)); };
    CellAnchor a;
    a.c1 = clampCol(v[0]);
    a.r1 = clampRow(v[2]);
    // The end cell is never before the start, so a reversed anchor collapses onto the start column
    // or row.
    a.c2 = std::max(a.c1, clampCol(v[4]));
    a.r2 = std::max(a.r1, clampRow(v[6]));
    a.dx1 = fx(v[1]);
    a.dy1 = fy(v[3]);
    a.dx2 = fx(v[5]);
    a.dy2 = fy(v[7]);
    return a;
}

}  // namespace common
}  // namespace reader
