#pragma once

// Builds small version-3 compound files in memory for tests, benchmarks and
// fuzz seeds. Streams under 4096 bytes go to the mini stream, as the format
// requires. The layout is reported so tests can damage it on purpose.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace testsupport {

class CfbBuilder {
public:
    static constexpr std::uint32_t kFree = 0xFFFFFFFFu;
    static constexpr std::uint32_t kEnd = 0xFFFFFFFEu;
    static constexpr std::uint32_t kFatSect = 0xFFFFFFFDu;
    static constexpr std::uint32_t kNone = 0xFFFFFFFFu;

    // Returns the entry index; parent 0 is the root.
    int addStream(const std::wstring& name, const std::vector<unsigned char>& data, int parent = 0) {
        m_nodes.push_back(Node{name, 2, data, parent});
        return static_cast<int>(m_nodes.size());
    }
    int addStorage(const std::wstring& name, int parent = 0) {
        m_nodes.push_back(Node{name, 1, {}, parent});
        return static_cast<int>(m_nodes.size());
    }

    // Layout of the last build, in sector numbers.
    std::vector<std::uint32_t> fatSectors;
    std::uint32_t dirStart = kEnd;
    std::uint32_t sbdStart = kEnd;
    std::uint32_t miniStreamStart = kEnd;
    std::vector<std::uint32_t> streamStart;  // per added node; mini sector for mini streams
    std::vector<bool> streamIsMini;

    static std::size_t sectorOffset(std::uint32_t sector) { return (sector + 1) * 512u; }

