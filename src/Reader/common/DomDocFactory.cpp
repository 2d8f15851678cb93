/*
 * Parses the parts of one package into DOM documents and reads two kinds of package data from
 * them. DomDocFactory gets a part's bytes from its XMLScanner, parses them into a document that
 * shares the factory's string and node pools, and keeps a shared_ptr to it. The raw pointers it
 * hands out stay valid until reopenMemory, eraseDomDocuments or the factory's end. ContentTypes
 * splits a content-types document into overrides (by part name) and defaults (by extension).
 * RelMap indexes a relationships part by Id.
 */
#include "Reader/common/DomDocFactory.h"

#include "Common/Assert.h"
#include "Common/ExceptionContainer.h"
#include "Common/Logger.h"
#include "Common/xml/Traversal.h"

namespace reader {
namespace common {

DomDocFactory::DomDocFactory(const std::wstring& packagePath)
    : m_path(packagePath),
      m_scanner(packagePath),
      m_strings(std::make_shared<CStringStorage>()),
      m_nodes(std::make_shared<expatc::NodeStorage>()) {}

DomDocFactory::DomDocFactory(const void* data, std::size_t size)
    : m_scanner(data, size),
      m_strings(std::make_shared<CStringStorage>()),
      m_nodes(std::make_shared<expatc::NodeStorage>()) {}

DomDocFactory::~DomDocFactory() {
    // Documents first: their nodes live in the shared pool.
    m_documents.clear();
}

bool DomDocFactory::reopenMemory(const void* data, std::size_t size) {
    // Documents are dropped before the scanner switches, so none outlives the package it was
    // parsed from.
    m_documents.clear();
    return m_scanner.openMemory(data, size);
}

expatc::DOMDocument* DomDocFactory::parse(std::unique_ptr<::common::tools::MemoryData> data) {
    if (!data) return nullptr;
    std::shared_ptr<expatc::DOMDocument> doc = std::make_shared<expatc::DOMDocument>(m_strings, m_nodes);
    doc->setResolveAlternateContent(m_resolveAlternates);
    // parseXML takes an int length, so anything above INT_MAX is refused before the cast. A
    // nonzero result from parseXML is a failure.
    if (data->size > 0x7FFFFFFFu ||
        doc->parseXML(reinterpret_cast<const char*>(data->data), static_cast<int>(data->size), nullptr) != 0) {
        TSRO_LOG_WARNING("parseXML ( 0x%08lX, %d ) failed",
                         static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(data->data)),
                         static_cast<int>(data->size));
        // A document that fails to parse is not kept, so the caller gets null and nothing stays in
        // m_documents.
        return nullptr;
    }
    // Keeping the shared_ptr here is what keeps the returned raw pointer alive.
    m_documents.push_back(doc);
    return doc.get();
}

expatc::DOMDocument* DomDocFactory::GetDOMDocument(const std::wstring& key) {
    if (key.empty()) {
        TSRO_LOG_WARNING("fName is empty");
        return nullptr;
    }
    return parse(m_scanner.GetMemoryData(key));
}

expatc::DOMDocument* DomDocFactory::GetDOMDocumentByPName(const std::wstring& partName) {
    if (partName.empty()) {
        TSRO_LOG_WARNING("fName is empty");
        return nullptr;
    }
    return parse(m_scanner.GetMemoryDataByPath(partName));
}

expatc::DOMDocument* DomDocFactory::GetPart(const std::wstring& partName) {
    const std::wstring entry = FindPart(partName);
    // An empty entry from FindPart means no exact match, so null is returned without parsing.
    return entry.empty() ? nullptr : parse(m_scanner.GetMemoryDataByPath(entry));
}

std::unique_ptr<::common::tools::MemoryData> DomDocFactory::GetPartData(const std::wstring& partName) {
    const std::wstring entry = FindPart(partName);
    return entry.empty() ? nullptr : m_scanner.GetMemoryDataByPath(entry);
}

std::unique_ptr<::common::tools::MemoryData> DomDocFactory::GetFileDataByFKey(const std::wstring& key) {
    return m_scanner.GetMemoryData(key);
}

std::wstring DomDocFactory::GetPathByKey(const std::wstring& key) {
    std::wstring path = m_scanner.FindPath(key);
    // A bare name gains a leading backslash: "document.xml" becomes "\document.xml", while
    // "word/document.xml" is returned as found.
    if (!path.empty() && path.find(L'\\') == std::wstring::npos && path.find(L'/') == std::wstring::npos)
        path.insert(0, L"\\");
    return path;
}

bool DomDocFactory::IsExist(const std::wstring& key) const { return !m_scanner[key].empty(); }

void DomDocFactory::eraseDomDocuments() {
    m_documents.clear();
    // Fresh pools are made after the documents are released, so later parses do not share pools
    // with them. Pointers handed out earlier must not be used after this.
    m_strings = std::make_shared<CStringStorage>();
    m_nodes = std::make_shared<expatc::NodeStorage>();
}

// ---- ContentTypes

ContentTypes::ContentTypes(expatc::DOMDocument* pDoc) {
    TSRO_ASSERT(pDoc);
    expatc::DOMNode* root = pDoc->getDocumentElement();
    if (root == nullptr) return;
    // Both vectors are sized up front from the counts of Override and Default children. The index
    // checks below keep writes within those sizes even if the walk matches more elements than were
    // counted.
    m_overrides.resize(GetCountOf(root, L"Override"));
    m_defaults.resize(GetCountOf(root, L"Default"));
    std::size_t nextOverride = 0, nextDefault = 0;
    for (expatc::DOMNode* c = root->getFirstChild(); c != nullptr; c = c->getNextSibling()) {
        expatc::DOMNamedNodeMap* attrs = c->getAttributes();
        if (attrs->getLength() < 2) continue;
        std::wstring type, name;
        const bool hasType = GetAttributeValue(attrs, L"ContentType", type);
        // An element with ContentType and PartName is an override. Otherwise, one with ContentType
        // and Extension is a default. Elements with fewer than two attributes were skipped above.
        if (hasType && GetAttributeValue(attrs, L"PartName", name)) {
            if (nextOverride < m_overrides.size()) m_overrides[nextOverride++] = ContentType{type, name};
        } else if (hasType && GetAttributeValue(attrs, L"Extension", name)) {
            if (nextDefault < m_defaults.size()) m_defaults[nextDefault++] = ContentType{type, name};
        }
    }
}

std::vector<std::wstring> ContentTypes::GetPartNameByType(const std::wstring& type) const {
    std::vector<std::wstring> names;
    // Returns every override with this type, in document order; the result is empty when none
    // match.
    for (const ContentType& c : m_overrides)
        if (c.type == type) names.push_back(c.name);
    return names;
}

std::vector<std::wstring> ContentTypes::GetExtenstionByType(const std::wstring& type) const {
    std::vector<std::wstring> names;
    for (const ContentType& c : m_defaults)
        if (c.type == type) names.push_back(c.name);
    return names;
}

// ---- RelMap

RelMap::RelMap(expatc::DOMNode* node) {
    TSRO_ASSERT(node);
    __for_each_xml_node(node, [this](expatc::DOMNode* c) {
        expatc::DOMNamedNodeMap* attrs = c->getAttributes();
        // Some writers prefix the package's elements.
        if (!hasLocalName(c, "Relationship") || attrs->getLength() < 2) return true;
        std::wstring id, target, type, mode;
        if (GetAttributeValue(attrs, L"Id", id) && GetAttributeValue(attrs, L"Target", target) &&
            GetAttributeValue(attrs, L"Type", type)) {
            // With a repeated Id, the later element's target, type and mode replace the earlier
            // ones, but m_order keeps the Id at its first position.
            if (m_targets.count(id) == 0) m_order.push_back(id);
            m_targets[id] = target;
            m_types[id] = type;
            // The external flag follows the last element seen for the Id, so a later internal
            // duplicate clears it.
            if (GetAttributeValue(attrs, L"TargetMode", mode) && mode == L"External") m_external.insert(id);
            else m_external.erase(id);
        }
        return true;
    });
}

std::wstring RelMap::operator[](const std::wstring& id) const {
    const std::map<std::wstring, std::wstring>::const_iterator it = m_targets.find(id);
    return it != m_targets.end() ? it->second : std::wstring();
}

std::wstring RelMap::GetType(const std::wstring& id) const {
    const std::map<std::wstring, std::wstring>::const_iterator it = m_types.find(id);
    return it != m_types.end() ? it->second : std::wstring();
}

std::vector<std::wstring> RelMap::GetIDsByType(const std::wstring& type) const {
    std::vector<std::wstring> ids;
    // Results come in m_types key order, that is sorted by Id, not in document order.
    for (const auto& entry : m_types)
        if (entry.second == type) ids.push_back(entry.first);
    return ids;
}

}  // namespace common
}  // namespace reader
