/*
 * Turns relationship targets into package entry names and reads the relationships of one part. The
 * constructor finds the part's relationship part through RelationshipsPartName and reads it with
 * RelMap. It resolves each internal target with ResolvePartName and stores the entries in document
 * order, with an id-to-index map beside them. Find, PartOf and FirstPartOfType only query that
 * stored state, so a default-constructed or not-found instance answers empty everywhere.
 */
#include "Reader/common/PartRelationships.h"

#include "Common/WideString.h"
#include "Common/xml/Iconv.h"
#include "Reader/common/DomDocFactory.h"

namespace reader {
namespace common {

namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string percentDecoded(const std::string& in) {
    std::string out;
    out.reserve(in.size());
    for (std::size_t i = 0; i < in.size(); ++i) {
        int hi = 0, lo = 0;
        // An escape is decoded only when two hex digits follow the "%": "%2F" becomes "/", while
        // "%zz" or a trailing "%4" is copied unchanged.
        if (in[i] == '%' && i + 2 < in.size() && (hi = hexDigit(in[i + 1])) >= 0 && (lo = hexDigit(in[i + 2])) >= 0) {
            out.push_back(static_cast<char>(hi * 16 + lo));
            i += 2;
        } else {
            out.push_back(in[i]);
        }
    }
    return out;
}

}  // namespace

std::wstring ResolvePartName(const std::wstring& sourcePart, const std::wstring& target) {
    // Entry names are bytes; the relationship part gave characters.
    std::string bytes = ::common::tools::WideToUtf8(target);
    // The fragment is cut before decoding, so an escaped "%23" stays part of the name instead of
    // cutting it.
    const std::string::size_type fragment = bytes.find('#');
    if (fragment != std::string::npos) bytes.erase(fragment);
    bytes = percentDecoded(bytes);
    // This runs after decoding, so an escaped "%5C" also becomes a separator.
    for (char& c : bytes)
        if (c == '\\') c = '/';
    if (bytes.empty()) return std::wstring();
    // A scheme ("http:", "file:") makes it no part of the package.
    const std::string::size_type colon = bytes.find(':');
    if (colon != std::string::npos && colon < bytes.find('/')) return std::wstring();

    std::string joined;
    // A leading slash is rooted at the package; the empty first step is dropped below, so
    // "/xl/a.xml" comes out as "xl/a.xml".
    if (bytes[0] == '/') {
        joined = bytes;
    } else {
        // The source's folder keeps its trailing slash: "xl/workbook.xml" with
        // "worksheets/sheet1.xml" joins to "xl/worksheets/sheet1.xml".
        const std::string source = ::common::narrowBytes(sourcePart);
        const std::string::size_type slash = source.rfind('/');
        joined = (slash == std::string::npos ? std::string() : source.substr(0, slash + 1)) + bytes;
    }
    std::vector<std::string> steps;
    std::string::size_type at = 0;
    while (at <= joined.size()) {
        std::string::size_type next = joined.find('/', at);
        if (next == std::string::npos) next = joined.size();
        const std::string step = joined.substr(at, next - at);
        // ".." drops the previous step: "xl/worksheets/../media/a.png" gives "xl/media/a.png".
        // Empty and "." steps are skipped, so "a//./b" gives "a/b".
        if (step == "..") {
            if (steps.empty()) return std::wstring();  // above the package's root
            steps.pop_back();
        } else if (!step.empty() && step != ".") {
            steps.push_back(step);
        }
        at = next + 1;
    }
    std::string out;
    for (const std::string& s : steps) out += (out.empty() ? "" : "/") + s;
    return ::common::widenBytes(out);
}

std::wstring RelationshipsPartName(const std::wstring& partName) {
    const std::wstring::size_type slash = partName.rfind(L'/');
    const std::wstring folder = slash == std::wstring::npos ? std::wstring() : partName.substr(0, slash + 1);
    const std::wstring file = slash == std::wstring::npos ? partName : partName.substr(slash + 1);
    return folder + L"_rels/" + file + L".rels";
}

// The kind must follow a slash, so "styles" matches ".../relationships/styles" but not a type
// ending in "xstyles".
bool IsRelationshipType(const std::wstring& type, const std::wstring& kind) {
    if (kind.empty() || type.size() < kind.size() + 1) return false;
    return type.compare(type.size() - kind.size(), kind.size(), kind) == 0 && type[type.size() - kind.size() - 1] == L'/';
}

PartRelationships::PartRelationships(DomDocFactory& package, const std::wstring& sourcePart) {
    expatc::DOMDocument* doc = package.GetPart(RelationshipsPartName(sourcePart));
    expatc::DOMNode* root = doc != nullptr ? doc->getDocumentElement() : nullptr;
    // With no relationship part, found() stays false and every query answers empty.
    if (root == nullptr) return;
    m_found = true;
    const RelMap map(root);
    for (const std::wstring& id : map.GetIDs()) {
        Relationship r;
        r.id = id;
        r.type = map.GetType(id);
        r.external = map.IsExternal(id);
        // External targets are kept as written and never resolved; PartOf and FirstPartOfType pass
        // over them.
        r.target = r.external ? map[id] : ResolvePartName(sourcePart, map[id]);
        m_byId[id] = m_all.size();
        m_all.push_back(r);
    }
}

const Relationship* PartRelationships::Find(const std::wstring& id) const {
    const std::map<std::wstring, std::size_t>::const_iterator it = m_byId.find(id);
    // The pointer is into m_all and stays valid while this object is unchanged.
    return it != m_byId.end() ? &m_all[it->second] : nullptr;
}

std::wstring PartRelationships::PartOf(const std::wstring& id) const {
    const Relationship* r = id.empty() ? nullptr : Find(id);
    return r != nullptr && !r->external ? r->target : std::wstring();
}

std::wstring PartRelationships::FirstPartOfType(const std::wstring& kind) const {
    for (const Relationship& r : m_all)
        if (!r.external && !r.target.empty() && IsRelationshipType(r.type, kind)) return r.target;
    return std::wstring();
}

}  // namespace common
}  // namespace reader
