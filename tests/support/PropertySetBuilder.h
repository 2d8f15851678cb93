/*
 * section calls collect sections, and build serialises them. The stream holds a header, a section
 * count, then one 20-byte list entry per section with its format id and stream offset, then each
 * section body: size, count, id/offset pairs and values padded to four bytes. The declared fields
 * and Property::offset replace computed numbers so tests can write streams that contradict
 * themselves.
 */
#pragma once

// Writes OLE property-set streams (the summary streams of compound files)
// for tests and fuzz seeds.

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

class PropertySetBuilder {
public:
    typedef std::vector<unsigned char> Bytes;

    // The ids live in static storage, so Section can hold the pointer for the builder's lifetime.
    static const unsigned char* summaryId() {
        static const unsigned char id[16] = {0xE0, 0x85, 0x9F, 0xF2, 0xF9, 0x4F, 0x68, 0x10,
                                             0xAB, 0x91, 0x08, 0x00, 0x2B, 0x27, 0xB3, 0xD9};
        return id;
    }
    static const unsigned char* docSummaryId() {
        static const unsigned char id[16] = {0x02, 0xD5, 0xCD, 0xD5, 0x9C, 0x2E, 0x1B, 0x10,
                                             0x93, 0x97, 0x08, 0x00, 0x2B, 0x2C, 0xF9, 0xAE};
        return id;
    }

    // Typed values: type, padding, value.
    static Bytes i2(unsigned v) { return typed(0x02, {u8(v), u8(v >> 8), 0, 0}); }
    static Bytes i4(std::uint32_t v) { return typed(0x03, le32(v)); }
    // The low 32 bits are written first, then the high 32 bits, after the type word.
    static Bytes filetime(std::uint64_t v) {
        Bytes b = le32(static_cast<std::uint32_t>(v));
        Bytes hi = le32(static_cast<std::uint32_t>(v >> 32));
        b.insert(b.end(), hi.begin(), hi.end());
        return typed(0x40, b);
    }
    // A byte count, then the bytes as given (the caller adds the NUL).
    static Bytes lpstr(const std::string& bytes, std::uint32_t declared = 0xFFFFFFFFu) {
        // The sentinel means "use the real length"; any other value is written as given, so the
        // count can disagree with the bytes.
        Bytes b = le32(declared == 0xFFFFFFFFu ? static_cast<std::uint32_t>(bytes.size()) : declared);
        b.insert(b.end(), bytes.begin(), bytes.end());
        return typed(0x1E, b);
    }
    // A count of 16-bit units (a NUL added and counted), then the units.
    static Bytes lpwstr(const std::u16string& text) {
        // The count includes the added NUL: u"ab" gives 3, then six bytes of units. build pads the
        // value to four bytes.
        Bytes b = le32(static_cast<std::uint32_t>(text.size() + 1));
        for (char16_t c : text) {
            b.push_back(u8(c));
            b.push_back(u8(c >> 8));
        }
        b.push_back(0);
        b.push_back(0);
        return typed(0x1F, b);
    }

    struct Property {
        std::uint32_t id;
        Bytes value;
        std::uint32_t offset = 0xFFFFFFFFu;  // given: the entry points there, the value is not written
    };
    struct Section {
        const unsigned char* fmtid;
        std::vector<Property> properties;
        std::uint32_t declaredCount = 0xFFFFFFFFu;  // as many as there are
        std::uint32_t declaredSize = 0xFFFFFFFFu;   // the real size
    };

    PropertySetBuilder& section(const unsigned char* fmtid, const std::vector<Property>& properties) {
        // Brace initialisation leaves declaredCount and declaredSize at their sentinels, so both
        // are computed.
        m_sections.push_back(Section{fmtid, properties});
        return *this;
    }
    PropertySetBuilder& section(const Section& s) {
        m_sections.push_back(s);
        return *this;
    }
    // Claims more sections than the stream holds.
    PropertySetBuilder& declaredSections(std::uint32_t n) {
        // 0 keeps the real section count (see build).
        m_declaredSections = n;
        return *this;
    }

    Bytes build() const {
        Bytes out = {0xFE, 0xFF, 0x00, 0x00, 0x05, 0x01, 0x02, 0x00};
        out.resize(24, 0);  // the class id
        append(out, le32(m_declaredSections ? m_declaredSections : static_cast<std::uint32_t>(m_sections.size())));
        const std::size_t listAt = out.size();
        // List entries start zeroed and are filled in as each section is written.
        out.resize(listAt + 20 * m_sections.size(), 0);
        for (std::size_t i = 0; i < m_sections.size(); ++i) {
            const Section& s = m_sections[i];
            const std::size_t at = listAt + 20 * i;
            for (int k = 0; k < 16; ++k) out[at + k] = s.fmtid[k];
            // A section's offset is the stream length at that moment, after all earlier bodies:
            // with one section it is 24 + 4 + 20 = 48.
            put32(out, at + 16, static_cast<std::uint32_t>(out.size()));
            Bytes body;
            const std::size_t n = s.properties.size();
            // Values start after the size and count (8 bytes) and 8 bytes per id/offset pair: two
            // properties put the first value at 24.
            const std::size_t offset = 8 + 8 * n;
            Bytes values;
            append(body, le32(0));  // size, patched below
            append(body, le32(s.declaredCount != 0xFFFFFFFFu ? s.declaredCount : static_cast<std::uint32_t>(n)));
            for (const Property& p : s.properties) {
                append(body, le32(p.id));
                // A given offset is written as is and nothing is appended to values, so later
                // values are not shifted.
                if (p.offset != 0xFFFFFFFFu) {
                    append(body, le32(p.offset));
                    continue;
                }
                append(body, le32(static_cast<std::uint32_t>(offset + values.size())));
                Bytes v = p.value;
                while (v.size() % 4 != 0) v.push_back(0);
                append(values, v);
            }
            append(body, values);
            // The size is patched in once the body is complete, so it covers the values too.
            put32(body, 0, s.declaredSize != 0xFFFFFFFFu ? s.declaredSize : static_cast<std::uint32_t>(body.size()));
            append(out, body);
        }
        return out;
    }

private:
    static unsigned char u8(unsigned v) { return static_cast<unsigned char>(v & 0xFF); }
    static Bytes le32(std::uint32_t v) { return {u8(v), u8(v >> 8), u8(v >> 16), u8(v >> 24)}; }
    static void append(Bytes& to, const Bytes& b) { to.insert(to.end(), b.begin(), b.end()); }
    // Overwrites four bytes in place; at + 3 must already lie inside b.
    static void put32(Bytes& b, std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) b[at + i] = u8(v >> (8 * i));
    }
    static Bytes typed(unsigned type, const Bytes& value) {
        Bytes b = {u8(type), u8(type >> 8), 0, 0};
        append(b, value);
        return b;
    }

    std::vector<Section> m_sections;
    std::uint32_t m_declaredSections = 0;
};

}  // namespace testsupport
