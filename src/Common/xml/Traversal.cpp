#include "Common/xml/Traversal.h"

#include <cstring>
#include <cwchar>
#include <locale>
#include <sstream>

namespace reader {
namespace common {

namespace detail {

std::vector<std::string> splitPath(const std::wstring& path) {
    std::vector<std::string> steps;
    std::wstring::size_type at = 0;
    while (at < path.size()) {
        if (path[at] != L'\\') return std::vector<std::string>();
        const std::wstring::size_type next = path.find(L'\\', at + 1);
        const std::wstring step = path.substr(at + 1, next == std::wstring::npos ? std::wstring::npos : next - at - 1);
        if (step.empty()) return std::vector<std::string>();
        steps.push_back(::common::tools::WideToUtf8(step));
        if (next == std::wstring::npos) break;
        at = next;
    }
    return steps;
}

bool nameIs(const expatc::DOMNode* node, const std::string& name) {
    const char* n = node->nameUtf8();
    return n != nullptr && name == n;
}

}  // namespace detail

unsigned int GetCountOf(expatc::DOMNode* node, const std::wstring& name) {
    unsigned int count = 0;
    select_sub_nodes_by_name(node, name, [&count](expatc::DOMNode*) { ++count; });
    return count;
}

bool GetAttributeValue(const expatc::DOMNamedNodeMap* map, const std::wstring& name, std::wstring& value) {
    if (map == nullptr) return false;
    const wchar_t* v = map->getNamedItemValue(name.c_str());
    if (v == nullptr) return false;
    value = v;
    return true;
}

bool GetAttributeValue(const expatc::DOMNamedNodeMap* map, const std::wstring& name, long& value) {
    std::wstring text;
    if (!GetAttributeValue(map, name, text)) return false;
    std::wistringstream in(text);
    in.imbue(std::locale::classic());  // digits as written, whatever the host's locale
    long parsed;
    if (in >> parsed) value = parsed;
    return true;
}

expatc::DOMNode* FindSubNodeByPath(expatc::DOMNode* node, const std::wstring& path) {
    expatc::DOMNode* found = nullptr;
    select_sub_nodes_by_path(node, path, [&found](expatc::DOMNode* n) {
        if (found == nullptr) found = n;
    });
    return found;
}

bool ExtractTagValue(expatc::DOMNode* node, const std::wstring& name, std::wstring& value) {
    if (node == nullptr) return false;
    const std::string wanted = ::common::tools::WideToUtf8(name);
    for (expatc::DOMNode* c = node->getFirstChild(); c != nullptr; c = c->getNextSibling()) {
        if (!detail::nameIs(c, wanted)) continue;
        AssignTagValue(c, value);
        return true;
    }
    return false;
}

const char* localPart(const char* name) {
    if (name == nullptr) return "";
    const char* colon = std::strchr(name, ':');
    return colon != nullptr ? colon + 1 : name;
}

bool hasLocalName(const expatc::DOMNode* node, const char* local) {
    return node != nullptr && std::strcmp(localPart(node->nameUtf8()), local) == 0;
}

expatc::DOMNode* childByLocalName(expatc::DOMNode* node, const char* local) {
    if (node == nullptr) return nullptr;
    for (expatc::DOMNode* c = node->getFirstChild(); c != nullptr; c = c->getNextSibling())
        if (hasLocalName(c, local)) return c;
    return nullptr;
}

void AssignTagValue(expatc::DOMNode* node, std::wstring& value) {
    if (node == nullptr || !node->hasValue()) return;
    const wchar_t* text = node->getNodeValue();
    if (text != nullptr) value = text;
}

int GetColumnIndex(const std::wstring& letters) {
    if (letters.empty()) return -1;
    long index = 0;
    for (wchar_t c : letters) {
        if (c < L'A' || c > L'Z') return -1;
        index = index * 26 + (c - L'A' + 1);
        if (index > 0x7FFFFFFF / 26) return -1;  // far beyond any sheet
    }
    return static_cast<int>(index - 1);
}

int ConvertW3CDTF_To_TM(const std::wstring& text, std::tm& t) {
    if (text.empty()) return 0;
    const std::wstring::size_type dash1 = text.find(L'-');
    const std::wstring::size_type dash2 = dash1 == std::wstring::npos ? dash1 : text.find(L'-', dash1 + 1);
    const std::wstring::size_type tee = dash2 == std::wstring::npos ? dash2 : text.find(L'T', dash2 + 1);
    const std::wstring::size_type colon1 = tee == std::wstring::npos ? tee : text.find(L':', tee + 1);
    const std::wstring::size_type colon2 = colon1 == std::wstring::npos ? colon1 : text.find(L':', colon1 + 1);
    if (dash1 != 4 || dash2 != 7 || colon2 == std::wstring::npos || colon2 - colon1 != 3 ||
        text.size() < 4 || colon2 != text.size() - 4)
        return 1;
    auto field = [&text](std::wstring::size_type from, std::wstring::size_type to) {
        int v = 0;
        if (std::swscanf(text.substr(from, to - from).c_str(), L"%d", &v) != 1) v = 0;
        return v;
    };
    t.tm_year = field(0, dash1) - 1900;
    t.tm_mon = field(dash1 + 1, dash2) - 1;
    t.tm_mday = field(dash2 + 1, tee);
    t.tm_hour = field(tee + 1, colon1);
    t.tm_min = field(colon1 + 1, colon2);
    t.tm_sec = field(colon2 + 1, colon2 + 3);
    return 1;
}

}  // namespace common
}  // namespace reader
