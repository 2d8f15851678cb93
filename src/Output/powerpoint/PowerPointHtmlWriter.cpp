#include "Output/powerpoint/PowerPointHtmlWriter.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <sstream>

#include "Common/ConversionContext.h"
#include "Common/ExceptionContainer.h"
#include "Common/FileSystem.h"
#include "Common/Logger.h"
#include "Common/WideString.h"
#include "Common/chart/Chart.h"
#include "Common/images/PictureKind.h"
#include "Intermediate/src/presentation/PresentationModel.h"
#include "Output/ChartTable.h"
#include "Output/HtmlDocument.h"
#include "Output/HtmlEscape.h"
#include "Output/OutputFiles.h"
#include "Output/StylingHelper.h"
#include "Output/html/src/TableCellPropertiesHtmlWriter.h"
#include "Output/html/src/TextHtmlHelpers.h"
#include "TrDispatcher/OfficeParams.h"

using namespace intermediate::common;
using output::slides::Colour;
using output::slides::Px;

namespace {

// A picture's text alternative is a caption, not a copy of a whole text.
const std::size_t kMaxAltText = 1024;
// Room the entry page's template takes besides the slide list.
const std::size_t kEntryTemplateRoom = 16384;
// Spans wider than any table are cut to it.
const unsigned kMaxSpan = 1000;
const char kListMarker[] = "<!-- %%_PUT_SLIDE_LIST_HERE%% -->";
// What closes a slide page, kept free whatever the size limit cuts.
const char kPageTail[] = "</div>\n</div>\n<script>\n%s</script>\n</body>\n</html>\n";

// Fits the slide box to the window without reflowing it, and hands keys
// to the entry page around it so the slides step on from inside too.
const char kFitScript[] =
    "(function(){\n"
    "var stage=document.querySelector('.tsro-stage'),slide=document.querySelector('.TSRO_SLIDE');\n"
    "if(!stage||!slide)return;\n"
    "var w=slide.offsetWidth,h=slide.offsetHeight;\n"
    "function fit(){\n"
    " var k=Math.min(window.innerWidth/w,window.innerHeight/h);\n"
    " if(!(k>0)||!isFinite(k))k=1;\n"
    " slide.style.transform='scale('+k+')';\n"
    " stage.style.width=Math.floor(w*k)+'px';stage.style.height=Math.floor(h*k)+'px';\n"
    " stage.style.marginTop=Math.max(0,Math.floor((window.innerHeight-h*k)/2))+'px';\n"
    "}\n"
    "window.addEventListener('resize',fit);fit();\n"
    "document.addEventListener('keydown',function(e){\n"
    " if(window.parent!==window&&!e.altKey&&!e.ctrlKey&&!e.metaKey)window.parent.postMessage({tsroKey:e.keyCode},'*');\n"
    "});\n"
    "})();\n";

std::string number(double v) {
    const std::string px = Px(v);
    return px.substr(0, px.size() - 2);
}

double finiteOr(double v, double fallback) { return std::isfinite(v) ? v : fallback; }

int clampZ(int z) { return std::max(-100000, std::min(100000, z)); }

// A transform for a rotation in degrees and mirroring; empty for none.
std::string transform(double rotation, bool flipH, bool flipV) {
    rotation = std::fmod(finiteOr(rotation, 0), 360.0);
    std::string t;
    if (rotation != 0) t += "rotate(" + number(rotation) + "deg)";
    if (flipH) t += std::string(t.empty() ? "" : " ") + "scaleX(-1)";
    if (flipV) t += std::string(t.empty() ? "" : " ") + "scaleY(-1)";
    return t.empty() ? t : "transform:" + t + ";";
}

bool near(double a, double b) { return std::fabs(a - b) <= 2.0; }

}  // namespace

PowerPointHtmlWriter::PowerPointHtmlWriter(std::unique_ptr<IPowerPointDocumentPackages> document,
                                           std::unique_ptr<INewFileEvent> newFileEvent, const std::wstring& outputFolder)
    : PowerPointDocumentWriter(std::move(document), std::move(newFileEvent)), m_outputFolder(outputFolder) {
    const char* prefix = COfficeParamsBase::getInstance().getPathPrefix();
    m_pathPrefix = prefix != nullptr ? prefix : "";
}

std::unique_ptr<WriterBase> PowerPointHtmlWriterFor(std::unique_ptr<IPowerPointDocumentPackages> document,
                                                    std::unique_ptr<INewFileEvent> newFileEvent,
                                                    const std::wstring& outputFolder, std::unique_ptr<CEngineOptions> options) {
    std::unique_ptr<WriterBase> writer(new PowerPointHtmlWriter(std::move(document), std::move(newFileEvent), outputFolder));
    writer->m_options = std::move(options);
    return writer;
}

