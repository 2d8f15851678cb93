#pragma once

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Common/xml/DOM.h"
#include "Intermediate/src/presentation/PresentationModel.h"
#include "Reader/PowerPoint/2007/DrawingColors.h"
#include "Reader/common/PartRelationships.h"

struct CHART_INFO;

namespace reader {
namespace common {
class DomDocFactory;
}
namespace PowerPoint {
namespace pptx {

// The placeholders of a layout or master: by index and by type.
struct PlaceholderIndex {
    std::map<std::string, expatc::DOMNode*> byIdx, byType;
    void add(expatc::DOMNode* tree, int depth = 0);
};

struct MasterPart {
    std::wstring name;
    expatc::DOMNode* root = nullptr;
    reader::common::PartRelationships rels;
    Theme theme;
    std::map<std::string, std::string> colorMap;
    PlaceholderIndex placeholders;
};

struct LayoutPart {
    std::wstring name;
    expatc::DOMNode* root = nullptr;
    reader::common::PartRelationships rels;
    std::shared_ptr<MasterPart> master;
    std::map<std::string, std::string> colorMap;  // the master's, with the layout's override
    PlaceholderIndex placeholders;
};

// What every slide of one deck shares: the package, the presentation's
// defaults, parts read once (layouts, masters, pictures, charts) and the
// warnings for the reader of the result.
class DeckContext {
public:
    explicit DeckContext(reader::common::DomDocFactory& package) : m_package(package) {}

    reader::common::DomDocFactory& package() { return m_package; }
    expatc::DOMNode* defaultTextStyle = nullptr;
    expatc::DOMNode* tableStyles = nullptr;  // root of the presentation's table styles
    long long slideWidth = 9144000, slideHeight = 6858000;
    int firstSlideNumber = 1;

    std::shared_ptr<LayoutPart> Layout(const std::wstring& part);
    // A picture part's bytes, shared by every place that shows it; null
    // when the part is missing or empty.
    std::shared_ptr<const std::vector<unsigned char>> Picture(const std::wstring& part);
    // The chart of a part, read once; its own colours named through colors.
    std::shared_ptr<CHART_INFO> Chart(const std::wstring& part, const reader::common::ColorResolver* colors);
    // A part's root element, parsed once however often it is shown; null
    // when the part is missing or damaged.
    expatc::DOMNode* Root(const std::wstring& part);

    void Warn(const std::wstring& text);
    std::vector<std::wstring>& warnings() { return m_warnings; }

    // Shapes of masters, layouts and diagram drawings are repeated wherever
    // they are used: their total is bounded so a large master over many
    // slides cannot multiply without end.
    bool TakeRepeatedShape() { return m_inheritedBudget > 0 ? (--m_inheritedBudget, true) : false; }
    // Their text is bounded the same way: a shape whose text (as first
    // read) exceeds what is left is not repeated again.
    bool RepeatedTextFits(expatc::DOMNode* shape) const {
        const auto it = m_repeatedText.find(shape);
        return it == m_repeatedText.end() || it->second <= m_repeatedTextBudget;
    }
    void TakeRepeatedText(expatc::DOMNode* shape, std::size_t characters) {
        m_repeatedText[shape] = characters;
        m_repeatedTextBudget -= std::min(m_repeatedTextBudget, characters);
    }

private:
    std::shared_ptr<MasterPart> Master(const std::wstring& part);

    reader::common::DomDocFactory& m_package;
    std::map<std::wstring, std::shared_ptr<LayoutPart>> m_layouts;
    std::map<std::wstring, std::shared_ptr<MasterPart>> m_masters;
    std::map<std::wstring, std::shared_ptr<const std::vector<unsigned char>>> m_pictures;
    std::map<std::wstring, std::shared_ptr<CHART_INFO>> m_charts;
    std::map<std::wstring, expatc::DOMNode*> m_roots;
    std::vector<std::wstring> m_warnings;
    std::set<std::wstring> m_warned;
    long m_inheritedBudget = 200000;
    std::size_t m_repeatedTextBudget = 32u << 20;
    std::map<expatc::DOMNode*, std::size_t> m_repeatedText;
};

// One slide part into the model; null when it cannot be read (a warning
// says so) or is hidden (hidden set). position counts the presentation's
// slides from 1, hidden ones included, as slide numbers do.
std::unique_ptr<intermediate::presentation::SlideData> ReadSlide(DeckContext& deck, const std::wstring& part,
                                                                 int position, bool& hidden);

}  // namespace pptx
}  // namespace PowerPoint
}  // namespace reader
