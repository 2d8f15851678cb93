/*
 * Streams the styles part and the numbering part through event handlers into the text model. Each
 * w:style is collected into a temporary style, then rebuilt under its display name and added to
 * the style set. docDefaults go into one separate style that is merged into every style
 * afterwards. Table styles also yield a TableLook per style id, later folded over its basedOn
 * chain. Numbering collects abstract definitions and num instances into maps, then builds one
 * TextAbstractNum per list id and returns the numId-to-list-id map. Both handlers share
 * PropertyTracker to route pPr and rPr children to the property readers.
 */
#include "Reader/Word/2007/Styles.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "Common/CodePage.h"
#include "Reader/Word/2007/Properties.h"
#include "Reader/common/XmlEvents.h"

namespace reader {
namespace word2007 {

namespace tc = intermediate::common;
using reader::common::XmlAttribute;

namespace {

// Reads w:pPr and w:rPr children into the properties at hand, wherever they sit.
class PropertyTracker {
public:
    // Records the depth at which pPr, rPr and pBdr open; 0 means not open, which is safe because
    // depth is at least 1 after the increment. A child of an rPr is read as a run property unless
    // a pPr encloses that rPr, so the paragraph mark's run properties are skipped. Children of pPr
    // > rPr are dropped entirely, and children of pBdr go to ReadBorder. start must see every
    // element, including pPr and rPr themselves, for the depths to hold.
    void start(const char* name, const char** atts, intermediate::odf::TextParagraphProperties* para,
               intermediate::odf::TextCharacterProperties* chars) {
        ++m_depth;
        if (Is(name, "pPr")) m_pPr = m_depth;
        else if (Is(name, "rPr")) m_rPr = m_depth;
        else if (Is(name, "pBdr")) m_border = m_depth;
        else if (m_rPr && chars && !(m_pPr && m_pPr < m_rPr)) ReadRunProperty(name, atts, *chars);
        else if (m_pPr && para && !m_rPr) {
            if (m_border) ReadBorder(name, atts, para->borders);
            else ReadParagraphProperty(name, atts, *para);
        }
    }
    // Must be called once for each start, in nesting order, so the markers clear when their
    // element closes.
    void end() {
        if (m_depth == m_pPr) m_pPr = 0;
        if (m_depth == m_rPr) m_rPr = 0;
        if (m_depth == m_border) m_border = 0;
        --m_depth;
    }

private:
    int m_depth = 0, m_pPr = 0, m_rPr = 0, m_border = 0;
};

class StylesHandler : public reader::common::XmlEventHandler {
public:
    explicit StylesHandler(intermediate::odf::TextDocumentStyles& styles) : m_styles(styles) {}

