#pragma once

// What an object embedded in a slide shows when its own data can be read:
// a chart, or the cells of a worksheet. Office 97-2003 workbooks keep a
// "Workbook" stream in the object's storage, 2007 workbooks their package in
// a "Package" stream, charts an office suite writes as OpenDocument keep
// it in a "package_stream", and Microsoft Graph its datasheet and chart in
// a "Workbook" stream of its own kind.

#include <memory>
#include <string>
#include <vector>

#include "Intermediate/src/presentation/PresentationModel.h"

struct CHART_INFO;

namespace reader {
namespace PowerPoint {

struct EmbeddedContent {
    std::shared_ptr<CHART_INFO> chart;
    // The object's stored picture shows the chart as its program drew it
    // (Microsoft Graph); the chart only gives its data.
    bool pictureShowsChart = false;
    std::unique_ptr<intermediate::presentation::PPTableData> table;
    // What a document object says (an embedded Word document), for readers
    // of its picture who cannot see it.
    std::wstring text;
    bool empty() const { return !chart && !table && text.empty(); }
};

// The content of an embedded object's storage (the object's compound file);
// subType is the object's kind as the deck lists it (14: an Excel chart,
// whose cells are not shown). Empty when nothing can be read.
EmbeddedContent ReadEmbeddedObject(const std::vector<unsigned char>& storage, unsigned subType);

}  // namespace PowerPoint
}  // namespace reader
