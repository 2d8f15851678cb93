/*
 * Streams one package part through expat, reporting elements and text to an XmlEventHandler with
 * names reduced to their local part. StreamXmlPart wires a Session as expat's user data, feeds it
 * the part's chunks as ReadPart delivers them, then finishes the parse. The first failure, from
 * the handler or from the XML, stops both reading and parsing. XmlAttribute and the UTF-8 helpers
 * serve handlers reading the event data.
 */
#include "Reader/common/XmlEvents.h"

#include <expat.h>

#include <cstring>
#include <new>

#include "Common/xml/ExpatParser.h"
#include "Common/xml/Traversal.h"
#include "Reader/common/DomDocFactory.h"

namespace reader {
namespace common {

namespace {

struct Session {
    XML_Parser parser = nullptr;
    XmlEventHandler* handler = nullptr;
    std::string error;
    bool failed = false;

    // Only the first failure is kept; stopping makes expat return from the parse call in progress.
    void fail(const char* why) {
        if (failed) return;
        failed = true;
        error = why;
        XML_StopParser(parser, XML_FALSE);
    }

    // Nothing unwinds through expat.
    template <class F>
    static void guarded(void* self, F f) {
        // Handler exceptions become a failure here instead of passing through expat's C frames;
        // after a failure, later callbacks do nothing.
        Session& s = *static_cast<Session*>(self);
        if (s.failed) return;
        try {
            f(s);
        } catch (const std::bad_alloc&) {
            s.fail("out of memory");
        } catch (const std::exception& e) {
            s.fail(e.what());
        } catch (...) {
            s.fail("the part could not be read");
        }
    }

    static const char* local(const char* name) { return localPart(name); }

    static void XMLCALL onStart(void* self, const char* name, const char** atts) {
        guarded(self, [=](Session& s) { s.handler->startElement(local(name), atts); });
    }
    static void XMLCALL onEnd(void* self, const char* name) {
        guarded(self, [=](Session& s) { s.handler->endElement(local(name)); });
    }
    static void XMLCALL onText(void* self, const char* text, int length) {
        guarded(self, [=](Session& s) { s.handler->text(text, static_cast<std::size_t>(length)); });
    }
};

}  // namespace

bool StreamXmlPart(DomDocFactory& package, const std::wstring& partName, XmlEventHandler& handler, std::string* error) {
    Session s;
    s.handler = &handler;
    s.parser = expatc::CreatePartParser();
    if (!s.parser) return false;
    XML_SetUserData(s.parser, &s);
    XML_SetElementHandler(s.parser, &Session::onStart, &Session::onEnd);
    XML_SetCharacterDataHandler(s.parser, &Session::onText);
    bool wellFormed = true;
    // The callback answers false once a handler failed or the XML went bad.
    const bool found = package.ReadPart(partName, [&](const char* bytes, std::size_t size) {
        if (s.failed || !wellFormed) return false;
        if (XML_Parse(s.parser, bytes, static_cast<int>(size), XML_FALSE) != XML_STATUS_OK) wellFormed = false;
        return !s.failed && wellFormed;
    });
    // The final empty call, marked as last, reports content still open at the end of the part.
    if (found && wellFormed && !s.failed && XML_Parse(s.parser, "", 0, XML_TRUE) != XML_STATUS_OK) wellFormed = false;
    // A handler's error, already recorded, takes precedence over expat's message.
    if (!wellFormed && !s.failed) s.error = XML_ErrorString(XML_GetErrorCode(s.parser));
    XML_ParserFree(s.parser);
    if (error) *error = found ? s.error : "the part is missing";
    return found && wellFormed && !s.failed;
}

const char* XmlAttribute(const char** attributes, const char* name) {
    // Names match by local part, so "spt" finds "o:spt"; the first match wins.
    for (; attributes && attributes[0]; attributes += 2)
        if (std::strcmp(localPart(attributes[0]), name) == 0) return attributes[1];
    return nullptr;
}

void AppendUtf8(std::wstring& out, const char* s, std::size_t length) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(s);
    const unsigned char* end = p + length;
    while (p < end) {
        unsigned c = *p++;
        if (c < 0x80) {
            out.push_back(static_cast<wchar_t>(c));
            continue;
        }
        const int more = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : -1;
        // A stray continuation byte, or a sequence cut short by the end, becomes U+FFFD;
        // continuation bytes themselves are not checked.
        if (more < 0 || end - p < more) {
            out.push_back(0xFFFD);
            continue;
        }
        // Keeps the lead byte's payload bits: "é" is C3 A9, giving 0x03, then (0x03<<6)|0x29 =
        // 0xE9.
        c &= 0x3F >> more;
        for (int i = 0; i < more; ++i) c = (c << 6) | (*p++ & 0x3F);
        out.push_back(static_cast<wchar_t>(c));
    }
}

std::wstring Utf8Text(const char* utf8) {
    std::wstring out;
    if (utf8) AppendUtf8(out, utf8, std::strlen(utf8));
    return out;
}

}  // namespace common
}  // namespace reader
