#pragma once

// The tables of a Word 97-2003 document: the file information block, the
// piece table, property pages and the sprm lists they hold. Every offset
// and count in them is a claim checked against the stream it points into.

#include <cstdint>
#include <string>
#include <vector>

#include "Common/ByteReader.h"

namespace reader {
namespace word97_2003 {

// The fc/lcb pairs this reader uses, by their index in the FIB's array.
enum FibPair {
    eStshf = 1, ePlcffndRef = 2, ePlcffndTxt = 3, ePlcfSed = 6, ePlcfHdd = 11, ePlcfBteChpx = 12, ePlcfBtePapx = 13,
    eSttbfFfn = 15, eSttbfBkmk = 21, ePlcfBkf = 22, ePlcfBkl = 23, eDop = 31, eClx = 33, ePlcSpaMom = 40,
    ePlcfendRef = 46, ePlcfendTxt = 47, eDggInfo = 50, ePlcftxbxTxt = 56, ePlfLst = 73, ePlfLfo = 74,
    eFibPairCount = 75
};

struct FIBRecord {
    std::uint16_t wIdent = 0, nFib = 0, nFibNew = 0, lid = 0, flags = 0, lidFE = 0;
    std::uint32_t lKey = 0;
    // Character counts of the stories, in story order.
    std::int32_t ccpText = 0, ccpFtn = 0, ccpHdd = 0, ccpAtn = 0, ccpEdn = 0, ccpTxbx = 0, ccpHdrTxbx = 0;
    std::uint32_t fc[eFibPairCount] = {}, lcb[eFibPairCount] = {};

    bool encrypted() const { return (flags & 0x0100) != 0; }
    bool obfuscated() const { return (flags & 0x8000) != 0; }
    bool whichTableStream() const { return (flags & 0x0200) != 0; }
    bool complex() const { return (flags & 0x0004) != 0; }
    // Throws ShortRead when the stream is too short for the fixed part.
    void read(common::ByteReader& r);
};

// Iterates the sprms of a property list; a sprm whose operand runs past the
// list ends the walk.
class SprmIterator {
public:
    SprmIterator(const unsigned char* data, std::size_t size) : m_data(data), m_size(size) { next(); }
    bool done() const { return m_done; }
    std::uint16_t sprm() const { return m_sprm; }
    const unsigned char* operand() const { return m_operand; }
    std::size_t operandSize() const { return m_operandSize; }
    void advance() { next(); }

    // Operand helpers; a short operand reads as 0.
    std::uint8_t u8() const { return m_operandSize >= 1 ? m_operand[0] : 0; }
    std::uint16_t u16() const { return m_operandSize >= 2 ? static_cast<std::uint16_t>(m_operand[0] | (m_operand[1] << 8)) : u8(); }
    std::int16_t i16() const { return static_cast<std::int16_t>(u16()); }
    std::uint32_t u32() const { return m_operandSize >= 4 ? common::ByteReader::le32(m_operand) : u16(); }

    // Bytes of a sprm's operand from its size code; -1 when the operand
    // carries its own length.
    static int FixedOperandSize(std::uint16_t sprm);

private:
    void next();

    const unsigned char* m_data;
    std::size_t m_size, m_pos = 0;
    std::uint16_t m_sprm = 0;
    const unsigned char* m_operand = nullptr;
    std::size_t m_operandSize = 0;
    bool m_done = false;
};

// One run of text in the file: [fcStart, fcEnd) and the property bytes of
// its page entry (a grpprl; for paragraphs led by the style index).
struct FkpRun {
    std::uint32_t fcStart = 0, fcEnd = 0;
    std::uint32_t offset = 0, size = 0;  // into the owning table's bytes
};

// All runs of the character or the paragraph pages, sorted by position.
class FkpTable {
public:
    // Reads every page the bin table names; pages that do not fit the
    // stream, and entries that do not fit their page, are skipped.
    void read(const std::vector<unsigned char>& wordStream, common::ByteReader binTable, bool paragraphs);
    // The run that holds fc, or null.
    const FkpRun* find(std::uint32_t fc) const;
    // The first run that ends after fc.
    std::size_t lowerBound(std::uint32_t fc) const;
    const std::vector<FkpRun>& runs() const { return m_runs; }
    const unsigned char* bytes(const FkpRun& run) const { return m_bytes.data() + run.offset; }

private:
    std::vector<FkpRun> m_runs;
    std::vector<unsigned char> m_bytes;
};

struct Piece {
    std::uint32_t cpStart = 0, cpEnd = 0;
    std::uint32_t fc = 0;  // byte position of cpStart in the main stream
    bool compressed = false;
    std::uint16_t prm = 0;
    std::uint32_t fcAt(std::uint32_t cp) const { return fc + (cp - cpStart) * (compressed ? 1 : 2); }
};

// The pieces of the document's text, and the text itself.
class PieceTable {
public:
    // Reads the pieces from the CLX; throws ShortRead on a malformed one.
    // Without a CLX the text is one 8-bit piece from fcMin. In Word 6 and 95
    // files every piece is 8-bit and positions are plain.
    void read(common::ByteReader clx, bool word95 = false);
    void readSimple(std::uint32_t fcMin, std::uint32_t characters, bool compressed);
    // True when the pieces, read as 8-bit, would be mostly the zero high
    // bytes of 16-bit text: some writers mark their files as Word 95 yet
    // store pieces as later versions do.
    bool looksSixteenBit(const std::vector<unsigned char>& wordStream) const;
    // Reads the characters of every piece, clipped to what the stream holds
    // and to at most maxCharacters in all. 8-bit text goes through the code
    // page (1252 unless the document says another).
    void loadText(const std::vector<unsigned char>& wordStream, unsigned codePage, std::size_t maxCharacters);

    const std::vector<Piece>& pieces() const { return m_pieces; }
    const std::wstring& text() const { return m_text; }
    // The piece holding cp (the earlier one at a boundary), or null.
    const Piece* pieceAt(std::uint32_t cp) const;
    // File position of cp; false when no piece holds it.
    bool fcOf(std::uint32_t cp, std::uint32_t& fc) const;

private:
    std::vector<Piece> m_pieces;
    std::wstring m_text;  // indexed by character position
};

// A PLC: n+1 positions followed by n entries of a fixed size.
class Plc {
public:
    Plc() = default;
    Plc(const std::vector<unsigned char>& stream, std::uint32_t fc, std::uint32_t lcb, std::size_t entrySize);
    std::size_t count() const { return m_count; }
    std::uint32_t position(std::size_t i) const;  // i <= count
    const unsigned char* entry(std::size_t i) const;  // null past the end
    // The entry whose position is exactly cp (positions are sorted); count() when none.
    std::size_t find(std::uint32_t cp) const;
    std::size_t entrySize() const { return m_entrySize; }

private:
    const unsigned char* m_data = nullptr;
    std::size_t m_count = 0, m_entrySize = 0;
};

// A string table (STTB) of 16-bit strings, extra data skipped.
std::vector<std::wstring> ReadStringTable(const std::vector<unsigned char>& stream, std::uint32_t fc, std::uint32_t lcb);

}  // namespace word97_2003
}  // namespace reader
