#include "Reader/PowerPoint/97_2003/Records.h"

#include <algorithm>

namespace reader {
namespace PowerPoint {

using common::ByteReader;
using common::ShortRead;

bool NextRecord(ByteReader& r, RecordHeader& h, ByteReader& body, bool* truncated) {
    if (r.remaining() < 8) return false;
    h.verInstance = r.u16();
    h.type = r.u16();
    h.length = r.u32();
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(h.length, r.remaining()));
    if (truncated) *truncated = n < h.length;
    body = r.sub(n);
    return true;
}

namespace {

ColorIndex readColor(ByteReader& r) {
    ColorIndex c;
    c.red = r.u8();
    c.green = r.u8();
    c.blue = r.u8();
    c.index = r.u8();
    return c;
}

}  // namespace

void ReadParagraphFormat(ByteReader& r, TextPFException& pf) {
    pf.mask = r.u32();
    typedef TextPFException P;
    if (pf.has(P::HasBullet | P::BulletHasFont | P::BulletHasColor | P::BulletHasSize)) pf.bulletFlags = r.u16();
    if (pf.has(P::BulletChar)) pf.bulletChar = r.u16();
    if (pf.has(P::BulletFont)) pf.bulletFont = r.u16();
    if (pf.has(P::BulletSize)) pf.bulletSize = r.i16();
    if (pf.has(P::BulletColor)) pf.bulletColor = readColor(r);
    if (pf.has(P::Align)) pf.align = r.u16();
    if (pf.has(P::LineSpacing)) pf.lineSpacing = r.i16();
    if (pf.has(P::SpaceBefore)) pf.spaceBefore = r.i16();
    if (pf.has(P::SpaceAfter)) pf.spaceAfter = r.i16();
    if (pf.has(P::LeftMargin)) pf.leftMargin = r.i16();
    if (pf.has(P::Indent)) pf.indent = r.i16();
    if (pf.has(P::DefaultTabSize)) r.skip(2);
    if (pf.has(P::TabStops)) {
        const unsigned count = r.u16();
        r.skip(static_cast<std::uint64_t>(count) * 4);
    }
    if (pf.has(P::FontAlign)) r.skip(2);
    if (pf.has(P::WrapFlags)) r.skip(2);
    if (pf.has(P::TextDirection)) r.skip(2);
}

void ReadCharacterFormat(ByteReader& r, TextCFException& cf) {
    cf.mask = r.u32();
    typedef TextCFException C;
    if (cf.has(C::StyleBits)) cf.style = r.u16();
    if (cf.has(C::Typeface)) cf.font = r.u16();
    if (cf.has(C::OldEATypeface)) cf.eaFont = r.u16();
    if (cf.has(C::AnsiTypeface)) cf.ansiFont = r.u16();
    if (cf.has(C::SymbolTypeface)) cf.symbolFont = r.u16();
    if (cf.has(C::Size)) cf.size = r.u16();
    if (cf.has(C::Color)) cf.color = readColor(r);
    if (cf.has(C::Position)) cf.position = r.i16();
}

TextRuler ReadTextRuler(ByteReader body) {
    TextRuler out;
    try {
        const std::uint32_t mask = body.u32();
        if (mask & 0x2) body.skip(2);  // level count
        if (mask & 0x1) body.skip(2);  // default tab size
        if (mask & 0x4) body.skip(static_cast<std::size_t>(body.u16()) * 4);  // tab stops
        for (int level = 0; level < 5; ++level) {
            if (mask & (0x8u << level)) out.leftMargin[level] = body.i16();
            if (mask & (0x100u << level)) out.indent[level] = body.i16();
        }
    } catch (const ShortRead&) {
        // The levels read before the cut stand.
    }
    return out;
}

StyleTextProp ReadStyleTextProp(ByteReader body, std::size_t textLength) {
    StyleTextProp out;
    const std::uint64_t cover = static_cast<std::uint64_t>(textLength) + 1;
    try {
        std::uint64_t sum = 0;
        while (sum < cover) {
            ParagraphRun run;
            run.count = body.u32();
            run.level = body.u16();
            ReadParagraphFormat(body, run.pf);
            sum += run.count;
            out.paragraphs.push_back(run);
            if (run.count == 0 && body.atEnd()) break;
        }
        sum = 0;
        while (sum < cover) {
            CharacterRun run;
            run.count = body.u32();
            ReadCharacterFormat(body, run.cf);
            sum += run.count;
            out.characters.push_back(run);
            if (run.count == 0 && body.atEnd()) break;
        }
    } catch (const ShortRead&) {
        // The runs read before the cut stand.
    }
    return out;
}

TextMasterStyle ReadTextMasterStyle(ByteReader body, unsigned instance) {
    TextMasterStyle out;
    try {
        unsigned count = body.u16();
        if (count > 5) count = 5;
        for (unsigned i = 0; i < count; ++i) {
            if (instance >= 5) body.skip(2);  // the level's number
            TextMasterStyle::Level level;
            ReadParagraphFormat(body, level.pf);
            ReadCharacterFormat(body, level.cf);
            out.levels.push_back(level);
        }
    } catch (const ShortRead&) {
    }
    return out;
}

namespace {

TextPFException9 readPF9(ByteReader& body) {
    TextPFException9 pf;
    pf.mask = body.u32();
    if (pf.mask & TextPFException9::BulletBlip) body.skip(2);
    if (pf.mask & TextPFException9::BulletHasScheme) pf.hasAutoNumber = body.u16();
    if (pf.mask & TextPFException9::BulletScheme) {
        pf.scheme = body.u16();
        pf.start = body.u16();
    }
    return pf;
}

// TextCFException9: its mask, and a run id when it has one.
void skipCF9(ByteReader& body) {
    const std::uint32_t cfMask = body.u32();
    if (cfMask & 0x100000) body.skip(4);
}

// The blob of a programmable tags' "___PPT9" binary tag.
std::optional<ByteReader> ppt9Blob(ByteReader progTags) {
    RecordHeader h;
    ByteReader tag;
    while (NextRecord(progTags, h, tag)) {
        if (h.type != RT_ProgBinaryTag) continue;
        RecordHeader th;
        ByteReader part;
        bool named = false;
        while (NextRecord(tag, th, part)) {
            if (th.type == RT_CString) named = ReadUtf16(part) == L"___PPT9";
            else if (th.type == RT_BinaryTagDataBlob && named) return part;
        }
    }
    return std::nullopt;
}

}  // namespace

std::vector<TextPFException9> ReadStyleTextProp9(ByteReader body) {
    std::vector<TextPFException9> out;
    try {
        while (!body.atEnd()) {
            const TextPFException9 pf = readPF9(body);
            skipCF9(body);
            // TextSIException.
            const std::uint32_t si = body.u32();
            if (si & 0x1) body.skip(2);
            if (si & 0x2) body.skip(2);
            if (si & 0x4) body.skip(2);
            if (si & 0x40) body.skip(2);
            if (si & 0x20) body.skip(4);
            if (si & 0x200) {
                const std::uint32_t tags = body.u32();
                body.skip(static_cast<std::uint64_t>(tags) * 4);
            }
            out.push_back(pf);
        }
    } catch (const ShortRead&) {
    }
    return out;
}

std::vector<TextPFException9> ReadPpt9Tags(ByteReader progTags) {
    std::optional<ByteReader> blob = ppt9Blob(progTags);
    RecordHeader h;
    ByteReader atom;
    while (blob && NextRecord(*blob, h, atom))
        if (h.type == RT_StyleTextProp9Atom) return ReadStyleTextProp9(atom);
    return {};
}

std::map<unsigned, std::vector<TextPFException9>> ReadMasterNumbering(ByteReader progTags) {
    std::map<unsigned, std::vector<TextPFException9>> out;
    std::optional<ByteReader> blob = ppt9Blob(progTags);
    RecordHeader h;
    ByteReader atom;
    while (blob && NextRecord(*blob, h, atom)) {
        if (h.type != RT_TextMasterStyle9Atom || out.count(h.instance())) continue;
        std::vector<TextPFException9>& levels = out[h.instance()];
        try {
            const unsigned count = std::min<unsigned>(atom.u16(), 5);
            for (unsigned i = 0; i < count; ++i) {
                levels.push_back(readPF9(atom));
                skipCF9(atom);
            }
        } catch (const ShortRead&) {
        }
    }
    return out;
}

std::optional<TextField> ReadTextField(std::uint16_t type, ByteReader body) {
    TextField f;
    switch (type) {
        case RT_SlideNumberMetaCharAtom: f.kind = TextField::SlideNumber; break;
        case RT_DateTimeMetaCharAtom: f.kind = TextField::DateTime; break;
        case RT_GenericDateMetaCharAtom: f.kind = TextField::GenericDate; break;
        case RT_HeaderMetaCharAtom: f.kind = TextField::Header; break;
        case RT_FooterMetaCharAtom: f.kind = TextField::Footer; break;
        case RT_RtfDateTimeMetaCharAtom: f.kind = TextField::RtfDateTime; break;
        default: return std::nullopt;
    }
    if (body.remaining() < 4) return std::nullopt;
    f.position = body.u32();
    if (f.kind == TextField::DateTime && body.remaining() >= 1) f.format = body.u8();
    if (f.kind == TextField::RtfDateTime) {
        // A NUL-ended string in 128 bytes: UTF-16 as written, 8-bit by some.
        const std::size_t n = std::min<std::size_t>(128, body.remaining());
        const unsigned char* p = body.take(n);
        const bool wide = n >= 2 && p[0] != 0 && p[1] == 0;
        for (std::size_t i = 0; i + (wide ? 1 : 0) < n; i += wide ? 2 : 1) {
            const unsigned c = wide ? (p[i] | (p[i + 1] << 8)) : p[i];
            if (c == 0) break;
            f.picture += static_cast<wchar_t>(c);
        }
    }
    return f;
}

std::wstring ReadUtf16(ByteReader body) {
    std::wstring out;
    out.reserve(body.remaining() / 2);
    while (body.remaining() >= 2) {
        unsigned c = body.u16();
        if (c >= 0xD800 && c < 0xDC00 && body.remaining() >= 2) {
            const unsigned low = body.current()[0] | (body.current()[1] << 8);
            if (low >= 0xDC00 && low < 0xE000) {
                body.skip(2);
                c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
            }
        }
        if (c >= 0xD800 && c < 0xE000) c = 0xFFFD;
        out += static_cast<wchar_t>(c);
    }
    return out;
}

}  // namespace PowerPoint
}  // namespace reader
