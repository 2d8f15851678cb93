#pragma once

#include <cstddef>
#include <string>

namespace common {
namespace images {

// The text a WMF or EMF picture draws, as lines in drawing order: pieces
// drawn side by side on one baseline join into a line, and a piece drawn
// right after the last one's end continues its word. Text in symbol fonts
// (bullets, arrows) is left out. Empty for anything else, and for damaged
// records, which end the reading; at most maxCharacters are kept.
std::wstring MetafileText(const unsigned char* data, std::size_t size, std::size_t maxCharacters = 20000);

}  // namespace images
}  // namespace common
