/*
 * Streams the workbook's shared-string part through expat into one wide character buffer, with a
 * list of where each item ends. begin() clears the table and installs a Parser whose callbacks
 * follow element depth. feed() passes bytes in until the last call, which frees the parser. As
 * each item closes, the Parser hands its text to add(), or its runs to addRich() when a run
 * carries its own font. Distinct run fonts are stored once through fontIndex(), and rich items get
 * Run lists keyed by item index. A failed parse drops every item read so far.
 */
#include "Reader/Excel/2007/SharedStrings.h"

#include <cstdlib>
#include <cstring>
#include <tuple>
#include <limits>
#include <new>

#include <expat.h>

#include "Common/NumberParse.h"
#include "Common/xml/ExpatParser.h"
#include "Common/xml/Iconv.h"
#include "Common/xml/Traversal.h"
#include "Reader/common/XmlValues.h"

namespace reader {
namespace excel2007 {

using reader::common::localPart;

// Depths: 1 the table, 2 an item, 3 its text or a run, 4 a run's text or
// properties, 5 one property. An item's text is its first direct text
// element, else its runs' texts joined; phonetic runs are not part of it.
struct SharedStrings::Parser {
    // The Parser writes straight into its owning table. feed() deletes it after the last piece or
    // on failure; otherwise begin() or the table's destructor does.
    explicit Parser(SharedStrings& owner) : table(owner) {}
    ~Parser() {
        // The handle is null when begin() could not create an expat parser.
        if (parser != nullptr) XML_ParserFree(parser);
    }

    SharedStrings& table;
    XML_Parser parser = nullptr;
    // Set only by stop(). Once set, every callback ignores later events, and feed() reports false.
    bool failed = false;
    // start() raises depth before acting and end() lowers it after, so both see the depth of the
    // element being opened or closed.
    int depth = 0;
    // haveDirect records that a direct text of this item has already closed. Later direct texts
    // are then not collected.
    bool inItem = false, inRun = false, inText = false, haveDirect = false;
    bool inRunProperties = false, runHasFont = false, anyRunFont = false;
    // text holds the character data of the open text element, direct the item's first direct text,
    // runs all its runs' text joined, and runText the current run's text.
    std::string text, direct, runs, runText;
    RunFont runFont;
    // The runs of the item so far: their text and font (-1: the cell's).
    std::vector<std::pair<std::string, int>> itemRuns;
    // The bytes of run text held in itemRuns. Once this reaches kMaxBytes, further runs of the
    // item are dropped.
    std::size_t itemBytes = 0;
    // Fonts of their own kept per table: beyond, runs keep the cell's.
    static constexpr std::size_t kMaxRunFonts = 4096;

    // UTF-8 bytes enough for the longest item kept.
    static constexpr std::size_t kMaxBytes = 4 * kMaxItemLength;

    static void append(std::string& to, const char* s, std::size_t n) {
        // Copies only what still fits under kMaxBytes (4 × 32767 = 131068). If to holds 131060
        // bytes, appending 20 keeps just 8 of them.
        if (to.size() < kMaxBytes) to.append(s, std::min(n, kMaxBytes - to.size()));
    }

    // Walks expat's null-terminated name/value array two entries at a time. It compares local
    // parts, so a prefixed attribute still matches, and it returns the first match or null.
    static const char* value(const char** attributes, const char* name) {
        for (const char** a = attributes; a != nullptr && a[0] != nullptr; a += 2)
            if (std::strcmp(localPart(a[0]), name) == 0) return a[1];
        return nullptr;
    }
    // b, i, strike: on unless val says off.
    static bool on(const char** attributes) {
        const char* v = value(attributes, "val");
        // For example, <b/> gives true, val="0" or val="false" gives false, and val="1" gives
        // true.
        return v == nullptr || !(std::strcmp(v, "0") == 0 || std::strcmp(v, "false") == 0);
    }

