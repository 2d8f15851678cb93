#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// One directory entry of a compound file, with its precomputed block chain
// and the read state of its stream.
struct ContainerEntry {
    std::wstring name;
    long nameLength = 0;
    long type = 0;  // 1 storage, 2 stream, 5 root
    unsigned long position = 0;
    bool bigBlock = false;
    unsigned long size = 0;
    unsigned long child = 0xFFFFFFFFul;
    unsigned long leftSibling = 0xFFFFFFFFul;
    unsigned long rightSibling = 0xFFFFFFFFul;
    std::vector<std::uint32_t> chain;
};

struct CS_STATSTG {
    std::uint32_t type = 0;
    struct {
        std::uint32_t LowPart;
        std::uint32_t HighPart;
    } cbSize = {0, 0};
};

class CCompoundStream;

// Reads an OLE2 compound file: the whole allocation structure and directory
// at open time, then streams by name or index. Every chain is bounded by what
// the file can hold, so broken or hostile files fail instead of looping.
class CCompoundStorage {
public:
    static constexpr long kMiniStreamCutoff = 4096;

    CCompoundStorage();
    explicit CCompoundStorage(const char* path);
    ~CCompoundStorage();
    // It owns its file (or points into its own bytes): never copied.
    CCompoundStorage(const CCompoundStorage&) = delete;
    CCompoundStorage& operator=(const CCompoundStorage&) = delete;

    bool OpenStorage(const char* path);
    // A compound file already in memory (an embedded object, say), read in
    // place: the bytes must stay as they are while the storage is open.
    bool OpenStorage(const unsigned char* data, std::size_t size);
    // The same over bytes the storage keeps.
    bool OpenStorage(std::vector<unsigned char> bytes);
    bool isOpen() const { return m_file != nullptr || m_memory != nullptr; }

    CCompoundStream* OpenStream(const wchar_t* name);
    CCompoundStream* OpenStreamByIndex(unsigned int index);
    int GetIndexByName(const wchar_t* name) const;
    int GetChildIndex(const wchar_t* parent, const wchar_t* child) const;
    int ReadIndexToFile(const char* path, long index);
    int mCheckVersion();
    void CloseFile();

    unsigned long entryCount() const { return static_cast<unsigned long>(m_entries.size()); }
    const ContainerEntry* entry(unsigned long index) const {
        return index < m_entries.size() ? &m_entries[index] : nullptr;
    }

    // What the entry's block chain really holds, at most its declared size.
    unsigned long HeldSize(const ContainerEntry& e) const;

    long long CalcBigBlockFileOffset(long sector) const;
    // -1 when the mini sector lies outside the mini stream.
    long long CalcSmallBlockFileOffset(long miniSector) const;

private:
    friend class CCompoundStream;

    static constexpr std::size_t kHeaderSize = 512;

    bool CheckAndParse();
    bool ParseHeader();
    bool ReadMsat(const unsigned char* header, std::vector<std::uint32_t>& msat);
    bool ReadFat(const std::vector<std::uint32_t>& msat, long fatCount,
                 std::vector<std::uint32_t>& fat);
    bool ReadSectorChain(std::uint32_t first, const std::vector<std::uint32_t>& fat,
                         const char* what, std::vector<unsigned char>& out);
    bool ParseEntry(const unsigned char* data, std::size_t remaining, std::size_t index,
                    const std::vector<std::uint32_t>& fat,
                    const std::vector<std::uint32_t>& sbd, std::size_t& budget);
    bool ReadAt(long long offset, unsigned char* buffer, std::size_t count);
    std::size_t ReadUpTo(long long offset, unsigned char* buffer, std::size_t count);
    long ReadEntry(ContainerEntry& e, unsigned char* buffer, unsigned long count,
                   unsigned long* read);

    FILE* m_file;
    // The file's bytes when opened from memory (m_file is null then).
    const unsigned char* m_memory;
    std::vector<unsigned char> m_ownBytes;
    long long m_fileSize;
    bool m_byteOrderOk;
    long m_bigBlockSize;
    long m_fatSectorCount;
    long m_firstSbdSector;
    long m_sbdSectorCount;
    long m_smallBlockSize;
    long m_miniStreamCutoff;
    long m_firstDirSector;
    std::vector<ContainerEntry> m_entries;
};

class CCompoundStream {
public:
    CCompoundStream(CCompoundStorage* storage, unsigned int index)
        : m_storage(storage), m_index(index) {}

    // 0 on success, 1 on failure or at the end of the stream; *read gets the
    // number of bytes delivered either way.
    long Read(unsigned char* buffer, unsigned long count, unsigned long* read);
    long Stat(CS_STATSTG* stat, unsigned long flags);
    long Seek(long, int, unsigned long*) { return 0; }
    long Write(const unsigned char*, unsigned long, unsigned long*) { return 0; }

    unsigned int index() const { return m_index; }
    // The bytes the stream's blocks hold: a declared size beyond them is
    // never allocated for.
    unsigned long size() const;

private:
    CCompoundStorage* m_storage;
    unsigned int m_index;
};

// Appends the whole of a stream to out, as long as its sectors really are
// (whatever size the directory claims). False when there is no such stream,
// or it holds more than cap bytes.
bool ReadWholeStream(CCompoundStorage& storage, const wchar_t* name, std::vector<unsigned char>& out,
                     std::uint64_t cap = UINT64_MAX);
// The same for a stream already open (one of a storage's children).
bool ReadWholeStream(CCompoundStream& stream, std::vector<unsigned char>& out, std::uint64_t cap = UINT64_MAX);