PowerPointHtmlWriter::Geometry PowerPointHtmlWriter::GeometryOf(unsigned slideWidth, unsigned slideHeight, unsigned unitsPerInch) {
    double units = unitsPerInch;
    if (units <= 0) units = slideWidth > 100000 ? 914400 : 576;
    double w = slideWidth, h = slideHeight;
    if (w <= 0 || h <= 0) {
        w = 10 * units;
        h = 7.5 * units;
    }
    h = std::max(w / 10, std::min(w * 10, h));
    Geometry g;
    g.scale.pxPerUnit = kSlideWidth / w;
    g.scale.pxPerInch = units * g.scale.pxPerUnit;
    g.scale.pxPerPoint = g.scale.pxPerInch / 72;
    g.width = kSlideWidth;
    g.height = std::round(h * g.scale.pxPerUnit * 100) / 100;
    return g;
}

std::string PowerPointHtmlWriter::SlideListEntry(const std::string& href) {
    // The page numbers the entries as it shows them: every word of a slide
    // stays on its slide and nowhere else.
    return "<option value=\"" + output::EscapeAttribute(href) + "\"></option>\n";
}

std::wstring PowerPointHtmlWriter::folder() const {
    std::wstring f = m_options && !m_options->m_outputFolder.empty() ? m_options->m_outputFolder : m_outputFolder;
    if (f.empty()) f = L"./";
    if (f.back() != L'/') f += L'/';
    return f;
}

std::wstring PowerPointHtmlWriter::outputPath() const {
    if (m_options && !m_options->m_outputFile.empty()) return m_options->m_outputFile;
    return folder() + (m_names ? m_names->stem() : std::wstring(L"document")) + L".html";
}

PowerPointHtmlWriter::Box PowerPointHtmlWriter::place(const PPRect& rect) const {
    const output::slides::Scale& s = m_geometry.scale;
    Box b;
    b.left = s.px(rect.left);
    b.top = s.px(rect.top);
    b.width = std::max(0.0, s.px(rect.right) - b.left);
    b.height = std::max(0.0, s.px(rect.bottom) - b.top);
    return b;
}

std::string PowerPointHtmlWriter::boxCss(const Box& b) {
    return "left:" + Px(b.left) + ";top:" + Px(b.top) + ";width:" + Px(b.width) + ";height:" + Px(b.height) + ";";
}

// ---------------------------------------------------------------- head and style sheet

void PowerPointHtmlWriter::__writeMeta(const IPowerPointDocumentPackages* document) {
    m_names.reset(new output::OutputNames(m_options ? m_options->m_srcBaseName : std::wstring()));
    m_lang = output::texthtml::LanguageTag(document->getLanguage());
    std::string out;
    const std::wstring creator = common::TrimBlanks(document->getCreator());
    if (!creator.empty()) out += "<meta name=\"author\" content=\"" + output::EscapeAttribute(creator) + "\">\n";
    m_title = common::TrimBlanks(document->getTitle());
    if (m_title.empty() && m_options) m_title = output::TextOfBytes(common::narrowBytes(m_options->m_srcBaseName));
    m_head = out;
    // What the reader had to leave out is in the log, not on the page.
    for (const std::wstring& warning : document->getWarnings())
        TSRO_LOG_WARNING("%s", output::EscapeAttribute(warning.substr(0, 512)).c_str());
}

