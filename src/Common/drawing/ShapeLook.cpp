/*
 * Resolves the geometry a shape draws with, tells line-like presets apart, and maps legacy
 * numbered shape types to preset names. geometry() prefers custom geometry, then the named preset,
 * then the rectangle preset. PresetOfMsoShapeType indexes one table for low type numbers and a
 * second for numbers from 176 up.
 */
#include "Common/drawing/ShapeLook.h"

#include "Common/Logger.h"
#include "Common/drawing/ShapeTypes.h"

namespace common {
namespace drawing {

// The returned reference points either into the custom definition held by this look's shared
// pointer or into the preset cache. An empty preset name is read as "rect" before the lookup.
const GeometryDef& ShapeLook::geometry() const {
    if (custom) return *custom;
    if (const GeometryDef* def = PresetGeometry(preset.empty() ? std::string("rect") : preset)) return *def;
    // A kind we do not know keeps its box, so its text keeps its place.
    TSRO_LOG_WARNING("A shape of a kind not known here (%.40s) is drawn as its box", preset.c_str());
    return *PresetGeometry("rect");
}

// Prefix tests cover the numbered connector families: "bentConnector3" matches the 13-character
// prefix "bentConnector", and the 14 characters "straightConnec" take in "straightConnector1".
// Custom geometry never counts as a line here.
bool ShapeLook::isLine() const {
    return !custom && (preset == "line" || preset == "lineInv" || preset.compare(0, 14, "straightConnec") == 0 ||
                       preset.compare(0, 13, "bentConnector") == 0 || preset.compare(0, 15, "curvedConnector") == 0);
}

// The type number is the index; a null entry means no preset. Types at or past the end of the
// first table but below 176 also give null.
const char* PresetOfMsoShapeType(unsigned type) {
    // The legacy drawing's shape types by number; text effects (136-175)
    // and the host control have no outline of their own.
    static const char* const kTypes[] = {
        nullptr, "rect", "roundRect", "ellipse", "diamond", "triangle", "rtTriangle", "parallelogram", "trapezoid", "hexagon",
        "octagon", "plus", "star5", "rightArrow", "rightArrow", "homePlate", "cube", "wedgeRoundRectCallout", "star16", "arc",
        "line", "plaque", "can", "donut", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
        nullptr, nullptr, "straightConnector1", "bentConnector2", "bentConnector3", "bentConnector4", "bentConnector5",
        "curvedConnector2", "curvedConnector3", "curvedConnector4",
        "curvedConnector5", "borderCallout1", "borderCallout2", "borderCallout3", "accentCallout1", "accentCallout2",
        "accentCallout3", "borderCallout1", "borderCallout2", "borderCallout3",
        "accentBorderCallout1", "accentBorderCallout2", "accentBorderCallout3", "ribbon", "ribbon2", "chevron", "pentagon",
        "noSmoking", "star8", "star16",
        "star32", "wedgeRectCallout", "wedgeRoundRectCallout", "wedgeEllipseCallout", "wave", "foldedCorner", "leftArrow",
        "downArrow", "upArrow", "leftRightArrow",
        "upDownArrow", "irregularSeal1", "irregularSeal2", "lightningBolt", "heart", "rect", "quadArrow", "leftArrowCallout",
        "rightArrowCallout", "upArrowCallout",
        "downArrowCallout", "leftRightArrowCallout", "upDownArrowCallout", "quadArrowCallout", "bevel", "leftBracket",
        "rightBracket", "leftBrace", "rightBrace", "leftUpArrow",
        "bentUpArrow", "bentArrow", "star24", "stripedRightArrow", "notchedRightArrow", "blockArc", "smileyFace",
        "verticalScroll", "horizontalScroll", "circularArrow",
        "circularArrow", "uturnArrow", "curvedRightArrow", "curvedLeftArrow", "curvedUpArrow", "curvedDownArrow",
        "cloudCallout", "ellipseRibbon", "ellipseRibbon2", "flowChartProcess",
        "flowChartDecision", "flowChartInputOutput", "flowChartPredefinedProcess", "flowChartInternalStorage",
        "flowChartDocument", "flowChartMultidocument", "flowChartTerminator", "flowChartPreparation", "flowChartManualInput",
        "flowChartManualOperation",
        "flowChartConnector", "flowChartPunchedCard", "flowChartPunchedTape", "flowChartSummingJunction", "flowChartOr",
        "flowChartCollate", "flowChartSort", "flowChartExtract", "flowChartMerge", "flowChartOfflineStorage",
        "flowChartOnlineStorage", "flowChartMagneticTape", "flowChartMagneticDisk", "flowChartMagneticDrum",
        "flowChartDisplay", "flowChartDelay"};
    static const char* const kLater[] = {
        "flowChartAlternateProcess", "flowChartOffpageConnector", "callout1", "accentCallout1", "borderCallout1",
        "accentBorderCallout1", "leftRightUpArrow", "sun", "moon", "bracketPair",
        "bracePair", "star4", "doubleWave", "actionButtonBlank", "actionButtonHome", "actionButtonHelp",
        "actionButtonInformation", "actionButtonForwardNext", "actionButtonBackPrevious", "actionButtonEnd",
        "actionButtonBeginning", "actionButtonReturn", "actionButtonDocument", "actionButtonSound", "actionButtonMovie",
        nullptr, "rect"};
    const unsigned first = sizeof kTypes / sizeof *kTypes;
    if (type < first) return kTypes[type];
    // Numbers from 176 index the second table from zero, so 176 gives its first entry. The
    // unsigned subtraction runs only after type >= 176 is known, so it cannot wrap.
    if (type >= 176 && type - 176 < sizeof kLater / sizeof *kLater) return kLater[type - 176];
    return nullptr;
}

}  // namespace drawing
}  // namespace common
