#pragma once

#include <string>

namespace output {

// Every file a conversion generates is named here, and the same name serves
// both to write the file and to link to it: a source called "My Budget.xls"
// must not write "My Budget_worksheet_1.css" and link "My_Budget_...".
class OutputNames {
public:
    enum Kind {
        eSheetPage,      // stem_worksheet_k.html
        eSheetStyle,     // stem_worksheet_k.css
        eSheetPicture,   // stem_worksheet_k-i.png
        eSheetChart,     // stem_worksheet_k-CHART-i.png
        eSlidePage,      // stem_slide_k.html
        eSlideStyle,     // stem.css, one for all slides
        eSlidePicture,   // stem_slide_k_res_i.png
        eSlideChart,     // stem_slide_k_chart_i.png
        eDocumentPicture,  // stem_res_i.png
        eDocumentChart     // stem_chart_i.png
    };

    // The stem is made of the source's base name (its file name without
    // folder and extension).
    explicit OutputNames(const std::wstring& sourceBaseName);

    const std::wstring& stem() const { return m_stem; }
    // The file name (no folder) of the k-th page, picture or chart; i counts
    // the pictures or charts of that page. A picture is named with the
    // extension of the format it is written in.
    std::wstring name(Kind kind, unsigned k = 0, unsigned i = 0, const wchar_t* extension = L"png") const;

    // Letters, digits, "_" and "-" only, at most 40 characters; a name with
    // no letter or digit left (a name in another script) becomes "document".
    static std::wstring SafeStem(const std::wstring& text);

private:
    std::wstring m_stem;
};

}  // namespace output