void PowerPointHtmlWriter::writeStyles(const IPowerPointDocumentContent* content) {
    (void)content;
    const std::string w = Px(m_geometry.width), h = Px(m_geometry.height);
    const double defaultSize = 18 * m_geometry.scale.pxPerPoint;
    std::string css;
    css += "html,body{margin:0;padding:0;height:100%;background:#3a3a3a;overflow:hidden}\n";
    css += ".tsro-stage{position:relative;margin:0 auto;overflow:hidden;width:" + w + ";height:" + h + "}\n";
    css += ".TSRO_SLIDE{position:relative;z-index:0;width:" + w + ";height:" + h +
           ";overflow:hidden;background:#fff;color:#000;transform-origin:0 0;"
           "font-family:Calibri,Carlito,Arial,Helvetica,sans-serif;font-size:" + Px(defaultSize) + ";line-height:1.2;"
           "-webkit-text-size-adjust:none;text-size-adjust:none}\n";
    css += ".TSRO_TEXTBOX{position:absolute;box-sizing:border-box;display:flex;flex-direction:column;justify-content:flex-start;"
           "overflow:visible;overflow-wrap:break-word}\n";
    css += ".TSRO_TEXTBOX.tsro-middle{justify-content:center}\n.TSRO_TEXTBOX.tsro-bottom{justify-content:flex-end}\n";
    css += ".TSRO_TEXTBOX.tsro-vertical{writing-mode:vertical-rl}\n";
    css += ".TSRO_SLIDE p,.TSRO_SLIDE li{margin:0;white-space:pre-wrap}\n";
    css += ".TSRO_TEXTBOX.tsro-nowrap p,.TSRO_TEXTBOX.tsro-nowrap li{white-space:pre}\n";
    css += ".TSRO_SLIDE ul.tsro-list,.TSRO_SLIDE ol.tsro-list{list-style:none;margin:0;padding:0}\n";
    css += ".TSRO_SLIDE li.tsro-blank{display:block}\n";
    css += ".tsro-nested li{margin-left:1.5em}\n";
    css += ".tsro-label{display:inline-block;text-indent:0;white-space:nowrap;box-sizing:border-box}\n";
    css += ".TSRO_SLIDE a{color:inherit}\n";
    css += ".tsro-line{position:absolute;height:0;transform-origin:0 0}\n";
    css += ".tsro-table{position:absolute;border-collapse:collapse;table-layout:fixed}\n";
    css += ".tsro-table td{border:1px solid #808080;padding:" + Px(0.05 * m_geometry.scale.pxPerInch) + " " +
           Px(0.1 * m_geometry.scale.pxPerInch) + ";vertical-align:top;overflow:hidden}\n";
    css += ".tsro-table.tsro-ruled td{border:0 none}\n";
    css += ".tsro-pic{position:absolute;display:block}\n";
    // Read aloud and found by search, never shown: the chart's picture shows it.
    css += output::HiddenTableCss();
    css += ".tsro-crop{position:absolute;overflow:hidden}\n.tsro-crop img{position:absolute;display:block;max-width:none}\n";
    css += "@media print{html,body{background:none;overflow:visible}.tsro-stage{margin:0}.TSRO_SLIDE{transform:none!important}}\n";
    m_styleText = css;
}

// ---------------------------------------------------------------- slides

void PowerPointHtmlWriter::__writeContent(const IPowerPointDocumentContent* content) {
    if (!m_names) m_names.reset(new output::OutputNames(m_options ? m_options->m_srcBaseName : std::wstring()));
    m_geometry = GeometryOf(content->getWidthSlideDefault(), content->getHeightSlideDefault(), content->getUnitsPerInch());
    m_text.scale = m_geometry.scale;
    m_text.fontFaces = !(m_options && m_options->m_ignoreFontFace);
    m_text.fontSizes = !(m_options && m_options->m_ignoreFontSize);
    m_text.fontColours = !(m_options && m_options->m_ignoreFontColor);
    m_pictures.reset(new output::PictureStore(folder()));
    m_drawnCharts.clear();
    m_slideList.clear();

    writeStyles(content);
    const std::string cssPath = common::narrowBytes(folder() + m_names->name(output::OutputNames::eSlideStyle));
    if (!output::WriteOutputFile(cssPath, m_styleText.data(), m_styleText.size())) return;
    __onNewFile(common::widenBytes(cssPath));

    const unsigned count = content->getSlidesCount();
    if (count == 0) TSRO_LOG_WARNING("No slides in this presentation");
    for (unsigned i = 0; i < count; ++i) {
        const ISlide* slide = content->getSlideAt(i);
        if (slide == nullptr) continue;
        writeSlide(slide, i + 1, count);
        if (common::errorPending()) return;
    }
    writeEntryPage();
}

