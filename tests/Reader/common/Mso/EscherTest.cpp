/*
 * Feeds hand-built Escher record streams through MsoDispatcher and checks the drawing, shape and
 * picture-store objects it builds. Records from support/EscherBuilder writes each record's
 * version, instance, type and length ahead of its body. The helpers below assemble picture-store
 * entries and picture bodies the same way. Every dispatch starts from a cleared global error, so a
 * test that leaves g_my_ex set must clear it again. Most cases feed a wrong length or count and
 * check that reading stops at the enclosing record and that later shapes are still read.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <iterator>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "Common/ExceptionContainer.h"
#include "Reader/common/Mso/Escher.h"
#include "support/EscherBuilder.h"

namespace {

using namespace reader::escher;
using testsupport::Records;
typedef std::vector<unsigned char> Bytes;

// Builds a picture-store entry body: the type byte twice, a 16-byte id of 0xAB and a 16-bit 0xFF.
// Then come the size, the reference count and the delay-stream offset, followed by four zero
// bytes.
Bytes fbse(unsigned winType, std::uint32_t size, std::uint32_t refs, std::uint32_t delay) {
    Records r;
    r.u8(winType).u8(winType);
    r.raw(testsupport::repeat(16, 0xAB));
    r.u16(0xFF).u32(size).u32(refs).u32(delay).u8(0).u8(0).u8(0).u8(0);
    return r.bytes;
}

// A picture body: one or two 16-byte ids, a single 0xFF byte, then the picture itself.
Bytes blipBody(const Bytes& picture, bool twoIds = false) {
    Records r;
    r.raw(testsupport::repeat(twoIds ? 32 : 16, 0x11)).u8(0xFF).raw(picture);
    return r.bytes;
}

// A metafile body: a 16-byte id, then the uncompressed size, faked when claimed is non-zero. Next
// come bounds of 0,0 to 1000,500, an EMU size of zero and the stored size. Last are a compression
// byte (0 for deflated, 0xFE for stored), the filter byte and the data.
Bytes metafileBody(const Bytes& data, bool deflate, unsigned filter, std::uint32_t claimed = 0) {
    Records r;
    r.raw(testsupport::repeat(16, 0x22));
    std::string stored(data.begin(), data.end());
    if (deflate) {
        // compressBound gives enough room. compress sets n to the bytes written, and the output is
        // then cut to that length.
        uLongf n = compressBound(static_cast<uLong>(data.size()));
        std::string out(n, '\0');
        compress(reinterpret_cast<Bytef*>(&out[0]), &n, data.data(), static_cast<uLong>(data.size()));
        out.resize(n);
        stored = out;
    }
    r.u32(claimed != 0 ? claimed : static_cast<std::uint32_t>(data.size()));
    r.u32(0).u32(0).u32(1000).u32(500);  // bounds
    r.u32(0).u32(0);                      // size in EMU
    r.u32(static_cast<std::uint32_t>(stored.size()));
    r.u8(deflate ? 0 : 0xFE).u8(filter);
    r.raw(Bytes(stored.begin(), stored.end()));
    return r.bytes;
}

// Dispatches the whole stream on construction after clearing the global error, so a test reads its
// results straight from d.
struct Dispatched {
    MsoDispatcher d;
    explicit Dispatched(const Records& r) {
        std::stringstream s(r.str());
        common::clearError();
        d.__Dispatch(s);
    }
};

TEST(EscherTest, PropertyTableWithComplexData) {
    Records props;
    props.u16(0x0180).u32(1);            // fill type
    props.u16(0x8000 | 192).u32(12);     // complex: 12 bytes follow the table
    props.u16(0x0181).u32(0x00FF00);     // fill colour
    props.raw({'h', 0, 'e', 0, 'l', 0, 'l', 0, 'o', 0, 0, 0});
    Records r;
    // Containers given a length of 0 are still read as holding the records after them.
    r.container(0xF002, 0);
    r.container(0xF004, 0);
    // The first word of the 0xF00A body becomes shapeId.
    r.record(2, 0, 0xF00A, Records().u32(1025).u32(0xA00).bytes);
    // The instance, 3, is the entry count: three entries of six bytes, then the 12 bytes the
    // complex one claims.
    r.record(3, 3, 0xF00B, props.bytes);
    // 18 bytes: a 16-bit flag, then column, x offset, row and y offset for the top-left and then
    // the bottom-right. Column offsets are 1024ths and row offsets 256ths, so 512 gives 0.5, 128
    // gives 0.5 and 64 gives 0.25.
    r.record(0, 0, 0xF010, Records().u16(2).u16(1).u16(512).u16(3).u16(128).u16(4).u16(0).u16(5).u16(64).bytes);
    Dispatched x(r);
    ASSERT_EQ(1u, x.d.GetCount());
    const MsofbtDgContainer& dg = **x.d.Begin();
    ASSERT_EQ(1u, dg.GetCount());
    const MsofbtSpContainer& sp = **dg.Begin();
    EXPECT_EQ(1025, sp.shapeId);
    _FOPTE p;
    ASSERT_TRUE(sp.GetProperty(192, p));
    EXPECT_TRUE(p.isComplex());
    EXPECT_EQ((Bytes{'h', 0, 'e', 0, 'l', 0, 'l', 0, 'o', 0, 0, 0}), p.extra);
    EXPECT_EQ(L"hello", PropertyText(p));  // up to its NUL
    p.extra.push_back('!');                // an odd byte at the end is no character
    EXPECT_EQ(L"hello", PropertyText(p));
    ASSERT_TRUE(sp.GetProperty(385, p));
    EXPECT_EQ(0x00FF00u, p.value);
    EXPECT_FALSE(sp.GetProperty(999, p));
    // The 18-byte anchor: offsets as fractions of a cell.
    const MsofbtClientAnchor* a = sp.GetClientAnchor();
    ASSERT_NE(nullptr, a);
    EXPECT_EQ(1u, a->left);
    EXPECT_DOUBLE_EQ(0.5, a->dxLeft);
    EXPECT_EQ(3u, a->top);
    EXPECT_DOUBLE_EQ(0.5, a->dyTop);
    EXPECT_EQ(5u, a->bottom);
    EXPECT_DOUBLE_EQ(0.25, a->dyBottom);
}

TEST(EscherTest, ComplexLengthsOverrunningTheRecord) {
    Records props;
    props.u16(0x0181).u32(7);
    props.u16(0x8000 | 192).u32(0x7FFFFFFF);  // claims far more than there is
    Records r;
    r.container(0xF002, 0);
    r.container(0xF004, 0);
    // The complex entry claiming 0x7FFFFFFF bytes is dropped, while the simple entry before it is
    // kept. The next shape container is still read, so the drawing ends up with two shapes.
    r.record(3, 2, 0xF00B, props.bytes);
    r.container(0xF004, 0);  // the next shape is still read
    Dispatched x(r);
    const MsofbtDgContainer& dg = **x.d.Begin();
    ASSERT_EQ(2u, dg.GetCount());
    _FOPTE p;
    EXPECT_TRUE((*dg.Begin())->GetProperty(385, p));
    EXPECT_EQ(7u, p.value);
    EXPECT_FALSE((*dg.Begin())->GetProperty(192, p));
}

// Some writers give an array property's length without its 6-byte array
// header: the complex data is longer than the lengths say, and its tail is
// no entry of the table (read as one, it would be a rotation of 8 degrees).
TEST(EscherTest, PropertyTableHoldsTheEntriesItCounts) {
    Records props;
    props.u16(0x0181).u32(7);
    props.u16(0x8000 | 325).u32(6);     // vertices: 6 bytes, says the table
    props.raw({4, 0, 0, 0, 8, 0});      // the array header...
    props.raw({1, 0, 2, 0, 3, 0});      // ...and the points it does not count
    Records r;
    r.container(0xF002, 0);
    r.container(0xF004, 0);
    // Two entries are counted, so reading stops after them. The 6 bytes of data go to property
    // 325, and the 6 after them are not parsed as a third entry, which is why property 4 is
    // absent.
    r.record(3, 2, 0xF00B, props.bytes);
    Dispatched x(r);
    const MsofbtSpContainer& sp = **(*x.d.Begin())->Begin();
    _FOPTE p;
    ASSERT_TRUE(sp.GetProperty(385, p));
    EXPECT_EQ(7u, p.value);
    ASSERT_TRUE(sp.GetProperty(325, p));
    EXPECT_EQ((Bytes{4, 0, 0, 0, 8, 0}), p.extra);
    EXPECT_FALSE(sp.GetProperty(4, p));
}

// A record a shape does not know whose length runs past the shape: the
// shape ends where its container says, and the shapes after it are read.
TEST(EscherTest, RecordsRunningPastTheirShapeStopAtItsEnd) {
    Records shape1, shape2;
    shape1.record(2, 1, 0xF00A, Records().u32(1025).u32(0xA00).bytes);
    // A raw record header of version/instance 0, type 0x0002 and length 2048, followed by only
    // four bytes.
    shape1.u16(0).u16(0x0002).u32(2048).u32(0);  // claims 2048 bytes, holds 4
    shape2.record(2, 1, 0xF00A, Records().u32(1026).u32(0xA00).bytes);
    shape2.record(3, 1, 0xF00B, Records().u16(0x0181).u32(9).bytes);
    Records r;
    r.container(0xF002, 0);
    // These containers carry their real lengths, which bound each shape.
    r.container(0xF004, static_cast<std::uint32_t>(shape1.bytes.size())).raw(shape1.bytes);
    r.container(0xF004, static_cast<std::uint32_t>(shape2.bytes.size())).raw(shape2.bytes);
    // Padding, so that following the bad length would not just run into the end of the stream. The
    // second shape's id and property show that reading resumed at the container's end.
    r.raw(testsupport::repeat(2048, 0));
    Dispatched x(r);
    const MsofbtDgContainer& dg = **x.d.Begin();
    ASSERT_EQ(2u, dg.GetCount());
    const MsofbtSpContainer& second = **std::next(dg.Begin());
    EXPECT_EQ(1026, second.shapeId);
    _FOPTE p;
    ASSERT_TRUE(second.GetProperty(385, p));
    EXPECT_EQ(9u, p.value);
}

TEST(EscherTest, AnchorForms) {
    struct Case {
        unsigned type;
        Bytes body;
        unsigned left, top, right, bottom;
    };
    const Case cases[] = {
        {0xF010, Records().u16(1).u16(2).u16(3).u16(4).bytes, 2, 1, 3, 4},       // client: top first
        {0xF00F, Records().u16(1).u16(2).u16(3).u16(4).bytes, 1, 2, 3, 4},       // child: left first
        {0xF010, Records().u32(10).u32(20).u32(30).u32(40).bytes, 20, 10, 30, 40},
        {0xF010, Records().u32(9).bytes, 9, 0, 0, 0},
    };
    // The client anchor's 8-byte form reads top first and the child anchor's reads left first. A
    // 16-byte body is read as 32-bit fields, and a 4-byte body fills only left. groupChild is set
    // only by the child anchor.
    for (const Case& c : cases) {
        Records r;
        r.container(0xF002, 0).container(0xF004, 0).record(0, 0, c.type, c.body);
        Dispatched x(r);
        const MsofbtSpContainer& sp = **(*x.d.Begin())->Begin();
        const MsofbtClientAnchor* a = c.type == 0xF010 ? sp.GetClientAnchor() : sp.GetChildAnchor();
        ASSERT_NE(nullptr, a);
        EXPECT_EQ(c.left, a->left);
        EXPECT_EQ(c.top, a->top);
        EXPECT_EQ(c.right, a->right);
        EXPECT_EQ(c.bottom, a->bottom);
        EXPECT_EQ(c.type == 0xF00F, sp.groupChild);
    }
}

TEST(EscherTest, PictureStoreEmbeddedAndDelayed) {
    const Bytes png = {0x89, 'P', 'N', 'G', 1, 2, 3, 4};
    Records store;
    // 1: an embedded PNG; 2: a PNG in the delay stream; 3: a WMF in the
    // delay stream; 4: unused (no references); 5: size 0.
    Records embedded;
    // 25 = the 16-byte id + one byte + the 8 PNG bytes. The picture record sits inside the entry,
    // after the entry's fields.
    embedded.raw(fbse(6, 25, 1, 0)).record(0, 0x6E0, 0xF01E, blipBody(png));
    store.record(2, 6, 0xF007, embedded.bytes);
    store.record(2, 6, 0xF007, fbse(6, 1000, 1, 0));
    store.record(2, 3, 0xF007, fbse(3, 1000, 2, 100));
    store.record(2, 3, 0xF007, fbse(3, 1000, 0, 100));
    store.record(2, 3, 0xF007, fbse(3, 0, 1, 100));
    Records r;
    r.container(0xF000, 0).container(0xF001, 0).raw(store.bytes);
    // The drawing group's properties go to the most recent picture.
    r.record(3, 1, 0xF00B, Records().u16(256).u32(0x8000).bytes);
    Dispatched x(r);
    const MsofbtDggContainer* g = x.d.getDrawingGroup();
    ASSERT_NE(nullptr, g);
    // Five entries give three pictures. The one with no references counts in skippedUnused, and
    // the one of size 0 is dropped as well.
    ASSERT_EQ(3u, g->GetCount());
    EXPECT_EQ(1u, g->skippedUnused());
    const BlipImage* first = g->GetByStoreIndex(1);
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(png, first->bytes);
    EXPECT_EQ(L"png", first->GetImageType());
    EXPECT_EQ(992u, g->GetByStoreIndex(2)->sourceSize);   // PNG: size - 8
    EXPECT_EQ(1000u, g->GetByStoreIndex(3)->sourceSize);  // WMF: the size itself
    EXPECT_EQ(100, g->GetByStoreIndex(3)->delayOffset);
    // Property 256 from the drawing group lands on store index 3, the last picture kept.
    EXPECT_EQ(0x8000u, g->GetByStoreIndex(3)->cropTop);
    // Store indexes count every entry, kept or not, so the unreferenced fourth gives null while
    // the third still resolves.
    EXPECT_EQ(nullptr, g->GetByStoreIndex(4));
}

TEST(EscherTest, DelayStreamBodies) {
    Records store;
    // 29 = an 8-byte record header + the 16-byte id + one byte + 4 picture bytes, which is the
    // record the delay stream holds at offset 0.
    store.record(2, 6, 0xF007, fbse(6, 8 + 17 + 4, 1, 0));
    Records r;
    r.container(0xF000, 0).container(0xF001, 0).raw(store.bytes);
    Dispatched x(r);
    Records delay;
    delay.record(0, 0x6E0, 0xF01E, blipBody({9, 8, 7, 6}));
    std::stringstream ds(delay.str());
    // getDrawingGroup hands out a const pointer, hence the cast. LoadDelayedBodies reads the
    // bodies of entries that live in the given stream.
    const_cast<MsofbtDggContainer*>(x.d.getDrawingGroup())->LoadDelayedBodies(ds);
    EXPECT_EQ((Bytes{9, 8, 7, 6}), x.d.getDrawingGroup()->GetByStoreIndex(1)->bytes);
}

TEST(EscherTest, MetafileBodies) {
    const Bytes wmf = testsupport::tinyWmf();
    const Bytes deflated = metafileBody(wmf, true, 0xFE);
    struct Case {
        const char* what;
        Bytes body;
        bool hasBytes;
    };
    const Case cases[] = {
        {"deflated", metafileBody(wmf, true, 0xFE), true},
        {"stored", metafileBody(wmf, false, 0xFE), true},
        {"filter not 0xFE", metafileBody(wmf, false, 0x00), false},
        {"lying inflated size", metafileBody(wmf, true, 0xFE, 0x7FFFFFFF), false},
        {"truncated", Bytes(deflated.begin(), deflated.begin() + 40), false},
    };
    // The failing cases are a filter byte other than 0xFE, an uncompressed size claimed far beyond
    // the data, and a body cut to 40 bytes, shorter than its fixed fields plus data.
    for (const Case& c : cases) {
        Records rec;
        rec.record(0, 0x216, 0xF01B, c.body);
        std::stringstream s(rec.str());
        MSOFBH h;
        // Reads the 8-byte header by hand, so __LoadImageBody starts at the body.
        s.read(reinterpret_cast<char*>(&h.verInstance), 2);
        s.read(reinterpret_cast<char*>(&h.type), 2);
        s.read(reinterpret_cast<char*>(&h.length), 4);
        BlipImage b;
        ::testing::internal::CaptureStdout();
        b.__LoadImageBody(s, h);
        // Save is tried only on bodies that failed to load, and must refuse. Output is captured to
        // keep the run quiet.
        const bool saved = c.hasBytes ? false : b.Save(L"/tmp/never.png");
        ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(c.hasBytes, b.hasBytes()) << c.what;
        if (c.hasBytes) {
            EXPECT_EQ(wmf, b.bytes) << c.what;
            EXPECT_EQ(1000, b.boundsRight);
        }
        EXPECT_FALSE(saved) << c.what;
    }
}

TEST(EscherTest, PlaceableHeader) {
    // Bounds of 1000 by 500 are checked with no EMU size and with 50 by 50. Empty bounds fall back
    // to 1440.
    EXPECT_EQ(713u, BlipImage::UnitsPerInch(0, 0, 1000, 500, 0, 0));
    EXPECT_EQ(1425u, BlipImage::UnitsPerInch(0, 0, 1000, 500, 50, 50));
    EXPECT_EQ(1440u, BlipImage::UnitsPerInch(0, 0, 0, 0, 0, 0));
    // Bounds as far apart as the fields allow, or inverted as far.
    const std::int32_t lo = std::numeric_limits<std::int32_t>::min(), hi = std::numeric_limits<std::int32_t>::max();
    // The widest bounds stop at 65535, the top of a 16-bit field, and inverted ones fall back to
    // 1440.
    EXPECT_EQ(65535u, BlipImage::UnitsPerInch(lo, lo, hi, hi, 0, 0));
    EXPECT_EQ(1440u, BlipImage::UnitsPerInch(hi, hi, lo, lo, 0, 0));
    BlipImage b;
    b.recordType = 0xF01B;
    b.boundsRight = 1000;
    b.boundsBottom = 500;
    b.bytes = testsupport::tinyWmf();
    // The header is 22 bytes, placed ahead of the picture.
    const Bytes placeable = b.PlaceableWmf(0, 0);
    ASSERT_EQ(22u + b.bytes.size(), placeable.size());
    EXPECT_EQ((Bytes{0xD7, 0xCD, 0xC6, 0x9A}), Bytes(placeable.begin(), placeable.begin() + 4));
    // Bytes 14 and 15 hold the units per inch: 713, as computed above for these bounds.
    EXPECT_EQ(713, placeable[14] | (placeable[15] << 8));
    unsigned sum = 0;
    // The last 16-bit word is the XOR of the ten words before it.
    for (int i = 0; i < 10; ++i) sum ^= placeable[2 * i] | (placeable[2 * i + 1] << 8);
    EXPECT_EQ(sum, static_cast<unsigned>(placeable[20] | (placeable[21] << 8)));
    // A picture that already has the header is not given a second one.
    b.bytes = placeable;
    EXPECT_EQ(placeable, b.PlaceableWmf(0, 0));
}

TEST(EscherTest, SchemeColours) {
    Records props;
    props.u16(385).u32(0x08000002).u16(448).u32(0x00123456).u16(513).u32(0x08000009);
    Records r;
    r.container(0xF002, 0).container(0xF004, 0).record(3, 3, 0xF00B, props.bytes);
    Dispatched x(r);
    MsofbtSpContainer& sp = const_cast<MsofbtSpContainer&>(**(*x.d.Begin())->Begin());
    const std::uint32_t scheme[8] = {10, 11, 12, 13, 14, 15, 16, 17};
    // A value with the 0x08000000 bit whose low index is below 8 is replaced by that scheme entry,
    // so 0x08000002 becomes scheme[2] = 12. A plain colour, or an index of 9, is left as it is.
    sp.CorrectColors(scheme);
    _FOPTE p;
    sp.GetProperty(385, p);
    EXPECT_EQ(12u, p.value);
    sp.GetProperty(448, p);
    EXPECT_EQ(0x00123456u, p.value);
    sp.GetProperty(513, p);
    EXPECT_EQ(0x08000009u, p.value);  // index beyond the scheme: unchanged
}

TEST(EscherTest, SecondDrawingGroupIsAnError) {
    Records r;
    r.container(0xF000, 0).container(0xF000, 0).container(0xF002, 0);
    ::testing::internal::CaptureStdout();
    Dispatched x(r);
    ::testing::internal::GetCapturedStdout();
    // The second 0xF000 container sets the global error and ends dispatch, so the 0xF002 drawing
    // is never read. clearError afterwards keeps the error out of later tests.
    EXPECT_EQ(eEx_BadException, g_my_ex.type());
    EXPECT_EQ(0u, x.d.GetCount());  // dispatching stopped
    common::clearError();
}

TEST(EscherTest, GroupsAndClientData) {
    Records r;
    r.container(0xF002, 0);
    r.container(0xF003, 0);
    // The first shape's 0xF009 record gives the group rectangle 0,0 to 100,200.
    r.container(0xF004, 0).record(1, 0, 0xF009, Records().u32(0).u32(0).u32(100).u32(200).bytes);
    r.record(2, 0, 0xF00A, Records().u32(1).u32(0x5).bytes);
    r.container(0xF004, 0).record(0, 0, 0xF00F, Records().u32(1).u32(2).u32(3).u32(4).bytes);
    r.record(2, 75, 0xF00A, Records().u32(2).u32(0).bytes);
    Records client;
    client.u16(0).u16(3009).u32(4).u32(77);
    r.record(0xF, 0, 0xF011, client.bytes);
    r.record(0, 0, 0xF00D, Records().u32(0).bytes);
    // In the second shape the child anchor sets groupChild and the 0xF00D record sets hasText. The
    // 0xF011 body, a sub-record of type 3009 holding 77, gives externalObjectId. pictureFrame is
    // expected for this shape, whose 0xF00A record has instance 75.
    Dispatched x(r);
    const MsofbtDgContainer& dg = **x.d.Begin();
    ASSERT_EQ(2u, dg.GetCount());
    const MsofbtSpContainer& child = **(dg.Begin() + 1);
    EXPECT_TRUE(child.pictureFrame);
    EXPECT_TRUE(child.groupChild);
    EXPECT_TRUE(child.hasText);
    EXPECT_EQ(77, child.externalObjectId);
    GroupRect rect;
    // getEscherCoord gives the rectangle of the group the shape is in.
    ASSERT_TRUE(child.getEscherCoord(rect));
    EXPECT_EQ(200, rect.bottom);
}

// Groups nest by their containers' lengths: a shape after an inner group
// belongs to the outer group again.
TEST(EscherTest, NestedGroupsEndWithTheirContainers) {
    // A shape container holding a 0xF009 rectangle and a shape record flagged 0x1. Its id becomes
    // the groupShape of the shapes after it.
    auto groupShape = [](std::uint32_t id, std::uint32_t right) {
        Records g;
        g.record(1, 0, 0xF009, Records().u32(0).u32(0).u32(right).u32(right).bytes);
        g.record(2, 0, 0xF00A, Records().u32(id).u32(0x1).bytes);
        return Records().record(0xF, 0, 0xF004, g.bytes).bytes;
    };
    auto shape = [](std::uint32_t id) {
        Records s;
        s.record(2, 1, 0xF00A, Records().u32(id).u32(0x2).bytes);
        return Records().record(0xF, 0, 0xF004, s.bytes).bytes;
    };
    Records inner;
    inner.raw(groupShape(2, 50)).raw(shape(3));
    Records outer;
    // The drawing holds group 1 and shape 4, then an inner group 2 with shape 3, then shape 5.
    // Shapes therefore come as 1, 4, 2, 3, 5, with groups none, 1, 1, 2 and 1. Once the inner
    // container ends, shape 5 is back in group 1.
    outer.raw(groupShape(1, 100)).raw(shape(4)).record(0xF, 0, 0xF003, inner.bytes).raw(shape(5));
    Records r;
    r.record(0xF, 0, 0xF002, Records().record(0xF, 0, 0xF003, outer.bytes).bytes);
    Dispatched x(r);
    const MsofbtDgContainer& dg = **x.d.Begin();
    ASSERT_EQ(5u, dg.GetCount());
    std::vector<long> groupOf;
    for (auto it = dg.Begin(); it != dg.End(); ++it)
        groupOf.push_back((*it)->groupShape ? (*it)->groupShape->shapeId : 0);
    EXPECT_EQ((std::vector<long>{0, 1, 1, 2, 1}), groupOf);
}

TEST(EscherTest, FileTypes) {
    EXPECT_EQ(L"emf", BlipImage::GetImgFileByType(0xF01A));
    EXPECT_EQ(L"wmf", BlipImage::GetImgFileByType(0xF01B));
    EXPECT_EQ(L"jpeg", BlipImage::GetImgFileByType(0xF02A));
    // An unknown record type gives an empty name.
    EXPECT_EQ(L"", BlipImage::GetImgFileByType(0xF020));
    BlipImage b;
    b.recordType = 0xF01A;
    EXPECT_EQ(L"png", b.GetImageType());  // metafiles are saved as PNG
}

}  // namespace
