/*
 * Tests a cursor that reads little-endian integers and doubles from a byte span, and the
 * offset-based Convertor helpers that use the same encoding. Each test builds a small buffer,
 * reads through it, and checks both the values and the cursor's position and remaining count. A
 * failed read throws ShortRead and must leave the position where it was, so a later read still
 * succeeds. Sub-readers and rest() carve out bounded views whose reads cannot pass their own end,
 * even when the parent has more bytes. The bitmask cases fix how a mask tests a value's bits and
 * how the selected bits are packed into a small integer.
 */
#include "Common/ByteReader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <vector>

using common::ByteReader;
using common::Convertor;
using common::ShortRead;

namespace {

// 1, 0x0302, 0x07060504, 0x0F0E0D0C0B0A0908 one after the other.
std::vector<unsigned char> counting(std::size_t n) {
    // Byte values wrap at 256, so every byte is distinct only in buffers of up to 255 bytes; the
    // tests here use at most 16.
    std::vector<unsigned char> b(n);
    for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<unsigned char>(i + 1);
    return b;
}

// Copies the double's bit pattern into a 64-bit integer with memcpy and shifts out one byte at a
// time, lowest first, so the buffer is little-endian whatever the host byte order.
std::vector<unsigned char> doubleBytes(double d) {
    std::uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    std::vector<unsigned char> b;
    for (int i = 0; i < 8; ++i) b.push_back(static_cast<unsigned char>(bits >> (8 * i)));
    return b;
}

}  // namespace

// The fields take 1 + 2 + 4 + 8 = 15 bytes, which is all of the buffer, so the cursor ends at 15
// with nothing left.
TEST(ByteReaderTest, ReadsLittleEndianFieldsInOrder) {
    const std::vector<unsigned char> b = counting(15);
    ByteReader r(b);
    EXPECT_EQ(r.u8(), 0x01);
    EXPECT_EQ(r.u16(), 0x0302);
    EXPECT_EQ(r.u32(), 0x07060504u);
    EXPECT_EQ(r.u64(), 0x0F0E0D0C0B0A0908ull);
    EXPECT_EQ(r.position(), 15u);
    EXPECT_EQ(r.remaining(), 0u);
    EXPECT_TRUE(r.atEnd());
}

TEST(ByteReaderTest, SignedFieldsKeepTheirSign) {
    // Each field is little-endian two's complement: FE FF is 0xFFFE, which is -2 as an int16, and
    // the last byte, 0x80, read as i8 is -128, the lowest signed byte.
    const std::vector<unsigned char> b = {0xFE, 0xFF, 0xFD, 0xFF, 0xFF, 0xFF, 0xFC, 0xFF, 0xFF,
                                          0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x80};
    ByteReader r(b);
    EXPECT_EQ(r.i16(), -2);
    EXPECT_EQ(r.i32(), -3);
    EXPECT_EQ(r.i64(), -4);
    EXPECT_EQ(r.i8(), -128);
}

TEST(ByteReaderTest, DoublesAreReadBitForBit) {
    // Zero, a negative, an inexact fraction, the largest finite double and the smallest subnormal
    // are all compared for exact equality, so no bit may be lost or normalized; the cursor and
    // ReadDouble at offset 0 must agree.
    for (double d : {0.0, -1.5, 3.141592653589793, std::numeric_limits<double>::max(),
                     std::numeric_limits<double>::denorm_min()}) {
        const std::vector<unsigned char> b = doubleBytes(d);
        ByteReader r(b);
        EXPECT_EQ(r.f64(), d);
        EXPECT_EQ(Convertor::ReadDouble(b, 0), d);
    }
}

