#pragma once

// Writes small Word 97-2003 documents for tests: a FIB, the text in one
// piece per paragraph (8-bit or 16-bit), one character and one paragraph
// property page, footnotes, bookmarks, a header and a footer, fonts and
// lists.

#include <cstdint>
#include <string>
#include <vector>

#include "support/CfbBuilder.h"

namespace testsupport {

class DocBuilder {
public:
    typedef std::vector<unsigned char> Bytes;
    struct Run {
        std::wstring text;
        Bytes sprms;  // character properties
    };

    // A paragraph; its mark (13, or 7 for a cell) is added after the runs.
    DocBuilder& paragraph(const std::vector<Run>& runs, const Bytes& sprms = {}, wchar_t mark = 13,
                          bool compressed = true) {
        m_paragraphs.push_back(Para{runs, sprms, mark, compressed, Story::eBody});
        return *this;
    }
    DocBuilder& paragraph(const std::wstring& text, const Bytes& sprms = {}, wchar_t mark = 13, bool compressed = true) {
        return paragraph(std::vector<Run>{Run{text, {}}}, sprms, mark, compressed);
    }
    // A footnote: its reference mark goes at the end of the last body
    // paragraph added so far, its text into the footnote story.
    DocBuilder& footnote(const std::wstring& text) {
        m_paragraphs.back().runs.push_back(Run{std::wstring(1, L'\x02'), {0x55, 0x08, 0x01}});
        m_footnoteRefs.push_back(static_cast<std::uint32_t>(bodyLength() - 1));  // fixed once laid out
        m_paragraphs.push_back(Para{{Run{L"\x02 " + text, {}}}, {}, 13, true, Story::eFootnote});
        return *this;
    }
    // The character properties of the last paragraph's mark.
    DocBuilder& markLook(const Bytes& sprms) {
        m_paragraphs.back().markSprms = sprms;
        return *this;
    }
    // More text at the end of the last body paragraph (after a footnote's mark).
    DocBuilder& more(const std::wstring& text) {
        for (auto it = m_paragraphs.rbegin(); it != m_paragraphs.rend(); ++it)
            if (it->story == Story::eBody) {
                it->runs.push_back(Run{text, {}});
                break;
            }
        return *this;
    }
    // The first section's headers and footers: odd (every page), first
    // page and even pages.
    DocBuilder& header(const std::wstring& text) { return story(7, text); }
    DocBuilder& footer(const std::wstring& text) { return story(9, text); }
    DocBuilder& firstHeader(const std::wstring& text) { return story(10, text); }
    DocBuilder& firstFooter(const std::wstring& text) { return story(11, text); }
    DocBuilder& evenHeader(const std::wstring& text) { return story(6, text); }
    // Any header story: six separators, then six per section (even header,
    // odd header, even footer, odd footer, first header, first footer). A
    // story left out is empty (the previous section's); a blank one holds
    // only its paragraph mark.
    DocBuilder& story(std::size_t index, const std::wstring& text, bool blank = false) {
        if (m_stories.size() <= index) m_stories.resize(index + 1);
        m_stories[index] = StoryText{text, blank};
        return *this;
    }
    // A section with these properties, ending after the body paragraphs
    // added so far (the last one runs to the end of the body).
    DocBuilder& section(const Bytes& sprms) {
        m_sections.push_back({bodyLength(), sprms});
        return *this;
    }
    // The document properties (DOP) as stored.
    DocBuilder& dop(const Bytes& bytes) {
        m_dop = bytes;
        return *this;
    }
    DocBuilder& bookmark(const std::wstring& name, std::uint32_t cp) {
        m_bookmarks.push_back({name, cp});
        return *this;
    }
    // FIB flags (0x0100 encrypted, 0x8000 obfuscated) and the first bytes
    // of the table stream (where encryption headers live).
    DocBuilder& fibFlags(std::uint16_t flags) {
        m_flags = flags;
        return *this;
    }
    DocBuilder& tablePrefix(const Bytes& bytes) {
        m_tablePrefix = bytes;
        return *this;
    }
    // The Data stream (pictures' headers and bytes).
    DocBuilder& dataStream(const Bytes& bytes) {
        m_data = bytes;
        return *this;
    }
    // An embedded object: a stream in its storage of the object pool.
    DocBuilder& object(const std::wstring& storage, const std::wstring& stream, const Bytes& bytes) {
        m_objects.push_back({storage, stream, bytes});
        return *this;
    }
    // A property block before the piece table in the CLX.
    DocBuilder& clxPropertyBlock(const Bytes& bytes) {
        m_prc = bytes;
        return *this;
    }
    // A font of the font table; runs and list levels name it by its index.
    // The style sheet as the file keeps it.
    DocBuilder& styleSheet(const Bytes& stsh) {
        m_stsh = stsh;
        return *this;
    }
    DocBuilder& font(const std::wstring& name) {
        m_fonts.push_back(name);
        return *this;
    }
    // One level of a list: its number format (nfc), its text (characters
    // below 9 stand for the numbers of those levels) and the font of its
    // label (-1 none).
    struct ListLevel {
        int start;
        unsigned char format;
        std::wstring text;
        int font = -1;
    };
    // A list; a list of more than one level is given all nine.
    DocBuilder& list(std::int32_t id, const std::vector<ListLevel>& levels) {
        m_lists.push_back({id, levels});
        return *this;
    }
    // A list override naming a list, optionally restarting one level; the
    // paragraphs of a list name overrides, counted from 1 (sprmPIlfo).
    DocBuilder& listOverride(std::int32_t id, int restartLevel = -1, int restartAt = 1) {
        m_overrides.push_back({id, restartLevel, restartAt});
        return *this;
    }
    // Paragraph properties placing a paragraph in a list.
    static Bytes ListItem(int override, int level) {
        return Bytes{0x0B, 0x46, static_cast<unsigned char>(override), 0, 0x0A, 0x26, static_cast<unsigned char>(level)};
    }

