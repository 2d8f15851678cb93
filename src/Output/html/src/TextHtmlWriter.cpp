/*
 * Renders one word-processing document as one HTML page that lays itself out into pages in the
 * browser. __writeMeta builds the head tags into m_meta. __writeContent builds the stylesheet and
 * pagination script, has startDocument open the file and write the head, emits the header blocks,
 * opens the flow and streams each body unit through emit. __writePageContent adds the notes,
 * closes the flow and emits the footer blocks, and __endDocument closes the page and reports the
 * file. Body chunks pass through emit, which stops all further output once the size limit of
 * m_page is reached. List counters and the paragraph and run CSS caches live on the writer for the
 * whole document.
 */
#include "Output/html/src/TextHtmlWriter.h"

#include <cerrno>
#include <cwctype>
#include <cstring>
#include <ctime>

#include "Common/CodePage.h"
#include "Common/ConversionContext.h"
#include "Common/ExceptionContainer.h"
#include "Common/Logger.h"
#include "Common/WideString.h"
#include "Output/FontFallback.h"
#include "Output/HtmlEscape.h"
#include "Output/html/src/BorderPropertiesHtmlWriter.h"
#include "Output/html/src/TextHtmlHelpers.h"
#include "TrDispatcher/OfficeParams.h"

using namespace intermediate::common;
using output::texthtml::Points;

namespace {

// Where the pagination starts a new page; a printer does too.
const char kPageBreak[] = "<div class=\"tsro-page-break\"></div>\n";
// Room kept for the closing tags whatever the limit drops.
const std::size_t kTailReserve = 64;

// A date whose year, month and day fields are all zero counts as no date and gives an empty
// string, as does a failed strftime. The named lambda in __writeMeta then writes no tag for it.
std::string dateText(const std::tm& t) {
    if (t.tm_year == 0 && t.tm_mon == 0 && t.tm_mday == 0) return std::string();
    char b[64];
    if (std::strftime(b, sizeof b, "%Y-%m-%d %H:%M:%S", &t) == 0) return std::string();
    return b;
}

// nullptr means "not set", so callers write no text-align at all. Any value other than the three
// named ones falls through to justify.
const char* alignment(int value) {
    switch (value) {
        case eAlignLeft: return "left";
        case eAlignCenter: return "center";
        case eAlignRight: return "right";
        case eAlignNotSet: return nullptr;
        default: return "justify";
    }
}

// Word-processor control characters that mean nothing on a page, or
// something else: field marks, object anchors, page and column breaks.
std::wstring cleanText(const std::wstring& text) {
    // Keeps tab, newline, vertical tab, carriage return and everything from 0x20 up, and maps 0x1E
    // and 0x1F to hyphens. Every other control character is dropped, so L"a\x13b" becomes L"ab".
    std::wstring out;
    out.reserve(text.size());
    for (wchar_t c : text) {
        if (c == L'\t' || c == L'\n' || c == L'\v' || c == L'\r' || static_cast<unsigned long>(c) >= 0x20) {
            out.push_back(c);
        } else if (c == 0x1E) {
            out.push_back(L'\u2011');  // non-breaking hyphen
        } else if (c == 0x1F) {
            out.push_back(L'\u00AD');  // optional hyphen
        }
    }
    return out;
}

// Escaped text with its tabs kept as tabs: the page keeps white space and
// sets tab stops every half inch, as a word processor does by default.
std::string textHtml(const std::wstring& text) {
    // Each stretch between tabs is escaped on its own, and each tab becomes its own span. For
    // example, L"a\tb" gives the escaped "a", the tab span, then the escaped "b". When no tab is
    // left, the remaining tail is escaped and the loop ends.
    std::string out;
    std::size_t start = 0;
    for (;;) {
        const std::size_t tab = text.find(L'\t', start);
        out += output::EscapeText(text.substr(start, tab == std::wstring::npos ? std::wstring::npos : tab - start));
        if (tab == std::wstring::npos) break;
        // A tab of its own, so that the page script can stretch it to the
        // paragraph's next stop.
        out += "<span class=\"tsro-tab\">\t</span>";
        start = tab + 1;
    }
    return out;
}

// A face and what stands in for it where it is not installed.
std::string fontFamily(const std::wstring& face) {
    // The quoted face comes first, so a reader who has it installed uses it. The fallback list
    // only applies where it is missing.
    return output::texthtml::CssString(face) + "," + output::FontFallback(face);
}

// Only spaces and tabs count as blank, and an empty string is blank as well. Callers run the text
// through cleanText first, so dropped control characters do not make a run non-blank.
bool blank(const std::wstring& text) {
    for (wchar_t c : text)
        if (c != L' ' && c != L'\t') return false;
    return true;
}

}  // namespace

// m_page takes its size limit from the current conversion context. emit checks every body chunk
// against that limit.
TextHtmlWriter::TextHtmlWriter(std::unique_ptr<ITextDocumentPackages> document, std::unique_ptr<INewFileEvent> newFileEvent,
                               const std::wstring& outputFolder, std::unique_ptr<CEngineOptions> options)
    : TextDocumentWriter(std::move(document), std::move(newFileEvent), std::move(options)),
      m_outputFolder(outputFolder),
      m_page(common::ConversionContext::current().pageSizeLimit()) {
    // A null prefix from the global parameters is stored as an empty string, so m_pathPrefix is
    // always a valid string.
    const char* prefix = COfficeParamsBase::getInstance().getPathPrefix();
    m_pathPrefix = prefix != nullptr ? prefix : "";
}

// Factory for callers that only know WriterBase; ownership of every argument moves into the
// writer.
std::unique_ptr<WriterBase> TextDocumentHtmlWriter(std::unique_ptr<ITextDocumentPackages> document,
                                                   std::unique_ptr<INewFileEvent> newFileEvent,
                                                   const std::wstring& outputFolder,
                                                   std::unique_ptr<CEngineOptions> options) {
    return std::unique_ptr<WriterBase>(
        new TextHtmlWriter(std::move(document), std::move(newFileEvent), outputFolder, std::move(options)));
}

// All values are in twips (1440 to the inch). With no document, or a page outside the accepted
// size, the result is A4 with one-inch margins.
TextHtmlWriter::PageGeometry TextHtmlWriter::pageGeometry() const {
    const PageGeometry a4{11906, 16838, 1440, 1440, 1440, 1440};
    if (!m_document) return a4;
    const intermediate::common::TextPageGeometry g = m_document->getPageGeometry();
    // A page from one to 22 inches a side, its margins leaving at least an
    // inch of text; anything else is not a page we can lay out.
    auto within = [](int v, int low, int high) { return v >= low && v <= high; };
    if (!within(g.width, 1440, 31680) || !within(g.height, 1440, 31680)) return a4;
    // Negative margins become zero before the text-width check below.
    PageGeometry p{g.width, g.height, std::max(0, g.top), std::max(0, g.right), std::max(0, g.bottom), std::max(0, g.left)};
    // When the side margins leave less than an inch of text, both margins become an eighth of the
    // width, capped at an inch. For example, width 12240 with margins 6000 and 6000: 12000 >
    // 10800, so both become min(1440, 1530) = 1440.
    if (p.left + p.right > p.width - 1440) p.left = p.right = std::min(1440L, p.width / 8);
    if (p.top + p.bottom > p.height - 1440) p.top = p.bottom = std::min(1440L, p.height / 8);
    return p;
}

