// Draws the fuzzer's bytes as a shape: the first byte picks how they are
// read (DrawingML shape properties, a drawing property table with a
// freeform, a preset with adjust values, or a legacy VML path), the rest
// is the shape.
#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>

#include "Common/drawing/Geometry.h"
#include "Common/xml/DOM.h"
#include "Common/xml/Traversal.h"
#include "Output/ShapeSvg.h"
#include "Reader/common/DrawingMLShape.h"
#include "Reader/common/Mso/EscherLook.h"
#include "Reader/common/VmlShape.h"

namespace {

void draw(const common::drawing::ShapeLook& look, double w, double h) {
    output::svg::Defs defs;
    output::svg::Frame frame;
    frame.width = w, frame.height = h, frame.rotation = w - h;
    output::svg::DrawShape(look, frame, 1.5, defs, [](const common::drawing::Fill&) { return std::string("p.png"); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    const int mode = data[0] % 4;
    const double w = data[1] * 4.0, h = data[2] * 4.0;
    const std::string rest(reinterpret_cast<const char*>(data) + 3, size - 3);
    common::drawing::ShapeLook look;
    if (mode == 0) {
        expatc::DOMDocument doc;
        doc.parseXML(rest.data(), static_cast<int>(rest.size()), nullptr);
        expatc::DOMNode* root = doc.getDocumentElement();
        if (root == nullptr) return 0;
        reader::common::LookContext context;
        context.color = [](expatc::DOMNode* holder, double* alpha) {
            if (alpha != nullptr) *alpha = 0.5;
            return holder != nullptr && holder->getFirstChild() != nullptr ? 0x123456 : -1;
        };
        bool truncated = false;
        reader::common::ReadGeometry(root, look, &truncated);
        reader::common::ReadFill(root, context, look.fill);
        reader::common::ReadLine(reader::common::childByLocalName(root, "ln"), context, look.line);
        reader::common::ReadShadow(reader::common::childByLocalName(root, "effectLst"), context, look.shadow);
    } else if (mode == 1) {
        std::stringstream s(rest);
        reader::escher::PropertyMap properties;
        const unsigned count = rest.empty() ? 0 : static_cast<unsigned char>(rest[0]);
        s.get();
        if (!reader::escher::ReadPropertyTable(s, static_cast<std::uint32_t>(rest.size() - 1), count, properties)) return 0;
        bool truncated = false;
        look.custom = reader::escher::ReadFreeform(properties, truncated);
        reader::escher::LookDefaults defaults;
        look.fill = reader::escher::ReadFill(properties, defaults);
    } else if (mode == 3) {
        bool truncated = false;
        look.custom = reader::common::VmlPath(rest, data[1], data[2], truncated);
        const char* attributes[] = {"points", rest.c_str(), nullptr};
        reader::common::VmlLook("polyline", attributes, nullptr);
    } else {
        // A preset's name up to the first NUL, then adjust values.
        const std::size_t end = rest.find('\0');
        look.preset = rest.substr(0, end);
        for (std::size_t at = end == std::string::npos ? rest.size() : end + 1; at + 4 <= rest.size() && look.adjusts.size() < 8; at += 4) {
            std::int32_t v;
            std::memcpy(&v, rest.data() + at, 4);
            look.adjusts.emplace_back("adj" + std::to_string(look.adjusts.size() + 1), v);
            look.adjusts.emplace_back("adj", v);
        }
    }
    look.line.visible = true;
    look.line.tail.kind = common::drawing::LineEnd::eArrow;
    draw(look, w, h);
    return 0;
}