TEST(ByteReaderTest, EveryReadPastTheEndThrowsAndLeavesThePositionAlone) {
    // Three bytes in all; after the first u8 only two remain, so every case below asks for at
    // least three and must fail, and a skip of 2^64 - 1 must throw rather than wrap the position
    // back into range.
    const std::vector<unsigned char> b = counting(3);
    // Plain function pointers are enough because none of the lambdas capture anything.
    struct Case {
        const char* what;
        void (*read)(ByteReader&);
    };
    const Case cases[] = {
        {"u32", [](ByteReader& r) { r.u32(); }},
        {"u64", [](ByteReader& r) { r.u64(); }},
        {"i32", [](ByteReader& r) { r.i32(); }},
        {"f64", [](ByteReader& r) { r.f64(); }},
        {"skip", [](ByteReader& r) { r.skip(3); }},
        {"huge skip", [](ByteReader& r) { r.skip(std::numeric_limits<std::uint64_t>::max()); }},
        {"bytes", [](ByteReader& r) {
             unsigned char out[3];
             r.bytes(out, 3);
         }},
        {"sub", [](ByteReader& r) { r.sub(3); }},
        {"seek", [](ByteReader& r) { r.seek(4); }},
    };
    // Each case gets a fresh reader advanced by one byte; after the throw the position must still
    // be 1 and the next u16 must still read 0x0302, so a failed read consumes nothing.
    for (const Case& c : cases) {
        ByteReader r(b);
        r.u8();
        EXPECT_THROW(c.read(r), ShortRead) << c.what;
        EXPECT_EQ(r.position(), 1u) << c.what;
        EXPECT_EQ(r.u16(), 0x0302) << c.what;
    }
}

TEST(ByteReaderTest, AnEmptyOrNullSpanHasNothingToRead) {
    // A default reader and one built from a null pointer with a length of 100 both hold no bytes;
    // the null reader's length is not used, and skipping zero bytes still succeeds.
    ByteReader none;
    EXPECT_EQ(none.remaining(), 0u);
    EXPECT_THROW(none.u8(), ShortRead);
    ByteReader null(nullptr, 100);
    EXPECT_EQ(null.size(), 0u);
    EXPECT_THROW(null.u8(), ShortRead);
    EXPECT_NO_THROW(null.skip(0));
}

TEST(ByteReaderTest, ASubReaderIsBoundedToItsRecordAndAdvancesTheParent) {
    const std::vector<unsigned char> b = counting(10);
    ByteReader r(b);
    r.u8();
    // From position 1, sub(4) covers bytes 1 to 4 (values 2 to 5) and moves the parent to 5; the
    // record's u16 reads 0x0302 and leaves two bytes.
    ByteReader record = r.sub(4);
    EXPECT_EQ(r.position(), 5u);
    EXPECT_EQ(record.size(), 4u);
    EXPECT_EQ(record.u16(), 0x0302);
    // The record claims more than it holds: the read stops at its end even
    // though the parent has bytes after it.
    EXPECT_THROW(record.u32(), ShortRead);
    // The failed u32 did not move the record, so its last two bytes still read here.
    EXPECT_EQ(record.u16(), 0x0504);
    EXPECT_EQ(r.u8(), 0x06);
    // rest() takes the four bytes after position 6 and moves the parent to its end.
    ByteReader rest = r.rest();
    EXPECT_EQ(rest.size(), 4u);
    EXPECT_TRUE(r.atEnd());
}

// seek takes an absolute position, and a position equal to the size (6) is allowed and lands at
// the end. take(2) returns a pointer into the caller's buffer at the current position and moves
// the cursor past the bytes it hands out.
TEST(ByteReaderTest, SeekAndTakeStayInsideTheSpan) {
    const std::vector<unsigned char> b = counting(6);
    ByteReader r(b);
    r.seek(4);
    EXPECT_EQ(r.u16(), 0x0605);
    r.seek(6);
    EXPECT_TRUE(r.atEnd());
    r.seek(1);
    const unsigned char* p = r.take(2);
    EXPECT_EQ(p, b.data() + 1);
    EXPECT_EQ(r.current(), b.data() + 3);
}

// Offsets are absolute: ReadUInt32 at 12 reads bytes 12 to 15 (values 13 to 16), which gives
// 0x100F0E0D, and the pointer-and-length overload reads the same way as the vector one. All-0xFF
// bytes read as -1 at every signed width.
TEST(ConvertorTest, ReadsFieldsAtAnOffset) {
    const std::vector<unsigned char> b = counting(16);
    EXPECT_EQ(Convertor::ReadByte(b, 15), 0x10);
    EXPECT_EQ(Convertor::ReadUInt16(b, 1), 0x0302);
    EXPECT_EQ(Convertor::ReadUInt32(b.data(), b.size(), 12), 0x100F0E0Du);
    EXPECT_EQ(Convertor::ReadUInt64(b, 8), 0x100F0E0D0C0B0A09ull);
    const std::vector<unsigned char> neg = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(Convertor::ReadInt16(neg, 6), -1);
    EXPECT_EQ(Convertor::ReadInt32(neg, 4), -1);
    EXPECT_EQ(Convertor::ReadInt64(neg, 0), -1);
}

