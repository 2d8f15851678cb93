#pragma once

// What an object embedded in a slide shows when its own data can be read:
// a chart, or the cells of a worksheet. Office 97-2003 workbooks keep a
// "Workbook" stream in the object's storage, 2007 workbooks their package in
// a "Package" stream, and charts an office suite writes as OpenDocument keep
// it in a "package_stream".

#include <memory>
#include <vector>

#include "Intermediate/src/presentation/PresentationModel.h"

struct CHART_INFO;

namespace reader {
namespace PowerPoint {

struct EmbeddedContent {
    std::shared_ptr<CHART_INFO> chart;
    std::unique_ptr<intermediate::presentation::PPTableData> table;
    bool empty() const { return !chart && !table; }
};

// The content of an embedded object's storage (the object's compound file);
// subType is the object's kind as the deck lists it (14: an Excel chart,
// whose cells are not shown). Empty when nothing can be read.
EmbeddedContent ReadEmbeddedObject(const std::vector<unsigned char>& storage, unsigned subType);

}  // namespace PowerPoint
}  // namespace reader
