/*
 * Builds a ZIP archive in memory from the entries added to it. Each entry becomes a local file
 * header followed by its name and data. A matching central directory record, carrying that
 * header's offset, is collected separately and appended after all entries, then closed by an
 * end-of-central-directory record. Entries are stored as is or raw-deflated with zlib, and the CRC
 * is always taken over the uncompressed content. Only the uncompressed size can be declared
 * falsely, so tests can build archives whose headers disagree with their data.
 */
#pragma once

// Writes small ZIP packages in memory for tests, benchmarks and fuzz seeds.

#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

class ZipBuilder {
public:
    // A declared size other than the real one makes a lying entry.
    void add(const std::string& name, const std::string& content, bool deflate = true,
             long long declaredSize = -1) {
        // Entries keep their order of addition, which is also their order in the archive.
        m_entries.push_back(Entry{name, content, deflate, declaredSize});
    }

    std::vector<unsigned char> build() const {
        std::vector<unsigned char> out, central;
        for (const Entry& e : m_entries) {
            // The CRC covers the original content, not the deflated bytes, as the ZIP format
            // defines it.
            const std::uint32_t crc = static_cast<std::uint32_t>(
                crc32(0, reinterpret_cast<const Bytef*>(e.content.data()), static_cast<uInt>(e.content.size())));
            const std::string data = e.deflate ? deflateRaw(e.content) : e.content;
            // A declaredSize of -1 means the real length. For content "hello" with declaredSize
            // 1000, both headers claim 1000 uncompressed bytes while the CRC and the compressed
            // size stay true.
            const std::uint32_t size = e.declared >= 0 ? static_cast<std::uint32_t>(e.declared)
                                                       : static_cast<std::uint32_t>(e.content.size());
            // Offsets and sizes are written in 32 bits and the entry count in 16, with no ZIP64
            // records.
            const std::uint32_t offset = static_cast<std::uint32_t>(out.size());
            // Local header fields, in order: signature, version needed 20, flags 0, method (8 for
            // deflate, 0 for stored), time and date 0, CRC, compressed size, uncompressed size,
            // name length, and extra length 0.
            put32(out, 0x04034b50);
            put16(out, 20);
            put16(out, 0);
            put16(out, e.deflate ? 8 : 0);
            put16(out, 0);
            put16(out, 0);
            put32(out, crc);
            put32(out, static_cast<std::uint32_t>(data.size()));
            put32(out, size);
            put16(out, static_cast<std::uint16_t>(e.name.size()));
            put16(out, 0);
            out.insert(out.end(), e.name.begin(), e.name.end());
            out.insert(out.end(), data.begin(), data.end());

            // The central record repeats the local header's fields. It adds version made by,
            // comment length, disk number, internal and external attributes, and the local
            // header's offset, which is what readers use to find the entry.
            put32(central, 0x02014b50);
            put16(central, 20);
            put16(central, 20);
            put16(central, 0);
            put16(central, e.deflate ? 8 : 0);
            put16(central, 0);
            put16(central, 0);
            put32(central, crc);
            put32(central, static_cast<std::uint32_t>(data.size()));
            put32(central, size);
            put16(central, static_cast<std::uint16_t>(e.name.size()));
            put16(central, 0);
            put16(central, 0);
            put16(central, 0);
            put16(central, 0);
            put32(central, 0);
            put32(central, offset);
            central.insert(central.end(), e.name.begin(), e.name.end());
        }
        // The central directory starts where the last entry's data ends.
        const std::uint32_t centralOffset = static_cast<std::uint32_t>(out.size());
        out.insert(out.end(), central.begin(), central.end());
        // End record: disk numbers 0, the entry count written twice (this disk and in total), the
        // directory's size and offset, and comment length 0.
        put32(out, 0x06054b50);
        put16(out, 0);
        put16(out, 0);
        put16(out, static_cast<std::uint16_t>(m_entries.size()));
        put16(out, static_cast<std::uint16_t>(m_entries.size()));
        put32(out, static_cast<std::uint32_t>(central.size()));
        put32(out, centralOffset);
        put16(out, 0);
        return out;
    }

    static std::string deflateRaw(const std::string& in) {
        z_stream z = {};
        // Window bits -15 asks zlib for raw deflate, with no zlib header or checksum, which is the
        // form ZIP entries hold.
        deflateInit2(&z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
        // Sizing the buffer at deflateBound plus a margin lets a single Z_FINISH call take the
        // whole output, so no loop over deflate is needed.
        std::string out(deflateBound(&z, static_cast<uLong>(in.size())) + 16, '\0');
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
        z.avail_in = static_cast<uInt>(in.size());
        z.next_out = reinterpret_cast<Bytef*>(&out[0]);
        z.avail_out = static_cast<uInt>(out.size());
        deflate(&z, Z_FINISH);
        // Trims the buffer to the bytes actually produced.
        out.resize(z.total_out);
        deflateEnd(&z);
        return out;
    }

private:
    struct Entry {
        std::string name;
        std::string content;
        bool deflate;
        long long declared;
    };
    // Both writers emit little-endian bytes, the byte order of every ZIP field.
    static void put16(std::vector<unsigned char>& b, std::uint16_t v) {
        b.push_back(static_cast<unsigned char>(v));
        b.push_back(static_cast<unsigned char>(v >> 8));
    }
    static void put32(std::vector<unsigned char>& b, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) b.push_back(static_cast<unsigned char>(v >> (8 * i)));
    }
    std::vector<Entry> m_entries;
};

}  // namespace testsupport