    // The order below matters: the temporary style is created before the table and tracker steps,
    // so the w:style element itself is counted in their depths and paths.
    void startElement(const char* name, const char** atts) override {
        if (Is(name, "docDefaults")) m_inDefaults = true;
        if (Is(name, "style")) {
            const char* type = XmlAttribute(atts, "type");
            int kind = tc::eStyleUnknown;
            if (type && Is(type, "paragraph")) kind = tc::eStyleParagraph;
            else if (type && Is(type, "character")) kind = tc::eStyleCharacter;
            else if (type && Is(type, "table")) kind = tc::eStyleTable;
            else if (type && Is(type, "numbering")) kind = tc::eStyleNumbering;
            // The type is unknown when absent or not one of the four listed. The name is left
            // empty because w:name arrives later as a child and is held in m_name.
            m_style = std::make_unique<intermediate::odf::TextStyle>(reader::common::Utf8Text(XmlAttribute(atts, "styleId")), L"", kind);
            m_style->setDefault(OnOffValue(XmlAttribute(atts, "default")));
        } else if (m_style && Is(name, "name")) {
            m_name = reader::common::Utf8Text(XmlAttribute(atts, "val"));
        } else if (m_style && Is(name, "basedOn")) {
            m_style->setBasedOn(reader::common::Utf8Text(XmlAttribute(atts, "val")));
        } else if (m_style && Is(name, "next")) {
            m_style->setNext(reader::common::Utf8Text(XmlAttribute(atts, "val")));
        } else if (m_style && Is(name, "link")) {
            m_style->setLink(reader::common::Utf8Text(XmlAttribute(atts, "val")));
        }
        if (m_style && m_style->getType() == tc::eStyleTable) tableElement(name, atts);
        // The tracker runs only inside a style or docDefaults. endElement uses the same test, and
        // each flag is set before the matching start and cleared after the matching end, so starts
        // and ends stay balanced.
        if (m_style) m_tracker.start(name, atts, &m_style->paragraph(), &m_style->character());
        else if (m_inDefaults) m_tracker.start(name, atts, &m_defaults.paragraph(), &m_defaults.character());
    }
    void endElement(const char* name) override {
        if (!m_path.empty()) {
            m_path.pop_back();
            // Leaving a tblStylePr shrinks the path below the depth recorded for it, which ends
            // its condition.
            if (m_path.size() < m_conditionDepth) m_condition.clear(), m_conditionDepth = 0;
        }
        if (m_style || m_inDefaults) m_tracker.end();
        if (Is(name, "docDefaults")) m_inDefaults = false;
        if (Is(name, "style") && m_style) {
            // The style is rebuilt under the name read from w:name. Properties merge in with +=,
            // and default, basedOn, next and link are copied across one by one.
            auto style = std::make_unique<intermediate::odf::TextStyle>(m_style->getId(), m_name, m_style->getType());
            *style += *m_style;
            style->setDefault(m_style->isDefault());
            style->setBasedOn(m_style->getBasedStyleId());
            style->setNext(m_style->getNextStyleId());
            style->setLink(m_style->getLinkStyleId());
            if (m_style->getType() == tc::eStyleTable) {
                m_look.basedOn = m_style->getBasedStyleId();
                // The look is stored under the style id, replacing an earlier one with the same
                // id, and then reset for the next style.
                tables[m_style->getId()] = std::move(m_look);
                m_look = TableLook();
                m_path.clear();
            }
            auto* added = m_styles.add(std::move(style));
            // add may return null. Only the first default paragraph style becomes the set's
            // default; later defaults do not replace it.
            if (added && added->isDefault() && added->getType() == tc::eStyleParagraph && !m_styles.getDefaultStyle())
                m_styles.setDefault(added);
            m_style.reset();
            m_name.clear();
        }
    }
    void text(const char*, std::size_t) override {}

