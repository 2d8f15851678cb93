#pragma once

#include <expat.h>

namespace expatc {

// A parser for the parts of the 2007 packages. Those formats never need a
// DTD: references to entities a document declares are dropped instead of
// expanded, so an entity bomb in the text costs nothing and the rest of the
// part is still read. Null when expat has no memory.
XML_Parser CreatePartParser();

}  // namespace expatc
