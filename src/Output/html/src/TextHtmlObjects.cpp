// Tables, text boxes, pictures, charts and note references of the text
// HTML writer.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <set>
#include <string_view>

#include "Common/FileSystem.h"
#include "Common/Logger.h"
#include "Common/WideString.h"
#include "Common/chart/Chart.h"
#include "Common/images/MetafileConverters.h"
#include "Output/HtmlEscape.h"
#include "Output/ShapeSvg.h"
#include "Output/html/src/BorderPropertiesHtmlWriter.h"
#include "Output/html/src/TableCellPropertiesHtmlWriter.h"
#include "Output/html/src/TextHtmlHelpers.h"
#include "Output/html/src/TextHtmlWriter.h"

using namespace intermediate::common;
using output::texthtml::Points;

namespace {

// HTML caps spans; a model may claim anything.
const int kMaxColSpan = 1000;
// Bounds the rowspan count in writeTable: a run of continuing cells stops adding rows once the
// span reaches this many.
const unsigned kMaxRowSpan = 65534;

// The cell's column span clamped to 1..kMaxColSpan. A cell without properties counts as 1, so a
// span of 0 or -3 becomes 1 and 5000 becomes 1000.
int span(const ITableCellProperties* p) {
    const int s = p != nullptr ? p->getGridSpan() : 1;
    return s < 1 ? 1 : s > kMaxColSpan ? kMaxColSpan : s;
}

// The vertical merge flag, or eMergeNone when the cell or its properties are missing. This lets
// writeTable pass whatever getCellAt returns without checking it first.
int mergeFlag(const ITextTableCell* cell) {
    return cell != nullptr && cell->getCellProperties() != nullptr ? cell->getCellProperties()->getVertMergeFlag() : eMergeNone;
}

// What sniff can tell apart. eUnknownImage makes savePicture leave the picture out.
enum ImageKind { eUnknownImage, ePng, eJpeg, eGif, eBmp, eWmf, eEmf };

// Magic bytes are tried first, then the EMF and WMF plausibility tests, and only then the
// extension, lower-cased for A–Z. So PNG bytes in a file named .wmf count as PNG. Each test checks
// the length before it reads an index.
ImageKind sniff(const std::vector<unsigned char>& b, const std::wstring& extension) {
    if (b.size() >= 8 && b[0] == 0x89 && b[1] == 'P' && b[2] == 'N' && b[3] == 'G') return ePng;
    if (b.size() >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF) return eJpeg;
    if (b.size() >= 6 && b[0] == 'G' && b[1] == 'I' && b[2] == 'F' && b[3] == '8') return eGif;
    if (b.size() >= 2 && b[0] == 'B' && b[1] == 'M') return eBmp;
    if (common::images::CEmfConverter::IsPlausibleEmf(b.data(), b.size())) return eEmf;
    if (CWmfConverter::IsPlausibleWmf(b.data(), b.size())) return eWmf;
    std::wstring e = extension;
    for (wchar_t& c : e)
        if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
    if (e == L"wmf") return eWmf;
    if (e == L"emf") return eEmf;
    return eUnknownImage;
}

// The file ending of a saved picture. WMF, EMF and PNG all end in .png because metafiles are
// converted to PNG in savePicture, and PNG bytes are written as they are.
const wchar_t* suffix(ImageKind kind) {
    switch (kind) {
        case eJpeg: return L".jpg";
        case eGif: return L".gif";
        case eBmp: return L".bmp";
        default: return L".png";
    }
}

}  // namespace

// ---------------------------------------------------------------- tables

