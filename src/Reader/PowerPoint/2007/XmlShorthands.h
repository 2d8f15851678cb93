#pragma once

#include "Reader/common/XmlShorthands.h"

namespace reader {
namespace PowerPoint {
namespace pptx {

using namespace reader::common::xml;

}  // namespace pptx
}  // namespace PowerPoint
}  // namespace reader
