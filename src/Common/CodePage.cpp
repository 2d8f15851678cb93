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
    return wingdings ? WingdingsCharacter(code) : SymbolCharacter(code);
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
