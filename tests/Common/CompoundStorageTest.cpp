/*
 * Tests CCompoundStorage and its streams on compound files built by CfbBuilder, which are either
 * saved to a temporary directory or handed over as bytes. A storage is opened, entries are looked
 * up by name or by index, and streams are read in pieces of cycling sizes, so reads cross
 * mini-sector and sector borders. Other cases damage headers, FAT links, directory fields or sizes
 * after building, cut files short or make chains loop. They require a refused open, a logged
 * error, or reads that stay within bounds. A stream's position is kept in its directory entry, so
 * each entry is read only once per opened storage.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "Common/CompoundStorage.h"
#include "support/CfbBuilder.h"
#include "support/TempDir.h"

namespace {

using testsupport::CfbBuilder;
typedef std::vector<unsigned char> Bytes;

class CompoundStorageTest : public ::testing::Test {
protected:
    testsupport::TempDir dir;

    // Writes the bytes under the temporary directory and returns the path that OpenStorage is
    // given.
    std::string save(const Bytes& bytes, const std::string& name = "f.cfb") {
        return dir.write(name, bytes);
    }

    // Reads a whole stream in pieces of the given sizes, cycling through them.
    static Bytes readAll(CCompoundStream& s, const std::vector<unsigned long>& pieces) {
        Bytes out;
        for (std::size_t i = 0;; ++i) {
            const unsigned long want = pieces[i % pieces.size()];
            Bytes buffer(want);
            unsigned long got = 0;
            // A nonzero return ends the stream, and the bytes delivered by that call are appended
            // first; the cap of 100000 calls stops a stream that never reports its end.
            const long rc = s.Read(buffer.data(), want, &got);
            out.insert(out.end(), buffer.begin(), buffer.begin() + got);
            if (rc != 0) break;
            if (i > 100000) break;
        }
        return out;
    }
};

TEST_F(CompoundStorageTest, ReadsStreamsOfEverySize) {
    CfbBuilder b;
    // The sizes straddle the 64-byte mini sector and the 4096-byte mini-stream cutoff, and one
    // stream spans many sectors.
    const std::vector<std::size_t> sizes = {0, 1, 63, 64, 65, 4095, 4096, 4097, 70000};
    std::vector<Bytes> data;
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        data.push_back(CfbBuilder::pattern(sizes[i], static_cast<unsigned>(i)));
        b.addStream(L"s" + std::to_wstring(sizes[i]), data.back());
    }
    CCompoundStorage storage;
    ASSERT_TRUE(storage.OpenStorage(save(b.build()).c_str()));
    // Unused directory slots count as entries too: four per sector.
    ASSERT_EQ((sizes.size() + 1 + 3) / 4 * 4, storage.entryCount());
    EXPECT_EQ(L"Root Entry", storage.entry(0)->name);
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        SCOPED_TRACE(sizes[i]);
        std::unique_ptr<CCompoundStream> s(storage.OpenStream((L"s" + std::to_wstring(sizes[i])).c_str()));
        ASSERT_TRUE(s);
        // 4095 bytes live in the mini stream, 4096 in big blocks.
        EXPECT_EQ(sizes[i] >= 4096, storage.entry(s->index())->bigBlock);
        CS_STATSTG st;
        // Stat returns 0 on success and puts the stream length in cbSize; only the low 32 bits are
        // compared.
        EXPECT_EQ(0, s->Stat(&st, 0));
        EXPECT_EQ(sizes[i], st.cbSize.LowPart);
        EXPECT_EQ(data[i], readAll(*s, {7, 333, 1, 5000}));
    }
}

TEST_F(CompoundStorageTest, ReadBoundaries) {
    CfbBuilder b;
    const Bytes big = CfbBuilder::pattern(70000, 3);
    const Bytes small = CfbBuilder::pattern(300, 4);
    b.addStream(L"big", big);
    b.addStream(L"small", small);
    b.addStream(L"empty", {});
    CCompoundStorage storage;
    ASSERT_TRUE(storage.OpenStorage(save(b.build()).c_str()));

    // 70000 bytes in requests of 65536: 65536, then 4464, then end.
    std::unique_ptr<CCompoundStream> s(storage.OpenStream(L"big"));
    Bytes buffer(65536);
    unsigned long got = 0;
    // Read returns 0 while it delivers bytes; the call after the last byte returns 1 with got set
    // to 0.
    EXPECT_EQ(0, s->Read(buffer.data(), 65536, &got));
    EXPECT_EQ(65536u, got);
    EXPECT_TRUE(std::equal(buffer.begin(), buffer.end(), big.begin()));
    EXPECT_EQ(0, s->Read(buffer.data(), 65536, &got));
    EXPECT_EQ(4464u, got);
    EXPECT_TRUE(std::equal(buffer.begin(), buffer.begin() + 4464, big.begin() + 65536));
    EXPECT_EQ(1, s->Read(buffer.data(), 65536, &got));
    EXPECT_EQ(0u, got);

    // A read that starts mid-block and asks for more delivers exactly the rest.
    std::unique_ptr<CCompoundStream> m(storage.OpenStream(L"small"));
    EXPECT_EQ(0, m->Read(buffer.data(), 10, &got));
    EXPECT_EQ(0, m->Read(buffer.data(), 1000, &got));
    // 300 bytes less the 10 already read leaves 290, even though 1000 were asked for.
    EXPECT_EQ(290u, got);
    EXPECT_TRUE(std::equal(buffer.begin(), buffer.begin() + 290, small.begin() + 10));

    // Two stream objects on one entry share its position.
    std::unique_ptr<CCompoundStream> again(storage.OpenStream(L"small"));
    // The first object has already consumed all 300 bytes of the shared entry, so this one starts
    // at the end.
    EXPECT_EQ(1, again->Read(buffer.data(), 1, &got));

    // A zero-size stream has a one-block chain and every read ends.
    std::unique_ptr<CCompoundStream> e(storage.OpenStream(L"empty"));
    EXPECT_EQ(1u, storage.entry(e->index())->chain.size());
    EXPECT_EQ(1, e->Read(buffer.data(), 1, &got));
    EXPECT_EQ(0u, got);
}

TEST_F(CompoundStorageTest, LookupsByName) {
    CfbBuilder b;
    // Entries follow the order of addition after the root: 1 is the storage, 2 the nested
    // Workbook, 3 the top-level Workbook, and 4 dir.
    const int storageIndex = b.addStorage(L"_VBA_PROJECT_CUR");
    b.addStream(L"Workbook", CfbBuilder::pattern(10, 1), storageIndex);  // nested, first
    b.addStream(L"Workbook", CfbBuilder::pattern(20, 2));
    b.addStream(L"dir", CfbBuilder::pattern(5, 3), storageIndex);
    CCompoundStorage storage;
    ASSERT_TRUE(storage.OpenStorage(save(b.build()).c_str()));

    std::unique_ptr<CCompoundStream> w(storage.OpenStream(L"Workbook"));
    ASSERT_TRUE(w);
    EXPECT_EQ(10u, w->size());  // the first in directory order, at any depth
    EXPECT_EQ(2, storage.GetIndexByName(L"Workbook"));
    EXPECT_EQ(-1, storage.GetIndexByName(L"workbook"));  // exact, case-sensitive
    EXPECT_EQ(nullptr, storage.OpenStream(L"Missing"));
    EXPECT_EQ(nullptr, storage.OpenStreamByIndex(99));
    // GetChildIndex searches only the named storage's children and gives -1 when either name is
    // missing.
    EXPECT_EQ(4, storage.GetChildIndex(L"_VBA_PROJECT_CUR", L"dir"));
    EXPECT_EQ(2, storage.GetChildIndex(L"_VBA_PROJECT_CUR", L"Workbook"));
    EXPECT_EQ(-1, storage.GetChildIndex(L"_VBA_PROJECT_CUR", L"nothing"));
    EXPECT_EQ(-1, storage.GetChildIndex(L"nothing", L"dir"));
    // Files from the builder report version 3.
    EXPECT_EQ(3, storage.mCheckVersion());

    CS_STATSTG st;
    std::unique_ptr<CCompoundStream> root(storage.OpenStreamByIndex(0));
    EXPECT_EQ(1, root->Stat(&st, 0));  // the root has no stat
    // A null output pointer also makes Stat return 1.
    EXPECT_EQ(1, w->Stat(nullptr, 0));
}

TEST_F(CompoundStorageTest, ReadIndexToFile) {
    CfbBuilder b;
    const Bytes big = CfbBuilder::pattern(5000, 9);
    const Bytes small = CfbBuilder::pattern(100, 8);
    b.addStream(L"big", big);
    b.addStream(L"small", small);
    CCompoundStorage storage;
    ASSERT_TRUE(storage.OpenStorage(save(b.build()).c_str()));
    const std::string out = dir.file("copy.bin");
    // Index 1 is big, whose 5000 bytes lie in 512-byte sectors, so the file gets 10 × 512 = 5120
    // bytes: the stream followed by the padding of its last sector.
    ASSERT_EQ(0, storage.ReadIndexToFile(out.c_str(), 1));
    FILE* f = std::fopen(out.c_str(), "rb");
    ASSERT_NE(nullptr, f);
    Bytes copy(20000);
    copy.resize(std::fread(copy.data(), 1, copy.size(), f));
    std::fclose(f);
    EXPECT_EQ(5120u, copy.size());  // whole sectors
    EXPECT_TRUE(std::equal(big.begin(), big.end(), copy.begin()));

    ASSERT_EQ(0, storage.ReadIndexToFile(out.c_str(), 2));  // a mini stream: its own bytes
    f = std::fopen(out.c_str(), "rb");
    copy.resize(20000);
    copy.resize(std::fread(copy.data(), 1, copy.size(), f));
    std::fclose(f);
    EXPECT_EQ(small, copy);

    ::testing::internal::CaptureStdout();
    // There are only four entries (root, big, small and one unused slot), so index 7 is out of
    // range. Index -1 and a path that cannot be opened also give -1, and both messages must appear
    // in the log.
    EXPECT_EQ(-1, storage.ReadIndexToFile(out.c_str(), 7));
    EXPECT_EQ(-1, storage.ReadIndexToFile(out.c_str(), -1));
    EXPECT_EQ(-1, storage.ReadIndexToFile("/no/such/dir/x", 1));
    const std::string log = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos, log.find("ReadIndexToFile: Wrong array index"));
    EXPECT_NE(std::string::npos, log.find("ReadIndexToFile: Can't open file:"));
}

// Headers the reader must accept or refuse.
struct HeaderCase {
    const char* what;
    std::size_t offset;
    Bytes bytes;
    bool opens;
};

// Brings in the fixture for save(), so each header case runs once from disk and once from memory.
class HeaderTest : public CompoundStorageTest, public ::testing::WithParamInterface<HeaderCase> {};

TEST_P(HeaderTest, AcceptsOrRefuses) {
    const HeaderCase& c = GetParam();
    CfbBuilder b;
    b.addStream(L"Workbook", CfbBuilder::pattern(200, 1));
    Bytes file = b.build();
    std::copy(c.bytes.begin(), c.bytes.end(), file.begin() + static_cast<long>(c.offset));
    CCompoundStorage storage;
    ::testing::internal::CaptureStdout();
    const bool opened = storage.OpenStorage(save(file).c_str());
    ::testing::internal::GetCapturedStdout();
    // An open alone is not enough; the Workbook entry must also resolve to an index above 0.
    EXPECT_EQ(c.opens, opened && storage.GetIndexByName(L"Workbook") > 0) << c.what;
}

TEST_P(HeaderTest, AcceptsOrRefusesInMemory) {
    const HeaderCase& c = GetParam();
    CfbBuilder b;
    b.addStream(L"Workbook", CfbBuilder::pattern(200, 1));
    Bytes file = b.build();
    std::copy(c.bytes.begin(), c.bytes.end(), file.begin() + static_cast<long>(c.offset));
    CCompoundStorage storage;
    ::testing::internal::CaptureStdout();
    const bool opened = storage.OpenStorage(file.data(), file.size());
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(c.opens, opened && storage.GetIndexByName(L"Workbook") > 0) << c.what;
}

// Offsets follow the compound-file header: 28 is the byte order, 30 and 32 the sector and
// mini-sector shifts, 44 the FAT sector count, 72 the count of extra MSAT sectors, and 76 the
// first MSAT entry. A nonzero extra-MSAT count with no such sector still opens.
INSTANTIATE_TEST_SUITE_P(
    Variants, HeaderTest,
    ::testing::Values(
        HeaderCase{"beta signature", 0, {0x0E, 0x11, 0xFC, 0x0D, 0xD0, 0xCF, 0x11, 0xE0}, true},
        HeaderCase{"other byte order", 28, {0xFF, 0xFE}, false},
        HeaderCase{"not a compound file", 0, {'P', 'K', 3, 4}, false},
        HeaderCase{"MSAT entry beyond the file", 76, {0x00, 0x10, 0x00, 0x00}, false},
        HeaderCase{"negative MSAT entry", 76, {0xFE, 0xFF, 0xFF, 0xFF}, false},
        HeaderCase{"FAT count larger than the file", 44, {0xFF, 0xFF, 0xFF, 0x7F}, false},
        HeaderCase{"sector shift 255", 30, {0xFF}, false},
        HeaderCase{"sector shift 0", 30, {0x00}, false},
        HeaderCase{"mini shift above sector shift", 32, {12}, false},
        HeaderCase{"MSAT sector count with no MSAT sector", 72, {0x05, 0, 0, 0}, true}));

TEST_F(CompoundStorageTest, BadFatEntryIsLogged) {
    CfbBuilder b;
    b.addStream(L"S", CfbBuilder::pattern(10, 1));
    Bytes file = b.build();
    // The first MSAT entry now names sector 0x00100000, far beyond the file, so the open fails,
    // ReadFat logs the error, and the storage has no entries.
    CfbBuilder::put32(file, 76, 0x00100000);
    CCompoundStorage storage;
    ::testing::internal::CaptureStdout();
    EXPECT_FALSE(storage.OpenStorage(save(file).c_str()));
    EXPECT_NE(std::string::npos, ::testing::internal::GetCapturedStdout().find("[error] (CCompoundStorage::ReadFat) Bad FAT entry"));
    EXPECT_EQ(0u, storage.entryCount());
}

TEST_F(CompoundStorageTest, TruncatedFiles) {
    CfbBuilder b;
    b.addStream(L"big", CfbBuilder::pattern(9000, 1));
    b.addStream(L"small", CfbBuilder::pattern(900, 2));
    const Bytes full = b.build();
    // Every cut must give a failed open or failed reads, never a crash.
    for (std::size_t cut = 0; cut < full.size(); cut += 97) {
        Bytes file(full.begin(), full.begin() + static_cast<long>(cut));
        CCompoundStorage storage;
        ::testing::internal::CaptureStdout();
        if (storage.OpenStorage(save(file).c_str())) {
            for (unsigned i = 0; i < storage.entryCount(); ++i) {
                std::unique_ptr<CCompoundStream> s(storage.OpenStreamByIndex(i));
                Bytes data = readAll(*s, {4096});
                EXPECT_LE(data.size(), s->size());
            }
        }
        ::testing::internal::GetCapturedStdout();
    }
}

// The same file opened from disk, from borrowed bytes and from owned bytes
// gives the same entries and the same stream bytes.
TEST_F(CompoundStorageTest, OpensFromMemoryAsFromAFile) {
    CfbBuilder b;
    const std::vector<std::size_t> sizes = {0, 1, 64, 4095, 4096, 70000};
    for (std::size_t i = 0; i < sizes.size(); ++i)
        b.addStream(L"s" + std::to_wstring(sizes[i]), CfbBuilder::pattern(sizes[i], static_cast<unsigned>(i)));
    const int folder = b.addStorage(L"Folder");
    b.addStream(L"inner", CfbBuilder::pattern(300, 9), folder);
    const Bytes file = b.build();

    CCompoundStorage fromFile, borrowed, owned;
    ASSERT_TRUE(fromFile.OpenStorage(save(file).c_str()));
    ASSERT_TRUE(borrowed.OpenStorage(file.data(), file.size()));
    {
        Bytes copy = file;  // gone once the storage has it
        ASSERT_TRUE(owned.OpenStorage(std::move(copy)));
    }
    // A stream is read once: its entry keeps the position.
    std::vector<Bytes> fileStreams;
    for (unsigned i = 0; i < fromFile.entryCount(); ++i) {
        std::unique_ptr<CCompoundStream> a(fromFile.OpenStreamByIndex(i));
        fileStreams.push_back(readAll(*a, {4096}));
    }
    // Both in-memory storages must match the disk one entry by entry, in names, sector chains and
    // bytes. CloseFile then clears isOpen and empties the entries.
    for (CCompoundStorage* memory : {&borrowed, &owned}) {
        EXPECT_TRUE(memory->isOpen());
        EXPECT_EQ(fromFile.mCheckVersion(), memory->mCheckVersion());
        ASSERT_EQ(fromFile.entryCount(), memory->entryCount());
        EXPECT_EQ(fromFile.GetChildIndex(L"Folder", L"inner"), memory->GetChildIndex(L"Folder", L"inner"));
        for (unsigned i = 0; i < fromFile.entryCount(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(fromFile.entry(i)->name, memory->entry(i)->name);
            EXPECT_EQ(fromFile.entry(i)->chain, memory->entry(i)->chain);
            std::unique_ptr<CCompoundStream> m(memory->OpenStreamByIndex(i));
            EXPECT_EQ(fileStreams[i], readAll(*m, {7, 333, 1, 5000}));
        }
        // Copying a stream out works the same from memory.
        const int index = memory->GetIndexByName(L"s70000");
        const std::string path = dir.path() + "/copy.bin";
        ASSERT_EQ(0, memory->ReadIndexToFile(path.c_str(), index));
        memory->CloseFile();
        EXPECT_FALSE(memory->isOpen());
        EXPECT_EQ(0u, memory->entryCount());
    }
}

TEST_F(CompoundStorageTest, MemoryThatIsNoCompoundFileIsRefused) {
    CfbBuilder b;
    b.addStream(L"S", CfbBuilder::pattern(10, 1));
    const Bytes file = b.build();
    CCompoundStorage storage;
    ::testing::internal::CaptureStdout();
    // A null pointer, a zero length, an empty vector, 100 bytes (less than the 512-byte header)
    // and another format's signature are all refused, and the storage is then left closed.
    EXPECT_FALSE(storage.OpenStorage(nullptr, 512));
    EXPECT_FALSE(storage.OpenStorage(file.data(), 0));
    EXPECT_FALSE(storage.OpenStorage(Bytes()));
    EXPECT_FALSE(storage.OpenStorage(file.data(), 100));  // no whole header
    const Bytes zip = {'P', 'K', 3, 4, 0, 0, 0, 0};
    EXPECT_FALSE(storage.OpenStorage(zip.data(), zip.size()));
    ::testing::internal::GetCapturedStdout();
    EXPECT_FALSE(storage.isOpen());
    EXPECT_EQ(nullptr, storage.OpenStream(L"S"));
}

// Bytes cut anywhere are never read beyond their end (the sanitizer build
// watches the reads).
TEST_F(CompoundStorageTest, TruncatedMemory) {
    CfbBuilder b;
    b.addStream(L"big", CfbBuilder::pattern(9000, 1));
    b.addStream(L"small", CfbBuilder::pattern(900, 2));
    const Bytes full = b.build();
    // Cuts start at 1 because a zero length is refused in its own test.
    for (std::size_t cut = 1; cut < full.size(); cut += 97) {
        // An exact-size heap block, so that a read past it is caught.
        std::unique_ptr<unsigned char[]> bytes(new unsigned char[cut]);
        std::copy(full.begin(), full.begin() + static_cast<long>(cut), bytes.get());
        CCompoundStorage storage;
        ::testing::internal::CaptureStdout();
        if (storage.OpenStorage(bytes.get(), cut)) {
            for (unsigned i = 0; i < storage.entryCount(); ++i) {
                std::unique_ptr<CCompoundStream> s(storage.OpenStreamByIndex(i));
                const Bytes data = readAll(*s, {4096});
                EXPECT_LE(data.size(), s->size());
                // What is delivered is the stream's own beginning.
                const std::wstring& name = storage.entry(i)->name;
                // Only the two streams with known contents are compared: whatever is delivered
                // must equal the start of their pattern.
                if (name != L"big" && name != L"small") continue;
                const Bytes expected = name == L"big" ? CfbBuilder::pattern(9000, 1) : CfbBuilder::pattern(900, 2);
                EXPECT_TRUE(std::equal(data.begin(), data.end(), expected.begin())) << cut;
            }
        }
        ::testing::internal::GetCapturedStdout();
    }
}

TEST_F(CompoundStorageTest, LoopingChainsEnd) {
    CfbBuilder b;
    const Bytes big = CfbBuilder::pattern(6000, 1);
    b.addStream(L"big", big);
    b.addStream(L"small", CfbBuilder::pattern(500, 2));
    Bytes file = b.build();
    // The directory chain and the big stream's chain point back at themselves;
    // the SBD loops too.
    CfbBuilder::put32(file, b.fatEntryOffset(b.dirStart), b.dirStart);
    // The fourth sector of big (start + 3) now links back to its start, so after 4 × 512 = 2048
    // bytes the chain repeats; the 6000-byte size still ends the read.
    CfbBuilder::put32(file, b.fatEntryOffset(b.streamStart[0] + 3), b.streamStart[0]);
    CfbBuilder::put32(file, b.fatEntryOffset(b.sbdStart), b.sbdStart);
    CCompoundStorage storage;
    ::testing::internal::CaptureStdout();
    ASSERT_TRUE(storage.OpenStorage(save(file).c_str()));
    const std::string log = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos, log.find("Directory chain loops"));
    std::unique_ptr<CCompoundStream> s(storage.OpenStream(L"big"));
    ASSERT_TRUE(s);
    const Bytes data = readAll(*s, {1000});
    // The stream's chain is cut by its size; what is read comes from its own chain.
    EXPECT_EQ(6000u, data.size());
    EXPECT_TRUE(std::equal(big.begin(), big.begin() + 2048, data.begin()));
    EXPECT_TRUE(std::equal(big.begin(), big.begin() + 2048, data.begin() + 2048));
}

TEST_F(CompoundStorageTest, MiniStreamOutsideRootFails) {
    CfbBuilder b;
    b.addStream(L"a", CfbBuilder::pattern(64, 1));
    b.addStream(L"b", CfbBuilder::pattern(64, 2));
    Bytes file = b.build();
    // The root's stream now holds only the first mini sector.
    CfbBuilder::put32(file, b.entryOffset(0) + 120, 64);
    CCompoundStorage storage;
    ASSERT_TRUE(storage.OpenStorage(save(file).c_str()));
    std::unique_ptr<CCompoundStream> a(storage.OpenStream(L"a"));
    std::unique_ptr<CCompoundStream> c(storage.OpenStream(L"b"));
    unsigned char buffer[64];
    unsigned long got = 0;
    // a lies in the first 64 bytes and reads in full; b lies beyond the root's new size of 64, so
    // its first read ends with nothing.
    EXPECT_EQ(0, a->Read(buffer, 64, &got));
    EXPECT_EQ(1, c->Read(buffer, 64, &got));
    EXPECT_EQ(0u, got);
}

TEST_F(CompoundStorageTest, LyingNameLengthAndCyclicSiblings) {
    CfbBuilder b;
    const int st = b.addStorage(L"Parent");
    b.addStream(L"x", CfbBuilder::pattern(10, 1), st);
    b.addStream(L"y", CfbBuilder::pattern(10, 2), st);
    Bytes file = b.build();
    // The name length, 64 bytes into x's entry, becomes 0xFFFF, far more than the name field
    // holds, yet the name must still read as x.
    CfbBuilder::put16(file, b.entryOffset(2) + 64, 0xFFFF);
    // y's right sibling points back at x: a cycle.
    CfbBuilder::put32(file, b.entryOffset(3) + 72, 2);
    CCompoundStorage storage;
    ASSERT_TRUE(storage.OpenStorage(save(file).c_str()));
    EXPECT_EQ(L"x", storage.entry(2)->name);
    // With the cycle in place, the search must still end, giving -1 for a missing name and 3 for
    // y.
    EXPECT_EQ(-1, storage.GetChildIndex(L"Parent", L"z"));
    EXPECT_EQ(3, storage.GetChildIndex(L"Parent", L"y"));
}

// A failed open, a null path and repeated CloseFile calls on a storage that never opened must all
// be tolerated and leave it with no entries.
TEST_F(CompoundStorageTest, ClosedStorage) {
    CCompoundStorage storage;
    EXPECT_FALSE(storage.isOpen());
    EXPECT_FALSE(storage.OpenStorage("/no/such/file"));
    EXPECT_FALSE(storage.OpenStorage(nullptr));
    EXPECT_EQ(nullptr, storage.OpenStream(L"Workbook"));
    storage.CloseFile();
    storage.CloseFile();
    EXPECT_EQ(0u, storage.entryCount());
}

TEST_F(CompoundStorageTest, OpenStreamIgnoresCaseButPrefersExactSpelling) {
    CfbBuilder b;
    b.addStream(L"WORKBOOK", CfbBuilder::pattern(10, 1));
    b.addStream(L"book", CfbBuilder::pattern(20, 2));
    b.addStream(L"Book", CfbBuilder::pattern(30, 3));
    b.addStream(L"\u00e9t\u00e9", CfbBuilder::pattern(40, 4));
    CCompoundStorage storage;
    ASSERT_TRUE(storage.OpenStorage(save(b.build()).c_str()));
    struct Case {
        const wchar_t* name;
        unsigned long size;  // 0: not found
    } const cases[] = {
        {L"Workbook", 10}, {L"workbook", 10}, {L"Book", 30}, {L"book", 20}, {L"BOOK", 20},
        {L"\u00c9T\u00c9", 40}, {L"Workbook2", 0}, {L"Workboo", 0},
    };
    for (const Case& c : cases) {
        std::unique_ptr<CCompoundStream> s(storage.OpenStream(c.name));
        if (c.size == 0) {
            EXPECT_EQ(nullptr, s.get());
            continue;
        }
        ASSERT_TRUE(s);
        EXPECT_EQ(c.size, s->size());
    }
}

}  // namespace