// The default tab interval is accepted from 72 to 31680 twips; a missing or out-of-range value
// becomes 720, which is half an inch. The result is returned already converted by Points, for the
// stylesheet and the data-default-tab attribute.
std::string TextHtmlWriter::defaultTab() const {
    const int tab = m_document ? m_document->getPageGeometry().defaultTab : 0;
    return Points(tab >= 72 && tab <= 31680 ? tab : 720);
}

std::wstring TextHtmlWriter::folder() const {
    // A folder in the options wins over the one given to the constructor. An empty result becomes
    // "./", and a missing trailing slash is added, so L"out" becomes L"out/".
    std::wstring f = m_options && !m_options->m_outputFolder.empty() ? m_options->m_outputFolder : m_outputFolder;
    if (f.empty()) f = L"./";
    if (f.back() != L'/') f += L'/';
    return f;
}

std::wstring TextHtmlWriter::outputPath() const {
    // An explicit output file in the options is used exactly as given. Otherwise the name is the
    // folder plus a sanitised stem of the source base name plus ".html". __endDocument reports
    // this same path.
    if (m_options && !m_options->m_outputFile.empty()) return m_options->m_outputFile;
    const std::wstring stem = output::OutputNames::SafeStem(m_options ? m_options->m_srcBaseName : std::wstring());
    return folder() + stem + L".html";
}

bool TextHtmlWriter::emit(const std::string& chunk) {
    // Once the limit has been hit, every later chunk is refused, even a small one. This keeps the
    // document from resuming with content out of order.
    if (m_full) return false;
    // Each chunk must leave kTailReserve bytes spare. The closing tags written straight to m_page
    // (the flow's and the document's) bypass this check and rely on that reserve. The warning is
    // logged only once, because m_full is set first.
    if (m_page.room() < chunk.size() + kTailReserve) {
        m_full = true;
        TSRO_LOG_WARNING("The page reached its size limit; the rest of the document is left out");
        return false;
    }
    m_page << chunk;
    return true;
}

// ---------------------------------------------------------------- head

void TextHtmlWriter::__writeMeta(const ITextMeta* meta) {
    // The output names are reset for each document from the source base name. The language tag is
    // kept for the html element written later by startDocument.
    m_names.reset(new output::OutputNames(m_options ? m_options->m_srcBaseName : std::wstring()));
    m_lang = output::texthtml::LanguageTag(meta->getLanguage());
    std::string out;
    const std::wstring generator = meta->getGenerator();
    if (!generator.empty()) out += "<meta name=\"generator\" content=\"" + output::EscapeAttribute(generator) + "\">\n";
    // The title comes from the metadata title; when that is empty, a named value called "title" in
    // any ASCII letter case supplies it. Every named value whose name and value are both non-empty
    // also becomes a meta tag of its own.
    std::wstring title = common::TrimBlanks(meta->getTitle());
    for (ITextMeta::NamedValues::const_iterator it = meta->begin(); it != meta->end(); ++it) {
        if (it->first.empty() || it->second.empty()) continue;
        out += "<meta name=\"" + output::EscapeAttribute(it->first) + "\" content=\"" + output::EscapeAttribute(it->second) + "\">\n";
        std::wstring upper = it->first;
        for (wchar_t& c : upper)
            if (c >= L'a' && c <= L'z') c = static_cast<wchar_t>(c - L'a' + L'A');
        if (upper == L"TITLE" && title.empty()) title = common::TrimBlanks(it->second);
    }
    // Empty values write nothing; dateText returns empty for missing dates, so no tag is written
    // for them.
    auto named = [&out](const char* name, const std::wstring& value) {
        if (!value.empty()) out += std::string("<meta name=\"") + name + "\" content=\"" + output::EscapeAttribute(value) + "\">\n";
    };
    named("author", meta->getInitialCreator());
    named("Creator", meta->getCreator());
    named("Company", meta->getCompany());
    named("CreationDate", common::widenBytes(dateText(meta->getCreationDate())));
    named("ModifiedDate", common::widenBytes(dateText(meta->getModifiedDate())));
    // Without a title, the file's name: it arrives as bytes, mostly UTF-8.
    if (title.empty() && m_options) title = output::TextOfBytes(common::narrowBytes(m_options->m_srcBaseName));
    // m_meta is only written out by startDocument, so __writeMeta has to run before __writeContent
    // for the head to carry it.
    out += "<title>" + output::EscapeAttribute(title) + "</title>\n";
    m_meta = out;
}

// The class name is built from the style id alone, so writeStyles and every element using the
// style agree on it without any lookup table.
std::string TextHtmlWriter::className(const ITextStyle* style) {
    return "cstl" + output::texthtml::SafeToken(style->getId());
}

// Produces the full declaration list for a style's class. Each option can drop faces, sizes or
// colours. Sizes are accepted only between 1 and 999 points, and a negative colour means none.
std::string TextHtmlWriter::styleRule(const ITextStyle* style) const {
    const bool fonts = !(m_options && m_options->m_ignoreFontFace), sizes = !(m_options && m_options->m_ignoreFontSize),
               colours = !(m_options && m_options->m_ignoreFontColor);
    std::string css;
    if (fonts && !style->getFontName().empty()) css += "font-family:" + fontFamily(style->getFontName()) + ";";
    if (sizes && style->getFontSize() > 0 && style->getFontSize() < 1000)
        css += "font-size:" + std::to_string(style->getFontSize()) + "pt;";
    if (colours && style->getFontColor() >= 0) css += "color:" + output::texthtml::CssColour(style->getFontColor()) + ";";
    const ITextCharacterProperties* c = style->getCharacterProperties();
    // Bold comes from the style; when the style is not bold, an explicit "off" in its character
    // properties writes normal, overriding an inherited bold.
    if (style->isBold()) css += "font-weight:bold;";
    else if (c && c->isBold() == eFlagOff) css += "font-weight:normal;";
    if (style->isItalic()) css += "font-style:italic;";
    else if (c && c->isItalic() == eFlagOff) css += "font-style:normal;";
    if (style->isUnderlined() || style->isStriked())
        css += std::string("text-decoration:") +
               (style->isUnderlined() && style->isStriked() ? "underline line-through;" : style->isUnderlined() ? "underline;" : "line-through;");
    if (style->isCaps()) css += "text-transform:uppercase;";
    if (c && c->isSmallCaps() == eFlagOn) css += "font-variant:small-caps;";
    if (c && c->isVanish() == eFlagOn) css += "display:none;";
    const int background = style->getBgColor();
    // A background of 0xFFFFFF is left out like a missing one, so such styles add no background
    // rule.
    if (background >= 0 && background != 0xFFFFFF) css += "background-color:" + output::texthtml::CssColour(background) + ";";
    if (const ITextParagraphProperties* p = style->getParagraphProperties()) {
        if (p->getSpacingBefore() >= 0) css += "margin-top:" + Points(p->getSpacingBefore()) + "pt;";
        if (p->getSpacingAfter() >= 0) css += "margin-bottom:" + Points(p->getSpacingAfter()) + "pt;";
        const std::string lineHeight = output::texthtml::LineHeight(p->getLineSpacing(), p->getLineSpacingRule());
        if (!lineHeight.empty()) css += "line-height:" + lineHeight + ";";
        if (p->getIndentLeft() != kIndentNotSet) css += "margin-left:" + Points(p->getIndentLeft()) + "pt;";
        if (p->getIndentRight() != kIndentNotSet) css += "margin-right:" + Points(p->getIndentRight()) + "pt;";
        // A positive first-line indent wins; otherwise a hanging indent becomes a negative
        // text-indent, which pulls the first line out to the left.
        if (p->getIndentFirstLine() > 0) css += "text-indent:" + Points(p->getIndentFirstLine()) + "pt;";
        else if (p->getIndentHanging() > 0) css += "text-indent:-" + Points(p->getIndentHanging()) + "pt;";
    }
    if (const char* a = alignment(style->getAlignement())) css += std::string("text-align:") + a + ";";
    css += output::BorderPropertiesHtmlWriter::getCssString(style->getBorders());
    return css;
}