    // Receives the pPrDefault and rPrDefault contents through the tracker, since these wrap
    // ordinary pPr and rPr elements.
    intermediate::odf::TextStyle m_defaults{L"", L"", tc::eStyleParagraph};
    // Raw looks per table style id, before folding over bases.
    TableLooks tables;

private:
    // An element of a table style: where it sits tells what it gives.
    void tableElement(const char* name, const char** atts) {
        // The parent is the enclosing element's local name, which decides what a child
        // contributes.
        const std::string parent = m_path.empty() ? std::string() : m_path.back();
        m_path.push_back(name);
        // The name is pushed even past 16 levels so that each pop in endElement still matches a
        // push; deeper elements are only ignored.
        if (m_path.size() > 16) return;
        if (Is(name, "tblStylePr")) {
            const char* type = XmlAttribute(atts, "type");
            // A tblStylePr without a type gets "other", which matches no condition below, so its
            // contents are dropped.
            m_condition = type ? type : "other";
            m_conditionDepth = m_path.size();
            return;
        }
        // Only the whole table, firstRow, band1Horz and firstCol are read; other conditions such
        // as lastRow are ignored.
        const bool whole = m_condition.empty(), firstRow = m_condition == "firstRow", band = m_condition == "band1Horz";
        const bool firstColumn = m_condition == "firstCol";
        if (Is(parent.c_str(), "tblBorders") && whole) {
            ReadBorder(name, atts, m_look.borders);
        } else if (Is(parent.c_str(), "tblCellMar") && whole) {
            ReadCellMargin(name, atts, m_look.marginLeft, m_look.marginRight, m_look.marginTop, m_look.marginBottom);
        } else if (Is(name, "shd") && Is(parent.c_str(), "tcPr")) {
            // "auto" or a bad fill stores -1, which FoldedLook treats as unset.
            const int fill = HexColour(XmlAttribute(atts, "fill"));
            if (whole) m_look.fill = fill;
            else if (firstRow) m_look.firstRowFill = fill;
            else if (band) m_look.bandFill = fill;
        } else if (whole && Is(parent.c_str(), "pPr") && Is(name, "spacing")) {
            intermediate::odf::TextParagraphProperties p;
            // A throwaway properties object reuses the paragraph parser. Line spacing and rule are
            // taken only when the result is not negative.
            ReadParagraphProperty(name, atts, p);
            m_look.spacingBefore = p.spacingBefore, m_look.spacingAfter = p.spacingAfter;
            if (p.lineSpacing >= 0) m_look.lineSpacing = p.lineSpacing, m_look.lineRule = p.lineRule;
        } else if (firstRow && Is(parent.c_str(), "rPr") && Is(name, "b")) {
            // Stored as 1 or 0; FoldedLook takes only values that are not negative.
            m_look.firstRowBold = OnOff(atts) ? 1 : 0;
        } else if (firstRow && Is(parent.c_str(), "rPr") && Is(name, "color")) {
            m_look.firstRowColour = HexColour(XmlAttribute(atts, "val"));
        } else if (firstColumn && Is(parent.c_str(), "rPr") && Is(name, "b")) {
            m_look.firstColumnBold = OnOff(atts) ? 1 : 0;
        } else if (firstColumn && Is(parent.c_str(), "rPr") && Is(name, "color")) {
            m_look.firstColumnColour = HexColour(XmlAttribute(atts, "val"));
        }
    }

    TableLook m_look;
    std::vector<std::string> m_path;
    std::string m_condition;
    std::size_t m_conditionDepth = 0;

    // Unlike OnOff, an absent value here means off.
    static bool OnOffValue(const char* v) { return v && (Is(v, "1") || Is(v, "true") || Is(v, "on")); }

    intermediate::odf::TextDocumentStyles& m_styles;
    // Non-null exactly while inside a w:style element.
    std::unique_ptr<intermediate::odf::TextStyle> m_style;
    std::wstring m_name;
    bool m_inDefaults = false;
    PropertyTracker m_tracker;
};

// An absent or unknown format gives decimal.
int NumberFormat(const char* v) {
    static const struct {
        const char* name;
        int format;
    } kFormats[] = {{"decimal", tc::eNumDecimal},         {"upperRoman", tc::eNumUpperRoman},
                    {"lowerRoman", tc::eNumLowerRoman},   {"upperLetter", tc::eNumUpperLetter},
                    {"lowerLetter", tc::eNumLowerLetter}, {"bullet", tc::eNumBullet},
                    {"decimalZero", 22},                  {"none", 255}};
    if (!v) return tc::eNumDecimal;
    for (const auto& f : kFormats)
        if (Is(f.name, v)) return f.format;
    return tc::eNumDecimal;
}

class NumberingHandler : public reader::common::XmlEventHandler {
public:
    struct Level {
        int start = 1, format = tc::eNumDecimal, justification = 0, follow = 0;
        std::wstring text;
        intermediate::odf::TextParagraphProperties paragraph;
        intermediate::odf::TextCharacterProperties character;
    };
    struct Abstract {
        // multiLevelType maps singleLevel to 2, multilevel to 3, and anything else or absent to 1.
        int type = 1;
        std::map<int, Level> levels;
    };
    struct Num {
        int abstractId = -1;
        // Start overrides by level index, from lvlOverride/startOverride.
        std::map<int, int> starts;
    };

