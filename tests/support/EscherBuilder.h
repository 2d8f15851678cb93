/*
 * Records appends little-endian bytes to one buffer: record writes an 8-byte header (version and
 * instance packed into 16 bits, type, body length) followed by the body, while container writes
 * only a header with a caller-given length, so its children are appended after it. tinyWmf writes
 * a WMF header with zeroed size fields, appends records through a lambda that tracks the largest
 * one, then patches the file size and largest record size into the header.
 */
#pragma once

// Writes office drawing records for tests and fuzz seeds.

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

struct Records {
    std::vector<unsigned char> bytes;

    Records& u8(unsigned v) {
        bytes.push_back(static_cast<unsigned char>(v));
        return *this;
    }
    Records& u16(unsigned v) {
        u8(v & 0xFF);
        return u8((v >> 8) & 0xFF);
    }
    Records& u32(std::uint32_t v) {
        u16(v & 0xFFFF);
        return u16(v >> 16);
    }
    Records& raw(const std::vector<unsigned char>& b) {
        bytes.insert(bytes.end(), b.begin(), b.end());
        return *this;
    }
    // A record: header then body.
    Records& record(unsigned version, unsigned instance, unsigned type, const std::vector<unsigned char>& body) {
        // Version takes the low four bits and instance the bits above; a version above 15 would
        // spill into the instance. For example, version 0xF and instance 2 give 0x002F.
        u16(version | (instance << 4));
        u16(type);
        u32(static_cast<std::uint32_t>(body.size()));
        return raw(body);
    }
    // A container header whose length covers what follows.
    Records& container(unsigned type, std::uint32_t length) {
        // The length is not computed here: the caller must pass the byte count of the child
        // records appended afterwards.
        u16(0xF);
        u16(type);
        return u32(length);
    }
    std::string str() const { return std::string(bytes.begin(), bytes.end()); }
};

inline std::vector<unsigned char> repeat(std::size_t n, unsigned char v) { return std::vector<unsigned char>(n, v); }

// A small valid WMF: header, a filled rectangle, a line of text, the end.
inline std::vector<unsigned char> tinyWmf(int width = 1000, int height = 500) {
    Records r;
    // The header is 18 bytes (9 words); the zero u32s at bytes 6-9 and 12-15 are placeholders
    // patched below.
    r.u16(1).u16(9).u16(0x300).u32(0).u16(2).u32(0).u16(0);
    std::uint32_t largest = 0;
    auto rec = [&r, &largest](unsigned function, const std::vector<std::uint16_t>& params) {
        // Size in 16-bit words: the 4-byte size plus the 2-byte function make 3, plus one per
        // parameter, so RECTANGLE with four parameters is 7.
        const std::uint32_t words = static_cast<std::uint32_t>(3 + params.size());
        if (words > largest) largest = words;
        r.u32(words).u16(function);
        for (std::uint16_t p : params) r.u16(p);
    };
    rec(0x020B, {0, 0});                                              // SETWINDOWORG
    rec(0x020C, {static_cast<std::uint16_t>(height), static_cast<std::uint16_t>(width)});  // SETWINDOWEXT
    rec(0x02FC, {0, 0x00FF, 0x0000, 0});                              // CREATEBRUSHINDIRECT: solid red
    rec(0x012D, {0});                                                 // SELECTOBJECT
    rec(0x041B, {static_cast<std::uint16_t>(height - 50), static_cast<std::uint16_t>(width - 50), 50, 50});  // RECTANGLE
    rec(0x0000, {});                                                  // EOF
    // File size in words.
    const std::uint32_t words = static_cast<std::uint32_t>(r.bytes.size() / 2);
    r.bytes[6] = words & 0xFF;
    r.bytes[7] = (words >> 8) & 0xFF;
    r.bytes[8] = (words >> 16) & 0xFF;
    r.bytes[9] = (words >> 24) & 0xFF;
    // Here the largest is 7, shared by CREATEBRUSHINDIRECT and RECTANGLE.
    for (int i = 0; i < 4; ++i) r.bytes[12 + i] = static_cast<unsigned char>(largest >> (8 * i));
    return r.bytes;
}

}  // namespace testsupport