// Builds the head's style and script block into m_styleSheet. The page box size and its padding
// come from pageGeometry, so the on-screen page matches the document's paper and margins.
void TextHtmlWriter::writeStyles(const ITextDocumentStyles* styles) {
    const PageGeometry g = pageGeometry();
    const std::string width = Points(g.width) + "pt", height = Points(g.height) + "pt";
    const std::string padding = Points(g.top) + "pt " + Points(g.right) + "pt " + Points(g.bottom) + "pt " + Points(g.left) + "pt";
    std::string css = "<style>\n";
    css += "html{background:#e8eaed}\n";
    css += "body{margin:0;padding:12pt 0;color:#000";
    // The body's font and size come from the default style; with no usable size, 10pt is used. The
    // ignore options leave these properties out entirely.
    const ITextStyle* d = styles->getDefaultStyle();
    if (d != nullptr && !(m_options && m_options->m_ignoreFontFace) && !d->getFontName().empty())
        css += ";font-family:" + fontFamily(d->getFontName());
    // Text whose size nothing gives is ten points, as in the word processor.
    if (!(m_options && m_options->m_ignoreFontSize))
        css += ";font-size:" +
               std::to_string(d != nullptr && d->getFontSize() > 0 && d->getFontSize() < 1000 ? d->getFontSize() : 10) + "pt";
    css += "}\n";
    // The flowing document and each scripted page share one box: the page width, margins as
    // padding, centred, with a shadow on screen.
    css += ".tsro-document,.tsro-page{box-sizing:border-box;width:" + width + ";margin:0 auto 12pt;padding:" + padding +
           ";background:#fff;box-shadow:0 1px 4px rgba(0,0,0,.35)}\n";
    css += ".tsro-document{min-height:" + height + "}\n";
    css += ".tsro-page{height:" + height + ";display:flex;flex-direction:column;overflow:hidden}\n";
    css += ".tsro-page.tsro-page-grow{height:auto;min-height:" + height + "}\n";
    // What runs past the page's foot is cut; a table wider than the text
    // stands out into the margins, as in the word processor.
    css += ".tsro-page-body{flex:1 1 auto;min-height:0;overflow-x:visible;overflow-y:clip}\n";
    // Blocks stack without their margins collapsing: the word processor
    // adds the space after one paragraph to the space before the next.
    css += ".tsro-flow,.tsro-page-body,.tsro-header,.tsro-footer,.tsro-cell,.tsro-textbox{display:flex;flex-direction:column}\n";
    css += ".tsro-flow>*,.tsro-page-body>*,.tsro-header>*,.tsro-footer>*,.tsro-cell>*,.tsro-textbox>*{flex:none}\n";
    css += ".tsro-flow>table,.tsro-page-body>table,.tsro-header>table,.tsro-footer>table,.tsro-cell>table,"
           ".tsro-textbox>table{align-self:flex-start}\n";
    // Headers and footers for other pages wait, hidden, for the page script.
    css += ".tsro-document>[hidden]{display:none}\n";
    css += ".tsro-page-grow .tsro-page-body{overflow:visible}\n";
    css += ".tsro-header{margin-bottom:12pt}\n.tsro-footer{margin-top:12pt}\n";
    // On laid-out pages headers and footers stand in the margins, half an
    // inch from the edge (less on narrow margins), as the word processor
    // puts them; the page script moves the text down if one is taller.
    const std::string headerAt = Points(std::min(720L, g.top / 2)) + "pt", footerAt = Points(std::min(720L, g.bottom / 2)) + "pt";
    const std::string sides = "left:" + Points(g.left) + "pt;right:" + Points(g.right) + "pt;margin:0}\n";
    css += ".tsro-page{position:relative}\n";
    css += ".tsro-page>.tsro-header{position:absolute;top:" + headerAt + ";" + sides;
    css += ".tsro-page>.tsro-footer{position:absolute;bottom:" + footerAt + ";" + sides;
    // Paragraphs and headings keep white space and tabs, with tab-size set to the document's
    // default interval. Headings lose the browser's larger, bold look, so only the style classes
    // set their appearance.
    css += "p,h1,h2,h3,h4,h5,h6{margin:0;white-space:pre-wrap;tab-size:" + defaultTab() + "pt}\n";
    css += "h1,h2,h3,h4,h5,h6{font-size:1em;font-weight:normal}\n";
    css += "table.tsro-table{border-collapse:collapse}\ntd{box-sizing:border-box;padding:0 5.4pt;vertical-align:top}\n";
    css += "img{max-width:100%;height:auto}\n";
    css += ".tsro-crop{display:inline-block;position:relative;overflow:hidden;max-width:100%;vertical-align:bottom}\n"
           ".tsro-crop img{position:absolute;max-width:none}\n";
    css += ".tsro-num{display:inline-block;text-indent:0;white-space:nowrap;box-sizing:border-box}\n";
    css += ".tsro-textbox{border:1px solid #000;padding:3.6pt 7.2pt;margin:3pt 0;box-sizing:border-box;max-width:100%}\n";
    css += ".tsro-shapebox{margin:3pt 0;box-sizing:border-box;max-width:100%;display:flex;flex-direction:column}\n"
           ".tsro-drawing{margin:3pt 0;max-width:100%}\n.tsro-drawing>p{margin:0}\n"
           ".tsro-drawing .tsro-shapebox{margin:0;max-width:none}\n"
           ".tsro-shape-text{position:relative;display:flex;flex-direction:column;box-sizing:border-box;flex:1 0 auto}\n"
           ".tsro-shape-text>*{flex:none}\n";
    css += ".tsro-page-break{break-after:page}\n";
    css += ".tsro-notes-rule{width:33%;margin:12pt 0 6pt;border:0;border-top:1px solid #000}\n";
    css += ".tsro-note{font-size:90%}\n.tsro-note-back{float:left;margin-right:.4em}\n";
    // In print the grey background, shadows and gaps go, and each scripted page ends with a page
    // break.
    css += "@media print{html,body{background:none;padding:0}.tsro-document,.tsro-page{box-shadow:none;margin:0}"
           ".tsro-page{break-after:page}}\n";
    // Styles without an id get no rule. A style whose rule is empty writes no class rule, but its
    // class name is still put on the elements that use it.
    for (unsigned i = 0; i < styles->getStyleCount(); ++i) {
        const ITextStyle* style = styles->getStyleAt(i);
        if (style == nullptr || style->getId().empty()) continue;
        const std::string rule = styleRule(style);
        if (!rule.empty()) css += "." + className(style) + "{" + rule + "}\n";
        // Neighbours of one style with contextual spacing touch.
        if (style->isContextualSpacing()) {
            const std::string c = "." + className(style);
            // For contextual spacing, the second of two neighbours with the same class loses its
            // top margin and the first loses its bottom margin, so the space between them is zero.
            css += c + "+" + c + "{margin-top:0}\n" + c + ":has(+" + c + "){margin-bottom:0}\n";
        }
    }
    // The pagination script is stored in the same string, so startDocument writes styles and
    // script together inside the head.
    css += "</style>\n<script>\n";
    css += output::texthtml::PaginationScript();
    css += "</script>\n";
    m_styleSheet = css;
}