void TextHtmlWriter::writeTable(std::string& out, const ITextTable* table, int depth) {
    // Tables nested in cells come back here through writeUnits with depth + 1. Past kMaxDepth the
    // table is left out without any output.
    if (depth > kMaxDepth) return;
    const ITextTableProperties* tp = table->getTextTableProperties();
    // A copy of the list. It is empty when the table has no properties, and the inside borders are
    // then looked up in that empty list.
    const std::list<ITextBorderProperties*> borders = tp != nullptr ? tp->getBorders() : std::list<ITextBorderProperties*>();
    // The inside borders are found once and handed to every cell's CSS in the writing pass below.
    const ITextBorderProperties* insideH = output::BorderPropertiesHtmlWriter::find(borders, ITextBorderProperties::eInsideH);
    const ITextBorderProperties* insideV = output::BorderPropertiesHtmlWriter::find(borders, ITextBorderProperties::eInsideV);

    // Where each cell stands on the grid: the spans of the cells before it.
    const unsigned rows = table->getRowCount();
    // grid[r] maps the grid column where each cell starts to the cell's index in the row. For
    // example, cells spanning 2, 1 and 3 start at columns 0, 2 and 3, and the row is 6 columns
    // wide.
    std::vector<std::map<unsigned, unsigned>> grid(rows);  // grid column -> cell index
    // Widths come only from cells that span one column and give an absolute width. The first such
    // cell down a column sets the width.
    std::vector<long> columnWidth;                         // twips, 0 unknown
    unsigned gridColumns = 0;
    for (unsigned r = 0; r < rows; ++r) {
        const ITextTableRow* row = table->getRowAt(r);
        // A missing row leaves grid[r] empty and adds no columns; the writing pass skips it as
        // well.
        if (row == nullptr) continue;
        unsigned g = 0;
        for (unsigned c = 0; c < row->getCellCount(); ++c) {
            const ITextTableCell* cell = row->getCellAt(c);
            const ITableCellProperties* cp = cell != nullptr ? cell->getCellProperties() : nullptr;
            grid[r].emplace(g, c);
            const unsigned s = static_cast<unsigned>(span(cp));
            // Spanning cells and percent or auto widths say nothing about a single column. The g <
            // 64 test caps how far the width vector may grow.
            if (s == 1 && cp != nullptr && cp->getWidth() > 0 && cp->getWidthType() != eWidthPercent &&
                cp->getWidthType() != eWidthAuto && g < 64) {
                if (columnWidth.size() <= g) columnWidth.resize(g + 1, 0);
                // An earlier row's width for the column is kept; later rows never overwrite it.
                if (columnWidth[g] == 0) columnWidth[g] = cp->getWidth();
            }
            g += s;
        }
        // Rows may differ in width, so gridColumns is the largest span total of any row.
        gridColumns = std::max(gridColumns, g);
    }

    std::string css;
    bool hasWidth = false;
    if (tp != nullptr) {
        // Each border in the list is rendered by the border writer and appended in list order.
        for (const ITextBorderProperties* b : borders) css += output::BorderPropertiesHtmlWriter::getCssString(b);
        const int type = tp->getPrefWidthType(), value = tp->getPrefWidthValue();
        const std::string width = output::TableCellPropertiesHtmlWriter::getWidth(value, type);
        if (!width.empty()) css += "width:" + width + ";";
        // The table's own preferred width takes the place of the column sum computed below.
        hasWidth = !width.empty();
        // Centre and right alignment use auto margins. The indent applies only when the table is
        // aligned neither way.
        if (tp->getAlignement() == eAlignCenter) css += "margin-left:auto;margin-right:auto;";
        else if (tp->getAlignement() == eAlignRight) css += "margin-left:auto;";
        else if (tp->getTableIndent() > 0) css += "margin-left:" + Points(tp->getTableIndent()) + "pt;";
    }
    std::string padding;
    // If any margin is positive, all four sides are written in CSS order (top, right, bottom,
    // left), with negative values as 0. For example, 108 twips left and right become 5.4pt in the
    // second and fourth values.
    if (tp != nullptr && (tp->getCellMarginTop() > 0 || tp->getCellMarginLeft() > 0 || tp->getCellMarginBottom() > 0 ||
                          tp->getCellMarginRight() > 0))
        padding = "padding:" + Points(std::max(0, tp->getCellMarginTop())) + "pt " + Points(std::max(0, tp->getCellMarginRight())) +
                  "pt " + Points(std::max(0, tp->getCellMarginBottom())) + "pt " + Points(std::max(0, tp->getCellMarginLeft())) + "pt;";

    // Only when every grid column has a width of its own: a column that
    // only spanning cells cover says nothing.
    const bool allWidths = !columnWidth.empty() && columnWidth.size() == gridColumns &&
                           std::find(columnWidth.begin(), columnWidth.end(), 0L) == columnWidth.end();
    // Columns that all say their width make the table as wide as they are,
    // wider than the text if need be: it then stands out into the margins,
    // as in the word processor, rather than squeezing its columns.
    if (allWidths && !hasWidth) {
        // Each column counts at most 31680 twips, so one absurd width cannot inflate the total.
        // Three columns of 2880 twips sum to 8640 twips, written as 432pt.
        long total = 0;
        for (long w : columnWidth) total += std::min(w, 31680L);
        css += "width:" + Points(total) + "pt;";
    }
    // In the page's column of blocks a centred table overflows both sides.
    if (tp != nullptr && tp->getAlignement() == eAlignCenter) css += "align-self:center;";
    else if (tp != nullptr && tp->getAlignement() == eAlignRight) css += "align-self:flex-end;";
    out += "<table class=\"tsro-table\"" + output::texthtml::StyleAttribute(css) + ">\n";
    // The col elements are written whenever every column has its own width, even when the table
    // also has a width of its own.
    if (allWidths) {
        out += "<colgroup>";
        for (long w : columnWidth) out += "<col style=\"width:" + Points(w) + "pt\">";
        out += "</colgroup>\n";
    }
    // Holds the (row, grid column) places already taken by a rowspan from above. It is filled
    // while counting down from the spanning cell and read when the later row is reached.
    std::set<std::pair<unsigned, unsigned>> covered;
    for (unsigned r = 0; r < rows; ++r) {
        const ITextTableRow* row = table->getRowAt(r);
        if (row == nullptr) continue;
        const ITextTableRowProperties* rp = row->getRowProperties();
        // An auto height writes nothing. Every other rule becomes a CSS row height, which a table
        // row treats as a minimum.
        if (rp != nullptr && rp->getHeight() > 0 && rp->getHeightRule() != eHeightAuto)
            out += "<tr style=\"height:" + Points(rp->getHeight()) + "pt\">";
        else
            out += "<tr>";
        // Cells are visited in grid order, each with its index in the row.
        for (std::map<unsigned, unsigned>::const_iterator at = grid[r].begin(); at != grid[r].end(); ++at) {
            const unsigned g = at->first;
            const ITextTableCell* cell = row->getCellAt(at->second);
            if (cell == nullptr) continue;
            const ITableCellProperties* cp = cell->getCellProperties();
            // A cell the one above reaches down over is not written at all.
            if (mergeFlag(cell) == eMergeContinue && covered.count(std::make_pair(r, g))) continue;
            unsigned rowspan = 1;
            // Counts continuing cells straight below at the same grid column. The span ends at a
            // row with no cell starting there, at a missing row, or at any other flag. For
            // example, a merge starting in row 0 and continuing in rows 1 and 2 gives rowspan 3
            // and covers (1,g) and (2,g).
            for (unsigned below = r + 1; below < rows && rowspan < kMaxRowSpan; ++below) {
                const std::map<unsigned, unsigned>::const_iterator b = grid[below].find(g);
                const ITextTableRow* next = table->getRowAt(below);
                if (b == grid[below].end() || next == nullptr || mergeFlag(next->getCellAt(b->second)) != eMergeContinue) break;
                covered.emplace(below, g);
                ++rowspan;
            }
            out += "<td";
            if (rowspan > 1) out += " rowspan=\"" + std::to_string(rowspan) + "\"";
            if (span(cp) > 1) out += " colspan=\"" + std::to_string(span(cp)) + "\"";
            // The table's padding comes after the cell's own CSS, so within the one style
            // attribute the padding declaration is the later one.
            const std::string cellCss = output::TableCellPropertiesHtmlWriter::getCss(cp, insideH, insideV) + padding;
            out += output::texthtml::StyleAttribute(cellCss);
            out += ">";
            // An empty cell gets a non-breaking space, so it has some content to lay out.
            if (cell->getUnitsCount() == 0) out += "&nbsp;";
            else {
                // A column of blocks, so that the paragraphs' spacing adds up
                // here too.
                out += "<div class=\"tsro-cell\">";
                // The depth + 1 means a table inside this cell meets the kMaxDepth check one level
                // deeper.
                writeUnits(out, cell, depth + 1);
                out += "</div>";
            }
            out += "</td>";
        }
        out += "</tr>\n";
    }
    out += "</table>\n";
}

