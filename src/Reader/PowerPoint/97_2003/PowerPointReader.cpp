#include "Reader/PowerPoint/97_2003/PowerPointReader.h"

#include <zlib.h>

#include <algorithm>
#include <new>
#include <set>
#include <sstream>

#include "Common/CodePage.h"
#include "Common/CompoundStorage.h"
#include "Common/ConversionContext.h"
#include "Common/ExceptionContainer.h"
#include "Common/Logger.h"
#include "Common/PropertySet.h"
#include "Common/WideString.h"
#include "Reader/common/Mso/Escher.h"

namespace reader {
namespace PowerPoint {

using common::ByteReader;
using common::ShortRead;

namespace {

const std::uint32_t kPlainToken = 0xE391C05Fu;
const std::uint32_t kEncryptedToken = 0xF3D1C4DFu;
const wchar_t* const kDualStorage = L"PP97_DUALSTORAGE";
// Recovering a deck whose current user is lost tries this many of the edits
// found in its stream, newest first.
const int kMaxRecoveredEdits = 32;
// Nesting of containers inside the document and a slide; real files stay far below.
const int kMaxDepth = 16;
// Fields of one text: more than a text holds characters for are noise.
const std::size_t kMaxFields = 256;

// A stream that is a child of the named storage; the root's streams are
// also found by name alone, for directories whose tree is damaged.
std::vector<unsigned char> readStream(CCompoundStorage& storage, const std::wstring& parent, const wchar_t* name,
                                      bool* present = nullptr) {
    std::vector<unsigned char> out;
    bool found = false;
    const int index = storage.GetChildIndex(parent.c_str(), name);
    const ContainerEntry* entry = index >= 0 ? storage.entry(static_cast<unsigned long>(index)) : nullptr;
    if (entry != nullptr && entry->type == 2) {
        std::unique_ptr<CCompoundStream> stream(storage.OpenStreamByIndex(static_cast<unsigned>(index)));
        found = stream && ReadWholeStream(*stream, out);
    } else if (storage.entry(0) != nullptr && parent == storage.entry(0)->name) {
        found = ReadWholeStream(storage, name, out);
    }
    if (present) *present = found;
    return out;
}

std::stringstream streamOf(const std::vector<unsigned char>& bytes) {
    std::stringstream s;
    s.str(std::string(bytes.begin(), bytes.end()));
    return s;
}

std::wstring decodeBytes(const ByteReader& body) {
    // Windows-1252, as the word processor's 8-bit text: equal to Latin-1 but
    // for the typographic characters of 0x80-0x9F.
    static const common::CodePageDecoder decoder(1252);
    return decoder.decode(reinterpret_cast<const char*>(body.data()), body.size());
}

int colorOf(ByteReader& r) {
    const unsigned red = r.u8(), green = r.u8(), blue = r.u8();
    r.skip(1);
    return static_cast<int>((red << 16) | (green << 8) | blue);
}

}  // namespace

SlideRecord::SlideRecord() {}
SlideRecord::~SlideRecord() {}

const escher::BlipImage* PowerPointReader::picture(std::uint32_t storeIndex) const {
    return m_drawingGroup && m_drawingGroup->getDrawingGroup() ? m_drawingGroup->getDrawingGroup()->GetByStoreIndex(storeIndex) : nullptr;
}

PowerPointReader::~PowerPointReader() {}

PowerPointReader::PowerPointReader(CCompoundStorage* storage) {
    if (storage == nullptr) {
        common::raise(eEx_StringstreamFailure, "Storage is NULL.");
        return;
    }
    const std::wstring root = storage->entry(0) != nullptr ? storage->entry(0)->name : std::wstring();
    // A deck saved for PowerPoint 95 as well keeps its own streams in a
    // storage; the root's are then the 95 copy.
    std::wstring home = root;
    if (storage->GetChildIndex(kDualStorage, L"PowerPoint Document") >= 0) home = kDualStorage;
    bool present = false;
    m_document = readStream(*storage, home, L"PowerPoint Document", &present);
    if (!present) {
        bool old = false;
        readStream(*storage, root, L"PP40", &old);
        std::unique_ptr<CCompoundStream> encrypted(storage->OpenStream(L"EncryptedPackage"));
        if (old) {
            common::raise(eEx_InvalidArgument, "PowerPoint 4.0 and 95 presentations are not supported.");
        } else if (encrypted) {
            m_encrypted = true;
            common::raise(eEx_ReaderEncrypted, "Encrypted PowerPoint presentation");
        } else {
            common::raise(eEx_PPT97Exception, "Not a PowerPoint presentation: the PowerPoint Document stream is missing.");
        }
        return;
    }
    m_currentUser = readStream(*storage, home, L"Current User", &present);
    m_pictures = readStream(*storage, home, L"Pictures");
    properties = ::common::ReadOleDocumentProperties(*storage);
    read();
}

PowerPointReader::PowerPointReader(std::vector<unsigned char> currentUser, std::vector<unsigned char> document,
                                   std::vector<unsigned char> pictures)
    : m_currentUser(std::move(currentUser)), m_document(std::move(document)), m_pictures(std::move(pictures)) {
    read();
}

void PowerPointReader::warn(const std::wstring& message) {
    TSRO_LOG_WARNING("%s", common::toLogText(message.c_str()).c_str());
    if (m_warnings.size() < 100) m_warnings.push_back(message);
}

void PowerPointReader::read() {
    try {
        const CurrentUser user = readCurrentUser();
        if (user == CurrentUser::Encrypted) return;
        if (user == CurrentUser::Older) {
            common::raise(eEx_InvalidArgument, "PowerPoint 95 presentations are not supported.");
            return;
        }
        if (user == CurrentUser::Valid) readEditChain();
        RecordHeader h;
        ByteReader body;
        bool truncated = false;
        bool found = !m_encrypted && recordAt(m_docPersistId, h, body, &truncated) && h.type == RT_Document;
        if (!found && !m_encrypted) {
            found = recoverLastEdit() && recordAt(m_docPersistId, h, body, &truncated) && h.type == RT_Document;
            if (found)
                warn(user == CurrentUser::Valid ? L"The current edit is lost; the last edit found in the document is read."
                                                : L"The current user record is damaged; the last edit found in the document is read.");
        }
        if (m_encrypted) {
            common::raise(eEx_ReaderEncrypted, "Encrypted PowerPoint presentation");
            return;
        }
        if (!found) {
            common::raise(eEx_PPT97Exception, user == CurrentUser::Valid
                                                  ? "PowerPoint presentation is damaged: its document record is missing."
                                                  : "PowerPoint presentation is damaged: its current user record is lost and no edit was found.");
            return;
        }
        if (truncated) warn(L"The document record runs past its stream.");
        readDocument(body);

        // Masters first, so that slides find theirs.
        for (const ListEntry& entry : m_masterList) {
            RecordHeader mh;
            ByteReader mbody;
            if (!recordAt(entry.persistId, mh, mbody) || (mh.type != RT_MainMaster && mh.type != RT_Slide)) {
                warn(L"A master is missing.");
                continue;
            }
            std::unique_ptr<SlideRecord> master(new SlideRecord);
            master->persistId = entry.persistId;
            master->slideId = entry.slideId;
            master->recordType = mh.type;
            readSlide(*master, mbody);
            m_masters.push_back(std::move(master));
        }
        std::set<std::uint32_t> listed;
        for (const ListEntry& entry : m_slideList) {
            if (!listed.insert(entry.persistId).second) {
                warn(L"A slide is listed twice; it shows once.");
                continue;
            }
            RecordHeader sh;
            ByteReader sbody;
            if (!recordAt(entry.persistId, sh, sbody) || sh.type != RT_Slide) {
                warn(L"A slide of the slide list is missing; it is left out.");
                continue;
            }
            std::unique_ptr<SlideRecord> slide(new SlideRecord);
            slide->persistId = entry.persistId;
            slide->slideId = entry.slideId;
            slide->recordType = sh.type;
            slide->outline = entry.outline;
            readSlide(*slide, sbody);
            m_slides.push_back(std::move(slide));
        }
        readNotes();
    } catch (const ShortRead&) {
        warn(L"A record runs past its stream.");
    } catch (const std::bad_alloc&) {
        common::raise(eEx_BadAlloc, "Out of memory while reading the presentation.");
    }
}

// ------------------------------------------------------------ current user, edits

PowerPointReader::CurrentUser PowerPointReader::readCurrentUser() {
    // PowerPoint 95 writes a length and the user's name, nothing more.
    if (m_currentUser.size() >= 4 && m_currentUser.size() < 28) {
        ByteReader r(m_currentUser);
        if (static_cast<std::uint64_t>(r.u32()) + 4 == m_currentUser.size()) return CurrentUser::Older;
    }
    ByteReader r(m_currentUser);
    RecordHeader h;
    ByteReader body;
    if (!NextRecord(r, h, body) || h.type != RT_CurrentUserAtom || body.remaining() < 20) return CurrentUser::Damaged;
    const std::uint32_t size = body.u32();
    const std::uint32_t token = body.u32();
    m_currentEdit = body.u32();
    const unsigned nameLength = body.u16();
    body.skip(6);
    if (token == kEncryptedToken) {
        m_encrypted = true;
        common::raise(eEx_ReaderEncrypted, "Encrypted PowerPoint presentation");
        return CurrentUser::Encrypted;
    }
    if (size != 20 || token != kPlainToken) return CurrentUser::Damaged;
    if (nameLength <= 255 && body.remaining() >= nameLength) {
        const unsigned char* p = body.take(nameLength);
        for (unsigned i = 0; i < nameLength; ++i) m_userName += static_cast<wchar_t>(p[i]);
    }
    return CurrentUser::Valid;
}

// Readers of damaged decks find the edits by their records: a user edit
// whose persist directory lies before it. The newest whose chain leads to
// a document wins.
bool PowerPointReader::recoverLastEdit() {
    const std::vector<unsigned char>& d = m_document;
    int tried = 0;
    for (std::size_t at = d.size() >= 36 ? d.size() - 36 + 1 : 0; at-- > 0 && tried < kMaxRecoveredEdits;) {
        if (d[at] != 0 || d[at + 1] != 0 || d[at + 2] != (RT_UserEditAtom & 0xFF) || d[at + 3] != (RT_UserEditAtom >> 8))
            continue;
        ByteReader r(d);
        r.seek(at + 4);
        const std::uint32_t length = r.u32();
        if (length < 28 || length > 32) continue;
        r.skip(12);  // last slide, versions, previous edit
        const std::uint32_t directory = r.u32();
        if (directory >= at || at - directory < 8) continue;
        ByteReader dr(d);
        dr.seek(directory + 2);
        if (dr.u16() != RT_PersistDirectoryAtom) continue;
        ++tried;
        m_persist.clear();
        m_docPersistId = 0;
        m_currentEdit = static_cast<std::uint32_t>(at);
        readEditChain();
        RecordHeader h;
        ByteReader body;
        if (recordAt(m_docPersistId, h, body) && h.type == RT_Document) return true;
    }
    m_persist.clear();
    return false;
}

void PowerPointReader::readEditChain() {
    std::set<std::uint32_t> seen;
    std::uint32_t offset = m_currentEdit;
    bool newest = true;
    std::vector<std::uint32_t> cryptSessions;
    while (offset != 0 || newest) {
        if (!seen.insert(offset).second) {
            warn(L"The edit chain loops; older edits are left out.");
            break;
        }
        if (offset > m_document.size() || m_document.size() - offset < 8) {
            warn(L"An edit lies outside the document stream; older edits are left out.");
            break;
        }
        ByteReader r(m_document);
        r.seek(offset);
        RecordHeader h;
        ByteReader body;
        NextRecord(r, h, body);
        if (h.type != RT_UserEditAtom || body.remaining() < 28) {
            warn(L"An edit record is damaged; older edits are left out.");
            break;
        }
        body.skip(8);  // last slide viewed, versions
        const std::uint32_t previous = body.u32();
        const std::uint32_t directory = body.u32();
        const std::uint32_t document = body.u32();
        body.skip(8);  // persist id seed, last view
        if (body.remaining() >= 4) cryptSessions.push_back(body.u32());
        if (newest) {
            m_docPersistId = document;
            newest = false;
        }
        readPersistDirectory(directory);
        offset = previous;
    }
    for (std::uint32_t id : cryptSessions) {
        RecordHeader h;
        ByteReader body;
        if (recordAt(id, h, body) && h.type == RT_CryptSession10Container) m_encrypted = true;
    }
}

void PowerPointReader::readPersistDirectory(std::uint32_t offset) {
    if (offset > m_document.size() || m_document.size() - offset < 8) {
        warn(L"A persist directory lies outside the document stream.");
        return;
    }
    ByteReader r(m_document);
    r.seek(offset);
    RecordHeader h;
    ByteReader body;
    NextRecord(r, h, body);
    if (h.type != RT_PersistDirectoryAtom) {
        warn(L"A persist directory is damaged.");
        return;
    }
    while (body.remaining() >= 4) {
        const std::uint32_t word = body.u32();
        const std::uint32_t first = word & 0xFFFFF;
        const std::uint32_t count = word >> 20;
        for (std::uint32_t k = 0; k < count && body.remaining() >= 4; ++k)
            m_persist.emplace(first + k, body.u32());  // an id already known keeps the newer offset
    }
}

bool PowerPointReader::recordAt(std::uint32_t persistId, RecordHeader& h, ByteReader& body, bool* truncated) const {
    const auto it = m_persist.find(persistId);
    if (it == m_persist.end() || it->second > m_document.size() || m_document.size() - it->second < 8) return false;
    ByteReader r(m_document);
    r.seek(it->second);
    return NextRecord(r, h, body, truncated);
}

// ------------------------------------------------------------ document

HeadersFooters ReadHeadersFooters(ByteReader body) {
    HeadersFooters out;
    out.present = true;
    RecordHeader h;
    ByteReader child;
    while (NextRecord(body, h, child)) {
        if (h.type == RT_HeadersFootersAtom && child.remaining() >= 4) {
            out.dateFormat = child.u16();
            out.flags = child.u16();
        } else if (h.type == RT_CString && h.instance() == 0) {
            out.userDate = ReadUtf16(child);
        } else if (h.type == RT_CString && h.instance() == 2) {
            out.footer = ReadUtf16(child);
        }
    }
    return out;
}

void PowerPointReader::readDocument(ByteReader body) {
    RecordHeader h;
    ByteReader child;
    while (NextRecord(body, h, child)) {
        switch (h.type) {
            case RT_DocumentAtom:
                if (child.remaining() >= 8) {
                    m_slideWidth = child.i32();
                    m_slideHeight = child.i32();
                }
                break;
            case RT_Environment:
                readEnvironment(child);
                break;
            case RT_ExObjList:
                readExObjList(child);
                break;
            case RT_SlideListWithText:
                readSlideList(child, h.instance());
                break;
            case RT_HeadersFooters:
                if (h.instance() == 3) m_slideFooters = ReadHeadersFooters(child);
                break;
            case RT_List: {
                RecordHeader lh;
                ByteReader item;
                while (NextRecord(child, lh, item))
                    if (lh.type == RT_ProgTags && m_defaultNumbering.empty()) m_defaultNumbering = ReadMasterNumbering(item);
                break;
            }
            case RT_DrawingGroup: {
                std::vector<unsigned char> bytes(child.data(), child.data() + child.size());
                std::stringstream s = streamOf(bytes);
                if (!m_drawingGroup) m_drawingGroup.reset(new escher::MsoDispatcher);
                m_drawingGroup->__Dispatch(s);
                if (common::errorPending()) {
                    common::clearError();
                    warn(L"The drawing group is damaged.");
                }
                if (escher::MsofbtDggContainer* group = m_drawingGroup->getDrawingGroup()) {
                    std::stringstream pictures = streamOf(m_pictures);
                    group->LoadDelayedBodies(pictures);
                }
                break;
            }
            default:
                break;
        }
    }
}

void PowerPointReader::readEnvironment(ByteReader body) {
    RecordHeader h;
    ByteReader child;
    while (NextRecord(body, h, child)) {
        if (h.type == RT_FontCollection) {
            RecordHeader fh;
            ByteReader font;
            while (NextRecord(child, fh, font)) {
                if (fh.type != RT_FontEntityAtom) continue;
                std::wstring name = ReadUtf16(font.sub(std::min<std::size_t>(64, font.remaining())));
                const std::size_t nul = name.find(L'\0');
                if (nul != std::wstring::npos) name.resize(nul);
                m_fonts.push_back(name);
            }
        } else if (h.type == RT_TextMasterStyleAtom) {
            m_defaultStyles[h.instance()] = ReadTextMasterStyle(child, h.instance());
        }
    }
}

void PowerPointReader::readExObjList(ByteReader body) {
    RecordHeader h;
    ByteReader child;
    while (NextRecord(body, h, child)) {
        RecordHeader ih;
        ByteReader inner;
        if (h.type == RT_ExHyperlink) {
            std::uint32_t id = 0;
            Hyperlink link;
            while (NextRecord(child, ih, inner)) {
                if (ih.type == RT_ExHyperlinkAtom && inner.remaining() >= 4) {
                    id = inner.u32();
                } else if (ih.type == RT_CString) {
                    if (ih.instance() == 0) link.friendlyName = ReadUtf16(inner);
                    else if (ih.instance() == 1) link.target = ReadUtf16(inner);
                    else if (ih.instance() == 3) link.location = ReadUtf16(inner);
                }
            }
            m_hyperlinks[id] = link;
        } else if (h.type == RT_ExOleEmbed) {
            while (NextRecord(child, ih, inner)) {
                if (ih.type != RT_ExOleObjAtom || inner.remaining() < 20) continue;
                inner.skip(8);  // aspect, type
                const std::uint32_t id = inner.u32();
                OleObject object;
                object.subType = inner.u32();
                object.persistId = inner.u32();
                m_oleObjects[id] = object;
            }
        }
    }
}

void PowerPointReader::readSlideList(ByteReader body, unsigned instance) {
    if (instance > 2) return;
    std::vector<ListEntry>& list = instance == 0 ? m_slideList : instance == 1 ? m_masterList : m_notesList;
    RecordHeader h;
    ByteReader child;
    ShapeText* current = nullptr;
    while (NextRecord(body, h, child)) {
        switch (h.type) {
            case RT_SlidePersistAtom: {
                if (child.remaining() < 16) break;
                ListEntry entry;
                entry.persistId = child.u32();
                child.skip(8);
                entry.slideId = child.u32();
                list.push_back(std::move(entry));
                current = nullptr;
                break;
            }
            case RT_TextHeaderAtom:
                if (list.empty() || child.remaining() < 4) break;
                list.back().outline.emplace_back();
                current = &list.back().outline.back();
                current->textType = static_cast<int>(child.u32());
                break;
            case RT_TextCharsAtom:
                if (current) current->text = ReadUtf16(child);
                break;
            case RT_TextBytesAtom:
                if (current) current->text = decodeBytes(child);
                break;
            case RT_StyleTextPropAtom:
                if (current) {
                    current->style = ReadStyleTextProp(child, current->text.size());
                    current->hasStyle = true;
                }
                break;
            default:
                if (current && current->fields.size() < kMaxFields)
                    if (std::optional<TextField> f = ReadTextField(h.type, child)) current->fields.push_back(*f);
                break;
        }
    }
}

const SlideRecord* PowerPointReader::master(std::uint32_t slideId) const {
    for (const auto& m : m_masters)
        if (m->slideId == slideId) return m.get();
    return nullptr;
}

const SlideRecord* PowerPointReader::mainMasterOf(const SlideRecord& slide) const {
    const SlideRecord* m = slide.recordType == RT_MainMaster ? &slide : master(slide.masterId);
    // A title master follows a main master; one step is all there is.
    if (m != nullptr && m->recordType != RT_MainMaster) m = master(m->masterId);
    if (m == nullptr || m->recordType != RT_MainMaster) {
        for (const auto& candidate : m_masters)
            if (candidate->recordType == RT_MainMaster) return candidate.get();
        return nullptr;
    }
    return m;
}

const Hyperlink* PowerPointReader::hyperlink(std::uint32_t id) const {
    const auto it = m_hyperlinks.find(id);
    return it == m_hyperlinks.end() ? nullptr : &it->second;
}

const OleObject* PowerPointReader::oleObject(std::uint32_t id) const {
    const auto it = m_oleObjects.find(id);
    return it == m_oleObjects.end() ? nullptr : &it->second;
}

std::vector<unsigned char> PowerPointReader::oleObjectBytes(const OleObject& object) const {
    std::vector<unsigned char> out;
    RecordHeader h;
    ByteReader body;
    if (!recordAt(object.persistId, h, body) || h.type != RT_ExOleObjStg) return out;
    if (h.instance() == 0) return std::vector<unsigned char>(body.data(), body.data() + body.size());
    if (h.instance() != 1 || body.remaining() < 4) return out;
    const std::uint32_t size = body.u32();
    // The claimed size is the file's: bounded by deflate's best ratio and the memory budget.
    const long long limit = common::ConversionContext::current().memoryLimit();
    const std::uint64_t cap = std::min<std::uint64_t>(static_cast<std::uint64_t>(body.remaining()) * 1032 + 1024,
                                                      limit > 0 ? static_cast<std::uint64_t>(limit) : (64ull << 20));
    if (size == 0 || size > cap) return out;
    out.resize(size);
    uLongf length = size;
    const int rc = uncompress(out.data(), &length, body.current(), static_cast<uLong>(body.remaining()));
    if (rc != Z_OK && rc != Z_BUF_ERROR) return std::vector<unsigned char>();
    out.resize(length);
    return out;
}

// ------------------------------------------------------------ slides

void PowerPointReader::readSlide(SlideRecord& slide, ByteReader body) {
    RecordHeader h;
    ByteReader child;
    while (NextRecord(body, h, child)) {
        switch (h.type) {
            case RT_SlideAtom:
                if (child.remaining() >= 22) {
                    child.skip(12);  // layout
                    slide.masterId = child.u32();
                    slide.notesId = child.u32();
                    slide.flags = child.u16();
                }
                break;
            case RT_ColorSchemeAtom:
                if (h.instance() == 1 && child.remaining() >= 32) {
                    for (int& c : slide.scheme) c = colorOf(child);
                    slide.hasScheme = true;
                }
                break;
            case RT_TextMasterStyleAtom:
                slide.styles[h.instance()] = ReadTextMasterStyle(child, h.instance());
                break;
            case RT_Drawing:
                if (!slide.drawing) readDrawing(slide, child);
                break;
            case RT_HeadersFooters:
                slide.footers = ReadHeadersFooters(child);
                break;
            case RT_ProgTags:
                if (slide.recordType == RT_MainMaster) slide.numbering = ReadMasterNumbering(child);
                break;
            default:
                break;
        }
    }
}

void PowerPointReader::readDrawing(SlideRecord& slide, ByteReader body) {
    slide.drawingBytes.assign(body.data(), body.data() + body.size());
    std::stringstream s = streamOf(slide.drawingBytes);
    slide.drawing.reset(new escher::MsoDispatcher);
    slide.drawing->__Dispatch(s);
    if (common::errorPending()) {
        common::clearError();
        warn(L"A slide's drawing is damaged; the shapes read before the damage are kept.");
    }
    if (slide.drawing->GetCount() == 0) return;
    const escher::MsofbtDgContainer& dg = **slide.drawing->Begin();
    int z = 0;
    for (auto it = dg.Begin(); it != dg.End(); ++it) {
        const escher::MsofbtSpContainer* sp = it->get();
        // Group (0x1), patriarch (0x4) and deleted (0x8) shapes draw nothing themselves.
        if (sp->shapeFlags & 0x8) continue;
        Shape shape;
        shape.sp = sp;
        if (sp->shapeFlags & 0x400) {
            slide.backgroundShape = sp;
            // The background: its fill colour, when solid.
            escher::_FOPTE fill, type;
            const bool solid = !sp->GetProperty(384, type) || type.value == 0;
            if (solid && sp->GetProperty(385, fill)) slide.backgroundFill = fill.value;
            // A texture or picture fill: a picture of the store.
            escher::_FOPTE blip;
            if (!solid && (type.value == 2 || type.value == 3) && sp->GetProperty(390, blip) && m_drawingGroup &&
                m_drawingGroup->getDrawingGroup())
                slide.backgroundPicture = m_drawingGroup->getDrawingGroup()->GetByStoreIndex(blip.value);
            continue;
        }
        escher::_FOPTE table;
        if (sp->isGroup()) {
            shape.isTable = sp->GetProperty(927, table);
            if (!shape.isTable) {
                shape.isGroup = true;
                slide.shapes.push_back(shape);
                continue;
            }
        }
        shape.zOrder = z++;
        readClientData(shape, slide);
        if (sp->hasText) readClientText(shape, slide);
        escher::_FOPTE pib;
        if (m_drawingGroup && m_drawingGroup->getDrawingGroup() && sp->GetProperty(260, pib))
            shape.picture = m_drawingGroup->getDrawingGroup()->GetByStoreIndex(pib.value);
        slide.shapes.push_back(shape);
    }
    placeShapes(slide);
}

void PowerPointReader::readClientData(Shape& shape, const SlideRecord& slide) {
    const escher::MsofbtSpContainer& sp = *shape.sp;
    if (!sp.progTags.empty()) shape.numbering = ReadPpt9Tags(ByteReader(sp.progTags));
    if (sp.clientDataPosition < 0 || static_cast<std::uint64_t>(sp.clientDataPosition) > slide.drawingBytes.size())
        return;
    ByteReader r(slide.drawingBytes);
    r.seek(static_cast<std::size_t>(sp.clientDataPosition));
    ByteReader data = r.sub(std::min<std::size_t>(sp.clientDataLength, r.remaining()));
    RecordHeader h;
    ByteReader child;
    while (NextRecord(data, h, child)) {
        if (h.type == RT_PlaceholderAtom && child.remaining() >= 5) {
            child.skip(4);
            shape.placeholder = child.u8();
        } else if (h.type == RT_InteractiveInfo) {
            RecordHeader ih;
            ByteReader atom;
            while (NextRecord(child, ih, atom)) {
                if (ih.type != RT_InteractiveInfoAtom || atom.remaining() < 9) continue;
                atom.skip(4);
                shape.link.hyperlinkId = atom.u32();
                shape.link.action = atom.u8();
            }
        }
    }
}

void PowerPointReader::readClientText(Shape& shape, const SlideRecord& slide) {
    const escher::MsofbtSpContainer& sp = *shape.sp;
    if (sp.textPosition < 0 || static_cast<std::uint64_t>(sp.textPosition) > slide.drawingBytes.size()) return;
    ByteReader r(slide.drawingBytes);
    r.seek(static_cast<std::size_t>(sp.textPosition));
    ByteReader data = r.sub(std::min<std::size_t>(sp.textLength, r.remaining()));
    RecordHeader h;
    ByteReader child;
    ByteReader style;
    bool hasStyle = false;
    ShapeText& text = shape.text;
    while (NextRecord(data, h, child)) {
        switch (h.type) {
            case RT_TextHeaderAtom:
                if (child.remaining() >= 4) text.textType = static_cast<int>(child.u32());
                break;
            case RT_TextCharsAtom:
                text.text = ReadUtf16(child);
                shape.hasText = true;
                break;
            case RT_TextBytesAtom:
                text.text = decodeBytes(child);
                shape.hasText = true;
                break;
            case RT_OutlineTextRefAtom:
                if (child.remaining() >= 4) {
                    shape.outlineRef = static_cast<int>(child.u32() & 0x7FFFFFFF);
                    shape.hasText = true;
                }
                break;
            case RT_StyleTextPropAtom:
                style = child;
                hasStyle = true;
                break;
            case RT_TextRulerAtom:
                text.ruler = ReadTextRuler(child);
                break;
            case RT_InteractiveInfo: {
                RecordHeader ih;
                ByteReader atom;
                while (NextRecord(child, ih, atom)) {
                    if (ih.type != RT_InteractiveInfoAtom || atom.remaining() < 9) continue;
                    TextLink link;
                    atom.skip(4);
                    link.hyperlinkId = atom.u32();
                    link.action = atom.u8();
                    text.links.push_back(link);
                }
                break;
            }
            case RT_TxInteractiveInfoAtom:
                if (!text.links.empty() && child.remaining() >= 8) {
                    text.links.back().begin = child.u32();
                    text.links.back().end = child.u32();
                    text.links.back().ranged = true;
                }
                break;
            default:
                if (text.fields.size() < kMaxFields)
                    if (std::optional<TextField> f = ReadTextField(h.type, child)) text.fields.push_back(*f);
                break;
        }
    }
    if (shape.outlineRef >= 0) {
        // The placeholder's text lives in the slide list.
        if (static_cast<std::size_t>(shape.outlineRef) < slide.outline.size()) {
            const ShapeText& outline = slide.outline[static_cast<std::size_t>(shape.outlineRef)];
            const int type = text.textType;
            std::vector<TextLink> links = std::move(text.links);
            const TextRuler ruler = text.ruler;
            text = outline;
            if (text.textType < 0) text.textType = type;
            text.links = std::move(links);
            text.ruler = ruler;
        } else {
            warn(L"A placeholder refers to outline text that is missing.");
            shape.hasText = false;
        }
        return;
    }
    if (hasStyle) {
        text.style = ReadStyleTextProp(style, text.text.size());
        text.hasStyle = true;
    }
}

void PowerPointReader::placeShapes(SlideRecord& slide) {
    std::map<const escher::MsofbtSpContainer*, intermediate::common::PPRect> placed;
    // Groups are placed before their children (drawing order), so a child's
    // group is always found here.
    for (Shape& shape : slide.shapes) {
        const escher::MsofbtSpContainer& sp = *shape.sp;
        intermediate::common::PPRect rect;
        if (const escher::MsofbtClientAnchor* a = sp.GetClientAnchor()) {
            // Small anchors hold signed 16-bit edges.
            auto edge = [](std::uint32_t v) -> long long { return v <= 0xFFFF ? static_cast<std::int16_t>(v) : static_cast<std::int32_t>(v); };
            rect.left = std::max<long long>(0, edge(a->left));
            rect.top = std::max<long long>(0, edge(a->top));
            rect.right = edge(a->right);
            rect.bottom = edge(a->bottom);
        } else if (const escher::MsofbtClientAnchor* c = sp.GetChildAnchor()) {
            const escher::MsofbtSpContainer* group = sp.groupShape;
            const auto g = group ? placed.find(group) : placed.end();
            std::unique_ptr<escher::GroupRect> coords = group ? group->MakeFSPGRCopy() : nullptr;
            if (g != placed.end() && coords) {
                const double gw = static_cast<double>(coords->right) - coords->left;
                const double gh = static_cast<double>(coords->bottom) - coords->top;
                const double sx = gw != 0 ? g->second.width() / gw : 1.0;
                const double sy = gh != 0 ? g->second.height() / gh : 1.0;
                auto map = [](long long base, double v, double origin, double scale) {
                    return base + static_cast<long long>((v - origin) * scale);
                };
                rect.left = map(g->second.left, static_cast<std::int32_t>(c->left), coords->left, sx);
                rect.right = map(g->second.left, static_cast<std::int32_t>(c->right), coords->left, sx);
                rect.top = map(g->second.top, static_cast<std::int32_t>(c->top), coords->top, sy);
                rect.bottom = map(g->second.top, static_cast<std::int32_t>(c->bottom), coords->top, sy);
            }
        }
        shape.rect = rect;
        placed[&sp] = rect;
        // A cell of a table: the nearest table group above it. Only group
        // children (placed by a child anchor) can be cells.
        int hops = sp.groupChild ? 0 : kMaxDepth;
        for (const escher::MsofbtSpContainer* g = sp.groupShape; g != nullptr && g != &sp && hops < kMaxDepth;
             g = g->groupShape, ++hops) {
            escher::_FOPTE p;
            if (g->GetProperty(927, p)) {
                shape.table = g;
                break;
            }
        }
    }
}

}  // namespace PowerPoint
}  // namespace reader
