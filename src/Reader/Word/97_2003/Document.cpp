/*
 * Reads a Word binary file into memory: the main, table and data streams, the piece table and its
 * text, the run tables, the formatting, the bookmark names and the drawings with their shapes
 * indexed. One constructor opens a compound storage and goes through parse(), which sends files
 * whose nFib lies in 101..192 to readWord95(). The other takes a bare main stream and calls
 * readWord95() directly. Failures go through common::raise, and both constructors turn ShortRead
 * and bad_alloc into raised errors before setting m_ok from whether any error is pending. MainText
 * reduces the loaded text to plain lines.
 */
#include "Reader/Word/97_2003/Document.h"

#include <algorithm>
#include <new>
#include <sstream>

#include "Common/CodePage.h"
#include "Common/CompoundStorage.h"
#include "Common/ConversionContext.h"
#include "Common/ExceptionContainer.h"
#include "Common/Logger.h"
#include "Reader/common/Mso/Escher.h"

namespace reader {
namespace word97_2003 {

namespace {

// One stringstream over a span of bytes, for the drawing-record reader.
std::stringstream StreamOf(const unsigned char* data, std::size_t size) {
    std::stringstream s;
    // The span is copied into the stream's buffer, so the drawing reader starts at its first byte
    // and sees nothing past it.
    s.str(std::string(reinterpret_cast<const char*>(data), size));
    return s;
}

}  // namespace

// m_ok starts false and is set only on the last line, so every early return leaves the document
// marked as failed.
Document::Document(CCompoundStorage* storage) : m_storage(storage) {
    if (!storage) {
        common::raise(eEx_WordReaderException, "Could not process word document, storage is empty.");
        return;
    }
    // When the main stream cannot be read, an EncryptedPackage stream is what tells an encrypted
    // package apart from a damaged file.
    if (!readStream(L"WordDocument", m_word, true)) {
        std::unique_ptr<CCompoundStream> encrypted(storage->OpenStream(L"EncryptedPackage"));
        if (encrypted)
            common::raise(eEx_ReaderEncrypted, "Encrypted Word document");
        else
            common::raise(eEx_WordReaderException, "Word document is corrupt, WordDocument stream is missing.");
        return;
    }
    // A ShortRead escaping parse() ends reading; an error raised earlier inside parse() is kept
    // rather than replaced by the generic message.
    try {
        parse();
    } catch (const common::ShortRead&) {
        if (!common::errorPending()) common::raise(eEx_WordReaderException, "Word document is damaged: a table runs past its stream.");
    } catch (const std::bad_alloc&) {
        common::raise(eEx_BadAlloc, "Out of memory while reading the Word document.");
    }
    // Also catches errors raised inside parse() that then returned normally, not only the caught
    // exceptions.
    m_ok = !common::errorPending();
}

// The ident is the little-endian word at offset 0: bytes DB A5 give 0xA5DB. A file shorter than
// two bytes gets 0 and is rejected.
Document::Document(std::vector<unsigned char> bareStream) : m_word(std::move(bareStream)) {
    const std::uint16_t ident = m_word.size() >= 2 ? static_cast<std::uint16_t>(m_word[0] | (m_word[1] << 8)) : 0;
    if (ident != 0xA5DB && ident != 0xA59B) {
        common::raise(eEx_WordReaderException, "Word document could not be opened");
        return;
    }
    try {
        readWord95();
    } catch (const common::ShortRead&) {
        if (!common::errorPending()) common::raise(eEx_WordReaderException, "Word document is damaged: its header is cut short.");
    } catch (const std::bad_alloc&) {
        common::raise(eEx_BadAlloc, "Out of memory while reading the Word document.");
    }
    m_ok = !common::errorPending();
}

Document::~Document() = default;

// True when the stream was read or is optional, so false always means a required stream could not
// be read.
bool Document::readStream(const wchar_t* name, std::vector<unsigned char>& out, bool required) {
    return ReadWholeStream(*m_storage, name, out) || !required;
}

void Document::parse() {
    common::ByteReader fibBytes(m_word);
    // nFib comes straight from bytes 2 and 3, so the older layouts never reach m_fib.read; a
    // stream under four bytes gives 0 and falls through to it.
    const std::uint16_t nFib = m_word.size() >= 4 ? static_cast<std::uint16_t>(m_word[2] | (m_word[3] << 8)) : 0;
    // Word 6 and 95 (and Word 1 and 2, whose bare files come through the other constructor).
    if (nFib >= 101 && nFib <= 192) {
        readWord95();
        return;
    }
    m_fib.read(fibBytes);
    // nFib 193 passes; a zero nFib defers to nFibNew, and anything at or below 192 is refused.
    const bool word97 = m_fib.nFib > 192 || (m_fib.nFib == 0 && m_fib.nFibNew > 192);
    if (!word97) {
        common::raise(eEx_Unnamed14, "Word documents older than Word 6 are not supported.");
        return;
    }
    if (m_fib.encrypted()) {
        common::raise(eEx_ReaderEncrypted, m_fib.obfuscated() ? "Obfuscated Word document" : "Encrypted Word document");
        return;
    }
    // Only the stream the FIB names is tried here; the other is tried below only when the piece
    // table does not fit.
    if (!readStream(m_fib.whichTableStream() ? L"1Table" : L"0Table", m_table, true)) {
        common::raise(eEx_WordReaderException, "Word document is corrupt, its table stream is missing.");
        return;
    }
    readStream(L"Data", m_data, false);

    m_codePage = common::CodePageOfLanguage(m_fib.lid);
    const std::uint32_t fcClx = m_fib.fc[eClx], lcbClx = m_fib.lcb[eClx];
    // The test subtracts rather than adding fc and lcb, so it cannot overflow: with a 1000-byte
    // table, fc 900 and lcb 200 fail since 200 > 100. The other stream replaces m_table only if it
    // holds the whole range.
    if (lcbClx != 0 && (fcClx >= m_table.size() || lcbClx > m_table.size() - fcClx)) {
        // Some writers name the wrong table stream; the other one may hold the tables.
        std::vector<unsigned char> other;
        if (readStream(m_fib.whichTableStream() ? L"0Table" : L"1Table", other, true) && fcClx < other.size() &&
            lcbClx <= other.size() - fcClx)
            m_table.swap(other);
    }
    // Tested again after a possible swap; a ShortRead inside the piece table also clears it and
    // sends reading to the single-block fallback.
    bool pieces = lcbClx != 0 && fcClx < m_table.size() && lcbClx <= m_table.size() - fcClx;
    if (pieces) {
        try {
            m_pieces.read(common::ByteReader(m_table.data() + fcClx, lcbClx));
        } catch (const common::ShortRead&) {
            pieces = false;
        }
    }
    // simpleText() fills m_pieces itself on success, so loadText works on either kind of table.
    if (!pieces && !simpleText()) {
        common::raise(eEx_StringstreamFailure, "Piece table positon is invalid");
        return;
    }
    // Every character takes at least a byte of the main stream: more text
    // than that is pieces repeating themselves.
    m_pieces.loadText(m_word, m_codePage, m_word.size());

    // With a 100-byte table stream, fc 90 and lcb 50 give a 10-byte reader; an fc at or past the
    // end gives an empty one.
    auto tableSpan = [this](FibPair pair) {
        const std::uint32_t fc = m_fib.fc[pair], lcb = m_fib.lcb[pair];
        if (fc >= m_table.size()) return common::ByteReader();
        return common::ByteReader(m_table.data() + fc, std::min<std::size_t>(lcb, m_table.size() - fc));
    };
    // Both run tables take their pages from the main stream and their index from the table stream;
    // only the last flag differs.
    m_chpx.read(m_word, tableSpan(ePlcfBteChpx), false);
    m_papx.read(m_word, tableSpan(ePlcfBtePapx), true);
    m_formatting = std::make_unique<Formatting>(m_table, m_fib.fc[eStshf], m_fib.lcb[eStshf], m_fib.fc[eSttbfFfn],
                                                m_fib.lcb[eSttbfFfn], m_fib.fc[ePlfLst], m_fib.lcb[ePlfLst],
                                                m_fib.fc[ePlfLfo], m_fib.lcb[ePlfLfo]);
    m_bookmarkNames = ReadStringTable(m_table, m_fib.fc[eSttbfBkmk], m_fib.lcb[eSttbfBkmk]);

    // The drawings: the group (with the picture store) and one drawing per
    // story, each led by a byte naming its story.
    common::ByteReader art = tableSpan(eDggInfo);
    // Eight bytes is one record header: four bytes stepped over, then the 32-bit body length.
    if (art.size() >= 8) {
        common::NestedConversion part("drawings");
        m_drawings = std::make_unique<escher::MsoDispatcher>();
        bool first = true;
        while (art.remaining() >= 8) {
            if (!first) art.skip(1);
            if (art.remaining() < 8) break;
            const std::size_t start = art.position();
            art.skip(4);
            const std::uint32_t length = art.u32();
            // A length longer than the span is cut to what remains: length 500 with 200 bytes left
            // gives a 208-byte stream.
            const std::size_t size = std::min<std::size_t>(length, art.remaining());
            std::stringstream records = StreamOf(art.data() + start, 8 + size);
            m_drawings->__Dispatch(records);
            art.skip(size);
            first = false;
        }
        // std::map::emplace keeps the first shape seen for an id, so a repeated id resolves to the
        // earlier shape.
        for (auto d = m_drawings->Begin(); d != m_drawings->End(); ++d)
            for (auto shape = (*d)->Begin(); shape != (*d)->End(); ++shape) {
                m_shapes.emplace((*shape)->shapeId, shape->get());
                const escher::MsofbtSpContainer* group = (*shape)->groupShape;
                // A group shape naming itself as its own group is not listed among its children.
                if (group != nullptr && group != shape->get()) m_children[group].push_back(shape->get());
            }
        if (escher::MsofbtDggContainer* group = m_drawings->getDrawingGroup()) {
            // Bodies left for later are read from the main stream, not from the table stream the
            // records came from.
            std::stringstream delay = StreamOf(m_word.data(), m_word.size());
            group->LoadDelayedBodies(delay);
        }
    }
}

// Reads fixed offsets only: the language at 6, the flags at 10, fcMin at 0x18 and eight 32-bit
// character counts from 0x34.
void Document::readWord95() {
    // Word 6 and 95: the text only, 8-bit in the document's code page, one
    // paragraph per mark; their property formats are not read.
    common::ByteReader r(m_word);
    r.skip(6);
    m_fib.lid = r.u16();
    r.skip(2);
    m_fib.flags = r.u16();
    if (m_fib.encrypted()) {
        common::raise(eEx_ReaderEncrypted, "Encrypted Word document");
        return;
    }
    r.seek(0x18);
    const std::uint32_t fcMin = r.u32();
    r.seek(0x34);
    // The null slot keeps the fourth count out of m_fib, but its value still adds to characters;
    // negative counts add 0 and the sum is 64-bit.
    std::int32_t* counts[] = {&m_fib.ccpText, &m_fib.ccpFtn, &m_fib.ccpHdd, nullptr, &m_fib.ccpAtn, &m_fib.ccpEdn,
                              &m_fib.ccpTxbx, &m_fib.ccpHdrTxbx};
    std::uint64_t characters = 0;
    for (std::int32_t* count : counts) {
        const std::int32_t value = r.i32();
        if (count) *count = value < 0 ? 0 : value;
        characters += value < 0 ? 0 : static_cast<std::uint32_t>(value);
    }
    m_codePage = common::CodePageOfLanguage(m_fib.lid);
    if (m_codePage == 1252) {
        // Older documents often name a Western language over text of
        // another script; their fonts' character sets tell the truth.
        const unsigned fromFonts = word95FontCodePage();
        if (fromFonts != 0) m_codePage = fromFonts;
    }
    // Word for the Macintosh wrote Western text in its own character set.
    const std::size_t kEnvironment = 0x12;
    // Checked after the font test, so a page found from the fonts is never replaced by 10000.
    if (m_codePage == 1252 && m_word.size() > kEnvironment && m_word[kEnvironment] == 1) m_codePage = 10000;
    if (fcMin >= m_word.size()) {
        common::raise(eEx_WordReaderException, "Word document is damaged: its text lies outside the file.");
        return;
    }
    // Documents saved fast keep their text in pieces; the piece table's
    // place in the header is not certain across versions, so it must prove
    // itself by covering the text.
    bool pieces = false;
    if (m_fib.complex()) {
        // Each candidate offset holds an fc/lcb pair; the first whose table reads and covers the
        // text wins.
        for (std::size_t at : {std::size_t(0x160), std::size_t(0x168)}) {
            if (at + 8 > m_word.size()) continue;
            const std::uint32_t fc = common::ByteReader::le32(m_word.data() + at);
            const std::uint32_t lcb = common::ByteReader::le32(m_word.data() + at + 4);
            // The range test subtracts, so fc + lcb cannot overflow.
            if (lcb < 5 || fc >= m_word.size() || lcb > m_word.size() - fc) continue;
            if (m_word[fc] != 1 && m_word[fc] != 2) continue;
            try {
                PieceTable candidate;
                // Read first with the flag set, then again with it cleared when looksSixteenBit()
                // says so.
                candidate.read(common::ByteReader(m_word.data() + fc, lcb), true);
                if (candidate.looksSixteenBit(m_word)) candidate.read(common::ByteReader(m_word.data() + fc, lcb), false);
                // With 1000 counted characters, a last cpEnd under 500 is refused.
                if (candidate.pieces().empty() || candidate.pieces().back().cpEnd < characters / 2) continue;
                m_pieces = candidate;
                pieces = true;
                break;
            } catch (const common::ShortRead&) {
            }
        }
    }
    // The fallback is one 8-bit block from fcMin, its length clamped to the file size.
    if (!pieces)
        m_pieces.readSimple(fcMin, static_cast<std::uint32_t>(std::min<std::uint64_t>(characters, m_word.size())), true);
    m_pieces.loadText(m_word, m_codePage, m_word.size());
    // m_table is empty here, so every zero pair fails Formatting's range tests and the formatting
    // stays empty.
    m_formatting = std::make_unique<Formatting>(m_table, 0, 0, 0, 0, 0, 0, 0, 0);
}

// The font table is pair 15 of eight-byte pairs, so its candidates lie at 0xD0 and 0xD8. The first
// candidate whose size field matches ends the search, even if no font names a page. std::map
// iterates in ascending order and only a larger count replaces best, so a tie goes to the lower
// page; 0 means none.
unsigned Document::word95FontCodePage() const {
    // The font table's place follows the header's pairs, whose start differs
    // between versions: a table whose size field matches its length is it.
    for (std::size_t base : {std::size_t(0x58), std::size_t(0x60)}) {
        const std::size_t at = base + 15 * 8;
        if (at + 8 > m_word.size()) continue;
        const std::uint32_t fc = common::ByteReader::le32(m_word.data() + at);
        const std::uint32_t lcb = common::ByteReader::le32(m_word.data() + at + 4);
        if (lcb < 4 || fc >= m_word.size() || lcb > m_word.size() - fc) continue;
        common::ByteReader r(m_word.data() + fc, lcb);
        if (r.u16() != lcb) continue;
        std::map<unsigned, unsigned> counts;
        try {
            while (r.remaining() > 0) {
                // Each entry is a size byte then that many bytes; entries under four bytes are
                // skipped whole, and byte 3 of an entry is its character set.
                const std::uint8_t size = r.u8();
                common::ByteReader ffn = r.sub(size);
                if (size < 4) continue;
                ffn.skip(3);
                const unsigned page = common::CodePageOfCharset(ffn.u8());
                if (page != 0 && page != 1252) ++counts[page];
            }
        } catch (const common::ShortRead&) {
            // The fonts before the damage still count.
        }
        unsigned best = 0, seen = 0;
        for (const auto& c : counts)
            if (c.second > seen) {
                best = c.first;
                seen = c.second;
            }
        return best;
    }
    return 0;
}

// Uses the FIB already read by parse(). A file under 32 bytes, an fcMin inside the first 32 bytes
// or past the end, or a zero total fails.
bool Document::simpleText() {
    // Without a usable piece table the text may still lie in one block from
    // fcMin, as in documents that were never saved fast.
    if (m_word.size() < 32) return false;
    const std::uint32_t fcMin = common::ByteReader::le32(m_word.data() + 24);
    const std::uint64_t characters = std::uint64_t(m_fib.ccpText) + m_fib.ccpFtn + m_fib.ccpHdd + m_fib.ccpAtn +
                                     m_fib.ccpEdn + m_fib.ccpTxbx + m_fib.ccpHdrTxbx;
    if (fcMin < 32 || fcMin >= m_word.size() || characters == 0) return false;
    // 16-bit text shows as every other byte zero in its first characters.
    std::size_t zeros = 0, sample = std::min<std::size_t>(64, (m_word.size() - fcMin) / 2);
    for (std::size_t i = 0; i < sample; ++i) zeros += m_word[fcMin + 2 * i + 1] == 0;
    // At most 64 odd bytes are sampled; three quarters zero means wide: 48 zeros of 64 gives 192
    // >= 192.
    const bool wide = sample > 0 && zeros * 4 >= sample * 3;
    // The last argument is true for 8-bit text.
    m_pieces.readSimple(fcMin, static_cast<std::uint32_t>(std::min<std::uint64_t>(characters, m_word.size())), !wide);
    TSRO_LOG_WARNING("The piece table cannot be read; the text is read as one block");
    return true;
}

const escher::MsofbtSpContainer* Document::shape(long id) const {
    auto it = m_shapes.find(id);
    return it == m_shapes.end() ? nullptr : it->second;
}

const std::vector<const escher::MsofbtSpContainer*>& Document::children(const escher::MsofbtSpContainer* group) const {
    // A static empty list lets a group without children still return a reference that outlives the
    // call.
    static const std::vector<const escher::MsofbtSpContainer*> kNone;
    const auto it = m_children.find(group);
    return it != m_children.end() ? it->second : kNone;
}

// Only the main story counts: text is cut at ccpText, a negative count giving nothing.
// maxCharacters is checked before each character, so the result never exceeds it.
std::wstring MainText(const Document& document, std::size_t maxCharacters) {
    const std::wstring& all = document.text();
    const std::size_t end = std::min<std::size_t>(all.size(), static_cast<std::size_t>(std::max(0, document.fib().ccpText)));
    std::wstring out;
    // Fields show their results: what lies between a field's start and its
    // separator is the instruction, hidden with every field inside it.
    std::vector<bool> inInstruction;
    // Counts the true entries of inInstruction, so text is hidden whenever any open field is still
    // in its instruction.
    std::size_t instructions = 0;  // fields of the stack still in their instruction
    for (std::size_t i = 0; i < end && out.size() < maxCharacters; ++i) {
        const wchar_t c = all[i];
        // Trace of 0x13 PAGE 0x14 3 0x15: the start pushes true, PAGE is hidden, the separator
        // turns the entry false, 3 is kept, the end pops; the output is "3".
        if (c == 0x13) {
            inInstruction.push_back(true);
            ++instructions;
        } else if (c == 0x14) {
            if (!inInstruction.empty() && inInstruction.back()) {
                inInstruction.back() = false;
                --instructions;
            }
        } else if (c == 0x15) {
            // An end with no open field is ignored, keeping the stack balanced.
            if (inInstruction.empty()) continue;
            if (inInstruction.back()) --instructions;
            inInstruction.pop_back();
        } else if (instructions > 0) {
            continue;
        } else if (c == L'\r' || c == 0x07 || c == 0x0B || c == 0x0C) {
            // These marks collapse into one newline, and none is written before the first kept
            // character.
            if (!out.empty() && out.back() != L'\n') out.push_back(L'\n');
        } else if (c == L'\t') {
            out.push_back(L' ');
        } else if (c >= 0x20) {
            out.push_back(c);
        }
    }
    while (!out.empty() && out.back() == L'\n') out.pop_back();
    return out;
}

}  // namespace word97_2003
}  // namespace reader