    // Applies one child of a run's properties to runFont. Names not listed here are ignored.
    void property(const char* name, const char** attributes) {
        const char* v = value(attributes, "val");
        if (std::strcmp(name, "b") == 0) runFont.bold = on(attributes);
        else if (std::strcmp(name, "i") == 0) runFont.italic = on(attributes);
        else if (std::strcmp(name, "strike") == 0) runFont.strike = on(attributes);
        else if (std::strcmp(name, "u") == 0) runFont.underline = v == nullptr || std::strcmp(v, "none") != 0;
        else if (std::strcmp(name, "rFont") == 0 && v != nullptr) {
            // A face name longer than 64 bytes is cut before it is converted.
            const std::string face(v, std::min<std::size_t>(std::strlen(v), 64));
            runFont.name = ::common::tools::Utf8ToWide(face);
        } else if (std::strcmp(name, "sz") == 0 && v != nullptr) {
            double size = 0;
            if (!::common::ParseDouble(v, size)) size = 0;
            // A size that does not parse, or falls outside 1..409, becomes 0, meaning not given.
            // Fractions are truncated, so 10.5 becomes 10.
            runFont.height = size >= 1 && size <= 409 ? static_cast<unsigned>(size) : 0;
        } else if (std::strcmp(name, "color") == 0) {
            if (const char* rgb = value(attributes, "rgb")) {
                const std::size_t n = std::strlen(rgb);
                runFont.colorKind = 1;
                // Only the last six hex digits count, so "FF1F497D" is read as 1F497D.
                runFont.colorValue = static_cast<unsigned>(std::strtoul(n > 6 ? rgb + n - 6 : rgb, nullptr, 16)) & 0xFFFFFF;
            } else if (const char* theme = value(attributes, "theme")) {
                runFont.colorKind = 2;
                runFont.colorValue = static_cast<unsigned>(std::strtoul(theme, nullptr, 10) & 0xFF);
            } else if (const char* indexed = value(attributes, "indexed")) {
                runFont.colorKind = 3;
                runFont.colorValue = static_cast<unsigned>(std::strtoul(indexed, nullptr, 10) & 0xFFFF);
            }
            // A tint that does not parse or lies outside -1..1 leaves runFont.tint as it was,
            // which is 0 after the reset at the start of the run.
            double tint = 0;
            if (const char* t = value(attributes, "tint"))
                if (::common::ParseDouble(t, tint) && tint >= -1 && tint <= 1) runFont.tint = tint;
        }
    }

    void start(const char* name, const char** attributes) {
        ++depth;
        // Cleared on every element start, so character data never carries over from one element
        // into the next.
        text.clear();
        inText = false;
        if (depth == 2) {
            // Only a si element opens an item. Any other element at this depth turns inItem off,
            // so everything inside it is ignored.
            inItem = std::strcmp(name, "si") == 0;
            haveDirect = inRun = anyRunFont = false;
            direct.clear();
            runs.clear();
            itemRuns.clear();
            itemBytes = 0;
        } else if (inItem && depth == 3) {
            if (std::strcmp(name, "t") == 0) inText = !haveDirect;
            else inRun = std::strcmp(name, "r") == 0;
            if (inRun) {
                runHasFont = false;
                runFont = RunFont();
                runText.clear();
            }
        } else if (inItem && inRun && depth == 4) {
            inText = std::strcmp(name, "t") == 0;
            inRunProperties = std::strcmp(name, "rPr") == 0;
            // runHasFont stays true once any rPr has been seen in the run.
            runHasFont = runHasFont || inRunProperties;
        } else if (inItem && inRun && inRunProperties && depth == 5) {
            property(name, attributes);
        }
    }

