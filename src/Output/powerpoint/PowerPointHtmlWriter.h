#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Intermediate/src/common/PresentationInterfaces.h"
#include "Output/ShapeSvg.h"
#include "Output/OutputNames.h"
#include "Output/PictureStore.h"
#include "Output/powerpoint/PowerPointDocumentWriter.h"
#include "Output/powerpoint/SlideText.h"

struct CHART_INFO;

// One page per slide, one style sheet, picture and chart files, and the
// entry page from its template that steps through the slides. A slide is a
// box 640 pixels wide in the deck's own proportions, every object placed in
// it absolutely; the page scales the box to its window. Slide text stays
// text, escaped for its place; links only where a viewer may follow them.
class PowerPointHtmlWriter : public PowerPointDocumentWriter {
public:
    PowerPointHtmlWriter(std::unique_ptr<intermediate::common::IPowerPointDocumentPackages> document,
                         std::unique_ptr<INewFileEvent> newFileEvent, const std::wstring& outputFolder);

    void startDocument() override {}
    void __endDocument() override {}

    static constexpr double kSlideWidth = 640;

    // How the deck's units map into the slide box; a deck without a size
    // is taken for 10 x 7.5 inches, and no side is more than ten times the
    // other.
    struct Geometry {
        output::slides::Scale scale;
        double width = kSlideWidth, height = 480;
    };
    static Geometry GeometryOf(unsigned slideWidth, unsigned slideHeight, unsigned unitsPerInch);

    // The entry page's line for a slide's page, named by its label.
    static std::string SlideListEntry(const std::string& href, const std::wstring& label);

protected:
    void __writeMeta(const intermediate::common::IPowerPointDocumentPackages* document) override;
    void writeStyles(const intermediate::common::IPowerPointDocumentContent* content) override;
    void __writeContent(const intermediate::common::IPowerPointDocumentContent* content) override;

private:
    struct Box {
        double left, top, width, height;
    };

    std::wstring folder() const;
    std::wstring outputPath() const;
    // Slide k's page as a link from a page beside it.
    std::string pageHref(unsigned k) const;
    Box place(const intermediate::common::PPRect& rect) const;
    static std::string boxCss(const Box& b);

    void writeSlide(const intermediate::common::ISlide* slide, unsigned k, unsigned count);
    std::string textBoxHtml(const intermediate::common::IPPTextBox* box);
    std::string lineHtml(const intermediate::common::IPPTextBox* box) const;
    std::string shapeHtml(const intermediate::common::IPPTextBox* box, const std::string& text);
    // Where a shape's picture fill is written, fit for an attribute.
    std::string fillPicture(const ::common::drawing::Fill& fill);
    std::string tableHtml(const intermediate::common::IPPTable* table) const;
    std::string pictureHtml(intermediate::common::IPPImage* image, unsigned k, unsigned index, const std::vector<Box>& charts);
    // The classes of a text box that stays on its lines or shrinks to fit.
    std::string textClasses(const intermediate::common::PPShapeStyle& shape);
    std::string chartHtml(const intermediate::common::PPChart& chart, unsigned index, std::vector<Box>& drawn);
    std::string cellHtml(const intermediate::common::ITableCell* cell) const;
    std::string bordersCss(const intermediate::common::ITableCell* cell) const;
    void writeEntryPage();

    std::wstring m_outputFolder;
    std::string m_pathPrefix;
    std::unique_ptr<output::OutputNames> m_names;
    std::unique_ptr<output::PictureStore> m_pictures;
    output::slides::TextOptions m_text;
    Geometry m_geometry;
    // The current page's shared drawing definitions.
    output::svg::Defs m_defs;
    unsigned m_slideNumber = 0, m_fillPictures = 0;
    bool m_shrinking = false;  // the page has text to shrink
    std::string m_head, m_lang, m_styleText, m_slideList;
    std::wstring m_title;
};

// The writer both presentation workers hand their model to.
std::unique_ptr<WriterBase> PowerPointHtmlWriterFor(
    std::unique_ptr<intermediate::common::IPowerPointDocumentPackages> document, std::unique_ptr<INewFileEvent> newFileEvent,
    const std::wstring& outputFolder, std::unique_ptr<CEngineOptions> options);
