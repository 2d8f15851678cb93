#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "Common/xml/Storage.h"

namespace expatc {

class DOMDocument;
class DOMNode;

class DOMNodeList {
public:
    DOMNodeList() : m_first(nullptr), m_last(nullptr), m_count(0), m_cursorIndex(0), m_cursor(nullptr) {}

    unsigned int getLength() const { return m_count; }
    // Sequential calls cost one step each.
    DOMNode* item(unsigned int index);
    void addItem(DOMNode* node);
    void delItem(DOMNode* node);
    void clear() {
        m_first = m_last = m_cursor = nullptr;
        m_count = 0;
        m_cursorIndex = 0;
    }
    DOMNode* first() const { return m_first; }

private:
    DOMNode* m_first;
    DOMNode* m_last;
    unsigned int m_count;
    unsigned int m_cursorIndex;
    DOMNode* m_cursor;
};

class DOMNamedNodeMap {
public:
    DOMNamedNodeMap() : m_document(nullptr), m_offset(0), m_count(0) {}

    unsigned int getLength() const { return m_count; }
    // Results are valid until the next call of any of these three.
    const wchar_t* getItemName(unsigned int index) const;
    const wchar_t* getItemLocalName(unsigned int index) const;
    const wchar_t* getItemTextContent(unsigned int index) const;
    const wchar_t* getNamedItemValue(const wchar_t* name) const;
    bool getValue(const std::string& name, std::string& value) const;
    // The UTF-8 value of the attribute, or null; valid until the pool grows.
    const char* findUtf8(const char* name) const;

    void set(DOMDocument* document, std::uint32_t offset, std::uint32_t count) {
        m_document = document;
        m_offset = offset;
        m_count = count;
    }

    static std::wstring m_currentAttValue;

private:
    const std::pair<std::uint32_t, std::uint32_t>* pairs() const;

    DOMDocument* m_document;
    std::uint32_t m_offset;
    std::uint32_t m_count;
};

// Every node is an element; its text is one value (the character data after
// its last child element).
class DOMNode {
public:
    DOMNode(DOMDocument* document, DOMNode* parent);

    DOMNode* getParentNode() const { return m_parent; }
    DOMNode* getNextSibling() const { return m_next; }
    DOMNode* getFirstChild() const { return m_children.first(); }
    DOMNodeList* getChildNodes() { return &m_children; }
    DOMNamedNodeMap* getAttributes() { return &m_attributes; }
    DOMDocument* getOwnerDocument() const { return m_document; }

    // Results are valid until the next call of getNodeName or getNodeValue.
    const wchar_t* getNodeName() const;
    const wchar_t* getLocalName() const;
    const wchar_t* getNodeValue() const;
    const wchar_t* getTextContent() const { return getNodeValue(); }

    // Raw UTF-8 access for readers that compare or convert themselves.
    const char* nameUtf8() const;
    const char* valueUtf8() const;
    std::uint32_t nameId() const { return m_name; }
    bool hasValue() const;

    void setNodeName(const char* name);
    void setNodeValue(const char* value, int length);
    void addAttributes(const char** attributes);
    void addChildNode(DOMNode* child);
    DOMNode* appendChild(const DOMNode* source);
    void removeChild(DOMNode* child);

    static std::wstring m_currentNodeValue;

private:
    friend class DOMNodeList;
    friend class DOMDocument;

    DOMNode* m_parent;
    DOMNode* m_next;
    DOMDocument* m_document;
    std::uint32_t m_name;
    std::uint32_t m_value;
    DOMNamedNodeMap m_attributes;
    DOMNodeList m_children;
};

typedef TObjectStorage<DOMNode, 64u> NodeStorage;

class DOMDocument {
public:
    // Nesting deeper than this is refused as hostile.
    static constexpr int kMaxDepth = 1024;

    DOMDocument();
    DOMDocument(std::shared_ptr<CStringStorage> strings, std::shared_ptr<NodeStorage> nodes);
    ~DOMDocument();
    DOMDocument(const DOMDocument&) = delete;
    DOMDocument& operator=(const DOMDocument&) = delete;

    // 0 on success, -1 on failure; the encoding argument is not used.
    int parseXML(const char* data, int length, const char* encoding);
    // Keeps of each mc:AlternateContent only the branch a reader understands.
    void setResolveAlternateContent(bool on) { m_resolveAlternates = on; }
    DOMNode* getDocumentElement() { return m_root.first(); }
    DOMNodeList* getTopLevel() { return &m_root; }
    void clear();

    CStringStorage& strings() { return *m_strings; }
    const CStringStorage& strings() const { return *m_strings; }
    CByteStorage& bytes() { return *m_bytes; }
    const CByteStorage& bytes() const { return *m_bytes; }
    NodeStorage& nodes() { return *m_nodes; }

    // UTF-8 to wide through iconv; false when the text is not valid UTF-8.
    bool toWide(const char* utf8, std::wstring& out) const;

private:
    void openHandles();
    void closeHandles();

    void* m_fromUtf8;
    void* m_toUtf8;
    DOMNodeList m_root;
    std::shared_ptr<CByteStorage> m_bytes;
    std::shared_ptr<CStringStorage> m_strings;
    std::shared_ptr<NodeStorage> m_nodes;
    bool m_resolveAlternates = false;
};

}  // namespace expatc
