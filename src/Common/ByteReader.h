#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iosfwd>
#include <vector>

namespace common {

// A read past the end of the bytes at hand. Thrown by every bounded read;
// each parser catches it where it starts and turns it into its own result.
struct ShortRead {};

// Little-endian fields over a span of bytes it does not own. Every read is
// checked against the end; a record's body is read through sub(n), which
// cannot see past the record even when the record lies about its fields.
class ByteReader {
public:
    ByteReader() = default;
    ByteReader(const void* data, std::size_t size)
        : m_data(static_cast<const unsigned char*>(data)), m_size(data != nullptr ? size : 0) {}
    explicit ByteReader(const std::vector<unsigned char>& bytes) : ByteReader(bytes.data(), bytes.size()) {}

    std::size_t position() const { return m_pos; }
    std::size_t size() const { return m_size; }
    std::size_t remaining() const { return m_size - m_pos; }
    bool atEnd() const { return m_pos >= m_size; }
    const unsigned char* data() const { return m_data; }
    // The next byte to be read.
    const unsigned char* current() const { return m_data + m_pos; }

    std::uint8_t u8() { return *take(1); }
    std::uint16_t u16() {
        const unsigned char* p = take(2);
        return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
    }
    std::uint32_t u32() { return le32(take(4)); }
    std::uint64_t u64() {
        const unsigned char* p = take(8);
        return le32(p) | (static_cast<std::uint64_t>(le32(p + 4)) << 32);
    }
    std::int8_t i8() { return static_cast<std::int8_t>(u8()); }
    std::int16_t i16() { return static_cast<std::int16_t>(u16()); }
    std::int32_t i32() { return static_cast<std::int32_t>(u32()); }
    std::int64_t i64() { return static_cast<std::int64_t>(u64()); }
    double f64() {
        const std::uint64_t bits = u64();
        double v;
        std::memcpy(&v, &bits, sizeof v);
        return v;
    }

    void bytes(void* out, std::size_t n) {
        const unsigned char* p = take(n);
        if (n != 0) std::memcpy(out, p, n);
    }
    // The next n bytes in place; they stay valid as long as the storage.
    const unsigned char* take(std::size_t n) {
        if (n > m_size - m_pos) throw ShortRead();
        const unsigned char* p = m_data + m_pos;
        m_pos += n;
        return p;
    }
    void skip(std::uint64_t n) {
        if (n > m_size - m_pos) throw ShortRead();
        m_pos += static_cast<std::size_t>(n);
    }
    // Moves to an absolute position inside the span (the end included).
    void seek(std::size_t pos) {
        if (pos > m_size) throw ShortRead();
        m_pos = pos;
    }
    // The next n bytes as a reader of their own; this one moves past them.
    ByteReader sub(std::size_t n) {
        const unsigned char* p = take(n);
        return ByteReader(p, n);
    }
    // What is left, as a reader of its own; this one moves to the end.
    ByteReader rest() { return sub(remaining()); }

    static std::uint32_t le32(const unsigned char* p) {
        return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
               (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
    }

private:
    const unsigned char* m_data = nullptr;
    std::size_t m_size = 0;
    std::size_t m_pos = 0;
};

// Single little-endian fields at an offset of a byte buffer, each checked
// against the buffer's size (ShortRead when it does not fit), and the bit
// field helpers of the binary formats.
class Convertor {
public:
    static std::uint8_t ReadByte(const unsigned char* data, std::size_t size, std::size_t offset) {
        return at(data, size, offset, 1).u8();
    }
    static std::uint16_t ReadUInt16(const unsigned char* data, std::size_t size, std::size_t offset) {
        return at(data, size, offset, 2).u16();
    }
    static std::uint32_t ReadUInt32(const unsigned char* data, std::size_t size, std::size_t offset) {
        return at(data, size, offset, 4).u32();
    }
    static std::uint64_t ReadUInt64(const unsigned char* data, std::size_t size, std::size_t offset) {
        return at(data, size, offset, 8).u64();
    }
    static std::int16_t ReadInt16(const unsigned char* data, std::size_t size, std::size_t offset) {
        return at(data, size, offset, 2).i16();
    }
    static std::int32_t ReadInt32(const unsigned char* data, std::size_t size, std::size_t offset) {
        return at(data, size, offset, 4).i32();
    }
    static std::int64_t ReadInt64(const unsigned char* data, std::size_t size, std::size_t offset) {
        return at(data, size, offset, 8).i64();
    }
    static double ReadDouble(const unsigned char* data, std::size_t size, std::size_t offset) {
        return at(data, size, offset, 8).f64();
    }

    // The same over a held byte vector.
    static std::uint8_t ReadByte(const std::vector<unsigned char>& b, std::size_t offset) {
        return ReadByte(b.data(), b.size(), offset);
    }
    static std::uint16_t ReadUInt16(const std::vector<unsigned char>& b, std::size_t offset) {
        return ReadUInt16(b.data(), b.size(), offset);
    }
    static std::uint32_t ReadUInt32(const std::vector<unsigned char>& b, std::size_t offset) {
        return ReadUInt32(b.data(), b.size(), offset);
    }
    static std::uint64_t ReadUInt64(const std::vector<unsigned char>& b, std::size_t offset) {
        return ReadUInt64(b.data(), b.size(), offset);
    }
    static std::int16_t ReadInt16(const std::vector<unsigned char>& b, std::size_t offset) {
        return ReadInt16(b.data(), b.size(), offset);
    }
    static std::int32_t ReadInt32(const std::vector<unsigned char>& b, std::size_t offset) {
        return ReadInt32(b.data(), b.size(), offset);
    }
    static std::int64_t ReadInt64(const std::vector<unsigned char>& b, std::size_t offset) {
        return ReadInt64(b.data(), b.size(), offset);
    }
    static double ReadDouble(const std::vector<unsigned char>& b, std::size_t offset) {
        return ReadDouble(b.data(), b.size(), offset);
    }

    // True when every bit of the mask is set in the value (an empty mask is
    // trivially all set).
    static bool BitmaskToBool(std::uint32_t value, std::uint32_t mask) { return (value & mask) == mask; }
    // The masked bits shifted down to bit 0; 0 for an empty mask.
    static std::uint32_t BitmaskToInt(std::uint32_t value, std::uint32_t mask);

private:
    static ByteReader at(const unsigned char* data, std::size_t size, std::size_t offset, std::size_t n) {
        if (data == nullptr || offset > size || n > size - offset) throw ShortRead();
        return ByteReader(data + offset, n);
    }
};

// The bytes a string stream holds, read in place: a reader over all of
// them, at the stream's read position. A stream that is not good gives an
// empty reader and is left as it is.
ByteReader StreamBytes(std::stringstream& s);
// Moves the stream's read position to pos of what StreamBytes saw; how far
// a reader over those bytes got is handed back to the stream this way.
void SetStreamPosition(std::stringstream& s, std::size_t pos);

}  // namespace common
