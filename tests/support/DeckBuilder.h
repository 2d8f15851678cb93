#pragma once

// Writes small PowerPoint 97-2003 decks for tests and fuzz seeds: records,
// persist objects, user edits and the current-user stream, wrapped in a
// compound file.

#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "support/CfbBuilder.h"

namespace testsupport {
namespace ppt {

typedef std::vector<unsigned char> Bytes;

inline void put16(Bytes& b, unsigned v) {
    b.push_back(static_cast<unsigned char>(v));
    b.push_back(static_cast<unsigned char>(v >> 8));
}
inline void put32(Bytes& b, std::uint32_t v) {
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}
inline Bytes u16s(std::initializer_list<unsigned> values) {
    Bytes b;
    for (unsigned v : values) put16(b, v);
    return b;
}
inline Bytes u32s(std::initializer_list<std::uint32_t> values) {
    Bytes b;
    for (std::uint32_t v : values) put32(b, v);
    return b;
}
inline Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes b;
    for (const Bytes& p : parts) b.insert(b.end(), p.begin(), p.end());
    return b;
}

// An atom (version 0, or as given) and a container (version 0xF).
inline Bytes atom(unsigned type, const Bytes& body, unsigned instance = 0, unsigned version = 0) {
    Bytes b;
    put16(b, version | (instance << 4));
    put16(b, type);
    put32(b, static_cast<std::uint32_t>(body.size()));
    b.insert(b.end(), body.begin(), body.end());
    return b;
}
inline Bytes box(unsigned type, std::initializer_list<Bytes> children, unsigned instance = 0) {
    return atom(type, cat(children), instance, 0xF);
}

inline Bytes utf16(const std::wstring& text) {
    Bytes b;
    for (wchar_t c : text) put16(b, static_cast<unsigned>(c));
    return b;
}

// Text records.
inline Bytes textHeader(unsigned type) { return atom(3999, u32s({type})); }
inline Bytes textChars(const std::wstring& text) { return atom(4000, utf16(text)); }
inline Bytes textBytes(const std::string& text) { return atom(4008, Bytes(text.begin(), text.end())); }
inline Bytes cstring(const std::wstring& text, unsigned instance) { return atom(4026, utf16(text), instance); }

// A paragraph format with only what the tests need.
struct PF {
    std::uint32_t mask = 0;
    unsigned bulletFlags = 0, bulletChar = 0, align = 0;
    int leftMargin = 0, indent = 0;
    Bytes bytes() const {
        Bytes b;
        put32(b, mask);
        if (mask & 0xF) put16(b, bulletFlags);
        if (mask & 0x80) put16(b, bulletChar);
        if (mask & 0x800) put16(b, align);
        if (mask & 0x100) put16(b, static_cast<unsigned>(leftMargin) & 0xFFFF);
        if (mask & 0x400) put16(b, static_cast<unsigned>(indent) & 0xFFFF);
        return b;
    }
};
// A character format: style flags, font, size, colour.
struct CF {
    std::uint32_t mask = 0;
    unsigned style = 0, font = 0, size = 0;
    std::uint32_t color = 0;
    Bytes bytes() const {
        Bytes b;
        put32(b, mask);
        if (mask & 0xFFFF) put16(b, style);
        if (mask & 0x10000) put16(b, font);
        if (mask & 0x20000) put16(b, size);
        if (mask & 0x40000) put32(b, color);
        return b;
    }
};
struct PRun {
    std::uint32_t count;
    unsigned level;
    PF pf;
};
struct CRun {
    std::uint32_t count;
    CF cf;
};
inline Bytes styleTextProp(const std::vector<PRun>& paragraphs, const std::vector<CRun>& characters) {
    Bytes b;
    for (const PRun& p : paragraphs) {
        put32(b, p.count);
        put16(b, p.level);
        const Bytes f = p.pf.bytes();
        b.insert(b.end(), f.begin(), f.end());
    }
    for (const CRun& c : characters) {
        put32(b, c.count);
        const Bytes f = c.cf.bytes();
        b.insert(b.end(), f.begin(), f.end());
    }
    return atom(4001, b);
}
// A text master style: the declared level count and the levels written.
inline Bytes textMasterStyle(unsigned instance, unsigned declared, const std::vector<std::pair<PF, CF>>& levels) {
    Bytes b;
    put16(b, declared);
    for (std::size_t i = 0; i < levels.size(); ++i) {
        if (instance >= 5) put16(b, static_cast<unsigned>(i));
        const Bytes p = levels[i].first.bytes(), c = levels[i].second.bytes();
        b.insert(b.end(), p.begin(), p.end());
        b.insert(b.end(), c.begin(), c.end());
    }
    return atom(4003, b, instance);
}

// Drawing records.
inline Bytes shapeAtom(unsigned shapeType, std::uint32_t id, std::uint32_t flags) {
    return atom(0xF00A, u32s({id, flags}), shapeType, 2);
}
inline Bytes anchor(int top, int left, int right, int bottom) {
    return atom(0xF010, u16s({static_cast<unsigned>(top & 0xFFFF), static_cast<unsigned>(left & 0xFFFF),
                               static_cast<unsigned>(right & 0xFFFF), static_cast<unsigned>(bottom & 0xFFFF)}));
}
inline Bytes properties(std::initializer_list<std::pair<unsigned, std::uint32_t>> props) {
    Bytes b;
    for (const auto& p : props) {
        put16(b, p.first);
        put32(b, p.second);
    }
    return atom(0xF00B, b, static_cast<unsigned>(props.size()), 3);
}
inline Bytes clientData(std::initializer_list<Bytes> children) { return box(0xF011, children); }
inline Bytes clientText(std::initializer_list<Bytes> children) { return box(0xF00D, children); }
inline Bytes placeholder(unsigned type) { return atom(3011, cat({u32s({0}), Bytes{static_cast<unsigned char>(type), 0, 0, 0}})); }

// A text shape (shape type 202 unless given) at a rectangle.
inline Bytes textShape(std::uint32_t id, const Bytes& text, const Bytes& data = Bytes(), int top = 100, int left = 100,
                       int right = 500, int bottom = 200, unsigned shapeType = 202) {
    Bytes children = cat({shapeAtom(shapeType, id, 0xA00), anchor(top, left, right, bottom)});
    if (!data.empty()) children = cat({children, data});
    if (!text.empty()) children = cat({children, text});
    return atom(0xF004, children, 0, 0xF);
}
// A drawing (PPDrawing) holding the shapes under a patriarch.
inline Bytes drawing(std::initializer_list<Bytes> shapes) {
    const Bytes patriarch = box(0xF004, {atom(0xF009, u32s({0, 0, 0, 0}), 0, 1), shapeAtom(0, 1, 0x5)});
    Bytes group = patriarch;
    for (const Bytes& s : shapes) group.insert(group.end(), s.begin(), s.end());
    return box(1036, {box(0xF002, {atom(0xF008, u32s({0, 0})), atom(0xF003, group, 0, 0xF)})});
}

inline Bytes slideAtom(std::uint32_t masterId, unsigned flags) {
    return atom(1007, cat({Bytes(12, 0), u32s({masterId, 0}), u16s({flags, 0})}));
}
inline Bytes slidePersist(std::uint32_t persistId, std::uint32_t slideId) {
    return atom(1011, u32s({persistId, 0, 0, slideId, 0}));
}
inline Bytes documentAtom(int width = 5760, int height = 4320) {
    return atom(1001, cat({u32s({static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)}), Bytes(32, 0)}));
}
inline Bytes hyperlink(std::uint32_t id, const std::wstring& target) {
    return box(4055, {atom(4051, u32s({id})), cstring(L"name", 0), cstring(target, 1)});
}
// Text-bound interactive info: a hyperlink over [begin, end).
inline Bytes textLink(std::uint32_t id, std::uint32_t begin, std::uint32_t end) {
    return cat({box(4082, {atom(4083, cat({u32s({0, id}), Bytes{4, 0, 0, 0, 0, 0, 0, 0}}))}), atom(4063, u32s({begin, end}))});
}