void TextHtmlWriter::startDocument() {
    // The wide path is narrowed to bytes for opening. On failure the errno text is logged and an
    // error is raised; the page stays closed, so __endDocument writes nothing.
    std::string path = common::narrowBytes(outputPath());
    if (!m_page.open(path)) {
        TSRO_LOG_ERROR("Can't open %s: %s", path.c_str(), std::strerror(errno));
        common::raise(eEx_IOS, "The page could not be written.");
        return;
    }
    // These writes go straight to m_page and not through emit, so the head is never cut by the
    // size limit. The tsro-document div opened here is closed by __endDocument.
    m_page << "<!DOCTYPE html>\n<html" << (m_lang.empty() ? std::string() : " lang=\"" + m_lang + "\"") << ">\n<head>\n"
           << "<meta charset=\"utf-8\">\n<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
           << m_meta << m_styleSheet << "</head>\n<body>\n<div class=\"tsro-document\" data-default-tab=\""
           << defaultTab() << "\">\n";
}

// ---------------------------------------------------------------- body

void TextHtmlWriter::__writeContent(const ITextDocumentContent* content) {
    // m_document serves here both as the style source and as the page content. The styles are
    // built before startDocument, because startDocument writes m_styleSheet into the head.
    writeStyles(m_document.get());
    startDocument();
    if (common::errorPending()) return;
    const ITextPageContent* page = m_document.get();
    const std::string headers = pageBlocks("tsro-header", true, page->getHeadersCount(), &ITextPageContent::getHeaderAt,
                                           &ITextPageContent::getHeaderKind, &ITextPageContent::getHeaderSection, page);
    // The header blocks go ahead of the flow so that, read top to bottom, the shown header opens
    // the document.
    if (!headers.empty()) emit(headers);
    // The flow div is closed by __writePageContent. It is written directly, so it does not depend
    // on room under the limit.
    m_page << "<div class=\"tsro-flow\">\n";
    for (unsigned i = 0; i < content->getUnitsCount(); ++i) {
        std::string chunk;
        // Each unit is rendered completely into its own chunk before it is emitted. When the limit
        // is hit, output therefore ends on a whole unit and never inside a tag.
        writeUnit(chunk, content->getUnitAt(i), 0);
        if (common::errorPending() || !emit(chunk)) return;
    }
}

void TextHtmlWriter::__writePageContent(const ITextPageContent* page) {
    // The rule and notes are written only when there are notes and the rule itself fits. Note i
    // has the anchor id i+1.
    if (page->getNotesCount() > 0 && emit("<hr class=\"tsro-notes-rule\">\n")) {
        for (unsigned i = 0; i < page->getNotesCount(); ++i) {
            const int n = static_cast<int>(i);
            const std::string id = std::to_string(i + 1);
            const std::map<int, std::wstring>::const_iterator label = m_noteLabels.find(n);
            // The label is the one stored in m_noteLabels for this index, escaped; when there is
            // none, the note's position counting from one is used.
            const std::string text = output::EscapeText(label != m_noteLabels.end() ? label->second : std::to_wstring(i + 1));
            std::string chunk = "<div class=\"tsro-note\" id=\"tsro-note-" + id + "\">";
            // A back link is written only for notes that a reference in the text pointed to. Other
            // notes get a plain span, so no link points to a missing anchor.
            if (m_referencedNotes.count(n)) chunk += "<a class=\"tsro-note-back\" href=\"#tsro-ref-" + id + "\">" + text + "</a>";
            else chunk += "<span class=\"tsro-note-back\">" + text + "</span>";
            writeUnits(chunk, page->getNoteAt(i), 0);
            chunk += "</div>\n";
            if (common::errorPending() || !emit(chunk)) break;
        }
    }
    // After an error nothing more is written. When the size limit stopped the notes, the flow is
    // still closed and the footers are still offered to emit.
    if (common::errorPending()) return;
    m_page << "</div>\n";
    const std::string footers = pageBlocks("tsro-footer", false, page->getFootersCount(), &ITextPageContent::getFooterAt,
                                           &ITextPageContent::getFooterKind, &ITextPageContent::getFooterSection, page);
    if (!footers.empty()) emit(footers);
}

// Builds every header or footer block of one kind, grouped by section. kind names the CSS class,
// and atStart selects header rules over footer rules. The three accessor members read a block's
// content, its page kind and its section.
std::string TextHtmlWriter::pageBlocks(const char* kind, bool atStart, unsigned count,
                                       ITextDocumentContent* (ITextPageContent::*at)(unsigned) const,
                                       int (ITextPageContent::*kindOf)(unsigned) const,
                                       int (ITextPageContent::*sectionOf)(unsigned) const, const ITextPageContent* page) {
    // Per section that brings its own: the default block, then the first
    // page's and the even pages' when it has them, even empty: then those
    // pages show none. The first section's default block is left out when
    // empty; a later one's stands, as it replaces what went before.
    static const char* const kPages[] = {"rest", "first", "even"};
    struct Blocks {
        std::string parts[3];
        bool present[3] = {false, false, false};
    };
    std::map<int, Blocks> sections;
    for (unsigned i = 0; i < count; ++i) {
        int k = (page->*kindOf)(i);
        // An unknown kind counts as the default block. The kind then indexes the three-slot
        // arrays, in kPages' order.
        if (k < eHeaderDefault || k > eHeaderEven) k = eHeaderDefault;
        // Negative section numbers count as section zero.
        const int section = std::max(0, (page->*sectionOf)(i));
        Blocks& blocks = sections[section];
        // A block is marked present even when empty. An empty first-page or even-page block still
        // gets written, so the script shows nothing on those pages.
        blocks.present[k] = true;
        const ITextDocumentContent* content = (page->*at)(i);
        if (hasContent(content)) writeUnits(blocks.parts[k], content, 0);
    }
    // Read top to bottom, the page shows the first page's header and the
    // last page's footer; the page script picks one per page.
    const int shownSection = sections.empty() ? 0 : atStart ? sections.begin()->first : sections.rbegin()->first;
    std::string out;
    for (const auto& entry : sections) {
        const Blocks& b = entry.second;
        for (int k = eHeaderDefault; k <= eHeaderEven; ++k) {
            if (!b.present[k] || (k == eHeaderDefault && entry.first == 0 && b.parts[k].empty())) continue;
            // In the shown section a header's first-page block, when present, is shown in place of
            // the default. For example, a section 0 with both default and first headers shows the
            // first one and hides the default. Footers show only the default block. Every other
            // block gets hidden until the page script picks it.
            const bool shown = entry.first == shownSection &&
                               (k == eHeaderDefault ? !(atStart && b.present[eHeaderFirst]) : k == eHeaderFirst && atStart);
            out += std::string("<div class=\"") + kind + "\" data-pages=\"" + kPages[k] + "\"" +
                   (entry.first > 0 ? " data-section=\"" + std::to_string(entry.first) + "\"" : std::string()) +
                   (shown ? "" : " hidden") + ">\n" + b.parts[k] + "</div>\n";
        }
    }
    return out;
}

