#pragma once

#include <map>
#include <memory>
#include <string>

#include "Common/drawing/ShapeLook.h"

namespace reader {
namespace common {

// What a legacy (VML) shape type gives the shapes that name it.
struct VmlShapeType {
    unsigned spt = 0;      // "o:spt", the legacy shape type
    std::string path;      // its own outline
    std::string coordsize;
};

// A VML colour ("#RRGGBB", "#RGB", a colour name, "black [8]"); false when
// it names none we know (a scheme or system colour).
bool VmlColor(const char* text, unsigned& rgb);
// A length as VML writes it ("1.5pt", "2mm", "0.1in", "3px", a bare number
// of EMU for line widths when emuBare) in points; fallback when unreadable.
double VmlLength(const char* text, double fallback, bool emuBare = false);
// A property of a CSS-like style attribute ("width:120pt;left:3pt"), by
// its exact name; empty when absent.
std::string VmlStyleValue(const char* style, const char* property);
// A fraction as VML writes it ("0.5", "50%", "32768f"); fallback when unreadable.
double VmlFraction(const char* text, double fallback);

// The look an element (rect, roundrect, oval, line, polyline, shape) states
// in its attributes, over the shape type it names (may be null).
::common::drawing::ShapeLook VmlLook(const char* element, const char** attributes, const VmlShapeType* type);
// A v:fill or v:stroke child's attributes, over the look.
void VmlFillChild(const char** attributes, ::common::drawing::ShapeLook& look);
void VmlStrokeChild(const char** attributes, ::common::drawing::ShapeLook& look);
// A VML path ("m0,0l21600,0,21600,21600xe") over a coordinate space of
// width by height; null when it uses formulas or draws nothing.
std::shared_ptr<::common::drawing::GeometryDef> VmlPath(const std::string& path, double width, double height, bool& truncated);

}  // namespace common
}  // namespace reader
