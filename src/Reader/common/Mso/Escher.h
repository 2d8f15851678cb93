#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace reader {
namespace escher {

// Record header: version in the low 4 bits, instance in the high 12.
struct MSOFBH {
    std::uint16_t verInstance = 0;
    std::uint16_t type = 0;
    std::uint32_t length = 0;
    unsigned version() const { return verInstance & 0xF; }
    unsigned instance() const { return verInstance >> 4; }
    bool isContainer() const { return version() == 0xF; }
};

// One shape property; complex ones carry their extra bytes.
struct _FOPTE {
    std::uint16_t id = 0;
    std::uint32_t value = 0;
    std::vector<unsigned char> extra;
    unsigned number() const { return id & 0x3FFF; }
    bool isBlipId() const { return (id & 0x4000) != 0; }
    bool isComplex() const { return (id & 0x8000) != 0; }
};

typedef std::map<unsigned, _FOPTE> PropertyMap;

// Reads the property table of a record body, of count entries (the
// record's instance); false when it is malformed.
bool ReadPropertyTable(std::stringstream& s, std::uint32_t length, unsigned count, PropertyMap& properties);
// A complex property's UTF-16 text, up to its first NUL.
std::wstring PropertyText(const _FOPTE& property);

class IMsoObject {
public:
    explicit IMsoObject(IMsoObject* parent) : m_parent(parent) {}
    virtual ~IMsoObject() {}
    virtual bool is_that_type(const char* type) const = 0;
    // Consumes one record and answers the object that handles the next one.
    virtual IMsoObject* __Handle(const MSOFBH& header, std::stringstream& s) = 0;
    IMsoObject* GetParent() const { return m_parent; }

protected:
    IMsoObject* m_parent;
};

class MsofbtClientAnchor {
public:
    // Reads the anchor body; the child form orders the four edges differently.
    void Parse(std::stringstream& s, std::uint32_t length, bool child);

    std::uint32_t flag = 0;
    std::uint32_t left = 0, top = 0, right = 0, bottom = 0;
    double dxLeft = 0, dyTop = 0, dxRight = 0, dyBottom = 0;  // fractions of a cell
};

struct GroupRect {
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;
};

// One picture of the store, with its bytes once loaded.
class BlipImage {
public:
    BlipImage();

    // Reads a picture record's body (its header already read) at s.
    bool __LoadImageBody(std::stringstream& s, const MSOFBH& header);
    bool Save(const std::wstring& path, unsigned x = 0, unsigned y = 0) const;
    bool SaveToStream(void*) const { return true; }
    std::wstring GetImageType() const;
    static std::wstring GetImgFileByType(int recordType);
    bool isWMF() const { return recordType == 0xF01B; }
    bool isEMF() const { return recordType == 0xF01A; }
    bool isMetafile() const { return isWMF() || isEMF(); }
    void setOption(const _FOPTE& property);
    bool hasBytes() const { return !bytes.empty(); }

    // The placeable header a bare WMF needs before libwmf can play it.
    std::vector<unsigned char> PlaceableWmf(unsigned x, unsigned y) const;
    static unsigned UnitsPerInch(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom,
                                 unsigned x, unsigned y);

    unsigned char winType = 0, macType = 0;
    unsigned char uid[16] = {};
    std::uint32_t refCount = 0;
    MSOFBH header;
    int recordType = 0;
    unsigned storeIndex = 0;
    long long delayOffset = -1;
    std::uint32_t sourceSize = 0;
    std::vector<unsigned char> bytes;
    std::int32_t boundsLeft = 0, boundsTop = 0, boundsRight = 0, boundsBottom = 0;
    std::uint32_t cropTop = 0, cropBottom = 0, cropLeft = 0, cropRight = 0;
};

class MsofbtDgContainer;

class MsofbtSpContainer : public IMsoObject {
public:
    MsofbtSpContainer(IMsoObject* parent);
    ~MsofbtSpContainer() override;
    bool is_that_type(const char* type) const override;
    IMsoObject* __Handle(const MSOFBH& header, std::stringstream& s) override;

    bool GetProperty(unsigned number, _FOPTE& out) const;
    const PropertyMap& properties() const { return m_properties; }
    const MsofbtClientAnchor* GetClientAnchor() const { return m_clientAnchor.get(); }
    const MsofbtClientAnchor* GetChildAnchor() const { return m_childAnchor.get(); }
    // The group rectangle of this shape or of the nearest ancestor with one.
    bool getEscherCoord(GroupRect& rect) const;
    // Scheme-indexed colours become the scheme's colours.
    void CorrectColors(const std::uint32_t scheme[8]);
    std::unique_ptr<GroupRect> MakeFSPGRCopy() const;