void TextHtmlWriter::__endDocument() {
    // When startDocument failed, nothing was opened and nothing is reported.
    if (!m_page.isOpen()) return;
    // The flow is closed by the page content; only the document is left.
    m_page << "</div>\n</body>\n</html>\n";
    m_page.close();
    // The file is reported only after it is closed, under the same path it was opened with.
    __onNewFile(outputPath());
    // Clearing the head strings keeps a later document from reusing this one's metadata or styles.
    m_meta.clear();
    m_styleSheet.clear();
}

// Tells whether a header, footer or similar content would show anything. Null content and content
// with only blank paragraphs give false; any table or other non-paragraph unit gives true.
bool TextHtmlWriter::hasContent(const ITextDocumentContent* content) {
    if (content == nullptr) return false;
    for (unsigned i = 0; i < content->getUnitsCount(); ++i) {
        const ITextContentUnit* unit = content->getUnitAt(i);
        if (unit == nullptr) continue;
        if (unit->getType() != ITextContentUnit::eParagraph) return true;
        const ITextParagraph* p = static_cast<const ITextParagraph*>(unit);
        for (unsigned r = 0; r < p->getRunCount(); ++r) {
            const ITextRun* run = p->getRunAt(r);
            if (run == nullptr) continue;
            // Text counts only when something is left after cleaning and trimming. Pictures,
            // charts and text boxes count on their own.
            if (!common::TrimBlanks(cleanText(run->getText())).empty() || !run->getPictures().empty() ||
                !run->getCharts().empty() || !run->getTextBoxes().empty())
                return true;
        }
    }
    return false;
}

// Null units are skipped; a unit that is neither a paragraph nor a table writes nothing.
void TextHtmlWriter::writeUnit(std::string& out, const ITextContentUnit* unit, int depth) {
    if (unit == nullptr) return;
    if (unit->getType() == ITextContentUnit::eParagraph) writeParagraph(out, static_cast<const ITextParagraph*>(unit), depth);
    else if (unit->getType() == ITextContentUnit::eTable) writeTable(out, static_cast<const ITextTable*>(unit), depth);
}

// ---------------------------------------------------------------- paragraphs

const ITextStyle* TextHtmlWriter::paragraphStyle(const ITextParagraphProperties* p) const {
    const ITextStyle* style = nullptr;
    // An unknown or missing style id falls back to the default style, which may itself be null.
    // Callers check for null.
    if (p != nullptr && !p->getStyleId().empty()) style = m_document->getStyleById(p->getStyleId());
    return style != nullptr ? style : m_document->getDefaultStyle();
}

// Builds a paragraph's list label and returns the level it came from through levelOut; false means
// the paragraph is not numbered.
bool TextHtmlWriter::listLabel(const ITextParagraphProperties* p, const ITextStyle* style, std::wstring& label,
                               const ITextNumLevel** levelOut) {
    int list = -1, level = -1;
    // A numbering id above zero on the paragraph wins. An id of zero on the paragraph suppresses
    // the style's numbering, because neither branch accepts it. Only a negative id or missing
    // properties let the style's numbering apply. A negative level is read as level zero.
    if (p != nullptr && p->getNumberingId() > 0) {
        list = p->getNumberingId();
        level = p->getNumberingLevel() < 0 ? 0 : p->getNumberingLevel();
    } else if ((p == nullptr || p->getNumberingId() < 0) && style != nullptr && style->getNumberingId() >= 1) {
        list = style->getNumberingId();
        level = style->getNumberingLevel() < 0 ? 0 : style->getNumberingLevel();
    }
    if (list < 0 || level >= kLevels) return false;
    const ITextAbstractNum* numbering = m_document->getAbstractNumById(list);
    const ITextNumLevel* own = numbering != nullptr ? numbering->getLevelAt(static_cast<unsigned>(level)) : nullptr;
    if (own == nullptr) return false;
    // Counters are kept per numbering id across the whole document, with LONG_MIN marking a level
    // that has not started yet.
    std::map<int, Counters>::iterator it = m_counters.find(list);
    if (it == m_counters.end()) {
        Counters fresh;
        fresh.fill(LONG_MIN);
        it = m_counters.emplace(list, fresh).first;
    }
    Counters& counters = it->second;
    auto start = [numbering](int k) -> long {
        const ITextNumLevel* l = numbering->getLevelAt(static_cast<unsigned>(k));
        return l != nullptr ? l->getStartValue() : 1;
    };
    // A level counts on from where it stood; the levels below start again.
    if (counters[level] == LONG_MIN) counters[level] = start(level);
    else if (counters[level] < 1000000000L) ++counters[level];
    for (int k = level + 1; k < kLevels; ++k) counters[k] = LONG_MIN;

    label.clear();
    if (own->getNumFormat() == eNumBullet) {
        label = output::texthtml::BulletText(own->getLevelText());
    } else {
        // A level without text shows no number (outline headings often have none).
        const std::wstring text = own->getLevelText();
        // "%1" (or the character 0 in older files) stands for level 1's number.
        for (std::size_t i = 0; i < text.size(); ++i) {
            int ref = -1;
            // "%n" with n from 1 to 9 refers to level n-1, and so do raw characters 0 up to
            // kLevels-1. For example, "%1.%2." at level 1 with counters 3 and 2 gives "3.2.".
            if (text[i] == L'%' && i + 1 < text.size() && text[i + 1] >= L'1' && text[i + 1] <= L'9') ref = text[++i] - L'1';
            else if (text[i] >= 0 && text[i] < kLevels) ref = static_cast<int>(text[i]);
            if (ref < 0) {
                label.push_back(text[i]);
                continue;
            }
            // References to levels deeper than this paragraph's are dropped. A referenced level
            // that has not started shows its start value.
            if (ref > level) continue;
            const ITextNumLevel* l = numbering->getLevelAt(static_cast<unsigned>(ref));
            const long value = counters[ref] == LONG_MIN ? start(ref) : counters[ref];
            label += output::texthtml::FormatNumber(value, l != nullptr ? l->getNumFormat() : eNumDecimal);
        }
    }
    *levelOut = own;
    return true;
}