namespace {

// Points as a CSS length, in the SVG writer's number format.
std::string pt(double v) { return output::svg::Num(v) + "pt"; }

// Clamps to [low, high]. NaN and both infinities become low: within(NaN, 0, 2000) is 0 and
// within(2500, 0, 2000) is 2000.
double within(double v, double low, double high) { return std::isfinite(v) ? std::max(low, std::min(high, v)) : low; }

}  // namespace

void TextHtmlWriter::writeTextBox(std::string& out, const ITextBoxWord* box, int depth) {
    // A null box or one nested too deep writes nothing.
    if (box == nullptr || depth > kMaxDepth) return;
    const ITextBoxProperties* props = box->getTextBoxProperties();
    // Canvases, placed boxes and boxes with a look of their own take the drawn path. Every other
    // box becomes a plain flowing div.
    if (props != nullptr && (props->isCanvas() || props->isPlaced() || props->getLook() != nullptr)) {
        writeShapeBox(out, box, *props, depth);
        return;
    }
    std::string css;
    if (const ITextBoxProperties* p = props) {
        // Sizes are written as whole points, capped at 2000 wide and 3000 tall. A zero or negative
        // size leaves the sizing to the content.
        if (p->getWidth() > 0) css += "width:" + std::to_string(std::min(p->getWidth(), 2000)) + "pt;";
        if (p->getHeight() > 0) css += "min-height:" + std::to_string(std::min(p->getHeight(), 3000)) + "pt;";
        // A negative fill writes no background, and neither does white.
        if (p->getFillColor() >= 0 && p->getFillColor() != 0xFFFFFF)
            css += "background-color:" + output::texthtml::CssColour(p->getFillColor()) + ";";
    }
    out += "<div class=\"tsro-textbox\"" + output::texthtml::StyleAttribute(css) + ">\n";
    writeUnits(out, box, depth);
    out += "</div>\n";
}