// The document stream, built object by object, and its edits.
class Deck {
public:
    // Appends a persist object; answers its offset.
    std::uint32_t object(const Bytes& record) {
        const std::uint32_t at = static_cast<std::uint32_t>(stream.size());
        stream.insert(stream.end(), record.begin(), record.end());
        return at;
    }
    // Appends a persist directory of the given entries (id -> offset, each
    // its own run) and a user edit pointing to it; answers the edit's offset.
    std::uint32_t edit(const std::map<std::uint32_t, std::uint32_t>& entries, std::uint32_t docPersistId,
                       std::uint32_t previous, const Bytes& extra = Bytes()) {
        Bytes dir;
        for (const auto& e : entries) {
            put32(dir, e.first | (1u << 20));
            put32(dir, e.second);
        }
        const std::uint32_t dirOffset = object(atom(6002, dir));
        const Bytes body = cat({u32s({0}), u16s({0}), Bytes{0, 3}, u32s({previous, dirOffset, docPersistId, 100}),
                                u16s({1, 0}), extra});
        return object(atom(4085, body));
    }
    static Bytes currentUser(std::uint32_t editOffset, std::uint32_t token = 0xE391C05F, const std::string& user = "Ann") {
        Bytes body = cat({u32s({20, token, editOffset}), u16s({static_cast<unsigned>(user.size()), 0x3F4}), Bytes{3, 0, 0, 0}});
        body.insert(body.end(), user.begin(), user.end());
        return atom(4086, body);
    }
    static Bytes compound(const Bytes& currentUser, const Bytes& document, const Bytes& pictures = Bytes()) {
        CfbBuilder cfb;
        cfb.addStream(L"Current User", currentUser);
        cfb.addStream(L"PowerPoint Document", document);
        if (!pictures.empty()) cfb.addStream(L"Pictures", pictures);
        return cfb.build();
    }