    void startElement(const char* name, const char** atts) override {
        if (Is(name, "abstractNum")) {
            // operator[] creates the entry, so a missing id lands under -1 and a repeated id
            // merges into one entry. Pointers into std::map stay valid as it grows.
            m_abstract = &m_abstracts[IntAttribute(atts, "abstractNumId", -1)];
        } else if (Is(name, "num") && !m_abstract) {
            m_num = &m_nums[IntAttribute(atts, "numId", -1)];
        } else if (m_num && Is(name, "abstractNumId")) {
            m_num->abstractId = IntAttribute(atts, "val", -1);
        } else if (m_num && Is(name, "lvlOverride")) {
            // The level is remembered for the startOverride that follows inside this lvlOverride.
            // An lvl nested in an override is skipped because m_abstract is null inside a num.
            m_overrideLevel = IntAttribute(atts, "ilvl", 0);
        } else if (m_num && Is(name, "startOverride")) {
            m_num->starts[m_overrideLevel] = IntAttribute(atts, "val", 1);
        } else if (m_abstract && Is(name, "multiLevelType")) {
            const char* v = XmlAttribute(atts, "val");
            m_abstract->type = v && Is(v, "singleLevel") ? 2 : v && Is(v, "multilevel") ? 3 : 1;
        } else if (m_abstract && Is(name, "lvl") && !m_level) {
            const int index = IntAttribute(atts, "ilvl", 0);
            // Only levels 0..8 are kept. For others m_level stays null, so their children, tracker
            // calls included, are skipped.
            if (index >= 0 && index < 9) m_level = &m_abstract->levels[index];
        } else if (m_level && Is(name, "start")) {
            m_level->start = IntAttribute(atts, "val", 1);
        } else if (m_level && Is(name, "numFmt")) {
            m_level->format = NumberFormat(XmlAttribute(atts, "val"));
        } else if (m_level && Is(name, "lvlText")) {
            m_level->text = reader::common::Utf8Text(XmlAttribute(atts, "val"));
        } else if (m_level && Is(name, "lvlJc")) {
            const char* v = XmlAttribute(atts, "val");
            m_level->justification = v && Is(v, "center") ? 1 : v && (Is(v, "right") || Is(v, "end")) ? 2 : 0;
        }
        // m_level is set before this start at lvl and cleared after the matching end, so the
        // tracker's calls stay balanced.
        if (m_level) m_tracker.start(name, atts, &m_level->paragraph, &m_level->character);
    }
    void endElement(const char* name) override {
        if (m_level) m_tracker.end();
        if (Is(name, "lvl")) m_level = nullptr;
        else if (Is(name, "abstractNum")) m_abstract = nullptr;
        else if (Is(name, "num")) m_num = nullptr;
    }
    void text(const char*, std::size_t) override {}