// A drawing's canvas, or a box drawn as its document says: its outline and
// fill as an inline drawing under the text, at its place in a canvas.
void TextHtmlWriter::writeShapeBox(std::string& out, const ITextBoxWord* box, const ITextBoxProperties& p, int depth) {
    // Clamped like a plain box but kept fractional; a NaN width or height becomes 0.
    const double w = within(p.getWidth(), 0, 2000), h = within(p.getHeight(), 0, 3000);
    std::string css;
    // A placed box is positioned absolutely against its nearest positioned ancestor, which the
    // position:relative of a canvas div provides.
    if (p.isPlaced()) {
        css += "position:absolute;left:" + pt(within(p.getLeft(), -4000, 4000)) + ";top:" + pt(within(p.getTop(), -6000, 6000)) +
               ";width:" + pt(w) + ";height:" + pt(h) + ";";
    } else {
        // A canvas gets a fixed height, giving its placed children a fixed frame. A flowing box
        // gets only a minimum height and grows with its text.
        css += "position:relative;width:" + pt(w) + ";" + (p.isCanvas() ? "height:" : "min-height:") + pt(h) + ";";
    }
    // A canvas draws nothing of its own. Its contents are written inside it, and rotation, insets
    // and look are not applied.
    if (p.isCanvas()) {
        out += "<div class=\"tsro-drawing\" style=\"" + css + "\">\n";
        writeUnits(out, box, depth);
        out += "</div>\n";
        return;
    }
    // fmod keeps the sign: -450 becomes -90, and 720 becomes 0, which writes no transform.
    const double rotation = std::isfinite(p.getRotation()) ? std::fmod(p.getRotation(), 360.0) : 0;
    if (rotation != 0) css += "transform:rotate(" + output::svg::Num(rotation) + "deg);";
    double insets[4];
    // These defaults are used for any side whose inset is negative. The sides run left, top,
    // right, bottom, as the padding below reads them.
    static const double kDefaults[] = {7.2, 3.6, 7.2, 3.6};
    for (int side = 0; side < 4; ++side) insets[side] = p.getInset(side) >= 0 ? within(p.getInset(side), 0, 200) : kDefaults[side];

    const ::common::drawing::ShapeLook* look = p.getLook();
    std::string drawing;
    // A plain box needs no drawing. A solid fill becomes the background and a visible line becomes
    // a border, its width clamped to 0.75–20pt.
    if (look != nullptr && look->isPlainBox()) {
        if (look->fill.kind == ::common::drawing::Fill::eSolid) css += "background-color:" + output::svg::Rgba(look->fill.color, look->fill.alpha) + ";";
        if (look->line.visible)
            css += "border:" + pt(within(look->line.width, 0.75, 20)) + " solid " + output::svg::Rgba(look->line.color, look->line.alpha) + ";";
    } else if (look != nullptr) {
        // Drawn under the text; the text keeps to the shape's text area.
        const double pxPerPoint = 96.0 / 72.0;
        // The drawing is made in pixels at 96 per 72 points, so a 144pt box is drawn 192 px wide.
        output::svg::Frame frame;
        frame.width = w * pxPerPoint, frame.height = h * pxPerPoint;
        frame.flipH = p.getFlipH(), frame.flipV = p.getFlipV();
        // m_shapeCount is shared with pictures, so each drawing's defs get their own id prefix and
        // never clash on one page.
        output::svg::Defs defs("tsro-s" + std::to_string(++m_shapeCount) + "-");
        const output::svg::Drawing d = output::svg::DrawShape(*look, frame, pxPerPoint, defs, nullptr);
        if (d.truncated) TSRO_LOG_WARNING("A shape's outline was longer than a shape may be; it was cut short");
        drawing = d.html;
        // The shape's text area, in pixels within the frame, is added to the insets. For a 100pt
        // box whose text area starts at 12 px and is 96 px wide, the left inset gains 9pt and the
        // right inset gains 100 − 81 = 19pt.
        insets[0] += d.textLeft / pxPerPoint, insets[1] += d.textTop / pxPerPoint;
        insets[2] += std::max(0.0, w - (d.textLeft + d.textWidth) / pxPerPoint);
        insets[3] += std::max(0.0, h - (d.textTop + d.textHeight) / pxPerPoint);
    }
    out += "<div class=\"tsro-shapebox\" style=\"" + css + "\">" + drawing;
    if (box->getUnitsCount() > 0) {
        // Anchor 1 writes justify-content:center and 2 writes flex-end; any other value adds
        // nothing.
        const int anchor = p.getVerticalAnchor();
        out += "<div class=\"tsro-shape-text\" style=\"padding:" + pt(insets[1]) + " " + pt(insets[2]) + " " + pt(insets[3]) + " " +
               pt(insets[0]) + ";" + (anchor == 1 ? "justify-content:center;" : anchor == 2 ? "justify-content:flex-end;" : "") + "\">\n";
        writeUnits(out, box, depth);
        out += "</div>";
    }
    out += "</div>\n";
}