void PowerPointHtmlWriter::writeSlide(const ISlide* slide, unsigned k, unsigned count) {
    const std::wstring pageName = m_names->name(output::OutputNames::eSlidePage, k);
    std::string path = common::narrowBytes(folder() + pageName);
    const std::uint32_t pageLimit = common::ConversionContext::current().pageSizeLimit();
    output::HtmlDocument doc(output::OutputRoom(pageLimit));
    if (!doc.open(path)) {
        TSRO_LOG_ERROR("Can't open %s: %s", path.c_str(), std::strerror(errno));
        output::RaiseWriteError(path);
        return;
    }
    const std::wstring slideTitle = common::TrimBlanks(slide->getTitle());
    std::wstring title = L"Slide " + std::to_wstring(k) + L" of " + std::to_wstring(count);
    if (!slideTitle.empty()) title = slideTitle.substr(0, 200) + L" \u2013 " + title;
    if (!m_title.empty()) title += L" \u2013 " + m_title.substr(0, 200);
    doc << "<!DOCTYPE html>\n<html" << (m_lang.empty() ? std::string() : " lang=\"" + m_lang + "\"") << ">\n<head>\n"
        << "<meta charset=\"utf-8\">\n<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n" << m_head
        << "<title>" << output::EscapeAttribute(title) << "</title>\n"
        << "<link rel=\"stylesheet\" type=\"text/css\" href=\""
        << output::EscapeAttribute(m_pathPrefix + common::narrowBytes(m_names->name(output::OutputNames::eSlideStyle))) << "\">\n"
        << "</head>\n<body>\n<div class=\"tsro-stage\">\n<div class=\"TSRO_SLIDE\""
        << (slide->getBackgroundColor() >= 0 ? " style=\"background-color:" + Colour(slide->getBackgroundColor()) + "\"" : std::string())
        << ">\n";
    m_defs = output::svg::Defs();
    m_slideNumber = k, m_fillPictures = 0;
    if (const ::common::drawing::Fill* background = slide->getBackgroundFill())
        doc << output::svg::DrawBackground(*background, m_geometry.width, m_geometry.height, m_defs, nullptr);

    // Objects in their stacking order: what lies below comes first, so the
    // page stacks them alike even where z-index is not applied.
    struct Item {
        int z;
        int kind;  // 0 chart, 1 picture, 2 text box, 3 table
        unsigned index;
    };
    std::vector<Item> items;
    for (unsigned i = 0; i < slide->getChartsCount(); ++i)
        if (const PPChart* c = slide->getChartAt(i)) items.push_back(Item{clampZ(c->zIndex), 0, i});
    for (unsigned i = 0; i < slide->getImageCount(); ++i)
        if (const IPPImage* p = slide->getImageAt(i)) items.push_back(Item{clampZ(p->GetZIndex()), 1, i});
    for (unsigned i = 0; i < slide->getTextBoxCount(); ++i)
        if (const IPPTextBox* b = slide->getTextBoxAt(i)) items.push_back(Item{clampZ(b->GetZIndex()), 2, i});
    for (unsigned i = 0; i < slide->getTableCount(); ++i)
        if (const IPPTable* t = slide->getTableAt(i)) items.push_back(Item{clampZ(t->GetZIndex()), 3, i});

    // Charts are drawn first: a picture in a chart's place is that chart's
    // stand-in and gives way to it.
    std::vector<std::string> chartHtmls(slide->getChartsCount());
    std::vector<Box> drawnCharts;
    for (unsigned i = 0; i < slide->getChartsCount(); ++i) {
        if (const PPChart* c = slide->getChartAt(i)) chartHtmls[i] = chartHtml(*c, k, i, drawnCharts);
        if (common::errorPending()) return;
    }
    std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.z < b.z; });

    char tail[sizeof kPageTail + sizeof kFitScript];
    std::snprintf(tail, sizeof tail, kPageTail, kFitScript);
    const std::size_t tailSize = std::strlen(tail);
    bool full = false;
    unsigned pictureIndex = 0;
    for (const Item& item : items) {
        std::string html;
        switch (item.kind) {
            case 0: html = chartHtmls[item.index]; break;
            case 1: html = pictureHtml(slide->getImageAt(item.index), k, pictureIndex++, drawnCharts); break;
            case 2: html = textBoxHtml(slide->getTextBoxAt(item.index)); break;
            case 3: html = tableHtml(slide->getTableAt(item.index)); break;
        }
        if (common::errorPending()) return;
        if (html.empty()) continue;
        // Whole objects only: a page at its size limit ends after the last
        // one that fits, with its closing tags.
        if (doc.room() < html.size() + tailSize) {
            full = true;
            break;
        }
        doc << html;
    }
    if (full) TSRO_LOG_WARNING("Slide %u reached the page size limit; the rest of its objects are left out", k);
    doc << tail;
    const unsigned long long written = doc.written();
    if (!doc.close()) {
        output::RaiseWriteError(path);
        return;
    }
    if (!output::CountOutput(path, written)) return;
    __onNewFile(common::widenBytes(path));

    const std::string entry = SlideListEntry(m_pathPrefix + common::narrowBytes(pageName));
    if (m_slideList.size() + entry.size() + kEntryTemplateRoom <= pageLimit) m_slideList += entry;
}