    // Replaces the CLX outright.
    DocBuilder& rawClx(const Bytes& bytes) {
        m_rawClx = bytes;
        m_hasRawClx = true;
        return *this;
    }

    Bytes build() const {
        // Stories in order: body, footnotes, headers (six separators, then
        // six per section).
        std::vector<const Para*> order;
        for (int story = 0; story < 2; ++story)
            for (const Para& p : m_paragraphs)
                if (static_cast<int>(p.story) == story) order.push_back(&p);
        Bytes word(1536, 0), table(m_tablePrefix);
        struct Placed {
            std::uint32_t cpStart, cpEnd, fc;
            bool compressed;
        };
        std::vector<Placed> pieces;
        struct CharRun {
            std::uint32_t fcStart, fcEnd;
            Bytes sprms;
        };
        std::vector<CharRun> charRuns;
        struct ParaRun {
            std::uint32_t fcStart, fcEnd;
            Bytes sprms;
        };
        std::vector<ParaRun> paraRuns;
        std::uint32_t cp = 0, ccpText = 0, ccpFtn = 0;
        std::vector<std::uint32_t> footnoteStarts, refs;
        auto place = [&](const Para& p) {
            const std::uint32_t cpStart = cp;
            const std::uint32_t fcStart = static_cast<std::uint32_t>(word.size());
            std::vector<std::pair<std::wstring, Bytes>> runs;
            for (const Run& r : p.runs) runs.push_back({r.text, r.sprms});
            runs.push_back({std::wstring(1, p.mark), p.markSprms});
            for (const auto& r : runs) {
                const std::uint32_t fc = static_cast<std::uint32_t>(word.size());
                for (wchar_t c : r.first) {
                    if (p.story == Story::eBody && c == 2 && !r.second.empty()) refs.push_back(cp);
                    if (p.compressed) {
                        word.push_back(static_cast<unsigned char>(c));
                    } else {
                        word.push_back(static_cast<unsigned char>(c & 0xFF));
                        word.push_back(static_cast<unsigned char>(c >> 8));
                    }
                    ++cp;
                }
                charRuns.push_back({fc, static_cast<std::uint32_t>(word.size()), r.second});
            }
            pieces.push_back({cpStart, cp, fcStart, p.compressed});
            paraRuns.push_back({fcStart, static_cast<std::uint32_t>(word.size()), p.sprms});
        };
        for (const Para* p : order) {
            if (p->story == Story::eFootnote) footnoteStarts.push_back(cp - ccpText);
            place(*p);
            if (p->story == Story::eBody) ccpText = cp;
            else ccpFtn = cp - ccpText;
        }
        if (ccpText == 0) ccpText = cp;
        // Headers: six separators, then one section's six stories.
        std::vector<std::uint32_t> hdd;
        std::uint32_t ccpHdd = 0;
        bool anyStory = false;
        for (const StoryText& story : m_stories) anyStory = anyStory || !story.text.empty() || story.blank;
        if (anyStory) {
            const std::uint32_t base = cp;
            std::vector<StoryText> all = m_stories;
            all.resize(std::max<std::size_t>(all.size(), 12));
            all.resize((all.size() + 5) / 6 * 6);
            for (const StoryText& story : all) {
                hdd.push_back(cp - base);
                if (!story.text.empty()) place(Para{{Run{story.text, {}}}, {}, 13, true, Story::eHeader});
                else if (story.blank) place(Para{{}, {}, 13, true, Story::eHeader});
            }
            hdd.push_back(cp - base);
            place(Para{{}, {}, 13, true, Story::eHeader});  // the guard mark
            ccpHdd = cp - base;
        }
        // The sections' properties, ahead of the property pages.
        std::vector<std::uint32_t> fcSepx;
        for (const auto& section : m_sections) {
            fcSepx.push_back(static_cast<std::uint32_t>(word.size()));
            put16(word, static_cast<std::uint16_t>(section.second.size()));
            word.insert(word.end(), section.second.begin(), section.second.end());
        }
        // One character page and one paragraph page.
        auto pad = [&] { word.resize((word.size() + 511) / 512 * 512, 0); };
        pad();
        const std::uint32_t chpxPage = static_cast<std::uint32_t>(word.size() / 512);
        word.resize(word.size() + 512, 0);
        writeCharPage(word.data() + chpxPage * 512, charRuns);
        const std::uint32_t papxPage = static_cast<std::uint32_t>(word.size() / 512);
        word.resize(word.size() + 512, 0);
        writeParaPage(word.data() + papxPage * 512, paraRuns);

        std::uint32_t fc[93] = {}, lcb[93] = {};
        auto tableBlob = [&](int index, const Bytes& blob) {
            fc[index] = static_cast<std::uint32_t>(table.size());
            lcb[index] = static_cast<std::uint32_t>(blob.size());
            table.insert(table.end(), blob.begin(), blob.end());
        };
        // The CLX.
        Bytes clx;
        if (m_hasRawClx) {
            clx = m_rawClx;
        } else {
            if (!m_prc.empty()) {
                clx.push_back(1);
                put16(clx, static_cast<std::uint16_t>(m_prc.size()));
                clx.insert(clx.end(), m_prc.begin(), m_prc.end());
            }
            clx.push_back(2);
            put32(clx, static_cast<std::uint32_t>(4 * (pieces.size() + 1) + 8 * pieces.size()));
            for (const Placed& p : pieces) put32(clx, p.cpStart);
            put32(clx, pieces.empty() ? 0 : pieces.back().cpEnd);
            for (const Placed& p : pieces) {
                put16(clx, 0);
                put32(clx, p.compressed ? (p.fc * 2) | 0x40000000u : p.fc);
                put16(clx, 0);
            }
        }
        tableBlob(33, clx);
        auto binTable = [&](std::uint32_t fcFirst, std::uint32_t fcLast, std::uint32_t page) {
            Bytes b;
            put32(b, fcFirst);
            put32(b, fcLast);
            put32(b, page);
            return b;
        };
        tableBlob(12, binTable(charRuns.empty() ? 0 : charRuns.front().fcStart,
                               charRuns.empty() ? 0 : charRuns.back().fcEnd, chpxPage));
        tableBlob(13, binTable(paraRuns.empty() ? 0 : paraRuns.front().fcStart,
                               paraRuns.empty() ? 0 : paraRuns.back().fcEnd, papxPage));
        if (!refs.empty()) {
            Bytes ref, txt;
            for (std::uint32_t r : refs) put32(ref, r);
            put32(ref, ccpText);
            for (std::size_t i = 0; i < refs.size(); ++i) put16(ref, static_cast<std::uint16_t>(i + 1));
            for (std::uint32_t s : footnoteStarts) put32(txt, s);
            put32(txt, ccpFtn);
            tableBlob(2, ref);
            tableBlob(3, txt);
        }
        if (!hdd.empty()) {
            Bytes b;
            for (std::uint32_t h : hdd) put32(b, h);
            tableBlob(11, b);
        }
        if (!m_sections.empty()) {
            Bytes b;
            put32(b, 0);
            for (std::size_t i = 0; i + 1 < m_sections.size(); ++i) put32(b, m_sections[i].first);
            put32(b, ccpText);
            for (std::uint32_t fc : fcSepx) {
                put16(b, 0);
                put32(b, fc);
                put16(b, 0);
                put32(b, 0xFFFFFFFF);
            }
            tableBlob(6, b);
        }
        if (!m_dop.empty()) tableBlob(31, m_dop);
        if (!m_stsh.empty()) tableBlob(1, m_stsh);
        if (!m_bookmarks.empty()) {
            Bytes names, starts, ends;
            put16(names, 0xFFFF);
            put16(names, static_cast<std::uint16_t>(m_bookmarks.size()));
            put16(names, 0);
            for (const auto& b : m_bookmarks) {
                put16(names, static_cast<std::uint16_t>(b.first.size()));
                for (wchar_t c : b.first) put16(names, static_cast<std::uint16_t>(c));
            }
            for (const auto& b : m_bookmarks) put32(starts, b.second);
            put32(starts, ccpText);
            for (std::size_t i = 0; i < m_bookmarks.size(); ++i) {
                put16(starts, static_cast<std::uint16_t>(i));
                put16(starts, 0);
            }
            tableBlob(21, names);
            tableBlob(22, starts);
        }

        if (!m_fonts.empty()) {
            Bytes b;
            put16(b, static_cast<std::uint16_t>(m_fonts.size()));
            put16(b, 0);
            for (const std::wstring& name : m_fonts) {
                Bytes ffn(39, 0);
                for (wchar_t c : name) put16(ffn, static_cast<std::uint16_t>(c));
                put16(ffn, 0);
                b.push_back(static_cast<unsigned char>(ffn.size()));  // the size less its own byte
                b.insert(b.end(), ffn.begin(), ffn.end());
            }
            tableBlob(15, b);
        }
        if (!m_lists.empty()) {
            // The list table, then (outside its length) every list's levels.
            Bytes b;
            put16(b, static_cast<std::uint16_t>(m_lists.size()));
            for (const auto& l : m_lists) {
                put32(b, static_cast<std::uint32_t>(l.id));
                put32(b, 0);
                for (int i = 0; i < 9; ++i) put16(b, 0x0FFF);
                b.push_back(l.levels.size() == 1 ? 1 : 0);
                b.push_back(0);
            }
            const std::uint32_t lcbLst = static_cast<std::uint32_t>(b.size());
            for (const auto& l : m_lists) {
                for (const ListLevel& level : l.levels) {
                    Bytes chpx;
                    if (level.font >= 0) chpx = {0x4F, 0x4A, static_cast<unsigned char>(level.font), 0};
                    put32(b, static_cast<std::uint32_t>(level.start));
                    b.push_back(level.format);
                    b.push_back(0);
                    for (int i = 0; i < 9; ++i) b.push_back(0);
                    b.push_back(0);  // a tab follows the number
                    for (int i = 0; i < 8; ++i) b.push_back(0);
                    b.push_back(static_cast<unsigned char>(chpx.size()));
                    b.push_back(0);  // no paragraph properties
                    b.push_back(0);
                    b.push_back(0);
                    b.insert(b.end(), chpx.begin(), chpx.end());
                    put16(b, static_cast<std::uint16_t>(level.text.size()));
                    for (wchar_t c : level.text) put16(b, static_cast<std::uint16_t>(c));
                }
            }
            tableBlob(73, b);
            lcb[73] = lcbLst;
            Bytes o;
            put32(o, static_cast<std::uint32_t>(m_overrides.size()));
            for (const auto& x : m_overrides) {
                put32(o, static_cast<std::uint32_t>(x.id));
                put32(o, 0);
                put32(o, 0);
                o.push_back(x.level >= 0 ? 1 : 0);
                o.push_back(0);
                o.push_back(0);
                o.push_back(0);
            }
            for (const auto& x : m_overrides) {
                put32(o, 0xFFFFFFFF);
                if (x.level < 0) continue;
                put32(o, static_cast<std::uint32_t>(x.start));
                put32(o, static_cast<std::uint32_t>(x.level) | 0x10);
            }
            tableBlob(74, o);
        }

        // The FIB.
        std::size_t at = 0;
        auto w16 = [&](std::uint16_t v) { word[at] = v & 0xFF; word[at + 1] = v >> 8; at += 2; };
        auto w32 = [&](std::uint32_t v) { w16(v & 0xFFFF); w16(v >> 16); };
        w16(0xA5EC);
        w16(193);
        w16(0);
        w16(0x0409);
        w16(0);
        w16(static_cast<std::uint16_t>(0x0200 | m_flags));
        at = 32;
        w16(14);
        at += 28;
        w16(22);
        const std::uint32_t longs[22] = {static_cast<std::uint32_t>(word.size()), 0, 0, ccpText, ccpFtn, ccpHdd};
        for (std::uint32_t v : longs) w32(v);
        w16(93);
        for (int i = 0; i < 93; ++i) {
            w32(fc[i]);
            w32(lcb[i]);
        }
        w16(0);

        CfbBuilder cfb;
        cfb.addStream(L"WordDocument", word);
        cfb.addStream(L"1Table", table);
        if (!m_data.empty()) cfb.addStream(L"Data", m_data);
        if (!m_objects.empty()) {
            const int pool = cfb.addStorage(L"ObjectPool");
            for (const auto& o : m_objects) cfb.addStream(o.stream, o.bytes, cfb.addStorage(o.storage, pool));
        }
        return cfb.build();
    }

