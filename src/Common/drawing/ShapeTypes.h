#pragma once

namespace common {
namespace drawing {

// The preset geometry that draws a legacy (binary and VML) shape type
// ("o:spt", the shape record's instance); null for freeforms, text effects
// and types without an outline.
const char* PresetOfMsoShapeType(unsigned type);

}  // namespace drawing
}  // namespace common
