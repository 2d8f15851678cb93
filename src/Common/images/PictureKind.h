#pragma once

#include <cstddef>
#include <cstdint>

namespace common {
namespace images {

// What a picture's bytes are, by their signature alone (never by the name
// or type the document gives them).
enum class PictureKind { eUnknown, ePng, eJpeg, eGif, eBmp, eWmf, eEmf };

inline PictureKind SniffPicture(const unsigned char* d, std::size_t n) {
    if (d == nullptr) return PictureKind::eUnknown;
    auto u16 = [d](std::size_t at) { return static_cast<unsigned>(d[at] | d[at + 1] << 8); };
    auto u32 = [d](std::size_t at) {
        return static_cast<std::uint32_t>(d[at]) | static_cast<std::uint32_t>(d[at + 1]) << 8 |
               static_cast<std::uint32_t>(d[at + 2]) << 16 | static_cast<std::uint32_t>(d[at + 3]) << 24;
    };
    static const unsigned char kPng[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (n >= 8) {
        bool png = true;
        for (std::size_t i = 0; i < 8; ++i) png = png && d[i] == kPng[i];
        if (png) return PictureKind::ePng;
    }
    if (n >= 3 && d[0] == 0xFF && d[1] == 0xD8 && d[2] == 0xFF) return PictureKind::eJpeg;
    if (n >= 6 && d[0] == 'G' && d[1] == 'I' && d[2] == 'F' && d[3] == '8' && (d[4] == '7' || d[4] == '9') && d[5] == 'a')
        return PictureKind::eGif;
    if (n >= 18 && d[0] == 'B' && d[1] == 'M') {
        const std::uint32_t header = u32(14);
        if (header == 12 || header == 40 || header == 52 || header == 56 || header == 108 || header == 124) return PictureKind::eBmp;
    }
    if (n >= 44 && u32(0) == 1 && u32(40) == 0x464D4520u) return PictureKind::eEmf;
    if (n >= 4 && u32(0) == 0x9AC6CDD7u) return PictureKind::eWmf;  // placeable
    if (n >= 18 && (u16(0) == 1 || u16(0) == 2) && u16(2) == 9 && (u16(4) == 0x0100 || u16(4) == 0x0300)) return PictureKind::eWmf;
    return PictureKind::eUnknown;
}

// The extension a picture of that kind is written under; metafiles are drawn as PNG.
inline const wchar_t* PictureExtension(PictureKind kind) {
    switch (kind) {
        case PictureKind::eJpeg: return L"jpg";
        case PictureKind::eGif: return L"gif";
        case PictureKind::eBmp: return L"bmp";
        case PictureKind::ePng:
        case PictureKind::eWmf:
        case PictureKind::eEmf: return L"png";
        case PictureKind::eUnknown: break;
    }
    return nullptr;
}

}  // namespace images
}  // namespace common