    std::uint32_t bodyLength() const {
        std::uint32_t n = 0;
        for (const Para& p : m_paragraphs) {
            if (p.story != Story::eBody) continue;
            for (const Run& r : p.runs) n += static_cast<std::uint32_t>(r.text.size());
            ++n;
        }
        return n;
    }

private:
    enum class Story { eBody = 0, eFootnote = 1, eHeader = 2 };
    struct ListDef {
        std::int32_t id;
        std::vector<ListLevel> levels;
    };
    struct Override {
        std::int32_t id;
        int level, start;
    };
    struct Object {
        std::wstring storage, stream;
        Bytes bytes;
    };
    Bytes m_data;
    std::vector<Object> m_objects;
    std::vector<std::wstring> m_fonts;
    Bytes m_stsh;
    std::vector<ListDef> m_lists;
    std::vector<Override> m_overrides;
    struct Para {
        std::vector<Run> runs;
        Bytes sprms;
        wchar_t mark;
        bool compressed;
        Story story;
        Bytes markSprms = {};
    };

    static void put16(Bytes& b, std::uint16_t v) {
        b.push_back(v & 0xFF);
        b.push_back(v >> 8);
    }
    static void put32(Bytes& b, std::uint32_t v) {
        put16(b, v & 0xFFFF);
        put16(b, v >> 16);
    }
    static void set32(unsigned char* p, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
    }

