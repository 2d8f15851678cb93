#pragma once

#include <memory>
#include <string>

#include "Intermediate/src/odf/TextDocument.h"

namespace reader {
namespace word2007 {

// Reads a Word 2007 package into the text model; null with the conversion's
// error raised when the file is not one (encrypted documents are refused as
// such). Parts the package lacks (styles, numbering, fonts, properties) are
// simply absent; a damaged story keeps what was read before the damage.
std::unique_ptr<intermediate::odf::TextDocumentPackages> ReadDocument(const std::wstring& path);

}  // namespace word2007
}  // namespace reader
