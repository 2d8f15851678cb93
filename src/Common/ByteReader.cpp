#include "Common/ByteReader.h"

#include <sstream>

namespace common {

std::uint32_t Convertor::BitmaskToInt(std::uint32_t value, std::uint32_t mask) {
    if (mask == 0) return 0;
    unsigned shift = 0;
    while (((mask >> shift) & 1u) == 0) ++shift;
    return (value & mask) >> shift;
}

namespace {

// A string stream's get area spans all of its bytes once the stream has been
// asked for its position; it is read in place through it.
struct BufferAccess : std::stringbuf {
    static const unsigned char* begin(std::stringbuf* b) {
        return reinterpret_cast<const unsigned char*>((b->*&BufferAccess::eback)());
    }
    static std::size_t size(std::stringbuf* b) {
        return static_cast<std::size_t>((b->*&BufferAccess::egptr)() - (b->*&BufferAccess::eback)());
    }
    static void setPosition(std::stringbuf* b, std::size_t pos) {
        char* base = (b->*&BufferAccess::eback)();
        (b->*&BufferAccess::setg)(base, base + pos, (b->*&BufferAccess::egptr)());
    }
};

}  // namespace

ByteReader StreamBytes(std::stringstream& s) {
    if (!s.good()) return ByteReader();
    std::stringbuf* b = s.rdbuf();
    const std::streamoff here = b->pubseekoff(0, std::ios::cur, std::ios::in);
    if (here < 0) return ByteReader();
    ByteReader bytes(BufferAccess::begin(b), BufferAccess::size(b));
    if (static_cast<std::uint64_t>(here) > bytes.size()) return ByteReader();
    bytes.seek(static_cast<std::size_t>(here));
    return bytes;
}

void SetStreamPosition(std::stringstream& s, std::size_t pos) { BufferAccess::setPosition(s.rdbuf(), pos); }

}  // namespace common