// With 8 bytes, each offset leaves fewer bytes than the field needs: a byte at 8 is past the end,
// and a u16 at 7 has only one byte. An offset of SIZE_MAX - 1 would wrap when the width is added
// and must still be refused.
TEST(ConvertorTest, FieldsThatDoNotFitThrow) {
    const std::vector<unsigned char> b = counting(8);
    struct Case {
        const char* what;
        std::size_t offset;
        void (*read)(const std::vector<unsigned char>&, std::size_t);
    };
    const Case cases[] = {
        {"byte at the end", 8, [](const std::vector<unsigned char>& v, std::size_t o) { Convertor::ReadByte(v, o); }},
        {"u16 across the end", 7, [](const std::vector<unsigned char>& v, std::size_t o) { Convertor::ReadUInt16(v, o); }},
        {"u32 across the end", 5, [](const std::vector<unsigned char>& v, std::size_t o) { Convertor::ReadUInt32(v, o); }},
        {"u64 across the end", 1, [](const std::vector<unsigned char>& v, std::size_t o) { Convertor::ReadUInt64(v, o); }},
        {"i16 far out", 1000, [](const std::vector<unsigned char>& v, std::size_t o) { Convertor::ReadInt16(v, o); }},
        {"i32 wrapping offset", std::numeric_limits<std::size_t>::max() - 1,
         [](const std::vector<unsigned char>& v, std::size_t o) { Convertor::ReadInt32(v, o); }},
        {"i64 across the end", 4, [](const std::vector<unsigned char>& v, std::size_t o) { Convertor::ReadInt64(v, o); }},
        {"double across the end", 2, [](const std::vector<unsigned char>& v, std::size_t o) { Convertor::ReadDouble(v, o); }},
    };
    for (const Case& c : cases) EXPECT_THROW(c.read(b, c.offset), ShortRead) << c.what;
    // A null pointer is refused even with a length of 4.
    EXPECT_THROW(Convertor::ReadByte(nullptr, 4, 0), ShortRead);
}

// BitmaskToBool is true only when every bit of the mask is set in the value. BitmaskToInt keeps
// the masked bits and shifts them down to bit 0; for example, 0xABCD with mask 0xFF0 gives 0xBC,
// and 0xC0000000 with itself gives 3.
TEST(ConvertorTest, BitmaskHelpers) {
    struct Case {
        std::uint32_t value, mask;
        bool allSet;
        std::uint32_t field;
    };
    const Case cases[] = {
        {0x00000000u, 0x00000001u, false, 0},
        {0x00000001u, 0x00000001u, true, 1},
        {0x000000F0u, 0x000000F0u, true, 0xF},
        {0x00000050u, 0x000000F0u, false, 0x5},
        {0x0000ABCDu, 0x00000FF0u, false, 0xBC},
        {0x0000FFFFu, 0x00000FF0u, true, 0xFF},
        {0x80000000u, 0x80000000u, true, 1},
        {0xC0000000u, 0xC0000000u, true, 3},
        {0x12345678u, 0xFFFFFFFFu, false, 0x12345678u},
        {0xFFFFFFFFu, 0xFFFFFFFFu, true, 0xFFFFFFFFu},
        // A mask with a gap keeps the gap: bits 1 and 3 -> 0b101.
        {0x0000000Au, 0x0000000Au, true, 0x5},
        {0x00000008u, 0x0000000Au, false, 0x4},
        // An empty mask selects nothing and asks for nothing.
        {0xFFFFFFFFu, 0x00000000u, true, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Convertor::BitmaskToBool(c.value, c.mask), c.allSet) << std::hex << c.value << " " << c.mask;
        EXPECT_EQ(Convertor::BitmaskToInt(c.value, c.mask), c.field) << std::hex << c.value << " " << c.mask;
    }
}
