#include "Reader/Excel/2007/SharedStrings.h"

#include <cstring>
#include <limits>
#include <new>

#include <expat.h>

#include "Common/xml/ExpatParser.h"
#include "Common/xml/Iconv.h"
#include "Common/xml/Traversal.h"
#include "Reader/common/XmlValues.h"

namespace reader {
namespace excel2007 {

using reader::common::localPart;

// Depths: 1 the table, 2 an item, 3 its text or a run, 4 a run's text. An
// item's text is its first direct text element, else its runs' texts
// joined; phonetic runs are not part of it.
struct SharedStrings::Parser {
    explicit Parser(SharedStrings& owner) : table(owner) {}
    ~Parser() {
        if (parser != nullptr) XML_ParserFree(parser);
    }

    SharedStrings& table;
    XML_Parser parser = nullptr;
    bool failed = false;
    int depth = 0;
    bool inItem = false, inRun = false, inText = false, haveDirect = false;
    std::string text, direct, runs;

    // UTF-8 bytes enough for the longest item kept.
    static constexpr std::size_t kMaxBytes = 4 * kMaxItemLength;

    static void append(std::string& to, const char* s, std::size_t n) {
        if (to.size() < kMaxBytes) to.append(s, std::min(n, kMaxBytes - to.size()));
    }

    void start(const char* name) {
        ++depth;
        text.clear();
        inText = false;
        if (depth == 2) {
            inItem = std::strcmp(name, "si") == 0;
            haveDirect = inRun = false;
            direct.clear();
            runs.clear();
        } else if (inItem && depth == 3) {
            if (std::strcmp(name, "t") == 0) inText = !haveDirect;
            else inRun = std::strcmp(name, "r") == 0;
        } else if (inItem && inRun && depth == 4) {
            inText = std::strcmp(name, "t") == 0;
        }
    }

    void end() {
        if (inText && depth == 3) {
            direct = text;
            haveDirect = true;
        } else if (inText && depth == 4) {
            append(runs, text.data(), text.size());
        } else if (depth == 3) {
            inRun = false;
        } else if (inItem && depth == 2) {
            table.add(haveDirect ? direct : runs);
            inItem = false;
        }
        inText = false;
        text.clear();
        --depth;
    }

    void stop() {
        failed = true;
        XML_StopParser(parser, XML_FALSE);
    }

    // Nothing unwinds through expat: a failure stops the parse.
    static void XMLCALL onStart(void* self, const char* name, const char**) {
        Parser& me = *static_cast<Parser*>(self);
        try {
            if (!me.failed) me.start(localPart(name));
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
        if (!me.failed && me.inText && len > 0) append(me.text, s, static_cast<std::size_t>(len));
    }
};

SharedStrings::~SharedStrings() { delete m_parser; }

void SharedStrings::clear() {
    std::wstring().swap(m_text);
    std::vector<std::uint32_t>().swap(m_ends);
}

bool SharedStrings::begin() {
    clear();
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
    if (m_parser == nullptr || m_parser->parser == nullptr) return false;
    bool ok = !m_parser->failed;
    // expat takes int-sized pieces.
    const std::size_t kPiece = 1u << 30;
    while (ok && size > kPiece) {
        ok = XML_Parse(m_parser->parser, bytes, static_cast<int>(kPiece), XML_FALSE) == XML_STATUS_OK && !m_parser->failed;
        bytes += kPiece;
        size -= kPiece;
    }
    ok = ok && XML_Parse(m_parser->parser, bytes, static_cast<int>(size), last ? XML_TRUE : XML_FALSE) == XML_STATUS_OK &&
         !m_parser->failed;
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
    if (item.size() > kMaxItemLength) item.resize(kMaxItemLength);
    // Ends are 32-bit: text beyond that is not kept, its items read empty.
    if (m_text.size() + item.size() > std::numeric_limits<std::uint32_t>::max()) item.clear();
    m_text += item;
    m_ends.push_back(static_cast<std::uint32_t>(m_text.size()));
}

std::wstring SharedStrings::at(std::size_t index) const {
    if (index >= m_ends.size()) return std::wstring();
    const std::size_t from = index == 0 ? 0 : m_ends[index - 1];
    return m_text.substr(from, m_ends[index] - from);
}

}  // namespace excel2007
}  // namespace reader
