/*
 * Opens a Word package, finds its main document part, and builds the text model from it. If no
 * main part is found, it runs OpenEncryptedPackage and searches once more. Styles, numbering and
 * the theme go first into a shared ReadContext. The footnote and endnote parts are then streamed
 * into flows keyed by note id, and the body is read next, with context.note moving each referenced
 * note into the model as the body reaches it. The header and footer are read last, because their
 * relationship ids are only known once the body's section properties have been read. On failure
 * the conversion's error is raised and null is returned.
 */
#include "Reader/Word/2007/Document.h"

#include <new>

#include "Common/ConversionContext.h"
#include "Common/ExceptionContainer.h"
#include "Common/Logger.h"
#include "Common/WideString.h"
#include "Reader/Word/2007/BodyReader.h"
#include "Reader/Word/2007/Properties.h"
#include "Reader/Word/2007/Styles.h"
#include "Reader/common/DomDocFactory.h"
#include "Reader/common/DrawingML.h"
#include "Reader/common/EncryptedPackage.h"
#include "Reader/common/PackageProperties.h"
#include "Reader/common/PartRelationships.h"

namespace tc = intermediate::common;

namespace reader {
namespace word2007 {

namespace {

// Reads one story part into units; a damaged part keeps what was read.
void ReadStory(ReadContext& context, const std::wstring& part, intermediate::odf::TextUnits& units) {
    BodyReader reader(context, part, &units);
    std::string error;
    if (!reader::common::StreamXmlPart(*context.package, part, reader, &error))
        TSRO_LOG_WARNING("Part %s: %s; what was read before stays", ::common::toLogText(part.c_str()).c_str(), error.c_str());
    // finish runs whether or not streaming succeeded, so the content read before a damaged spot is
    // kept.
    units.finish();
}

}  // namespace

std::unique_ptr<intermediate::odf::TextDocumentPackages> ReadDocument(const std::wstring& path) {
    try {
        reader::common::DomDocFactory package(path);
        std::wstring main;
        // A lambda because the search runs twice: on the package as opened, and again after
        // OpenEncryptedPackage, with the same rules.
        auto findMainPart = [&]() {
            const reader::common::PartRelationships root(package, L"");
            main = root.found() ? root.FirstPartOfType(L"officeDocument") : std::wstring();
            // When the root relationships are missing or name no officeDocument part,
            // word/document.xml is tried; the result counts only if that part exists.
            if (main.empty() && package.HasPart(L"word/document.xml")) main = L"word/document.xml";
            return !main.empty() && package.HasPart(main);
        };
        if (!findMainPart()) {
            const reader::common::EncryptedPackage encrypted = reader::common::OpenEncryptedPackage(package, path);
            if (encrypted == reader::common::EncryptedPackage::Refused) {
                ::common::raise(eEx_ReaderEncrypted, "Encrypted Word document");
                return nullptr;
            }
            // None means the package was not encrypted, so the missing main part makes it no
            // word-processing package; any other outcome still lacking the part is treated the
            // same way.
            if (encrypted == reader::common::EncryptedPackage::None || !findMainPart()) {
                ::common::raise(eEx_ReaderExceptionCorrupt, "The file is not a word-processing package.");
                return nullptr;
            }
        }
        auto out = std::make_unique<intermediate::odf::TextDocumentPackages>();
        out->setProperties(reader::common::ReadPackageProperties(package));
        const reader::common::PartRelationships rels(package, main);

        ReadContext context;
        context.package = &package;
        reader::common::ThemeFonts themeFonts;
        const std::wstring theme = rels.FirstPartOfType(L"theme");
        if (expatc::DOMDocument* dom = theme.empty() ? nullptr : package.GetPart(theme)) {
            themeFonts = reader::common::ReadThemeFonts(dom->getDocumentElement());
            context.theme = reader::common::Theme::Read(dom->getDocumentElement());
        }
        // The scope lives until the function returns, so styles and every story are read with the
        // theme's major and minor fonts in effect.
        const ThemeFontsScope themeScope(themeFonts.major, themeFonts.minor);
        ReadStyles(package, rels.FirstPartOfType(L"styles"), out->styles(), &context.tableLooks);
        if (const tc::ITextStyle* normal = out->styles().getDefaultStyle()) context.defaultParagraphStyle = normal->getId();
        // The result maps each numbering instance id to the model's list id; paragraphs and styles
        // are translated through it.
        context.lists = ReadNumbering(package, rels.FirstPartOfType(L"numbering"), out->numbering());
        // Styles name their numbering by its instance number, as paragraphs
        // do; both count by the list it became.
        for (unsigned i = 0; i < out->styles().getStyleCount(); ++i) {
            tc::ITextStyle* style = out->styles().getStyleAt(i);
            if (style == nullptr || style->getNumberingId() <= 0) continue;
            intermediate::odf::TextStyle* own = out->styles().find(style->getId());
            if (own == nullptr) continue;
            const auto list = context.lists.find(own->paragraph().numberingId);
            // Unknown ids become 0. For example, with lists {3→1}, a style naming 3 gets 1 and a
            // style naming 7 gets 0.
            own->paragraph().numberingId = list == context.lists.end() ? 0 : list->second;
        }

        // Notes are read first and placed in the order the body refers to them.
        std::map<int, std::unique_ptr<intermediate::odf::TextContentFlow>> footnotes, endnotes;
        for (auto* kind : {&footnotes, &endnotes}) {
            const std::wstring part = rels.FirstPartOfType(kind == &footnotes ? L"footnotes" : L"endnotes");
            if (part.empty()) continue;
            // No root units: collectNotes sends each note to its own flow in the map instead. The
            // streaming result is not checked here.
            BodyReader notes(context, part, nullptr);
            notes.collectNotes(kind);
            reader::common::StreamXmlPart(package, part, notes);
        }
        // Captures both maps and out by reference. The first reference to an id moves its flow
        // into the model; a second reference finds a null pointer and gets -1, as does an id that
        // was never read.
        context.note = [&](bool endnote, int id) {
            auto& notes = endnote ? endnotes : footnotes;
            auto it = notes.find(id);
            if (it == notes.end() || !it->second) return -1;
            return out->content().adoptNote(std::move(it->second));
        };
        ReadStory(context, main, out->content().body());
        // Cleared before the header and footer are read, so those stories have no note lookup.
        context.note = nullptr;
        out->setPageGeometry(context.page);
        for (const auto& section : context.sectionPages) out->setSectionPage(section.first, section.second);

        // The default header or footer is preferred; the first-page one is used only when the
        // section names no default.
        const std::wstring header = context.headerId.empty() ? context.firstHeaderId : context.headerId;
        const std::wstring footer = context.footerId.empty() ? context.firstFooterId : context.footerId;
        // An id that does not resolve to a part is skipped, leaving the model without that header
        // or footer.
        if (!header.empty() && !rels.PartOf(header).empty())
            ReadStory(context, rels.PartOf(header), out->content().addHeader().units());
        if (!footer.empty() && !rels.PartOf(footer).empty())
            ReadStory(context, rels.PartOf(footer), out->content().addFooter().units());
        out->setGenerator(L"Microsoft Word 2007");
        return out;
    } catch (const std::bad_alloc&) {
        ::common::raise(eEx_BadAlloc, "Out of memory while reading the Word document.");
    }
    return nullptr;
}

}  // namespace word2007
}  // namespace reader
