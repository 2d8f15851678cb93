#include "Common/images/MetafileText.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cwctype>
#include <map>
#include <vector>

#include "Common/CodePage.h"
#include "Common/images/PictureKind.h"

namespace common {
namespace images {

namespace {

// Records read at most: a hostile picture may claim millions.
const std::size_t kMaxRecords = 1000000;
// Object slots of a WMF kept track of; later ones are not fonts we know.
const std::size_t kMaxObjects = 4096;

struct Font {
    double height = 0;   // logical units, as the text's positions are
    unsigned codePage = 1252;
    bool symbol = false;  // Symbol: its letters are Greek and signs
    bool dingbats = false;  // Wingdings and the like: pictures, not text
};

Font makeFont(int height, unsigned charset, const std::wstring& face) {
    Font f;
    f.height = std::fabs(static_cast<double>(height));
    std::wstring lower;
    for (wchar_t c : face) lower.push_back(static_cast<wchar_t>(std::towlower(c)));
    f.symbol = lower == L"symbol";
    f.dingbats = lower.find(L"wingdings") == 0 || lower == L"webdings" || lower == L"marlett" ||
                 lower.find(L"zapf dingbats") == 0 || lower == L"zapfdingbats" || (charset == 2 && !f.symbol);
    const unsigned page = CodePageOfCharset(charset);
    f.codePage = charset == 77 ? 10000 : page != 0 ? page : 1252;
    return f;
}

// Pieces of text joined into lines as they are drawn.
class Lines {
public:
    explicit Lines(std::size_t max) : m_max(max) {}

