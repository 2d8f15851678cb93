#pragma once

#include <functional>
#include <map>
#include <string>

#include "Common/drawing/ShapeLook.h"

namespace output {
namespace svg {

// The gradients, patterns and arrowheads of one page: each distinct one is
// defined once, in the first drawing that uses it, and referred to after.
class Defs {
public:
    explicit Defs(std::string prefix = "tsro-d") : m_prefix(std::move(prefix)) {}
    // The id of a definition whose markup (without id) is body, wrapped in
    // element with attributes; new ones wait in pending().
    std::string define(const std::string& element, const std::string& attributes, const std::string& body);
    // Definitions not yet written; emptied by the call.
    std::string takePending();

private:
    std::string m_prefix;
    std::map<std::string, std::string> m_ids;
    std::string m_pending;
    unsigned m_next = 0;
};

// Where a shape sits on the page, in pixels, as the document places it.
struct Frame {
    double left = 0, top = 0, width = 0, height = 0;
    double rotation = 0;  // degrees clockwise
    bool flipH = false, flipV = false;
    int zIndex = 0;
};

// The address (already fit for an attribute) a picture fill is written
// under, empty when it cannot be shown.
typedef std::function<std::string(const ::common::drawing::Fill&)> PictureHref;

struct Drawing {
    std::string html;  // one <svg> element, empty when nothing shows
    // Where the shape's text goes, in page pixels before rotation.
    double textLeft = 0, textTop = 0, textWidth = 0, textHeight = 0;
    bool truncated = false;  // the geometry was cut at a cap
};

// The shape as one absolutely placed inline <svg>: its outline filled and
// stroked as the look says. Only numbers, colours and ids of our own are
// written into it.
Drawing DrawShape(const ::common::drawing::ShapeLook& look, const Frame& frame, double pxPerPoint, Defs& defs,
                  const PictureHref& href);

// A fill over a whole page area (a slide's background), behind everything.
std::string DrawBackground(const ::common::drawing::Fill& fill, double width, double height, Defs& defs, const PictureHref& href);

// The CSS that shows a picture as its look says (an SVG filter for its
// colours, its opacity); the filter waits in defs. Empty for none.
std::string PictureCss(const ::common::drawing::PictureLook& look, Defs& defs);
// Definitions not yet written, in an invisible <svg> of their own.
std::string PendingDefs(Defs& defs);

// "#RRGGBB".
std::string Hex(unsigned rgb);
// "#RRGGBB", or "rgba(r,g,b,a)" when not opaque.
std::string Rgba(unsigned rgb, double alpha);
// A number as few characters as two decimals need.
std::string Num(double v);

}  // namespace svg
}  // namespace output
