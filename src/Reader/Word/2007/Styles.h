#pragma once

#include <map>
#include <string>

#include "Intermediate/src/odf/TextDocument.h"

namespace reader {
namespace common {
class DomDocFactory;
}

namespace word2007 {

// What a table style gives the tables that name it: their edges and cell
// margins, and the fills of the whole table, of its first row and of every
// other row (-1: none); the first row's and column's text may be bold and
// coloured.
struct TableLook {
    intermediate::odf::BorderList borders;
    int marginLeft = -1, marginRight = -1, marginTop = -1, marginBottom = -1;  // twips
    int fill = -1, firstRowFill = -1, bandFill = -1;
    int firstRowBold = -1, firstRowColour = -1;  // -1: not said
    int firstColumnBold = -1, firstColumnColour = -1;
    // The spacing the style gives paragraphs of the default style in its cells.
    int spacingBefore = -1, spacingAfter = -1, lineSpacing = -1, lineRule = 0;
    std::wstring basedOn;
};
using TableLooks = std::map<std::wstring, TableLook>;

// The style sheet, with every style folded over its bases and the
// document's defaults. A missing part leaves the sheet empty. Table styles'
// looks, folded over their bases, go to tables when asked for.
void ReadStyles(reader::common::DomDocFactory& package, const std::wstring& part,
                intermediate::odf::TextDocumentStyles& styles, TableLooks* tables = nullptr);
// The lists; returns the model list id of each numbering id (numbering ids
// that share a definition and restart nothing count on as one list).
std::map<int, int> ReadNumbering(reader::common::DomDocFactory& package, const std::wstring& part,
                                 intermediate::odf::TextNumberingTable& numbering);

}  // namespace word2007
}  // namespace reader
