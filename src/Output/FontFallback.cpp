#include "Output/FontFallback.h"

namespace output {

std::string FontFallback(const std::wstring& face) {
    std::wstring lower;
    for (wchar_t c : face) lower.push_back(c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c);
    static const struct {
        const wchar_t* face;
        const char* fallback;
    } kKnown[] = {{L"calibri", "Carlito,sans-serif"},
                  {L"cambria", "Caladea,serif"},
                  {L"arial", "'Liberation Sans',Arimo,sans-serif"},
                  {L"helvetica", "'Liberation Sans',Arimo,sans-serif"},
                  {L"times new roman", "'Liberation Serif',Tinos,serif"},
                  {L"courier new", "'Liberation Mono',Cousine,monospace"}};
    for (const auto& k : kKnown)
        if (lower == k.face) return k.fallback;
    static const wchar_t* const kSerif[] = {L"times", L"roman", L"serif", L"georgia", L"garamond", L"book antiqua", L"palatino",
                                            L"century", L"bodoni", L"mincho", L"ming", L"song", L"batang", L"\u660e\u671d",
                                            L"constantia", L"baskerville"};
    static const wchar_t* const kMono[] = {L"courier", L"consolas", L"mono", L"lucida console", L"fixedsys", L"terminal"};
    for (const wchar_t* m : kMono)
        if (lower.find(m) != std::wstring::npos) return "monospace";
    if (lower.find(L"sans") == std::wstring::npos)
        for (const wchar_t* m : kSerif)
            if (lower.find(m) != std::wstring::npos) return "serif";
    return "sans-serif";
}

}  // namespace output