std::string PowerPointHtmlWriter::textBoxHtml(const IPPTextBox* box) {
    const PPShapeStyle shape = box->GetShapeStyle();
    if (shape.geometry == PPShapeStyle::eLine && !shape.look) return lineHtml(box);
    std::vector<const IPPTextObject*> objects;
    const unsigned n = box->GetTextObjCount();
    objects.reserve(n);
    for (unsigned i = 0; i < n; ++i) objects.push_back(box->GetTextObjAt(i));
    const std::string text = output::slides::TextStreamHtml(m_text, box).write(objects);
    if (shape.look && !shape.look->isPlainBox()) return shapeHtml(box, text);

    // A shape drawn as its box only when its look says it is one.
    const bool drawn = shape.geometry != PPShapeStyle::eOther || shape.look;
    const bool filled = shape.fillColor >= 0 && drawn;
    const bool outlined = shape.lineColor >= 0 && shape.lineWidth > 0 && drawn;
    if (text.empty() && !filled && !outlined) return std::string();

    const Box b = place(box->GetRect());
    const output::slides::Scale& s = m_geometry.scale;
    std::string css = boxCss(b) + "z-index:" + std::to_string(clampZ(box->GetZIndex())) + ";";
    if (filled) {
        const double opacity = std::max(0.0, std::min(1.0, finiteOr(shape.fillOpacity, 1.0)));
        if (opacity >= 1.0) {
            css += "background-color:" + Colour(shape.fillColor) + ";";
        } else {
            const unsigned c = static_cast<unsigned>(shape.fillColor);
            css += "background-color:rgba(" + std::to_string((c >> 16) & 0xFF) + "," + std::to_string((c >> 8) & 0xFF) + "," +
                   std::to_string(c & 0xFF) + "," + number(opacity) + ");";
        }
    }
    if (outlined) {
        const double width = std::max(1.0, std::min(50.0, finiteOr(shape.lineWidth, 1) * s.pxPerPoint));
        css += "border:" + Px(width) + (shape.lineDash == 1 ? " dashed " : shape.lineDash == 2 ? " dotted " : " solid ") +
               Colour(shape.lineColor) + ";";
    }
    if (shape.geometry == PPShapeStyle::eEllipse) css += "border-radius:50%;";
    else if (shape.geometry == PPShapeStyle::eRoundRect) css += "border-radius:" + Px(std::min(b.width, b.height) / 6) + ";";
    // The text insets the formats give by default: a tenth of an inch at the
    // sides, half that above and below.
    auto inset = [&s](long long units, double inches) {
        return units >= 0 ? std::min(200.0, s.px(units)) : inches * s.pxPerInch;
    };
    css += "padding:" + Px(inset(shape.insetTop, 0.05)) + " " + Px(inset(shape.insetRight, 0.1)) + " " +
           Px(inset(shape.insetBottom, 0.05)) + " " + Px(inset(shape.insetLeft, 0.1)) + ";";
    // Flipping a box turns its shape, never its text into mirror writing.
    css += transform(shape.rotation + (shape.flipV ? 180 : 0), false, false);
    std::string classes = "TSRO_TEXTBOX";
    if (shape.verticalAnchor == eAnchorMiddle) classes += " tsro-middle";
    else if (shape.verticalAnchor == eAnchorBottom) classes += " tsro-bottom";
    if (shape.vertical) classes += " tsro-vertical";
    if (shape.noWrap) classes += " tsro-nowrap";
    // The shape's name ("Content Placeholder 2") is the editor's, not the
    // reader's: no tooltip shows it.
    std::string html = "<div class=\"" + classes + "\" style=\"" + css + "\">";
    if (!text.empty()) html += "<div>" + text + "</div>";
    return html + "</div>\n";
}

std::string PowerPointHtmlWriter::fillPicture(const ::common::drawing::Fill& fill) {
    if (!fill.picture) return std::string();
    // Written once like any picture of the deck; the index keeps clear of
    // the slide's own pictures.
    intermediate::presentation::PPImageData image;
    image.bytes = fill.picture;
    image.extension = common::widenBytes(fill.pictureExtension);
    const unsigned k = m_slideNumber, index = 100000 + m_fillPictures++;
    const unsigned before = m_pictures->filesWritten();
    const std::wstring name = m_pictures->place(image, [this, k, index](const wchar_t* extension) {
        return m_names->name(output::OutputNames::eSlidePicture, k, index, extension);
    });
    if (common::errorPending() || name.empty()) return std::string();
    if (m_pictures->filesWritten() != before) __onNewFile(folder() + name);
    return output::EscapeAttribute(m_pathPrefix + common::narrowBytes(name));
}

std::string PowerPointHtmlWriter::shapeHtml(const IPPTextBox* box, const std::string& text) {
    const PPShapeStyle shape = box->GetShapeStyle();
    const Box b = place(box->GetRect());
    const output::slides::Scale& s = m_geometry.scale;
    output::svg::Frame frame;
    frame.left = b.left, frame.top = b.top, frame.width = b.width, frame.height = b.height;
    frame.rotation = finiteOr(shape.rotation, 0);
    frame.flipH = shape.flipH, frame.flipV = shape.flipV;
    frame.zIndex = clampZ(box->GetZIndex());
    const output::svg::Drawing drawing =
        output::svg::DrawShape(*shape.look, frame, s.pxPerPoint, m_defs, [this](const ::common::drawing::Fill& f) { return fillPicture(f); });
    if (drawing.truncated) TSRO_LOG_WARNING("A shape's outline was longer than a shape may be; it was cut short");
    std::string html = drawing.html;
    if (text.empty()) return html;
    // The text in the shape's text rectangle, turning with the shape about
    // the shape's centre.
    const Box t{drawing.textLeft, drawing.textTop, drawing.textWidth, drawing.textHeight};
    std::string css = boxCss(t) + "z-index:" + std::to_string(frame.zIndex) + ";";
    auto inset = [&s](long long units, double inches) {
        return units >= 0 ? std::min(200.0, s.px(units)) : inches * s.pxPerInch;
    };
    css += "padding:" + Px(inset(shape.insetTop, 0.05)) + " " + Px(inset(shape.insetRight, 0.1)) + " " +
           Px(inset(shape.insetBottom, 0.05)) + " " + Px(inset(shape.insetLeft, 0.1)) + ";";
    const double turn = std::fmod(frame.rotation + (shape.flipV ? 180 : 0), 360.0);
    if (turn != 0)
        css += "transform-origin:" + Px(b.left + b.width / 2 - t.left) + " " + Px(b.top + b.height / 2 - t.top) + ";transform:rotate(" +
               number(turn) + "deg);";
    std::string classes = "TSRO_TEXTBOX tsro-shape-text";
    if (shape.verticalAnchor == eAnchorMiddle) classes += " tsro-middle";
    else if (shape.verticalAnchor == eAnchorBottom) classes += " tsro-bottom";
    if (shape.vertical) classes += " tsro-vertical";
    if (shape.noWrap) classes += " tsro-nowrap";
    return html + "<div class=\"" + classes + "\" style=\"" + css + "\"><div>" + text + "</div></div>\n";
}