    Bytes stream;
};

// A one-master deck: the master (persist 1) with the given text styles and
// shapes, then slides (persist 3, 4, ...) each a drawing of its shapes;
// the document is persist 2; other objects at the ids given. Answers the
// compound file.
struct SlideSpec {
    Bytes shapes;          // the drawing record, or empty
    Bytes outline;         // slide-list text of this slide
    unsigned flags = 0;
};
inline Bytes simpleDeck(const std::vector<SlideSpec>& slides, const Bytes& masterStyles = Bytes(),
                        const Bytes& exObjList = Bytes(), const Bytes& masterDrawing = Bytes(),
                        const Bytes& extraDocument = Bytes(),
                        const std::map<std::uint32_t, Bytes>& objects = std::map<std::uint32_t, Bytes>(),
                        const Bytes& pictures = Bytes()) {
    Deck d;
    std::map<std::uint32_t, std::uint32_t> dir;
    for (const auto& o : objects) dir[o.first] = d.object(o.second);
    dir[1] = d.object(box(1016, {slideAtom(0, 0), masterStyles, masterDrawing}));
    Bytes list;
    for (std::size_t i = 0; i < slides.size(); ++i) {
        const std::uint32_t persist = static_cast<std::uint32_t>(3 + i);
        dir[persist] = d.object(box(1006, {slideAtom(0x80000000u, slides[i].flags), slides[i].shapes}));
        list = cat({list, slidePersist(persist, 256 + static_cast<std::uint32_t>(i)), slides[i].outline});
    }
    const Bytes masters = box(4080, {slidePersist(1, 0x80000000u)}, 1);
    const Bytes slideList = box(4080, {list}, 0);
    dir[2] = d.object(box(1000, {documentAtom(), exObjList, masters, slideList, extraDocument}));
    const std::uint32_t edit = d.edit(dir, 2, 0);
    return Deck::compound(Deck::currentUser(edit), d.stream, pictures);
}

// A drawing group whose picture store lists PNG pictures kept in the
// "Pictures" stream at the given offsets, each of the given body length.
inline Bytes pictureStore(const std::vector<std::pair<std::uint32_t, std::uint32_t>>& entries) {
    Bytes store;
    for (const auto& e : entries) {
        const Bytes fbse = cat({Bytes{6, 6}, Bytes(16, 0), u16s({0}), u32s({e.second + 8, 1, e.first}), Bytes{0, 0, 0, 0}});
        store = cat({store, atom(0xF007, fbse, 6, 2)});
    }
    return box(1035, {box(0xF000, {atom(0xF006, Bytes(16, 0)), atom(0xF001, store, static_cast<unsigned>(entries.size()), 0xF)})});
}
// A PNG picture record of the "Pictures" stream.
inline Bytes pngBlip(const Bytes& png) { return atom(0xF01E, cat({Bytes(17, 0), png}), 0x6E0); }

}  // namespace ppt
}  // namespace testsupport
