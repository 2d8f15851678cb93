/*
 * Tests the BIFF record layer in three parts: a record's header and buffer bounds, how
 * IBiffEngine::__Parse routes records between an owning engine and the records it creates, and the
 * BiffReader field reader. Owner acts as the first engine. __Parse hands it each id, and for SST,
 * TXO, OBJ and SHRFMLA it returns a new record, which becomes the engine for the records after it.
 * The ids such a record takes (CONTINUE, STRING, IMDATA) therefore never reach Owner.seen. The
 * error state is a process-wide slot, cleared around each fixture test.
 */
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Common/ExceptionContainer.h"
#include "Reader/Excel/97_2003/BiffRecord.h"
#include "support/BiffBuilder.h"

namespace {

using namespace reader::excel97_2003;
using testsupport::BiffBuilder;
typedef BiffBuilder::Body Body;

// Copies the builder's bytes into a fresh stream whose read position is 0.
std::stringstream streamOf(const BiffBuilder& b) {
    return std::stringstream(std::string(b.bytes().begin(), b.bytes().end()));
}

class BiffRecordTest : public ::testing::Test {
protected:
    // The error lives in common's shared state, so a failure left by one test would show up in the
    // next one's errorPending checks.
    void SetUp() override { common::clearError(); }
    void TearDown() override { common::clearError(); }
};

TEST_F(BiffRecordTest, HeaderSizesAndBufferChecks) {
    BiffBuilder b;
    // The body is 2 + 4 = 6 bytes, so with its 4-byte header the record covers offsets 0 to 9, and
    // the empty 0x000A record starts at 10.
    b.record(0x1234, Body().u16(1).u32(2));
    b.record(0x000A, BiffBuilder::Bytes());
    std::stringstream s = streamOf(b);
    // Constructing the record reads its header, which leaves the stream at offset 4.
    BiffRecord r(s, nullptr);
    EXPECT_EQ(0x1234u, r.GetID());
    EXPECT_EQ(6u, r.GetRecordSize());
    // 4 header bytes plus 6 body bytes give 10, which here is also the offset where the record
    // ends.
    EXPECT_EQ(10u, r.GetSize());
    EXPECT_EQ(4, static_cast<int>(s.tellg()));  // at the first body byte
    // From offset 4, the record's 6 body bytes remain, so 6 fits and 7 does not.
    EXPECT_TRUE(r.IsRequiredBufferAvailable(s, 6));
    EXPECT_FALSE(r.IsRequiredBufferAvailable(s, 7));
    s.seekg(6);
    // At offset 6 the record has 10 - 6 = 4 bytes left, so asking for exactly 4 raises nothing.
    EXPECT_EQ(4u, r.GetAvailableSize(s));
    r.__CheckBufferStatus(s, 4);
    EXPECT_FALSE(common::errorPending());
    // Offset 12 is past this record's end at 10, so nothing is available. A request for 1 byte
    // then raises the reader exception checked below; stdout is captured so its log stays out of
    // the test output.
    s.seekg(12);  // inside the next record
    EXPECT_EQ(0u, r.GetAvailableSize(s));
    ::testing::internal::CaptureStdout();
    r.__CheckBufferStatus(s, 1);
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(eEx_ExcelReaderException, g_my_ex.type());
    EXPECT_STREQ("Buffer not available.", g_my_ex.message());
}

// The first engine of the loop: records the ids it is handed, starts a
// collecting record for the ids the case names and keeps it.
class Owner : public IBiffEngine {
public:
    // Ids in the order __Parse handed them to the owner; ids taken by a collecting record are
    // absent.
    std::vector<unsigned> seen;
    std::vector<std::size_t> stringsWhenSeen;  // strings of the table when each id arrived
    std::vector<std::wstring> formulaTexts;
    // Every record made is kept: the one that hands a record on is still
    // running when its owner makes the next.
    std::vector<std::unique_ptr<BiffRecord>> made;
    // The last record of each kind that was made, so a test can inspect what it gathered once
    // parsing ends. Ownership stays in made.
    BiffSST* sst = nullptr;
    BiffTxo* txo = nullptr;
    BiffObj* obj = nullptr;
    BiffSHFMLA* shared = nullptr;

    // Collects the text that SHRFMLA passes on through IFormulaStringSink into formulaTexts.
    struct Sink : IFormulaStringSink {
        std::vector<std::wstring>* out;
        void takeFormulaString(const std::wstring& text) override { out->push_back(text); }
    } sink;