    template <class R>
    static void writeCharPage(unsigned char* page, const std::vector<R>& runs) {
        const std::size_t n = runs.size();
        page[511] = static_cast<unsigned char>(n);
        for (std::size_t i = 0; i < n; ++i) set32(page + 4 * i, runs[i].fcStart);
        set32(page + 4 * n, n ? runs.back().fcEnd : 0);
        std::size_t free = 510;
        for (std::size_t i = 0; i < n; ++i) {
            if (runs[i].sprms.empty()) continue;
            free = (free - 1 - runs[i].sprms.size()) & ~std::size_t(1);
            page[free] = static_cast<unsigned char>(runs[i].sprms.size());
            std::copy(runs[i].sprms.begin(), runs[i].sprms.end(), page + free + 1);
            page[4 * (n + 1) + i] = static_cast<unsigned char>(free / 2);
        }
    }
    template <class R>
    static void writeParaPage(unsigned char* page, const std::vector<R>& runs) {
        const std::size_t n = runs.size();
        page[511] = static_cast<unsigned char>(n);
        for (std::size_t i = 0; i < n; ++i) set32(page + 4 * i, runs[i].fcStart);
        set32(page + 4 * n, n ? runs.back().fcEnd : 0);
        std::size_t free = 510;
        for (std::size_t i = 0; i < n; ++i) {
            Bytes data{0, 0};  // style 0
            data.insert(data.end(), runs[i].sprms.begin(), runs[i].sprms.end());
            if (data.size() % 2) data.push_back(0);
            free = (free - 2 - data.size()) & ~std::size_t(1);
            page[free] = 0;
            page[free + 1] = static_cast<unsigned char>(data.size() / 2);
            std::copy(data.begin(), data.end(), page + free + 2);
            page[4 * (n + 1) + 13 * i] = static_cast<unsigned char>(free / 2);
        }
    }

    std::vector<Para> m_paragraphs;
    std::vector<std::uint32_t> m_footnoteRefs;
    std::vector<std::pair<std::wstring, std::uint32_t>> m_bookmarks;
    struct StoryText {
        std::wstring text;
        bool blank = false;
    };
    std::vector<StoryText> m_stories;
    std::vector<std::pair<std::uint32_t, Bytes>> m_sections;
    Bytes m_dop;
    std::uint16_t m_flags = 0;
    Bytes m_tablePrefix, m_prc, m_rawClx;
    bool m_hasRawClx = false;
};

}  // namespace testsupport