std::string PowerPointHtmlWriter::lineHtml(const IPPTextBox* box) const {
    const PPShapeStyle shape = box->GetShapeStyle();
    if (shape.lineColor < 0) return std::string();
    const Box b = place(box->GetRect());
    // From one corner of the box to the other, as the flips say.
    double x1 = b.left, y1 = b.top, x2 = b.left + b.width, y2 = b.top + b.height;
    if (shape.flipH) std::swap(x1, x2);
    if (shape.flipV) std::swap(y1, y2);
    const double length = std::hypot(x2 - x1, y2 - y1);
    double angle = std::atan2(y2 - y1, x2 - x1) * 180 / 3.14159265358979323846;
    if (!std::isfinite(angle)) angle = 0;
    const double width = std::max(1.0, std::min(50.0, finiteOr(shape.lineWidth, 1) * m_geometry.scale.pxPerPoint));
    std::string css = "left:" + Px(x1) + ";top:" + Px(y1) + ";width:" + Px(length) + ";z-index:" +
                      std::to_string(clampZ(box->GetZIndex())) + ";border-top:" + Px(width) +
                      (shape.lineDash == 1 ? " dashed " : shape.lineDash == 2 ? " dotted " : " solid ") + Colour(shape.lineColor) + ";";
    if (angle != 0) css += "transform:rotate(" + number(angle) + "deg);";
    return "<div class=\"tsro-line\" style=\"" + css + "\"></div>\n";
}

std::string PowerPointHtmlWriter::cellHtml(const ITableCell* cell) const {
    const unsigned n = cell->getTextObjCount();
    if (n == 0) return output::slides::TextStreamHtml::PlainText(cell->getText());
    std::vector<const IPPTextObject*> objects;
    objects.reserve(n);
    for (unsigned i = 0; i < n; ++i) objects.push_back(cell->getTextObjAt(i));
    return output::slides::TextStreamHtml(m_text).write(objects);
}

std::string PowerPointHtmlWriter::bordersCss(const ITableCell* cell) const {
    static const char* const kSides[] = {"left", "top", "right", "bottom"};
    std::string css;
    for (int side = PPCellBorder::eLeft; side <= PPCellBorder::eBottom; ++side) {
        const PPCellBorder border = cell->getBorder(side);
        if (!border.given) continue;
        css += std::string("border-") + kSides[side] + ":";
        const double width = finiteOr(border.width, 0) * m_geometry.scale.pxPerPoint;
        if (border.color < 0 || width <= 0) {
            css += "none;";
            continue;
        }
        // A hairline stays visible however small the slide is drawn.
        css += Px(std::max(1.0, std::min(20.0, width))) +
               (border.dash == 1 ? " dashed " : border.dash == 2 ? " dotted " : " solid ") + Colour(border.color) + ";";
    }
    return css;
}