    // When set, OBJ becomes a Biff7Obj, which takes IMDATA and CONTINUE as well. Otherwise it
    // becomes a BiffObj, which leaves IMDATA to the owner.
    bool older = false;

    Owner() { sink.out = &formulaTexts; }

    // The return value is the engine for the records that follow. For the four collecting ids that
    // is the new record; for any other id it is the owner itself. The table size is stored before
    // the switch, so it shows the table as it was when the id arrived.
    IBiffEngine* __Handle(const BIFFRECORDTYPE& id, std::stringstream& s) override {
        seen.push_back(id);
        stringsWhenSeen.push_back(sst ? sst->size() : 0);
        switch (id) {
            case SST: return keep(sst = new BiffSST(s, this));
            case TXO: return keep(txo = new BiffTxo(s, this));
            case OBJ:
                if (older) return keep(new Biff7Obj(s, this));
                return keep(obj = new BiffObj(s, this));
            case SHRFMLA: return keep(shared = new BiffSHFMLA(s, this, &sink, true));
            // The owner parses nothing else. It reads the header and seeks to the record's end so
            // that __Parse finds the next header at the right offset.
            default: {
                RecordHeader h;
                ReadHeader(s, h);
                s.seekg(h.end());
                return this;
            }
        }
    }
    void __OnStreamEnd(bool) override {}

private:
    // Moves ownership into made and returns the raw pointer, which becomes the next engine.
    BiffRecord* keep(BiffRecord* r) {
        made.emplace_back(r);
        return r;
    }
};

// One routing scenario: the records in stream order, whether OBJ uses the older form, and the ids
// the owner should see.
struct RoutingCase {
    const char* what;
    std::vector<std::pair<unsigned, BiffBuilder::Bytes>> records;
    bool older;
    std::vector<unsigned> ownerSees;
};

class RoutingTest : public BiffRecordTest, public ::testing::WithParamInterface<RoutingCase> {};

BiffBuilder::Bytes bytesOf(const Body& b) { return b.b; }

const BiffBuilder::Bytes kNone;
// A NUMBER body of three u16 fields and a double, 14 bytes in all.
const BiffBuilder::Bytes kNumber = bytesOf(Body().u16(0).u16(0).u16(0).f64(1));
// A TXO announcing 3 characters and 16 bytes of runs, the same fields that announce 6 and 16 in
// the long-text test below.
const BiffBuilder::Bytes kTxo = bytesOf(Body().u16(0).u16(0).u32(0).u16(0).u16(3).u16(16).u32(0));

TEST_P(RoutingTest, OwnerSeesOnlyWhatEndsTheCollection) {
    const RoutingCase& c = GetParam();
    BiffBuilder b;
    for (const auto& r : c.records) b.record(r.first, r.second);
    std::stringstream s = streamOf(b);
    Owner owner;
    owner.older = c.older;
    // Starts the loop with the owner and passes each record to whichever engine the previous call
    // returned.
    IBiffEngine::__Parse(s, &owner);
    EXPECT_FALSE(common::errorPending()) << c.what;
    EXPECT_EQ(c.ownerSees, owner.seen) << c.what;
}

// Each case fixes how many records a collector takes. SST takes every CONTINUE, the empty one
// included. TXO takes one continuation for its 3 characters and one of 16 bytes for its runs, so
// the third CONTINUE goes to the owner. Each OBJ returns to the owner. The older OBJ swallows
// IMDATA and CONTINUE. SHRFMLA keeps only its first STRING.
INSTANTIATE_TEST_SUITE_P(
    Records, RoutingTest,
    ::testing::Values(
        RoutingCase{"SST with two continuations",
                    {{SST, bytesOf(Body().u32(1).u32(1).u16(2).u8(0).u8('a'))}, {CONTINUE, bytesOf(Body().u8(0).u8('b'))},
                     {CONTINUE, kNone}, {NUMBER, kNumber}, {BIFFEOF, kNone}},
                    false,
                    {SST, NUMBER, BIFFEOF}},
        RoutingCase{"TXO takes two continuations, not three",
                    {{TXO, kTxo}, {CONTINUE, bytesOf(Body().u8(0).u8('x').u8('y').u8('z'))},
                     {CONTINUE, bytesOf(Body().u16(0).u16(0).u32(0).u16(3).u16(0).u32(0))}, {CONTINUE, bytesOf(Body().u8(0))},
                     {BIFFEOF, kNone}},
                    false,
                    {TXO, CONTINUE, BIFFEOF}},
        RoutingCase{"OBJ, then another OBJ",
                    {{OBJ, bytesOf(Body().u16(0x15).u16(18).u16(8).u16(1).u16(0).raw(BiffBuilder::Bytes(12, 0)))},
                     {CONTINUE, bytesOf(Body().u16(0).u16(0))}, {OBJ, bytesOf(Body().u16(0).u16(0))}, {BIFFEOF, kNone}},
                    false,
                    {OBJ, OBJ, BIFFEOF}},
        RoutingCase{"older OBJ takes CONTINUE and IMDATA",
                    {{OBJ, bytesOf(Body().u32(0))}, {IMDATA, bytesOf(Body().u32(0))}, {CONTINUE, bytesOf(Body().u32(0))},
                     {NUMBER, kNumber}, {BIFFEOF, kNone}},
                    true,
                    {OBJ, NUMBER, BIFFEOF}},
        RoutingCase{"BIFF8 OBJ leaves IMDATA to its owner",
                    {{OBJ, bytesOf(Body().u32(0))}, {IMDATA, bytesOf(Body().u32(0))}, {BIFFEOF, kNone}},
                    false,
                    {OBJ, IMDATA, BIFFEOF}},
        RoutingCase{"SHRFMLA takes one STRING",
                    {{SHRFMLA, bytesOf(Body().u16(0).u16(3).u8(0).u8(0).u16(0).u16(0))}, {STRING, bytesOf(Body().str16(L"r"))},
                     {STRING, bytesOf(Body().str16(L"s"))}, {BIFFEOF, kNone}},
                    false,
                    {SHRFMLA, STRING, BIFFEOF}}));

TEST_F(BiffRecordTest, CollectedRecordsAreResolvedBeforeTheirOwnerMovesOn) {
    // A string that crosses into the continuation restarts with its own flags
    // byte (UTF-16 there); the table is complete when NUMBER arrives.
    BiffBuilder b;
    // The table announces 2 strings. The first has 4 characters, with flags 0 (8-bit); only 'a'
    // and 'b' fit in this record.
    b.record(SST, Body().u32(2).u32(2).u16(4).u8(0).u8('a').u8('b'));
    // The continuation opens with flags 1, so 0x3B1 and 'd' are read as UTF-16 and finish string
    // 0. str16 then supplies "next" as string 1.
    b.record(CONTINUE, Body().u8(1).u16(0x3B1).u16('d').str16(L"next"));
    b.record(NUMBER, kNumber);
    b.record(SHRFMLA, Body().u16(0).u16(3).u8(0).u8(0).u16(0).u16(0));
    b.record(STRING, Body().str16(L"result"));
    b.record(BIFFEOF, kNone);
    std::stringstream s = streamOf(b);
    Owner owner;
    IBiffEngine::__Parse(s, &owner);
    ASSERT_EQ((std::vector<unsigned>{SST, NUMBER, SHRFMLA, BIFFEOF}), owner.seen);
    // The value is 0 when SST arrives, because no table exists yet. It is already 2 at NUMBER, so
    // the table was resolved before the owner moved on.
    EXPECT_EQ((std::vector<std::size_t>{0, 2, 2, 2}), owner.stringsWhenSeen);
    std::wstring text;
    ASSERT_TRUE(owner.sst->GetString(0, text));
    EXPECT_EQ(std::wstring(L"ab") + wchar_t(0x3B1) + L"d", text);
    ASSERT_TRUE(owner.sst->GetString(1, text));
    EXPECT_EQ(L"next", text);
    EXPECT_FALSE(owner.sst->GetString(2, text));
    // One shot for the SST body and one for its CONTINUE.
    EXPECT_EQ(2u, owner.sst->navigator().shots().size());
    EXPECT_EQ((std::vector<std::wstring>{L"result"}), owner.formulaTexts);
    // The value 3 comes from the second u16 of the SHRFMLA body.
    EXPECT_EQ(3u, owner.shared->lastRow);
}

TEST_F(BiffRecordTest, LongTextObjectTakesAsManyContinuationsAsItsTextAndRuns) {
    // Six characters in two pieces (8-bit, then 16-bit), 16 bytes of runs in two more.
    BiffBuilder b;
    b.record(TXO, Body().u16(0).u16(0).u32(0).u16(0).u16(6).u16(16).u32(0));
    // The first piece has flags 0 and three 8-bit characters.
    b.record(CONTINUE, Body().u8(0).u8('a').u8('b').u8('c'));
    // Flags 1: three UTF-16 characters finish the six.
    b.record(CONTINUE, Body().u8(1).u16('d').u16(0x3A9).u16('f'));
    // Each of these two continuations holds one 8-byte run. The second run starts at character 4
    // with font 2.
    b.record(CONTINUE, Body().u16(0).u16(1).u32(0));
    b.record(CONTINUE, Body().u16(4).u16(2).u32(0));
    b.record(NUMBER, kNumber);
    b.record(BIFFEOF, kNone);
    std::stringstream s = streamOf(b);
    Owner owner;
    IBiffEngine::__Parse(s, &owner);
    ASSERT_TRUE(owner.txo);
    EXPECT_EQ((std::vector<unsigned>{TXO, NUMBER, BIFFEOF}), owner.seen);
    EXPECT_EQ(std::wstring(L"abcd") + wchar_t(0x3A9) + L"f", owner.txo->data().text);
    ASSERT_EQ(2u, owner.txo->data().runs.size());
    EXPECT_EQ(4u, owner.txo->data().runs[1].firstChar);
    EXPECT_EQ(2u, owner.txo->data().runs[1].fontIndex);
}

TEST_F(BiffRecordTest, StreamEndingWhileCollectingKeepsWhatWasGathered) {
    BiffBuilder b;
    // Neither the runs nor a BIFFEOF follow, so the stream ends while TXO is still collecting.
    b.record(TXO, kTxo);
    b.record(CONTINUE, Body().u8(0).u8('x').u8('y').u8('z'));
    std::stringstream s = streamOf(b);
    Owner owner;
    IBiffEngine::__Parse(s, &owner);
    ASSERT_TRUE(owner.txo);
    EXPECT_EQ(L"xyz", owner.txo->data().text);
}

TEST_F(BiffRecordTest, ObjectSubrecordsAcrossContinuation) {
    // The FtCmo starts in the record and ends in its continuation; a check
    // box state above 2 is damage.
    struct Case {
        unsigned checkState;
        bool damaged;
    };
    for (const Case& c : {Case{1, false}, Case{7, true}}) {
        common::clearError();
        BiffBuilder b;
        // The FtCmo header (0x15, length 18) and the object type 11 are in the record. The other
        // 16 bytes of its body follow in the CONTINUE.
        b.record(OBJ, Body().u16(0x15).u16(18).u16(11));
        // Object id 42, flags 0 and 12 zero bytes end the FtCmo. Then comes a 0x12 subrecord of 2
        // bytes holding the check state, followed by a closing u32.
        b.record(CONTINUE, Body().u16(42).u16(0).raw(BiffBuilder::Bytes(12, 0)).u16(0x12).u16(2).u16(c.checkState).u32(0));
        b.record(BIFFEOF, kNone);
        std::stringstream s = streamOf(b);
        Owner owner;
        IBiffEngine::__Parse(s, &owner);
        ASSERT_TRUE(owner.obj);
        EXPECT_TRUE(owner.obj->data().hasCmo);
        EXPECT_EQ(11u, owner.obj->data().objectType);
        EXPECT_EQ(42u, owner.obj->data().objectId);
        EXPECT_EQ(c.damaged, common::errorPending()) << c.checkState;
        if (c.damaged) {
            EXPECT_STREQ("Corrupted file.", g_my_ex.message());
        }
    }
}

}  // namespace

