#pragma once

#include <map>
#include <string>

#include "Intermediate/src/odf/TextDocument.h"

namespace reader {
namespace common {
class DomDocFactory;
}

namespace word2007 {

// The style sheet, with every style folded over its bases and the
// document's defaults. A missing part leaves the sheet empty.
void ReadStyles(reader::common::DomDocFactory& package, const std::wstring& part,
                intermediate::odf::TextDocumentStyles& styles);
// The lists; returns the model list id of each numbering id (numbering ids
// that share a definition and restart nothing count on as one list).
std::map<int, int> ReadNumbering(reader::common::DomDocFactory& package, const std::wstring& part,
                                 intermediate::odf::TextNumberingTable& numbering);

}  // namespace word2007
}  // namespace reader
