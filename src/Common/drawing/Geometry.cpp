/*
 * Turns a shape geometry made of guide formulas and path commands into absolute drawing commands
 * at a given size. Trace first fills a table of named values in order: built-in size values, then
 * adjusts (a caller's override or the default formula), then guides. Each formula can read only
 * names set before it. Each path is then walked by a Tracer. It scales coordinates from the path's
 * own space, clamps them near the shape, and turns quadratic curves and arcs into cubics. All
 * paths draw from one command budget. When guides pass their cap or the budget runs out, tracing
 * stops and the shape is marked truncated.
 */
#include "Common/drawing/Geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

namespace common {
namespace drawing {

namespace {

const double kPi = 3.14159265358979323846;
// Angles count in 60000ths of a degree.
const double kAngleUnit = 60000.0;

// The value table that formulas read, keyed by name; a later assignment to a name replaces the
// earlier one.
typedef std::unordered_map<std::string, double> Values;

// Example: 5400000 is 90 degrees in these units and gives pi/2.
double radians(double angle) { return angle / kAngleUnit * kPi / 180.0; }

// NaN and infinities become 0, so no later step can spread them into coordinates.
double finite(double v) { return std::isfinite(v) ? v : 0.0; }

// A token counts as a number only if it starts like one and strtod consumes all of it. "3cd4"
// starts with a digit, but strtod stops at 'c', so it is looked up as a name instead.
bool number(const std::string& token, double& out) {
    if (token.empty()) return false;
    const char c = token[0];
    if (!(c == '-' || c == '+' || c == '.' || (c >= '0' && c <= '9'))) return false;
    char* end = nullptr;
    out = std::strtod(token.c_str(), &end);
    return end != nullptr && *end == '\0' && std::isfinite(out);
}

// A literal number is tried first, then the name table; an unknown name yields 0 rather than an
// error.
double value(const std::string& token, const Values& values) {
    double v = 0;
    if (number(token, v)) return v;
    const Values::const_iterator it = values.find(token);
    return it != values.end() ? it->second : 0.0;
}

double evaluate(const std::string& formula, const Values& values) {
    // Operator and up to three arguments, space-separated.
    std::string tokens[4];
    std::size_t n = 0, i = 0;
    // A token is kept only when i moved past start, so leading, repeated or trailing spaces add no
    // empty tokens.
    while (i < formula.size() && n < 4) {
        while (i < formula.size() && formula[i] == ' ') ++i;
        const std::size_t start = i;
        while (i < formula.size() && formula[i] != ' ') ++i;
        if (i > start) tokens[n++] = formula.substr(start, i - start);
    }
    if (n == 0) return 0;
    const std::string& op = tokens[0];
    const double x = n > 1 ? value(tokens[1], values) : 0;
    const double y = n > 2 ? value(tokens[2], values) : 0;
    const double z = n > 3 ? value(tokens[3], values) : 0;
    double r = 0;
    // An unknown operator leaves r at 0. "?:" picks y only when x is strictly positive. "pin"
    // clamps y into x..z, testing the lower bound first. "at2" answers in 60000ths of a degree, so
    // "at2 1 1" gives 45*60000 = 2700000.
    if (op == "val") r = x;
    else if (op == "*/") r = z != 0 ? x * y / z : 0;
    else if (op == "+-") r = x + y - z;
    else if (op == "+/") r = z != 0 ? (x + y) / z : 0;
    else if (op == "?:") r = x > 0 ? y : z;
    else if (op == "abs") r = std::fabs(x);
    else if (op == "at2") r = std::atan2(y, x) * 180.0 / kPi * kAngleUnit;
    else if (op == "cat2") r = x * std::cos(std::atan2(z, y));
    else if (op == "sat2") r = x * std::sin(std::atan2(z, y));
    else if (op == "cos") r = x * std::cos(radians(y));
    else if (op == "sin") r = x * std::sin(radians(y));
    else if (op == "tan") r = x * std::tan(radians(y));
    else if (op == "max") r = std::max(x, y);
    else if (op == "min") r = std::min(x, y);
    else if (op == "mod") r = std::sqrt(x * x + y * y + z * z);
    else if (op == "pin") r = y < x ? x : y > z ? z : y;
    else if (op == "sqrt") r = x > 0 ? std::sqrt(x) : 0;
    // For example, tan at 90 degrees or an overflowing product would give a non-finite result
    // here, and it comes back as 0.
    return finite(r);
}

// Example: w=200 and h=100 give ss=100, ls=200, hc=100, wd4=50 and ssd2=50. The cd names are
// fractions of a full turn in 60000ths of a degree, so cd4 is 5400000.
void builtins(Values& v, double w, double h) {
    const double ss = std::min(w, h), ls = std::max(w, h);
    v["l"] = 0, v["t"] = 0, v["r"] = w, v["b"] = h, v["w"] = w, v["h"] = h;
    v["hc"] = w / 2, v["vc"] = h / 2, v["ss"] = ss, v["ls"] = ls;
    static const int kDivisors[] = {2, 3, 4, 5, 6, 8, 10, 12, 16, 32};
    for (int d : kDivisors) {
        const std::string n = std::to_string(d);
        v["wd" + n] = w / d;
        v["hd" + n] = h / d;
        v["ssd" + n] = ss / d;
    }
    const double c = 360 * kAngleUnit;
    v["cd2"] = c / 2, v["cd4"] = c / 4, v["cd8"] = c / 8;
    v["3cd4"] = c * 3 / 4, v["3cd8"] = c * 3 / 8, v["5cd8"] = c * 5 / 8, v["7cd8"] = c * 7 / 8;
}

// Traces one path, keeping every coordinate within reach of the shape.
class Tracer {
public:
    // The budget is a reference to the caller's counter, so every path of one shape spends from
    // it. sx and sy map the path's coordinate space onto the shape's.
    Tracer(const Values& values, double sx, double sy, double limit, std::size_t& budget)
        : m_values(values), m_sx(sx), m_sy(sy), m_limit(limit), m_budget(budget) {}