namespace {

// The three ways a stream comes by its bytes in the readers: a string given
// at construction, a buffer lent in place, and bytes written into it.
std::unique_ptr<std::stringstream> streamFilled(int how, std::string& lent) {
    // The explicit length keeps the zero bytes, which a plain C-string constructor would stop at.
    const std::string bytes("\x01\x02\x03\x04\x05\x06\x07\x08\x00\x00\x00\x00\x00\x00\xF8\x3F", 16);
    std::unique_ptr<std::stringstream> s(new std::stringstream);
    if (how == 0) {
        s->str(bytes);
    } else if (how == 1) {
        lent = bytes;
        // What pubsetbuf does on a stringbuf is up to the library. If the buffer was not taken,
        // in_avail differs and str() is used, so every mode still holds the 16 bytes.
        s->rdbuf()->pubsetbuf(&lent[0], static_cast<std::streamsize>(lent.size()));
        if (s->rdbuf()->in_avail() != static_cast<std::streamsize>(lent.size())) s->str(bytes);
    } else {
        // write fills the stream and leaves the read position at 0.
        s->write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    return s;
}

}  // namespace

TEST(BiffReaderTest, FieldsComeFromTheStreamAndItsPositionFollows) {
    for (int how = 0; how < 3; ++how) {
        SCOPED_TRACE(how);
        std::string lent;
        std::unique_ptr<std::stringstream> s = streamFilled(how, lent);
        s->seekg(1);
        // The second argument is the record's end offset, not a length: starting at 1 with an end
        // of 16 leaves 15.
        BiffReader r(*s, 16);
        EXPECT_EQ(1, r.tell());
        EXPECT_EQ(15u, r.left());
        // The fields are read little-endian from the stream itself. After 1 + 1 + 2 + 4 bytes the
        // stream sits at 8, and the double ends it at 16.
        EXPECT_EQ(0x02u, r.u8());
        EXPECT_EQ(0x0403u, r.u16());
        EXPECT_EQ(0x08070605u, r.u32());
        EXPECT_EQ(8, static_cast<int>(s->tellg()));
        EXPECT_EQ(1.5, r.f64());
        EXPECT_EQ(16, static_cast<int>(s->tellg()));
        EXPECT_TRUE(s->good());
        // At offset 16, left() is 0, so any further field throws ShortRead.
        EXPECT_THROW(r.u8(), ShortRead);
        // Others read on from where the reader left the stream.
        s->seekg(4);
        RecordHeader h;
        // ReadHeader reads id and size as two u16 at offsets 4 to 7.
        ASSERT_TRUE(ReadHeader(*s, h));
        EXPECT_EQ(0x0605u, h.id);
        EXPECT_EQ(0x0807u, h.size);
        EXPECT_EQ(8, static_cast<int>(s->tellg()));
        // The reader starts at offset 8 with its end at 16. skip(6) moves to 14, and u8 reads
        // there, leaving the stream at 15.
        BiffReader skipper(*s, 16);
        skipper.skip(6);
        EXPECT_EQ(0xF8u, skipper.u8());
        EXPECT_EQ(15, static_cast<int>(s->tellg()));
    }
}

TEST(BiffReaderTest, ARecordEndsItsReads) {
    std::string lent;
    std::unique_ptr<std::stringstream> s = streamFilled(0, lent);
    // The end offset 3 allows one u16 and then one u8. The later u16 and skip(2) each need 2 bytes
    // and throw.
    BiffReader r(*s, 3);
    EXPECT_EQ(0x0201u, r.u16());
    EXPECT_THROW(r.u16(), ShortRead);
    EXPECT_THROW(r.skip(2), ShortRead);
    // The failed reads moved nothing.
    EXPECT_EQ(2, static_cast<int>(s->tellg()));
    EXPECT_EQ(0x03u, r.u8());
    EXPECT_EQ(0u, r.left());
}

TEST(BiffReaderTest, ARecordLongerThanTheStreamFailsTheStreamAtItsEnd) {
    std::string lent;
    std::unique_ptr<std::stringstream> s = streamFilled(0, lent);
    s->seekg(14);
    // left() counts to the record's end, 100 - 14 = 86, not to the stream's. The u32 finds only 2
    // bytes, throws, and leaves the stream failed at its end, 16.
    BiffReader r(*s, 100);
    EXPECT_EQ(86u, r.left());
    EXPECT_THROW(r.u32(), ShortRead);
    EXPECT_TRUE(s->fail());
    s->clear();
    EXPECT_EQ(16, static_cast<int>(s->tellg()));
    // A stream that is not good has nothing to read.
    s->setstate(std::ios::eofbit);
    BiffReader none(*s, 16);
    EXPECT_EQ(-1, none.tell());
    EXPECT_EQ(0u, none.left());
    EXPECT_THROW(none.u8(), ShortRead);
}

TEST(BiffReaderTest, GatheredShotsAreCopiedAsTheyLie) {
    BiffBuilder b;
    b.record(0x00EC, Body().u16(0x1111).u16(0x2222));
    b.record(0x003C, Body().u16(0x3333));
    std::stringstream s = streamOf(b);
    RecordHeader h;
    ASSERT_TRUE(ReadHeader(s, h));
    // Two shots come back: one for the 0x00EC body and one for the following 0x003C body.
    const std::vector<_SHOT> shots = GatherContinues(h, s, 10);
    ASSERT_EQ(2u, shots.size());
    std::vector<_SHOT> withBad = shots;
    // A shot wholly past the stream adds nothing. One that starts at 12 and runs past the end adds
    // the bytes from 12 to the end. With the first two shots (bytes 4 to 7 and 12 to 13), that
    // gives the expected string.
    withBad.push_back({100, 200});   // past the stream
    withBad.push_back({12, 1000});   // running past it
    const std::string gathered = GatherShots(s, withBad);
    EXPECT_EQ(std::string("\x11\x11\x22\x22\x33\x33", 6) + std::string(s.str().substr(12)), gathered);
}
