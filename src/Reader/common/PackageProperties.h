#pragma once

#include "Common/DocumentProperties.h"
#include "Common/xml/DOM.h"

namespace reader {
namespace common {

class DomDocFactory;

// The core properties (the root element of "docProps/core.xml") into props;
// what props already holds stays. A date with a month outside 1..12 sets
// badDate; any other date that cannot be read is left out.
void ReadCoreProperties(expatc::DOMNode* root, ::common::DocumentProperties& props, bool* badDate = nullptr);
// The application properties (the root element of "docProps/app.xml").
void ReadAppProperties(expatc::DOMNode* root, ::common::DocumentProperties& props);
// Both parts of a package, when it has them.
::common::DocumentProperties ReadPackageProperties(DomDocFactory& package, bool* badDate = nullptr);

}  // namespace common
}  // namespace reader