    // Commands with too few arguments and unknown kinds are skipped. False means the budget ran
    // out part way; the commands added so far stay in out.
    bool run(const GeometryDef::Path& path, TracedPath& out) {
        for (const GeometryDef::Command& c : path.commands) {
            const std::vector<std::string>& a = c.args;
            switch (c.kind) {
                case 'm':
                    if (a.size() < 2) break;
                    // A move sets both the pen and the figure start that a later close returns to.
                    m_current = m_start = point(a[0], a[1]);
                    if (!add(out, PathCommand::eMove, m_current)) return false;
                    m_open = true;
                    break;
                case 'l':
                    if (a.size() < 2) break;
                    if (!begin(out)) return false;
                    m_current = point(a[0], a[1]);
                    if (!add(out, PathCommand::eLine, m_current)) return false;
                    break;
                case 'q':
                    if (a.size() < 4) break;
                    if (!begin(out)) return false;
                    if (!quad(out, point(a[0], a[1]), point(a[2], a[3]))) return false;
                    break;
                case 'c':
                    if (a.size() < 6) break;
                    if (!begin(out)) return false;
                    if (!add(out, PathCommand::eCubic, point(a[0], a[1]), point(a[2], a[3]), point(a[4], a[5]))) return false;
                    // The cubic's end point, already clamped by point, becomes the pen position.
                    m_current = out.commands.back().p[2];
                    break;
                case 'a':
                    if (a.size() < 4) break;
                    if (!begin(out)) return false;
                    // Only the radii are scaled into shape units; the start and sweep angles stay
                    // in 60000ths of a degree.
                    if (!arc(out, value(a[0], m_values) * m_sx, value(a[1], m_values) * m_sy, value(a[2], m_values),
                             value(a[3], m_values)))
                        return false;
                    break;
                case 'z':
                    // A close with no open figure adds nothing, so repeated closes produce a
                    // single one.
                    if (!m_open) break;
                    if (!add(out, PathCommand::eClose, m_start)) return false;
                    m_current = m_start;
                    m_open = false;
                    break;
                default: break;
            }
        }
        return true;
    }

private:
    // Non-finite values become 0 first; with a limit of 2000, a value of 5000 becomes 2000 and
    // -5000 becomes -2000.
    double clamp(double v) const { return std::max(-m_limit, std::min(m_limit, finite(v))); }

    Point point(const std::string& x, const std::string& y) const {
        return Point{clamp(value(x, m_values) * m_sx), clamp(value(y, m_values) * m_sy)};
    }

