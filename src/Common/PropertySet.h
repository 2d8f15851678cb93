#pragma once

#include <cstddef>

#include "Common/DocumentProperties.h"

class CCompoundStorage;

namespace common {

// Reads the summary properties of one OLE property-set stream (the bytes
// of "\005SummaryInformation" or "\005DocumentSummaryInformation") into
// props; properties already set there stay. Sections of other kinds are
// passed over. Every count, offset and size in the stream is checked
// against the bytes really there. False when the bytes are not a property
// set at all.
bool ReadPropertySetStream(const unsigned char* data, std::size_t size, DocumentProperties& props);

// Both summary streams of a compound file; what is missing stays empty.
DocumentProperties ReadOleDocumentProperties(CCompoundStorage& storage);

}  // namespace common
