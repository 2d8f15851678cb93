#pragma once

// Writes BIFF8 workbook streams for tests and fuzz seeds.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "support/CfbBuilder.h"

namespace testsupport {

class BiffBuilder {
public:
    typedef std::vector<unsigned char> Bytes;

    struct Body {
        Bytes b;
        Body& u8(unsigned v) { b.push_back(static_cast<unsigned char>(v)); return *this; }
        Body& u16(unsigned v) { u8(v & 0xFF); return u8((v >> 8) & 0xFF); }
        Body& u32(std::uint32_t v) { u16(v & 0xFFFF); return u16(v >> 16); }
        Body& f64(double d) {
            std::uint64_t bits;
            std::memcpy(&bits, &d, 8);
            for (int i = 0; i < 8; ++i) u8(static_cast<unsigned>(bits >> (8 * i)) & 0xFF);
            return *this;
        }
        Body& raw(const Bytes& x) { b.insert(b.end(), x.begin(), x.end()); return *this; }
        // flags byte then characters (8-bit when all fit, else UTF-16)
        Body& chars(const std::wstring& s, bool wide = false) {
            u8(wide ? 1 : 0);
            for (wchar_t c : s) wide ? u16(static_cast<unsigned>(c)) : u8(static_cast<unsigned>(c));
            return *this;
        }
        Body& str16(const std::wstring& s, bool wide = false) { u16(static_cast<unsigned>(s.size())); return chars(s, wide); }
        Body& str8(const std::wstring& s, bool wide = false) { u8(static_cast<unsigned>(s.size())); return chars(s, wide); }
    };

    BiffBuilder& record(unsigned id, const Bytes& body) {
        Body h;
        h.u16(id).u16(static_cast<unsigned>(body.size()));
        m_stream.insert(m_stream.end(), h.b.begin(), h.b.end());
        m_stream.insert(m_stream.end(), body.begin(), body.end());
        return *this;
    }
    BiffBuilder& record(unsigned id, const Body& body) { return record(id, body.b); }
    BiffBuilder& bof(unsigned type) { return record(0x0809, Body().u16(0x0600).u16(type).u16(0).u16(0).u32(0).u32(0)); }
    BiffBuilder& eof() { return record(0x000A, Bytes()); }
    std::size_t size() const { return m_stream.size(); }
    // Patches a u32 at a byte offset (sheet positions in BOUNDSHEET).
    void patch32(std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) m_stream[at + i] = static_cast<unsigned char>(v >> (8 * i));
    }
    const Bytes& bytes() const { return m_stream; }

    // A compound file holding the stream under the given name.
    Bytes compound(const std::wstring& name = L"Workbook") const {
        Bytes stream = m_stream;
        if (stream.size() < 4096) stream.resize(4096, 0);  // a big-block stream, like real workbooks
        CfbBuilder cfb;
        cfb.addStream(name, stream);
        return cfb.build();
    }

private:
    Bytes m_stream;
};

}  // namespace testsupport
