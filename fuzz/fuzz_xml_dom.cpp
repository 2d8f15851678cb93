// Parses the fuzzer's bytes as an XML part and walks the result the way the
// readers do: paths, names, attributes, values.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Common/xml/DOM.h"
#include "Common/xml/Traversal.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (std::freopen("/dev/null", "w", stdout) == nullptr) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 0x7FFFFFFF) return 0;
    expatc::DOMDocument doc;
    if (doc.parseXML(reinterpret_cast<const char*>(data), static_cast<int>(size), nullptr) != 0) return 0;
    expatc::DOMNode* root = doc.getDocumentElement();
    if (root == nullptr) std::abort();  // a successful parse has an element

    std::size_t visited = 0;
    reader::common::select_sub_nodes_by_name(root, root->getNodeName(), [&visited](expatc::DOMNode* n) {
        ++visited;
        n->getLocalName();
        n->getNodeValue();
        expatc::DOMNamedNodeMap* attrs = n->getAttributes();
        for (unsigned i = 0; i < attrs->getLength(); ++i) {
            const std::wstring name = attrs->getItemName(i);
            if (attrs->getNamedItemValue(name.c_str()) == nullptr) std::abort();
            long v = 0;
            reader::common::GetAttributeValue(attrs, name, v);
        }
    });
    expatc::DOMNode* first = root->getFirstChild();
    if (first != nullptr) {
        const std::wstring path = std::wstring(L"\\") + first->getNodeName();
        if (reader::common::FindSubNodeByPath(root, path) != first) std::abort();
        std::wstring value;
        reader::common::ExtractTagValue(root, first->getNodeName(), value);
        reader::common::select_sub_nodes_by_path(root, path + L"\\x", [](expatc::DOMNode*) {});
        reader::common::GetColumnIndex(value);
        std::tm t = {};
        reader::common::ConvertW3CDTF_To_TM(value, t);
    }
    reader::common::__for_each_xml_node(root, [](expatc::DOMNode* n) { return n->getFirstChild() != nullptr; });
    return 0;
}