    // A drawing command after a close starts from where the figure began.
    bool begin(TracedPath& out) {
        // Drawing after a close, or before any move, first emits a move to the pen. After a close
        // the pen is the figure start, so the new figure begins there.
        if (m_open) return true;
        m_open = true;
        return add(out, PathCommand::eMove, m_current);
    }

    // Each command costs one unit of the shared budget. At zero, nothing is added, and false stops
    // the whole trace.
    bool add(TracedPath& out, PathCommand::Kind kind, Point a, Point b = Point(), Point c = Point()) {
        if (m_budget == 0) return false;
        --m_budget;
        PathCommand cmd;
        cmd.kind = kind;
        cmd.p[0] = a, cmd.p[1] = b, cmd.p[2] = c;
        out.commands.push_back(cmd);
        return true;
    }

    // Degree elevation: each cubic control lies two thirds of the way from an end point toward the
    // quadratic control. Example: p0=(0,0), q=(3,3) and end=(6,0) give c1=(2,2) and c2=(4,2).
    bool quad(TracedPath& out, Point q, Point end) {
        const Point p0 = m_current;
        const Point c1{p0.x + 2.0 / 3.0 * (q.x - p0.x), p0.y + 2.0 / 3.0 * (q.y - p0.y)};
        const Point c2{end.x + 2.0 / 3.0 * (q.x - end.x), end.y + 2.0 / 3.0 * (q.y - end.y)};
        m_current = end;
        return add(out, PathCommand::eCubic, c1, c2, end);
    }

    // The angle of the ellipse's parameter at a visual angle: the formats
    // give the angle a point is seen at from the centre.
    static double parameter(double wR, double hR, double visual) {
        // For a circle the result equals the visual angle. For wR=2 and hR=1 at 45 degrees, it is
        // atan2(2*0.707, 0.707), about 63.4 degrees.
        const double a = radians(visual);
        return std::atan2(wR * std::sin(a), hR * std::cos(a));
    }

    // The pen is taken to lie on the ellipse at the start angle, so the centre is found backwards
    // from it. The sweep is split into pieces of at most a quarter turn, each drawn as one cubic.
    bool arc(TracedPath& out, double wR, double hR, double stAng, double swAng) {
        wR = std::fabs(clamp(wR)), hR = std::fabs(clamp(hR));
        const double full = 360 * kAngleUnit;
        // The sweep is limited to one full turn either way.
        swAng = std::max(-full, std::min(full, swAng));
        // A zero radius or zero sweep draws nothing and leaves the pen where it was.
        if (wR == 0 || hR == 0 || swAng == 0) return true;
        const double t1 = parameter(wR, hR, stAng);
        double sweep;
        // A full turn maps both ends to the same parameter, so the sweep is set directly instead
        // of taken as a difference.
        if (std::fabs(swAng) >= full) {
            sweep = swAng > 0 ? 2 * kPi : -2 * kPi;
        } else {
            sweep = parameter(wR, hR, stAng + swAng) - t1;
            // The difference of two atan2 results can wrap past plus or minus pi, so a full turn
            // is added or removed to make the sweep's sign follow swAng.
            if (swAng > 0 && sweep < 0) sweep += 2 * kPi;
            if (swAng < 0 && sweep > 0) sweep -= 2 * kPi;
        }
        const Point centre{m_current.x - wR * std::cos(t1), m_current.y - hR * std::sin(t1)};
        // The 1e-9 keeps an exact multiple of a quarter turn from rounding up into an extra piece:
        // a sweep of pi gives 2 pieces, not 3.
        const int pieces = std::max(1, static_cast<int>(std::ceil(std::fabs(sweep) / (kPi / 2) - 1e-9)));
        const double step = sweep / pieces;
        // Each piece's control arms are k times the radius along the tangent; for a quarter turn,
        // k = 4/3*tan(pi/8), about 0.5523.
        const double k = 4.0 / 3.0 * std::tan(step / 4);
        double a = t1;
        for (int i = 0; i < pieces; ++i) {
            const double b = a + step;
            const Point p0{centre.x + wR * std::cos(a), centre.y + hR * std::sin(a)};
            const Point p3{centre.x + wR * std::cos(b), centre.y + hR * std::sin(b)};
            const Point c1{p0.x - k * wR * std::sin(a), p0.y + k * hR * std::cos(a)};
            const Point c2{p3.x + k * wR * std::sin(b), p3.y - k * hR * std::cos(b)};
            if (!add(out, PathCommand::eCubic, Point{clamp(c1.x), clamp(c1.y)}, Point{clamp(c2.x), clamp(c2.y)},
                     Point{clamp(p3.x), clamp(p3.y)}))
                return false;
            a = b;
        }
        // There is always at least one piece, so back() is the last piece's clamped end, and the
        // pen moves there.
        m_current = out.commands.back().p[2];
        return true;
    }

