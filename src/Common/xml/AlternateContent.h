#pragma once

#include <string>
#include <vector>

namespace expatc {

// Resolves markup-compatibility alternatives (mc:AlternateContent) while
// elements stream by: of each set, the first Choice whose Requires names
// only namespaces the readers understand is kept, else the Fallback. The
// wrappers themselves vanish; the kept branch's children take their place.
class AlternateContent {
public:
    // A start tag with its qualified name and attribute pairs; true when the
    // reader is to see the element.
    bool start(const char* name, const char** attributes);
    // The matching end tag; true when its start was seen.
    bool end();
    // Inside a branch that is not kept: its text is not the reader's either.
    bool hidden() const { return m_skipped > 0; }

private:
    enum Kind { eElement, eAlternates, eBranch };
    struct Open {
        Kind kind;
        bool chosen;  // eAlternates: a branch was kept already
    };
    struct Declaration {
        std::size_t level;
        std::string prefix, uri;
    };
    const std::string* namespaceOf(const std::string& prefix) const;
    bool understood(const char* required) const;
    bool isCompatibility(const std::string& prefix) const;

    std::vector<Open> m_open;
    std::vector<Declaration> m_declarations;
    unsigned long m_skipped = 0;  // depth inside a dropped branch
};

}  // namespace expatc
