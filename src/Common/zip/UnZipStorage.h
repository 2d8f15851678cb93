#pragma once

#include <functional>

#include <map>
#include <set>
#include <memory>
#include <string>
#include <vector>

struct zzip_dir;
struct zzip_file;

struct _UzpBuffer {
    unsigned char* strptr;
    unsigned int strlength;
};

namespace common {
namespace tools {

class archiveError {
public:
    explicit archiveError(int code);
    int code() const { return m_code; }
    const std::string& getErrorText() const { return m_text; }

private:
    int m_code;
    std::string m_text;
};

// Reads entries of a ZIP package into memory; nothing is ever written to disk.
class UnZipStorage {
public:
    // Entries larger than this are refused unless OFFICE_PLUGINS_MEMORY_LIMIT
    // sets another cap.
    static constexpr unsigned long long kDefaultEntryCap = 256ull << 20;

    UnZipStorage();
    UnZipStorage(const std::wstring& zipPath, bool unused);
    virtual ~UnZipStorage();

    bool openFile(const std::wstring& zipPath);
    // Opens a package held in memory (an embedded workbook or chart): the
    // bytes are copied into an anonymous in-memory file, so the caller may
    // free them afterwards. Packages larger than the entry cap are refused.
    bool openMemory(const void* data, std::size_t size);
    bool isOpen() const { return m_dir != nullptr; }
    int lastError() const { return m_error; }

    const std::vector<std::wstring>& getFiles();
    bool hasFile(const std::wstring& name);

    // The whole entry, or null when it is missing, damaged, shorter than
    // declared or larger than the cap. The caller frees it with freeMemBuffer.
    _UzpBuffer* unzip2Memory(const std::wstring& name);
    // Hands the entry to sink piece by piece; false when the entry is
    // missing, damaged or over the cap, or the sink says stop.
    bool unzipToSink(const std::wstring& name, const std::function<bool(const char*, std::size_t)>& sink);
    // Extracts nothing: entries are only ever read into memory.
    int unzip(const std::wstring& name, const std::wstring& destination);
    static void freeMemBuffer(_UzpBuffer* buffer);
    void freeResources();
    int allocateResources() { return 1; }

    static unsigned long long entryCap();

private:
    UnZipStorage(const UnZipStorage&) = delete;
    UnZipStorage& operator=(const UnZipStorage&) = delete;
    // The entry opened, with its declared size, when it passes the checks
    // every read makes; null otherwise.
    zzip_file* openEntry(const std::wstring& name, std::string& narrow, unsigned long long& size);

    zzip_dir* m_dir;
    int m_error;
    std::vector<std::wstring> m_files;
    std::wstring m_path;
    bool m_openAttempted;
};

// An extracted entry; owns its buffer.
struct MemoryData {
    explicit MemoryData(_UzpBuffer* buffer)
        : size(buffer->strlength), data(buffer->strptr), m_buffer(buffer) {}
    ~MemoryData() { UnZipStorage::freeMemBuffer(m_buffer); }
    MemoryData(const MemoryData&) = delete;
    MemoryData& operator=(const MemoryData&) = delete;

    unsigned int size;
    const unsigned char* data;

private:
    _UzpBuffer* m_buffer;
};

// Finds package entries by case-insensitive key: the full name or the base name.
class XMLScanner {
public:
    explicit XMLScanner(const std::wstring& zipPath);
    // A package held in memory (see UnZipStorage::openMemory).
    XMLScanner(const void* data, std::size_t size);
    // Reads another package, held in memory, in place of this one (a
    // package found encrypted and then decrypted).
    bool openMemory(const void* data, std::size_t size);

    std::wstring operator[](const std::wstring& key) const;
    // The first entry (in key order) whose lower-cased name contains the key.
    std::wstring FindPath(const std::wstring& key) const;
    std::unique_ptr<MemoryData> GetMemoryDataByPath(const std::wstring& path);
    bool ReadByPath(const std::wstring& path, const std::function<bool(const char*, std::size_t)>& sink);
    std::unique_ptr<MemoryData> GetMemoryData(const std::wstring& key) {
        return GetMemoryDataByPath(FindPath(key));
    }
    // The entry of exactly that name (one leading "/" dropped); failing that,
    // the first entry, in archive order, whose name differs only in case.
    // Empty when there is none.
    std::wstring FindEntry(const std::wstring& name) const;
    const std::wstring& path() const { return m_path; }

private:
    void __ScanDirectory();
    void indexEntries();

    std::map<std::wstring, std::wstring> m_keys;
    std::set<std::wstring> m_names;
    std::map<std::wstring, std::wstring> m_lowerNames;
    std::wstring m_path;
    UnZipStorage m_storage;
};

std::wstring toLower(const std::wstring& text);

}  // namespace tools
}  // namespace common
