#include "Reader/Excel/97_2003/Workbook.h"
#include "Reader/Excel/common/Palette.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <cstring>
#include <new>

#include "Common/ByteReader.h"
#include "Common/ExceptionContainer.h"
#include "Common/Logger.h"
#include "Common/PropertySet.h"
#include "Common/WideString.h"
#include "Reader/Excel/97_2003/BiffDecryption.h"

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
    return !(!hasStoredValue() && m_sheet != nullptr && m_sheet->GetWBook() != nullptr);
}

const common::data::TextRuns* RefCell::GetRuns() const {
    if (IsStoredValue()) return nullptr;
    return m_sheet->GetWBook()->GetRunsFromTable(m_index);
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
    // The whole stream in memory once.
    std::string bytes(stream->size(), '\0');
    unsigned long got = 0;
    if (!bytes.empty()) stream->Read(reinterpret_cast<unsigned char*>(&bytes[0]), static_cast<unsigned long>(bytes.size()), &got);
    bytes.resize(got);
    read(bytes);
}

Workbook::Workbook(std::string stream) { read(stream); }

bool Workbook::IsBareStream(const unsigned char* head, std::size_t size) {
    if (size < 8) return false;
    const unsigned id = head[0] | (head[1] << 8), length = head[2] | (head[3] << 8);
    const unsigned type = head[6] | (head[7] << 8);
    // The BOF of an Excel 2, 3 or 4 worksheet (or chart) file.
    return (id == BOF2 || id == BOF3 || id == BOF4) && length >= 4 && length <= 16 &&
           (type == 0x0010 || type == 0x0020 || type == 0x0040);
}

void Workbook::read(std::string& bytes) {
    openDefaultPassword(bytes);
    for (const reader::excel_common::BuiltInFormat& f : reader::excel_common::BuiltInFormats())
        m_formats.emplace_back(new BiffFormat(static_cast<std::uint16_t>(f.id), f.code,
                                              reader::excel_common::MakeBuiltInResolver(f.id, f.code)));
    defaultPalette();

    // The string stream reads the buffer in place where the library allows
    // it, and copies it otherwise.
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

void Workbook::openDefaultPassword(std::string& bytes) {
    // A FILEPASS among the first records of the globals says the rest of the
    // stream is encrypted.
    const unsigned char* b = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t p = 0;
    for (int record = 0; record < 64 && p + 4 <= bytes.size(); ++record) {
        const unsigned id = b[p] | (b[p + 1] << 8), size = b[p + 2] | (b[p + 3] << 8);
        if (id == FILEPASS) {
            m_decrypted = DecryptWorkbookStream(bytes, p);
            if (m_decrypted) TSRO_LOG_INFO("Workbook opened with the default password");
            return;
        }
        if (id == BIFFEOF || (record > 0 && IsBof(id))) return;
        p += 4 + size;
    }
}

unsigned Workbook::OlderCellFormat(const unsigned char attributes[3]) {
    // An Excel 2 cell carries its number format, font and alignment itself.
    const unsigned key = attributes[1] | ((attributes[2] & 0x07u) << 8);
    const std::map<unsigned, unsigned>::const_iterator known = m_olderCellFormats.find(key);
    if (known != m_olderCellFormats.end()) return known->second;
    BiffFormatEx x;
    x.formatId = attributes[1] & 0x3F;
    x.fontIndex = attributes[1] >> 6;
    x.hAlign = attributes[2] & 0x07;
    m_xfs.push_back(x);
    const unsigned index = static_cast<unsigned>(m_xfs.size() - 1);
    m_olderCellFormats[key] = index;
    return index;
}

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
    // The workbook's own definition of an id replaces the built-in one (the
    // built-in ones come first); of two of its own, the first counts.
    const std::size_t builtIn = std::min(m_formats.size(), reader::excel_common::BuiltInFormats().size());
    for (; m_formatsById < m_formats.size(); ++m_formatsById) {
        const BiffFormat* f = m_formats[m_formatsById].get();
        const auto known = m_formatById.emplace(f->GetId(), f);
        if (known.second || m_formatsById < builtIn) continue;
        bool replacesBuiltIn = false;
        for (std::size_t k = 0; k < builtIn && !replacesBuiltIn; ++k) replacesBuiltIn = m_formats[k].get() == known.first->second;
        if (replacesBuiltIn) known.first->second = f;
    }
    const std::map<unsigned, const BiffFormat*>::const_iterator f = m_formatById.find(id);
    return f != m_formatById.end() ? f->second : nullptr;
}

