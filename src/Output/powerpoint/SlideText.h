#pragma once

// The text of a slide's text box or table cell as HTML: paragraphs, lists
// with their bullets and numbers, runs with their looks and links. Every
// document text reaches the page escaped; links only when a viewer may
// follow them.

#include <string>
#include <vector>

#include "Intermediate/src/common/PresentationInterfaces.h"

namespace output {
namespace slides {

// How slide units and points become pixels of the 640-pixel slide box.
struct Scale {
    double pxPerUnit = 1;   // slide units to pixels
    double pxPerPoint = 1;  // points to pixels
    double pxPerInch = 64;
    double px(long long units) const { return static_cast<double>(units) * pxPerUnit; }
};

struct TextOptions {
    Scale scale;
    bool fontFaces = true, fontSizes = true, fontColours = true;
};

// A pixel length as CSS: at most two decimals, "." whatever the locale,
// kept within what a page can sensibly hold.
std::string Px(double value);
// "#RRGGBB" of 0xRRGGBB.
std::string Colour(int rgb);

// The label a numbered paragraph shows for value in a numbering scheme.
std::wstring NumberLabel(long value, int scheme);

// The look of a run as CSS declarations; a list label takes the run's
// face, size and colour but no lines through or under it.
std::string RunCss(const intermediate::common::IPPTextStyle* style, const TextOptions& options, bool label = false);

// Paragraphs and lists of a text stream; objects come through at(i).
class TextStreamHtml {
public:
    // box, when given, answers numbering its runs' looks do not carry.
    TextStreamHtml(const TextOptions& options, const intermediate::common::IPPTextBox* box = nullptr)
        : m_options(options), m_box(box) {}

    std::string write(const std::vector<const intermediate::common::IPPTextObject*>& objects) const;

    // Plain text of a cell or box without styled runs.
    static std::string PlainText(const std::wstring& text);

private:
    TextOptions m_options;
    const intermediate::common::IPPTextBox* m_box;
};

}  // namespace slides
}  // namespace output
