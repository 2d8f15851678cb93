#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>

#include "Common/drawing/Geometry.h"

namespace common {
namespace drawing {

namespace {

struct PresetText {
    const char* name;
    const char* definition;
};

const PresetText kPresets[] = {
#include "Common/drawing/PresetShapeTable.inc"
};

PathFill fillOf(const std::string& code) {
    if (code == "x") return PathFill::eNone;
    if (code == "l") return PathFill::eLighten;
    if (code == "L") return PathFill::eLightenLess;
    if (code == "d") return PathFill::eDarken;
    if (code == "D") return PathFill::eDarkenLess;
    return PathFill::eNorm;
}

GeometryDef parse(const char* text) {
    GeometryDef def;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.size() < 1) continue;
        const char kind = line[0];
        const std::string rest = line.size() > 2 ? line.substr(2) : std::string();
        if (kind == 'v') {
            const std::size_t space = rest.find(' ');
            def.adjusts.push_back(GeometryDef::Guide{rest.substr(0, space), rest.substr(space + 1)});
            continue;
        }
        if (kind == 'g') {
            const std::size_t space = rest.find(' ');
            def.guides.push_back(GeometryDef::Guide{rest.substr(0, space), rest.substr(space + 1)});
            continue;
        }
        std::istringstream words(rest);
        std::vector<std::string> args;
        std::string word;
        while (words >> word) args.push_back(word);
        if (kind == 'r' && args.size() == 4) {
            def.hasTextRect = true;
            std::copy(args.begin(), args.end(), def.textRect);
        } else if (kind == 'p' && args.size() == 4) {
            GeometryDef::Path path;
            path.w = std::atof(args[0].c_str());
            path.h = std::atof(args[1].c_str());
            path.fill = fillOf(args[2]);
            path.stroke = args[3] == "1";
            def.paths.push_back(path);
        } else if (!def.paths.empty()) {
            GeometryDef::Command c;
            c.kind = kind;
            c.args = std::move(args);
            def.paths.back().commands.push_back(std::move(c));
        }
    }
    return def;
}

}  // namespace

const GeometryDef* PresetGeometry(const std::string& name) {
    // Read once; the table is sorted by name.
    static const std::map<std::string, GeometryDef> presets = [] {
        std::map<std::string, GeometryDef> m;
        for (const PresetText& p : kPresets) m.emplace(p.name, parse(p.definition));
        return m;
    }();
    const std::map<std::string, GeometryDef>::const_iterator it = presets.find(name);
    return it != presets.end() ? &it->second : nullptr;
}

}  // namespace drawing
}  // namespace common