    std::vector<unsigned char> build() {
        const std::size_t entries = m_nodes.size() + 1;
        // Mini stream.
        std::vector<unsigned char> mini;
        std::vector<std::uint32_t> miniFat;
        streamStart.assign(m_nodes.size(), kEnd);
        streamIsMini.assign(m_nodes.size(), false);
        std::vector<std::uint32_t> bigSectors(m_nodes.size(), 0);
        for (std::size_t i = 0; i < m_nodes.size(); ++i) {
            const Node& n = m_nodes[i];
            if (n.type != 2) continue;
            if (n.data.size() < 4096) {
                streamIsMini[i] = true;
                const std::uint32_t first = static_cast<std::uint32_t>(miniFat.size());
                const std::size_t count = n.data.empty() ? 1 : (n.data.size() + 63) / 64;
                streamStart[i] = first;
                for (std::size_t k = 0; k < count; ++k)
                    miniFat.push_back(k + 1 < count ? first + static_cast<std::uint32_t>(k) + 1 : kEnd);
                mini.insert(mini.end(), n.data.begin(), n.data.end());
                mini.resize(miniFat.size() * 64, 0);
            } else {
                bigSectors[i] = static_cast<std::uint32_t>((n.data.size() + 511) / 512);
            }
        }
        const std::uint32_t nDir = static_cast<std::uint32_t>((entries * 128 + 511) / 512);
        const std::uint32_t nSbd = static_cast<std::uint32_t>((miniFat.size() * 4 + 511) / 512);
        const std::uint32_t nMini = static_cast<std::uint32_t>((mini.size() + 511) / 512);
        std::uint32_t nBig = 0;
        for (std::uint32_t s : bigSectors) nBig += s;
        std::uint32_t nFat = 1;
        while (nFat * 128 < nFat + nDir + nSbd + nMini + nBig) ++nFat;
        const std::uint32_t total = nFat + nDir + nSbd + nMini + nBig;

        std::vector<std::uint32_t> fat(nFat * 128, kFree);
        std::uint32_t next = 0;
        fatSectors.clear();
        for (std::uint32_t k = 0; k < nFat; ++k) {
            fatSectors.push_back(next);
            fat[next++] = kFatSect;
        }
        auto chain = [&](std::uint32_t count) {
            if (count == 0) return kEnd;
            const std::uint32_t first = next;
            for (std::uint32_t k = 0; k < count; ++k, ++next) fat[next] = k + 1 < count ? next + 1 : kEnd;
            return first;
        };
        dirStart = chain(nDir);
        sbdStart = chain(nSbd);
        miniStreamStart = chain(nMini);
        for (std::size_t i = 0; i < m_nodes.size(); ++i)
            if (bigSectors[i] != 0) streamStart[i] = chain(bigSectors[i]);

        std::vector<unsigned char> out((total + 1) * 512u, 0);
        static const unsigned char kSig[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
        for (int i = 0; i < 8; ++i) out[i] = kSig[i];
        put16(out, 24, 0x3E);
        put16(out, 26, 3);
        put16(out, 28, 0xFFFE);  // bytes FE FF
        put16(out, 30, 9);
        put16(out, 32, 6);
        put32(out, 44, nFat);
        put32(out, 48, dirStart);
        put32(out, 56, 4096);
        put32(out, 60, nSbd ? sbdStart : kEnd);
        put32(out, 64, nSbd);
        put32(out, 68, kEnd);
        put32(out, 72, 0);
        for (int i = 0; i < 109; ++i)
            put32(out, 76 + 4 * i, i < static_cast<int>(nFat) ? fatSectors[i] : kFree);
        for (std::size_t i = 0; i < fat.size(); ++i)
            put32(out, sectorOffset(fatSectors[i / 128]) + (i % 128) * 4, fat[i]);
        for (std::size_t i = 0; i < nSbd * 128u; ++i)
            put32(out, sectorOffset(sbdStart + static_cast<std::uint32_t>(i / 128)) + (i % 128) * 4,
                  i < miniFat.size() ? miniFat[i] : kFree);
        for (std::size_t i = 0; i < mini.size(); ++i)
            out[sectorOffset(miniStreamStart + static_cast<std::uint32_t>(i / 512)) + i % 512] = mini[i];
        for (std::size_t n = 0; n < m_nodes.size(); ++n) {
            if (bigSectors[n] == 0) continue;
            const std::vector<unsigned char>& d = m_nodes[n].data;
            for (std::size_t i = 0; i < d.size(); ++i)
                out[sectorOffset(streamStart[n] + static_cast<std::uint32_t>(i / 512)) + i % 512] = d[i];
        }

        // Directory: each parent's children as a chain of right siblings.
        std::vector<std::uint32_t> child(entries, kNone), right(entries, kNone);
        std::vector<std::uint32_t> last(entries, kNone);
        for (std::size_t i = 0; i < m_nodes.size(); ++i) {
            const std::uint32_t id = static_cast<std::uint32_t>(i + 1);
            const std::size_t p = static_cast<std::size_t>(m_nodes[i].parent);
            if (last[p] == kNone) child[p] = id; else right[last[p]] = id;
            last[p] = id;
        }
        for (std::size_t e = 0; e < nDir * 4u; ++e) {
            const std::size_t at = sectorOffset(dirStart + static_cast<std::uint32_t>(e / 4)) + (e % 4) * 128;
            if (e >= entries) {
                put32(out, at + 68, kNone);
                put32(out, at + 72, kNone);
                put32(out, at + 76, kNone);
                continue;
            }
            std::wstring name = e == 0 ? std::wstring(L"Root Entry") : m_nodes[e - 1].name;
            for (std::size_t c = 0; c < name.size() && c < 31; ++c)
                put16(out, at + 2 * c, static_cast<std::uint16_t>(name[c]));
            put16(out, at + 64, static_cast<std::uint16_t>((name.size() + 1) * 2));
            out[at + 66] = e == 0 ? 5 : static_cast<unsigned char>(m_nodes[e - 1].type);
            out[at + 67] = 1;
            put32(out, at + 68, kNone);
            put32(out, at + 72, right[e]);
            put32(out, at + 76, child[e]);
            if (e == 0) {
                put32(out, at + 116, nMini ? miniStreamStart : kEnd);
                put32(out, at + 120, static_cast<std::uint32_t>(mini.size()));
            } else if (m_nodes[e - 1].type == 2) {
                put32(out, at + 116, streamStart[e - 1]);
                put32(out, at + 120, static_cast<std::uint32_t>(m_nodes[e - 1].data.size()));
            }
        }
        return out;
    }

    static void put16(std::vector<unsigned char>& b, std::size_t at, std::uint16_t v) {
        b[at] = static_cast<unsigned char>(v);
        b[at + 1] = static_cast<unsigned char>(v >> 8);
    }
    static void put32(std::vector<unsigned char>& b, std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) b[at + i] = static_cast<unsigned char>(v >> (8 * i));
    }
    static std::uint32_t get32(const std::vector<unsigned char>& b, std::size_t at) {
        return static_cast<std::uint32_t>(b[at]) | (static_cast<std::uint32_t>(b[at + 1]) << 8) |
               (static_cast<std::uint32_t>(b[at + 2]) << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
    }
    // FAT entry of a sector, for damaging chains.
    std::size_t fatEntryOffset(std::uint32_t sector) const {
        return sectorOffset(fatSectors[sector / 128]) + (sector % 128) * 4;
    }
    // Directory entry offset.
    std::size_t entryOffset(std::size_t index) const {
        return sectorOffset(dirStart + static_cast<std::uint32_t>(index / 4)) + (index % 4) * 128;
    }

    static std::vector<unsigned char> pattern(std::size_t size, unsigned seed) {
        std::vector<unsigned char> d(size);
        std::uint32_t x = seed * 2654435761u + 1;
        for (std::size_t i = 0; i < size; ++i) {
            x = x * 1664525u + 1013904223u;
            d[i] = static_cast<unsigned char>(x >> 24);
        }
        return d;
    }

    static bool writeFile(const std::string& path, const std::vector<unsigned char>& bytes) {
        FILE* f = std::fopen(path.c_str(), "wb");
        if (f == nullptr) return false;
        const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
        return std::fclose(f) == 0 && ok;
    }

private:
    struct Node {
        std::wstring name;
        int type;
        std::vector<unsigned char> data;
        int parent;
    };
    std::vector<Node> m_nodes;
};

}  // namespace testsupport
