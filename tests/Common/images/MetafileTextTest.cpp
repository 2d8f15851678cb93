/*
 * Tests MetafileText, which pulls readable text out of WMF and EMF bytes. Two builders, Wmf and
 * Emf, assemble little-endian metafiles record by record through put16 and put32, and each done()
 * appends an end record to a copy so the builder could carry on. The cases check how drawn pieces
 * join into words, spaces and lines by position and advance widths, how a font's charset or face
 * decides the decoding and whether text is kept at all, and that damaged, cut or foreign input
 * ends the reading quietly with whatever came before.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Common/images/MetafileText.h"

namespace {

using common::images::MetafileText;
using Bytes = std::vector<unsigned char>;

// Little-endian, low byte first; put32 writes the low 16 bits, then the high 16 bits.
void put16(Bytes& b, unsigned v) { b.push_back(v & 0xFF), b.push_back((v >> 8) & 0xFF); }
void put32(Bytes& b, std::uint32_t v) { put16(b, v & 0xFFFF), put16(b, v >> 16); }

// A WMF (header, then records of 16-bit words) built record by record.
struct Wmf {
    Bytes b;
    // The 18-byte WMF header: nine 16-bit words, of which only the first three are non-zero here.
    Wmf() {
        put16(b, 1), put16(b, 9), put16(b, 0x0300), put32(b, 0), put16(b, 0), put32(b, 0), put16(b, 0);
    }
    Wmf& record(unsigned function, const Bytes& params) {
        // Sizes count 16-bit words and include the 4-byte size and 2-byte function, hence 3 plus
        // half the parameter bytes; an odd parameter length would make the size undercount by one
        // byte.
        put32(b, static_cast<std::uint32_t>(3 + params.size() / 2)), put16(b, function);
        b.insert(b.end(), params.begin(), params.end());
        return *this;
    }
    Wmf& font(int height, unsigned charset, const std::string& face) {
        // Parameters total 50 bytes: height, four zero words, four bytes of which the last is the
        // charset, four zero bytes, then the face name padded or cut to 32 bytes.
        Bytes p;
        put16(p, static_cast<unsigned>(height) & 0xFFFF);
        for (int i = 0; i < 4; ++i) put16(p, 0);
        p.push_back(0), p.push_back(0), p.push_back(0), p.push_back(static_cast<unsigned char>(charset));
        for (int i = 0; i < 4; ++i) p.push_back(0);
        std::string name = face;
        name.resize(32, '\0');
        p.insert(p.end(), name.begin(), name.end());
        return record(0x02FB, p);
    }
    // A pen takes an object slot just as a font does, which the slot-reuse case relies on.
    Wmf& pen() { return record(0x02FA, Bytes(10, 0)); }
    Wmf& select(unsigned slot) { return record(0x012D, {static_cast<unsigned char>(slot), 0}); }
    Wmf& remove(unsigned slot) { return record(0x01F0, {static_cast<unsigned char>(slot), 0}); }
    Wmf& textOut(const std::string& text, int x, int y) {
        Bytes p;
        put16(p, static_cast<unsigned>(text.size()));
        p.insert(p.end(), text.begin(), text.end());
        // Odd-length text gets a pad byte so the record stays in whole words; the count still
        // gives the real length.
        if (text.size() % 2) p.push_back(0);
        // TextOut stores y before x, and both after the string.
        put16(p, static_cast<unsigned>(y) & 0xFFFF), put16(p, static_cast<unsigned>(x) & 0xFFFF);
        return record(0x0521, p);
    }
    // With each character's advance when width > 0.
    Wmf& extTextOut(const std::string& text, int x, int y, int width = 0) {
        Bytes p;
        // ExtTextOut puts y and x first, then the count and an options word of 0, so no clipping
        // rectangle is written.
        put16(p, static_cast<unsigned>(y) & 0xFFFF), put16(p, static_cast<unsigned>(x) & 0xFFFF);
        put16(p, static_cast<unsigned>(text.size())), put16(p, 0);
        p.insert(p.end(), text.begin(), text.end());
        if (text.size() % 2) p.push_back(0);
        if (width > 0)
            for (std::size_t i = 0; i < text.size(); ++i) put16(p, static_cast<unsigned>(width));
        return record(0x0A32, p);
    }
    Bytes done() {
        Bytes out = b;
        // The end record, three words with function 0, goes onto a copy so b stays open for more
        // records.
        put32(out, 3), put16(out, 0);
        return out;
    }
};

// Called without the third, limiting argument that the second test passes.
std::wstring textOf(const Bytes& b) { return MetafileText(b.data(), b.size()); }

TEST(MetafileText, WmfPiecesJoinAsTheyAreDrawn) {
    // Joining follows the geometry: "W" at x 100 with advance 50 ends at 150, where "o" starts, so
    // the pieces make one word, while pieces without advances on one line are always parted by a
    // space; the same text drawn a few units off, as the shadow at 106,506, is kept once, and y
    // going from 100 to 300 starts a new line.
    struct Case {
        const char* what;
        Bytes wmf;
        std::wstring expected;
    } cases[] = {
        {"two pieces on a line", Wmf().font(-100, 0, "Arial").select(0).textOut("Hello", 100, 500).extTextOut("world", 600, 500).done(),
         L"Hello world"},
        {"a word drawn letter by letter", Wmf().font(-100, 0, "Arial").select(0).extTextOut("W", 100, 500, 50)
             .extTextOut("o", 150, 500, 50).extTextOut("rd", 200, 500, 50).done(), L"Word"},
        {"pieces without widths never join", Wmf().font(-100, 0, "Arial").select(0).textOut("Fully public", 100, 500)
             .textOut("Cooperatives", 400, 500).done(), L"Fully public Cooperatives"},
        {"a shadow drawn first", Wmf().font(-100, 0, "Arial").select(0).textOut("Shade", 106, 506).textOut("Shade", 100, 500).done(),
         L"Shade"},
        {"lines", Wmf().font(-100, 0, "Arial").select(0).textOut("Top", 100, 100).textOut("Bottom", 100, 300).done(),
         L"Top\nBottom"},
        {"a Cyrillic font", Wmf().font(-100, 204, "Arial").select(0).textOut("\xCF\xF0\xE8", 0, 0).done(), L"\u041f\u0440\u0438"},
        {"a Western font", Wmf().font(-100, 0, "Arial").select(0).textOut("caf\xE9", 0, 0).done(), L"caf\u00e9"},
        {"Symbol letters are Greek", Wmf().font(-100, 2, "Symbol").select(0).textOut("a=b\xA3\x80", 0, 0).done(), L"\u03b1=\u03b2\u2264"},
        {"dingbats are pictures", Wmf().font(-100, 2, "Wingdings").select(0).textOut("n", 0, 0).font(-100, 0, "Arial").select(1)
             .textOut("Item", 100, 0).done(), L"Item"},
        // Deleting frees a slot that the next object takes.
        {"slots reused", Wmf().font(-100, 0, "Arial").pen().remove(0).font(-100, 2, "Wingdings").select(0).textOut("x", 0, 0)
             .select(1).textOut("y", 0, 0).done(), L""},
        {"control characters", Wmf().textOut("a\tb\x01", 0, 0).done(), L"ab"},
        {"blank text", Wmf().textOut("   ", 0, 0).done(), L""},
    };
    // In the slot case Arial takes slot 0 and the pen slot 1; removing 0 lets Wingdings take it,
    // and selecting the pen in slot 1 leaves Wingdings the current font, so neither x nor y is
    // kept. The control-character case selects no font at all and still decodes.
    for (const Case& c : cases) EXPECT_EQ(c.expected, textOf(c.wmf)) << c.what;
}

TEST(MetafileText, WmfPlaceableHeaderAndDamage) {
    const Bytes plain = Wmf().textOut("Kept", 0, 0).done();
    // A 22-byte block opening with these four bytes stands for a placeable header, which the
    // reader must step over to reach the plain WMF.
    Bytes placeable = {0xD7, 0xCD, 0xC6, 0x9A};
    placeable.resize(22, 0);
    placeable.insert(placeable.end(), plain.begin(), plain.end());
    EXPECT_EQ(L"Kept", textOf(placeable));

    // A record claiming more than the data, or nothing, ends the reading
    // with what came before.
    Wmf w;
    w.textOut("Before", 0, 0);
    Bytes tooLong = w.b;
    put32(tooLong, 100000), put16(tooLong, 0x0521);
    EXPECT_EQ(L"Before", textOf(tooLong));
    Bytes empty = w.b;
    put32(empty, 0), put16(empty, 0x0521);
    EXPECT_EQ(L"Before", textOf(empty));
    // Every cut of a picture reads without fault.
    const Bytes whole = Wmf().font(-100, 0, "Arial").select(0).extTextOut("Cut here", 0, 0, 40).textOut("and here", 0, 300).done();
    // Every prefix, from 0 bytes to the whole file, is read; none may give more text than the
    // complete picture's 17 characters, newline included.
    for (std::size_t cut = 0; cut <= whole.size(); ++cut) {
        const Bytes part(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut));
        const std::wstring text = textOf(part);
        EXPECT_LE(text.size(), std::wstring(L"Cut here\nand here").size()) << cut;
    }
    // Null with length 0 and a PNG's signature both give empty text rather than an error.
    EXPECT_EQ(L"", MetafileText(nullptr, 0));
    const std::string png = "\x89PNG\r\n\x1A\n0000";
    EXPECT_EQ(L"", MetafileText(reinterpret_cast<const unsigned char*>(png.data()), png.size()));
    // Long text is cut at the limit.
    const Bytes many = Wmf().textOut(std::string(300, 'x'), 0, 0).done();
    // The third argument caps the result: 300 characters drawn, the first 100 returned.
    EXPECT_EQ(std::wstring(100, L'x'), MetafileText(many.data(), many.size(), 100));
}

// An EMF: header record, then 32-bit records.
struct Emf {
    Bytes b;
    Emf() {
        Bytes header(88, 0);
        header[0] = 1, header[4] = 88;
        header[40] = ' ', header[41] = 'E', header[42] = 'M', header[43] = 'F';
        b = header;
    }
    Emf& record(std::uint32_t type, const Bytes& params) {
        // EMF sizes count bytes and include the 8-byte type and size.
        put32(b, type), put32(b, static_cast<std::uint32_t>(8 + params.size()));
        b.insert(b.end(), params.begin(), params.end());
        return *this;
    }
    Emf& font(std::uint32_t index, int height, unsigned charset, const std::wstring& face) {
        // Object index, height, four zero words, four bytes ending in the charset, four zero
        // bytes, then a 32-character UTF-16 face: 8+16+4+4+64, 96 parameter bytes.
        Bytes p;
        put32(p, index), put32(p, static_cast<std::uint32_t>(height));
        for (int i = 0; i < 4; ++i) put32(p, 0);
        p.push_back(0), p.push_back(0), p.push_back(0), p.push_back(static_cast<unsigned char>(charset));
        for (int i = 0; i < 4; ++i) p.push_back(0);
        std::wstring name = face;
        name.resize(32, L'\0');
        for (wchar_t c : name) put16(p, static_cast<unsigned>(c));
        return record(82, p);
    }
    Emf& select(std::uint32_t index) {
        Bytes p;
        put32(p, index);
        return record(37, p);
    }
    Emf& text(const std::wstring& s, int x, int y, int width = 0) {
        Bytes p(16 + 12, 0);  // bounds, mode, scales
        put32(p, static_cast<std::uint32_t>(x)), put32(p, static_cast<std::uint32_t>(y));
        put32(p, static_cast<std::uint32_t>(s.size()));
        // Offsets are from the record's start: 8 for type and size, 28 zero bytes, then a 40-byte
        // text block of position, count, string offset, options, a 16-byte rectangle and the
        // advance offset, so the string starts at 76.
        const std::uint32_t offset = 8 + 28 + 40;
        // Advances follow the UTF-16 string rounded up to 4 bytes: one character takes 2 bytes,
        // rounded to 4, so they start at 80; 0 means none.
        const std::uint32_t dx = width > 0 ? offset + static_cast<std::uint32_t>((s.size() * 2 + 3) / 4 * 4) : 0;
        put32(p, offset), put32(p, 0);
        for (int i = 0; i < 4; ++i) put32(p, 0);
        put32(p, dx);
        for (wchar_t c : s) put16(p, static_cast<unsigned>(c));
        while (p.size() % 4) p.push_back(0);
        if (width > 0)
            for (std::size_t i = 0; i < s.size(); ++i) put32(p, static_cast<std::uint32_t>(width));
        return record(84, p);
    }
    Bytes done() {
        Emf e = *this;
        // A 20-byte end record, type and size plus 12 zero bytes, added to a copy.
        e.record(14, Bytes(12, 0));
        return e.b;
    }
};

TEST(MetafileText, EmfText) {
    // In the first case "Q" at x 0 with advance 60 meets "1" at x 60, so they join as Q1, and y
    // 300 puts them on a line of their own.
    struct Case {
        const char* what;
        Bytes emf;
        std::wstring expected;
    } cases[] = {
        {"a line and a word in pieces", Emf().font(1, -100, 0, L"Calibri").select(1).text(L"Sales \u20ac", 0, 0).text(L"Q", 0, 300, 60)
             .text(L"1", 60, 300, 60).done(), L"Sales \u20ac\nQ1"},
        {"dingbats left out", Emf().font(1, -100, 2, L"Wingdings").select(1).text(L"\uF06E", 0, 0).select(0x80000011u).text(L"Text", 0, 300).done(),
         L"Text"},
        {"an offset past the record", Emf().record(84, Bytes(76, 0xFF)).text(L"After", 0, 0).done(), L"After"},
    };
    // An 84-byte record of 0xFF bytes gives offsets far past its end, so nothing is taken from it
    // and the following text is still read.
    for (const Case& c : cases) EXPECT_EQ(c.expected, textOf(c.emf)) << c.what;
    const Bytes whole = cases[0].emf;
    // Cuts every third byte of the first picture; no prefix may give more text than the whole.
    for (std::size_t cut = 0; cut <= whole.size(); cut += 3) {
        const Bytes part(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut));
        EXPECT_LE(textOf(part).size(), cases[0].expected.size()) << cut;
    }
}

}  // namespace
