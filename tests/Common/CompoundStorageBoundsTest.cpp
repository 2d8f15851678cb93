/*
 * Checks that a compound-file stream whose directory entry declares far more than its sectors hold
 * is sized, read and paid for by its sectors alone. claimingFile builds a small two-substream
 * workbook, pads it to whole sectors, stores it as the Workbook stream, and then overwrites the
 * entry's declared size. The parameterized test compares the stream's size and read length with
 * the padded length. It then loads a workbook from a freshly opened storage and bounds the peak
 * allocation.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Common/CompoundStorage.h"
#include "Common/ExceptionContainer.h"
#include "Reader/Excel/97_2003/Workbook.h"
#include "support/AllocationCounter.h"
#include "support/BiffBuilder.h"
#include "support/CfbBuilder.h"

namespace {

using testsupport::BiffBuilder;
using testsupport::CfbBuilder;
typedef BiffBuilder::Body Body;

// A workbook stream of a few sectors whose directory entry claims far more.
std::vector<unsigned char> claimingFile(std::uint32_t declared, std::size_t* held) {
    BiffBuilder b;
    b.bof(0x0005);
    for (int i = 0; i < 5; ++i)
        b.record(0x0031, Body().u16(200).u16(0).u16(8).u16(400).u16(0).u8(0).u8(0).u8(0).u8(0).str8(L"Arial"));
    for (int i = 0; i < 16; ++i)
        b.record(0x00E0, Body().u16(0).u16(0).u16(0).u8(0x20).u8(0).u8(0).u8(0).u16(0).u16(0).u32(0).u16(0x20C0));
    // Skips the 4-byte record header to the first field, the sheet's stream offset, which is
    // patched once the globals end so that it points at the sheet's BOF.
    const std::size_t at = b.size() + 4;
    b.record(0x0085, Body().u32(0).u8(0).u8(0).str8(L"Sheet1"));
    b.eof();
    b.patch32(at, static_cast<std::uint32_t>(b.size()));
    b.bof(0x0010);
    for (unsigned r = 0; r < 300; ++r) b.record(0x0204, Body().u16(r).u16(0).u16(0).str16(L"row text"));
    b.eof();
    CfbBuilder cfb;
    std::vector<unsigned char> stream = b.bytes();
    // Rounded up to whole 512-byte sectors; for example, 5000 bytes become 5120. held gets this
    // padded length, which the stream is expected to report.
    stream.resize((stream.size() + 511) / 512 * 512, 0);
    *held = stream.size();
    const int index = cfb.addStream(L"Workbook", stream);
    std::vector<unsigned char> file = cfb.build();
    // Directory entries are 128 bytes each, and the stream size lies 120 bytes in, so this is the
    // position of the Workbook entry's declared size.
    const std::size_t size = CfbBuilder::sectorOffset(cfb.dirStart) + 128 * static_cast<std::size_t>(index) + 120;
    // A declared size of 0 stands for the exact case, in which the padded length is written back
    // unchanged.
    if (declared == 0) declared = static_cast<std::uint32_t>(stream.size());
    // The declared size is stored little-endian.
    for (int i = 0; i < 4; ++i) file[size + i] = static_cast<unsigned char>(declared >> (8 * i));
    return file;
}

struct Claim {
    const char* label;
    std::uint32_t declared;
};

class DeclaredStreamSize : public ::testing::TestWithParam<Claim> {};

// The stream reports, reads and costs what its sectors hold, never what
// its entry declares.
TEST_P(DeclaredStreamSize, OnlyWhatTheSectorsHold) {
    std::size_t held = 0;
    const std::vector<unsigned char> file = claimingFile(GetParam().declared, &held);
    CCompoundStorage storage;
    ASSERT_TRUE(storage.OpenStorage(file.data(), file.size()));
    std::unique_ptr<CCompoundStream> stream(storage.OpenStream(L"Workbook"));
    ASSERT_TRUE(stream);
    EXPECT_EQ(held, stream->size());
    // The buffer asks for 4096 bytes more than the sectors have, yet got must equal held, even
    // when 4 GiB is declared.
    std::vector<unsigned char> buffer(held + 4096);
    unsigned long got = 0;
    stream->Read(buffer.data(), static_cast<unsigned long>(buffer.size()), &got);
    EXPECT_EQ(held, got);

    // A stream read once stays at its end: the workbook opens the file anew.
    CCompoundStorage fresh;
    ASSERT_TRUE(fresh.OpenStorage(file.data(), file.size()));
    // The shared error state is cleared before and after the workbook so that an error from one
    // parameter cannot carry into the next.
    common::clearError();
    testsupport::PeakScope peak;
    {
        std::unique_ptr<reader::excel97_2003::Workbook> book(new reader::excel97_2003::Workbook(&fresh));
        EXPECT_TRUE(book->IsValid());
        ASSERT_EQ(1u, book->sheets().size());
    }
    // The stream, its sheet and their model: a few hundred kilobytes.
    EXPECT_LT(peak.bytes(), 1u << 20);
    common::clearError();
}

// Each label becomes the parameter's name, giving test names such as
// Claims/DeclaredStreamSize.OnlyWhatTheSectorsHold/TwoGiB.
INSTANTIATE_TEST_SUITE_P(Claims, DeclaredStreamSize,
                         ::testing::Values(Claim{"exact", 0}, Claim{"TwoGiB", 0x80000000u}, Claim{"FourGiB", 0xFFFFFFFFu}),
                         [](const ::testing::TestParamInfo<Claim>& info) { return std::string(info.param.label); });

}  // namespace