// Writes only what differs from the style's paragraph properties, because the style's class
// already carries those.
std::string TextHtmlWriter::paragraphCss(const ITextParagraphProperties* p, const ITextStyle* style) {
    // The cache is keyed by object addresses, so it assumes these objects keep their values for
    // the writer's whole life.
    const std::pair<const void*, const void*> key(p, style);
    const std::map<std::pair<const void*, const void*>, std::string>::const_iterator cached = m_paragraphCss.find(key);
    if (cached != m_paragraphCss.end()) return cached->second;
    const ITextParagraphProperties* s = style != nullptr ? style->getParagraphProperties() : nullptr;
    std::string css;
    // A negative spacing value means unset and writes nothing.
    auto differs = [s](int own, int (ITextParagraphProperties::*get)() const) {
        return own >= 0 && (s == nullptr || (s->*get)() != own);
    };
    if (differs(p->getSpacingBefore(), &ITextParagraphProperties::getSpacingBefore))
        css += "margin-top:" + Points(p->getSpacingBefore()) + "pt;";
    if (differs(p->getSpacingAfter(), &ITextParagraphProperties::getSpacingAfter))
        css += "margin-bottom:" + Points(p->getSpacingAfter()) + "pt;";
    // Line spacing is also rewritten when only the rule differs, since the same number means
    // something else under another rule.
    if (differs(p->getLineSpacing(), &ITextParagraphProperties::getLineSpacing) ||
        (p->getLineSpacing() >= 0 && s != nullptr && s->getLineSpacingRule() != p->getLineSpacingRule())) {
        const std::string lineHeight = output::texthtml::LineHeight(p->getLineSpacing(), p->getLineSpacingRule());
        if (!lineHeight.empty()) css += "line-height:" + lineHeight + ";";
    }
    // Indents may be negative: the text then stands out into the margin.
    auto indentDiffers = [s](int own, int (ITextParagraphProperties::*get)() const) {
        return own != kIndentNotSet && (s == nullptr || (s->*get)() != own);
    };
    if (indentDiffers(p->getIndentLeft(), &ITextParagraphProperties::getIndentLeft))
        css += "margin-left:" + Points(p->getIndentLeft()) + "pt;";
    if (indentDiffers(p->getIndentRight(), &ITextParagraphProperties::getIndentRight))
        css += "margin-right:" + Points(p->getIndentRight()) + "pt;";
    // First-line and hanging indents are always written and not compared with the style, so the
    // paragraph's own value always wins.
    if (p->getIndentFirstLine() > 0) css += "text-indent:" + Points(p->getIndentFirstLine()) + "pt;";
    else if (p->getIndentHanging() > 0) css += "text-indent:-" + Points(p->getIndentHanging()) + "pt;";
    const int align = p->getAlignement();
    if (align != eAlignNotSet && (style == nullptr || style->getAlignement() != align))
        if (const char* a = alignment(align)) css += std::string("text-align:") + a + ";";
    const int background = p->getBgColor();
    if (background >= 0 && background != 0xFFFFFF && (style == nullptr || style->getBgColor() != background))
        css += "background-color:" + output::texthtml::CssColour(background) + ";";
    // The paragraph's borders are always appended, whatever the style's are.
    css += output::BorderPropertiesHtmlWriter::getCssString(p->getBorders());
    m_paragraphCss.emplace(key, css);
    return css;
}

// Renders one paragraph into out, together with any text boxes it holds, a page-break marker and
// any section marker. depth is zero only for the body flow; tables and boxes pass a higher depth.
void TextHtmlWriter::writeParagraph(std::string& out, const ITextParagraph* paragraph, int depth) {
    const ITextParagraphProperties* p = paragraph->getParagraphProperties();
    const ITextStyle* style = paragraphStyle(p);
    std::wstring label;
    const ITextNumLevel* level = nullptr;
    const bool numbered = listLabel(p, style, label, &level);

    // The outline level comes from the paragraph, else from its style. Levels 0 to 5 become h1 to
    // h6, but only at depth zero, so table cells and boxes keep plain paragraphs.
    int outline = p != nullptr ? p->getOutlineLevel() : -1;
    if (outline < 0 && style != nullptr && style->getParagraphProperties() != nullptr)
        outline = style->getParagraphProperties()->getOutlineLevel();
    const std::string tag = outline >= 0 && outline < 6 && depth == 0 ? "h" + std::to_string(outline + 1) : "p";

    std::string css = p != nullptr ? paragraphCss(p, style) : std::string();
    std::string marker;
    if (numbered) {
        // The label hangs in the indent the level gives, unless the
        // paragraph gives its own.
        const ITextParagraphProperties* lp = level->getParagraphProperties();
        // The paragraph's own indents win over the level's. A missing or negative hanging indent
        // becomes 360 twips, and a missing left indent equals the hanging one, so the number
        // starts at the margin. For example, left 720 and hanging 360 give margin-left 36pt and
        // text-indent -18pt. These are appended after paragraphCss's, so they override it.
        int left = p != nullptr ? p->getIndentLeft() : kIndentNotSet;
        int hanging = p != nullptr ? p->getIndentHanging() : kIndentNotSet;
        if (left == kIndentNotSet && lp != nullptr) left = lp->getIndentLeft();
        if (hanging == kIndentNotSet && lp != nullptr) hanging = lp->getIndentHanging();
        if (hanging == kIndentNotSet || hanging < 0) hanging = 360;
        // A number may hang out into the margin, as the paragraph says.
        if (left == kIndentNotSet) left = hanging;
        css += "margin-left:" + Points(left) + "pt;text-indent:-" + Points(hanging) + "pt;";
        // A level that shows no number (outline levels often) keeps its
        // indents and adds nothing before the text.
        // The number wears the paragraph mark's look, then its level's.
        std::string look;
        if (const ITextCharacterProperties* mark = paragraph->getMarkProperties()) look = runCss(mark, style);
        if (const ITextCharacterProperties* own = level->getRunProperties())
            look += levelCss(own, level->getNumFormat() == eNumBullet);
        // Following character 0 means a tab: the number gets a minimum width of the hanging indent
        // plus a tab span. Following character 1 means a space, and any other value adds nothing
        // after the number.
        const std::string width = level->getFollowingChar() == 0 ? "min-width:" + Points(hanging) + "pt;" : "";
        if (!label.empty())
            marker = "<span class=\"tsro-num\"" + output::texthtml::StyleAttribute(width + look) + ">" +
                     output::EscapeText(label) +
                     // A tab after the number goes to the next stop, the
                     // hanging indent first, as any tab does.
                     (level->getFollowingChar() == 1   ? " "
                      : level->getFollowingChar() == 0 ? "<span class=\"tsro-tab\">\t</span>"
                                                       : "") +
                     "</span>";
    }
    // Lines are as tall as their text: when every run gives a size below its
    // style's, the paragraph takes the largest, or the style's size would
    // still set the height of every line.
    if (style != nullptr && style->getCharacterProperties() != nullptr && !(m_options && m_options->m_ignoreFontSize)) {
        // Only runs without a character style of their own supply a size; the others count as
        // unsized. For example, a style of 12 with non-blank runs of 8 and 10 gives
        // font-size:10pt, while a single non-blank run of 14, or an unsized one, cancels it.
        const int styleSize = style->getCharacterProperties()->getFontSize();
        int largest = 0;
        bool all = styleSize > 0;
        // A run's text is looked at only when its size could change the
        // outcome: most paragraphs end at their first unsized run.
        for (unsigned r = 0; r < paragraph->getRunCount() && all; ++r) {
            const ITextRun* run = paragraph->getRunAt(r);
            if (run == nullptr) continue;
            const ITextCharacterProperties* rp = run->getRunProperties();
            const int size = rp != nullptr && rp->getStyleId().empty() ? rp->getFontSize() : 0;
            const bool sized = size > 0 && size < 1000;
            if (sized && size <= largest) continue;
            if (blank(cleanText(run->getText()))) continue;
            if (!sized || size >= styleSize) all = false;
            else largest = size;
        }
        if (all && largest > 0 && largest < styleSize) css += "font-size:" + std::to_string(largest) + "pt;";
    }
    // Tab stops as "position(pt) alignment leader", for the page script.
    std::string tabs;
    // The style's tab stops are merged with the paragraph's. Each stop becomes "position
    // alignment-letter leader", and the alignment is capped at 3 to pick from "lcrd".
    const std::vector<TextTabStop> stops =
        MergeTabs(style != nullptr ? style->getTabStops() : std::vector<TextTabStop>(),
                                     p != nullptr ? p->getTabStops() : std::vector<TextTabStop>());
    for (const TextTabStop& t : stops) {
        if (t.position < 0) continue;
        if (!tabs.empty()) tabs += ',';
        tabs += Points(t.position) + " " + "lcrd"[std::min(t.align, 3)] + " " + std::to_string(t.leader);
    }
    const std::string open = "<" + tag + (style != nullptr ? " class=\"" + className(style) + "\"" : std::string()) +
                             output::texthtml::StyleAttribute(css) + (tabs.empty() ? "" : " data-tabs=\"" + tabs + "\"") + ">";
    const std::string close = "</" + tag + ">\n";

    // A page break starts the page before the paragraph when the paragraph
    // begins with it, else the page after.
    bool pageBreak = false, before = true;
    // Only the first form feed counts. Runs ahead of it count as "before" only while their text is
    // empty.
    for (unsigned r = 0; r < paragraph->getRunCount(); ++r) {
        const ITextRun* run = paragraph->getRunAt(r);
        const std::wstring text = run != nullptr ? run->getText() : std::wstring();
        const std::size_t at = text.find(L'\f');
        if (at == std::wstring::npos) {
            before = before && text.empty();
            continue;
        }
        // A section's closing break goes after its last paragraph.
        if (depth == 0 && before && at == 0 && paragraph->getSectionBreak() < 0) out += kPageBreak;
        else pageBreak = depth == 0;
        break;
    }

    std::string body;
    for (unsigned i = 0; i < paragraph->getBookMarksCount(); ++i)
        body += "<a id=\"bm_" + output::texthtml::SafeToken(paragraph->getBookMarkAt(i)) + "\"></a>";
    body += marker;

    bool wrote = false;
    const ITextHLink* link = nullptr;
    bool linkOpen = false;
    auto closeLink = [&]() {
        if (linkOpen) body += "</a>";
        linkOpen = false;
        link = nullptr;
    };
    for (unsigned r = 0; r < paragraph->getRunCount(); ++r) {
        const ITextRun* run = paragraph->getRunAt(r);
        if (run == nullptr) continue;
        const ITextHLink* runLink = run->getHLink();
        // Consecutive runs that share the same link object stay inside one anchor. A link with no
        // usable target opens nothing, and its runs stay plain text.
        if (runLink != link) {
            closeLink();
            link = runLink;
            if (link != nullptr) {
                std::string href;
                std::wstring external;
                if (link->isInternal()) {
                    std::wstring name = link->getRefString();
                    if (!name.empty() && name[0] == L'#') name.erase(0, 1);
                    // href already carries the attribute's closing quote, so the title attribute
                    // can follow directly. For external links, the target and rel attributes are
                    // added at the same point.
                    if (!name.empty()) href = "#bm_" + output::texthtml::SafeToken(name) + "\"";
                } else if (output::ExternalLink(link->getRefString(), external)) {
                    href = output::EscapeAttribute(external) + "\" target=\"_blank\" rel=\"noopener noreferrer\"";
                }
                if (!href.empty()) {
                    body += "<a href=\"" + href;
                    if (!link->getToolTip().empty()) body += " title=\"" + output::EscapeAttribute(link->getToolTip()) + "\"";
                    body += ">";
                    linkOpen = true;
                }
            }
        }
        writeRun(body, run, style);
        const std::list<ITextBoxWord*> boxes = run->getTextBoxes();
        // Text before the box is written as its own paragraph; when nothing at all has been
        // written yet, an empty paragraph keeps the paragraph's place. The box follows at depth+1,
        // which keeps headings out of it.
        if (!boxes.empty()) {
            // A box is a block of its own: the paragraph closes around it.
            closeLink();
            if (!body.empty() || !wrote) out += open + body + close;
            body.clear();
            for (const ITextBoxWord* box : boxes) writeTextBox(out, box, depth + 1);
            wrote = true;
        }
    }
    closeLink();
    // A paragraph with nothing in it gets a non-breaking space, so it keeps a line's height. Text
    // left over after a box gets a paragraph of its own.
    if (!body.empty() || !wrote) out += open + (body.empty() ? std::string("&nbsp;") : body) + close;
    if (pageBreak) out += kPageBreak;
    // Where a section begins: the page script changes headers and footers.
    if (depth == 0 && paragraph->getSectionBreak() > 0 && paragraph->getSectionBreak() < 1000000) {
        // A section with a page of its own (turned sideways, other margins)
        // gives it to the pages it starts.
        const TextPageGeometry page = m_document->getSectionPage(paragraph->getSectionBreak());
        std::string size;
        // The section's page is given only when both sides are within the same one-to-22-inch
        // range pageGeometry uses. Each margin is clamped to 0 through 7200 twips.
        if (page.width >= 1440 && page.height >= 1440 && page.width <= 31680 && page.height <= 31680) {
            auto margin = [](int twips) { return Points(std::max(0, std::min(twips, 7200))); };
            size = " data-page=\"" + Points(page.width) + " " + Points(page.height) + " " + margin(page.top) + " " +
                   margin(page.right) + " " + margin(page.bottom) + " " + margin(page.left) + "\"";
        }
        out += "<div class=\"tsro-section\" data-section=\"" + std::to_string(paragraph->getSectionBreak()) + "\"" + size + "></div>\n";
    }
}

