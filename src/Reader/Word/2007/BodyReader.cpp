#include "Reader/Word/2007/BodyReader.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <cwctype>

#include "Common/CodePage.h"
#include "Common/chart/Chart.h"
#include "Common/Logger.h"
#include "Reader/Word/2007/Properties.h"
#include "Reader/common/DomDocFactory.h"
#include "Reader/common/DrawingML.h"
#include "Reader/common/FieldInstruction.h"

namespace reader {
namespace word2007 {

namespace tc = intermediate::common;
using reader::common::XmlAttribute;

namespace {

const std::size_t kMaxFieldDepth = 64;
const std::size_t kMaxInstruction = 4096;
const std::size_t kMaxNesting = 64;

// "width:72pt;height:36.5pt" -> points of one property, 0 when absent.
double StylePoints(const char* style, const char* property) {
    if (!style) return 0;
    const char* at = std::strstr(style, property);
    if (!at) return 0;
    at = std::strchr(at, ':');
    if (!at) return 0;
    char* end = nullptr;
    double value = std::strtod(at + 1, &end);
    if (end == at + 1 || !std::isfinite(value)) return 0;
    if (std::strncmp(end, "in", 2) == 0) value *= 72;
    else if (std::strncmp(end, "px", 2) == 0) value *= 0.75;
    else if (std::strncmp(end, "cm", 2) == 0) value *= 72 / 2.54;
    else if (std::strncmp(end, "mm", 2) == 0) value *= 72 / 25.4;
    return value > 0 && value < 1e6 ? value : 0;
}

// Namespaces whose alternatives this reader understands.
bool Understood(const char* requires) {
    if (!requires) return false;
    std::string list(requires);
    std::size_t start = 0;
    while (start < list.size()) {
        std::size_t end = list.find(' ', start);
        if (end == std::string::npos) end = list.size();
        const std::string ns = list.substr(start, end - start);
        if (!ns.empty() && ns != "wps" && ns != "wpg" && ns != "wp14" && ns != "w14" && ns != "w15" && ns != "wpc" &&
            ns != "v" && ns != "a14" && ns != "pic")
            return false;
        start = end + 1;
    }
    return true;
}

}  // namespace

BodyReader::BodyReader(ReadContext& context, const std::wstring& part, intermediate::odf::TextUnits* root)
    : m_context(context), m_part(part), m_rels(*context.package, part) {
    if (root) m_units.push_back(root);
}

bool BodyReader::skipped(const char* name, const char** atts) {
    // Deleted text, property history and control settings are not shown.
    static const char* const kHidden[] = {"del", "moveFrom", "sdtPr", "sdtEndPr", "rPrChange", "pPrChange",
                                          "tblPrChange", "trPrChange", "tcPrChange", "sectPrChange", "numberingChange",
                                          "delText", "delInstrText", "fldData"};
    for (const char* hidden : kHidden)
        if (Is(name, hidden)) return true;
    if (Is(name, "Choice")) {
        if (m_alternates.empty() || m_alternates.back() || !Understood(XmlAttribute(atts, "Requires"))) return true;
        m_alternates.back() = true;
    } else if (Is(name, "Fallback")) {
        if (m_alternates.empty() || m_alternates.back()) return true;
    }
    return false;
}

intermediate::odf::TextParagraph& BodyReader::paragraph() {
    if (!m_state.paragraph) {
        // Text outside a paragraph (a run straight in a cell) gets one.
        m_state.paragraph = &m_units.back()->addParagraph();
        for (auto& b : m_pendingBookmarks) m_state.paragraph->addBookMark(std::move(b));
        m_pendingBookmarks.clear();
    }
    return *m_state.paragraph;
}

std::shared_ptr<intermediate::odf::TextHLink> BodyReader::currentLink() const {
    for (auto it = m_state.fields.rbegin(); it != m_state.fields.rend(); ++it)
        if (it->link) return it->link;
    return m_links.empty() ? nullptr : m_links.back();
}

bool BodyReader::visible() const {
    for (const Field& f : m_state.fields)
        if (!f.inResult) return false;
    return true;
}

namespace {

// A section's page before its properties say more: no size, inch margins.
intermediate::common::TextPageGeometry SectionDefaults() {
    intermediate::common::TextPageGeometry page;
    page.top = page.bottom = page.left = page.right = 1440;
    return page;
}

// A cell's fill as its table's style gives it: the first row's, every
// other row's, or the whole table's; white when none.
int StyleFill(const TableLook* look, int row, bool firstRowLook, bool bandedRows) {
    if (look == nullptr) return 0xFFFFFF;
    int fill = look->fill;
    const bool first = firstRowLook && row == 0;
    if (first && look->firstRowFill >= 0) fill = look->firstRowFill;
    else if (!first && bandedRows && look->bandFill >= 0 && (row - (firstRowLook ? 1 : 0)) % 2 == 0) fill = look->bandFill;
    return fill >= 0 ? fill : 0xFFFFFF;
}

}  // namespace

// The look of text in a styled table's first row or column: the style's
// bold and colour where the text says nothing of its own.
std::shared_ptr<intermediate::odf::TextCharacterProperties> BodyReader::tableRunLook() {
    const auto& look = m_state.runLook;
    if (m_tables.empty() || m_tables.back().cell == nullptr || m_tables.back().look == nullptr) return look;
    const Table& t = m_tables.back();
    int bold = -1, colour = -1;
    if (t.firstRowLook && t.rowIndex == 0) bold = t.look->firstRowBold, colour = t.look->firstRowColour;
    else if (t.firstColumnLook && t.column == 0) bold = t.look->firstColumnBold, colour = t.look->firstColumnColour;
    if (bold < 0 && colour < 0) return look;
    intermediate::odf::TextCharacterProperties styled = look ? *look : intermediate::odf::TextCharacterProperties();
    if (styled.bold == 0 && bold >= 0) styled.bold = bold ? tc::eFlagOn : tc::eFlagOff;
    if (styled.fontColor < 0 && colour >= 0) styled.fontColor = colour;
    return m_context.pool.intern(styled);
}

void BodyReader::tableSpacing(intermediate::odf::TextParagraphProperties& props) const {
    if (m_tables.empty() || m_tables.back().cell == nullptr || m_tables.back().look == nullptr) return;
    if (!props.styleId.empty() && props.styleId != m_context.defaultParagraphStyle) return;
    const TableLook& look = *m_tables.back().look;
    if (props.spacingBefore < 0) props.spacingBefore = look.spacingBefore;
    if (props.spacingAfter < 0) props.spacingAfter = look.spacingAfter;
    if (props.lineSpacing < 0 && look.lineSpacing >= 0) props.lineSpacing = look.lineSpacing, props.lineRule = look.lineRule;
}

intermediate::odf::TextRun& BodyReader::objectRun() {
    // A run shows its objects before its text: an object after some text
    // takes a run of its own, and the text after it another.
    auto& p = paragraph();
    if (p.lastRun() != nullptr && !p.lastRun()->getText().empty()) m_state.newRun = true;
    auto& run = currentRun();
    m_state.newRun = true;
    return run;
}

intermediate::odf::TextRun& BodyReader::currentRun() {
    auto& p = paragraph();
    auto link = currentLink();
    int pageField = 0;
    for (const Field& f : m_state.fields)
        if (f.pageField) pageField = f.pageField;
    const auto look = tableRunLook();
    if (m_state.newRun || !p.lastRun() || look.get() != m_state.lastLook || link != m_state.lastLink ||
        pageField != p.lastRun()->getPageField()) {
        auto& run = p.addRun(std::wstring(), look);
        if (link) run.setHLink(link);
        run.setPageField(pageField);
        m_state.lastLook = look.get();
        m_state.lastLink = link;
        m_state.newRun = false;
    }
    return *p.lastRun();
}

void BodyReader::addText(const std::wstring& text) {
    if (text.empty() || !visible() || m_units.empty()) return;
    currentRun();
    paragraph().appendText(text.data(), text.size());
}

void BodyReader::fieldSeparator() {
    if (m_state.fields.empty() || m_state.fields.back().inResult) return;
    Field& field = m_state.fields.back();
    field.inResult = true;
    const auto parsed = reader::common::ParseFieldInstruction(field.instruction);
    if (parsed.kind == reader::common::FieldInstruction::eHyperlink)
        field.link = std::make_shared<intermediate::odf::TextHLink>(parsed.target, parsed.internal, parsed.toolTip);
    else if (parsed.kind == reader::common::FieldInstruction::ePage)
        field.pageField = tc::ITextRun::ePageNumber;
    else if (parsed.kind == reader::common::FieldInstruction::ePageCount)
        field.pageField = tc::ITextRun::ePageCount;
}

void BodyReader::finishDrawing(const DrawingShapes* shapes) {
    Drawing d = m_drawing;
    m_drawing = Drawing();
    if (shapes != nullptr && d.embed.empty()) d.embed = shapes->pictureId();
    if (!d.chart.empty() && !m_units.empty() && visible()) {
        addChart(d);
        return;
    }
    if (d.embed.empty() || m_units.empty() || !visible()) return;
    const reader::common::Relationship* rel = m_rels.Find(d.embed);
    if (!rel) return;
    int width = d.cx > 0 ? static_cast<int>(d.cx / 9525) : static_cast<int>(std::lround(d.widthPt * 96 / 72));
    int height = d.cy > 0 ? static_cast<int>(d.cy / 9525) : static_cast<int>(std::lround(d.heightPt * 96 / 72));
    auto picture = std::make_unique<intermediate::odf::TextPictureProperties>(m_context.pictures++, std::max(width, 0),
                                                                              std::max(height, 0));
    picture->setDescription(d.description);
    if (shapes != nullptr) picture->setLook(shapes->pictureLook());
    if (rel->external) {
        // Linked, never fetched: the writer shows where it lives.
        picture->setUrl(rel->target);
    } else {
        auto& cached = m_context.pictureBytes[rel->target];
        std::wstring extension;
        if (!cached) {
            reader::common::PictureData data;
            if (!reader::common::LoadPicture(*m_context.package, m_rels, d.embed, data)) {
                TSRO_LOG_WARNING("A picture part could not be read; its place stays empty");
                return;
            }
            cached = std::make_shared<const std::vector<unsigned char>>(std::move(data.bytes));
            extension = data.extension;
        }
        if (extension.empty()) {
            const std::size_t dot = rel->target.rfind(L'.');
            if (dot != std::wstring::npos) extension = rel->target.substr(dot + 1);
            for (wchar_t& c : extension) c = static_cast<wchar_t>(std::towlower(c));
        }
        picture->setData(cached, extension);
    }
    objectRun().addPicture(std::move(picture));
    m_state.newRun = true;
}

// A chart drawn from its own part, at the drawing's size.
void BodyReader::addChart(const Drawing& d) {
    const reader::common::Relationship* rel = m_rels.Find(d.chart);
    if (!rel || rel->external) return;
    std::string xml;
    const bool read = m_context.package->ReadPart(rel->target, [&](const char* bytes, std::size_t size) {
        xml.append(bytes, size);
        return true;
    });
    std::shared_ptr<CHART_INFO> chart = read ? CChart2007::fromString(xml.data(), xml.size()) : nullptr;
    if (!chart) {
        TSRO_LOG_WARNING("A chart part could not be read; its place stays empty");
        return;
    }
    auto pixels = [](long long emu) {
        return static_cast<std::int16_t>(std::min<long long>(std::max<long long>(emu / 9525, 0), 0x7FFF));
    };
    chart->width = pixels(d.cx);
    chart->height = pixels(d.cy);
    objectRun().addChart(std::move(chart));
    m_state.newRun = true;
}

void BodyReader::beginTextBox() {
    if (m_units.empty() || m_outerStates.size() >= kMaxNesting) {
        ++m_skip;
        return;
    }
    const double width = m_drawing.cx > 0 ? m_drawing.cx / 12700.0 : m_drawing.widthPt;
    const double height = m_drawing.cy > 0 ? m_drawing.cy / 12700.0 : m_drawing.heightPt;
    auto properties = std::make_unique<intermediate::odf::TextBoxProperties>(static_cast<int>(width), static_cast<int>(height), 0xFFFFFF);
    // A shape's text takes the shape's place; its look comes with the
    // shape's end.
    DrawingShapes* shapes = m_shapes.empty() ? nullptr : m_shapes.back().get();
    if (shapes != nullptr && shapes->inShape() && shapes->shape().box == nullptr) {
        shapes->apply(*properties);
        shapes->shape().box = properties.get();
    }
    auto& box = objectRun().addTextBox(std::move(properties));
    m_state.newRun = true;
    m_outerStates.push_back(std::move(m_state));
    m_state = ParagraphState();
    m_units.push_back(&box.units());
}

void BodyReader::beginCanvas(const DrawingShapes& shapes) {
    if (m_outerStates.size() >= kMaxNesting) {
        ++m_skip;
        return;
    }
    auto points = [](double v) { return static_cast<int>(std::isfinite(v) ? std::max(0.0, std::min(v, 20000.0)) : 0); };
    auto properties =
        std::make_unique<intermediate::odf::TextBoxProperties>(points(shapes.canvasWidth()), points(shapes.canvasHeight()), 0xFFFFFF);
    properties->canvas = true;
    auto& canvas = objectRun().addTextBox(std::move(properties));
    m_state.newRun = true;
    m_outerStates.push_back(std::move(m_state));
    m_state = ParagraphState();
    m_units.push_back(&canvas.units());
}

void BodyReader::shapeEnded(DrawingShapes& shapes) {
    DrawingShapes::Shape& shape = shapes.shape();
    if (shape.box != nullptr) {
        shapes.apply(*shape.box);
        return;
    }
    // A shape without text shows when it has a fill or an outline.
    if (!shape.look || (!shape.look->fill.visible() && !shape.look->line.visible) || !visible()) return;
    auto properties = std::make_unique<intermediate::odf::TextBoxProperties>();
    shapes.apply(*properties);
    if (!shape.placed && properties->width == 0) properties->width = static_cast<int>(std::min<long long>(m_drawing.cx / 12700, 20000));
    if (!shape.placed && properties->height == 0) properties->height = static_cast<int>(std::min<long long>(m_drawing.cy / 12700, 20000));
    // Nothing of no size shows (a line has one side).
    if (properties->width == 0 && properties->height == 0) return;
    objectRun().addTextBox(std::move(properties));
    m_state.newRun = true;
}

void BodyReader::endTextBox() {
    if (m_outerStates.empty()) return;
    m_units.pop_back();
    m_state = std::move(m_outerStates.back());
    m_outerStates.pop_back();
}

void BodyReader::startElement(const char* name, const char** atts) {
    ++m_depth;
    if (m_skip) {
        ++m_skip;
        return;
    }
    if (Is(name, "AlternateContent")) {
        m_alternates.push_back(false);
        return;
    }
    if (skipped(name, atts)) {
        m_skip = 1;
        return;
    }
    // Notes parts: one flow per note; the separators are not notes.
    if (m_notes && (Is(name, "footnote") || Is(name, "endnote"))) {
        const char* type = XmlAttribute(atts, "type");
        if (type && !Is(type, "normal")) {
            m_skip = 1;
            return;
        }
        auto flow = std::make_unique<intermediate::odf::TextContentFlow>();
        m_units.assign(1, &flow->units());
        (*m_notes)[IntAttribute(atts, "id", -1)] = std::move(flow);
        m_inNote = true;
        return;
    }
    if (m_units.empty()) return;

    if (!m_shapes.empty()) {
        DrawingShapes& shapes = *m_shapes.back();
        if (shapes.start(name, atts) == DrawingShapes::eCanvasBegins) beginCanvas(shapes);
        if (shapes.consumed()) return;
    }

    // Properties.
    if (m_rPr) {
        ReadRunProperty(name, atts, m_state.run);
        return;
    }
    if (m_pPr) {
        if (Is(name, "rPr")) m_skip = 1;  // the paragraph mark's look
        else if (Is(name, "pBdr")) m_border = m_depth;
        else if (Is(name, "sectPr")) m_sectPr = m_depth, m_sectionNewPage = true, m_sectionPage = SectionDefaults();
        else if (m_border) ReadBorder(name, atts, m_state.properties.borders);
        else if (!m_sectPr) ReadParagraphProperty(name, atts, m_state.properties);
        if (!m_sectPr) return;
    }
    if (m_tcPr && !m_tables.empty() && m_tables.back().cell) {
        auto& props = m_tables.back().cell->properties();
        if (Is(name, "tcBorders")) {
            m_edges = m_depth;
        } else if (m_edges) {
            ReadBorder(name, atts, props.borders);
        } else if (Is(name, "gridSpan")) {
            const int span = IntAttribute(atts, "val", 1);
            props.gridSpan = span >= 1 && span <= 1000 ? span : 1;
        } else if (Is(name, "vMerge")) {
            const char* v = XmlAttribute(atts, "val");
            props.vertMerge = v && Is(v, "restart") ? tc::eMergeStart : tc::eMergeContinue;
        } else if (Is(name, "tcW")) {
            const char* type = XmlAttribute(atts, "type");
            if (!type || Is(type, "dxa")) {
                props.width = std::max(0, IntAttribute(atts, "w", 0));
                props.widthType = tc::eWidthTwips;
            }
        } else if (Is(name, "shd")) {
            const int fill = HexColour(XmlAttribute(atts, "fill"));
            if (fill >= 0) props.fill = fill;
        } else if (Is(name, "vAlign")) {
            const char* v = XmlAttribute(atts, "val");
            props.vAlign = v && Is(v, "center") ? tc::eVAlignTextCenter : v && Is(v, "bottom") ? tc::eVAlignTextBottom : 0;
        }
        return;
    }
    if (m_tblPr && !m_tables.empty()) {
        Table& t = m_tables.back();
        auto& props = t.table->properties();
        if (Is(name, "jc")) {
            const char* v = XmlAttribute(atts, "val");
            props.alignment = v && Is(v, "center") ? tc::eAlignCenter : v && (Is(v, "right") || Is(v, "end")) ? tc::eAlignRight : tc::eAlignLeft;
        } else if (Is(name, "tblStyle")) {
            // The style's edges and margins come first; the table's own follow.
            const auto look = m_context.tableLooks.find(reader::common::Utf8Text(XmlAttribute(atts, "val")));
            if (look == m_context.tableLooks.end()) return;
            t.look = &look->second;
            for (tc::ITextBorderProperties* b : t.look->borders.list())
                props.borders.set(*static_cast<const intermediate::odfconverters::BorderProperties*>(b));
            if (t.look->marginLeft >= 0) props.marginLeft = t.look->marginLeft;
            if (t.look->marginRight >= 0) props.marginRight = t.look->marginRight;
            if (t.look->marginTop >= 0) props.marginTop = t.look->marginTop;
            if (t.look->marginBottom >= 0) props.marginBottom = t.look->marginBottom;
        } else if (Is(name, "tblLook")) {
            // Flags as attributes, or as one hexadecimal number.
            const char* first = XmlAttribute(atts, "firstRow");
            const char* firstColumn = XmlAttribute(atts, "firstColumn");
            const char* noBands = XmlAttribute(atts, "noHBand");
            const char* hex = XmlAttribute(atts, "val");
            const long bits = hex != nullptr ? std::strtol(hex, nullptr, 16) : 0x04A0;
            auto on = [](const char* v) { return Is(v, "1") || Is(v, "true") || Is(v, "on"); };
            t.firstRowLook = first != nullptr ? on(first) : (bits & 0x0020) != 0;
            t.firstColumnLook = firstColumn != nullptr ? on(firstColumn) : (bits & 0x0080) != 0;
            t.bandedRows = noBands != nullptr ? !on(noBands) : (bits & 0x0200) == 0;
        } else if (Is(name, "tblBorders")) {
            m_edges = m_depth;
        } else if (Is(name, "tblCellMar")) {
            m_margins = m_depth;
        } else if (m_edges) {
            ReadBorder(name, atts, props.borders);
        } else if (m_margins) {
            ReadCellMargin(name, atts, props.marginLeft, props.marginRight, props.marginTop, props.marginBottom);
        }
        return;
    }
    if (m_trPr && !m_tables.empty() && m_tables.back().row) {
        auto& props = m_tables.back().row->properties();
        if (Is(name, "trHeight")) {
            props.height = std::max(0, IntAttribute(atts, "val", 0));
            const char* rule = XmlAttribute(atts, "hRule");
            props.heightRule = rule && Is(rule, "exact") ? tc::eHeightExact : tc::eHeightAtLeast;
        } else if (Is(name, "tblHeader")) {
            props.header = OnOff(atts);
        }
        return;
    }

    if (Is(name, "p")) {
        if (m_state.paragraph && m_outerStates.size() < kMaxNesting) {
            // A paragraph inside a paragraph (through a control): finish the outer one first.
            m_state.paragraph->finish();
        }
        m_state.paragraph = &m_units.back()->addParagraph();
        m_state.properties = intermediate::odf::TextParagraphProperties();
        m_state.newRun = true;
        // Without properties of its own it still takes its table's spacing.
        intermediate::odf::TextParagraphProperties spaced;
        tableSpacing(spaced);
        if (!(spaced == intermediate::odf::TextParagraphProperties())) m_state.paragraph->setProperties(m_context.pool.intern(spaced));
        for (auto& b : m_pendingBookmarks) m_state.paragraph->addBookMark(std::move(b));
        m_pendingBookmarks.clear();
    } else if (Is(name, "pPr")) {
        m_pPr = m_depth;
    } else if (Is(name, "r")) {
        m_state.inRun = true;
        m_state.run = intermediate::odf::TextCharacterProperties();
        m_state.runLook.reset();
    } else if (Is(name, "rPr")) {
        m_rPr = m_depth;
    } else if (Is(name, "t")) {
        m_textMode = eText;
        const char* space = XmlAttribute(atts, "space");
        m_preserve = space && Is(space, "preserve");
        m_textBuffer.clear();
    } else if (Is(name, "instrText")) {
        m_textMode = eInstruction;
    } else if (Is(name, "tab") || Is(name, "ptab")) {
        addText(L"\t");
    } else if (Is(name, "br") || Is(name, "cr")) {
        if (visible()) {
            currentRun().setLineBreak(true);
            m_state.newRun = true;
        }
    } else if (Is(name, "noBreakHyphen")) {
        addText(L"\u2011");
    } else if (Is(name, "softHyphen")) {
        addText(L"\u00AD");
    } else if (Is(name, "sym")) {
        const char* code = XmlAttribute(atts, "char");
        if (code) {
            wchar_t c = static_cast<wchar_t>(std::strtoul(code, nullptr, 16));
            if (c >= 0xF000 && c <= 0xF0FF) c = ::common::SymbolFontCharacter(c);
            if (c >= 0x20) addText(std::wstring(1, c));
        }
    } else if (Is(name, "fldChar")) {
        const char* type = XmlAttribute(atts, "fldCharType");
        if (type && Is(type, "begin")) {
            if (m_state.fields.size() < kMaxFieldDepth) m_state.fields.push_back(Field());
        } else if (type && Is(type, "separate")) {
            fieldSeparator();
        } else if (type && Is(type, "end")) {
            int checkBox = -1;
            if (!m_state.fields.empty()) checkBox = m_state.fields.back().checkBox, m_state.fields.pop_back();
            m_state.newRun = true;
            // A form check box has no result: its state is what shows.
            if (checkBox >= 0) addText(checkBox ? L"\u2612" : L"\u2610");
        }
    } else if (Is(name, "checkBox") && !m_state.fields.empty()) {
        m_checkBox = m_depth;
        if (m_state.fields.back().checkBox < 0) m_state.fields.back().checkBox = 0;
    } else if (m_checkBox && (Is(name, "default") || Is(name, "checked")) && !m_state.fields.empty()) {
        // The state, else the default; "checked" comes after "default".
        m_state.fields.back().checkBox = OnOff(atts) ? 1 : 0;
    } else if (Is(name, "fldSimple")) {
        if (m_state.fields.size() < kMaxFieldDepth) {
            m_state.fields.push_back(Field());
            m_state.fields.back().instruction = reader::common::Utf8Text(XmlAttribute(atts, "instr"));
            fieldSeparator();
        }
    } else if (Is(name, "hyperlink")) {
        std::shared_ptr<intermediate::odf::TextHLink> link;
        const char* id = XmlAttribute(atts, "id");
        const char* anchor = XmlAttribute(atts, "anchor");
        const char* tip = XmlAttribute(atts, "tooltip");
        if (id) {
            if (const auto* rel = m_rels.Find(reader::common::Utf8Text(id))) {
                std::wstring target = rel->target;
                if (anchor) target += L"#" + reader::common::Utf8Text(anchor);
                link = std::make_shared<intermediate::odf::TextHLink>(target, false, reader::common::Utf8Text(tip));
            }
        } else if (anchor) {
            link = std::make_shared<intermediate::odf::TextHLink>(reader::common::Utf8Text(anchor), true, reader::common::Utf8Text(tip));
        }
        m_links.push_back(link);
        m_state.newRun = true;
    } else if (Is(name, "bookmarkStart")) {
        std::wstring bookmark = reader::common::Utf8Text(XmlAttribute(atts, "name"));
        if (!bookmark.empty() && bookmark != L"_GoBack") {
            if (m_state.paragraph) m_state.paragraph->addBookMark(std::move(bookmark));
            else m_pendingBookmarks.push_back(std::move(bookmark));
        }
    } else if (Is(name, "footnoteReference") || Is(name, "endnoteReference")) {
        if (m_context.note && visible()) {
            const int index = m_context.note(Is(name, "endnoteReference"), IntAttribute(atts, "id", -1));
            if (index >= 0) {
                m_state.newRun = true;  // the mark is a run of its own
                currentRun().setNoteIndex(index);
                m_state.newRun = true;
            }
        }
    } else if (Is(name, "drawing") || Is(name, "pict") || Is(name, "object")) {
        m_drawing = Drawing();
        m_drawing.active = true;
        if (!Is(name, "object") && m_shapes.size() < kMaxNesting)
            m_shapes.push_back(std::make_unique<DrawingShapes>(&m_context.theme, Is(name, "pict") ? &m_vmlTypes : nullptr));
    } else if (m_drawing.active && Is(name, "extent")) {
        m_drawing.cx = std::max(0, IntAttribute(atts, "cx", 0));
        m_drawing.cy = std::max(0, IntAttribute(atts, "cy", 0));
        if (!m_shapes.empty()) m_shapes.back()->setExtent(m_drawing.cx, m_drawing.cy);
    } else if (m_drawing.active && Is(name, "docPr")) {
        const char* descr = XmlAttribute(atts, "descr");
        m_drawing.description = reader::common::Utf8Text(descr ? descr : XmlAttribute(atts, "title"));
    } else if (m_drawing.active && Is(name, "chart")) {
        const char* id = XmlAttribute(atts, "id");
        if (id && m_drawing.chart.empty()) m_drawing.chart = reader::common::Utf8Text(id);
    } else if (m_drawing.active && (Is(name, "blip") || Is(name, "imagedata"))) {
        const char* id = XmlAttribute(atts, "embed");
        if (!id) id = XmlAttribute(atts, "id");
        if (id && m_drawing.embed.empty()) m_drawing.embed = reader::common::Utf8Text(id);
        if (Is(name, "imagedata") && m_drawing.description.empty()) m_drawing.description = reader::common::Utf8Text(XmlAttribute(atts, "title"));
    } else if (m_drawing.active && (Is(name, "shape") || Is(name, "rect") || Is(name, "roundrect"))) {
        const char* style = XmlAttribute(atts, "style");
        if (m_drawing.widthPt == 0) m_drawing.widthPt = StylePoints(style, "width");
        if (m_drawing.heightPt == 0) m_drawing.heightPt = StylePoints(style, "height");
    } else if (Is(name, "txbxContent")) {
        beginTextBox();
    } else if (Is(name, "tbl")) {
        if (m_tables.size() >= kMaxNesting) {
            m_skip = 1;
            return;
        }
        Table t;
        t.table = &m_units.back()->addTable();
        m_tables.push_back(t);
        if (m_state.paragraph) m_state.paragraph->finish();
        m_state.paragraph = nullptr;
    } else if (Is(name, "tblPr") && !m_tables.empty()) {
        m_tblPr = m_depth;
    } else if (Is(name, "gridCol") && !m_tables.empty()) {
        m_tables.back().grid.push_back(std::max(0, IntAttribute(atts, "w", 0)));
    } else if (Is(name, "tr") && !m_tables.empty()) {
        m_tables.back().row = &m_tables.back().table->addRow();
        m_tables.back().column = 0;
        ++m_tables.back().rowIndex;
    } else if (Is(name, "trPr") && !m_tables.empty()) {
        m_trPr = m_depth;
    } else if (Is(name, "tc") && !m_tables.empty() && m_tables.back().row) {
        Table& t = m_tables.back();
        t.cell = &t.row->addCell();
        t.cell->properties().fill = StyleFill(t.look, t.rowIndex, t.firstRowLook, t.bandedRows);
        m_units.push_back(&t.cell->units());
        m_outerStates.push_back(std::move(m_state));
        m_state = ParagraphState();
    } else if (Is(name, "tcPr")) {
        m_tcPr = m_depth;
    } else if (Is(name, "sectPr")) {
        m_sectPr = m_depth;
        m_sectionNewPage = true;
        m_sectionPage = SectionDefaults();
    } else if (m_sectPr && Is(name, "type")) {
        // How this section starts: on a new page unless it goes on.
        const char* v = XmlAttribute(atts, "val");
        m_sectionNewPage = !(v && (Is(v, "continuous") || Is(v, "nextColumn")));
    } else if (m_sectPr && Is(name, "pgSz")) {
        m_sectionPage.width = IntAttribute(atts, "w", 0);
        m_sectionPage.height = IntAttribute(atts, "h", 0);
        if (!m_context.pageDone) m_context.page.width = m_sectionPage.width, m_context.page.height = m_sectionPage.height;
    } else if (m_sectPr && Is(name, "pgMar")) {
        m_sectionPage.top = std::abs(IntAttribute(atts, "top", 1440));
        m_sectionPage.bottom = std::abs(IntAttribute(atts, "bottom", 1440));
        m_sectionPage.left = IntAttribute(atts, "left", IntAttribute(atts, "start", 1440));
        m_sectionPage.right = IntAttribute(atts, "right", IntAttribute(atts, "end", 1440));
        if (!m_context.pageDone) {
            m_context.page.top = m_sectionPage.top, m_context.page.bottom = m_sectionPage.bottom;
            m_context.page.left = m_sectionPage.left, m_context.page.right = m_sectionPage.right;
        }
    } else if (m_sectPr && (Is(name, "headerReference") || Is(name, "footerReference"))) {
        const char* type = XmlAttribute(atts, "type");
        const std::wstring id = reader::common::Utf8Text(XmlAttribute(atts, "id"));
        const bool header = Is(name, "headerReference");
        const bool first = type && Is(type, "first");
        std::wstring& slot = header ? (first ? m_context.firstHeaderId : m_context.headerId)
                                    : (first ? m_context.firstFooterId : m_context.footerId);
        if (slot.empty() && (!type || first || Is(type, "default"))) slot = id;
    }
}

void BodyReader::endElement(const char* name) {
    --m_depth;
    if (m_skip) {
        --m_skip;
        return;
    }
    if (Is(name, "AlternateContent")) {
        if (!m_alternates.empty()) m_alternates.pop_back();
        return;
    }
    if (m_rPr && m_depth < m_rPr) {
        m_rPr = 0;
        if (!(m_state.run == intermediate::odf::TextCharacterProperties())) m_state.runLook = m_context.pool.intern(m_state.run);
        return;
    }
    if (!m_shapes.empty() && !m_units.empty()) {
        DrawingShapes& shapes = *m_shapes.back();
        const DrawingShapes::Event event = shapes.end(name);
        if (event == DrawingShapes::eShapeEnds) shapeEnded(shapes);
        else if (event == DrawingShapes::eCanvasEnds) endTextBox();
        if (shapes.consumed()) return;
    }
    if (m_border && m_depth < m_border) m_border = 0;
    if (m_sectPr && m_depth < m_sectPr) {
        m_sectPr = 0;
        // Only the first section's page is laid out.
        if (m_context.page.width > 0) m_context.pageDone = true;
        // Sections end in paragraphs of the body's own flow, or with it.
        const bool inFlow = m_tables.empty() && m_outerStates.empty();
        if (m_notes == nullptr && inFlow) {
            // The section before ends here; this one starts on a new page or goes on.
            if (m_sectionEnd != nullptr) {
                m_sectionEnd->setSectionBreak(++m_sections);
                if (m_sectionNewPage) m_sectionEnd->addRun(L"\f", nullptr);
                if (m_sectionPage.width > 0 && m_sectionPage.height > 0) m_context.sectionPages[m_sections] = m_sectionPage;
            }
            m_sectionEnd = m_pPr != 0 ? m_state.paragraph : nullptr;
        }
    }
    if (m_pPr && m_depth < m_pPr) {
        m_pPr = 0;
        auto& props = m_state.properties;
        if (props.numberingId > 0) {
            auto it = m_context.lists.find(props.numberingId);
            props.numberingId = it == m_context.lists.end() ? 0 : it->second;
        }
        tableSpacing(props);
        if (m_state.paragraph && !(props == intermediate::odf::TextParagraphProperties() && props.borders.empty()))
            m_state.paragraph->setProperties(m_context.pool.intern(props));
        return;
    }
    if (m_edges && m_depth < m_edges) m_edges = 0;
    if (m_checkBox && m_depth < m_checkBox) m_checkBox = 0;
    if (m_margins && m_depth < m_margins) m_margins = 0;
    if (m_tcPr && m_depth < m_tcPr) {
        m_tcPr = 0;
        return;
    }
    if (m_tblPr && m_depth < m_tblPr) {
        m_tblPr = 0;
        return;
    }
    if (m_trPr && m_depth < m_trPr) {
        m_trPr = 0;
        return;
    }
    if (m_notes && (Is(name, "footnote") || Is(name, "endnote")) && m_inNote) {
        m_units.clear();
        m_state = ParagraphState();
        m_inNote = false;
        return;
    }
    if (m_units.empty()) return;

    if (Is(name, "t")) {
        if (m_textMode == eText) {
            std::wstring text;
            text.swap(m_textBuffer);
            if (!m_preserve) {
                // Without xml:space="preserve" the blanks around the text are markup.
                const std::size_t first = text.find_first_not_of(L" \t\r\n");
                const std::size_t last = text.find_last_not_of(L" \t\r\n");
                text = first == std::wstring::npos ? std::wstring() : text.substr(first, last - first + 1);
            }
            addText(text);
        }
        m_textMode = eNone;
    } else if (Is(name, "instrText")) {
        m_textMode = eNone;
    } else if (Is(name, "r")) {
        m_state.inRun = false;
        m_state.runLook.reset();
    } else if (Is(name, "p")) {
        if (m_state.paragraph) m_state.paragraph->finish();
        m_state.paragraph = nullptr;
    } else if (Is(name, "fldSimple")) {
        if (!m_state.fields.empty()) m_state.fields.pop_back();
        m_state.newRun = true;
    } else if (Is(name, "hyperlink")) {
        if (!m_links.empty()) m_links.pop_back();
        m_state.newRun = true;
    } else if (Is(name, "drawing") || Is(name, "pict") || Is(name, "object")) {
        std::unique_ptr<DrawingShapes> shapes;
        if (!Is(name, "object") && !m_shapes.empty()) shapes = std::move(m_shapes.back()), m_shapes.pop_back();
        finishDrawing(shapes.get());
    } else if (Is(name, "txbxContent")) {
        endTextBox();
    } else if (Is(name, "tc") && !m_tables.empty()) {
        Table& t = m_tables.back();
        if (t.cell) {
            auto& props = t.cell->properties();
            if (props.width == 0 && t.column < t.grid.size()) {
                int width = 0;
                for (std::size_t k = t.column; k < t.grid.size() && k < t.column + std::size_t(props.gridSpan); ++k)
                    width += t.grid[k];
                props.width = width;
                props.widthType = tc::eWidthTwips;
            }
            t.column += std::size_t(std::max(1, props.gridSpan));
        }
        t.cell = nullptr;
        if (m_units.size() > 1) m_units.pop_back();
        if (!m_outerStates.empty()) {
            m_state = std::move(m_outerStates.back());
            m_outerStates.pop_back();
        }
    } else if (Is(name, "tr") && !m_tables.empty()) {
        m_tables.back().row = nullptr;
    } else if (Is(name, "tbl") && !m_tables.empty()) {
        m_tables.pop_back();
    }
}

void BodyReader::text(const char* utf8, std::size_t length) {
    if (m_skip || m_units.empty()) return;
    if (m_textMode == eText) {
        if (m_textBuffer.size() < (1u << 26)) reader::common::AppendUtf8(m_textBuffer, utf8, length);
    } else if (m_textMode == eInstruction) {
        for (auto it = m_state.fields.rbegin(); it != m_state.fields.rend(); ++it) {
            if (!it->inResult) {
                if (it->instruction.size() < kMaxInstruction) reader::common::AppendUtf8(it->instruction, utf8, length);
                break;
            }
        }
    }
}

}  // namespace word2007
}  // namespace reader
