#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace common {
namespace drawing {

struct Point {
    double x = 0, y = 0;
};

// How a path of a shape is filled: with the shape's fill, not at all, or
// with the fill lightened or darkened (the top of a can, the side of a cube).
enum class PathFill : unsigned char { eNorm, eNone, eLighten, eLightenLess, eDarken, eDarkenLess };

// A shape's geometry as the formats define it: adjust values, guide
// formulas, paths over them and the text rectangle. Values stay formulas
// until traced at a size. Presets and custom geometry share this form.
struct GeometryDef {
    struct Guide {
        std::string name, formula;
    };
    struct Command {
        char kind = 'z';  // m(ove) l(ine) a(rc: wR hR stAng swAng) q(uad) c(ubic) z(close)
        std::vector<std::string> args;
    };
    struct Path {
        double w = 0, h = 0;  // the path's own coordinate space; 0: the shape's
        PathFill fill = PathFill::eNorm;
        bool stroke = true;
        std::vector<Command> commands;
    };
    std::vector<Guide> adjusts, guides;
    std::vector<Path> paths;
    bool hasTextRect = false;
    std::string textRect[4];  // l t r b
};

// An adjust value a shape sets over its geometry's default ("adj", 50000).
typedef std::vector<std::pair<std::string, double>> Adjusts;

// The preset of that name ("can", "rightArrow"), null when unknown.
const GeometryDef* PresetGeometry(const std::string& name);

// One traced command, absolute: move, line, cubic curve or close.
struct PathCommand {
    enum Kind : unsigned char { eMove, eLine, eCubic, eClose };
    Kind kind = eMove;
    Point p[3];
};

struct TracedPath {
    PathFill fill = PathFill::eNorm;
    bool stroke = true;
    std::vector<PathCommand> commands;
};

struct TracedShape {
    std::vector<TracedPath> paths;
    double textLeft = 0, textTop = 0, textRight = 0, textBottom = 0;
    bool truncated = false;  // a cap cut the geometry short
};

// Bounds on what one shape may cost, whatever its geometry says.
const std::size_t kMaxTracedCommands = 20000;
const std::size_t kMaxGuides = 2000;

// The geometry at a size (any unit, y down): arcs and quadratic curves
// become cubics, every coordinate finite and near the shape.
TracedShape Trace(const GeometryDef& def, double width, double height, const Adjusts& adjusts = Adjusts());

// One formula ("*/ w adj 100000") over named values; an unknown name counts
// 0, a division by zero gives 0.
double EvaluateFormula(const std::string& formula, const std::vector<std::pair<std::string, double>>& values);

}  // namespace drawing
}  // namespace common