std::string PowerPointHtmlWriter::tableHtml(const IPPTable* table) const {
    const unsigned rows = table->GetRowCount();
    if (rows == 0) return std::string();
    const Box b = place(table->GetRect());
    // Where the document draws its own cell edges, the edges it leaves
    // unsaid stay bare instead of taking the page's default rule.
    bool ruled = false;
    for (unsigned r = 0; r < rows && !ruled; ++r) {
        const IPPTableRow* row = table->GetRowAt(r);
        for (unsigned c = 0; row != nullptr && c < row->GetCellCount() && !ruled; ++c)
            if (const ITableCell* cell = row->GetCellAt(c))
                for (int side = PPCellBorder::eLeft; side <= PPCellBorder::eBottom && !ruled; ++side) ruled = cell->getBorder(side).given;
    }
    std::string html = std::string("<table class=\"tsro-table") + (ruled ? " tsro-ruled" : "") + "\" style=\"" + boxCss(b) + "z-index:" + std::to_string(clampZ(table->GetZIndex())) + ";\">";
    const unsigned columns = table->GetColumnCount();
    if (columns > 0) {
        html += "<colgroup>";
        for (unsigned c = 0; c < columns; ++c)
            html += "<col style=\"width:" + Px(std::max(0.0, m_geometry.scale.px(table->GetColumnWidth(c)))) + "\">";
        html += "</colgroup>";
    }
    for (unsigned r = 0; r < rows; ++r) {
        const IPPTableRow* row = table->GetRowAt(r);
        if (row == nullptr) continue;
        const long long height = row->GetHeight();
        html += height > 0 ? "<tr style=\"height:" + Px(m_geometry.scale.px(height)) + "\">" : std::string("<tr>");
        // A row lists every cell of the grid, those a span covers marked.
        for (unsigned c = 0; c < row->GetCellCount(); ++c) {
            const ITableCell* cell = row->GetCellAt(c);
            if (cell == nullptr || cell->isMerged()) continue;
            unsigned span = std::max(1u, std::min(kMaxSpan, cell->getGridSpan()));
            if (columns > 0 && c < columns) span = std::min(span, columns - c);
            const unsigned rowSpan = std::max(1u, std::min(rows - r, cell->getRowSpan()));
            html += "<td";
            if (span > 1) html += " colspan=\"" + std::to_string(span) + "\"";
            if (rowSpan > 1) html += " rowspan=\"" + std::to_string(rowSpan) + "\"";
            std::string css;
            if (cell->getFillColor() >= 0) css += "background-color:" + Colour(cell->getFillColor()) + ";";
            if (cell->getCellProperties() != nullptr)
                css += output::TableCellPropertiesHtmlWriter::getCss(cell->getCellProperties(), nullptr, nullptr);
            css += bordersCss(cell);
            html += output::texthtml::StyleAttribute(css) + ">" + cellHtml(cell) + "</td>";
        }
        html += "</tr>";
    }
    return html + "</table>\n";
}

std::string PowerPointHtmlWriter::pictureHtml(IPPImage* image, unsigned k, unsigned index, const std::vector<Box>& charts) {
    if (image == nullptr) return std::string();
    const Box b = place(image->GetRect());
    if (b.width <= 0 || b.height <= 0) return std::string();
    for (const Box& c : charts)
        if (near(c.left, b.left) && near(c.top, b.top) && near(c.width, b.width) && near(c.height, b.height)) return std::string();
    // Each distinct picture is written once; every place shows that file.
    const unsigned before = m_pictures->filesWritten();
    const std::wstring name = m_pictures->place(*image, [this, k, index](const wchar_t* extension) {
        return m_names->name(output::OutputNames::eSlidePicture, k, index, extension);
    });
    if (common::errorPending() || name.empty()) return std::string();
    if (m_pictures->filesWritten() != before) __onNewFile(folder() + name);

    const std::string src = output::EscapeAttribute(m_pathPrefix + common::narrowBytes(name));
    // A picture of a chart names the chart and carries its data for screen readers.
    const std::shared_ptr<CHART_INFO> chart = image->GetChart();
    std::wstring description = common::TrimBlanks(image->GetDescription()).substr(0, kMaxAltText);
    std::string describedBy, data;
    if (chart) {
        if (description.empty()) description = output::OneLine(chart->title, kMaxAltText);
        if (description.empty()) description = L"Chart";
        const std::string id = "tsro-chart-" + std::to_string(index) + "p";
        describedBy = " aria-describedby=\"" + id + "\"";
        data = output::ChartDataTable(*chart, id);
    } else if (!image->GetText().empty()) {
        // A drawing is named by its first words, an object by what it is.
        const ::common::PictureBytes bytes = image->GetBytes();
        const common::images::PictureKind kind = common::images::SniffPicture(bytes.data, bytes.size);
        const bool drawing = kind == common::images::PictureKind::eWmf || kind == common::images::PictureKind::eEmf;
        if (description.empty())
            description = drawing ? output::OneLine(image->GetText().substr(0, image->GetText().find(L'\n')), kMaxAltText)
                                  : L"Embedded document";
        const std::string id = "tsro-object-" + std::to_string(index);
        describedBy = " aria-describedby=\"" + id + "\"";
        data = "<div class=\"tsro-sr\" id=\"" + id + "\">";
        std::wstring line;
        std::wistringstream lines(image->GetText());
        while (std::getline(lines, line))
            if (!line.empty()) data += "<p>" + output::EscapeText(line) + "</p>";
        data += "</div>\n";
    }
    const std::string label = "alt=\"" + output::EscapeAttribute(description) + "\"" + describedBy;
    const std::string turn = transform(image->GetRotation(), image->GetFlipH(), image->GetFlipV());
    std::string z = "z-index:" + std::to_string(clampZ(image->GetZIndex())) + ";";
    // Recoloured pictures go through a filter of the page's.
    std::string defs;
    if (const ::common::drawing::PictureLook* look = image->GetPictureLook()) {
        z += output::svg::PictureCss(*look, m_defs);
        defs = output::svg::PendingDefs(m_defs);
    }
    double l = finiteOr(image->GetCropLeft(), 0), t = finiteOr(image->GetCropTop(), 0);
    double r = finiteOr(image->GetCropRight(), 0), bt = finiteOr(image->GetCropBottom(), 0);
    const bool crop = (l != 0 || t != 0 || r != 0 || bt != 0) && l > -1 && t > -1 && r > -1 && bt > -1 && l + r < 0.999 &&
                      t + bt < 0.999;
    if (!crop) return defs + "<img class=\"tsro-pic\" src=\"" + src + "\" " + label + " style=\"" + boxCss(b) + z + turn + "\">\n" + data;
    // The picture at the size its uncut part needs, the cut parts outside the frame.
    const double w = b.width / (1 - l - r), h = b.height / (1 - t - bt);
    return defs + "<div class=\"tsro-crop\" style=\"" + boxCss(b) + z + turn + "\"><img src=\"" + src + "\" " + label +
           " style=\"left:" + Px(-l * w) + ";top:" + Px(-t * h) + ";width:" + Px(w) + ";height:" + Px(h) + "\"></div>\n" + data;
}

