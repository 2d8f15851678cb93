#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace expatc {

// Reads the content of one element, as a streaming expat parse of a UTF-8
// document without a DTD would report it, several times faster. It knows
// the common shape only: tags with attributes, and text with the five
// predefined entities and character references. Anything else (comments,
// CDATA, processing instructions, other entities, line ends to normalise,
// names outside ASCII, namespace declarations, compatibility wrappers,
// every malformation) stops it before that token, and so does the end of
// the element, so that expat reads on from there: rest() holds the bytes
// from the token it stopped at, reopen() the start tags still open.
class ContentScanner {
public:
    class Handler {
    public:
        virtual void startElement(const char* name, const char** attributes) = 0;
        virtual void endElement(const char* name) = 0;
        virtual void characters(const char* text, std::size_t length) = 0;

    protected:
        ~Handler() = default;
    };

    explicit ContentScanner(Handler& handler) : m_handler(handler) {}

    // The next bytes, in pieces cut anywhere; false once stopped.
    bool feed(const char* bytes, std::size_t size);
    // The input ends: what is left is expat's.
    void finish() { m_stopped = true; }

    const std::string& rest() const { return m_carry; }
    // The open elements' start tags, outermost first, without attributes.
    std::string reopen() const;
    std::size_t depth() const { return m_depth; }
    const std::string& openName(std::size_t i) const { return m_open[i]; }

private:
    std::size_t scan(const char* begin, const char* end);
    const char* text(const char* p, const char* end);
    const char* startTag(const char* p, const char* end);
    const char* endTag(const char* p, const char* end);
    const char* stop(const char* at) {
        m_stopped = true;
        return at;
    }

    Handler& m_handler;
    bool m_stopped = false;
    std::string m_carry;  // an unfinished token, or the rest once stopped
    std::vector<std::string> m_open;  // names of the open elements (first m_depth)
    std::size_t m_depth = 0;
    std::string m_scratch;  // the tag's name and attributes, NUL-separated
    std::vector<std::size_t> m_offsets;
    std::vector<const char*> m_attributes;
};

}  // namespace expatc