// ---------------------------------------------------------------- pictures

std::wstring TextHtmlWriter::savePicture(const ITextPictureProperties* picture) {
    const std::shared_ptr<const std::vector<unsigned char>> data = picture->getData();
    if (!data || data->empty()) return std::wstring();
    // Each distinct picture is written once, however often it is shown.
    const std::map<const void*, std::wstring>::const_iterator known = m_savedByPointer.find(data.get());
    if (known != m_savedByPointer.end()) return known->second;
    // A different buffer with the same bytes is found by its hash and then compared byte for byte,
    // since two contents can share a hash. A match is also remembered under the new pointer.
    const std::size_t hash =
        std::hash<std::string_view>()(std::string_view(reinterpret_cast<const char*>(data->data()), data->size()));
    for (auto it = m_savedByContent.lower_bound(hash); it != m_savedByContent.end() && it->first == hash; ++it) {
        if (*it->second.bytes == *data) {
            m_savedByPointer.emplace(data.get(), it->second.name);
            return it->second.name;
        }
    }
    const ImageKind kind = sniff(*data, picture->getExtention());
    std::wstring name;
    if (kind != eUnknownImage) {
        // The last four characters of the given name are replaced by the kind's suffix.
        name = m_names->name(output::OutputNames::eDocumentPicture, 0, m_pictureCount++);
        name = name.substr(0, name.size() - 4) + suffix(kind);
        const std::wstring path = folder() + name;
        const std::string narrow = common::narrowBytes(path);
        bool saved = false;
        if (kind == eWmf) {
            saved = CWmfConverter::ConvertWmfToPng_memory(reinterpret_cast<const char*>(data->data()),
                                                          static_cast<int>(std::min<std::size_t>(data->size(), 0x7FFFFFFF)),
                                                          narrow.c_str());
        } else if (kind == eEmf) {
            // A count above 0 counts as saved.
            saved = common::images::CEmfConverter::convertToPngFromMemory(reinterpret_cast<const char*>(data->data()),
                                                                          static_cast<unsigned>(data->size()), narrow, path) > 0;
            // The file EmfName names for this path is removed whether or not the conversion
            // worked.
            std::remove(common::images::CEmfConverter::EmfName(narrow).c_str());
        } else {
            // A return of 0 is taken as success.
            saved = FileSystem::writeBufferToFile(data->data(), static_cast<unsigned>(data->size()), narrow.c_str()) == 0;
        }
        // Only a file that exists is announced with __onNewFile. Otherwise the name is cleared,
        // and pictureHtml writes no image.
        if (saved && FileSystem::fileExists(path)) __onNewFile(path);
        else name.clear();
    } else {
        TSRO_LOG_WARNING("A picture in a format a page cannot show was left out");
    }
    // Failures and unknown formats are cached as an empty name too, so a picture is tried only
    // once.
    m_savedByPointer.emplace(data.get(), name);
    // Saved keeps the buffer alive, so its address cannot be reused by another buffer while it is
    // a key in m_savedByPointer.
    m_savedByContent.emplace(hash, Saved{data, name});
    return name;
}

