#pragma once

#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Common/ByteReader.h"

namespace reader {
namespace excel97_2003 {

enum BIFFRECORDTYPE : unsigned {
    BLANK2 = 0x0001, BLANK = 0x0201, FORMULA = 0x0006, BOF2 = 0x0009, BOF3 = 0x0209, BOF4 = 0x0409, BOF = 0x0809,
    BIFFEOF = 0x000A, HEADER = 0x0014, FOOTER = 0x0015, EXTERNSHEET = 0x0017, DATEMODE = 0x0022, NOTE = 0x001C,
    FORMAT_OLD = 0x001E, FORMAT = 0x041E, FILEPASS = 0x002F, FONT = 0x0031, FONT_OLD = 0x0231, CONTINUE = 0x003C,
    WINDOW1 = 0x003D, BACKUP = 0x0040, CODEPAGE = 0x0042, DEFCOLWIDTH = 0x0055, OBJ = 0x005D, COLINFO = 0x007D,
    IMDATA = 0x007F, BOUNDSHEET = 0x0085, PALETTE = 0x0092, MULRK = 0x00BD, MULBLANK = 0x00BE, MMS = 0x00C1,
    XF_OLD = 0x00E0 + 0x10000, XF2 = 0x0043, XF = 0x00E0, XF3 = 0x0243, XF4 = 0x0443, INTERFACEHDR = 0x00E1,
    MERGEDCELLS = 0x00E5, MSODRAWINGGROUP = 0x00EB, MSODRAWING = 0x00EC, SST = 0x00FC, LABELSST = 0x00FD,
    SUPBOOK = 0x01AE, TXO = 0x01B6, ARRAY = 0x0221, TABLEOP = 0x0236, HLINK = 0x01B8, NUMBER = 0x0203, LABEL = 0x0204, BOOLERR = 0x0205, STRING = 0x0207, ROW = 0x0208,
    DEFAULTROWHEIGHT = 0x0225, WINDOW2 = 0x023E, RK = 0x027E, FORMULA_OLD = 0x0406, SHRFMLA = 0x04BC,
    HLINKTOOLTIP = 0x0800,
    // Excel 2-4 records.
    INTEGER2 = 0x0002, NUMBER2 = 0x0003, LABEL2 = 0x0004, BOOLERR2 = 0x0005, STRING2 = 0x0007, COLWIDTH2 = 0x0024,
    DEFAULTROWHEIGHT2 = 0x0025, FORMULA3 = 0x0206, RSTRING = 0x00D6,
    // Chart substream records.
    CHART = 0x1002, SERIES = 0x1003, SERIESTEXT = 0x100D, CHARTFORMAT = 0x1014, BAR = 0x1017, LINE = 0x1018,
    PIE = 0x1019, AREA = 0x101A, SCATTER = 0x101B, OBJECTLINK = 0x1027, BEGIN = 0x1033, CHART3D = 0x103A,
    RADAR = 0x103E, SURF = 0x103F, RADARAREA = 0x1040, BRAI = 0x1051, BOPPOP = 0x1061, SIINDEX = 0x1065,
    DATAFORMAT = 0x1006, MARKERFORMAT = 0x1009, PIEFORMAT = 0x100B, LEGEND = 0x1015,
    // Microsoft Graph: whether the datasheet holds a series per row or per column.
    GRAPHPLOTBY = 0x1055
};

// A read that runs short ends the parse; caught where the parse starts.
using ShortRead = common::ShortRead;

// One record: its id, and its body as a position range in the stream.
struct RecordHeader {
    unsigned id = 0;
    unsigned size = 0;
    std::streamoff start = 0;  // first header byte
    std::streamoff body() const { return start + 4; }
    std::streamoff end() const { return start + 4 + size; }
};

// One body piece of a record and its continuations.
struct _SHOT {
    std::streamoff begin;
    std::streamoff end;
};

// Reads little-endian fields from a record's bytes, refusing to read past
// what the record (or the stream) holds. The fields come from the stream's
// bytes in place; the stream's position follows each read.
class BiffReader {
public:
    // Reads from the stream's position up to limit (the record's end, which
    // may claim more than the stream has). Whoever moves the stream makes a
    // new reader.
    BiffReader(std::stringstream& s, std::streamoff limit);

    std::uint8_t u8() { return *take(1); }
    std::uint16_t u16() {
        const unsigned char* p = take(2);
        return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
    }
    std::uint32_t u32() { return common::ByteReader::le32(take(4)); }
    double f64();
    void skip(std::uint64_t n);
    std::uint64_t left() const {
        return m_pos < 0 || m_pos >= m_limit ? 0 : static_cast<std::uint64_t>(m_limit - m_pos);
    }
    std::streamoff tell() const { return m_pos; }
    void bytes(void* out, std::size_t n);

    // "count, flags byte, characters" without the count: UTF-16 or 8-bit.
    std::wstring chars(unsigned count, bool hasFlags = true);

private:
    const unsigned char* take(std::size_t n) {
        if (left() < n) throw ShortRead();
        if (n > m_bytes.remaining()) runOut();
        const unsigned char* p = m_bytes.take(n);
        m_pos += static_cast<std::streamoff>(n);
        common::SetStreamPosition(m_s, m_bytes.position());
        return p;
    }
    // The record runs past the stream's end: the stream is left there, failed.
    [[noreturn]] void runOut();

