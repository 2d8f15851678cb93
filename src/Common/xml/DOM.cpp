/*
 * Builds an element tree from expat callbacks. parseXML wires onStart, onEnd and onText to a
 * ParseState; each kept start tag places a DOMNode in the document's node pool, links it under the
 * current node or into the top-level list, and stores its name and attributes in the document's
 * string storage. Character data gathers in ParseState::text and becomes the node's value at its
 * end tag. Attributes sit as pairs sorted by name id in byte storage, so lookups binary search.
 * Accessors write wide results into static buffers, one shared by every node and one by every
 * attribute map.
 */
#include "Common/xml/DOM.h"
#include "Common/xml/AlternateContent.h"

#include <expat.h>

#include <algorithm>
#include <new>
#include <utility>
#include <vector>

#include "Common/Logger.h"
#include "Common/xml/ExpatParser.h"
#include "Common/xml/Iconv.h"

namespace expatc {

// Shared by all nodes: each call to getNodeName, getLocalName or getNodeValue overwrites it, so a
// result must be copied before the next call on any node.
std::wstring DOMNode::m_currentNodeValue;
std::wstring DOMNamedNodeMap::m_currentAttValue;

namespace {

// (name id, value id); the name id is interned through store, the value id comes from add and is
// never compared.
typedef std::pair<std::uint32_t, std::uint32_t> AttrPair;

// Names are ASCII in practice; anything else is decoded as UTF-8 without iconv.
void utf8ToWideFast(const char* s, std::wstring& out) {
    out.clear();
    if (s == nullptr) return;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(s);
    while (*p != 0) {
        unsigned long c = *p++;
        int extra = 0;
        // The lead byte gives the count of continuation bytes and keeps its payload bits; for 0xC3
        // 0xA9, c = 0x03 with one extra, then (0x03 << 6) | 0x29 = 0xE9.
        if (c >= 0xF0) { c &= 0x07; extra = 3; }
        else if (c >= 0xE0) { c &= 0x0F; extra = 2; }
        else if (c >= 0xC0) { c &= 0x1F; extra = 1; }
        else if (c >= 0x80) { c = 0xFFFD; }
        // Consumes continuation bytes only; a truncated sequence leaves the next byte to begin its
        // own character.
        for (; extra > 0 && (*p & 0xC0) == 0x80; --extra) c = (c << 6) | (*p++ & 0x3F);
        // A sequence cut short becomes U+FFFD instead of a partial value.
        if (extra > 0) c = 0xFFFD;
        out.push_back(static_cast<wchar_t>(c));
    }
}

// The text after the first colon, or the whole name; "w:p" gives "p".
const char* localPart(const char* name) {
    if (name == nullptr) return nullptr;
    const char* colon = std::strchr(name, ':');
    return colon != nullptr ? colon + 1 : name;
}

}  // namespace

// ---- DOMNodeList

DOMNode* DOMNodeList::item(unsigned int index) {
    if (index >= m_count) return nullptr;
    // The cursor remembers the last position reached, so only a backward step restarts the walk
    // from the first node.
    if (m_cursor == nullptr || index < m_cursorIndex) {
        m_cursor = m_first;
        m_cursorIndex = 0;
    }
    while (m_cursorIndex < index && m_cursor != nullptr) {
        m_cursor = m_cursor->m_next;
        ++m_cursorIndex;
    }
    return m_cursor;
}

void DOMNodeList::addItem(DOMNode* node) {
    if (node == nullptr) return;
    // m_next is the only list link, so a node belongs to one list at a time.
    node->m_next = nullptr;
    if (m_last != nullptr) m_last->m_next = node; else m_first = node;
    m_last = node;
    ++m_count;
}

void DOMNodeList::delItem(DOMNode* node) {
    DOMNode* previous = nullptr;
    for (DOMNode* n = m_first; n != nullptr; previous = n, n = n->m_next) {
        if (n != node) continue;
        if (previous != nullptr) previous->m_next = n->m_next; else m_first = n->m_next;
        if (m_last == n) m_last = previous;
        n->m_next = nullptr;
        --m_count;
        // The cursor could point at the removed node; resetting forces the next item() to walk
        // from the start.
        m_cursor = nullptr;
        m_cursorIndex = 0;
        return;
    }
}

// ---- DOMNamedNodeMap

const AttrPair* DOMNamedNodeMap::pairs() const {
    // m_offset is a CByteStorage handle; 0, set for a node without attributes, yields null.
    return m_document != nullptr ? m_document->bytes().at<AttrPair>(m_offset) : nullptr;
}

const wchar_t* DOMNamedNodeMap::getItemName(unsigned int index) const {
    if (index >= m_count || pairs() == nullptr) return nullptr;
    utf8ToWideFast(m_document->strings().get(pairs()[index].first), m_currentAttValue);
    return m_currentAttValue.c_str();
}

const wchar_t* DOMNamedNodeMap::getItemLocalName(unsigned int index) const {
    if (index >= m_count || pairs() == nullptr) return nullptr;
    utf8ToWideFast(localPart(m_document->strings().get(pairs()[index].first)), m_currentAttValue);
    return m_currentAttValue.c_str();
}

const wchar_t* DOMNamedNodeMap::getItemTextContent(unsigned int index) const {
    if (index >= m_count || pairs() == nullptr) return nullptr;
    m_currentAttValue.clear();
    // toWide appends, so the shared buffer is emptied first; invalid UTF-8 gives null.
    if (!m_document->toWide(m_document->strings().get(pairs()[index].second), m_currentAttValue))
        return nullptr;
    return m_currentAttValue.c_str();
}

const char* DOMNamedNodeMap::findUtf8(const char* name) const {
    const AttrPair* p = pairs();
    if (p == nullptr || name == nullptr) return nullptr;
    // A name never interned belongs to no attribute, so the search is skipped; find never inserts,
    // so a lookup does not grow the pool.
    const std::uint32_t id = m_document->strings().find(name);
    if (id == CStringStorage::kNoId) return nullptr;
    const AttrPair* end = p + m_count;
    // Valid because addAttributes sorts each block by name id; the order follows interning order,
    // not the alphabet.
    const AttrPair* it = std::lower_bound(p, end, AttrPair(id, 0),
                                          [](const AttrPair& a, const AttrPair& b) { return a.first < b.first; });
    if (it == end || it->first != id) return nullptr;
    return m_document->strings().get(it->second);
}

const wchar_t* DOMNamedNodeMap::getNamedItemValue(const wchar_t* name) const {
    if (name == nullptr) return nullptr;
    // The wide name is encoded to UTF-8 so it matches the stored bytes.
    const char* value = findUtf8(common::tools::WideToUtf8(name).c_str());
    if (value == nullptr) return nullptr;
    m_currentAttValue.clear();
    if (!m_document->toWide(value, m_currentAttValue)) return nullptr;
    return m_currentAttValue.c_str();
}

bool DOMNamedNodeMap::getValue(const std::string& name, std::string& value) const {
    const char* found = findUtf8(name.c_str());
    if (found == nullptr) return false;
    // Copies the raw UTF-8 without any conversion.
    value = found;
    return true;
}

// ---- DOMNode

DOMNode::DOMNode(DOMDocument* document, DOMNode* parent)
    : m_parent(parent),
      m_next(nullptr),
      m_document(document),
      m_name(CStringStorage::kNoId),
      m_value(CStringStorage::kNoId) {}

const char* DOMNode::nameUtf8() const { return m_document->strings().get(m_name); }

// An absent value reads as the empty string.
const char* DOMNode::valueUtf8() const {
    const char* v = m_document->strings().get(m_value);
    return v != nullptr ? v : "";
}

// Both an absent value and an empty stored one count as no value.
bool DOMNode::hasValue() const { return m_value != CStringStorage::kNoId && m_document->strings().length(m_value) > 0; }

const wchar_t* DOMNode::getNodeName() const {
    utf8ToWideFast(nameUtf8(), m_currentNodeValue);
    return m_currentNodeValue.c_str();
}

const wchar_t* DOMNode::getLocalName() const {
    utf8ToWideFast(localPart(nameUtf8()), m_currentNodeValue);
    return m_currentNodeValue.c_str();
}

const wchar_t* DOMNode::getNodeValue() const {
    m_currentNodeValue.clear();
    if (!m_document->toWide(valueUtf8(), m_currentNodeValue)) return nullptr;
    return m_currentNodeValue.c_str();
}

// Names are interned, so equal names across the shared storage get equal ids for nameId
// comparisons.
void DOMNode::setNodeName(const char* name) { m_name = m_document->strings().store(name != nullptr ? name : ""); }

void DOMNode::setNodeValue(const char* value, int length) {
    // Empty text stores nothing, leaving kNoId.
    if (value == nullptr || length <= 0) {
        m_value = CStringStorage::kNoId;
        return;
    }
    m_value = m_document->strings().add(value, static_cast<std::size_t>(length));
}

// attributes is expat's list of name, value pointers ended by a null name.
void DOMNode::addAttributes(const char** attributes) {
    if (attributes == nullptr) return;
    std::uint32_t count = 0;
    while (attributes[2 * count] != nullptr) ++count;
    if (count == 0) return;
    // One contiguous block of count pairs; the returned handle is what DOMNamedNodeMap keeps.
    const std::uint32_t offset = m_document->bytes().allocate<AttrPair>(count);
    CStringStorage& strings = m_document->strings();
    AttrPair* block = m_document->bytes().at<AttrPair>(offset);
    for (std::uint32_t i = 0; i < count; ++i) {
        const char* value = attributes[2 * i + 1] != nullptr ? attributes[2 * i + 1] : "";
        block[i] = AttrPair(strings.store(attributes[2 * i]), strings.add(value, std::strlen(value)));
    }
    // Sorting by name id is what lets findUtf8 use lower_bound.
    if (count > 1)
        std::sort(block, block + count, [](const AttrPair& a, const AttrPair& b) { return a.first < b.first; });
    m_attributes.set(m_document, offset, count);
}

void DOMNode::addChildNode(DOMNode* child) {
    if (child == nullptr) return;
    child->m_parent = this;
    m_children.addItem(child);
}

DOMNode* DOMNode::appendChild(const DOMNode* source) {
    if (source == nullptr) return nullptr;
    // The node is built in place in the pool and is destroyed only when the pool is cleared.
    DOMNode* copy = new (m_document->nodes().allocate()) DOMNode(m_document, this);
    // A shallow copy: name, value and the attribute block are shared by id, and the source's
    // children are not copied.
    copy->m_name = source->m_name;
    copy->m_value = source->m_value;
    copy->m_attributes = source->m_attributes;
    m_children.addItem(copy);
    return copy;
}

// When child is not in the list only its parent pointer is cleared.
void DOMNode::removeChild(DOMNode* child) {
    m_children.delItem(child);
    if (child != nullptr) child->m_parent = nullptr;
}

// ---- DOMDocument

DOMDocument::DOMDocument()
    : m_fromUtf8(reinterpret_cast<void*>(-1)),
      m_toUtf8(reinterpret_cast<void*>(-1)),
      m_bytes(std::make_shared<CByteStorage>()),
      m_strings(std::make_shared<CStringStorage>()),
      m_nodes(std::make_shared<NodeStorage>()) {}

// Documents given the same string and node storage share ids and node slots; byte storage stays
// per document.
DOMDocument::DOMDocument(std::shared_ptr<CStringStorage> strings, std::shared_ptr<NodeStorage> nodes)
    : m_fromUtf8(reinterpret_cast<void*>(-1)),
      m_toUtf8(reinterpret_cast<void*>(-1)),
      m_bytes(std::make_shared<CByteStorage>()),
      m_strings(std::move(strings)),
      m_nodes(std::move(nodes)) {}

DOMDocument::~DOMDocument() { closeHandles(); }

// Closing first keeps a repeated parse from leaking the earlier handles.
void DOMDocument::openHandles() {
    closeHandles();
    m_fromUtf8 = iconvx::open_from_utf8();
    m_toUtf8 = iconvx::open_to_utf8();
}

void DOMDocument::closeHandles() {
    iconvx::close(m_fromUtf8);
    iconvx::close(m_toUtf8);
    // (void*)-1 marks no handle, the same value iconv_open returns on failure.
    m_fromUtf8 = m_toUtf8 = reinterpret_cast<void*>(-1);
}

// Only empties the top-level list; nodes and strings remain in their pools until those are
// cleared.
void DOMDocument::clear() {
    m_root.clear();
    closeHandles();
}

bool DOMDocument::toWide(const char* utf8, std::wstring& out) const {
    if (utf8 == nullptr) return false;
    if (*utf8 == '\0') return true;
    // Plain ASCII needs no converter.
    const char* p = utf8;
    while (*p != '\0' && static_cast<unsigned char>(*p) < 0x80) ++p;
    // Pure ASCII is widened byte by byte without iconv.
    if (*p == '\0') {
        out.append(utf8, p);
        return true;
    }
    // Uses the document's handle while it is open, otherwise opens and closes a temporary one for
    // this call.
    void* handle = m_fromUtf8;
    bool temporary = false;
    if (handle == reinterpret_cast<void*>(-1)) {
        handle = iconvx::open_from_utf8();
        temporary = true;
    }
    const bool ok = iconvx::iconvert_from(handle, utf8, out) == 0;
    if (temporary) iconvx::close(handle);
    return ok;
}

namespace {

// depth counts the kept open elements; failure points at a string literal naming the first reason
// to stop.
struct ParseState {
    DOMDocument* document;
    DOMNode* current;
    std::string text;
    int depth;
    XML_Parser parser;
    bool failed;
    const char* failure;
    AlternateContent* alternates;
};

// Only the first reason is kept; a non-resumable stop makes XML_Parse return an error.
void stop(ParseState* state, const char* why) {
    if (!state->failed) {
        state->failed = true;
        state->failure = why;
        XML_StopParser(state->parser, XML_FALSE);
    }
}

void XMLCALL onStart(void* data, const XML_Char* name, const XML_Char** attributes) {
    ParseState* state = static_cast<ParseState*>(data);
    if (state->failed) return;
    try {
        // A false return drops this element: no node is built and depth is not counted.
        if (state->alternates != nullptr && !state->alternates->start(name, attributes)) return;
    } catch (const std::bad_alloc&) {
        stop(state, "out of memory");
        return;
    }
    // The increment happens even when refused; the parse stops there, so the count is not used
    // again.
    if (++state->depth > DOMDocument::kMaxDepth) {
        stop(state, "elements nested too deeply");
        return;
    }
    try {
        DOMDocument* doc = state->document;
        DOMNode* node = new (doc->nodes().allocate()) DOMNode(doc, state->current);
        // An element with no open parent becomes a top-level item.
        if (state->current != nullptr) state->current->addChildNode(node);
        else doc->getTopLevel()->addItem(node);
        state->current = node;
        node->setNodeName(name);
        node->addAttributes(attributes);
        // Text gathered before this child is discarded, so a parent keeps only the text after its
        // last child.
        state->text.clear();
    } catch (const std::bad_alloc&) {
        stop(state, "out of memory");
    }
}

void XMLCALL onEnd(void* data, const XML_Char*) {
    ParseState* state = static_cast<ParseState*>(data);
    if (state->failed) return;
    // The end of a dropped element changes neither the current node nor depth.
    if (state->alternates != nullptr && !state->alternates->end()) return;
    if (state->current == nullptr) return;
    try {
        // The gathered text becomes the node's value; an empty buffer leaves no value.
        state->current->setNodeValue(state->text.data(), static_cast<int>(state->text.size()));
    } catch (const std::bad_alloc&) {
        stop(state, "out of memory");
        return;
    }
    state->text.clear();
    state->current = state->current->getParentNode();
    --state->depth;
}

void XMLCALL onText(void* data, const XML_Char* text, int length) {
    ParseState* state = static_cast<ParseState*>(data);
    // Text outside any element is ignored.
    if (state->failed || state->current == nullptr) return;
    // Text inside a hidden branch is not gathered.
    if (state->alternates != nullptr && state->alternates->hidden()) return;
    try {
        state->text.append(text, static_cast<std::size_t>(length));
    } catch (const std::bad_alloc&) {
        stop(state, "out of memory");
    }
}

}  // namespace

int DOMDocument::parseXML(const char* data, int length, const char* /*encoding*/) {
    if (data == nullptr || length < 0) return -1;
    XML_Parser parser = CreatePartParser();
    if (parser == nullptr) return -1;
    // The previous tree is discarded before parsing; its nodes stay in the pool.
    clear();
    AlternateContent alternates;
    ParseState state = {this, nullptr, std::string(), 0, parser, false, nullptr,
                        m_resolveAlternates ? &alternates : nullptr};
    XML_SetUserData(parser, &state);
    XML_SetElementHandler(parser, onStart, onEnd);
    XML_SetCharacterDataHandler(parser, onText);
    // Opened before parsing so that toWide during later reads reuses them.
    openHandles();
    // The whole buffer is passed as the final piece.
    const XML_Status status = XML_Parse(parser, data, length, XML_TRUE);
    if (status == XML_STATUS_OK && !state.failed) {
        XML_ParserFree(parser);
        return 0;
    }
    // A reason set by the handlers is preferred, since the stop itself would only report an
    // aborted parse.
    const char* why = state.failed ? state.failure : XML_ErrorString(XML_GetErrorCode(parser));
    TSRO_LOG_WARNING("XML_ParseBuffer ( ) failed at line %d: %s",
                     static_cast<int>(XML_GetCurrentLineNumber(parser)), why != nullptr ? why : "");
    XML_ParserFree(parser);
    // On failure the partial tree is discarded.
    clear();
    return -1;
}

}  // namespace expatc
