#pragma once

#include <ctime>
#include <string>
#include <vector>

#include "Common/ExceptionContainer.h"
#include "Common/xml/DOM.h"
#include "Common/xml/Iconv.h"

namespace reader {
namespace common {

namespace detail {

// The path as UTF-8 steps: "\w:body\w:p" becomes {"w:body", "w:p"}.
std::vector<std::string> splitPath(const std::wstring& path);
bool nameIs(const expatc::DOMNode* node, const std::string& name);

template <class F>
void selectByPath(expatc::DOMNode* node, const std::vector<std::string>& steps, std::size_t depth, F& f) {
    for (expatc::DOMNode* c = node->getFirstChild(); c != nullptr; c = c->getNextSibling()) {
        if (!nameIs(c, steps[depth])) continue;
        if (depth + 1 == steps.size()) f(c);
        else selectByPath(c, steps, depth + 1, f);
    }
}

}  // namespace detail

// Calls f on every element reached from node by a path of "\name" steps.
template <class F>
void select_sub_nodes_by_path(expatc::DOMNode* node, const std::wstring& path, F f) {
    if (node == nullptr) return;
    const std::vector<std::string> steps = detail::splitPath(path);
    if (steps.empty()) return;
    detail::selectByPath(node, steps, 0, f);
}

// Calls f on every descendant named name, in document order, a node before
// its own descendants. Iterative: depth costs no stack.
template <class F>
void select_sub_nodes_by_name(expatc::DOMNode* node, const std::wstring& name, F f) {
    if (node == nullptr) return;
    const std::string wanted = ::common::tools::WideToUtf8(name);
    expatc::DOMNode* n = node->getFirstChild();
    while (n != nullptr) {
        if (detail::nameIs(n, wanted)) f(n);
        if (n->getFirstChild() != nullptr) {
            n = n->getFirstChild();
            continue;
        }
        while (n != nullptr && n != node && n->getNextSibling() == nullptr) n = n->getParentNode();
        if (n == nullptr || n == node) break;
        n = n->getNextSibling();
    }
}

// Calls f on each direct child; stops when f returns false or an error is pending.
template <class F>
void __for_each_xml_node(expatc::DOMNode* node, F f) {
    if (node == nullptr) return;
    for (expatc::DOMNode* c = node->getFirstChild(); c != nullptr; c = c->getNextSibling()) {
        if (!f(c) || ::common::errorPending()) return;
    }
}

unsigned int GetCountOf(expatc::DOMNode* node, const std::wstring& name);
bool GetAttributeValue(const expatc::DOMNamedNodeMap* map, const std::wstring& name, std::wstring& value);
bool GetAttributeValue(const expatc::DOMNamedNodeMap* map, const std::wstring& name, long& value);
expatc::DOMNode* FindSubNodeByPath(expatc::DOMNode* node, const std::wstring& path);
bool ExtractTagValue(expatc::DOMNode* node, const std::wstring& name, std::wstring& value);
void AssignTagValue(expatc::DOMNode* node, std::wstring& value);

// Writers differ in namespace prefixes ("x:row", "row"): these match
// elements by the name after the prefix.
const char* localPart(const char* name);
bool hasLocalName(const expatc::DOMNode* node, const char* local);
// The first child with that local name, or null (also for a null node).
expatc::DOMNode* childByLocalName(expatc::DOMNode* node, const char* local);
int GetColumnIndex(const std::wstring& letters);
int ConvertW3CDTF_To_TM(const std::wstring& text, std::tm& t);

}  // namespace common
}  // namespace reader
