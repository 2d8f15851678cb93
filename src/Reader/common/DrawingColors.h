#pragma once

#include <map>
#include <string>
#include <vector>

#include "Common/xml/DOM.h"

namespace reader {
namespace common {

// What a theme part gives a slide: its colour scheme, its two fonts and the
// fill and line styles shapes refer to by index.
struct Theme {
    std::map<std::string, int> colors;  // "dk1", "accent1"... to 0xRRGGBB
    std::wstring majorFont, minorFont;  // Latin faces
    std::vector<expatc::DOMNode*> fillStyles, lineStyles, backgroundFills;

    static Theme Read(expatc::DOMNode* themeRoot);
    // The style a reference's index names: fills 1..n, then background
    // fills from 1001; lines 1..n. Null when there is none.
    expatc::DOMNode* FillStyle(double idx) const;
    expatc::DOMNode* LineStyle(double idx) const;
};

// Turns colour elements into 0xRRGGBB through a theme and the colour map in
// force (p:clrMap, overridden by a slide's p:clrMapOvr). -1 stands for none.
class ColorResolver {
public:
    ColorResolver() = default;
    ColorResolver(const Theme* theme, std::map<std::string, std::string> colorMap)
        : m_theme(theme), m_map(std::move(colorMap)) {}

    // The colour map of a p:clrMap element (its attributes), on top of base.
    static std::map<std::string, std::string> ReadColorMap(expatc::DOMNode* clrMap,
                                                           const std::map<std::string, std::string>& base);

    // A colour element (a:srgbClr, a:schemeClr, a:sysClr, a:prstClr,
    // a:scrgbClr, a:hslClr) with its modifiers applied. phClr stands for
    // the colour a style reference passes in. alpha, when given, receives
    // the opacity (1 when none is set).
    int Choice(expatc::DOMNode* element, int phClr = -1, double* alpha = nullptr) const;
    // The first colour element among node's children.
    int Of(expatc::DOMNode* node, int phClr = -1, double* alpha = nullptr) const;
    // A scheme name ("tx1", "accent2") through the map and the theme.
    int Scheme(const std::string& name) const;

    enum FillKind { eFillUnset, eFillNone, eFillColor, eFillPicture };
    // The fill a properties element (spPr, tcPr, rPr, bgPr) states among its
    // children: none, a colour (a gradient gives its first stop, a pattern
    // its foreground), a picture, or nothing said.
    FillKind Fill(expatc::DOMNode* properties, int& color, int phClr = -1, double* alpha = nullptr) const;
    // One fill element itself (a theme's fill styles are such elements);
    // eFillUnset when it is none.
    FillKind FillElement(expatc::DOMNode* element, int& color, int phClr = -1, double* alpha = nullptr) const;

    // "+mj-lt" and "+mn-lt" name the theme's fonts; any other face is itself.
    std::wstring Face(const std::wstring& typeface) const;

    const Theme* theme() const { return m_theme; }

private:
    const Theme* m_theme = nullptr;
    std::map<std::string, std::string> m_map;
};

}  // namespace common
}  // namespace reader
