#pragma once

// A PowerPoint 97-2003 presentation read into memory: the current user, the
// edit chain and persist directory, the document's lists, the masters and
// the slides with their drawings. ReadPresentation builds the presentation
// model from it.

#include <cstdint>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Common/DocumentProperties.h"
#include "Intermediate/src/presentation/PresentationModel.h"
#include "Reader/PowerPoint/97_2003/Records.h"

class CCompoundStorage;

namespace reader {
namespace escher {
class BlipImage;
class MsoDispatcher;
class MsofbtSpContainer;
}  // namespace escher

namespace PowerPoint {

enum TextType { kTitle = 0, kBody = 1, kNotes = 2, kOther = 4, kCenterBody = 5, kCenterTitle = 6, kHalfBody = 7, kQuarterBody = 8 };

// An interactive action on text or on a whole shape.
struct TextLink {
    std::uint32_t hyperlinkId = 0;
    unsigned action = 0;  // 4: hyperlink
    std::uint32_t begin = 0, end = 0;
    bool ranged = false;
};

// The text of a shape or of the outline.
struct ShapeText {
    int textType = -1;
    std::wstring text;
    bool hasStyle = false;
    StyleTextProp style;
    std::vector<TextLink> links;
    std::vector<TextField> fields;
    TextRuler ruler;  // the shape's own margins and indents
};

// One shape of a drawing, in drawing order.
struct Shape {
    const escher::MsofbtSpContainer* sp = nullptr;
    int zOrder = 0;
    intermediate::common::PPRect rect;
    bool hasText = false;
    int outlineRef = -1;
    ShapeText text;
    int placeholder = -1;  // the placeholder's type, -1 for other shapes
    std::vector<TextPFException9> numbering;
    TextLink link;  // on the whole shape
    const escher::BlipImage* picture = nullptr;
    bool isGroup = false;  // a group that is not a table: geometry only
    bool isTable = false;
    // The table (group) shape this shape is a cell or border of.
    const escher::MsofbtSpContainer* table = nullptr;
};

// What the footers of slides show.
struct HeadersFooters {
    enum Flags { HasDate = 0x1, HasTodayDate = 0x2, HasUserDate = 0x4, HasSlideNumber = 0x8, HasFooter = 0x20 };
    bool present = false;
    std::uint16_t flags = 0;
    unsigned dateFormat = 0;  // index of the date-time formats
    std::wstring userDate, footer;
};
HeadersFooters ReadHeadersFooters(common::ByteReader body);

// A slide, a main master or a title master.
struct SlideRecord {
    SlideRecord();
    ~SlideRecord();
    std::uint32_t persistId = 0;
    std::uint32_t slideId = 0;
    std::uint16_t recordType = 0;  // RT_Slide or RT_MainMaster
    std::uint32_t masterId = 0;
    std::uint32_t notesId = 0;     // slides: the notes page's id in the notes list, 0 none
    std::uint16_t flags = 0;       // 1 shows the master's shapes, 2 follows its colours
    bool hasScheme = false;
    int scheme[8] = {0xFFFFFF, 0, 0x808080, 0, 0xFFFFFF, 0, 0, 0};
    std::map<unsigned, TextMasterStyle> styles;  // masters: by text type
    std::map<unsigned, std::vector<TextPFException9>> numbering;  // masters: by text type
    std::vector<ShapeText> outline;              // the slide list's text
    std::vector<unsigned char> drawingBytes;
    std::unique_ptr<escher::MsoDispatcher> drawing;
    std::vector<Shape> shapes;
    long long backgroundFill = -1;  // the background shape's fill colour as stored
    const escher::BlipImage* backgroundPicture = nullptr;
    const escher::MsofbtSpContainer* backgroundShape = nullptr;  // owned by drawing
    HeadersFooters footers;         // the slide's own, when it has them
    std::vector<std::wstring> notes;  // slides: the speaker's notes, a string a paragraph
};

// The speaker's notes on a notes page read as a slide: the text of its
// notes body, a string a paragraph, line breaks as '\n'.
std::vector<std::wstring> NotesParagraphs(const SlideRecord& notesPage);

struct Hyperlink {
    std::wstring friendlyName, target, location;
};

struct OleObject {
    std::uint32_t subType = 0;
    std::uint32_t persistId = 0;
};

class PowerPointReader {
public:
    explicit PowerPointReader(CCompoundStorage* storage);
    // A picture of the drawing group's store (1-based), or null.
    const escher::BlipImage* picture(std::uint32_t storeIndex) const;
    ~PowerPointReader();
    PowerPointReader(const PowerPointReader&) = delete;
    PowerPointReader& operator=(const PowerPointReader&) = delete;

