#include "Common/ConversionContext.h"
#include "Common/zip/UnZipStorage.h"
#include <vector>
#include <algorithm>

#include <zzip/zzip.h>

#include <cerrno>
#include <cwctype>
#include <new>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include "Common/ExceptionContainer.h"
#include "Common/Logger.h"
#include "Common/WideString.h"
#include "TrDispatcher/OfficeParams.h"

namespace common {
namespace tools {

std::wstring toLower(const std::wstring& text) {
    std::wstring out(text);
    for (wchar_t& c : out)
        if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
    return out;
}

archiveError::archiveError(int code) : m_code(code) {
    const char* text = zzip_strerror(code);
    m_text = text != nullptr ? text : "";
}

UnZipStorage::UnZipStorage() : m_dir(nullptr), m_error(0), m_openAttempted(false) {}

UnZipStorage::UnZipStorage(const std::wstring& zipPath, bool) : UnZipStorage() { openFile(zipPath); }

UnZipStorage::~UnZipStorage() { freeResources(); }

void UnZipStorage::freeResources() {
    if (m_dir != nullptr) {
        zzip_dir_close(m_dir);
        m_dir = nullptr;
    }
}

bool UnZipStorage::openFile(const std::wstring& zipPath) {
    freeResources();
    m_files.clear();
    m_path = zipPath;
    m_openAttempted = true;
    zzip_error_t error = ZZIP_NO_ERROR;
    m_dir = zzip_dir_open(common::narrowBytes(zipPath).c_str(), &error);
    m_error = static_cast<int>(error);
    return m_dir != nullptr;
}

namespace {

// A file that lives in memory only and goes when its descriptor is closed.
int anonymousFile() {
#if defined(SHM_ANON)
    return shm_open(SHM_ANON, O_RDWR | O_CREAT, 0600);
#else
    return memfd_create("tessaro-package", MFD_CLOEXEC);
#endif
}

}  // namespace

bool UnZipStorage::openMemory(const void* data, std::size_t size) {
    freeResources();
    m_files.clear();
    m_path.clear();
    m_openAttempted = true;
    m_error = ZZIP_DIR_OPEN;
    if (data == nullptr || size == 0) return false;
    if (size > entryCap()) {
        TSRO_LOG_WARNING("Package of %llu bytes is more than the cap of %llu; not opened",
                         static_cast<unsigned long long>(size), entryCap());
        return false;
    }
    const int fd = anonymousFile();
    if (fd < 0) return false;
    const char* at = static_cast<const char*>(data);
    std::size_t left = size;
    while (left > 0) {
        const ssize_t n = ::write(fd, at, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ::close(fd);
            return false;
        }
        at += n;
        left -= static_cast<std::size_t>(n);
    }
    if (::lseek(fd, 0, SEEK_SET) != 0) {
        ::close(fd);
        return false;
    }
    // zziplib owns the descriptor from here on, and closes it also when it fails.
    zzip_error_t error = ZZIP_NO_ERROR;
    m_dir = zzip_dir_fdopen(fd, &error);
    m_error = static_cast<int>(error);
    return m_dir != nullptr;
}

const std::vector<std::wstring>& UnZipStorage::getFiles() {
    if (m_files.empty() && m_dir != nullptr) {
        zzip_rewinddir(m_dir);
        ZZIP_DIRENT entry;
        while (zzip_dir_read(m_dir, &entry)) {
            if (entry.d_name != nullptr) m_files.push_back(common::widenBytes(entry.d_name));
        }
    }
    return m_files;
}

bool UnZipStorage::hasFile(const std::wstring& name) {
    for (const std::wstring& f : getFiles())
        if (f == name) return true;
    return false;
}

unsigned long long UnZipStorage::entryCap() {
    const long long limit = ::common::ConversionContext::current().memoryLimit();
    return limit > 0 ? static_cast<unsigned long long>(limit) : kDefaultEntryCap;
}

bool UnZipStorage::unzipToSink(const std::wstring& name, const std::function<bool(const char*, std::size_t)>& sink) {
    std::string narrow;
    unsigned long long size = 0;
    ZZIP_FILE* file = openEntry(name, narrow, size);
    if (file == nullptr) return false;
    // A small part needs no large buffer: many small parts would each
    // cost its pages.
    std::vector<char> piece(static_cast<std::size_t>(std::min<unsigned long long>(1u << 18, std::max<unsigned long long>(size, 1))));
    unsigned long long filled = 0;
    bool ok = true;
    while (ok && filled < size) {
        const zzip_size_t want = static_cast<zzip_size_t>(std::min<unsigned long long>(piece.size(), size - filled));
        const zzip_ssize_t n = zzip_file_read(file, piece.data(), want);
        if (n <= 0) break;
        filled += static_cast<unsigned long long>(n);
        ok = sink(piece.data(), static_cast<std::size_t>(n));
    }
    zzip_file_close(file);
    if (ok && filled < size) {
        TSRO_LOG_WARNING("Entry %s is damaged: %llu of %llu bytes", narrow.c_str(), filled, size);
        ok = false;
    }
    return ok;
}

zzip_file* UnZipStorage::openEntry(const std::wstring& name, std::string& narrow, unsigned long long& size) {
    if (m_dir == nullptr) return nullptr;
    narrow = common::narrowBytes(name);
    if (!narrow.empty() && narrow[0] == '\\') narrow.erase(0, 1);

    ZZIP_FILE* file = zzip_file_open(m_dir, narrow.c_str(), 0);
    if (file == nullptr) return nullptr;
    ZZIP_STAT stat;
    if (zzip_file_stat(file, &stat) != 0 || stat.st_size < 0) {
        zzip_file_close(file);
        return nullptr;
    }
    // A stored entry whose sizes disagree would be read on into what follows it.
    if (stat.d_compr == 0 && stat.d_csize != stat.st_size) {
        TSRO_LOG_WARNING("Entry %s is damaged: stored with %d bytes but declares %d", narrow.c_str(),
                         stat.d_csize, stat.st_size);
        zzip_file_close(file);
        return nullptr;
    }
    // The declared size is untrusted: a bomb must not decide what we allocate.
    size = static_cast<unsigned long long>(stat.st_size);
    if (size > entryCap()) {
        TSRO_LOG_WARNING("Entry %s declares %llu bytes, more than the cap of %llu; skipped",
                         narrow.c_str(), size, entryCap());
        zzip_file_close(file);
        return nullptr;
    }
    return file;
}

_UzpBuffer* UnZipStorage::unzip2Memory(const std::wstring& name) {
    std::string narrow;
    unsigned long long size = 0;
    ZZIP_FILE* file = openEntry(name, narrow, size);
    if (file == nullptr) return nullptr;
    _UzpBuffer* buffer = new (std::nothrow) _UzpBuffer;
    unsigned char* data = new (std::nothrow) unsigned char[size + 1];
    if (buffer == nullptr || data == nullptr) {
        delete buffer;
        delete[] data;
        zzip_file_close(file);
        return nullptr;
    }
    // Read until the entry is complete: one call may deliver less.
    unsigned long long filled = 0;
    while (filled < size) {
        const zzip_ssize_t n = zzip_file_read(file, data + filled, static_cast<zzip_size_t>(size - filled));
        if (n <= 0) break;
        filled += static_cast<unsigned long long>(n);
    }
    zzip_file_close(file);
    if (filled < size) {
        TSRO_LOG_WARNING("Entry %s is damaged: %llu of %llu bytes", narrow.c_str(), filled, size);
        delete[] data;
        delete buffer;
        return nullptr;
    }
    data[size] = 0;  // lets text parts be read as C strings
    buffer->strptr = data;
    buffer->strlength = static_cast<unsigned int>(size);
    return buffer;
}

int UnZipStorage::unzip(const std::wstring& name, const std::wstring&) {
    if (m_dir == nullptr) return 0;
    ZZIP_FILE* file = zzip_file_open(m_dir, common::narrowBytes(name).c_str(), 0);
    if (file != nullptr) zzip_file_close(file);
    return 0;
}

void UnZipStorage::freeMemBuffer(_UzpBuffer* buffer) {
    if (buffer == nullptr) return;
    delete[] buffer->strptr;
    delete buffer;
}

XMLScanner::XMLScanner(const std::wstring& zipPath) : m_path(zipPath) { __ScanDirectory(); }

XMLScanner::XMLScanner(const void* data, std::size_t size) {
    if (m_storage.openMemory(data, size)) indexEntries();
}

bool XMLScanner::openMemory(const void* data, std::size_t size) {
    m_keys.clear();
    m_names.clear();
    m_lowerNames.clear();
    m_path.clear();
    if (!m_storage.openMemory(data, size)) return false;
    indexEntries();
    return true;
}

void XMLScanner::__ScanDirectory() {
    if (!m_storage.openFile(m_path)) return;
    indexEntries();
}

void XMLScanner::indexEntries() {
    for (const std::wstring& name : m_storage.getFiles()) {
        m_names.insert(name);
        m_lowerNames.insert(std::make_pair(toLower(name), name));  // the first one keeps it
        m_keys[toLower(name)] = name;
        const std::wstring::size_type slash = name.rfind(L'/');
        m_keys[toLower(slash == std::wstring::npos ? name : name.substr(slash + 1))] = name;
    }
}

std::wstring XMLScanner::operator[](const std::wstring& key) const {
    const std::map<std::wstring, std::wstring>::const_iterator it = m_keys.find(toLower(key));
    return it != m_keys.end() ? it->second : std::wstring();
}

std::wstring XMLScanner::FindPath(const std::wstring& key) const {
    const std::wstring lower = toLower(key);
    for (const auto& entry : m_keys)
        if (toLower(entry.second).find(lower) != std::wstring::npos) return entry.second;
    return std::wstring();
}

std::wstring XMLScanner::FindEntry(const std::wstring& name) const {
    const std::wstring exact = !name.empty() && name[0] == L'/' ? name.substr(1) : name;
    if (exact.empty()) return std::wstring();
    if (m_names.count(exact) != 0) return exact;
    const std::map<std::wstring, std::wstring>::const_iterator it = m_lowerNames.find(toLower(exact));
    return it != m_lowerNames.end() ? it->second : std::wstring();
}

std::unique_ptr<MemoryData> XMLScanner::GetMemoryDataByPath(const std::wstring& path) {
    if (path.empty()) return nullptr;
    std::wstring name = path;
    if (name[0] == L'/') name.erase(0, 1);
    _UzpBuffer* buffer = m_storage.unzip2Memory(name);
    if (buffer == nullptr) return nullptr;
    return std::unique_ptr<MemoryData>(new MemoryData(buffer));
}

bool XMLScanner::ReadByPath(const std::wstring& path, const std::function<bool(const char*, std::size_t)>& sink) {
    if (path.empty()) return false;
    std::wstring name = path;
    if (name[0] == L'/') name.erase(0, 1);
    return m_storage.unzipToSink(name, sink);
}

}  // namespace tools
}  // namespace common
