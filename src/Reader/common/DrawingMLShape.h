#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Common/drawing/ShapeLook.h"
#include "Common/xml/DOM.h"
#include "Reader/common/DrawingColors.h"

namespace reader {
namespace common {

// What the look of a DrawingML shape needs from the family reading it:
// the colour of an element's first colour child (-1: none; alpha receives
// the opacity) and the bytes of a picture by relationship id.
struct LookContext {
    std::function<int(expatc::DOMNode* holder, double* alpha)> color;
    std::function<std::shared_ptr<const std::vector<unsigned char>>(const std::wstring& id, std::string& extension)> picture;
};

// A fill element (a:noFill, a:solidFill, a:gradFill, a:pattFill,
// a:blipFill); false when node is none of them.
bool ReadFillElement(expatc::DOMNode* node, const LookContext& context, ::common::drawing::Fill& out);
// The fill a properties element (spPr, bgPr) states among its children;
// false when it states none.
bool ReadFill(expatc::DOMNode* properties, const LookContext& context, ::common::drawing::Fill& out);
// What an a:ln element states, over what out already holds: true when it
// says whether the line shows (a fill or a:noFill).
bool ReadLine(expatc::DOMNode* ln, const LookContext& context, ::common::drawing::Line& out);
// An a:effectLst's outer shadow; false when there is none.
bool ReadShadow(expatc::DOMNode* effectList, const LookContext& context, ::common::drawing::Shadow& out);
// How a picture fill (a:blipFill, pic:blipFill) shows its picture: the
// source rectangle cut and the blip's colour changes.
::common::drawing::PictureLook ReadPictureLook(expatc::DOMNode* blipFill, const LookContext& context);
// The geometry of a properties element: a:prstGeom with its adjust values
// or a:custGeom. False when it states none. truncated is set when a
// custom geometry was longer than a shape may be.
bool ReadGeometry(expatc::DOMNode* properties, ::common::drawing::ShapeLook& out, bool* truncated = nullptr);

// The look of a shape that inherits from nothing but its style: its
// properties (spPr) over the theme's styles its style element names. A
// picture fill is left to the caller (none here).
::common::drawing::ShapeLook ReadShapeLook(expatc::DOMNode* spPr, expatc::DOMNode* style, const ColorResolver& colors);
// The same for a shape element, its spPr and style among its children;
// null for a null shape.
std::shared_ptr<const ::common::drawing::ShapeLook> ReadShapeLook(expatc::DOMNode* shape, const Theme& theme);
// Colours through a resolver, style references passing phClr.
LookContext ColorContext(const ColorResolver& colors, int phClr);

}  // namespace common
}  // namespace reader