    // Tests run before depth is lowered, so they see the depth of the element now closing. The
    // inText cases come first, so a closing text element is always treated as text.
    void end() {
        if (inText && depth == 3) {
            direct = text;
            haveDirect = true;
        } else if (inText && depth == 4) {
            append(runs, text.data(), text.size());
            append(runText, text.data(), text.size());
        } else if (depth == 4) {
            inRunProperties = false;
        } else if (depth == 3 && inRun) {
            int font = -1;
            // A run gets its own font only while the table holds fewer than kMaxRunFonts distinct
            // fonts, or when this font is already stored. Past that, the run keeps -1, the cell's
            // font.
            if (runHasFont && (table.m_runFonts.size() < kMaxRunFonts || table.m_runFontIndex.count(runFont) > 0)) {
                font = static_cast<int>(table.fontIndex(runFont));
                anyRunFont = true;
            }
            // Runs beyond what the item keeps are not held.
            if (!runText.empty() && itemBytes < kMaxBytes) {
                itemBytes += runText.size();
                itemRuns.emplace_back(runText, font);
            }
            inRun = false;
        } else if (depth == 3) {
            inRun = false;
        } else if (inItem && depth == 2) {
            // Direct text outranks runs. For <si><t>a</t><r>…</r></si> the item is the plain "a".
            // Without direct text, the item is rich only if some run has its own font.
            if (!haveDirect && anyRunFont) table.addRich(itemRuns);
            else table.add(haveDirect ? direct : runs);
            inItem = false;
        }
        inText = false;
        text.clear();
        --depth;
    }

    void stop() {
        failed = true;
        // The stop is not resumable, so the pending XML_Parse returns an error status and feed()
        // reports the failure.
        XML_StopParser(parser, XML_FALSE);
    }

