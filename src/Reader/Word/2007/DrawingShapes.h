#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Common/drawing/ShapeLook.h"
#include "Reader/common/DrawingColors.h"
#include "Reader/common/VmlShape.h"
#include "Reader/common/XmlCapture.h"

namespace intermediate {
namespace odf {
class TextBoxProperties;
}
}  // namespace intermediate

namespace reader {
namespace word2007 {

// The legacy shape types a document defines, by id, for the shapes after.
typedef std::map<std::string, reader::common::VmlShapeType> VmlShapeTypes;

// Follows the shapes of one drawing (DrawingML or legacy VML) as its
// elements stream by: groups and canvases with their coordinate spaces,
// each shape's place and look.
class DrawingShapes {
public:
    // A legacy drawing (w:pict) comes with the document's shape types.
    DrawingShapes(const reader::common::Theme* theme, VmlShapeTypes* vmlTypes = nullptr);

    enum Event { eNothing, eCanvasBegins, eCanvasEnds, eShapeEnds };
    // Elements inside the drawing; the properties the shapes need are kept
    // here (consumed() says so) and not seen by the caller.
    Event start(const char* name, const char** attributes);
    Event end(const char* name);
    bool consumed() const { return m_capture.active() || m_justCaptured; }

    void setExtent(long long cx, long long cy) { m_cx = cx, m_cy = cy; }
    bool inCanvas() const { return m_canvas; }
    // The canvas's size in points.
    double canvasWidth() const { return m_canvasWidth; }
    double canvasHeight() const { return m_canvasHeight; }
    bool inShape() const { return m_inShape; }

    struct Shape {
        double left = 0, top = 0, width = 0, height = 0;  // points, in the canvas
        double rotation = 0;
        bool flipH = false, flipV = false, placed = false;
        std::shared_ptr<::common::drawing::ShapeLook> look;
        double insets[4] = {-1, -1, -1, -1};
        int anchor = 0;  // 0 top, 1 middle, 2 bottom
        // The text box the shape's text went into, to be given its look.
        intermediate::odf::TextBoxProperties* box = nullptr;
    };
    Shape& shape() { return m_shape; }
    // A picture's relationship id and look, from its blipFill.
    const std::wstring& pictureId() const { return m_pictureId; }
    const std::shared_ptr<::common::drawing::PictureLook>& pictureLook() const { return m_pictureLook; }
    // Puts the shape's place and look on a text box's properties.
    void apply(intermediate::odf::TextBoxProperties& box) const;

private:
    struct Space {
        // Child coordinates to the canvas's EMU: x * scale + offset.
        double sx = 1, sy = 1, ox = 0, oy = 0;
    };
    void groupProperties(expatc::DOMNode* grpSpPr);
    void shapeProperties();
    Event vmlStart(const char* local, const char** attributes);
    Event vmlEnd(const char* local);
    // A VML element's box (style left, top, width, height) in the canvas.
    void vmlPlace(const char** attributes);

    reader::common::ColorResolver m_colors;
    reader::common::XmlCapture m_capture;
    std::string m_capturing;  // the kept element's local name
    bool m_justCaptured = false;
    std::vector<Space> m_spaces;
    long long m_cx = 0, m_cy = 0;
    double m_canvasWidth = 0, m_canvasHeight = 0;
    bool m_canvas = false, m_inShape = false;
    int m_groupDepth = 0;
    Shape m_shape;
    std::unique_ptr<expatc::DOMDocument> m_spPr, m_style, m_bodyPr;
    std::wstring m_pictureId;
    VmlShapeTypes* m_vmlTypes;
    bool m_vml = false;        // the shape is a VML one
    int m_depth = 0, m_shapeDepth = 0, m_vmlGroups = 0;
    std::shared_ptr<::common::drawing::PictureLook> m_pictureLook;
};

}  // namespace word2007
}  // namespace reader
