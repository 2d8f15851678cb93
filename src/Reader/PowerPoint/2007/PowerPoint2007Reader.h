#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "Intermediate/src/presentation/PresentationModel.h"

namespace reader {
namespace PowerPoint {

// Reads a PowerPoint 2007 package into the presentation model; null with the
// conversion's error raised when the file is not one (an encrypted deck is
// refused as encrypted). Slides come in the order the presentation lists
// them; hidden slides are left out, and a slide that cannot be read is left
// out with a warning while the others convert. Geometry stays in EMU.
std::unique_ptr<intermediate::presentation::PresentationPackages> ReadPresentation2007(const std::wstring& path);
// The same for a package held in memory (the bytes are copied).
std::unique_ptr<intermediate::presentation::PresentationPackages> ReadPresentation2007(const void* data, std::size_t size);

}  // namespace PowerPoint
}  // namespace reader