    // Nothing unwinds through expat: a failure stops the parse.
    static void XMLCALL onStart(void* self, const char* name, const char** attributes) {
        Parser& me = *static_cast<Parser*>(self);
        try {
            // Only the local part of the name is passed, so prefixed element names match the plain
            // ones.
            if (!me.failed) me.start(localPart(name), attributes);
        } catch (...) {
            me.stop();
        }
    }
    static void XMLCALL onEnd(void* self, const char*) {
        Parser& me = *static_cast<Parser*>(self);
        try {
            if (!me.failed) me.end();
        } catch (...) {
            me.stop();
        }
    }
    static void XMLCALL onText(void* self, const char* s, int len) {
        Parser& me = *static_cast<Parser*>(self);
        // expat can split one text over several calls; append() joins the pieces, up to the cap.
        if (!me.failed && me.inText && len > 0) append(me.text, s, static_cast<std::size_t>(len));
    }
};

SharedStrings::~SharedStrings() { delete m_parser; }

void SharedStrings::clear() {
    // Swapping with empty containers releases their memory, not just their contents.
    std::wstring().swap(m_text);
    std::vector<std::uint32_t>().swap(m_ends);
    m_runFonts.clear();
    m_runFontIndex.clear();
    m_runs.clear();
}

bool SharedStrings::RunFont::operator<(const RunFont& o) const {
    // Compares every field, so RunFont can key m_runFontIndex. Two fonts that differ only in tint
    // are distinct.
    return std::tie(height, bold, italic, strike, underline, name, colorKind, colorValue, tint) <
           std::tie(o.height, o.bold, o.italic, o.strike, o.underline, o.name, o.colorKind, o.colorValue, o.tint);
}

// Returns the stored index of an equal font, or appends the new font. Indices stay valid because
// m_runFonts is only ever appended to.
std::uint32_t SharedStrings::fontIndex(const RunFont& font) {
    const auto found = m_runFontIndex.find(font);
    if (found != m_runFontIndex.end()) return found->second;
    m_runFonts.push_back(font);
    const std::uint32_t index = static_cast<std::uint32_t>(m_runFonts.size() - 1);
    m_runFontIndex.emplace(font, index);
    return index;
}

const std::vector<SharedStrings::Run>* SharedStrings::runsOf(std::size_t index) const {
    // An index above 32 bits can never be a key.
    if (m_runs.empty() || index > 0xFFFFFFFFu) return nullptr;
    const auto it = m_runs.find(static_cast<std::uint32_t>(index));
    return it != m_runs.end() ? &it->second : nullptr;
}

void SharedStrings::addRich(const std::vector<std::pair<std::string, int>>& runs) {
    std::wstring item;
    std::vector<Run> kept;
    for (const auto& run : runs) {
        // Every kept run starts below kMaxItemLength. A run that crosses the limit is trimmed at
        // the end.
        if (item.size() >= kMaxItemLength) break;
        bool ascii = true;
        for (char c : run.first) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
        std::wstring text = ascii ? std::wstring(run.first.begin(), run.first.end()) : ::common::tools::Utf8ToWide(run.first);
        reader::common::DecodeEscapedCharacters(text);
        // Runs that decode to nothing are dropped, so no Run has zero length.
        if (text.empty()) continue;
        const std::uint32_t font = run.second < 0 ? kCellFont : static_cast<std::uint32_t>(run.second);
        // Neighbours in the same font are one run.
        if (kept.empty() || kept.back().font != font) kept.push_back(Run{static_cast<std::uint32_t>(item.size()), font});
        item += text;
    }
    if (item.size() > kMaxItemLength) item.resize(kMaxItemLength);
    // If the text would pass 32-bit offsets, the item is stored empty and without runs, so later
    // items keep their indices.
    if (m_text.size() + item.size() > std::numeric_limits<std::uint32_t>::max()) {
        item.clear();
        kept.clear();
    }
    m_text += item;
    // Runs are recorded only if at least one uses its own font. The key is m_ends.size(), the
    // index this item is about to get.
    if (!kept.empty() && !(kept.size() == 1 && kept[0].font == kCellFont))
        m_runs.emplace(static_cast<std::uint32_t>(m_ends.size()), std::move(kept));
    m_ends.push_back(static_cast<std::uint32_t>(m_text.size()));
}

bool SharedStrings::begin() {
    clear();
    // Any earlier parse in progress is discarded. When creation fails, the new Parser stays
    // allocated until the next begin() or destruction.
    delete m_parser;
    m_parser = new Parser(*this);
    m_parser->parser = expatc::CreatePartParser();
    if (m_parser->parser == nullptr) return false;
    XML_SetUserData(m_parser->parser, m_parser);
    XML_SetElementHandler(m_parser->parser, &Parser::onStart, &Parser::onEnd);
    XML_SetCharacterDataHandler(m_parser->parser, &Parser::onText);
    return true;
}

bool SharedStrings::feed(const char* bytes, std::size_t size, bool last) {
    // Returns false before begin(), after a failure, or after the last piece.
    if (m_parser == nullptr || m_parser->parser == nullptr) return false;
    bool ok = !m_parser->failed;
    // expat takes int-sized pieces.
    const std::size_t kPiece = 1u << 30;
    // The strict comparison leaves the final piece, even one exactly kPiece long, for the call
    // that carries the last flag.
    while (ok && size > kPiece) {
        ok = XML_Parse(m_parser->parser, bytes, static_cast<int>(kPiece), XML_FALSE) == XML_STATUS_OK && !m_parser->failed;
        bytes += kPiece;
        size -= kPiece;
    }
    ok = ok && XML_Parse(m_parser->parser, bytes, static_cast<int>(size), last ? XML_TRUE : XML_FALSE) == XML_STATUS_OK &&
         !m_parser->failed;
    // After the last piece or any failure, the parser is freed, and later feeds return false.
    if (!ok || last) {
        delete m_parser;
        m_parser = nullptr;
    }
    if (!ok) clear();
    return ok;
}

void SharedStrings::add(const std::string& utf8) {
    // Most items are plain ASCII, many are empty: those need no converter.
    bool ascii = true;
    for (char c : utf8) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    std::wstring item = ascii ? std::wstring(utf8.begin(), utf8.end()) : ::common::tools::Utf8ToWide(utf8);
    reader::common::DecodeEscapedCharacters(item);
    // The cut counts wide characters after decoding.
    if (item.size() > kMaxItemLength) item.resize(kMaxItemLength);
    // Ends are 32-bit: text beyond that is not kept, its items read empty.
    if (m_text.size() + item.size() > std::numeric_limits<std::uint32_t>::max()) item.clear();
    m_text += item;
    // An end is recorded for every item, even an empty or dropped one, so index i is always item
    // i.
    m_ends.push_back(static_cast<std::uint32_t>(m_text.size()));
}

std::wstring SharedStrings::at(std::size_t index) const {
    if (index >= m_ends.size()) return std::wstring();
    const std::size_t from = index == 0 ? 0 : m_ends[index - 1];
    // With ends {3,3,8}: item 0 is [0,3), item 1 is empty, and item 2 is [3,8).
    return m_text.substr(from, m_ends[index] - from);
}

}  // namespace excel2007
}  // namespace reader
