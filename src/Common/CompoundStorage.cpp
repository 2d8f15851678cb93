#include "Common/CompoundStorage.h"

#include <cerrno>
#include <cstring>
#include <limits>
#include <memory>

#include "Common/ByteReader.h"
#include "Common/Logger.h"
#include "Common/WideString.h"

namespace {

const std::uint32_t kNoStream = 0xFFFFFFFFu;

std::string hexText(const unsigned char* bytes, std::size_t n) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string out;
    for (std::size_t i = 0; i < n; ++i) {
        out.push_back(kDigits[bytes[i] >> 4]);
        out.push_back(kDigits[bytes[i] & 0xF]);
    }
    return out;
}

bool sameName(const std::wstring& a, const wchar_t* b) { return b != nullptr && a == b; }

// The container's own rule: names compare without regard to case
// (upper-casing Latin letters; others compare as they are).
wchar_t foldName(wchar_t c) {
    if ((c >= L'a' && c <= L'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7)) return static_cast<wchar_t>(c - 0x20);
    return c;
}

bool sameNameIgnoringCase(const std::wstring& a, const wchar_t* b) {
    if (b == nullptr) return false;
    std::size_t i = 0;
    for (; i < a.size() && b[i] != 0; ++i)
        if (foldName(a[i]) != foldName(b[i])) return false;
    return i == a.size() && b[i] == 0;
}

}  // namespace

CCompoundStorage::CCompoundStorage()
    : m_file(nullptr),
      m_memory(nullptr),
      m_fileSize(0),
      m_byteOrderOk(false),
      m_bigBlockSize(512),
      m_fatSectorCount(0),
      m_firstSbdSector(0),
      m_sbdSectorCount(0),
      m_smallBlockSize(64),
      m_miniStreamCutoff(kMiniStreamCutoff),
      m_firstDirSector(0) {}

CCompoundStorage::CCompoundStorage(const char* path) : CCompoundStorage() { OpenStorage(path); }

CCompoundStorage::~CCompoundStorage() { CloseFile(); }

void CCompoundStorage::CloseFile() {
    if (m_file != nullptr) {
        std::fclose(m_file);
        m_file = nullptr;
    }
    m_memory = nullptr;
    m_fileSize = 0;
    std::vector<unsigned char>().swap(m_ownBytes);
    m_entries.clear();
    m_entries.shrink_to_fit();
}

bool CCompoundStorage::ReadAt(long long offset, unsigned char* buffer, std::size_t count) {
    if (!isOpen() || offset < 0 || offset > m_fileSize) return false;
    if (static_cast<unsigned long long>(m_fileSize - offset) < count) return false;
    if (m_memory != nullptr) {
        if (count != 0) std::memcpy(buffer, m_memory + offset, count);
        return true;
    }
    if (fseeko(m_file, static_cast<off_t>(offset), SEEK_SET) != 0) return false;
    return std::fread(buffer, 1, count, m_file) == count;
}

std::size_t CCompoundStorage::ReadUpTo(long long offset, unsigned char* buffer, std::size_t count) {
    if (!isOpen() || offset < 0 || offset >= m_fileSize) return 0;
    const unsigned long long available = static_cast<unsigned long long>(m_fileSize - offset);
    if (available < count) count = static_cast<std::size_t>(available);
    if (m_memory != nullptr) {
        std::memcpy(buffer, m_memory + offset, count);
        return count;
    }
    if (fseeko(m_file, static_cast<off_t>(offset), SEEK_SET) != 0) return 0;
    return std::fread(buffer, 1, count, m_file);
}

bool CCompoundStorage::OpenStorage(const char* path) {
    CloseFile();
    if (path == nullptr) return false;
    m_file = std::fopen(path, "rb");
    if (m_file == nullptr) return false;
    if (fseeko(m_file, 0, SEEK_END) != 0) {
        CloseFile();
        return false;
    }
    m_fileSize = static_cast<long long>(ftello(m_file));
    fseeko(m_file, 0, SEEK_SET);
    return CheckAndParse();
}

bool CCompoundStorage::OpenStorage(const unsigned char* data, std::size_t size) {
    CloseFile();
    if (data == nullptr || size == 0 || size > static_cast<std::size_t>(std::numeric_limits<long long>::max()))
        return false;
    m_memory = data;
    m_fileSize = static_cast<long long>(size);
    return CheckAndParse();
}

bool CCompoundStorage::OpenStorage(std::vector<unsigned char> bytes) {
    CloseFile();
    if (bytes.empty()) return false;
    m_ownBytes.swap(bytes);
    m_memory = m_ownBytes.data();
    m_fileSize = static_cast<long long>(m_ownBytes.size());
    return CheckAndParse();
}

bool CCompoundStorage::CheckAndParse() {
    unsigned char order[2];
    m_byteOrderOk = ReadAt(28, order, 2) && hexText(order, 2) == "FEFF";
    unsigned char signature[8];
    bool signatureOk = false;
    if (ReadAt(0, signature, 8)) {
        const std::string text = hexText(signature, 8);
        signatureOk = text == "D0CF11E0A1B11AE1" || text == "0E11FC0DD0CF11E0";
    }
    if (!m_byteOrderOk || !signatureOk) {
        CloseFile();
        return false;
    }
    try {
        return ParseHeader();
    } catch (const common::ShortRead&) {
        // Every field read is checked; one that does not fit ends the parse.
        TSRO_LOG_ERROR("Compound file structure ends early");
        m_entries.clear();
        return false;
    }
}

int CCompoundStorage::mCheckVersion() {
    unsigned char version = 0;
    if (!ReadAt(26, &version, 1)) return -1;
    return version;
}

long long CCompoundStorage::CalcBigBlockFileOffset(long sector) const {
    return (static_cast<long long>(sector) + 1) * m_bigBlockSize;
}

long long CCompoundStorage::CalcSmallBlockFileOffset(long miniSector) const {
    if (m_entries.empty() || miniSector < 0) return -1;
    const ContainerEntry& root = m_entries[0];
    const long perSector = m_bigBlockSize / m_smallBlockSize;
    const unsigned long index = static_cast<unsigned long>(miniSector / perSector);
    // The mini stream is the root entry's stream: nothing outside it.
    if (index >= root.chain.size()) return -1;
    if (static_cast<unsigned long long>(miniSector) * m_smallBlockSize >= root.size) return -1;
    return CalcBigBlockFileOffset(static_cast<long>(root.chain[index])) +
           (miniSector % perSector) * m_smallBlockSize;
}

bool CCompoundStorage::ReadMsat(const unsigned char* header, std::vector<std::uint32_t>& msat) {
    common::ByteReader fields(header, kHeaderSize);
    fields.seek(68);
    std::uint32_t next = fields.u32();
    const std::int32_t msatCount = fields.i32();
    for (int i = 0; i < 109; ++i) msat.push_back(fields.u32());
    if (msatCount <= 0) return true;

    const unsigned long long sectors = static_cast<unsigned long long>(m_fileSize) / m_bigBlockSize;
    std::vector<unsigned char> sector(static_cast<std::size_t>(m_bigBlockSize));
    // A looping MSAT chain cannot hold more sectors than the file.
    for (long long i = 0; i < msatCount && static_cast<std::int32_t>(next) >= 0; ++i) {
        if (static_cast<unsigned long long>(i) >= sectors || next >= sectors ||
            !ReadAt(CalcBigBlockFileOffset(static_cast<long>(next)), sector.data(), sector.size())) {
            TSRO_LOG_ERROR("MSAT read error");
            return false;
        }
        // Ids of FAT sectors, then the next MSAT sector.
        common::ByteReader ids(sector);
        const std::size_t perSector = sector.size() / 4 - 1;
        for (std::size_t k = 0; k < perSector; ++k) msat.push_back(ids.u32());
        next = ids.u32();
    }
    return true;
}

bool CCompoundStorage::ReadFat(const std::vector<std::uint32_t>& msat, long fatCount,
                               std::vector<std::uint32_t>& fat) {
    const unsigned long long sectors = static_cast<unsigned long long>(m_fileSize) / m_bigBlockSize;
    if (fatCount < 0 || static_cast<unsigned long long>(fatCount) > sectors) {
        TSRO_LOG_ERROR("Bad FAT sector count %ld", fatCount);
        return false;
    }
    const std::size_t perSector = static_cast<std::size_t>(m_bigBlockSize) / 4;
    fat.resize(static_cast<std::size_t>(fatCount) * perSector);
    std::vector<unsigned char> sector(static_cast<std::size_t>(m_bigBlockSize));
    for (long k = 0; k < fatCount; ++k) {
        if (static_cast<std::size_t>(k) >= msat.size()) return false;
        const std::uint32_t s = msat[static_cast<std::size_t>(k)];
        if (static_cast<std::int32_t>(s) < 0 || s >= sectors) {
            TSRO_LOG_ERROR("Bad FAT entry");
            return false;
        }
        if (!ReadAt(CalcBigBlockFileOffset(static_cast<long>(s)), sector.data(), sector.size())) {
            TSRO_LOG_ERROR("Can't read FAT");
            return false;
        }
        common::ByteReader ids(sector);
        for (std::size_t i = 0; i < perSector; ++i) fat[static_cast<std::size_t>(k) * perSector + i] = ids.u32();
    }
    return true;
}

bool CCompoundStorage::ReadSectorChain(std::uint32_t first, const std::vector<std::uint32_t>& fat,
                                       const char* what, std::vector<unsigned char>& out) {
    const unsigned long long sectors = static_cast<unsigned long long>(m_fileSize) / m_bigBlockSize;
    std::vector<bool> seen(static_cast<std::size_t>(sectors), false);
    const std::size_t size = static_cast<std::size_t>(m_bigBlockSize);
    for (std::uint32_t s = first; s < sectors;) {
        if (seen[s]) {
            TSRO_LOG_WARNING("%s chain loops at sector %u; cut there", what, s);
            break;
        }
        seen[s] = true;
        const std::size_t at = out.size();
        out.resize(at + size);
        if (!ReadAt(CalcBigBlockFileOffset(static_cast<long>(s)), &out[at], size)) {
            out.resize(at);
            TSRO_LOG_WARNING("%s chain: sector %u lies past the end of the file", what, s);
            break;
        }
        // A sector beyond the FAT has no successor.
        if (s >= fat.size()) break;
        s = fat[s];
    }
    return true;
}

bool CCompoundStorage::ParseHeader() {
    unsigned char header[kHeaderSize];
    if (!ReadAt(0, header, sizeof header)) {
        TSRO_LOG_ERROR("Can't read header");
        return false;
    }
    common::ByteReader fields(header, sizeof header);
    fields.seek(30);
    const unsigned shift = fields.u8();
    fields.skip(1);
    const unsigned miniShift = fields.u8();
    // Sizes the format allows (512 or 4096) and a little room; anything else
    // would make every position below meaningless.
    if (shift < 7 || shift > 16 || miniShift < 2 || miniShift > shift) {
        TSRO_LOG_ERROR("Bad sector sizes %u/%u", shift, miniShift);
        return false;
    }
    m_bigBlockSize = 1L << shift;
    m_smallBlockSize = 1L << miniShift;
    fields.seek(44);
    m_fatSectorCount = fields.i32();
    const std::uint32_t firstDir = fields.u32();
    m_firstDirSector = static_cast<long>(firstDir);
    fields.seek(60);
    const std::uint32_t firstSbd = fields.u32();
    m_firstSbdSector = static_cast<long>(firstSbd);
    m_sbdSectorCount = fields.i32();

    std::vector<std::uint32_t> msat;
    if (!ReadMsat(header, msat)) return false;
    std::vector<std::uint32_t> fat;
    if (!ReadFat(msat, m_fatSectorCount, fat)) return false;

    const unsigned long long sectors = static_cast<unsigned long long>(m_fileSize) / m_bigBlockSize;
    std::vector<std::uint32_t> sbd;
    if (firstSbd != 0 && firstSbd < sectors) {
        std::vector<unsigned char> bytes;
        ReadSectorChain(firstSbd, fat, "SBD", bytes);
        common::ByteReader ids(bytes);
        sbd.resize(bytes.size() / 4);
        for (std::uint32_t& id : sbd) id = ids.u32();
    }

    std::vector<unsigned char> directory;
    ReadSectorChain(firstDir, fat, "Directory", directory);
    const std::size_t count = directory.size() / 128;
    m_entries.reserve(count);

    // Every chain together may hold each block of the file a few times over,
    // which valid files never need; this keeps hostile chains from costing
    // entries x sectors.
    const unsigned long long miniPerSector = static_cast<unsigned long long>(m_bigBlockSize / m_smallBlockSize);
    std::size_t budget = static_cast<std::size_t>(2 * sectors * (1 + miniPerSector) + 64);
    for (std::size_t i = 0; i < count; ++i) {
        if (!ParseEntry(&directory[i * 128], directory.size() - i * 128, i, fat, sbd, budget)) {
            m_entries.clear();
            return false;
        }
    }
    return true;
}

bool CCompoundStorage::ParseEntry(const unsigned char* data, std::size_t remaining,
                                  std::size_t index, const std::vector<std::uint32_t>& fat,
                                  const std::vector<std::uint32_t>& sbd, std::size_t& budget) {
    if (remaining < 128) return false;
    common::ByteReader fields(data, 128);
    ContainerEntry e;
    fields.seek(64);
    e.nameLength = fields.u16();
    // The length counts the terminating NUL. A length of 0 or beyond the
    // 64-byte field is a lie: then the name runs to the first NUL.
    std::size_t units = 32;
    if (e.nameLength > 0 && e.nameLength <= 64) units = static_cast<std::size_t>(e.nameLength) / 2 - 1;
    if (e.nameLength == 1) units = 0;
    fields.seek(0);
    for (std::size_t u = 0; u < units; ++u) {
        const wchar_t c = static_cast<wchar_t>(fields.u16());
        if (c == L'\0') break;
        e.name.push_back(c);
    }
    fields.seek(66);
    e.type = fields.u8();
    fields.skip(1);
    e.leftSibling = fields.u32();
    e.rightSibling = fields.u32();
    e.child = fields.u32();
    fields.seek(116);
    const std::uint32_t start = fields.u32();
    e.size = fields.u32();
    e.bigBlock = e.size >= static_cast<unsigned long>(m_miniStreamCutoff) || index == 0 ||
                 e.name == L"Root Entry";

    const unsigned long long sectors = static_cast<unsigned long long>(m_fileSize) / m_bigBlockSize;
    unsigned long long capacity = sectors;
    unsigned long long blockSize = static_cast<unsigned long long>(m_bigBlockSize);
    if (!e.bigBlock) {
        blockSize = static_cast<unsigned long long>(m_smallBlockSize);
        const unsigned long long rootBytes =
            m_entries.empty() ? 0 : m_entries[0].chain.size() * static_cast<unsigned long long>(m_bigBlockSize);
        capacity = rootBytes / blockSize;
    }

    if (start < capacity) {
        const unsigned long long wanted = e.size / blockSize;
        std::uint32_t current = start;
        for (;;) {
            if (budget == 0) {
                TSRO_LOG_WARNING("Entry %zu: block chains exceed what the file can hold; cut", index);
                break;
            }
            e.chain.push_back(current);
            --budget;
            if (e.chain.size() > wanted || e.chain.size() >= capacity) break;
            std::uint32_t next;
            if (e.bigBlock) {
                if (static_cast<unsigned long long>(current) * 4 + 4 > fat.size() * 4ull) return false;
                next = fat[current];
            } else {
                if (sbd.empty()) break;
                if (static_cast<unsigned long long>(current) * 4 + 4 > sbd.size() * 4ull) return false;
                next = sbd[current];
            }
            if (static_cast<std::int32_t>(next) <= 0 || next >= capacity) break;
            current = next;
        }
    }
    m_entries.push_back(std::move(e));
    return true;
}

CCompoundStream* CCompoundStorage::OpenStream(const wchar_t* name) {
    int index = GetIndexByName(name);
    // Writers spell stream names in any case ("WORKBOOK", "BOOK"); a name
    // spelled exactly still wins.
    for (std::size_t i = 0; index < 0 && i < m_entries.size(); ++i)
        if (sameNameIgnoringCase(m_entries[i].name, name)) index = static_cast<int>(i);
    if (index < 0) return nullptr;
    return new CCompoundStream(this, static_cast<unsigned int>(index));
}

CCompoundStream* CCompoundStorage::OpenStreamByIndex(unsigned int index) {
    if (index >= m_entries.size()) return nullptr;
    return new CCompoundStream(this, index);
}

int CCompoundStorage::GetIndexByName(const wchar_t* name) const {
    for (std::size_t i = 0; i < m_entries.size(); ++i)
        if (sameName(m_entries[i].name, name)) return static_cast<int>(i);
    return -1;
}

int CCompoundStorage::GetChildIndex(const wchar_t* parent, const wchar_t* child) const {
    const std::size_t count = m_entries.size();
    std::uint32_t first = kNoStream;
    for (std::size_t i = 0; i < count; ++i) {
        const ContainerEntry& e = m_entries[i];
        if (sameName(e.name, parent) && e.child != 0 && e.child != kNoStream) {
            first = static_cast<std::uint32_t>(e.child);
            break;
        }
    }
    if (first >= count) return -1;
    // Depth-first over the sibling tree: the node, its left subtree, then its
    // right sibling. Each entry is visited once, so a cyclic tree ends.
    std::vector<bool> seen(count, false);
    std::vector<std::uint32_t> pending(1, first);
    while (!pending.empty()) {
        std::uint32_t node = pending.back();
        pending.pop_back();
        while (node < count && !seen[node]) {
            seen[node] = true;
            const ContainerEntry& e = m_entries[node];
            if (sameName(e.name, child)) return static_cast<int>(node);
            if (e.rightSibling < count) pending.push_back(static_cast<std::uint32_t>(e.rightSibling));
            node = e.leftSibling < count ? static_cast<std::uint32_t>(e.leftSibling) : kNoStream;
        }
    }
    return -1;
}

long CCompoundStorage::ReadEntry(ContainerEntry& e, unsigned char* buffer, unsigned long count,
                                 unsigned long* read) {
    if (read != nullptr) *read = 0;
    if (!isOpen() || m_entries.empty() || buffer == nullptr) return 1;
    if (e.position >= e.size) return 1;
    if (count > e.size - e.position) count = e.size - e.position;

    const unsigned long blockSize =
        static_cast<unsigned long>(e.bigBlock ? m_bigBlockSize : m_smallBlockSize);
    unsigned long delivered = 0;
    long result = 0;
    while (delivered < count) {
        std::size_t block = e.position / blockSize;
        const unsigned long offset = e.position % blockSize;
        if (block >= e.chain.size()) {
            result = 1;  // the chain ends before the declared size
            break;
        }
        unsigned long n = blockSize - offset;
        long long at;
        if (e.bigBlock) {
            // Adjacent sectors are read in one go.
            while (n < count - delivered && block + 1 < e.chain.size() &&
                   e.chain[block + 1] == e.chain[block] + 1) {
                n += blockSize;
                ++block;
            }
            at = CalcBigBlockFileOffset(static_cast<long>(e.chain[e.position / blockSize]));
        } else {
            at = CalcSmallBlockFileOffset(static_cast<long>(e.chain[block]));
        }
        if (n > count - delivered) n = count - delivered;
        // A file cut short still yields the bytes it has; the read then fails.
        const std::size_t got = at < 0 ? 0 : ReadUpTo(at + offset, buffer + delivered, n);
        delivered += static_cast<unsigned long>(got);
        e.position += static_cast<unsigned long>(got);
        if (got < n) {
            TSRO_LOG_WARNING("Stream \"%s\" ends early: its blocks lie outside the file",
                             common::toLogText(e.name.c_str()).c_str());
            result = 1;
            break;
        }
    }
    if (read != nullptr) *read = delivered;
    return result;
}

int CCompoundStorage::ReadIndexToFile(const char* path, long index) {
    FILE* out = path != nullptr ? std::fopen(path, "wb") : nullptr;
    if (out == nullptr) {
        TSRO_LOG_ERROR("ReadIndexToFile: Can't open file: %s", std::strerror(errno));
        return -1;
    }
    if (index < 0 || static_cast<unsigned long>(index) >= m_entries.size()) {
        TSRO_LOG_ERROR("ReadIndexToFile: Wrong array index");
        std::fclose(out);
        return -1;
    }
    ContainerEntry& e = m_entries[static_cast<std::size_t>(index)];
    bool ok = true;
    if (e.bigBlock) {
        std::vector<unsigned char> sector(static_cast<std::size_t>(m_bigBlockSize));
        for (std::uint32_t s : e.chain) {
            if (!ReadAt(CalcBigBlockFileOffset(static_cast<long>(s)), sector.data(), sector.size()) ||
                std::fwrite(sector.data(), 1, sector.size(), out) != sector.size()) {
                ok = false;
                break;
            }
        }
    } else {
        // Mini sectors are not file sectors: copy the stream's own bytes.
        const unsigned long saved = e.position;
        e.position = 0;
        std::vector<unsigned char> bytes(HeldSize(e));
        unsigned long got = 0;
        ok = ReadEntry(e, bytes.data(), HeldSize(e), &got) == 0 || HeldSize(e) == 0;
        e.position = saved;
        if (ok && std::fwrite(bytes.data(), 1, got, out) != got) ok = false;
    }
    if (std::fclose(out) != 0) ok = false;
    return ok ? 0 : -1;
}

long CCompoundStream::Read(unsigned char* buffer, unsigned long count, unsigned long* read) {
    if (read != nullptr) *read = 0;
    if (m_storage == nullptr || m_index >= m_storage->m_entries.size()) return 1;
    return m_storage->ReadEntry(m_storage->m_entries[m_index], buffer, count, read);
}

long CCompoundStream::Stat(CS_STATSTG* stat, unsigned long /*flags*/) {
    if (stat == nullptr || m_storage == nullptr || m_index == 0 ||
        m_index >= m_storage->m_entries.size())
        return 1;
    stat->cbSize.LowPart = static_cast<std::uint32_t>(m_storage->m_entries[m_index].size);
    stat->cbSize.HighPart = 0;
    stat->type = static_cast<std::uint32_t>(m_storage->m_entries[m_index].type);
    return 0;
}

unsigned long CCompoundStream::size() const {
    const ContainerEntry* e = m_storage != nullptr ? m_storage->entry(m_index) : nullptr;
    return e != nullptr ? m_storage->HeldSize(*e) : 0;
}

unsigned long CCompoundStorage::HeldSize(const ContainerEntry& e) const {
    // The declared size is a claim: only the blocks of the chain hold bytes.
    const unsigned long long blockSize =
        static_cast<unsigned long long>(e.bigBlock ? m_bigBlockSize : m_smallBlockSize);
    const unsigned long long held = static_cast<unsigned long long>(e.chain.size()) * blockSize;
    return held < e.size ? static_cast<unsigned long>(held) : e.size;
}

bool ReadWholeStream(CCompoundStorage& storage, const wchar_t* name, std::vector<unsigned char>& out, std::uint64_t cap) {
    std::unique_ptr<CCompoundStream> stream(storage.OpenStream(name));
    return stream && ReadWholeStream(*stream, out, cap);
}

bool ReadWholeStream(CCompoundStream& stream, std::vector<unsigned char>& out, std::uint64_t cap) {
    unsigned char chunk[65536];
    for (;;) {
        unsigned long got = 0;
        const long failed = stream.Read(chunk, sizeof chunk, &got);
        if (out.size() + got > cap) return false;
        out.insert(out.end(), chunk, chunk + got);
        if (failed || got == 0) break;
    }
    return true;
}
