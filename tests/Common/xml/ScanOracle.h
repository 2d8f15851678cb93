#pragma once

// The content scanner against expat on the same bytes: what each reports,
// as one log, for the tests and the fuzz target to compare.
#include <expat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Common/xml/ContentScanner.h"
#include "Common/xml/ExpatParser.h"

namespace testsupport {

// Tags with their attributes, and the text between them run together (the
// pieces it comes in are the parser's business).
class EventLog : public expatc::ContentScanner::Handler {
public:
    std::string log;
    bool quiet = false;  // tags given again to a new parser

    void startElement(const char* name, const char** atts) override {
        if (quiet) return;
        flush();
        log += "<" + std::string(name);
        for (const char** a = atts; a[0] != nullptr; a += 2)
            log += " " + std::string(a[0]) + "=" + std::to_string(std::string(a[1]).size()) + ":" + a[1];
        log += ">\n";
    }
    void endElement(const char* name) override {
        if (quiet) return;
        flush();
        log += "</" + std::string(name) + ">\n";
    }
    void characters(const char* text, std::size_t length) override {
        if (!quiet) m_text.append(text, length);
    }
    // Text a malformation cuts short closes no element: it counts for nothing.
    void finish(bool ok) {
        if (ok) flush();
        m_text.clear();
    }

    XML_Parser parser() {
        XML_Parser p = expatc::CreatePartParser();
        XML_SetUserData(p, this);
        XML_SetElementHandler(p, &onStart, &onEnd);
        XML_SetCharacterDataHandler(p, &onText);
        return p;
    }

private:
    void flush() {
        if (!m_text.empty()) log += "T" + std::to_string(m_text.size()) + ":" + m_text + "\n";
        m_text.clear();
    }
    static void XMLCALL onStart(void* self, const char* name, const char** atts) {
        static_cast<EventLog*>(self)->startElement(name, atts);
    }
    static void XMLCALL onEnd(void* self, const char* name) { static_cast<EventLog*>(self)->endElement(name); }
    static void XMLCALL onText(void* self, const char* text, int length) {
        static_cast<EventLog*>(self)->characters(text, static_cast<std::size_t>(length));
    }

    std::string m_text;
};

struct ScanResult {
    std::string log;
    bool ok = false;
    std::size_t scanned = 0;  // bytes of the content the scanner read
};

// The content's pieces: cut every `every` bytes (0: whole).
inline std::vector<std::string> cutInto(const std::string& content, std::size_t every) {
    std::vector<std::string> pieces;
    for (std::size_t at = 0; at < content.size(); at += every == 0 ? content.size() : every)
        pieces.push_back(content.substr(at, every == 0 ? content.size() : every));
    return pieces;
}

inline bool parse(XML_Parser p, const std::string& bytes, bool last) {
    return XML_Parse(p, bytes.data(), static_cast<int>(bytes.size()), last) == XML_STATUS_OK;
}

// expat alone over "<r>" and the content.
inline ScanResult expatOnly(const std::vector<std::string>& pieces) {
    EventLog events;
    ScanResult r;
    XML_Parser p = events.parser();
    r.ok = parse(p, "<r>", pieces.empty());
    for (std::size_t i = 0; r.ok && i < pieces.size(); ++i) r.ok = parse(p, pieces[i], i + 1 == pieces.size());
    XML_ParserFree(p);
    events.finish(r.ok);
    r.log = events.log;
    return r;
}

// The scanner over the content after "<r>", then expat from where it
// stopped, given the open tags again first.
inline ScanResult scannedThenExpat(const std::vector<std::string>& pieces) {
    EventLog events;
    ScanResult r;
    XML_Parser p = events.parser();
    r.ok = parse(p, "<r>", false);
    XML_ParserFree(p);
    expatc::ContentScanner scanner(events);
    std::size_t next = 0, fed = 0;
    for (; next < pieces.size(); fed += pieces[next].size(), ++next)
        if (!scanner.feed(pieces[next].data(), pieces[next].size())) {
            fed += pieces[next++].size();
            break;
        }
    scanner.finish();
    r.scanned = fed - scanner.rest().size();
    p = events.parser();
    events.quiet = true;
    r.ok = r.ok && parse(p, "<r>" + scanner.reopen(), false);
    events.quiet = false;
    r.ok = r.ok && parse(p, scanner.rest(), next == pieces.size());
    for (; r.ok && next < pieces.size(); ++next) r.ok = parse(p, pieces[next], next + 1 == pieces.size());
    XML_ParserFree(p);
    events.finish(r.ok);
    r.log = events.log;
    return r;
}

}  // namespace testsupport