    // Readers over parts of a document stream held in memory (tests).
    PowerPointReader(std::vector<unsigned char> currentUser, std::vector<unsigned char> document,
                     std::vector<unsigned char> pictures);

    bool encrypted() const { return m_encrypted; }
    const std::vector<std::unique_ptr<SlideRecord>>& slides() const { return m_slides; }
    // A master by its slide id, or null.
    const SlideRecord* master(std::uint32_t slideId) const;
    // The main master a slide's text styles come from (through a title master).
    const SlideRecord* mainMasterOf(const SlideRecord& slide) const;
    const std::vector<std::wstring>& fonts() const { return m_fonts; }
    const std::map<unsigned, TextMasterStyle>& defaultStyles() const { return m_defaultStyles; }
    const std::map<unsigned, std::vector<TextPFException9>>& defaultNumbering() const { return m_defaultNumbering; }
    const Hyperlink* hyperlink(std::uint32_t id) const;
    const OleObject* oleObject(std::uint32_t id) const;
    // The stored bytes of an embedded object, inflated; empty when unreadable.
    std::vector<unsigned char> oleObjectBytes(const OleObject& object) const;
    std::int32_t slideWidth() const { return m_slideWidth; }
    std::int32_t slideHeight() const { return m_slideHeight; }
    const std::wstring& userName() const { return m_userName; }
    const std::vector<std::wstring>& warnings() const { return m_warnings; }
    const HeadersFooters& slideFooters() const { return m_slideFooters; }
    ::common::DocumentProperties properties;

private:
    enum class CurrentUser { Valid, Encrypted, Older, Damaged };
    void read();
    CurrentUser readCurrentUser();
    bool recoverLastEdit();
    void readEditChain();
    void readPersistDirectory(std::uint32_t offset);
    bool recordAt(std::uint32_t persistId, RecordHeader& header, common::ByteReader& body, bool* truncated = nullptr) const;
    void readDocument(common::ByteReader body);
    void readEnvironment(common::ByteReader body);
    void readExObjList(common::ByteReader body);
    void readSlideList(common::ByteReader body, unsigned instance);
    void readSlide(SlideRecord& slide, common::ByteReader body);
    void readDrawing(SlideRecord& slide, common::ByteReader body);
    void readClientText(Shape& shape, const SlideRecord& slide);
    void readClientData(Shape& shape, const SlideRecord& slide);
    void placeShapes(SlideRecord& slide);
    void readNotes();
    void warn(const std::wstring& message);

    std::vector<unsigned char> m_currentUser, m_document, m_pictures;
    bool m_encrypted = false;
    std::uint32_t m_currentEdit = 0;
    std::wstring m_userName;
    std::uint32_t m_docPersistId = 0;
    std::map<std::uint32_t, std::uint32_t> m_persist;  // persist id -> stream offset
    std::int32_t m_slideWidth = 0, m_slideHeight = 0;
    std::vector<std::wstring> m_fonts;
    std::map<unsigned, TextMasterStyle> m_defaultStyles;
    std::map<unsigned, std::vector<TextPFException9>> m_defaultNumbering;
    std::map<std::uint32_t, Hyperlink> m_hyperlinks;
    HeadersFooters m_slideFooters;
    std::map<std::uint32_t, OleObject> m_oleObjects;
    struct ListEntry {
        std::uint32_t persistId = 0, slideId = 0;
        std::vector<ShapeText> outline;
    };
    std::vector<ListEntry> m_slideList, m_masterList, m_notesList;
    std::unique_ptr<escher::MsoDispatcher> m_drawingGroup;
    std::vector<std::unique_ptr<SlideRecord>> m_slides;
    std::vector<std::unique_ptr<SlideRecord>> m_masters;
    std::vector<std::wstring> m_warnings;
};

// Reads the presentation into the model. Null with the conversion's error
// raised when it cannot be read: encrypted (eEx_ReaderEncrypted), not a
// presentation, or without a slide.
std::unique_ptr<intermediate::presentation::PresentationPackages> ReadPresentation(CCompoundStorage& storage);
// The model of a reader already built (tests, fuzzing).
// Date fields that update themselves show the date of now.
std::unique_ptr<intermediate::presentation::PresentationPackages> BuildPresentation(const PowerPointReader& reader);
std::unique_ptr<intermediate::presentation::PresentationPackages> BuildPresentation(const PowerPointReader& reader,
                                                                                     std::time_t now);

}  // namespace PowerPoint
}  // namespace reader
