/*
 * Parses the binary structures of a Word 97-2003 document: the file information block, sprm
 * property lists, formatted disk pages of character or paragraph properties, the piece table that
 * maps character positions to stream offsets, generic PLCs and string tables. Most readers stay
 * inside the sizes they are given and skip or cut short entries that do not fit, while
 * PieceTable::read throws ShortRead when its input runs out. PieceTable::read or readSimple fills
 * the pieces, and loadText then decodes them and trims them to the text it actually loaded.
 * FkpTable::read copies every run's properties into one buffer and sorts the runs, so that find
 * and lowerBound can binary search them.
 */
#include "Reader/Word/97_2003/Structures.h"

#include <algorithm>

#include "Common/CodePage.h"

namespace reader {
namespace word97_2003 {

using common::ByteReader;

// Reads the fixed header, then three blocks, each preceded by its count: 16-bit words, 32-bit
// longs and fc/lcb pairs.
void FIBRecord::read(ByteReader& r) {
    wIdent = r.u16();
    nFib = r.u16();
    r.skip(2);
    lid = r.u16();
    r.skip(2);
    flags = r.u16();
    r.skip(2);
    lKey = r.u32();
    // The fields read so far end at byte 18, and the count of 16-bit words sits at byte 32.
    r.skip(32 - 18);
    const std::uint16_t csw = r.u16();
    ByteReader words = r.sub(std::size_t(csw) * 2);
    // lidFE is word 13, at byte 26 of the word block, so it is read only when the block holds more
    // than 13 words.
    if (csw > 13) {
        words.seek(26);
        lidFE = words.u16();
    }
    const std::uint16_t cslw = r.u16();
    ByteReader longs = r.sub(std::size_t(cslw) * 4);
    // Maps the positions in the long block to counts: null entries are read and dropped, and a
    // negative count is stored as 0.
    std::int32_t* counts[] = {nullptr, nullptr, nullptr, &ccpText, &ccpFtn, &ccpHdd, nullptr, &ccpAtn, &ccpEdn, &ccpTxbx, &ccpHdrTxbx};
    for (std::size_t i = 0; i < std::size(counts) && longs.remaining() >= 4; ++i) {
        const std::int32_t value = longs.i32();
        if (counts[i]) *counts[i] = value < 0 ? 0 : value;
    }
    const std::uint16_t pairs = r.u16();
    // The pair block is clipped to what remains of the record, so only whole pairs that are
    // present get read.
    ByteReader fcLcb = r.sub(std::min<std::size_t>(std::size_t(pairs) * 8, r.remaining()));
    for (std::size_t i = 0; i < eFibPairCount && fcLcb.remaining() >= 8; ++i) {
        fc[i] = fcLcb.u32();
        lcb[i] = fcLcb.u32();
    }
    // The newer block is read only when at least 4 bytes remain, and nFibNew is its first word.
    if (r.remaining() >= 4) {
        const std::uint16_t cswNew = r.u16();
        if (cswNew > 0) nFibNew = r.u16();
    }
}

// The top three bits of the sprm choose the operand size. For example, 0x2416 >> 13 is 1, which
// gives one byte, while 0xD608 >> 13 is 6, which gives -1 for a variable length.
int SprmIterator::FixedOperandSize(std::uint16_t sprm) {
    static const int kSizes[8] = {1, 1, 2, 4, 2, 2, -1, 3};
    return kSizes[sprm >> 13];
}

void SprmIterator::next() {
    // Marked done first, so every early return below ends the iteration, and it is cleared only
    // once a whole operand fits.
    m_done = true;
    // If m_pos is past m_size, the subtraction wraps to a large value, and the second test catches
    // that case.
    if (m_size - m_pos < 2 || m_pos > m_size) return;
    m_sprm = static_cast<std::uint16_t>(m_data[m_pos] | (m_data[m_pos + 1] << 8));
    std::size_t at = m_pos + 2;
    std::size_t size = 0;
    const int fixed = FixedOperandSize(m_sprm);
    if (fixed >= 0) {
        size = static_cast<std::size_t>(fixed);
    } else if (m_sprm == 0xD608 || m_sprm == 0xD606) {
        // The table definition counts its length in 16 bits, plus one.
        if (m_size - at < 2) return;
        const std::size_t cb = m_data[at] | (m_data[at + 1] << 8);
        // Here the operand starts at the count itself. A count of 10 gives 11 bytes from there,
        // and a count of 0 gives just the two count bytes.
        size = cb == 0 ? 2 : cb + 1;
    } else if (m_sprm == 0xC615 && at < m_size && m_data[at] == 255) {
        // A tab change too long for its length byte: deleted then added tabs.
        std::size_t p = at + 1;
        if (p >= m_size) return;
        // Skips the count of deleted tabs and 4 bytes for each one, then the count of added tabs
        // and 3 bytes for each one. With 2 deleted and 1 added, p ends 14 bytes past at, so the
        // operand is 14 bytes including the 255 byte.
        p += 1 + std::size_t(m_data[p]) * 4;
        if (p >= m_size) return;
        p += 1 + std::size_t(m_data[p]) * 3;
        size = p - at;
    } else {
        if (at >= m_size) return;
        // The length byte is not part of the operand.
        size = m_data[at];
        ++at;
    }
    if (size > m_size - at) return;
    m_operand = m_data + at;
    m_operandSize = size;
    m_pos = at + size;
    m_done = false;
}

// The bin table holds count+1 file positions followed by count page numbers, so count is
// (size-4)/8 and the seek skips the positions. Each page number, masked to 22 bits, selects a
// 512-byte page in the word stream.
void FkpTable::read(const std::vector<unsigned char>& wordStream, ByteReader binTable, bool paragraphs) {
    if (binTable.size() < 4) return;
    const std::size_t count = (binTable.size() - 4) / 8;
    binTable.seek((count + 1) * 4);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t pn = binTable.u32() & 0x3FFFFF;
        const std::size_t at = std::size_t(pn) * 512;
        if (at > wordStream.size() || wordStream.size() - at < 512) continue;
        const unsigned char* page = wordStream.data() + at;
        const unsigned crun = page[511];
        const std::size_t entrySize = paragraphs ? 13 : 1;
        // Drops a page whose positions and entries would reach its count byte. For paragraphs, a
        // crun of 20 needs 84+260 bytes, while 30 would need 514.
        if ((crun + 1) * 4 + crun * entrySize > 511) continue;
        for (unsigned k = 0; k < crun; ++k) {
            FkpRun run;
            run.fcStart = ByteReader::le32(page + k * 4);
            run.fcEnd = ByteReader::le32(page + (k + 1) * 4);
            if (run.fcEnd <= run.fcStart) continue;
            const std::size_t offset = std::size_t(page[(crun + 1) * 4 + k * entrySize]) * 2;
            std::size_t start = 0, size = 0;
            // An offset of 0 means the run has no properties, and it is still kept with size 0.
            if (offset != 0 && offset < 511) {
                if (paragraphs) {
                    const unsigned cb = page[offset];
                    // A nonzero count byte gives cb*2-1 bytes after it, and a zero byte means the
                    // next byte gives the length in words.
                    if (cb != 0) {
                        start = offset + 1;
                        size = cb * 2 - 1;
                    } else if (offset + 1 < 511) {
                        start = offset + 2;
                        size = std::size_t(page[offset + 1]) * 2;
                    }
                } else {
                    start = offset + 1;
                    size = page[offset];
                }
                // Properties that would run past the page are dropped rather than cut short.
                if (start > 511 || size > 511 - start) size = 0;
            }
            // Properties are copied out of the page, so each run refers to its bytes by offset
            // into m_bytes.
            run.offset = static_cast<std::uint32_t>(m_bytes.size());
            run.size = static_cast<std::uint32_t>(size);
            m_bytes.insert(m_bytes.end(), page + start, page + start + size);
            m_runs.push_back(run);
        }
    }
    // Sorting across pages lets the lookups binary search, and the stable sort keeps runs with
    // equal starts in the order they were read.
    std::stable_sort(m_runs.begin(), m_runs.end(),
                     [](const FkpRun& a, const FkpRun& b) { return a.fcStart < b.fcStart; });
}

// Returns the index of the first run that ends after fc, or the run count when there is none.
std::size_t FkpTable::lowerBound(std::uint32_t fc) const {
    return static_cast<std::size_t>(
        std::upper_bound(m_runs.begin(), m_runs.end(), fc, [](std::uint32_t v, const FkpRun& r) { return v < r.fcEnd; }) -
        m_runs.begin());
}

// Takes the last run that starts at or before fc and returns it only if fc lies before its end, so
// a gap or a position before the first run gives null.
const FkpRun* FkpTable::find(std::uint32_t fc) const {
    auto it = std::upper_bound(m_runs.begin(), m_runs.end(), fc,
                               [](std::uint32_t v, const FkpRun& r) { return v < r.fcStart; });
    if (it == m_runs.begin()) return nullptr;
    --it;
    return fc < it->fcEnd ? &*it : nullptr;
}

// The clx is a series of entries: kind 1 is a property list that is skipped by its 16-bit size,
// kind 2 is the piece table, and any other kind stops reading. Running out before a piece table
// throws ShortRead.
void PieceTable::read(ByteReader clx, bool word95) {
    m_pieces.clear();
    while (!clx.atEnd()) {
        const std::uint8_t kind = clx.u8();
        if (kind == 1) {
            const std::int16_t size = clx.i16();
            if (size < 0) throw common::ShortRead();
            clx.skip(static_cast<std::uint16_t>(size));
        } else if (kind == 2) {
            const std::uint32_t size = clx.u32();
            ByteReader plc = clx.sub(size);
            if (size < 4) return;
            // Each piece takes 12 bytes, a 4-byte position plus an 8-byte descriptor, after one
            // extra closing position.
            const std::size_t n = (size - 4) / 12;
            std::vector<std::uint32_t> cps(n + 1);
            for (auto& cp : cps) cp = plc.u32();
            for (std::size_t i = 0; i < n; ++i) {
                plc.skip(2);
                const std::uint32_t raw = plc.u32();
                Piece piece;
                piece.prm = plc.u16();
                piece.cpStart = cps[i];
                piece.cpEnd = cps[i + 1];
                piece.compressed = word95 || (raw & 0x40000000) != 0;
                // Bit 30 marks 8-bit text whose offset is stored doubled. For example, raw
                // 0x40000800 gives fc 0x400. Word 95 pieces use raw as it stands.
                piece.fc = word95 ? raw : piece.compressed ? (raw & 0x3FFFFFFF) / 2 : raw & 0x3FFFFFFF;
                // Character positions only grow; a piece that goes back is not text.
                if (piece.cpEnd <= piece.cpStart) continue;
                // A piece that overlaps the one before it is dropped.
                if (!m_pieces.empty() && piece.cpStart < m_pieces.back().cpEnd) continue;
                m_pieces.push_back(piece);
            }
            return;
        } else {
            return;
        }
    }
    throw common::ShortRead();
}

// Builds one piece of the given length at fcMin, with no piece at all for zero characters.
void PieceTable::readSimple(std::uint32_t fcMin, std::uint32_t characters, bool compressed) {
    m_pieces.clear();
    if (characters == 0) return;
    Piece piece;
    piece.cpEnd = characters;
    piece.fc = fcMin;
    piece.compressed = compressed;
    m_pieces.push_back(piece);
}

// Samples up to 4096 bytes at odd offsets across the pieces. It reports 16-bit text when at least
// 8 bytes were sampled and at least 80% of them are zero, as high bytes of little-endian UTF-16
// text often are.
bool PieceTable::looksSixteenBit(const std::vector<unsigned char>& stream) const {
    const std::size_t kSample = 4096;
    std::size_t odd = 0, zero = 0;
    for (const Piece& piece : m_pieces) {
        for (std::size_t i = 1; i < piece.cpEnd - piece.cpStart && odd < kSample; i += 2) {
            if (piece.fc + i >= stream.size()) break;
            ++odd;
            if (stream[piece.fc + i] == 0) ++zero;
        }
        if (odd >= kSample) break;
    }
    return odd >= 8 && zero * 10 >= odd * 8;
}

// Decodes the pieces in order into m_text, no more than maxCharacters in all.
void PieceTable::loadText(const std::vector<unsigned char>& stream, unsigned codePage, std::size_t maxCharacters) {
    m_text.clear();
    common::CodePageDecoder decoder(codePage);
    std::size_t kept = 0;
    for (Piece& piece : m_pieces) {
        if (piece.cpStart != m_text.size()) break;  // a gap left by a piece cut short
        std::size_t want = piece.cpEnd - piece.cpStart;
        const std::size_t width = piece.compressed ? 1 : 2;
        // Counts whole characters of the piece's width that the stream still holds past fc.
        const std::size_t available = piece.fc < stream.size() ? (stream.size() - piece.fc) / width : 0;
        want = std::min({want, available, maxCharacters - m_text.size()});
        const unsigned char* p = stream.data() + piece.fc;
        if (piece.compressed) {
            std::wstring chunk = decoder.decode(reinterpret_cast<const char*>(p), want);
            // One character per byte, or the positions of later text would shift.
            chunk.resize(want, L'\uFFFD');
            m_text += chunk;
        } else {
            for (std::size_t i = 0; i < want; ++i) m_text += static_cast<wchar_t>(p[2 * i] | (p[2 * i + 1] << 8));
        }
        // Shrinks the piece to what was decoded, so later lookups never reach past the loaded
        // text.
        piece.cpEnd = piece.cpStart + static_cast<std::uint32_t>(want);
        ++kept;
        if (want < piece.cpEnd - piece.cpStart || m_text.size() >= maxCharacters) break;
    }
    // Keeps only the pieces that were processed, then drops empty ones from the end.
    m_pieces.resize(kept);
    while (!m_pieces.empty() && m_pieces.back().cpEnd <= m_pieces.back().cpStart) m_pieces.pop_back();
}

// Finds the first piece that ends after cp, giving null when cp falls in a gap before it or past
// all pieces.
const Piece* PieceTable::pieceAt(std::uint32_t cp) const {
    auto it = std::upper_bound(m_pieces.begin(), m_pieces.end(), cp,
                               [](std::uint32_t v, const Piece& p) { return v < p.cpEnd; });
    if (it == m_pieces.end() || cp < it->cpStart) return nullptr;
    return &*it;
}

// Returns false and leaves fc untouched when no piece holds cp.
bool PieceTable::fcOf(std::uint32_t cp, std::uint32_t& fc) const {
    const Piece* piece = pieceAt(cp);
    if (!piece) return false;
    fc = piece->fcAt(cp);
    return true;
}

// A PLC holds count+1 positions and then count entries of entrySize bytes, with its size clipped
// to the stream. For example, lcb 28 with 8-byte entries gives (28-4)/12 = 2 entries.
Plc::Plc(const std::vector<unsigned char>& stream, std::uint32_t fc, std::uint32_t lcb, std::size_t entrySize)
    : m_entrySize(entrySize) {
    if (fc >= stream.size() || lcb < 4) return;
    const std::size_t size = std::min<std::size_t>(lcb, stream.size() - fc);
    if (size < 4) return;
    m_data = stream.data() + fc;
    m_count = (size - 4) / (4 + entrySize);
}

std::uint32_t Plc::position(std::size_t i) const {
    // i may equal m_count, which reads the closing position, and anything past that gives 0.
    return i <= m_count && m_data ? ByteReader::le32(m_data + i * 4) : 0;
}

const unsigned char* Plc::entry(std::size_t i) const {
    if (i >= m_count || !m_data) return nullptr;
    return m_data + (m_count + 1) * 4 + i * m_entrySize;
}

// Binary searches the first m_count positions for one equal to cp, returning m_count when there is
// none.
std::size_t Plc::find(std::uint32_t cp) const {
    std::size_t lo = 0, hi = m_count;
    while (lo < hi) {
        const std::size_t mid = (lo + hi) / 2;
        if (position(mid) < cp) lo = mid + 1;
        else hi = mid;
    }
    return lo < m_count && position(lo) == cp ? lo : m_count;
}

// A leading 0xFFFF marks UTF-16 strings with 16-bit lengths. Otherwise the count starts at byte 0
// and each string has a 1-byte length and is decoded as code page 1252. Each string is followed by
// extra bytes that are skipped. A table that is cut short returns the strings read before the end.
std::vector<std::wstring> ReadStringTable(const std::vector<unsigned char>& stream, std::uint32_t fc, std::uint32_t lcb) {
    std::vector<std::wstring> out;
    if (fc >= stream.size() || lcb < 6) return out;
    ByteReader r(stream.data() + fc, std::min<std::size_t>(lcb, stream.size() - fc));
    try {
        const bool wide = r.u16() == 0xFFFF;
        if (!wide) r.seek(0);
        const std::uint16_t count = r.u16();
        const std::uint16_t extra = r.u16();
        for (unsigned i = 0; i < count; ++i) {
            std::wstring text;
            if (wide) {
                const std::uint16_t length = r.u16();
                const unsigned char* p = r.take(std::size_t(length) * 2);
                for (unsigned k = 0; k < length; ++k) text += static_cast<wchar_t>(p[2 * k] | (p[2 * k + 1] << 8));
            } else {
                const std::uint8_t length = r.u8();
                const unsigned char* p = r.take(length);
                text = common::DecodeCodePage(1252, std::string(reinterpret_cast<const char*>(p), length));
            }
            r.skip(extra);
            out.push_back(std::move(text));
        }
    } catch (const common::ShortRead&) {
        // What was read stays.
    }
    return out;
}

}  // namespace word97_2003
}  // namespace reader
