/*
 * Reads the record stream of an Excel 97-2003 workbook, in which each record is a 4-byte header
 * (16-bit id, 16-bit body size, low byte first) followed by its body. __Parse peeks each header
 * and hands it to the current engine; the engine consumes the record and names the next engine,
 * and when it names none, control returns to the first engine. BiffReader reads the fields of one
 * record, bounded by the record's end, and moves the stream along with each read. GatherContinues
 * collects a record's body and the CONTINUE records after it as shots, and GatherShots or
 * ContinuedReader read those shots as one run of bytes. The file also holds the header helpers and
 * the RK number decoder.
 */
#include "Reader/Excel/97_2003/BiffStream.h"

#include <algorithm>
#include <cstring>

#include "Common/Assert.h"
#include "Common/ExceptionContainer.h"

namespace reader {
namespace excel97_2003 {

// True for any of the four BOF ids in the record enum.
bool IsBof(unsigned id) { return id == BOF || id == BOF2 || id == BOF3 || id == BOF4; }

// Counts nesting: each BOF inside goes one level deeper and each EOF comes back out. For example,
// BOF, EOF, EOF takes depth from 1 to 2, then to 1, then to 0, and the walk stops just after the
// outer EOF.
void SkipSubstream(std::stringstream& s) {
    int depth = 1;
    RecordHeader h;
    // A header that cannot be read (stream at its end or failed) also stops the walk.
    while (depth > 0 && ReadHeader(s, h)) {
        if (IsBof(h.id)) ++depth;
        if (h.id == BIFFEOF) --depth;
        // Clears any earlier failure before jumping over the body. A body that claims more than
        // the stream holds fails the seek, so the next ReadHeader returns false and the loop ends.
        s.clear();
        s.seekg(h.end());
    }
}

// By default, reaching the stream's end before the substream's EOF counts as a corrupt file.
void IBiffEngine::__OnStreamEnd(bool) { common::raise(eEx_ExcelReaderException, "Corrupted file."); }

void IBiffEngine::__Parse(std::stringstream& s, IBiffEngine* first) {
    IBiffEngine* engine = first;
    RecordHeader h;
    const std::streamoff size = static_cast<std::streamoff>(StreamSize(s));
    for (;;) {
        // Stops when no header is left or when the next record runs past the stream's end. An
        // engine that is still collecting is flushed first, so the records it gathered are parsed
        // before the first engine hears of the end; the header flag tells that engine which of the
        // two cases occurred.
        const bool header = PeekHeader(s, h);
        if (!header || h.end() > size) {
            if (engine != first) engine->__Flush(s);
            if (common::errorPending()) return;
            first->__OnStreamEnd(header);
            return;
        }
        const BIFFRECORDTYPE id = static_cast<BIFFRECORDTYPE>(h.id);
        // The handler consumes the record and names the engine that gets the next one.
        engine = engine->__Handle(id, s);
        if (common::errorPending()) return;
        // A handler that leaves the stream at or before the record's start would make the loop
        // read the same record forever, so that case is raised as corruption.
        if (static_cast<std::streamoff>(s.tellg()) <= h.start) {
            common::raise(eEx_ReaderExceptionCorrupt, nullptr);
            return;
        }
        // An engine that names no successor hands control back to the first engine.
        if (engine == nullptr) engine = first;
        // The first engine decides, from the id just handled, whether to go on; with the default
        // test, BIFFEOF or a stream that is no longer good ends the loop.
        if (!first->__IsBiffEnd(id, s)) return;
    }
}

// Reads the header at the stream's position and takes its continuations, leaving the stream after
// the last one. A gatherType of 0 becomes 0xFFFFFFFF, which no 16-bit id can equal, so only
// CONTINUE records are taken.
BiffContinueNavigator::BiffContinueNavigator(std::stringstream& s, unsigned gatherType, unsigned maxContinues)
    : m_stream(&s) {
    RecordHeader h;
    if (!ReadHeader(s, h)) return;
    for (const _SHOT& shot : GatherContinues(h, s, maxContinues, gatherType != 0 ? gatherType : 0xFFFFFFFFu)) AddShot(shot);
}

// Keeps the total byte count and the size of the largest shot up to date as shots are added.
void BiffContinueNavigator::AddShot(const _SHOT& shot) {
    m_shots.push_back(shot);
    m_length += static_cast<std::uint64_t>(shot.end - shot.begin);
    m_largest = std::max(m_largest, shot.end - shot.begin);
}

void BiffContinueNavigator::ChangeStream(std::stringstream* s) {
    TSRO_ASSERT(s != nullptr && "stream");
    m_stream = s;
}

// Copies the shots' bytes into a fresh stream, then puts the source stream back at the position it
// had.
std::unique_ptr<std::stringstream> BiffContinueNavigator::__GetAvailableStream() {
    const std::streampos here = m_stream->tellg();
    std::unique_ptr<std::stringstream> out(new std::stringstream(GatherShots(*m_stream, m_shots)));
    m_stream->clear();
    m_stream->seekg(here);
    return out;
}

// On a stream that has already failed, tellg gives -1, so the size reported is 0.
std::uint64_t StreamSize(std::stringstream& s) {
    const std::streampos here = s.tellg();
    s.seekg(0, std::ios::end);
    const std::streampos end = s.tellg();
    s.seekg(here);
    return end < 0 ? 0 : static_cast<std::uint64_t>(end);
}

// Clears the stream before going back, so that the failbit from a short read does not stick and
// block the caller's next read.
bool PeekHeader(std::stringstream& s, RecordHeader& h) {
    const std::streampos here = s.tellg();
    const bool ok = ReadHeader(s, h);
    s.clear();
    s.seekg(here);
    return ok;
}

bool ReadHeader(std::stringstream& s, RecordHeader& h) {
    // A failed stream has no position to read from, so the header is reported as missing.
    if (!s.good()) return false;
    common::ByteReader bytes = common::StreamBytes(s);
    h.start = static_cast<std::streamoff>(bytes.position());
    if (bytes.remaining() < 4) {
        // A partial header is consumed, as a short read of the stream would.
        common::SetStreamPosition(s, bytes.size());
        return false;
    }
    // Example: the bytes 09 08 10 00 give id 0x0809 (BOF) and size 16, so the body spans start+4
    // to start+20.
    h.id = bytes.u16();
    h.size = bytes.u16();
    // Leaves the stream at the first byte of the body.
    common::SetStreamPosition(s, bytes.position());
    return true;
}

// With m_pos left at -1, left() is 0, so every read from this reader throws ShortRead.
BiffReader::BiffReader(std::stringstream& s, std::streamoff limit)
    : m_s(s), m_bytes(common::StreamBytes(s)), m_limit(limit), m_pos(-1) {
    // A stream that is not good has no position (asking for it fails it).
    if (s.good())
        m_pos = static_cast<std::streamoff>(m_bytes.position());
    else
        s.setstate(std::ios::failbit);
}

void BiffReader::runOut() {
    // Moves both the byte cursor and the stream to the end, so nothing after this point is taken
    // from the damaged record.
    m_bytes.seek(m_bytes.size());
    common::SetStreamPosition(m_s, m_bytes.position());
    m_s.setstate(std::ios::failbit | std::ios::eofbit);
    throw ShortRead();
}

void BiffReader::bytes(void* out, std::size_t n) {
    const unsigned char* p = take(n);
    // With n equal to zero nothing is copied, so the pointer that take(0) returns is never used.
    if (n != 0) std::memcpy(out, p, n);
}

// The 8 bytes go through take, so they are checked against the record's limit like any other
// field.
double BiffReader::f64() { return common::ByteReader(take(8), 8).f64(); }

void BiffReader::skip(std::uint64_t n) {
    // The check is against the record's limit only; the stream's own end is handled below.
    if (left() < n) throw ShortRead();
    m_pos += static_cast<std::streamoff>(n);
    // A seek past the stream's end fails the stream and leaves it where it
    // was; nothing more can be read.
    if (static_cast<std::uint64_t>(m_pos) > m_bytes.size()) {
        m_bytes.seek(m_bytes.size());
        m_s.setstate(std::ios::failbit);
        return;
    }
    m_bytes.seek(static_cast<std::size_t>(m_pos));
    common::SetStreamPosition(m_s, m_bytes.position());
}

// Bit 0 of the flags byte chooses 16-bit characters. For example, count 3 with flags 0x01 reads
// 1+6 bytes, and with flags 0x00 it reads 1+3.
std::wstring BiffReader::chars(unsigned count, bool hasFlags) {
    bool wide = false;
    if (hasFlags) wide = (u8() & 0x01) != 0;
    std::wstring out;
    out.reserve(count);
    for (unsigned i = 0; i < count; ++i) out.push_back(static_cast<wchar_t>(wide ? u16() : u8()));
    return out;
}

// Example: SST, CONTINUE, CONTINUE, LABELSST gives three shots, and the stream is left at the
// LABELSST header. A continuation that runs past the stream's end is not taken.
std::vector<_SHOT> GatherContinues(const RecordHeader& h, std::stringstream& s, unsigned maxContinues, unsigned alsoId) {
    std::vector<_SHOT> shots{{h.body(), h.end()}};
    // Clears the stream so the seek to the record's end works even after a short read.
    s.clear();
    s.seekg(h.end());
    const std::streamoff size = static_cast<std::streamoff>(StreamSize(s));
    RecordHeader next;
    unsigned taken = 0;
    // 0x003C is CONTINUE. Taking stops at the first record of any other id, or when maxContinues
    // have been taken.
    while (taken < maxContinues && PeekHeader(s, next) && (next.id == 0x003C || next.id == alsoId) && next.end() <= size) {
        ReadHeader(s, next);
        shots.push_back({next.body(), next.end()});
        s.seekg(next.end());
        ++taken;
    }
    return shots;
}

// Reads from the stream's own bytes from offset 0, because shots hold absolute positions. Empty
// shots, shots with negative positions and shots that start past the end are dropped; a shot that
// ends past the end is cut at the end.
std::string GatherShots(std::stringstream& s, const std::vector<_SHOT>& shots) {
    std::string out;
    const std::streampos here = s.tellg();
    s.clear();
    s.seekg(0);
    const common::ByteReader bytes = common::StreamBytes(s);
    for (const _SHOT& shot : shots) {
        if (shot.end <= shot.begin || shot.begin < 0) continue;
        const std::uint64_t begin = static_cast<std::uint64_t>(shot.begin);
        if (begin >= bytes.size()) continue;
        const std::uint64_t end = std::min<std::uint64_t>(static_cast<std::uint64_t>(shot.end), bytes.size());
        out.append(reinterpret_cast<const char*>(bytes.data() + begin), static_cast<std::size_t>(end - begin));
    }
    s.clear();
    s.seekg(here);
    return out;
}

// Keeps only the shots that hold bytes once cut to the stream's size. With no shots at all,
// leftInPiece is 0 and the first read throws ShortRead through nextPiece.
ContinuedReader::ContinuedReader(std::stringstream& s, const std::vector<_SHOT>& shots) {
    const std::streampos here = s.tellg();
    s.clear();
    s.seekg(0);
    m_bytes = common::StreamBytes(s);
    s.clear();
    s.seekg(here);
    for (const _SHOT& shot : shots) {
        if (shot.begin < 0 || shot.end <= shot.begin) continue;
        const std::uint64_t begin = static_cast<std::uint64_t>(shot.begin);
        const std::uint64_t end = std::min<std::uint64_t>(static_cast<std::uint64_t>(shot.end), m_bytes.size());
        if (begin < end) m_shots.emplace_back(begin, end);
    }
    if (!m_shots.empty()) m_pos = m_shots[0].first;
}

void ContinuedReader::nextPiece() {
    do {
        // Once the pieces run out, m_piece is set past the last one, so leftInPiece stays 0 and
        // every later read throws as well.
        if (m_piece + 1 >= m_shots.size()) {
            m_piece = m_shots.size();
            throw ShortRead();
        }
        m_pos = m_shots[++m_piece].first;
    } while (leftInPiece() == 0);
}

std::uint8_t ContinuedReader::u8() {
    while (leftInPiece() == 0) nextPiece();
    return m_bytes.data()[m_pos++];
}

std::uint16_t ContinuedReader::u16() {
    // The low byte is read in its own statement because the order in which operands are evaluated
    // inside a single expression is unspecified.
    const unsigned low = u8();
    return static_cast<std::uint16_t>(low | (u8() << 8));
}

std::uint32_t ContinuedReader::u32() {
    const std::uint32_t low = u16();
    return low | (static_cast<std::uint32_t>(u16()) << 16);
}

std::uint64_t ContinuedReader::left() const {
    std::uint64_t n = leftInPiece();
    for (std::size_t i = m_piece + 1; i < m_shots.size(); ++i) n += m_shots[i].second - m_shots[i].first;
    return n;
}

// Crosses piece boundaries. A skip longer than what is left throws ShortRead from nextPiece.
void ContinuedReader::skip(std::uint64_t n) {
    while (n > 0) {
        while (leftInPiece() == 0) nextPiece();
        const std::uint64_t step = std::min(n, leftInPiece());
        m_pos += step;
        n -= step;
    }
}

// Example: count 5 as 8-bit with 3 bytes left in the piece reads 3 characters; the next piece's
// flags byte 0x01 then makes the other 2 characters read as 4 bytes.
std::wstring ContinuedReader::characters(unsigned count, bool wide) {
    std::wstring out;
    // What the current piece holds at most: a count is only a claim.
    out.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(count, leftInPiece())));
    while (out.size() < count) {
        const std::uint64_t here = leftInPiece();
        if (here == 0 || (wide && here == 1)) {
            // The piece ends inside the characters: the next one says how
            // the rest is stored. A lone byte of a 16-bit character is lost.
            nextPiece();
            // The flags byte of the new piece says whether the rest of the characters are 16-bit.
            wide = (u8() & 0x01) != 0;
            continue;
        }
        if (wide) {
            const unsigned char* p = m_bytes.data() + m_pos;
            out.push_back(static_cast<wchar_t>(p[0] | (p[1] << 8)));
            m_pos += 2;
        } else {
            out.push_back(static_cast<wchar_t>(m_bytes.data()[m_pos++]));
        }
    }
    return out;
}

