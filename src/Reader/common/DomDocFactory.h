#pragma once

#include <map>
#include <set>
#include <memory>
#include <string>
#include <vector>

#include "Common/xml/DOM.h"
#include "Common/zip/UnZipStorage.h"

namespace reader {
namespace common {

// Hands out parsed parts of one package; every document it returns lives
// until eraseDomDocuments() or the factory's end.
class DomDocFactory {
public:
    explicit DomDocFactory(const std::wstring& packagePath);
    // A package held in memory; the bytes are copied (see UnZipStorage::openMemory).
    DomDocFactory(const void* data, std::size_t size);
    virtual ~DomDocFactory();
    // Reads the package held in memory instead of the one opened: parts
    // parsed so far are dropped. The bytes are copied.
    bool reopenMemory(const void* data, std::size_t size);

    expatc::DOMDocument* GetDOMDocument(const std::wstring& key);
    expatc::DOMDocument* GetDOMDocumentByPName(const std::wstring& partName);
    std::unique_ptr<::common::tools::MemoryData> GetFileDataByFKey(const std::wstring& key);
    // The part's bytes piece by piece, for parts too large to hold whole.
    bool ReadByKey(const std::wstring& key, const std::function<bool(const char*, std::size_t)>& sink) {
        return m_scanner.ReadByPath(m_scanner.FindPath(key), sink);
    }
    // Parts by their exact names, as relationships name them (see
    // XMLScanner::FindEntry); nothing is found by a part of a name.
    std::wstring FindPart(const std::wstring& partName) const { return m_scanner.FindEntry(partName); }
    bool HasPart(const std::wstring& partName) const { return !FindPart(partName).empty(); }
    expatc::DOMDocument* GetPart(const std::wstring& partName);
    std::unique_ptr<::common::tools::MemoryData> GetPartData(const std::wstring& partName);
    bool ReadPart(const std::wstring& partName, const std::function<bool(const char*, std::size_t)>& sink) {
        const std::wstring entry = FindPart(partName);
        return !entry.empty() && m_scanner.ReadByPath(entry, sink);
    }
    std::wstring GetPathByKey(const std::wstring& key);
    bool IsExist(const std::wstring& key) const;
    void eraseDomDocuments();

    const std::wstring& packagePath() const { return m_path; }
    // Parts parsed from now on keep of each mc:AlternateContent only the
    // branch the readers understand.
    void resolveAlternateContent(bool on) { m_resolveAlternates = on; }

private:
    expatc::DOMDocument* parse(std::unique_ptr<::common::tools::MemoryData> data);

    std::wstring m_path;
    ::common::tools::XMLScanner m_scanner;
    std::vector<std::shared_ptr<expatc::DOMDocument>> m_documents;
    std::shared_ptr<CStringStorage> m_strings;
    std::shared_ptr<expatc::NodeStorage> m_nodes;
    bool m_resolveAlternates = false;
};

struct ContentType {
    std::wstring type;
    std::wstring name;  // part name (overrides) or extension (defaults)
};

class ContentTypes {
public:
    explicit ContentTypes(expatc::DOMDocument* pDoc);
    std::vector<std::wstring> GetPartNameByType(const std::wstring& type) const;
    std::vector<std::wstring> GetExtenstionByType(const std::wstring& type) const;

    const std::vector<ContentType>& overrides() const { return m_overrides; }
    const std::vector<ContentType>& defaults() const { return m_defaults; }

private:
    std::vector<ContentType> m_overrides;
    std::vector<ContentType> m_defaults;
};

class RelMap {
public:
    explicit RelMap(expatc::DOMNode* node);
    std::wstring operator[](const std::wstring& id) const;
    std::vector<std::wstring> GetIDsByType(const std::wstring& type) const;
    std::wstring GetType(const std::wstring& id) const;
    // Whether the target lies outside the package (TargetMode="External").
    bool IsExternal(const std::wstring& id) const { return m_external.count(id) != 0; }
    // Ids in document order, each once.
    const std::vector<std::wstring>& GetIDs() const { return m_order; }

private:
    std::map<std::wstring, std::wstring> m_targets;
    std::map<std::wstring, std::wstring> m_types;
    std::set<std::wstring> m_external;
    std::vector<std::wstring> m_order;
};

}  // namespace common
}  // namespace reader
