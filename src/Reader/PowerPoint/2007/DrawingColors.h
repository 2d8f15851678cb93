#pragma once

#include "Reader/common/DrawingColors.h"
#include "Reader/common/XmlValues.h"

namespace reader {
namespace PowerPoint {
namespace pptx {

using reader::common::ColorResolver;
using reader::common::Theme;
inline double PercentAttr(expatc::DOMNode* node, const char* name, double fallback) {
    return reader::common::AttrPercent(node, name, fallback);
}

}  // namespace pptx
}  // namespace PowerPoint
}  // namespace reader
