#include "Reader/PowerPoint/2007/PowerPoint2007Reader.h"

#include <algorithm>
#include <new>
#include <set>

#include "Common/CompoundStorage.h"
#include "Common/ExceptionContainer.h"
#include "Common/Logger.h"
#include "Common/WideString.h"
#include "Reader/PowerPoint/2007/NotesReader.h"
#include "Reader/PowerPoint/2007/SlideReader.h"
#include "Reader/PowerPoint/2007/XmlShorthands.h"
#include "Reader/common/DomDocFactory.h"
#include "Reader/common/PackageProperties.h"
#include "Reader/common/PartRelationships.h"

namespace reader {
namespace PowerPoint {

using intermediate::presentation::PresentationPackages;

namespace {

const long long kMaxSlideSide = 51206400;  // EMU: the largest slide the format allows (56 inches)

std::unique_ptr<PresentationPackages> Read(reader::common::DomDocFactory& package, const std::wstring& path) {
    using namespace pptx;
    package.resolveAlternateContent(true);
    const reader::common::PartRelationships root(package, L"");
    std::wstring main = root.found() ? root.FirstPartOfType(L"officeDocument") : std::wstring();
    if (main.empty() && !root.found() && package.HasPart(L"ppt/presentation.xml")) main = L"ppt/presentation.xml";
    expatc::DOMDocument* doc = main.empty() ? nullptr : package.GetPart(main);
    DOMNode* presentation = doc != nullptr ? doc->getDocumentElement() : nullptr;
    if (presentation == nullptr || !is(presentation, "presentation")) {
        // A 2007 deck under a password is a compound file holding the package.
        CCompoundStorage storage;
        if (!path.empty() && storage.OpenStorage(::common::narrowBytes(path).c_str())) {
            std::unique_ptr<CCompoundStream> encrypted(storage.OpenStream(L"EncryptedPackage"));
            if (encrypted) {
                ::common::raise(eEx_ReaderEncrypted, "Encrypted presentation");
                return nullptr;
            }
        }
        ::common::raise(eEx_ReaderExceptionCorrupt, "The file is not a presentation package.");
        return nullptr;
    }

    auto out = std::make_unique<PresentationPackages>();
    const ::common::DocumentProperties properties = reader::common::ReadPackageProperties(package);
    if (properties.title) out->title = *properties.title;
    if (properties.author) out->creator = *properties.author;

    DeckContext deck(package);
    DOMNode* size = child(presentation, "sldSz");
    auto side = [](double v, long long fallback) {
        return v >= 1 && v <= kMaxSlideSide ? static_cast<long long>(v) : fallback;
    };
    deck.slideWidth = side(dattr(size, "cx", 0), 9144000);
    deck.slideHeight = side(dattr(size, "cy", 0), 6858000);
    deck.defaultTextStyle = child(presentation, "defaultTextStyle");
    deck.firstSlideNumber = static_cast<int>(std::max(0.0, std::min(9999.0, dattr(presentation, "firstSlideNum", 1))));
    out->language = wattr(child(child(deck.defaultTextStyle, "lvl1pPr"), "defRPr"), "lang");
    out->content.width = static_cast<unsigned>(deck.slideWidth);
    out->content.height = static_cast<unsigned>(deck.slideHeight);
    out->content.unitsPerInch = 914400;

    const reader::common::PartRelationships rels(package, main);
    deck.tableStyles = deck.Root(rels.FirstPartOfType(L"tableStyles"));

    // The slides in the order the presentation lists them, each once.
    std::vector<std::wstring> slides;
    std::set<std::wstring> seen;
    for (DOMNode* id = child(child(presentation, "sldIdLst"), "sldId"); id != nullptr; id = id->getNextSibling()) {
        if (!is(id, "sldId")) continue;
        const reader::common::Relationship* r = rels.Find(wattr(id, "r:id"));
        if (r == nullptr || r->external || r->target.empty() || !reader::common::IsRelationshipType(r->type, L"slide")) {
            deck.Warn(L"A slide the presentation lists is not in the package.");
            continue;
        }
        if (seen.insert(r->target).second) slides.push_back(r->target);
    }
    int number = 0;
    NotesReader notes(deck);
    for (const std::wstring& part : slides) {
        ++number;
        bool hidden = false;
        std::unique_ptr<intermediate::presentation::SlideData> slide;
        try {
            slide = ReadSlide(deck, part, number, hidden);
        } catch (const std::bad_alloc&) {
            throw;
        } catch (const std::exception&) {
            deck.Warn(L"Slide " + std::to_wstring(number) + L" could not be read and was left out.");
        }
        if (::common::errorPending()) return nullptr;
        if (!slide) continue;
        try {
            slide->notes = notes.Read(part);
        } catch (const std::bad_alloc&) {
            throw;
        } catch (const std::exception&) {
            deck.Warn(L"The notes of slide " + std::to_wstring(number) + L" could not be read.");
        }
        out->content.slides.push_back(std::move(slide));
    }
    out->warnings = deck.warnings();
    return out;
}

}  // namespace

std::unique_ptr<PresentationPackages> ReadPresentation2007(const std::wstring& path) {
    try {
        reader::common::DomDocFactory package(path);
        return Read(package, path);
    } catch (const std::bad_alloc&) {
        ::common::raise(eEx_BadAlloc, "Out of memory while reading the presentation.");
    } catch (const std::exception&) {
        ::common::raise(eEx_ReaderExceptionCorrupt, "The presentation could not be read.");
    }
    return nullptr;
}

std::unique_ptr<PresentationPackages> ReadPresentation2007(const void* data, std::size_t size) {
    try {
        reader::common::DomDocFactory package(data, size);
        return Read(package, std::wstring());
    } catch (const std::bad_alloc&) {
        ::common::raise(eEx_BadAlloc, "Out of memory while reading the presentation.");
    } catch (const std::exception&) {
        ::common::raise(eEx_ReaderExceptionCorrupt, "The presentation could not be read.");
    }
    return nullptr;
}

}  // namespace PowerPoint
}  // namespace reader
