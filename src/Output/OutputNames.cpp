#include "Output/OutputNames.h"

namespace output {

namespace {

bool isAsciiAlnum(wchar_t c) { return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9'); }

}  // namespace

std::wstring OutputNames::SafeStem(const std::wstring& text) {
    std::wstring out;
    bool meaningful = false;
    for (wchar_t c : text) {
        if (out.size() >= 40) break;
        const bool ok = isAsciiAlnum(c) || c == L'_' || c == L'-';
        meaningful = meaningful || isAsciiAlnum(c);
        out.push_back(ok ? c : L'_');
    }
    return meaningful ? out : std::wstring(L"document");
}

OutputNames::OutputNames(const std::wstring& sourceBaseName) : m_stem(SafeStem(sourceBaseName)) {}

std::wstring OutputNames::name(Kind kind, unsigned k, unsigned i, const wchar_t* extension) const {
    const std::wstring n = std::to_wstring(k), m = std::to_wstring(i);
    const std::wstring ext = std::wstring(L".") + (extension != nullptr ? extension : L"png");
    switch (kind) {
        case eSheetPage: return m_stem + L"_worksheet_" + n + L".html";
        case eSheetStyle: return m_stem + L"_worksheet_" + n + L".css";
        case eSheetPicture: return m_stem + L"_worksheet_" + n + L"-" + m + ext;
        case eSheetChart: return m_stem + L"_worksheet_" + n + L"-CHART-" + m + L".png";
        case eSlidePage: return m_stem + L"_slide_" + n + L".html";
        case eSlideStyle: return m_stem + L".css";
        case eSlidePicture: return m_stem + L"_slide_" + n + L"_res_" + m + ext;
        case eSlideChart: return m_stem + L"_slide_" + n + L"_chart_" + m + L".png";
        case eDocumentPicture: return m_stem + L"_res_" + m + ext;
        case eDocumentChart: return m_stem + L"_chart_" + m + L".png";
    }
    return std::wstring();
}

}  // namespace output