std::string TextHtmlWriter::pictureHtml(const ITextPictureProperties* picture) {
    if (picture == nullptr) return std::string();
    const std::wstring description = picture->getDescription();
    const std::shared_ptr<const std::vector<unsigned char>> data = picture->getData();
    if ((!data || data->empty()) && !picture->getUrl().empty()) {
        // A linked picture is never loaded by the page: it becomes a link.
        const std::wstring shown = L"[" + (description.empty() ? picture->getUrl() : description) + L"]";
        std::wstring href;
        // ExternalLink decides whether the URL may become a link and supplies the href. Otherwise
        // the label is shown as plain text.
        if (output::ExternalLink(picture->getUrl(), href))
            return "<a class=\"tsro-linked-picture\" href=\"" + output::EscapeAttribute(href) +
                   "\" target=\"_blank\" rel=\"noopener noreferrer\">" + output::EscapeText(shown) + "</a>";
        return "<span class=\"tsro-linked-picture\">" + output::EscapeText(shown) + "</span>";
    }
    const std::wstring name = savePicture(picture);
    if (name.empty()) return std::string();
    std::string size, css, defs;
    const int w = picture->getWidth(), h = picture->getHeight();
    // A width or height outside 1..20000 writes no width, height or aspect ratio.
    const bool sized = w > 0 && w <= 20000 && h > 0 && h <= 20000;
    // The page may narrow a picture, never change its proportions: those
    // of its frame, which need not be the picture's own.
    if (sized) size = " width=\"" + std::to_string(w) + "\" height=\"" + std::to_string(h) + "\"", css = "aspect-ratio:" + std::to_string(w) + "/" + std::to_string(h) + ";";
    const ::common::drawing::PictureLook* look = picture->getLook();
    if (look != nullptr) {
        output::svg::Defs pictureDefs("tsro-p" + std::to_string(++m_shapeCount) + "-");
        // The look's CSS follows the aspect ratio, and its SVG defs are placed before the image.
        css += output::svg::PictureCss(*look, pictureDefs);
        defs = output::svg::PendingDefs(pictureDefs);
    }
    const std::string src = output::EscapeAttribute(m_pathPrefix + common::narrowBytes(name));
    const std::string alt = " alt=\"" + output::EscapeAttribute(description) + "\"";
    if (look != nullptr && sized && look->cropped()) {
        // The uncut part fills the frame; the rest lies outside it.
        double l = within(look->crop[0], -10, 1), t = within(look->crop[1], -10, 1);
        double r = within(look->crop[2], -10, 1), b = within(look->crop[3], -10, 1);
        // If the kept part is empty or less, with opposite sides summing to about 1 or more, the
        // crop is ignored and the whole picture is shown.
        if (l + r < 0.999 && t + b < 0.999) {
            const double fw = 1 - l - r, fh = 1 - t - b;
            // The substr after the first ';' drops the aspect-ratio that sized put first, because
            // the span carries it instead.
            return defs + "<span class=\"tsro-crop\" style=\"width:" + std::to_string(w) + "px;aspect-ratio:" + std::to_string(w) + "/" +
                   std::to_string(h) + "\"><img src=\"" + src + "\"" + alt + " style=\"left:" + output::svg::Num(-l / fw * 100) + "%;top:" +
                   output::svg::Num(-t / fh * 100) + "%;width:" + output::svg::Num(100 / fw) + "%;height:" + output::svg::Num(100 / fh) + "%;" +
                   css.substr(css.find(';') + 1) + "\"></span>";
        }
    }
    return defs + "<img src=\"" + src + "\"" + size + alt + output::texthtml::StyleAttribute(css) + ">";
}

