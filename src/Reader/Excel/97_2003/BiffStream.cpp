#include "Reader/Excel/97_2003/BiffStream.h"

#include <algorithm>
#include <cstring>

#include "Common/Assert.h"
#include "Common/ExceptionContainer.h"

namespace reader {
namespace excel97_2003 {

bool IsBof(unsigned id) { return id == BOF || id == BOF2 || id == BOF3 || id == BOF4; }

void SkipSubstream(std::stringstream& s) {
    int depth = 1;
    RecordHeader h;
    while (depth > 0 && ReadHeader(s, h)) {
        if (IsBof(h.id)) ++depth;
        if (h.id == BIFFEOF) --depth;
        s.clear();
        s.seekg(h.end());
    }
}

void IBiffEngine::__OnStreamEnd(bool) { common::raise(eEx_ExcelReaderException, "Corrupted file."); }

void IBiffEngine::__Parse(std::stringstream& s, IBiffEngine* first) {
    IBiffEngine* engine = first;
    RecordHeader h;
    const std::streamoff size = static_cast<std::streamoff>(StreamSize(s));
    for (;;) {
        const bool header = PeekHeader(s, h);
        if (!header || h.end() > size) {
            if (engine != first) engine->__Flush(s);
            if (common::errorPending()) return;
            first->__OnStreamEnd(header);
            return;
        }
        const BIFFRECORDTYPE id = static_cast<BIFFRECORDTYPE>(h.id);
        engine = engine->__Handle(id, s);
        if (common::errorPending()) return;
        if (static_cast<std::streamoff>(s.tellg()) <= h.start) {
            common::raise(eEx_ReaderExceptionCorrupt, nullptr);
            return;
        }
        if (engine == nullptr) engine = first;
        if (!first->__IsBiffEnd(id, s)) return;
    }
}

BiffContinueNavigator::BiffContinueNavigator(std::stringstream& s, unsigned gatherType, unsigned maxContinues)
    : m_stream(&s) {
    RecordHeader h;
    if (!ReadHeader(s, h)) return;
    for (const _SHOT& shot : GatherContinues(h, s, maxContinues, gatherType != 0 ? gatherType : 0xFFFFFFFFu)) AddShot(shot);
}

void BiffContinueNavigator::AddShot(const _SHOT& shot) {
    m_shots.push_back(shot);
    m_length += static_cast<std::uint64_t>(shot.end - shot.begin);
    m_largest = std::max(m_largest, shot.end - shot.begin);
}

void BiffContinueNavigator::ChangeStream(std::stringstream* s) {
    TSRO_ASSERT(s != nullptr && "stream");
    m_stream = s;
}

std::unique_ptr<std::stringstream> BiffContinueNavigator::__GetAvailableStream() {
    const std::streampos here = m_stream->tellg();
    std::unique_ptr<std::stringstream> out(new std::stringstream(GatherShots(*m_stream, m_shots)));
    m_stream->clear();
    m_stream->seekg(here);
    return out;
}

std::uint64_t StreamSize(std::stringstream& s) {
    const std::streampos here = s.tellg();
    s.seekg(0, std::ios::end);
    const std::streampos end = s.tellg();
    s.seekg(here);
    return end < 0 ? 0 : static_cast<std::uint64_t>(end);
}

bool PeekHeader(std::stringstream& s, RecordHeader& h) {
    const std::streampos here = s.tellg();
    const bool ok = ReadHeader(s, h);
    s.clear();
    s.seekg(here);
    return ok;
}

bool ReadHeader(std::stringstream& s, RecordHeader& h) {
    if (!s.good()) return false;
    h.start = static_cast<std::streamoff>(s.tellg());
    unsigned char b[4];
    s.read(reinterpret_cast<char*>(b), 4);
    if (s.gcount() != 4) {
        s.clear();
        return false;
    }
    h.id = b[0] | (b[1] << 8);
    h.size = b[2] | (b[3] << 8);
    return true;
}

std::uint64_t BiffReader::left() {
    return m_pos < 0 || m_pos >= m_limit ? 0 : static_cast<std::uint64_t>(m_limit - m_pos);
}

void BiffReader::bytes(void* out, std::size_t n) {
    if (left() < n) throw ShortRead();
    m_s.read(static_cast<char*>(out), static_cast<std::streamsize>(n));
    if (static_cast<std::size_t>(m_s.gcount()) != n) throw ShortRead();
    m_pos += static_cast<std::streamoff>(n);
}

std::uint8_t BiffReader::u8() {
    std::uint8_t v;
    bytes(&v, 1);
    return v;
}

std::uint16_t BiffReader::u16() {
    unsigned char b[2];
    bytes(b, 2);
    return static_cast<std::uint16_t>(b[0] | (b[1] << 8));
}

std::uint32_t BiffReader::u32() {
    unsigned char b[4];
    bytes(b, 4);
    return b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
}

double BiffReader::f64() {
    unsigned char b[8];
    bytes(b, 8);
    std::uint64_t bits = 0;
    for (int i = 7; i >= 0; --i) bits = (bits << 8) | b[i];
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

void BiffReader::skip(std::uint64_t n) {
    if (left() < n) throw ShortRead();
    m_pos += static_cast<std::streamoff>(n);
    m_s.seekg(m_pos);
}

std::wstring BiffReader::chars(unsigned count, bool hasFlags) {
    bool wide = false;
    if (hasFlags) wide = (u8() & 0x01) != 0;
    std::wstring out;
    out.reserve(count);
    for (unsigned i = 0; i < count; ++i) out.push_back(static_cast<wchar_t>(wide ? u16() : u8()));
    return out;
}

std::vector<_SHOT> GatherContinues(const RecordHeader& h, std::stringstream& s, unsigned maxContinues, unsigned alsoId) {
    std::vector<_SHOT> shots{{h.body(), h.end()}};
    s.clear();
    s.seekg(h.end());
    const std::streamoff size = static_cast<std::streamoff>(StreamSize(s));
    RecordHeader next;
    unsigned taken = 0;
    while (taken < maxContinues && PeekHeader(s, next) && (next.id == 0x003C || next.id == alsoId) && next.end() <= size) {
        ReadHeader(s, next);
        shots.push_back({next.body(), next.end()});
        s.seekg(next.end());
        ++taken;
    }
    return shots;
}

std::string GatherShots(std::stringstream& s, const std::vector<_SHOT>& shots) {
    std::string out;
    const std::streampos here = s.tellg();
    std::vector<char> buffer;
    for (const _SHOT& shot : shots) {
        if (shot.end <= shot.begin) continue;
        buffer.resize(static_cast<std::size_t>(shot.end - shot.begin));
        s.clear();
        s.seekg(shot.begin);
        s.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        out.append(buffer.data(), static_cast<std::size_t>(s.gcount()));
    }
    s.clear();
    s.seekg(here);
    return out;
}

double DecodeRK(std::uint32_t rk) {
    double v;
    if (rk & 0x02) {
        v = static_cast<double>(static_cast<std::int32_t>(rk) >> 2);
    } else {
        const std::uint64_t bits = static_cast<std::uint64_t>(rk & 0xFFFFFFFCu) << 32;
        std::memcpy(&v, &bits, sizeof v);
    }
    if (rk & 0x01) v /= 100.0;
    return v;
}

}  // namespace excel97_2003
}  // namespace reader
