#include "Reader/PowerPoint/2007/SlideReader.h"

#include "Common/Logger.h"
#include "Common/WideString.h"
#include "Common/chart/Chart.h"
#include "Reader/PowerPoint/2007/XmlShorthands.h"
#include "Reader/common/DomDocFactory.h"

namespace reader {
namespace PowerPoint {
namespace pptx {

using reader::common::PartRelationships;

namespace {

const std::size_t kMaxWarnings = 100;

}  // namespace

std::shared_ptr<MasterPart> DeckContext::Master(const std::wstring& part) {
    if (part.empty()) return nullptr;
    auto known = m_masters.find(part);
    if (known != m_masters.end()) return known->second;
    std::shared_ptr<MasterPart> m;
    expatc::DOMDocument* doc = m_package.GetPart(part);
    if (DOMNode* root = doc != nullptr ? doc->getDocumentElement() : nullptr) {
        m = std::make_shared<MasterPart>();
        m->name = part;
        m->root = root;
        m->rels = PartRelationships(m_package, part);
        const std::wstring themePart = m->rels.FirstPartOfType(L"theme");
        expatc::DOMDocument* themeDoc = themePart.empty() ? nullptr : m_package.GetPart(themePart);
        if (themeDoc != nullptr) m->theme = Theme::Read(themeDoc->getDocumentElement());
        m->colorMap = ColorResolver::ReadColorMap(child(root, "clrMap"), {});
        m->placeholders.add(child(child(root, "cSld"), "spTree"));
    } else {
        Warn(L"A slide master could not be read; its slides show without it.");
    }
    m_masters.emplace(part, m);
    return m;
}

std::shared_ptr<LayoutPart> DeckContext::Layout(const std::wstring& part) {
    if (part.empty()) return nullptr;
    auto known = m_layouts.find(part);
    if (known != m_layouts.end()) return known->second;
    std::shared_ptr<LayoutPart> l;
    expatc::DOMDocument* doc = m_package.GetPart(part);
    if (DOMNode* root = doc != nullptr ? doc->getDocumentElement() : nullptr) {
        l = std::make_shared<LayoutPart>();
        l->name = part;
        l->root = root;
        l->rels = PartRelationships(m_package, part);
        l->master = Master(l->rels.FirstPartOfType(L"slideMaster"));
        l->colorMap = ColorResolver::ReadColorMap(child(child(root, "clrMapOvr"), "overrideClrMapping"),
                                                  l->master ? l->master->colorMap : std::map<std::string, std::string>());
        l->placeholders.add(child(child(root, "cSld"), "spTree"));
    } else {
        Warn(L"A slide layout could not be read; its slides show without it.");
    }
    m_layouts.emplace(part, l);
    return l;
}

std::shared_ptr<const std::vector<unsigned char>> DeckContext::Picture(const std::wstring& part) {
    auto known = m_pictures.find(part);
    if (known != m_pictures.end()) return known->second;
    std::shared_ptr<const std::vector<unsigned char>> bytes;
    std::unique_ptr<::common::tools::MemoryData> data = part.empty() ? nullptr : m_package.GetPartData(part);
    if (data && data->size > 0) bytes = std::make_shared<const std::vector<unsigned char>>(data->data, data->data + data->size);
    m_pictures.emplace(part, bytes);
    return bytes;
}

std::shared_ptr<CHART_INFO> DeckContext::Chart(const std::wstring& part, const reader::common::ColorResolver* colors) {
    auto known = m_charts.find(part);
    if (known != m_charts.end()) return known->second;
    expatc::DOMDocument* doc = part.empty() ? nullptr : m_package.GetPart(part);
    CChart2007::ShapeColour colour;
    CChart2007::AccentColour accent;
    if (colors != nullptr) {
        colour = [colors](expatc::DOMNode* spPr, bool line) {
            int c = -1;
            expatc::DOMNode* from = line ? reader::common::xml::child(spPr, "ln") : spPr;
            return from != nullptr && colors->Fill(from, c) == reader::common::ColorResolver::eFillColor ? c : -1;
        };
        accent = [colors](int k) { return colors->Scheme("accent" + std::to_string(k)); };
    }
    std::shared_ptr<CHART_INFO> chart = doc != nullptr ? CChart2007::FromXML(doc, colour, accent) : nullptr;
    if (chart) {
        // Only what any picture of it can show is kept for the places that show it.
        CHART_INFO largest = *chart;
        largest.width = largest.height = CChartDrawer::kMaxSide;
        chart = std::make_shared<CHART_INFO>(CChartDrawer::DrawnView(largest));
    }
    m_charts.emplace(part, chart);
    return chart;
}

DOMNode* DeckContext::Root(const std::wstring& part) {
    if (part.empty()) return nullptr;
    auto known = m_roots.find(part);
    if (known != m_roots.end()) return known->second;
    expatc::DOMDocument* doc = m_package.GetPart(part);
    DOMNode* root = doc != nullptr ? doc->getDocumentElement() : nullptr;
    m_roots.emplace(part, root);
    return root;
}

void DeckContext::Warn(const std::wstring& text) {
    if (m_warnings.size() >= kMaxWarnings || !m_warned.insert(text).second) return;
    TSRO_LOG_WARNING("%s", ::common::toLogText(text.c_str()).c_str());
    m_warnings.push_back(text);
}

}  // namespace pptx
}  // namespace PowerPoint
}  // namespace reader
