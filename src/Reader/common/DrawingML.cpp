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

CellAnchor ReadCellAnchor(expatc::DOMNode* anchor, unsigned maxColumn, unsigned maxRow) {
    CellAnchor a;
    auto corner = [&](expatc::DOMNode* at, unsigned& col, unsigned& row, double& dx, double& dy) {
        col = static_cast<unsigned>(
            std::min<unsigned long>(std::wcstoul(NodeText(child(at, "col")).c_str(), nullptr, 10), maxColumn));
        row = static_cast<unsigned>(
            std::min<unsigned long>(std::wcstoul(NodeText(child(at, "row")).c_str(), nullptr, 10), maxRow));
        double off = 0;
        ::common::ParseDouble(NodeText(child(at, "colOff")).c_str(), off);
        dx = std::min(1.0, std::max(0.0, off / kEmuPerColumn));
        ::common::ParseDouble(NodeText(child(at, "rowOff")).c_str(), off);
        dy = std::min(1.0, std::max(0.0, off / kEmuPerRow));
    };
    corner(child(anchor, "from"), a.c1, a.r1, a.dx1, a.dy1);
    if (expatc::DOMNode* to = child(anchor, "to")) {
        corner(to, a.c2, a.r2, a.dx2, a.dy2);
    } else {
        expatc::DOMNode* ext = child(anchor, "ext");
        const double cx = AttrDouble(ext, "cx", 0) / kEmuPerPixel, cy = AttrDouble(ext, "cy", 0) / kEmuPerPixel;
        a.c2 = a.c1 + static_cast<unsigned>(std::max(0.0, std::min(cx / 64.0, 1000.0)));
        a.r2 = a.r1 + static_cast<unsigned>(std::max(0.0, std::min(cy / 20.0, 1000.0)));
    }
    if (a.c2 < a.c1) a.c2 = a.c1;
    if (a.r2 < a.r1) a.r2 = a.r1;
    return a;
}

std::int16_t EmuToPixels(double emu) {
    return static_cast<std::int16_t>(std::max(0.0, std::min(emu / kEmuPerPixel, 32767.0)));
}

RunProperties ReadRunProperties(expatc::DOMNode* pr) {
    RunProperties p;
    const double size = AttrDouble(pr, "sz", 1100) / 100.0;
    p.height = size >= 1 && size <= 409 ? static_cast<unsigned>(size) : 11;
    p.italic = AttrDouble(pr, "i", 0) != 0 || AttrFlag(pr, "i", false);
    p.bold = AttrDouble(pr, "b", 0) != 0 || AttrFlag(pr, "b", false);
    const char* u = AttrUtf8(pr, "u");
    p.underline = u != nullptr && std::strcmp(u, "none") != 0;
    if (expatc::DOMNode* latin = child(pr, "latin")) {
        p.hasTypeface = true;
        p.typeface = AttrText(latin, "typeface");
    }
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
    if (dot == std::wstring::npos || target.find(L'/', dot) != std::wstring::npos) return false;
    std::unique_ptr<::common::tools::MemoryData> data = package.GetPartData(target);
    if (!data || data->size == 0) return false;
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
