#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Common/drawing/ShapeLook.h"
#include "Reader/common/Mso/Escher.h"

namespace reader {
namespace escher {

// What a family's drawing gives a shape's look: its stored colours
// resolved (scheme and system references; -1 for one it cannot tell) and
// the fill and line a shape has when its properties do not say. Without a
// resolver, colours are read as stored (blue, green, red) and references
// count as the defaults.
struct LookDefaults {
    std::function<int(std::uint32_t stored)> color;
    unsigned fillColor = 0xFFFFFF, lineColor = 0;
    bool filled = true, lined = true;
    // The bytes of a picture of the drawing's store (1-based), and their
    // extension; null when the family places no picture fills.
    std::function<std::shared_ptr<const std::vector<unsigned char>>(std::uint32_t index, std::string& extension)> picture;
};

// The fill the properties state (solid, gradient, pattern; pictures are
// the family's to place), or none when the fill is off.
::common::drawing::Fill ReadFill(const PropertyMap& properties, const LookDefaults& defaults);
// The shape's whole look: preset or freeform geometry, fill, line with
// its arrowheads and shadow. truncated is set when a freeform was longer
// than a shape may be.
::common::drawing::ShapeLook ReadLook(const MsofbtSpContainer& shape, const LookDefaults& defaults, bool* truncated = nullptr);
// How a picture shape shows its picture: cut at its edges, a transparent
// colour, grey, black and white, brightness and contrast.
::common::drawing::PictureLook ReadPictureLook(const PropertyMap& properties, const LookDefaults& defaults);
// The preset adjust values a legacy shape's adjust properties stand for,
// where the two formats' values can be matched (rounded corners, the
// pointers of callouts); the preset's defaults elsewhere.
::common::drawing::Adjusts AdjustsOf(unsigned shapeType, const PropertyMap& properties);
// A freeform's geometry from its vertices and segments (the geometry
// properties); null when it has none.
std::shared_ptr<::common::drawing::GeometryDef> ReadFreeform(const PropertyMap& properties, bool& truncated);

}  // namespace escher
}  // namespace reader
