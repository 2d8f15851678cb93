#include "Common/CodePage.h"

#include <cwctype>

#include <cerrno>
#include <iconv.h>

#include "Common/Logger.h"

namespace common {

namespace {

const iconv_t kNoHandle = reinterpret_cast<iconv_t>(-1);
const wchar_t kReplacement = 0xFFFD;

}  // namespace

const char* CodePageDecoder::IconvName(unsigned codePage) {
    switch (codePage) {
        // The DOS pages.
        case 437: return "CP437";
        case 737: return "CP737";
        case 775: return "CP775";
        case 850: return "CP850";
        case 852: return "CP852";
        case 855: return "CP855";
        case 857: return "CP857";
        case 860: return "CP860";
        case 861: return "CP861";
        case 862: return "CP862";
        case 863: return "CP863";
        case 864: return "CP864";
        case 865: return "CP865";
        case 866: return "CP866";
        case 869: return "CP869";
        case 874: return "CP874";
        case 932: return "CP932";
        case 936: return "CP936";
        case 949: return "CP949";
        case 950: return "CP950";
        case 1200: return "UTF-16LE";
        case 1250: return "CP1250";
        case 1251: return "CP1251";
        case 1252: return "CP1252";
        case 1253: return "CP1253";
        case 1254: return "CP1254";
        case 1255: return "CP1255";
        case 1256: return "CP1256";
        case 1257: return "CP1257";
        case 1258: return "CP1258";
        case 1361: return "JOHAB";
        case 10000: return "MACINTOSH";
        case 10007: return "CP10007";
        case 10029: return "MAC-CENTRALEUROPE";
        case 367:
        case 20127: return "ASCII";
        case 65001: return "UTF-8";
        default: return nullptr;
    }
}

CodePageDecoder::CodePageDecoder(unsigned codePage)
    : m_requested(codePage), m_codePage(codePage), m_handle(reinterpret_cast<void*>(kNoHandle)) {
    if (IconvName(codePage) == nullptr) {
        TSRO_LOG_WARNING("Unknown code page %u, reading it as %u", codePage, kFallback);
        m_codePage = kFallback;
    }
}

CodePageDecoder::~CodePageDecoder() {
    if (m_opened && reinterpret_cast<iconv_t>(m_handle) != kNoHandle) iconv_close(reinterpret_cast<iconv_t>(m_handle));
}

std::wstring CodePageDecoder::decode(const char* bytes, std::size_t length) const {
    std::wstring out;
    if (bytes == nullptr || length == 0) return out;
    if (!m_opened) {
        m_opened = true;
        // glibc names the host's 4-byte wchar_t encoding "WCHAR_T".
        m_handle = reinterpret_cast<void*>(iconv_open("WCHAR_T", IconvName(m_codePage)));
        if (reinterpret_cast<iconv_t>(m_handle) == kNoHandle)
            TSRO_LOG_ERROR("No converter for code page %u", m_codePage);
    }
    const iconv_t cd = reinterpret_cast<iconv_t>(m_handle);
    if (cd == kNoHandle) {
        // Without a converter the bytes below 0x80 are still ASCII.
        for (std::size_t i = 0; i < length; ++i) {
            const unsigned char c = static_cast<unsigned char>(bytes[i]);
            out.push_back(c < 0x80 ? static_cast<wchar_t>(c) : kReplacement);
        }
        return out;
    }
    out.reserve(length);
    iconv(cd, nullptr, nullptr, nullptr, nullptr);  // a fresh shift state per string
    char* in = const_cast<char*>(bytes);
    std::size_t inLeft = length;
    wchar_t buffer[256];
    // Converters that wait for combining marks (1255, 1258) hold the last
    // character back until told the text has ended.
    auto flush = [&]() {
        for (int turn = 0; turn < 4; ++turn) {
            char* outPtr = reinterpret_cast<char*>(buffer);
            std::size_t outLeft = sizeof buffer;
            const std::size_t rc = iconv(cd, nullptr, nullptr, &outPtr, &outLeft);
            const int error = rc == static_cast<std::size_t>(-1) ? errno : 0;
            out.append(buffer, (sizeof buffer - outLeft) / sizeof(wchar_t));
            if (error != E2BIG) break;
        }
    };
    while (inLeft > 0) {
        char* outPtr = reinterpret_cast<char*>(buffer);
        std::size_t outLeft = sizeof buffer;
        const std::size_t rc = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        const int error = rc == static_cast<std::size_t>(-1) ? errno : 0;
        out.append(buffer, (sizeof buffer - outLeft) / sizeof(wchar_t));
        if (error == 0) continue;
        if (error == E2BIG && outLeft < sizeof buffer) continue;
        // EILSEQ: a byte the page does not define; EINVAL: a sequence the
        // text cuts short. One byte is passed over, so every turn consumes
        // input.
        flush();
        out.push_back(kReplacement);
        if (error == EINVAL) break;
        // UTF-16 is passed over a unit at a time, so what follows stays aligned.
        const std::size_t skip = m_codePage == 1200 && inLeft >= 2 ? 2 : 1;
        in += skip;
        inLeft -= skip;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    if (inLeft == 0) flush();
    return out;
}

std::wstring DecodeCodePage(unsigned codePage, const std::string& bytes) {
    return CodePageDecoder(codePage).decode(bytes);
}

unsigned CodePageOfLanguage(unsigned languageId) {
    switch (languageId & 0x3FF) {  // the primary language
    case 0x05: case 0x0E: case 0x15: case 0x18: case 0x1A: case 0x1B: case 0x1C: case 0x24:
        // Czech, Hungarian, Polish, Romanian, Croatian/Serbian (Latin), Slovak, Albanian, Slovenian
        return (languageId == 0x0C1A || languageId == 0x1C1A) ? 1251 : 1250;
    case 0x02: case 0x19: case 0x22: case 0x23: case 0x2F: case 0x3F: case 0x40: case 0x44: case 0x50:
        return 1251;  // Bulgarian, Russian, Ukrainian, Belarusian, Macedonian, Kazakh, Kyrgyz, Tatar, Mongolian
    case 0x08: return 1253;
    case 0x1F: case 0x2C: case 0x43: return 1254;
    case 0x0D: return 1255;
    case 0x01: case 0x20: case 0x29: return 1256;
    case 0x25: case 0x26: case 0x27: return 1257;
    case 0x2A: return 1258;
    case 0x1E: return 874;
    case 0x11: return 932;
    case 0x12: return 949;
    case 0x04: return (languageId == 0x0404 || languageId == 0x0C04 || languageId == 0x1404) ? 950 : 936;
    default: return 1252;
    }
}

wchar_t SymbolFontCharacter(wchar_t c) {
    switch (c) {
    case 0xF0B7: return 0x2022;
    case 0xF0A7: return 0x25AA;
    case 0xF0D8: return 0x27A2;
    case 0xF076: return 0x2756;
    case 0xF0FC: return 0x2713;
    case 0xF0A8: return 0x25A1;
    case 0xF06E: return 0x25A0;
    case 0xF0E0: return 0x2192;
    case 0xF02D: return 0x2013;
    case 0xF06F: return L'o';
    default: return c >= 0xF020 && c <= 0xF0FF ? 0x2022 : c;
    }
}

namespace {

bool FaceIs(const std::wstring& face, const wchar_t* name) {
    std::size_t i = 0;
    for (; name[i] != 0; ++i) {
        if (i >= face.size() || static_cast<wchar_t>(std::towlower(face[i])) != name[i]) return false;
    }
    return i == face.size();
}

wchar_t WingdingsCharacter(wchar_t c) {
    switch (c) {
    case 0x6C: return 0x25CF;  // black circle
    case 0x6E: return 0x25A0;  // black square
    case 0x6F: return 0x25A1;  // white square
    case 0x71: return 0x2751;  // shadowed white square
    case 0x75: return 0x25C6;  // black diamond
    case 0x76: return 0x2756;  // diamond minus white X
    case 0x77: return 0x2B25;  // black medium diamond
    case 0x9F: return 0x2022;
    case 0xA7: return 0x25AA;  // small black square
    case 0xA8: return 0x25FB;  // white medium square
    case 0xD8: return 0x27A2;  // arrowhead
    case 0xE0: return 0x2192;
    case 0xE8: return 0x2794;
    case 0xF0: return 0x21E8;
    case 0xFB: return 0x2718;
    case 0xFC: return 0x2714;  // check mark
    case 0xFE: return 0x2611;
    default: return 0x2022;
    }
}

wchar_t SymbolCharacter(wchar_t c) {
    switch (c) {
    case 0x2D: return 0x2212;
    case 0xA8: return 0x2666;
    case 0xA9: return 0x2665;
    case 0xAA: return 0x2660;
    case 0xA7: return 0x2663;
    case 0xAE: return 0x2192;
    case 0xB7: return 0x2022;
    case 0xD8: return 0x00AC;
    case 0xDE: return 0x21D2;
    case 0xE0: return 0x25CA;
    default: return 0x2022;
    }
}

}  // namespace

wchar_t BulletCharacter(const std::wstring& face, wchar_t c) {
    const bool symbolFace = FaceIs(face, L"symbol");
    const bool wingdings = FaceIs(face, L"wingdings");
    if (!symbolFace && !wingdings) return (c >= 0xF020 && c <= 0xF0FF) ? SymbolFontCharacter(c) : c;
    const wchar_t code = (c >= 0xF000 && c <= 0xF0FF) ? static_cast<wchar_t>(c - 0xF000) : c;
    if (code < 0x20 || code > 0xFF) return c;
    if (wingdings) return WingdingsCharacter(code);
    const wchar_t shown = SymbolEncodingCharacter(code);
    return shown != 0 ? shown : SymbolCharacter(code);
}

bool ShowSymbolText(std::wstring& text, const std::wstring& face) {
    if (!FaceIs(face, L"symbol") && !FaceIs(face, L"wingdings")) return false;
    for (wchar_t& ch : text) {
        // A blank stays one: the bullet tables know no blanks.
        if (ch == 0xF020) ch = L' ';
        else if (ch != L' ' && ch != 0xA0) ch = BulletCharacter(face, ch);
    }
    return true;
}

wchar_t SymbolEncodingCharacter(wchar_t c) {
    // 0x20-0x7E, then 0xA0-0xFE; ASCII punctuation and digits stand for themselves.
    static const char16_t kLow[95] = {
        0x20, 0x21, 0x2200, 0x23, 0x2203, 0x25, 0x26, 0x220B, 0x28, 0x29, 0x2217, 0x2B, 0x2C, 0x2212, 0x2E, 0x2F,
        0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F,
        0x2245, 0x391, 0x392, 0x3A7, 0x394, 0x395, 0x3A6, 0x393, 0x397, 0x399, 0x3D1, 0x39A, 0x39B, 0x39C, 0x39D, 0x39F,
        0x3A0, 0x398, 0x3A1, 0x3A3, 0x3A4, 0x3A5, 0x3C2, 0x3A9, 0x39E, 0x3A8, 0x396, 0x5B, 0x2234, 0x5D, 0x22A5, 0x5F,
        0x203E, 0x3B1, 0x3B2, 0x3C7, 0x3B4, 0x3B5, 0x3C6, 0x3B3, 0x3B7, 0x3B9, 0x3D5, 0x3BA, 0x3BB, 0x3BC, 0x3BD, 0x3BF,
        0x3C0, 0x3B8, 0x3C1, 0x3C3, 0x3C4, 0x3C5, 0x3D6, 0x3C9, 0x3BE, 0x3C8, 0x3B6, 0x7B, 0x7C, 0x7D, 0x223C};
    static const char16_t kHigh[95] = {
        0x20AC, 0x3D2, 0x2032, 0x2264, 0x2044, 0x221E, 0x192, 0x2663, 0x2666, 0x2665, 0x2660, 0x2194, 0x2190, 0x2191, 0x2192, 0x2193,
        0xB0, 0xB1, 0x2033, 0x2265, 0xD7, 0x221D, 0x2202, 0x2022, 0xF7, 0x2260, 0x2261, 0x2248, 0x2026, 0x23D0, 0x23AF, 0x21B5,
        0x2135, 0x2111, 0x211C, 0x2118, 0x2297, 0x2295, 0x2205, 0x2229, 0x222A, 0x2283, 0x2287, 0x2284, 0x2282, 0x2286, 0x2208, 0x2209,
        0x2220, 0x2207, 0xAE, 0xA9, 0x2122, 0x220F, 0x221A, 0x22C5, 0xAC, 0x2227, 0x2228, 0x21D4, 0x21D0, 0x21D1, 0x21D2, 0x21D3,
        0x25CA, 0x2329, 0xAE, 0xA9, 0x2122, 0x2211, 0x239B, 0x239C, 0x239D, 0x23A1, 0x23A2, 0x23A3, 0x23A7, 0x23A8, 0x23A9, 0x23AA,
        0, 0x232A, 0x222B, 0x2320, 0x23AE, 0x2321, 0x239E, 0x239F, 0x23A0, 0x23A4, 0x23A5, 0x23A6, 0x23AB, 0x23AC, 0x23AD};
    const wchar_t code = c >= 0xF020 && c <= 0xF0FE ? static_cast<wchar_t>(c - 0xF000) : c;
    if (code >= 0x20 && code <= 0x7E) return static_cast<wchar_t>(kLow[code - 0x20]);
    if (code >= 0xA0 && code <= 0xFE) return static_cast<wchar_t>(kHigh[code - 0xA0]);
    if (code >= 0x7F && code <= 0x9F) return 0;
    return c;
}

unsigned CodePageOfCharset(unsigned charset) {
    switch (charset) {
    case 238: return 1250;
    case 204: return 1251;
    case 161: return 1253;
    case 162: return 1254;
    case 177: return 1255;
    case 178: return 1256;
    case 186: return 1257;
    case 163: return 1258;
    case 222: return 874;
    case 128: return 932;
    case 129: return 949;
    case 134: return 936;
    case 136: return 950;
    default: return 0;
    }
}

}  // namespace common