// ---------------------------------------------------------------- runs

std::string TextHtmlWriter::runCss(const ITextCharacterProperties* p, const ITextStyle* base) {
    const std::pair<const void*, const void*> key(p, base);
    const std::map<std::pair<const void*, const void*>, std::string>::const_iterator cached = m_runCss.find(key);
    if (cached != m_runCss.end()) return cached->second;
    std::string css;
    const std::wstring baseFont = base != nullptr ? base->getFontName() : std::wstring();
    if (!(m_options && m_options->m_ignoreFontFace) && !p->getFontName().empty() && p->getFontName() != baseFont)
        css += "font-family:" + fontFamily(p->getFontName()) + ";";
    if (!(m_options && m_options->m_ignoreFontSize) && p->getFontSize() > 0 && p->getFontSize() < 1000 &&
        (base == nullptr || base->getFontSize() != p->getFontSize()))
        css += "font-size:" + std::to_string(p->getFontSize()) + "pt;";
    // Without a colour of its own the style shows the page's black.
    const int baseColour = base != nullptr ? std::max(0, base->getFontColor()) : 0;
    if (!(m_options && m_options->m_ignoreFontColor) && p->getFontColor() >= 0 && p->getFontColor() != baseColour)
        css += "color:" + output::texthtml::CssColour(p->getFontColor()) + ";";
    // Each flag is resolved as on, off, or inherited from base. For example, base bold with the
    // run's flag off gives false, which differs from base, so font-weight:normal is written.
    auto flag = [](int own, bool inherited) { return own == eFlagOn ? true : own == eFlagOff ? false : inherited; };
    const bool baseBold = base && base->isBold(), baseItalic = base && base->isItalic(), baseCaps = base && base->isCaps();
    const bool baseUnder = base && base->isUnderlined(), baseStrike = base && base->isStriked();
    if (flag(p->isBold(), baseBold) != baseBold) css += baseBold ? "font-weight:normal;" : "font-weight:bold;";
    if (flag(p->isItalic(), baseItalic) != baseItalic) css += baseItalic ? "font-style:normal;" : "font-style:italic;";
    const bool under = flag(p->isUnderlined(), baseUnder), strike = flag(p->isStriked(), baseStrike);
    // When only one decoration changes, the whole text-decoration value is rewritten; with neither
    // left, it is none.
    if (under != baseUnder || strike != baseStrike)
        css += std::string("text-decoration:") +
               (under && strike ? "underline line-through;" : under ? "underline;" : strike ? "line-through;" : "none;");
    if (flag(p->isCaps(), baseCaps) != baseCaps) css += baseCaps ? "text-transform:none;" : "text-transform:uppercase;";
    const ITextCharacterProperties* baseChars = base != nullptr ? base->getCharacterProperties() : nullptr;
    const bool baseSmallCaps = baseChars != nullptr && baseChars->isSmallCaps() == eFlagOn;
    if (flag(p->isSmallCaps(), baseSmallCaps) != baseSmallCaps)
        css += baseSmallCaps ? "font-variant:normal;" : "font-variant:small-caps;";
    const int highlight = p->getHighlightColor();
    if (highlight >= 0 && highlight != 0xFFFFFF) css += "background-color:" + output::texthtml::CssColour(highlight) + ";";
    // Raised or lowered at its own size (half points; a few inches at most).
    const int position = p->getPosition();
    // The position is read in half points and multiplied by ten for Points. For example, 6 half
    // points give 60, which is 3pt up. A position equal to the base's is not written again.
    if (position != 0 && position > -3000 && position < 3000 && (baseChars == nullptr || baseChars->getPosition() != position))
        css += "vertical-align:" + Points(position * 10L) + "pt;";
    m_runCss.emplace(key, css);
    return css;
}

