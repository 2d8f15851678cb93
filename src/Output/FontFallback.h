#pragma once

#include <string>

namespace output {

// What a page may use when a document's face is not installed: faces free
// systems have with the same metrics, then the kind of face ("serif",
// "sans-serif", "monospace"). CSS, comma-separated, ASCII.
std::string FontFallback(const std::wstring& face);

}  // namespace output