    std::map<int, Abstract> m_abstracts;
    std::map<int, Num> m_nums;

private:
    Abstract* m_abstract = nullptr;
    Level* m_level = nullptr;
    Num* m_num = nullptr;
    int m_overrideLevel = 0;
    PropertyTracker m_tracker;
};

}  // namespace

namespace {

// A table look over its bases: what a style does not say, its base does.
TableLook FoldedLook(const TableLooks& looks, const std::wstring& id) {
    // Walks from the style through its bases, stopping at a missing base, at a style already in
    // the chain (A based on B based on A gives [A, B]), or after 16 links.
    std::vector<const TableLook*> chain;
    for (auto it = looks.find(id); it != looks.end() && chain.size() < 16; it = looks.find(it->second.basedOn)) {
        if (std::find(chain.begin(), chain.end(), &it->second) != chain.end()) break;
        chain.push_back(&it->second);
    }
    TableLook out;
    // Applied from the farthest base toward the style itself, so nearer styles override; a
    // negative value means unsaid and leaves the inherited one.
    for (auto k = chain.rbegin(); k != chain.rend(); ++k) {
        const TableLook& l = **k;
        for (tc::ITextBorderProperties* b : l.borders.list())
            out.borders.set(*static_cast<const intermediate::odfconverters::BorderProperties*>(b));
        auto take = [](int& into, int v) { if (v >= 0) into = v; };
        take(out.marginLeft, l.marginLeft), take(out.marginRight, l.marginRight);
        take(out.marginTop, l.marginTop), take(out.marginBottom, l.marginBottom);
        take(out.fill, l.fill), take(out.firstRowFill, l.firstRowFill), take(out.bandFill, l.bandFill);
        take(out.firstRowBold, l.firstRowBold), take(out.firstRowColour, l.firstRowColour);
        take(out.firstColumnBold, l.firstColumnBold), take(out.firstColumnColour, l.firstColumnColour);
        take(out.spacingBefore, l.spacingBefore), take(out.spacingAfter, l.spacingAfter);
        if (l.lineSpacing >= 0) out.lineSpacing = l.lineSpacing, out.lineRule = l.lineRule;
    }
    return out;
}

}  // namespace

void ReadStyles(reader::common::DomDocFactory& package, const std::wstring& part,
                intermediate::odf::TextDocumentStyles& styles, TableLooks* tables) {
    // An empty part name returns at once: the styles stay untouched and no fallback default is
    // added.
    if (part.empty()) return;
    StylesHandler handler(styles);
    reader::common::StreamXmlPart(package, part, handler);
    // Every table style is folded against the raw looks, so a base's look does not need to be
    // folded first.
    if (tables != nullptr)
        for (const auto& look : handler.tables) (*tables)[look.first] = FoldedLook(handler.tables, look.first);
    // Inheritance is resolved before the defaults are merged into each style.
    styles.resolveInheritance();
    // The document's defaults sit under every style.
    for (unsigned i = 0; i < styles.getStyleCount(); ++i)
        *static_cast<intermediate::odf::TextStyle*>(styles.getStyleAt(i)) += handler.m_defaults;
    if (!styles.getDefaultStyle()) {
        // A style sheet without a default paragraph style still has one look for plain paragraphs.
        auto fallback = std::make_unique<intermediate::odf::TextStyle>(L"Normal", L"Normal", tc::eStyleParagraph);
        *fallback += handler.m_defaults;
        // If add returns null, the set is left without a default.
        if (auto* added = styles.add(std::move(fallback))) {
            added->setDefault(true);
            styles.setDefault(added);
        }
    }
}

// Returns numId to list id for each num whose abstract definition exists and whose numId is
// positive.
std::map<int, int> ReadNumbering(reader::common::DomDocFactory& package, const std::wstring& part,
                                 intermediate::odf::TextNumberingTable& numbering) {
    std::map<int, int> lists;
    if (part.empty()) return lists;
    NumberingHandler handler;
    reader::common::StreamXmlPart(package, part, handler);
    // Lists of one abstract definition count on together unless one restarts.
    for (const auto& entry : handler.m_nums) {
        const int numId = entry.first;
        const auto& num = entry.second;
        auto abstract = handler.m_abstracts.find(num.abstractId);
        if (numId <= 0 || abstract == handler.m_abstracts.end()) continue;
        // Nums 1 and 2 on abstract 5 without overrides both map to 1000005 and share one list, so
        // counting continues across them. A num 3 with a startOverride keeps its own id 3 and gets
        // its own list.
        const int listId = num.starts.empty() ? 1000000 + num.abstractId : numId;
        lists[numId] = listId;
        // A list id already in the table is not built again, so the second num sharing an abstract
        // reuses the first one's list.
        if (numbering.getAbstractNumById(listId)) continue;
        auto list = std::make_unique<intermediate::odf::TextAbstractNum>(listId, abstract->second.type);
        // All nine levels are added; levels the abstract does not define keep whatever addLevel
        // gives them.
        for (int k = 0; k < 9; ++k) {
            auto& level = list->addLevel();
            auto found = abstract->second.levels.find(k);
            if (found == abstract->second.levels.end()) continue;
            const auto& source = found->second;
            auto start = num.starts.find(k);
            // An override's start wins over the level's own start.
            level.start = start != num.starts.end() ? start->second : source.start;
            level.format = source.format;
            level.justification = source.justification;
            for (wchar_t c : source.text)
                level.text += source.format == tc::eNumBullet ? ::common::SymbolFontCharacter(c) : c;
            level.paragraph = std::make_unique<intermediate::odf::TextParagraphProperties>(source.paragraph);
            level.character = std::make_unique<intermediate::odf::TextCharacterProperties>(source.character);
        }
        numbering.add(std::move(list));
    }
    return lists;
}

}  // namespace word2007
}  // namespace reader