// Unlike runCss, this writes the level's properties outright and does not compare them with a
// base. Any value the level sets overrides the mark look that precedes it in the marker's style.
std::string TextHtmlWriter::levelCss(const ITextCharacterProperties* p, bool bullet) const {
    std::string css;
    // A bullet's symbol font has already been read into the character it draws.
    if (!bullet && !(m_options && m_options->m_ignoreFontFace) && !p->getFontName().empty())
        css += "font-family:" + fontFamily(p->getFontName()) + ";";
    if (!(m_options && m_options->m_ignoreFontSize) && p->getFontSize() > 0 && p->getFontSize() < 1000)
        css += "font-size:" + std::to_string(p->getFontSize()) + "pt;";
    if (!(m_options && m_options->m_ignoreFontColor) && p->getFontColor() >= 0)
        css += "color:" + output::texthtml::CssColour(p->getFontColor()) + ";";
    if (p->isBold() != eFlagNotSet) css += p->isBold() == eFlagOn ? "font-weight:bold;" : "font-weight:normal;";
    if (p->isItalic() != eFlagNotSet) css += p->isItalic() == eFlagOn ? "font-style:italic;" : "font-style:normal;";
    return css;
}

namespace {

// Matches only the exact face "symbol" in any letter case; a longer name containing it does not
// match.
bool IsSymbolFace(const std::wstring& face) {
    static const wchar_t kSymbol[] = L"symbol";
    if (face.size() != 6) return false;
    for (std::size_t i = 0; i < 6; ++i)
        if (static_cast<wchar_t>(std::towlower(face[i])) != kSymbol[i]) return false;
    return true;
}

}  // namespace

// Renders one run into out. Hidden runs, note references and visible text each take their own
// path, and pictures and charts come before the run's text.
void TextHtmlWriter::writeRun(std::string& out, const ITextRun* run, const ITextStyle* paragraphStyle) {
    const ITextCharacterProperties* p = run->getRunProperties();
    const ITextStyle* characterStyle =
        p != nullptr && !p->getStyleId().empty() ? m_document->getStyleById(p->getStyleId()) : nullptr;
    // Hidden text is not shown; what hides it may be the run, its style or
    // the paragraph's.
    int vanish = p != nullptr ? p->isVanish() : eFlagNotSet;
    for (const ITextStyle* s : {characterStyle, paragraphStyle})
        if (vanish == eFlagNotSet && s != nullptr && s->getCharacterProperties() != nullptr)
            vanish = s->getCharacterProperties()->isVanish();
    if (vanish == eFlagOn) {
        if (run->lineBreak()) out += "<br>";
        return;
    }
    // A note reference replaces the run's content entirely.
    if (run->getNoteIndex() >= 0) {
        out += noteReference(run);
        return;
    }
    std::string inner;
    for (const std::shared_ptr<CHART_INFO>& chart : run->getCharts()) inner += chartHtml(chart);
    for (const ITextPictureProperties* picture : run->getPictures()) inner += pictureHtml(picture);
    std::wstring text = cleanText(run->getText());
    // Text set in the Symbol font is its Greek letters and signs: the
    // characters it draws, whatever face the reader has.
    std::wstring face = p != nullptr ? p->getFontName() : std::wstring();
    for (const ITextStyle* s : {characterStyle, paragraphStyle})
        if (face.empty() && s != nullptr && s->getCharacterProperties() != nullptr) face = s->getCharacterProperties()->getFontName();
    // In the Symbol face each character is mapped to the one it draws, and characters with no
    // mapping are dropped. The face is resolved in the same order as the hidden flag.
    if (IsSymbolFace(face)) {
        std::wstring shown;
        for (wchar_t c : text)
            if (const wchar_t mapped = common::SymbolEncodingCharacter(c)) shown.push_back(mapped);
        text.swap(shown);
    }
    std::string html = textHtml(text);
    // The page script puts each page's own number here, inside the look
    // the number has.
    if (run->getPageField() == ITextRun::ePageNumber) html = "<span class=\"tsro-page-number\">" + html + "</span>";
    else if (run->getPageField() == ITextRun::ePageCount) html = "<span class=\"tsro-page-count\">" + html + "</span>";
    std::string wrapped = html;
    // Blank or empty text is written bare, without a span, since a look on white space shows
    // nothing.
    if (!html.empty() && p != nullptr && !blank(text)) {
        // A character style that differs from the paragraph's gets its class on the span, and the
        // run's differences are taken relative to it.
        const bool ownClass = characterStyle != nullptr && characterStyle != paragraphStyle;
        std::string css = runCss(p, ownClass ? characterStyle : paragraphStyle);
        // Raised and lowered text is set smaller, as the word processor
        // does: two thirds of its own size when it has one.
        const bool shifted = p->getScript() == eScriptSuperscript || p->getScript() == eScriptSubscript;
        // The two-thirds size is computed in twips from the point size. For example, 12pt gives
        // 12*40/3 = 160 twips, which is 8pt; 11pt gives 146 after integer division. It is appended
        // after runCss's size, so it wins.
        if (shifted && !(m_options && m_options->m_ignoreFontSize) && p->getFontSize() > 0 && p->getFontSize() < 1000)
            css += "font-size:" + Points(p->getFontSize() * 40L / 3) + "pt;";
        if (ownClass || !css.empty())
            wrapped = "<span" + (ownClass ? " class=\"" + className(characterStyle) + "\"" : std::string()) +
                      output::texthtml::StyleAttribute(css) + ">" + html + "</span>";
        if (p->getScript() == eScriptSuperscript) wrapped = "<sup>" + wrapped + "</sup>";
        else if (p->getScript() == eScriptSubscript) wrapped = "<sub>" + wrapped + "</sub>";
    }
    // Charts and pictures come before the text, and the line break comes after everything else in
    // the run.
    out += inner + wrapped;
    if (run->lineBreak()) out += "<br>";
}
