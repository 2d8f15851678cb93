#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "Intermediate/src/common/DrawInterfaces.h"

namespace output {

// Writes the pictures of one conversion: each distinct picture once, under
// the extension of what its bytes are, however many anchors place it.
// Bytes of no picture format we write (markup, SVG, anything else) are
// never written, whatever the document calls them.
class PictureStore {
public:
    // Gives the file name (no folder) for a new picture with that extension.
    typedef std::function<std::wstring(const wchar_t* extension)> Namer;

    explicit PictureStore(const std::wstring& folder) : m_folder(folder) {}

    // The file name of the image's picture, written on its first sight;
    // empty when it is refused or cannot be drawn. An error is pending when
    // writing failed.
    std::wstring place(::common::IImage& image, const Namer& nameFor);

    // Files written (each distinct picture once) and pictures hashed.
    unsigned filesWritten() const { return m_written; }
    unsigned picturesHashed() const { return m_hashed; }

    static std::uint64_t Hash(const unsigned char* data, std::size_t size);

private:
    struct Seen {
        const unsigned char* data;
        std::size_t size;
        std::wstring name;  // empty: refused
    };

    std::wstring store(::common::IImage& image, const ::common::PictureBytes& bytes, const Namer& nameFor);

    std::wstring m_folder;
    std::map<const unsigned char*, std::size_t> m_byBuffer;  // buffer -> index into m_seen
    std::unordered_map<std::uint64_t, std::vector<std::size_t>> m_byContent;
    std::vector<Seen> m_seen;
    unsigned m_written = 0, m_hashed = 0;
};

}  // namespace output