    // A piece at (x, y) whose advance widths are known (end > x) or not.
    void add(std::wstring text, const Font& font, double x, double y, double end) {
        if (font.dingbats) return;
        if (font.symbol)
            for (wchar_t& c : text) c = SymbolEncodingCharacter(c);
        std::wstring clean;
        for (wchar_t c : text)
            if (c >= 0x20 && c != 0x7F && !(c >= 0xF000 && c <= 0xF0FF)) clean.push_back(c);
        if (clean.find_first_not_of(L' ') == std::wstring::npos) return;
        const double height = font.height > 0 ? font.height : 12;
        // The same words again just beside the last: a shadow or an outline.
        if (clean == m_last && std::fabs(x - m_x) < height && std::fabs(y - m_y) < height) return;
        if (!m_out.empty()) {
            const bool sameLine = std::fabs(y - m_y) <= std::max(height, m_height) / 2;
            if (!sameLine) m_out += L'\n';
            // Right after the last piece's end (when its widths are known):
            // the same word goes on.
            else if (!(m_end > m_x) || x < m_end - height * 0.1 || x > m_end + height * 0.2) m_out += L' ';
        }
        m_out += clean;
        if (m_out.size() > m_max) m_out.resize(m_max);
        m_x = x, m_y = y, m_end = end, m_height = height;
        m_last = std::move(clean);
    }
    bool full() const { return m_out.size() >= m_max; }
    std::wstring take() { return std::move(m_out); }

private:
    std::size_t m_max;
    std::wstring m_out, m_last;
    double m_x = 0, m_y = 0, m_end = 0, m_height = 0;
};

// 8-bit text in the font's character set; the Symbol font's codes are its own.
std::wstring decode(const Font& font, const unsigned char* bytes, std::size_t length) {
    if (!font.symbol) return DecodeCodePage(font.codePage, std::string(reinterpret_cast<const char*>(bytes), length));
    return std::wstring(bytes, bytes + length);
}

struct Bytes {
    const unsigned char* d;
    std::size_t n;
    bool has(std::size_t at, std::size_t len) const { return at <= n && len <= n - at; }
    unsigned u8(std::size_t at) const { return d[at]; }
    unsigned u16(std::size_t at) const { return static_cast<unsigned>(d[at] | d[at + 1] << 8); }
    std::int16_t i16(std::size_t at) const { return static_cast<std::int16_t>(u16(at)); }
    std::uint32_t u32(std::size_t at) const { return static_cast<std::uint32_t>(u16(at)) | static_cast<std::uint32_t>(u16(at + 2)) << 16; }
    std::int32_t i32(std::size_t at) const { return static_cast<std::int32_t>(u32(at)); }
};

std::wstring wmfText(Bytes b, std::size_t max) {
    std::size_t at = b.u32(0) == 0x9AC6CDD7u ? 22 : 0;
    if (!b.has(at, 18)) return std::wstring();
    at += static_cast<std::size_t>(b.u16(at + 2)) * 2;
    // Each object made takes the lowest free slot; only fonts matter here.
    enum Slot { eFree, eOther, eFont };
    std::vector<Slot> slots;
    std::vector<Font> fonts;
    auto create = [&](Slot kind, const Font& font) {
        std::size_t i = 0;
        while (i < slots.size() && slots[i] != eFree) ++i;
        if (i >= kMaxObjects) return;
        if (i == slots.size()) slots.push_back(eFree), fonts.emplace_back();
        slots[i] = kind;
        fonts[i] = font;
    };
    Font current;
    Lines lines(max);
    for (std::size_t records = 0; records < kMaxRecords && b.has(at, 6) && !lines.full(); ++records) {
        const std::uint64_t words = b.u32(at);
        const unsigned function = b.u16(at + 4);
        if (words < 3 || words * 2 > b.n - at) break;
        const std::size_t p = at + 6, end = at + static_cast<std::size_t>(words) * 2;
        auto fits = [&](std::size_t len) { return len <= end - p; };
        switch (function) {
        case 0x0000:
            return lines.take();
        case 0x02FB:  // CREATEFONTINDIRECT
            if (fits(18)) {
                std::wstring face;
                for (std::size_t i = p + 18; i < end && i < p + 18 + 32 && b.u8(i) != 0; ++i) face.push_back(static_cast<wchar_t>(b.u8(i)));
                create(eFont, makeFont(b.i16(p), b.u8(p + 13), face));
            } else {
                create(eOther, Font());
            }
            break;
        case 0x02FA: case 0x02FC: case 0x00F7: case 0x01F9: case 0x0142: case 0x06FF:
            create(eOther, Font());
            break;
        case 0x01F0:  // DELETEOBJECT
            if (fits(2) && b.u16(p) < slots.size()) slots[b.u16(p)] = eFree;
            break;
        case 0x012D:  // SELECTOBJECT
            if (fits(2) && b.u16(p) < slots.size() && slots[b.u16(p)] == eFont) current = fonts[b.u16(p)];
            break;
        case 0x0521: {  // TEXTOUT: length, text (padded to even), y, x
            if (!fits(2)) break;
            const std::size_t length = b.u16(p), padded = length + (length & 1);
            if (!fits(2 + padded + 4)) break;
            lines.add(decode(current, b.d + p + 2, length), current, b.i16(p + 2 + padded + 2), b.i16(p + 2 + padded), 0);
            break;
        }
        case 0x0A32: {  // EXTTEXTOUT: y, x, length, options, [rectangle], text, [widths]
            if (!fits(8)) break;
            const std::size_t length = b.u16(p + 4);
            const unsigned options = b.u16(p + 6);
            std::size_t text = p + 8 + ((options & 0x0006) != 0 ? 8 : 0);
            if (text > end || length > end - text) break;
            const double x = b.i16(p + 2);
            double right = 0;
            const std::size_t widths = text + length + (length & 1);
            if (widths <= end && (end - widths) / 2 >= length && length > 0) {
                right = x;
                for (std::size_t i = 0; i < length; ++i) right += b.i16(widths + 2 * i);
            }
            lines.add(decode(current, b.d + text, length), current, x, b.i16(p), right);
            break;
        }
        default:
            break;
        }
        at = end;
    }
    return lines.take();
}

std::wstring emfText(Bytes b, std::size_t max) {
    std::map<std::uint32_t, Font> fonts;
    Font current;
    Lines lines(max);
    std::size_t at = 0;
    for (std::size_t records = 0; records < kMaxRecords && b.has(at, 8) && !lines.full(); ++records) {
        const std::uint32_t type = b.u32(at), size = b.u32(at + 4);
        if (size < 8 || size % 4 != 0 || size > b.n - at) break;
        const std::size_t end = at + size;
        auto fits = [&](std::size_t len) { return len <= size; };
        switch (type) {
        case 14:  // EOF
            return lines.take();
        case 82:  // EXTCREATEFONTINDIRECTW: index, then the LOGFONT
            if (fits(8 + 4 + 28) && fonts.size() < kMaxObjects) {
                std::wstring face;
                for (std::size_t i = at + 12 + 28; i + 1 < end && i < at + 12 + 28 + 64 && b.u16(i) != 0; i += 2)
                    face.push_back(static_cast<wchar_t>(b.u16(i)));
                fonts[b.u32(at + 8)] = makeFont(b.i32(at + 12), b.u8(at + 12 + 23), face);
            }
            break;
        case 40:  // DELETEOBJECT
            if (fits(12)) fonts.erase(b.u32(at + 8));
            break;
        case 37:  // SELECTOBJECT
            if (fits(12)) {
                const std::uint32_t index = b.u32(at + 8);
                const auto it = fonts.find(index);
                if (it != fonts.end()) current = it->second;
                else if (index & 0x80000000u) {
                    // A stock font, when that is what it is.
                    const std::uint32_t stock = index & 0x7FFFFFFFu;
                    if (stock >= 10 && stock <= 17 && stock != 15) current = Font();
                }
            }
            break;
        case 83:    // EXTTEXTOUTA
        case 84: {  // EXTTEXTOUTW: bounds, mode, scales, then the text's reference point, length, offset, ..., widths offset
            const std::size_t text = 8 + 16 + 12;
            if (!fits(text + 40)) break;
            const double x = b.i32(at + text), y = b.i32(at + text + 4);
            const std::uint32_t count = b.u32(at + text + 8), offset = b.u32(at + text + 12), dx = b.u32(at + text + 36);
            const std::size_t unit = type == 84 ? 2 : 1;
            if (offset > size || count > (size - offset) / unit) break;
            std::wstring s;
            if (type == 84) {
                for (std::uint32_t i = 0; i < count; ++i) s.push_back(static_cast<wchar_t>(b.u16(at + offset + 2 * i)));
            } else {
                s = decode(current, b.d + at + offset, count);
            }
            double right = 0;
            if (count > 0 && dx >= text + 40 && dx <= size && count <= (size - dx) / 4) {
                right = x;
                for (std::uint32_t i = 0; i < count; ++i) right += b.i32(at + dx + 4 * i);
            }
            lines.add(std::move(s), current, x, y, right);
            break;
        }
        default:
            break;
        }
        at = end;
    }
    return lines.take();
}

}  // namespace

std::wstring MetafileText(const unsigned char* data, std::size_t size, std::size_t maxCharacters) {
    const PictureKind kind = SniffPicture(data, size);
    const Bytes b{data, size};
    std::wstring text = kind == PictureKind::eWmf ? wmfText(b, maxCharacters) : kind == PictureKind::eEmf ? emfText(b, maxCharacters)
                                                                                                           : std::wstring();
    // Lines of blanks only say nothing.
    std::wstring out;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t stop = text.find(L'\n', start);
        if (stop == std::wstring::npos) stop = text.size();
        const std::wstring line = text.substr(start, stop - start);
        if (line.find_first_not_of(L' ') != std::wstring::npos) out += (out.empty() ? L"" : L"\n") + line;
        start = stop + 1;
    }
    return out;
}

}  // namespace images
}  // namespace common
