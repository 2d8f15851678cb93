#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Intermediate/src/odf/TextDocument.h"
#include "Reader/Word/97_2003/Formatting.h"
#include "Reader/Word/97_2003/Structures.h"

class CCompoundStorage;

namespace reader {
namespace escher {
class MsoDispatcher;
class MsofbtSpContainer;
class BlipImage;
}  // namespace escher

namespace word97_2003 {

// A Word 97-2003 document read into memory: its streams and the tables the
// text is built from. Construction raises the conversion's error on a
// document that cannot be read (see ReadDocument).
class Document {
public:
    explicit Document(CCompoundStorage* storage);
    // A Word 1 or 2 file: the whole file is the main stream.
    explicit Document(std::vector<unsigned char> bareStream);
    ~Document();
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    bool ok() const { return m_ok; }
    CCompoundStorage* storage() const { return m_storage; }
    const FIBRecord& fib() const { return m_fib; }
    const std::vector<unsigned char>& wordStream() const { return m_word; }
    const std::vector<unsigned char>& tableStream() const { return m_table; }
    const std::vector<unsigned char>& dataStream() const { return m_data; }
    const PieceTable& pieces() const { return m_pieces; }
    const std::wstring& text() const { return m_pieces.text(); }
    const FkpTable& characterRuns() const { return m_chpx; }
    const FkpTable& paragraphRuns() const { return m_papx; }
    const Formatting& formatting() const { return *m_formatting; }
    const std::vector<std::wstring>& bookmarkNames() const { return m_bookmarkNames; }
    const escher::MsoDispatcher* drawings() const { return m_drawings.get(); }
    // The shape with the given id in the document's drawings, or null.
    const escher::MsofbtSpContainer* shape(long id) const;
    // The shapes a group holds directly, in the drawing's order.
    const std::vector<const escher::MsofbtSpContainer*>& children(const escher::MsofbtSpContainer* group) const;
    unsigned codePage() const { return m_codePage; }

private:
    void parse();
    bool readStream(const wchar_t* name, std::vector<unsigned char>& out, bool required);
    bool simpleText();
    void readWord95();
    unsigned word95FontCodePage() const;

    CCompoundStorage* m_storage = nullptr;
    bool m_ok = false;
    FIBRecord m_fib;
    std::vector<unsigned char> m_word, m_table, m_data;
    PieceTable m_pieces;
    FkpTable m_chpx, m_papx;
    std::unique_ptr<Formatting> m_formatting;
    std::vector<std::wstring> m_bookmarkNames;
    std::unique_ptr<escher::MsoDispatcher> m_drawings;
    std::map<long, const escher::MsofbtSpContainer*> m_shapes;
    std::map<const escher::MsofbtSpContainer*, std::vector<const escher::MsofbtSpContainer*>> m_children;  // by group
    unsigned m_codePage = 1252;
};

// The main text as a reader would read it aloud: field results without their
// instructions, one line per paragraph (or table cell), at most
// maxCharacters; for a document shown only as its picture.
std::wstring MainText(const Document& document, std::size_t maxCharacters);

// Reads the document into the text model; null with the conversion's error
// raised when it cannot be read.
std::unique_ptr<intermediate::odf::TextDocumentPackages> ReadDocument(CCompoundStorage* storage);
// The same for a Word 1 or 2 file's bytes.
std::unique_ptr<intermediate::odf::TextDocumentPackages> ReadBareDocument(std::vector<unsigned char> bytes);

}  // namespace word97_2003
}  // namespace reader