std::string TextHtmlWriter::chartHtml(const std::shared_ptr<CHART_INFO>& source) {
    if (!source) return std::string();
    // The model is read-only: the size the page gives goes on a copy.
    std::shared_ptr<CHART_INFO> chart = std::make_shared<CHART_INFO>(*source);
    // Clamps into 0..32767, the positive range of int16_t.
    auto clamp = [](long v) { return static_cast<std::int16_t>(std::max(0L, std::min(v, 32767L))); };
    // A chart without a size gets 64 per column and 15 per row of its cell range; columns 1 to 5
    // give 256. A reversed range clamps to 0.
    if (chart->width < 1) chart->width = clamp(64L * (static_cast<long>(chart->col2) - static_cast<long>(chart->col1)));
    if (chart->height < 1) chart->height = clamp(15L * (static_cast<long>(chart->row2) - static_cast<long>(chart->row1)));
    const std::wstring name = m_names->name(output::OutputNames::eDocumentChart, 0, m_chartCount++);
    const std::wstring path = folder() + name;
    // A failed drawing writes no image, but m_chartCount has already moved on, so the name is not
    // used again.
    if (!CChartDrawer::Draw(path, chart)) return std::string();
    __onNewFile(path);
    std::string size;
    // The clamp may leave 0, and then no size attributes are written.
    if (chart->width > 0 && chart->height > 0)
        size = " width=\"" + std::to_string(chart->width) + "\" height=\"" + std::to_string(chart->height) + "\"";
    return "<img class=\"tsro-chart\" src=\"" + output::EscapeAttribute(m_pathPrefix + common::narrowBytes(name)) + "\"" + size +
           " alt=\"" + output::EscapeAttribute(chart->title) + "\">";
}

std::string TextHtmlWriter::noteReference(const ITextRun* run) {
    const int index = run->getNoteIndex();
    // The mark is the run's own text (a custom mark), else the note's number.
    std::wstring label;
    // Characters below 0x20 are dropped and blanks trimmed. If nothing is left, the mark is index
    // + 1, so index 0 shows 1.
    for (wchar_t c : run->getText())
        if (static_cast<unsigned long>(c) >= 0x20) label.push_back(c);
    label = common::TrimBlanks(label);
    if (label.empty()) label = std::to_wstring(index + 1);
    const std::string text = output::EscapeText(label);
    // The cast turns a negative index into a huge value, so such a note also gets a bare
    // superscript with no link.
    if (static_cast<unsigned>(index) >= m_document->getNotesCount()) return "<sup>" + text + "</sup>";
    const std::string id = std::to_string(index + 1);
    std::string out = "<sup class=\"tsro-noteref\"><a";
    // Only the first reference carries the id the note links back to.
    if (m_referencedNotes.insert(index).second) {
        out += " id=\"tsro-ref-" + id + "\"";
        m_noteLabels[index] = label;
    }
    return out + " href=\"#tsro-note-" + id + "\">" + text + "</a></sup>";
}