const common::data::TextRuns* Workbook::GetRunsFromTable(unsigned index) const {
    for (const std::unique_ptr<BiffSST>& table : m_sst) {
        if (index >= table->size()) {
            index -= static_cast<unsigned>(table->size());
            continue;
        }
        return table->GetRuns(index);
    }
    return nullptr;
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

std::wstring Workbook::RenderNumber(unsigned xf, double value, std::size_t* fillAt) const {
    if (fillAt != nullptr) *fillAt = std::wstring::npos;
    if (std::isnan(value)) value = 0;
    const BiffFormatEx* x = GetXFormatByIndex(xf);
    if (x == nullptr) return std::wstring();
    const BiffFormat* f = GetFormatByIndex(x->formatId);
    if (f == nullptr) return std::wstring();
    return fillAt != nullptr ? f->ValueToString(value, *fillAt) : f->ValueToString(value);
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
    if (h.id == BOF2 || h.id == BOF3 || h.id == BOF4) {
        // Excel 2, 3 and 4 files are one worksheet: its formats, fonts and
        // cells share one record stream.
        m_version = h.id == BOF2 ? 0x0200 : h.id == BOF3 ? 0x0300 : 0x0400;
        skipRecord(s, h);
        std::unique_ptr<ExcelSheet> sheet(new ExcelSheet(this, L"Sheet1", 0, m_version));
        __Parse(s, sheet.get());
        m_boundSheets.push_back(sheet.get());
        m_sheets.push_back(std::move(sheet));
        return;
    }
    if (h.id != BOF) {
        common::raise(eEx_ReaderExceptionCorrupt, nullptr);
        return;
    }
    BiffReader r(s, h.end());
    // This BOF begins Excel 5 and later workbooks, whatever its version says.
    m_version = std::max<unsigned>(r.u16(), 0x0500);
    skipRecord(s, h);
    // The record loop of the globals substream.
    __Parse(s, this);
    if (common::errorPending()) return;
    // A cell format naming a font that does not exist shows in the default one.
    unsigned badFonts = 0;
    for (BiffFormatEx& x : m_xfs) {
        if (m_fonts.empty() || x.fontIndex < m_fonts.size()) continue;
        x.fontIndex = 0;
        ++badFonts;
    }
    if (badFonts > 0) TSRO_LOG_WARNING("%u cell formats name a font that does not exist: the default font is used", badFonts);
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
    const std::size_t fonts = m_fonts.size(), xfs = m_xfs.size();
    try {
        return handle(h, s);
    } catch (const ShortRead&) {
        // One record shorter than its fields costs that record only. Fonts
        // and cell formats are found by their place in the list: a damaged
        // one keeps its place with default values.
        TSRO_LOG_WARNING("Record 0x%04X skipped: shorter than its fields", h.id);
        if ((h.id == FONT || h.id == FONT_OLD) && m_fonts.size() <= std::max<std::size_t>(fonts, 4)) m_fonts.push_back(BiffFont());
        if ((h.id == XF || h.id == XF3 || h.id == XF4) && m_xfs.size() == xfs) m_xfs.push_back(BiffFormatEx());
        s.clear();
        s.seekg(std::max(h.end(), static_cast<std::streamoff>(s.tellg())));
        return this;
    }
}

void Workbook::__OnStreamEnd(bool truncated) {
    // No EOF: what was read is kept; a record past the end is a short read.
    if (truncated) throw ShortRead();
}

namespace {

// The starts of the substreams from a position on, in stream order; records
// between substreams are passed over.
std::vector<std::streamoff> walkSubstreams(std::stringstream& s, std::streamoff from) {
    std::vector<std::streamoff> starts;
    s.clear();
    s.seekg(from);
    RecordHeader h;
    while (ReadHeader(s, h)) {
        if (IsBof(h.id)) {
            starts.push_back(h.start);
            s.clear();
            s.seekg(h.end());
            SkipSubstream(s);
        } else {
            s.clear();
            s.seekg(h.end());
        }
        if (!s.good() || static_cast<std::streamoff>(s.tellg()) <= h.start) break;
    }
    s.clear();
    return starts;
}

}  // namespace

namespace {

// The type a BOF at the position gives its substream; -1 without one.
long substreamType(std::stringstream& s, std::streamoff at) {
    s.clear();
    s.seekg(at);
    RecordHeader bof;
    if (!PeekHeader(s, bof) || bof.id != BOF || bof.size < 4) return -1;
    ReadHeader(s, bof);
    BiffReader r(s, bof.end());
    r.u16();
    return r.u16();
}

}  // namespace

bool Workbook::holdsSheetBof(std::stringstream& s, std::streamoff at, std::streamoff globalsEnd) const {
    if (at < globalsEnd) return false;
    const long type = substreamType(s, at);
    return type >= 0 && type != 0x0005;  // not a second globals substream
}

void Workbook::readSheets(std::stringstream& s, std::streamoff next) {
    // Where a listed position holds no sheet's BOF, the sheets are found as
    // the application finds them: by walking the substreams in order.
    std::vector<std::streamoff> substreams;
    for (std::streamoff at : walkSubstreams(s, next))
        if (holdsSheetBof(s, at, next)) substreams.push_back(at);
    // A graph saved as a workbook lists no sheets: its chart is the one.
    if (m_pending.empty()) {
        for (std::streamoff at : substreams)
            if (substreamType(s, at) == kGraphSubstream) {
                PendingSheet graph;
                graph.position = static_cast<std::uint32_t>(at);
                graph.name = L"Chart1";
                m_pending.push_back(graph);
                break;
            }
    }
    std::size_t walked = 0;
    std::set<std::streamoff> read;
    for (const PendingSheet& p : m_pending) {
        if (p.visibility > 2) {
            m_boundSheets.push_back(nullptr);
            continue;
        }
        // Each substream is read once: sheets sharing a position would only
        // multiply the work a hostile file costs.
        auto used = [&read](std::streamoff at) { return read.count(at) != 0; };
        std::streamoff at = -1;
        if (!used(p.position) && holdsSheetBof(s, p.position, next)) {
            at = p.position;
        } else {
            while (walked < substreams.size() && used(substreams[walked])) ++walked;
            if (walked < substreams.size()) {
                at = substreams[walked];
                TSRO_LOG_WARNING("Sheet %u is not where the sheet list says: the next substream is read",
                                 static_cast<unsigned>(m_boundSheets.size() + 1));
            }
        }
        const std::vector<std::streamoff>::const_iterator inWalk = std::lower_bound(substreams.begin(), substreams.end(), at);
        if (inWalk != substreams.end() && *inWalk == at)
            walked = std::max(walked, static_cast<std::size_t>(inWalk - substreams.begin()) + 1);
        if (at < 0) {
            m_boundSheets.push_back(nullptr);
            continue;
        }
        s.clear();
        s.seekg(at);
        std::unique_ptr<ExcelSheet> sheet(new ExcelSheet(this, p.name, static_cast<unsigned>(m_sheets.size()), m_version));
        m_sheetPositions.push_back(static_cast<std::uint32_t>(at));
        read.insert(at);
        sheet->setListedType(p.type);
        sheet->setHidden(p.visibility != 0);
        try {
            sheet->Read(s);
        } catch (const ShortRead&) {
            if (!common::errorPending()) common::raise(eEx_ExcelReaderException, "Small string");
        }
        if (common::errorPending()) {
            if (common::pendingError().type() == eEx_BadAlloc) return;
            // A damaged sheet keeps what was read before the damage; the
            // others are read all the same.
            const char* text = common::pendingError().message();
            TSRO_LOG_WARNING("Sheet %u is damaged (%s): it keeps what was read before",
                             static_cast<unsigned>(m_sheets.size() + 1), text != nullptr ? text : "");
            common::clearError();
        }
        m_boundSheets.push_back(sheet.get());
        m_sheets.push_back(std::move(sheet));
    }
}

IBiffEngine* Workbook::handle(const RecordHeader& h, std::stringstream& s) {
    BiffReader r(s, h.end());
    const bool biff8 = m_version >= 0x0600;
    switch (h.id) {
        case FILEPASS:
            // Opened before parsing when the default password fits.
            if (!m_decrypted) {
                common::raise(eEx_ReaderEncrypted, "Encrypted Spreadsheet");
                return this;
            }
            break;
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
            if (m_version < 0x0500) {
                // Excel 2-4: height, attributes (bit 0 bold), the colour
                // from Excel 3 on, the name.
                f.height = r.u16();
                f.attributes = r.u16();
                if (f.attributes & 0x01) f.weight = 700;
                f.attributes &= static_cast<std::uint16_t>(~0x01u);
                if (h.id == FONT_OLD) f.colorIndex = r.u16();
                f.name = ReadText(r, r.u8(), false);
                m_fonts.push_back(f);
                break;
            }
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
            if (m_version < 0x0500) {
                // Excel 2-4 number formats by their place in the list; they
                // replace the built-in ones of the same number.
                if (h.id == FORMAT) r.u16();
                const std::wstring code = ReadText(r, r.u8(), false);
                std::unique_ptr<reader::excel_common::DynamicResolver> resolver(new reader::excel_common::DynamicResolver(code));
                resolver->SetDate1904(m_date1904);
                // After the built-in ones: the last format of a number wins.
                m_formats.emplace_back(new BiffFormat(static_cast<std::uint16_t>(m_olderFormats), code, std::move(resolver)));
                ++m_olderFormats;
                break;
            }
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
        case XF2:
        case XF:
        case XF3:
        case XF4: {
            BiffFormatEx x;
            if (m_version < 0x0500) {
                // Excel 2-4: font and number format by their places.
                x.fontIndex = r.u8();
                const unsigned second = r.u8();
                x.formatId = h.id == XF2 ? (r.u8() & 0x3F) : second;
                m_xfs.push_back(x);
                break;
            }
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
