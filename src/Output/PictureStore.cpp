#include "Output/PictureStore.h"

#include <cstdio>
#include <cstring>

#include "Common/ExceptionContainer.h"
#include "Common/Logger.h"
#include "Common/WideString.h"
#include "Common/images/PictureKind.h"
#include "Output/OutputFiles.h"

namespace output {

using common::images::PictureKind;

std::uint64_t PictureStore::Hash(const unsigned char* data, std::size_t size) {
    // FNV-1a, 64 bits; equal hashes are confirmed byte by byte.
    std::uint64_t h = 14695981039346656037ull;
    for (std::size_t i = 0; i < size; ++i) h = (h ^ data[i]) * 1099511628211ull;
    return h ^ size;
}

std::wstring PictureStore::place(::common::IImage& image, const Namer& nameFor) {
    const ::common::PictureBytes bytes = image.GetBytes();
    if (bytes.data == nullptr || bytes.size == 0) return std::wstring();
    // The same buffer again (one picture, many anchors): nothing is read twice.
    const auto known = m_byBuffer.find(bytes.data);
    if (known != m_byBuffer.end() && m_seen[known->second].size == bytes.size) return m_seen[known->second].name;

    ++m_hashed;
    const std::uint64_t hash = Hash(bytes.data, bytes.size);
    std::vector<std::size_t>& same = m_byContent[hash];
    for (std::size_t index : same) {
        const Seen& s = m_seen[index];
        if (s.size == bytes.size && std::memcmp(s.data, bytes.data, bytes.size) == 0) {
            m_byBuffer[bytes.data] = index;
            return s.name;
        }
    }
    const std::wstring name = store(image, bytes, nameFor);
    same.push_back(m_seen.size());
    m_byBuffer[bytes.data] = m_seen.size();
    m_seen.push_back(Seen{bytes.data, bytes.size, name});
    return name;
}

std::wstring PictureStore::store(::common::IImage& image, const ::common::PictureBytes& bytes, const Namer& nameFor) {
    const PictureKind kind = common::images::SniffPicture(bytes.data, bytes.size);
    const wchar_t* extension = common::images::PictureExtension(kind);
    if (extension == nullptr) {
        TSRO_LOG_WARNING("A picture of %lu bytes is no picture format; skipped", static_cast<unsigned long>(bytes.size));
        return std::wstring();
    }
    const std::wstring name = nameFor(extension);
    const std::string path = common::narrowBytes(m_folder + name);
    if (kind != PictureKind::eWmf && kind != PictureKind::eEmf) {
        if (!WriteOutputFile(path, bytes.data, bytes.size)) return std::wstring();
        ++m_written;
        return name;
    }
    // A metafile is drawn by its reader; only a PNG may come of it.
    if (!image.Save(m_folder + name)) {
        TSRO_LOG_WARNING("A metafile picture could not be drawn; skipped");
        return std::wstring();
    }
    unsigned char head[8] = {};
    FILE* f = std::fopen(path.c_str(), "rb");
    const std::size_t got = f != nullptr ? std::fread(head, 1, sizeof head, f) : 0;
    if (f != nullptr) std::fclose(f);
    if (common::images::SniffPicture(head, got) != PictureKind::ePng) {
        std::remove(path.c_str());
        return std::wstring();
    }
    if (!CountOutputFile(path)) return std::wstring();
    ++m_written;
    return name;
}

}  // namespace output