    bool hasText = false, hostControl = false, pictureFrame = false, groupChild = false;
    long shapeId = -1;
    unsigned shapeType = 0;
    std::uint32_t shapeFlags = 0;
    long long textPosition = -1;
    std::uint32_t textLength = 0;
    long externalObjectId = -1;
    std::vector<unsigned char> progTags;
    // Where the client data's body lies in the drawing's stream, for the
    // format that owns it (presentations keep placeholders and links there).
    long long clientDataPosition = -1;
    std::uint32_t clientDataLength = 0;
    // Where the shape's container ends in the drawing's stream (-1: unknown).
    long long containerEnd = -1;
    std::unique_ptr<BlipImage> picture;
    // The group shape that holds this shape, when there is one.
    MsofbtSpContainer* groupShape = nullptr;
    bool isGroup() const { return m_groupRect != nullptr; }

private:
    PropertyMap m_properties;
    std::unique_ptr<MsofbtClientAnchor> m_clientAnchor;
    std::unique_ptr<MsofbtClientAnchor> m_childAnchor;
    std::unique_ptr<GroupRect> m_groupRect;
};

class MsofbtDgContainer : public IMsoObject {
public:
    typedef std::vector<std::unique_ptr<MsofbtSpContainer>>::const_iterator Iterator;

    explicit MsofbtDgContainer(IMsoObject* parent) : IMsoObject(parent) {}
    bool is_that_type(const char* type) const override;
    IMsoObject* __Handle(const MSOFBH& header, std::stringstream& s) override;

    Iterator Begin() const { return m_shapes.begin(); }
    Iterator End() const { return m_shapes.end(); }
    unsigned GetCount() const { return static_cast<unsigned>(m_shapes.size()); }
    MsofbtSpContainer* AddShape(IMsoObject* parent);

private:
    std::vector<std::unique_ptr<MsofbtSpContainer>> m_shapes;  // file order, groups flattened
    MsofbtSpContainer* m_lastGroup = nullptr;
    // The group containers open at the current record: where each ends
    // (-1 when its length says nothing) and its group shape, once read.
    struct OpenGroup {
        long long end;
        MsofbtSpContainer* shape;
    };
    std::vector<OpenGroup> m_open;
};

class MsofbtDggContainer : public IMsoObject {
public:
    typedef std::vector<std::unique_ptr<BlipImage>>::const_iterator Iterator;

    explicit MsofbtDggContainer(IMsoObject* parent) : IMsoObject(parent) {}
    bool is_that_type(const char* type) const override;
    IMsoObject* __Handle(const MSOFBH& header, std::stringstream& s) override;

    Iterator Begin() const { return m_pictures.begin(); }
    Iterator End() const { return m_pictures.end(); }
    unsigned GetCount() const { return static_cast<unsigned>(m_pictures.size()); }
    // The picture of a 1-based store entry number, or null.
    BlipImage* GetByStoreIndex(unsigned index) const;
    unsigned skippedUnused() const { return m_skipped; }
    // Reads the bodies of pictures that live in a delay stream.
    void LoadDelayedBodies(std::stringstream& delay);

    static std::unique_ptr<BlipImage> ReadStoreEntry(const MSOFBH& header, std::stringstream& s, unsigned counter,
                                                     bool& dropped);

private:
    std::vector<std::unique_ptr<BlipImage>> m_pictures;
    unsigned m_counter = 0;
    unsigned m_skipped = 0;
    unsigned char m_classId[16] = {};
};

// The entry: reads a stream of drawing records into the object tree.
class MsoDispatcher : public IMsoObject {
public:
    typedef std::vector<std::unique_ptr<MsofbtDgContainer>>::const_iterator Iterator;

    MsoDispatcher() : IMsoObject(nullptr) {}
    bool is_that_type(const char* type) const override;
    IMsoObject* __Handle(const MSOFBH& header, std::stringstream& s) override;

    void __Dispatch(std::stringstream& s);
    unsigned GetCount() const { return static_cast<unsigned>(m_drawings.size()); }
    Iterator Begin() const { return m_drawings.begin(); }
    Iterator End() const { return m_drawings.end(); }
    MsofbtDggContainer* getDrawingGroup() const { return m_group.get(); }
    MsofbtSpContainer* getShape() const { return m_shape.get(); }

private:
    std::unique_ptr<MsofbtDggContainer> m_group;
    std::vector<std::unique_ptr<MsofbtDgContainer>> m_drawings;
    std::unique_ptr<MsofbtSpContainer> m_shape;
};

// Bytes left in s from its read position; 0 when the stream has failed.
std::uint64_t Remaining(std::stringstream& s);
// Skips n bytes, clamped to what is left.
void Skip(std::stringstream& s, std::uint64_t n);

}  // namespace escher
}  // namespace reader