    const Values& m_values;
    double m_sx, m_sy, m_limit;
    std::size_t& m_budget;
    Point m_current, m_start;
    // True while a figure has been started and not yet closed; begin and close use it to decide
    // whether to emit a move or a close.
    bool m_open = false;
};

}  // namespace

// Range construction inserts without overwriting, so with a duplicate name the first pair wins.
double EvaluateFormula(const std::string& formula, const std::vector<std::pair<std::string, double>>& values) {
    Values v(values.begin(), values.end());
    return evaluate(formula, v);
}

TracedShape Trace(const GeometryDef& def, double width, double height, const Adjusts& adjusts) {
    TracedShape out;
    // Negative or non-finite sizes become 0.
    const double w = std::max(0.0, finite(width)), h = std::max(0.0, finite(height));
    Values values;
    builtins(values, w, h);
    std::size_t guides = 0;
    // Adjusts count against the same guide cap as guides, so many adjusts leave fewer guides room.
    for (const GeometryDef::Guide& g : def.adjusts) {
        if (++guides > kMaxGuides) break;
        const Adjusts::const_iterator set =
            std::find_if(adjusts.begin(), adjusts.end(), [&g](const std::pair<std::string, double>& a) { return a.first == g.name; });
        // A caller's value is passed through finite; a default formula can read built-ins and
        // earlier adjusts.
        values[g.name] = set != adjusts.end() ? finite(set->second) : evaluate(g.formula, values);
    }
    for (const GeometryDef::Guide& g : def.guides) {
        if (++guides > kMaxGuides) {
            out.truncated = true;
            break;
        }
        // Guides run in order, so a guide reads only names set before it, and a name defined again
        // overwrites the earlier value.
        values[g.name] = evaluate(g.formula, values);
    }

    // Coordinates stay within a few shape sizes of the shape: enough for
    // callout pointers, never a page-wide stroke from one bad number.
    const double limit = 10 * std::max(1.0, std::max(w, h));
    // Example: a 200 by 100 shape gives a limit of 2000; a shape smaller than 1 on both sides
    // still gets a limit of 10.
    std::size_t budget = kMaxTracedCommands;
    for (const GeometryDef::Path& p : def.paths) {
        TracedPath traced;
        traced.fill = p.fill;
        traced.stroke = p.stroke;
        // Example: a path 21600 wide on a shape 200 wide gives sx = 200/21600. A path without its
        // own size uses shape units unscaled.
        const double sx = p.w > 0 ? w / p.w : 1, sy = p.h > 0 ? h / p.h : 1;
        // A new Tracer for each path resets the pen and figure state, while the budget carries
        // over.
        Tracer tracer(values, sx, sy, limit, budget);
        const bool complete = tracer.run(p, traced);
        // A path cut short keeps what it traced before the budget ran out.
        if (!traced.commands.empty()) out.paths.push_back(std::move(traced));
        if (!complete) {
            out.truncated = true;
            break;
        }
    }

    out.textLeft = 0, out.textTop = 0, out.textRight = w, out.textBottom = h;
    if (def.hasTextRect) {
        // The four entries are names or numbers looked up in the value table in shape units.
        const double l = value(def.textRect[0], values), t = value(def.textRect[1], values);
        const double r = value(def.textRect[2], values), b = value(def.textRect[3], values);
        // A text rectangle outside the shape or turned inside out is the box.
        if (l >= 0 && t >= 0 && r <= w + 1e-6 && b <= h + 1e-6 && r > l && b > t)
            out.textLeft = l, out.textTop = t, out.textRight = r, out.textBottom = b;
    }
    return out;
}

}  // namespace drawing
}  // namespace common
