#include "Reader/Excel/97_2003/Workbook.h"
#include "Reader/Excel/common/Palette.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "Common/ByteReader.h"
#include "Common/ExceptionContainer.h"
#include "Common/Logger.h"
#include "Common/PropertySet.h"
#include "Common/WideString.h"

namespace reader {
namespace excel97_2003 {

namespace {

void skipRecord(std::stringstream& s, const RecordHeader& h) {
    s.clear();
    s.seekg(h.end());
}

}  // namespace

// ---------------------------------------------------------------- RefCell

bool RefCell::is_that_type(const char* type) const {
    return type != nullptr && (std::strcmp(type, "reader__excel97_2003__RefCell") == 0 || DataCell::is_that_type(type));
}

bool RefCell::IsStoredValue() const {
    return !(storedValue().empty() && m_sheet != nullptr && m_sheet->GetWBook() != nullptr);
}

std::wstring RefCell::GetValue() const {
    if (IsStoredValue()) return storedValue();
    std::wstring text;
    m_sheet->GetWBook()->GetStringFromTable(m_index, text);
    return text;
}

// ---------------------------------------------------------------- Workbook

Workbook::Workbook(CCompoundStorage* storage) {
    if (storage == nullptr) {
        common::raise(eEx_StringstreamFailure, "Storage is NULL.");
        return;
    }
    std::unique_ptr<CCompoundStream> stream(storage->OpenStream(L"Workbook"));
    if (!stream) stream.reset(storage->OpenStream(L"Book"));
    if (!stream) {
        // A 2007 workbook under a password is a compound file holding the
        // encrypted package: refuse it as encrypted, not as damaged.
        std::unique_ptr<CCompoundStream> encrypted(storage->OpenStream(L"EncryptedPackage"));
        if (encrypted) common::raise(eEx_ReaderEncrypted, "Encrypted Spreadsheet");
        else common::raise(eEx_StringstreamFailure, "Workbook stream is absent.");
        return;
    }
    m_documentProperties = ::common::ReadOleDocumentProperties(*storage);
    m_properties = m_documentProperties.namedValues();
    for (const reader::excel_common::BuiltInFormat& f : reader::excel_common::BuiltInFormats())
        m_formats.emplace_back(new BiffFormat(static_cast<std::uint16_t>(f.id), f.code,
                                              reader::excel_common::MakeBuiltInResolver(f.id, f.code)));
    defaultPalette();

    // The whole stream in memory once: the string stream reads the buffer
    // in place where the library allows it, and copies it otherwise.
    std::string bytes(stream->size(), '\0');
    unsigned long got = 0;
    if (!bytes.empty()) stream->Read(reinterpret_cast<unsigned char*>(&bytes[0]), static_cast<unsigned long>(bytes.size()), &got);
    bytes.resize(got);
    std::stringstream s;
    if (!bytes.empty()) s.rdbuf()->pubsetbuf(&bytes[0], static_cast<std::streamsize>(bytes.size()));
    if (s.rdbuf()->in_avail() != static_cast<std::streamsize>(bytes.size())) {
        s.str(bytes);
        std::string().swap(bytes);
    }
    try {
        parse(s);
    } catch (const ShortRead&) {
        common::raise(eEx_IOS, "Small string");
    } catch (const std::bad_alloc&) {
        common::raise(eEx_BadAlloc, "Out of memory while reading the workbook.");
    }
    if (common::errorPending()) {
        const eExceptionType kind = common::pendingError().type();
        if (kind == eEx_BadAlloc || kind == eEx_IOS || kind == eEx_BadException) {
            const char* text = common::pendingError().message();
            const std::string message = text != nullptr ? text : "";
            common::raise(eEx_ExcelReaderException, message.c_str());
        } else if (kind != eEx_ExcelReaderException && kind != eEx_ReaderEncrypted) {
            // Encryption keeps its own kind: the host is told the file is encrypted.
            common::raise(eEx_ExcelReaderException, "Corrupted input data.");
        }
        return;
    }
    try {
        for (std::unique_ptr<ExcelSheet>& sheet : m_sheets) sheet->__Commit(s);
        for (std::unique_ptr<ExcelSheet>& sheet : m_sheets) sheet->resolveChartsCellReferences(this);
    } catch (const ShortRead&) {
        common::raise(eEx_ExcelReaderException, "Small string");
        return;
    } catch (const std::bad_alloc&) {
        common::raise(eEx_ExcelReaderException, "Out of memory while reading the workbook.");
        return;
    }
    m_valid = !common::errorPending();
}

Workbook::~Workbook() {}

unsigned Workbook::TextCodePage() const {
    switch (m_codePage) {
        case 0x8000: return 10000;  // Apple Roman
        case 0x8001: return 1252;
        case 1200: return 1252;     // no 8-bit text is UTF-16
        default: return m_codePage;
    }
}

const ::common::CodePageDecoder& Workbook::ansi() const {
    // A CODEPAGE record after the first text replaces the decoder.
    if (!m_ansi || m_ansi->requested() != TextCodePage()) m_ansi.reset(new ::common::CodePageDecoder(TextCodePage()));
    return *m_ansi;
}

std::wstring Workbook::ReadText(BiffReader& r, unsigned count, bool hasFlags) const {
    if (hasFlags) return r.chars(count, true);
    if (r.left() < count) throw ShortRead();
    std::string bytes(count, '\0');
    if (count > 0) r.bytes(&bytes[0], count);
    if (m_version >= 0x0600) return ::common::widenBytes(bytes);
    return ansi().decode(bytes);
}

std::wstring Workbook::DecodeBytes(const std::wstring& bytesAsChars) const {
    if (m_version >= 0x0600) return bytesAsChars;
    return ansi().decode(::common::narrowBytes(bytesAsChars));
}

void Workbook::defaultPalette() {
    const unsigned basic[8] = {0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF};
    for (unsigned i = 0; i < 8; ++i) m_palette[i] = basic[i];
    for (unsigned i = 0; i < 56; ++i) m_palette[8 + i] = reader::excel_common::kStandardPalette[i];
    m_palette[64] = 0xFFFFFF;
    m_palette[65] = 0x000000;
    m_palette[67] = 0x000000;
    m_palette[77] = 0x000000;
    m_palette[79] = 0x000000;
    m_palette[80] = 0xFFFFFF;
    m_palette[81] = 0x000000;
    m_palette[32767] = 0x000000;
}

unsigned Workbook::GetColorPaletteByIndex(unsigned index) const {
    const std::map<unsigned, unsigned>::const_iterator it = m_palette.find(index);
    return it != m_palette.end() ? it->second : 0xFFFFFFFFu;
}

int Workbook::FindColorIndexInPalette(unsigned rgb) const {
    for (const auto& e : m_palette)
        if (e.second == rgb) return static_cast<int>(e.first);
    return -1;
}

const BiffFormat* Workbook::GetFormatByIndex(unsigned id) const {
    // Looked up for every number cell: by index, not by a walk of the list.
    for (; m_formatsById < m_formats.size(); ++m_formatsById)
        m_formatById.emplace(m_formats[m_formatsById]->GetId(), m_formats[m_formatsById].get());
    const std::map<unsigned, const BiffFormat*>::const_iterator f = m_formatById.find(id);
    return f != m_formatById.end() ? f->second : nullptr;
}

bool Workbook::GetStringFromTable(unsigned index, std::wstring& out) const {
    // A second table (damaged files have them) continues the numbering.
    for (const std::unique_ptr<BiffSST>& table : m_sst) {
        if (index < table->size()) return table->GetString(index, out);
        index -= static_cast<unsigned>(table->size());
    }
    return false;
}

const reader::escher::BlipImage* Workbook::GetBlipImage(unsigned index1) const {
    const reader::escher::MsofbtDggContainer* g = m_drawingGroup.getDrawingGroup();
    if (g == nullptr || index1 == 0) return nullptr;
    return g->GetByStoreIndex(index1);
}

std::wstring Workbook::RenderNumber(unsigned xf, double value) const {
    if (std::isnan(value)) value = 0;
    const BiffFormatEx* x = GetXFormatByIndex(xf);
    if (x == nullptr) return std::wstring();
    const BiffFormat* f = GetFormatByIndex(x->formatId);
    if (f == nullptr) return std::wstring();
    return f->ValueToString(value);
}

unsigned Workbook::NumberColor(unsigned xf, double value) const {
    const BiffFormatEx* x = GetXFormatByIndex(xf);
    const BiffFormat* f = x != nullptr ? GetFormatByIndex(x->formatId) : nullptr;
    return f != nullptr ? f->ColorFor(value) : reader::excel_common::kNoColor;
}

bool Workbook::isLocalSheetReference(unsigned ixti) const {
    if (ixti >= m_xti.size()) return false;
    const unsigned book = m_xti[ixti][0], sheet = m_xti[ixti][1];
    if (book >= m_supbooks.size() || m_supbooks[book] != 0x0401) return false;
    return sheet < m_boundSheets.size() && m_boundSheets[sheet] != nullptr;
}

std::wstring Workbook::getExternalSheetCellValue(unsigned ixti, unsigned row, unsigned column) const {
    if (!isLocalSheetReference(ixti)) return std::wstring();
    return m_boundSheets[m_xti[ixti][1]]->getCellValue(row, column);
}

void Workbook::parse(std::stringstream& s) {
    RecordHeader h;
    if (!ReadHeader(s, h)) throw ShortRead();
    if (h.id != BOF) {
        common::raise(eEx_ReaderExceptionCorrupt, nullptr);
        return;
    }
    BiffReader r(s, h.end());
    m_version = r.u16();
    skipRecord(s, h);
    // The record loop of the globals substream.
    __Parse(s, this);
    if (common::errorPending()) return;
    s.clear();
    readSheets(s, static_cast<std::streamoff>(s.tellg()));
}

IBiffEngine* Workbook::__Handle(const BIFFRECORDTYPE& id, std::stringstream& s) {
    RecordHeader h;
    ReadHeader(s, h);
    if (id == BIFFEOF) {
        skipRecord(s, h);
        return this;
    }
    return handle(h, s);
}

void Workbook::__OnStreamEnd(bool truncated) {
    // No EOF: what was read is kept; a record past the end is a short read.
    if (truncated) throw ShortRead();
}

void Workbook::readSheets(std::stringstream& s, std::streamoff next) {
    for (const PendingSheet& p : m_pending) {
        // Each substream is read once: sheets sharing a position would only
        // multiply the work a hostile file costs.
        const bool seen = std::find(m_sheetPositions.begin(), m_sheetPositions.end(), p.position) != m_sheetPositions.end();
        if (p.visibility > 2 || seen) {
            m_boundSheets.push_back(nullptr);
            continue;
        }
        // A listed position that holds no BOF: the substreams follow each
        // other, so the next one is where the previous ended.
        std::streamoff at = p.position;
        RecordHeader bof;
        s.clear();
        s.seekg(at);
        if (!PeekHeader(s, bof) || bof.id != BOF) {
            at = next;
            s.clear();
            s.seekg(at);
            if (!PeekHeader(s, bof) || bof.id != BOF) {
                m_boundSheets.push_back(nullptr);
                continue;
            }
        }
        std::unique_ptr<ExcelSheet> sheet(new ExcelSheet(this, p.name, static_cast<unsigned>(m_sheets.size()), m_version));
        m_sheetPositions.push_back(static_cast<std::uint32_t>(at));
        sheet->setListedType(p.type);
        sheet->Read(s);
        if (common::errorPending()) return;
        next = static_cast<std::streamoff>(s.tellg());
        m_boundSheets.push_back(sheet.get());
        m_sheets.push_back(std::move(sheet));
    }
}

IBiffEngine* Workbook::handle(const RecordHeader& h, std::stringstream& s) {
    BiffReader r(s, h.end());
    const bool biff8 = m_version >= 0x0600;
    switch (h.id) {
        case FILEPASS:
            common::raise(eEx_ReaderEncrypted, "Encrypted Spreadsheet");
            return this;
        case DATEMODE:
            m_date1904 = r.u16() != 0;
            // The built-in formats were made before the date mode was known.
            for (const std::unique_ptr<BiffFormat>& f : m_formats) f->resolver()->SetDate1904(m_date1904);
            break;
        case CODEPAGE:
            m_codePage = r.u16();
            break;
        case FONT:
        case FONT_OLD: {
            // Font index 4 does not occur: the list is padded so positions match.
            if (m_fonts.size() == 4) m_fonts.push_back(m_fonts[3]);
            BiffFont f;
            f.height = r.u16();
            f.attributes = r.u16();
            f.colorIndex = r.u16();
            f.weight = r.u16();
            if (f.weight < 100 || f.weight > 1000) f.weight = 400;  // damaged: normal weight
            f.script = r.u16();
            f.underline = r.u8();
            f.family = r.u8();
            f.charset = r.u8();
            r.u8();
            const unsigned count = r.u8();
            f.name = ReadText(r, count, biff8);
            m_fonts.push_back(f);
            break;
        }
        case FORMAT:
        case FORMAT_OLD: {
            const std::uint16_t id = r.u16();
            std::wstring code;
            if (biff8) {
                const unsigned count = r.u16();
                code = r.chars(count, true);
            } else {
                code = ReadText(r, r.u8(), false);
            }
            std::unique_ptr<reader::excel_common::DynamicResolver> resolver(new reader::excel_common::DynamicResolver(code));
            resolver->SetDate1904(m_date1904);
            m_formats.emplace_back(new BiffFormat(id, code, std::move(resolver)));
            break;
        }
        case XF:
        case XF3:
        case XF4: {
            BiffFormatEx x;
            x.fontIndex = r.u16();
            x.formatId = r.u16();
            const std::uint16_t type = r.u16();
            x.hidden = (type & 0x02) != 0;
            if (biff8) {
                const std::uint8_t align = r.u8();
                x.hAlign = align & 0x07;
                x.wrap = (align & 0x08) != 0;
                x.vAlign = (align >> 4) & 0x07;
                x.rotation = r.u8();
                x.merge = (r.u8() & 0x20) != 0;
                r.u8();
                const std::uint16_t styles = r.u16();
                for (int i = 0; i < 4; ++i) x.borderStyle[i] = (styles >> (4 * i)) & 0x0F;
                const std::uint16_t lr = r.u16();
                const std::uint32_t tb = r.u32();
                const std::uint16_t fill = r.u16();
                unsigned colors[4] = {lr & 0x7Fu, (lr >> 7) & 0x7Fu, tb & 0x7Fu, (tb >> 7) & 0x7Fu};
                for (int i = 0; i < 4; ++i) x.borderColor[i] = colors[i] == 64 ? 0 : colors[i];
                x.patternColor = fill & 0x7F;
                x.patternBackColor = (fill >> 7) & 0x7F;
            } else {
                const std::uint16_t align = r.u16();
                x.hAlign = align & 0x07;
                x.wrap = (align & 0x08) != 0;
                x.vAlign = (align >> 4) & 0x07;
                const std::uint16_t fill = r.u16();
                x.patternColor = fill & 0x7F;
                x.patternBackColor = (fill >> 7) & 0x7F;
                unsigned char b[6];
                r.bytes(b, 6);
                const unsigned w0 = common::Convertor::ReadUInt16(b, sizeof b, 0),
                               w1 = common::Convertor::ReadUInt16(b, sizeof b, 2),
                               w2 = common::Convertor::ReadUInt16(b, sizeof b, 4);
                x.borderStyle[3] = (w0 >> 6) & 0x07;
                x.borderStyle[2] = b[2] & 0x07;
                x.borderStyle[0] = (b[2] >> 3) & 0x07;
                x.borderStyle[1] = (w1 >> 6) & 0x07;
                unsigned colors[4] = {b[4] & 0x7Fu, (w2 >> 7) & 0x7Fu, static_cast<unsigned>(b[3] >> 1), static_cast<unsigned>(b[1] >> 1)};
                for (int i = 0; i < 4; ++i) x.borderColor[i] = colors[i] == 64 ? 0 : colors[i];
            }
            m_xfs.push_back(x);
            break;
        }
        case PALETTE: {
            const unsigned count = r.u16();
            for (unsigned i = 0; i < count && r.left() >= 4; ++i) {
                const unsigned red = r.u8(), green = r.u8(), blue = r.u8();
                r.u8();
                m_palette[8 + i] = (red << 16) | (green << 8) | blue;
            }
            break;
        }
        case SST:
            // The table collects its CONTINUE records.
            s.clear();
            s.seekg(h.start);
            m_sst.emplace_back(new BiffSST(s, this));
            return m_sst.back().get();
        case EXTERNSHEET: {
            if (!biff8) break;
            const unsigned count = r.u16();
            for (unsigned i = 0; i < count && r.left() >= 6; ++i) {
                std::array<std::uint16_t, 3> e = {r.u16(), r.u16(), r.u16()};
                m_xti.push_back(e);
            }
            break;
        }
        case SUPBOOK: {
            // After the sheet count: 0x0401 marks the workbook itself.
            std::uint16_t kind = 0;
            if (r.left() >= 4) {
                r.u16();
                kind = r.u16();
            }
            m_supbooks.push_back(kind);
            break;
        }
        case MSODRAWINGGROUP: {
            // The drawing group and whatever continues it (CONTINUE or a
            // repeated MSODRAWINGGROUP), as one stream.
            s.clear();
            s.seekg(h.start);
            BiffContinueNavigator group(s, MSODRAWINGGROUP);
            std::unique_ptr<std::stringstream> bytes = group.__GetAvailableStream();
            m_drawingGroup.__Dispatch(*bytes);
            return this;
        }
        case BOUNDSHEET: {
            // Sheets are read once the globals are complete: formats, the
            // date mode and the drawing group may follow the sheet list.
            PendingSheet p;
            p.position = r.u32();
            p.visibility = r.u8();
            p.type = r.u8() & 0x03;
            const unsigned count = r.u8();
            p.name = ReadText(r, count, biff8);
            m_pending.push_back(p);
            break;
        }
        default:
            if (IsBof(h.id)) {
                // A stray substream inside the globals: skip it whole.
                skipRecord(s, h);
                BiffMockBofEof skip(s);
                return this;
            }
            break;
    }
    skipRecord(s, h);
    return this;
}

}  // namespace excel97_2003
}  // namespace reader
