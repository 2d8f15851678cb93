/*
 * Checks a decoder that turns bytes in a numbered code page into wide strings, covering
 * single-byte, double-byte, UTF-16LE and UTF-8 pages. Each table case pairs a page and its input
 * bytes with the expected text, including undefined bytes, cut-off lead bytes and invalid
 * sequences that must come out as U+FFFD. Every case is decoded twice by one decoder and once
 * through DecodeCodePage, so nothing kept between calls may change the result. Other tests cover
 * an unknown page falling back to 1252 with a single warning, long inputs, a null input, and the
 * mapping of symbol-font bullet codes to the characters they draw.
 */
#include <gtest/gtest.h>

#include <string>

#include "Common/CodePage.h"

namespace {

using common::CodePageDecoder;

// The input is held in a std::string so that high bytes and embedded NULs survive. Cases that
// contain a NUL are built with an explicit length, because a plain literal would stop at the first
// NUL.
struct Case {
    const char* what;
    unsigned codePage;
    std::string bytes;
    std::wstring expected;
};

// In the double-byte pages, a lead byte with no trail byte becomes one U+FFFD. A lead byte
// followed by an invalid trail byte becomes U+FFFD, and the trail byte is then decoded as a
// character of its own. Page 12345 is unknown and must decode exactly as 1252.
const Case kCases[] = {
    {"1252 accents and the euro", 1252, "caf\xE9 \x80", L"caf\u00E9 \u20AC"},
    {"1252 undefined byte", 1252, "a\x81z", L"a\uFFFDz"},
    {"1250 Czech", 1250, "\x8A\xE8", L"\u0160\u010D"},
    {"1251 Russian", 1251, "\xCF\xF0\xE8\xE2\xE5\xF2", L"\u041F\u0440\u0438\u0432\u0435\u0442"},
    {"1253 Greek", 1253, "\xE1\xE2\xE3", L"\u03B1\u03B2\u03B3"},
    {"1254 Turkish", 1254, "\xDD\xFE", L"\u0130\u015F"},
    {"1255 Hebrew, last letter held back by the converter", 1255, "\xF9\xEC\xE5\xED", L"\u05E9\u05DC\u05D5\u05DD"},
    {"1256 Arabic", 1256, "\xC7\xE1", L"\u0627\u0644"},
    {"1257 Baltic", 1257, "\xE0", L"\u0105"},
    {"1258 Vietnamese with a combining mark", 1258, "Vi\xEA\xF2t", L"Vi\u1EC7t"},
    {"1258 mark at the very end", 1258, "\xEA\xF2", L"\u1EC7"},
    {"874 Thai", 874, "\xA1", L"\u0E01"},
    {"932 Japanese", 932, "\x93\xFA\x96\x7B", L"\u65E5\u672C"},
    {"932 lead byte cut off at the end", 932, "a\x93", L"a\uFFFD"},
    {"932 half-width katakana", 932, "\xB1", L"\uFF71"},
    {"936 Simplified Chinese", 936, "\xD6\xD0\xCE\xC4", L"\u4E2D\u6587"},
    {"936 lead byte alone", 936, "\xD6", L"\uFFFD"},
    {"949 Korean", 949, "\xC7\xD1\xB1\xDB", L"\uD55C\uAE00"},
    {"950 Traditional Chinese", 950, "\xA4\xA4\xA4\xE5", L"\u4E2D\u6587"},
    {"950 invalid trail byte", 950, std::string("\xA4\x01x", 3), L"\uFFFD\u0001x"},
    {"Mac Roman", 10000, "\x8E\xA5", L"\u00E9\u2022"},
    {"437 DOS Latin US", 437, "\x82\xE1\xB0", L"\u00E9\u00DF\u2591"},
    {"737 DOS Greek", 737, "\x80\x98\xE0", L"\u0391\u03B1\u03C9"},
    {"775 DOS Baltic", 775, "\x80\xD0", L"\u0106\u0105"},
    {"850 DOS Western", 850, "\x9D\xD5", L"\u00D8\u0131"},
    {"852 DOS Central European", 852, "\xA5\xE7\xD8", L"\u0105\u0161\u011B"},
    {"855 DOS Cyrillic", 855, "\xE1\xB7", L"\u0440\u0438"},
    {"857 DOS Turkish", 857, "\x98\x8D\x9E", L"\u0130\u0131\u015E"},
    {"860 DOS Portuguese", 860, "\x84\x8E", L"\u00E3\u00C3"},
    {"861 DOS Icelandic", 861, "\x8B\x8C\x8D\x95", L"\u00D0\u00F0\u00DE\u00FE"},
    {"862 DOS Hebrew", 862, "\x99\x8C\x85\x8D", L"\u05E9\u05DC\u05D5\u05DD"},
    {"863 DOS Canadian French", 863, "\x84\x8D", L"\u00C2\u2017"},
    {"864 DOS Arabic, presentation forms", 864, "\xC7\xE1", L"\uFE8D\uFED3"},
    {"865 DOS Nordic", 865, "\x9B\x9D\xAF", L"\u00F8\u00D8\u00A4"},
    {"866 DOS Russian", 866, "\x8F\xE0\xA8\xA2\xA5\xE2", L"\u041F\u0440\u0438\u0432\u0435\u0442"},
    {"869 DOS Greek 2", 869, "\xA4\xD6\xD7", L"\u0391\u03B1\u03B2"},
    {"1361 Johab Korean", 1361, "\x88\x61\xD0\x65", L"\uAC00\uD55C"},
    {"Mac Cyrillic", 10007, "\x80\xE9\xDF", L"\u0410\u0439\u044F"},
    {"Mac Central European", 10029, "\x80\x84\xDE", L"\u00C4\u0104\u0159"},
    {"UTF-16LE with a surrogate pair", 1200, std::string("A\x00\x3D\xD8\x00\xDE", 6), L"A\U0001F600"},
    {"UTF-16LE lone surrogate", 1200, std::string("\x00\xD8" "A\x00", 4), L"\uFFFDA"},
    {"UTF-16LE odd last byte", 1200, std::string("A\x00" "B", 3), L"A\uFFFD"},
    {"UTF-8", 65001, "h\xC3\xA9", L"h\u00E9"},
    {"UTF-8 invalid bytes", 65001, "\xFF" "a\xC0\xAF", L"\uFFFDa\uFFFD\uFFFD"},
    {"UTF-8 cut short", 65001, "x\xE2\x82", L"x\uFFFD"},
    {"ASCII", 20127, "abc\x80", L"abc\uFFFD"},
    {"ASCII by its other number", 367, "\xC1z", L"\uFFFDz"},
    {"unknown page reads as 1252", 12345, "\x80\xE9", L"\u20AC\u00E9"},
    {"empty", 1251, "", L""},
    {"NUL bytes are kept", 1252, std::string("a\0b", 3), std::wstring(L"a\0b", 3)},
};

TEST(CodePageTest, DecodesEachPage) {
    ::testing::internal::CaptureStdout();  // the unknown page is logged
    for (const Case& c : kCases) {
        CodePageDecoder decoder(c.codePage);
        EXPECT_EQ(c.expected, decoder.decode(c.bytes)) << c.what;
        // A decoder used again starts afresh: nothing of the last string leaks.
        EXPECT_EQ(c.expected, decoder.decode(c.bytes)) << c.what << " (again)";
        // The free function is held to the same expected text, including the fallback for page
        // 12345.
        EXPECT_EQ(c.expected, common::DecodeCodePage(c.codePage, c.bytes)) << c.what;
    }
    ::testing::internal::GetCapturedStdout();
}

// The decoder keeps the page it was asked for while converting with 1252, and IconvName gives null
// for a page it has no name for. Two decodes must log the number only once; the test checks this
// by requiring that its first and last positions in the log are the same.
TEST(CodePageTest, UnknownPageFallsBackAndSaysSo) {
    ::testing::internal::CaptureStdout();
    CodePageDecoder decoder(4242);
    decoder.decode(std::string("x"));
    decoder.decode(std::string("y"));
    const std::string log = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(4242u, decoder.requested());
    EXPECT_EQ(1252u, decoder.codePage());
    EXPECT_NE(std::string::npos, log.find("[warning]"));
    EXPECT_NE(std::string::npos, log.find("4242"));
    EXPECT_EQ(log.find("4242"), log.rfind("4242"));  // once
    EXPECT_EQ(nullptr, CodePageDecoder::IconvName(4242));
}

TEST(CodePageTest, LongAndHostileTextEnds) {
    // Longer than one conversion step, and a long run of bytes that are
    // all invalid: each becomes one replacement character.
    CodePageDecoder latin(1252);
    // 5000 bytes of one accented letter must come back as 5000 characters, with none lost or
    // repeated where steps meet.
    const std::wstring long1252 = latin.decode(std::string(5000, '\xE9'));
    EXPECT_EQ(std::wstring(5000, L'\u00E9'), long1252);
    CodePageDecoder utf8(65001);
    // 0xFF never starts a UTF-8 sequence, so 5000 such bytes give exactly 5000 replacement
    // characters.
    EXPECT_EQ(std::wstring(5000, L'\uFFFD'), utf8.decode(std::string(5000, '\xFF')));
    CodePageDecoder sjis(932);
    // 3000 two-byte characters make 6000 bytes; each pair must give one character, including any
    // pair split across conversion steps.
    EXPECT_EQ(std::wstring(3000, L'\u65E5'), sjis.decode([] {
        std::string s;
        for (int i = 0; i < 3000; ++i) s += "\x93\xFA";
        return s;
    }()));
    // A null pointer with a nonzero length decodes to an empty string.
    EXPECT_EQ(L"", latin.decode(nullptr, 4));
}

TEST(CodePageTest, BulletsShowTheCharacterTheirFaceDraws) {
    // Maps a font face and a character code to the character expected on screen.
    struct Bullet {
        const wchar_t* face;
        wchar_t code, shown;
    };
    const Bullet cases[] = {
        {L"Wingdings", 0x6C, 0x25CF},   // filled circle, plain code
        {L"Wingdings", 0xF0A7, 0x25AA}, // small square, stored in U+F0xx
        {L"WINGDINGS", 0xD8, 0x27A2},   // face names ignore case
        {L"Wingdings", 0xFC, 0x2714},
        {L"Symbol", 0xB7, 0x2022},
        {L"Symbol", 0xF0A8, 0x2666},    // the same code differs by face
        {L"Wingdings", 0xF0A8, 0x25FB},
        {L"Wingdings", 0x3A, 0x2022},   // unmapped symbol: a plain bullet
        {L"Arial", 0x2013, 0x2013},     // other faces keep their character
        {L"Arial", L'o', L'o'},
        {L"Arial", 0xF0B7, 0x2022},     // a private-use symbol anywhere
        {L"Wingdings 2", 0x6C, 0x6C},   // another face entirely
        {L"", 0x25CF, 0x25CF},
    };
    // Results are compared as ints so that a failure prints numbers rather than wide characters,
    // and the input code is shown in hex.
    for (const Bullet& c : cases)
        EXPECT_EQ(static_cast<int>(c.shown), static_cast<int>(common::BulletCharacter(c.face, c.code)))
            << std::hex << static_cast<int>(c.code);
}

}  // namespace