std::wstring PowerPointHtmlWriter::chartPicture(const std::shared_ptr<CHART_INFO>& chart, const std::wstring& name) {
    // A chart drawn before at the same size is not drawn again.
    const std::uint64_t key = CChartDrawer::Fingerprint(*chart);
    for (const DrawnChart& drawn : m_drawnCharts[key])
        if (CChartDrawer::SameDrawing(*drawn.chart, *chart)) return drawn.name;
    const std::wstring file = folder() + name;
    std::wstring result;
    if (CChartDrawer::Draw(file, chart)) {
        if (!output::CountOutputFile(common::narrowBytes(file))) return std::wstring();
        __onNewFile(file);
        result = name;
    }
    m_drawnCharts[key].push_back(DrawnChart{chart, result});
    return result;
}

std::string PowerPointHtmlWriter::chartHtml(const PPChart& chart, unsigned k, unsigned index, std::vector<Box>& drawn) {
    if (!chart.chart) return std::string();
    const Box b = place(chart.rect);
    if (b.width < 1 || b.height < 1) return std::string();
    // The picture is drawn at the size the slide box gives it; the model's
    // record stays as the reader made it.
    std::shared_ptr<CHART_INFO> sized = std::make_shared<CHART_INFO>(*chart.chart);
    sized->width = static_cast<std::int16_t>(std::min(32767.0, std::round(b.width)));
    sized->height = static_cast<std::int16_t>(std::min(32767.0, std::round(b.height)));
    const std::wstring name = chartPicture(sized, m_names->name(output::OutputNames::eSlideChart, k, index));
    if (name.empty()) return std::string();
    drawn.push_back(b);
    std::wstring alt = output::OneLine(chart.chart->title, kMaxAltText);
    if (alt.empty()) alt = L"Chart";
    const std::string id = "tsro-chart-" + std::to_string(index);
    return "<img class=\"tsro-pic\" src=\"" + output::EscapeAttribute(m_pathPrefix + common::narrowBytes(name)) + "\" alt=\"" +
           output::EscapeAttribute(alt) + "\" aria-describedby=\"" + id + "\" style=\"" + boxCss(b) +
           "z-index:" + std::to_string(clampZ(chart.zIndex)) + ";\">\n" + output::ChartDataTable(*chart.chart, id);
}


// ---------------------------------------------------------------- entry page

void PowerPointHtmlWriter::writeEntryPage() {
    const std::wstring output = outputPath();
    CStylingHelper::Fields fields;
    fields.emplace_back("%%_TSRO_TITLE_%%", output::EscapeAttribute(m_title));
    fields.emplace_back("%%_TSRO_LANG_%%", m_lang);
    // The height of the 640-pixel slide box, for the overview's thumbnails.
    const std::string height = Px(m_geometry.height);
    fields.emplace_back("%%_TSRO_SLIDE_HEIGHT_%%", height.substr(0, height.size() - 2));
    const unsigned long long written = CStylingHelper::SaveMasterSlide(
        L"powerpoint_master_slide.html", output, common::widenBytes(kListMarker), common::widenBytes(m_slideList),
        common::ConversionContext::current().pageSizeLimit(), fields);
    if (common::errorPending() || !output::CountOutput(common::narrowBytes(output), written)) return;
    if (written > 0 && FileSystem::fileExists(output)) __onNewFile(output);
}