    std::stringstream& m_s;
    common::ByteReader m_bytes;
    std::streamoff m_limit;
    std::streamoff m_pos;
};

// The body of the record whose header is h and of the CONTINUE records (and
// records of id alsoId, when given) that follow it, at most maxContinues of
// them; the stream is left after the last one taken.
std::vector<_SHOT> GatherContinues(const RecordHeader& h, std::stringstream& s, unsigned maxContinues,
                                   unsigned alsoId = 0xFFFFFFFFu);

// A record's body and its continuations read as one, the way the format
// continues strings: plain fields run on into the next piece, while the
// characters of a string that cross into a piece restart there after a
// flags byte of their own (bit 0: the rest is 16-bit).
class ContinuedReader {
public:
    ContinuedReader(std::stringstream& s, const std::vector<_SHOT>& shots);

    std::uint8_t u8();
    std::uint16_t u16();
    std::uint32_t u32();
    void skip(std::uint64_t n);
    // Bytes left in all pieces from the current position.
    std::uint64_t left() const;
    // count characters, 16-bit or not as wide says to begin with.
    std::wstring characters(unsigned count, bool wide);
    // A flags byte, then count characters.
    std::wstring flaggedCharacters(unsigned count);
    // A count, a flags byte, the run and extension sizes the flags announce,
    // the characters, then the runs (first character, font index; given
    // to runs when asked for) and the extension data (skipped).
    std::wstring richString(std::vector<std::pair<unsigned, unsigned>>* runs = nullptr);

private:
    std::uint64_t leftInPiece() const { return m_piece < m_shots.size() ? m_shots[m_piece].second - m_pos : 0; }
    // Moves to the next piece that holds bytes; ShortRead when none does.
    void nextPiece();

    common::ByteReader m_bytes;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> m_shots;  // clamped to the stream
    std::size_t m_piece = 0;
    std::uint64_t m_pos = 0;
};

// The text of a STRING record (a formula's text result) whose header is h,
// continued by the CONTINUE records after it: a count, then the characters
// (after a flags byte in BIFF8; else one byte each, as read). The stream is
// left after the last continuation.
std::wstring ReadStringRecord(const RecordHeader& h, std::stringstream& s, bool biff8);

// The concatenated bodies of several shots, as one stream.
std::string GatherShots(std::stringstream& s, const std::vector<_SHOT>& shots);

// Peeks at the header at the current position without consuming it.
bool PeekHeader(std::stringstream& s, RecordHeader& h);
// Reads the header at the current position.
bool ReadHeader(std::stringstream& s, RecordHeader& h);
std::uint64_t StreamSize(std::stringstream& s);

class IBiffEngine;

// Anything that owns records: a record that ends a collection is handed to
// it, and it names the engine that receives the next one.
class IBiffObject {
public:
    virtual ~IBiffObject() {}
    virtual IBiffEngine* __Handle(const BIFFRECORDTYPE& id, std::stringstream& s) = 0;
};

// A record consumer of the parse loop: each handler consumes at least its
// own record and names the engine that receives the next one.
class IBiffEngine : public IBiffObject {
public:
    ~IBiffEngine() override {}
    // True while parsing is to go on.
    virtual bool __IsBiffEnd(BIFFRECORDTYPE id, std::stringstream& s) { return id != BIFFEOF && s.good(); }
    // The stream ends before the substream's EOF: with no further header
    // (truncated false) or with a record running past the end.
    virtual void __OnStreamEnd(bool truncated);
    // The stream ended while this engine was collecting: finish with what
    // it has.
    virtual void __Flush(std::stringstream&) {}
    // The record loop over the substream that starts at the stream's position.
    static void __Parse(std::stringstream& s, IBiffEngine* first);
};

bool IsBof(unsigned id);
// The substream type of Microsoft Graph's datasheet and chart.
const unsigned kGraphSubstream = 0x8000;
// Walks past a substream whose BOF has been read, nested ones included.
void SkipSubstream(std::stringstream& s);

// A substream nothing is read from: constructed after its BOF, it leaves
// the stream after the matching EOF.
class BiffMockBofEof {
public:
    explicit BiffMockBofEof(std::stringstream& s) { SkipSubstream(s); }
};

// The body pieces (shots) of one logical record: the record whose header is
// at the stream's position and the CONTINUE records after it (and, for a
// gathering type, further records of that type).
class BiffContinueNavigator {
public:
    // gatherType: a record id taken like CONTINUE (0 for none); at most
    // maxContinues continuations.
    BiffContinueNavigator(std::stringstream& s, unsigned gatherType, unsigned maxContinues = 0xFFFF);
    // No shots yet: the owner adds them.
    explicit BiffContinueNavigator(std::stringstream* s) : m_stream(s) {}
    void AddShot(const _SHOT& shot);
    void ChangeStream(std::stringstream* s);
    // All shots' bytes as one stream; the source position is unchanged.
    std::unique_ptr<std::stringstream> __GetAvailableStream();
    const std::vector<_SHOT>& shots() const { return m_shots; }
    std::uint64_t length() const { return m_length; }

private:
    std::stringstream* m_stream;
    std::vector<_SHOT> m_shots;
    std::uint64_t m_length = 0;
    std::streamoff m_largest = 0;
};

// Decodes an RK value.
double DecodeRK(std::uint32_t rk);

}  // namespace excel97_2003
}  // namespace reader