std::wstring ContinuedReader::flaggedCharacters(unsigned count) {
    const bool wide = (u8() & 0x01) != 0;
    return characters(count, wide);
}

// Flags bit 3 announces a 16-bit run count and bit 2 a 32-bit extension size; each run takes 4
// bytes. For example, flags 0x09 with 2 runs means 16-bit characters followed by 8 bytes of runs.
std::wstring ContinuedReader::richString(std::vector<std::pair<unsigned, unsigned>>* runs) {
    const unsigned count = u16();
    const std::uint8_t flags = u8();
    const unsigned runCount = (flags & 0x08) ? u16() : 0u;
    const std::uint32_t extension = (flags & 0x04) ? u32() : 0u;
    std::wstring text = characters(count, (flags & 0x01) != 0);
    // Formatting runs and phonetic data: plain fields, crossing pieces freely.
    if (runs != nullptr) {
        runs->clear();
        for (unsigned i = 0; i < runCount; ++i) {
            const unsigned first = u16();
            const unsigned font = u16();
            runs->emplace_back(first, font);
        }
    } else {
        skip(static_cast<std::uint64_t>(runCount) * 4);
    }
    skip(extension);
    return text;
}

// Takes up to 0xFFFF continuations and leaves the stream after the last one taken.
std::wstring ReadStringRecord(const RecordHeader& h, std::stringstream& s, bool biff8) {
    ContinuedReader r(s, GatherContinues(h, s, 0xFFFF));
    const unsigned count = r.u16();
    return biff8 ? r.flaggedCharacters(count) : r.characters(count, false);
}

// Bit 1 set means a signed integer in the upper 30 bits; bit 0 set divides the value by 100. For
// example, 406 (binary ...10010110) gives 406>>2 = 101, while 407 gives 101/100 = 1.01.
double DecodeRK(std::uint32_t rk) {
    double v;
    if (rk & 0x02) {
        v = static_cast<double>(static_cast<std::int32_t>(rk) >> 2);
    } else {
        // Otherwise, the upper 30 bits become the top of a double whose low 32 bits are zero.
        const std::uint64_t bits = static_cast<std::uint64_t>(rk & 0xFFFFFFFCu) << 32;
        std::memcpy(&v, &bits, sizeof v);
    }
    if (rk & 0x01) v /= 100.0;
    return v;
}

}  // namespace excel97_2003
}  // namespace reader
