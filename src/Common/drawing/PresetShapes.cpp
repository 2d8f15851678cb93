/*
 * Finds a preset shape's geometry by name in a compiled table of text definitions, and parses each
 * definition into a GeometryDef the first time it is asked for. The binary search needs the table
 * sorted by strcmp order. Parsed results are cached under a mutex and handed out as pointers.
 * Entries are never removed from the cache, so the pointers stay valid.
 */
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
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

// Codes are case-sensitive: lowercase is the full effect, uppercase the lesser one, and anything
// else is the normal fill.
PathFill fillOf(const std::string& code) {
    if (code == "x") return PathFill::eNone;
    if (code == "l") return PathFill::eLighten;
    if (code == "L") return PathFill::eLightenLess;
    if (code == "d") return PathFill::eDarken;
    if (code == "D") return PathFill::eDarkenLess;
    return PathFill::eNorm;
}

// Each line is a one-letter kind, one separator character, then the rest. 'v' and 'g' lines split
// name from formula at the first space, so the formula keeps its own spaces. 'r' sets the text
// rectangle, and 'p' starts a path as "w h fill stroke". Any other line becomes a command of the
// latest path and is dropped before the first 'p'.
GeometryDef parse(const char* text) {
    GeometryDef def;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.size() < 1) continue;
        const char kind = line[0];
        // Index 1 is the separator, so the rest starts at index 2.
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
            // Only the exact word "1" turns the stroke on.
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
    // Each preset is read on its first use, not the whole table at start;
    // the table is sorted by name. Conversions on other threads share it.
    const PresetText* end = kPresets + sizeof kPresets / sizeof *kPresets;
    const PresetText* it = std::lower_bound(kPresets, end, name.c_str(),
                                            [](const PresetText& p, const char* n) { return std::strcmp(p.name, n) < 0; });
    if (it == end || name != it->name) return nullptr;
    static std::mutex lock;
    static std::map<const PresetText*, GeometryDef> read;
    const std::lock_guard<std::mutex> guard(lock);
    std::map<const PresetText*, GeometryDef>::iterator found = read.find(it);
    // Parsing happens inside the lock, so two threads asking for the same new preset parse it only
    // once.
    if (found == read.end()) found = read.emplace(it, parse(it->definition)).first;
    // Inserting into a std::map never moves existing elements, so pointers handed out earlier
    // remain valid.
    return &found->second;
}

}  // namespace drawing
}  // namespace common
