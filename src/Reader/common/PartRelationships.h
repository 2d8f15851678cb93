#pragma once

#include <map>
#include <string>
#include <vector>

namespace reader {
namespace common {

class DomDocFactory;

// The part name a relationship's target names, resolved against the folder of
// the part that holds the relationship ("" for the package itself): relative
// steps, absolute targets and percent-escapes are resolved, and the name
// comes out in the form of the package's entry names (UTF-8 bytes, one per
// character). Empty when the target is empty, names no part or leaves the
// package.
std::wstring ResolvePartName(const std::wstring& sourcePart, const std::wstring& target);
// "xl/_rels/workbook.xml.rels" for "xl/workbook.xml"; "_rels/.rels" for "".
std::wstring RelationshipsPartName(const std::wstring& partName);
// Whether a relationship type is the given kind ("styles", "officeDocument"):
// the type's last step, as the format's transitional and strict namespaces
// both spell it.
bool IsRelationshipType(const std::wstring& type, const std::wstring& kind);

struct Relationship {
    std::wstring id;
    std::wstring type;
    // The resolved part name; the target as written when it is external.
    std::wstring target;
    bool external = false;
};

// The relationships of one part, read with their types.
class PartRelationships {
public:
    PartRelationships() = default;
    PartRelationships(DomDocFactory& package, const std::wstring& sourcePart);

    // Whether the part has a relationship part at all.
    bool found() const { return m_found; }
    const std::vector<Relationship>& all() const { return m_all; }
    const Relationship* Find(const std::wstring& id) const;
    // The part a relationship names; empty when the id is unknown, the
    // target is external or it names no part of the package.
    std::wstring PartOf(const std::wstring& id) const;
    // The part of the first internal relationship of that kind, in document order.
    std::wstring FirstPartOfType(const std::wstring& kind) const;

private:
    bool m_found = false;
    std::vector<Relationship> m_all;
    // Sheets link thousands of cells: ids are looked up by index.
    std::map<std::wstring, std::size_t> m_byId;
};

}  // namespace common
}  // namespace reader
