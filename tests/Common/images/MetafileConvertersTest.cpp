/*
 * Tests the metafile converters: WMF drawn to PNG through the Escher blip Save path and straight
 * from memory, the box-fitting arithmetic, the plausibility checks that screen WMF and EMF bytes,
 * and the EMF helper program that serves picture after picture and is replaced when it dies. Each
 * drawing call sits between CaptureStdout and GetCapturedStdout, so converter logging is kept out
 * of the test output and can be attached to a failure; those two calls must pair up and must not
 * nest. Pictures go into a TempDir and are judged by reading back the PNG's size and colour count.
 * The last two tests check that only the PNG is left in the output folder, and that a
 * ConversionContext's helper-time budget is shared by nested parts and renewed for each
 * conversion.
 */
#include <gd.h>
#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Common/ConversionContext.h"
#include "Common/images/MetafileConverters.h"
#include "Reader/common/Mso/Escher.h"
#include "support/EscherBuilder.h"
#include "support/Png.h"
#include "support/TempDir.h"

namespace {

typedef std::vector<unsigned char> Bytes;

using testsupport::Picture;
// Reads a written PNG back as width, height and a count of colours; every rendering check goes
// through this.
Picture inspect(const std::string& path) { return testsupport::inspectPng(path); }

TEST(WmfConverterTest, RendersKeepingTheAspectRatio) {
    testsupport::TempDir dir;
    reader::escher::BlipImage b;
    b.recordType = 0xF01B;
    // Bounds of 1000 x 500 match the drawing asked of tinyWmf, so the picture is twice as wide as
    // high.
    b.boundsRight = 1000;
    b.boundsBottom = 500;
    b.bytes = testsupport::tinyWmf(1000, 500);
    const std::string out = dir.file("p.png");
    ::testing::internal::CaptureStdout();
    // Save takes a wide path; the temp path is widened byte by byte, which only holds for ASCII
    // characters.
    const bool saved = b.Save(std::wstring(out.begin(), out.end()));
    const std::string log = ::testing::internal::GetCapturedStdout();
    ASSERT_TRUE(saved) << log;
    const Picture p = inspect(out);
    // 1000 x 500 fits the 768 x 512 box by width: the scale 768/1000 gives 768 x 384, and 384
    // stays under 512.
    EXPECT_EQ(768, p.width);
    EXPECT_EQ(384, p.height);
    EXPECT_GE(p.colours, 2);  // not blank: the red rectangle shows
}

TEST(WmfConverterTest, FitInBox) {
    struct Case {
        double w, h;
        unsigned ow, oh;
    };
    // The box is 768 x 512 and the smaller ratio wins, rounded: 1000 x 100 scales by 0.768 to 768
    // x 76.8, so 77; 100 x 1000 scales by 0.512 to 51.2 x 512, so 51; 3 x 2 is scaled up rather
    // than kept small; a zero side gives 0 x 0.
    const Case cases[] = {{1000, 100, 768, 77}, {100, 1000, 51, 512}, {768, 512, 768, 512}, {3, 2, 768, 512}, {0, 5, 0, 0}};
    for (const Case& c : cases) {
        unsigned w, h;
        CWmfConverter::FitInBox(c.w, c.h, w, h);
        EXPECT_EQ(c.ow, w) << c.w << "x" << c.h;
        EXPECT_EQ(c.oh, h) << c.w << "x" << c.h;
    }
}

TEST(WmfConverterTest, RefusesWhatLibwmfShouldNotSee) {
    const Bytes good = testsupport::tinyWmf();
    EXPECT_TRUE(CWmfConverter::IsPlausibleWmf(good.data(), good.size()));
    struct Case {
        const char* what;
        Bytes bytes;
    };
    // Dropping six bytes removes the final end record of three 16-bit words, so the file has no
    // end.
    Bytes noEnd(good.begin(), good.end() - 6);
    Bytes badType = good;
    badType[0] = 7;
    // A standard WMF header is 18 bytes, so bytes 18 to 21 hold the first record's size in 16-bit
    // words; raising the low three makes it claim far more than the file holds, and zeroing all
    // four makes a record of size 0.
    Bytes hugeRecord = good;
    hugeRecord[18] = 0xFF;
    hugeRecord[19] = 0xFF;
    hugeRecord[20] = 0xFF;
    Bytes zeroRecord = good;
    zeroRecord[18] = zeroRecord[19] = zeroRecord[20] = zeroRecord[21] = 0;
    // Each case must be refused twice: by IsPlausibleWmf and by ConvertWmfToPng_memory, whose
    // false return is all that is checked for the fixed /tmp target.
    const Case cases[] = {{"empty", {}}, {"no end record", noEnd}, {"bad type", badType},
                          {"record past the end", hugeRecord}, {"record of size 0", zeroRecord},
                          {"text", Bytes{'h', 'e', 'l', 'l', 'o'}}};
    for (const Case& c : cases) {
        EXPECT_FALSE(CWmfConverter::IsPlausibleWmf(c.bytes.data(), c.bytes.size())) << c.what;
        ::testing::internal::CaptureStdout();
        const bool converted = CWmfConverter::ConvertWmfToPng_memory(reinterpret_cast<const char*>(c.bytes.data()),
                                                                     static_cast<int>(c.bytes.size()), "/tmp/x.png");
        ::testing::internal::GetCapturedStdout();
        EXPECT_FALSE(converted) << c.what;
    }
    // A null buffer is refused even with a positive length, and the file variant refuses a null
    // name too.
    EXPECT_FALSE(CWmfConverter::ConvertWmfToPng_memory(nullptr, 10, "/tmp/x.png"));
    EXPECT_FALSE(CWmfConverter::ConvertWmfToPng_file(nullptr, "/tmp/x.png"));
}

TEST(EmfConverterTest, FileNames) {
    using common::images::CEmfConverter;
    // A name already ending in .png is kept as it is, and a name with no extension gets .png or
    // .emf appended.
    EXPECT_EQ("/o/slide_1_res_0.png", CEmfConverter::PngName("/o/slide_1_res_0.png", L"/o/slide_1_res_0.png"));
    EXPECT_EQ("/o/slide_1_res_0.emf", CEmfConverter::EmfName("/o/slide_1_res_0.png"));
    EXPECT_EQ("/o/pic.png", CEmfConverter::PngName("/o/pic", L"/o/pic"));
    EXPECT_EQ("/o/pic.emf", CEmfConverter::EmfName("/o/pic"));
    EXPECT_EQ("/o/a.emf", CEmfConverter::EmfName("/o/a.jpeg"));  // at most three characters replaced
}

TEST(EmfConverterTest, RefusesMalformedEmf) {
    using common::images::CEmfConverter;
    testsupport::Records r;
    // A 108-byte EMF: an 88-byte header with type 1, size 88, the signature at offset 40 and the
    // file size 108 at offset 48, then a 20-byte end record at offset 88 whose size field sits at
    // 92.
    r.u32(1).u32(88).raw(testsupport::repeat(32, 0)).u32(0x464D4520).u32(0).u32(108).raw(testsupport::repeat(36, 0));
    r.u32(14).u32(20).u32(0).u32(0).u32(20);
    const Bytes good = r.bytes;
    ASSERT_EQ(108u, good.size());
    EXPECT_TRUE(CEmfConverter::IsPlausibleEmf(good.data(), good.size()));
    // Each copy breaks one field: the signature; the end record's size cut to 4, less than its own
    // 8-byte type and size; or the header claiming 200 bytes where 108 exist. A length of 50 cuts
    // into the header itself.
    Bytes badSignature = good;
    badSignature[40] = 'X';
    Bytes shortRecord = good;
    shortRecord[92] = 4;
    Bytes claimsMore = good;
    claimsMore[48] = 200;
    EXPECT_FALSE(CEmfConverter::IsPlausibleEmf(badSignature.data(), badSignature.size()));
    EXPECT_FALSE(CEmfConverter::IsPlausibleEmf(shortRecord.data(), shortRecord.size()));
    EXPECT_FALSE(CEmfConverter::IsPlausibleEmf(claimsMore.data(), claimsMore.size()));
    EXPECT_FALSE(CEmfConverter::IsPlausibleEmf(good.data(), 50));
    ::testing::internal::CaptureStdout();
    // Success is reported as an int: 0 here for the bad signature, against 1 for the good pictures
    // below.
    const int result = CEmfConverter::convertToPngFromMemory(reinterpret_cast<const char*>(badSignature.data()),
                                                             static_cast<unsigned>(badSignature.size()), "/tmp/y.png",
                                                             L"/tmp/y.png");
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(0, result);
}

// A 200 x 100 EMF: a header, one filled rectangle, the end record.
Bytes smallEmf() {
    testsupport::Records r;
    r.u32(1).u32(108).u32(0).u32(0).u32(199).u32(99);  // header: bounds
    r.u32(0).u32(0).u32(5292).u32(2646);                // frame, 0.01 mm
    // Total size 152 is the 108-byte header, the 24-byte rectangle and the 20-byte end; it and the
    // record count of 3 agree with what follows, since IsPlausibleEmf is asserted on this picture.
    r.u32(0x464D4520).u32(0x10000).u32(108 + 24 + 20).u32(3).u16(1).u16(0).u32(0).u32(0).u32(0);
    r.u32(1024).u32(768).u32(270).u32(203);             // device pixels and millimetres
    r.u32(0).u32(0).u32(0).u32(270000).u32(203000);
    r.u32(43).u32(24).u32(10).u32(10).u32(190).u32(90);  // rectangle
    r.u32(14).u32(20).u32(0).u32(16).u32(20);            // end
    return r.bytes;
}

// The process ids of this process's children.
std::vector<pid_t> children() {
    std::vector<pid_t> out;
    // Linux only: the main thread's children file lists the processes it started; an unreadable
    // file gives an empty list, which the test below turns into a skip.
    std::ifstream f("/proc/self/task/" + std::to_string(getpid()) + "/children");
    pid_t pid;
    while (f >> pid) out.push_back(pid);
    return out;
}

// One helper program serves several pictures; when it dies, the next
// picture gets a new one.
TEST(EmfConverterTest, ConvertsInTurnAndSurvivesTheHelperDying) {
    using common::images::CEmfConverter;
    testsupport::TempDir dir;
    const Bytes emf = smallEmf();
    ASSERT_TRUE(CEmfConverter::IsPlausibleEmf(emf.data(), emf.size()));
    // Captures stdout itself, so convert must never run inside another capture.
    auto convert = [&](const std::string& name) {
        const std::string path = dir.file(name);
        ::testing::internal::CaptureStdout();
        const int result = CEmfConverter::convertToPngFromMemory(reinterpret_cast<const char*>(emf.data()),
                                                                 static_cast<unsigned>(emf.size()), path,
                                                                 std::wstring(path.begin(), path.end()));
        ::testing::internal::GetCapturedStdout();
        return result;
    };
    for (int i = 0; i < 3; ++i) {
        const std::string name = "p" + std::to_string(i) + ".png";
        ASSERT_EQ(1, convert(name)) << i;
        const Picture p = inspect(dir.file(name));
        EXPECT_EQ(768, p.width);
        // Bounds of 200 x 100 fit the box by width as 768 x 384; a few pixels either way are
        // allowed.
        EXPECT_NEAR(384, p.height, 4);  // the drawing is about twice as wide as high
        EXPECT_GE(p.colours, 2);
    }
    // After three pictures through one reused helper, exactly one child should be alive; any other
    // count means the process tree cannot be read this way, and the rest is skipped.
    const std::vector<pid_t> helpers = children();
    if (helpers.size() != 1) GTEST_SKIP() << "cannot see the helper program";
    // A host that lets the system collect its children.
    struct sigaction ignore = {}, old = {};
    ignore.sa_handler = SIG_IGN;
    // With SIGCHLD ignored the system reaps children itself, and waiting on them fails; the
    // conversion must still succeed, and the old handler is put back before the kill below.
    sigaction(SIGCHLD, &ignore, &old);
    EXPECT_EQ(1, convert("ignored.png"));
    sigaction(SIGCHLD, &old, nullptr);
    // SIGKILL ends the helper at once, with no chance to finish its work.
    kill(helpers[0], SIGKILL);
    // Gone (a zombie until the library collects it) before the next picture.
    for (int i = 0; i < 200; ++i) {
        // Polls up to 200 times at 10 ms, about two seconds, for the third field of the stat file
        // to read Z; if it never does, the test goes on anyway.
        std::ifstream stat("/proc/" + std::to_string(helpers[0]) + "/stat");
        std::string pid, name, state;
        stat >> pid >> name >> state;
        if (state == "Z") break;
        usleep(10000);
    }
    // Success with a full-width picture shows a new helper took the dead one's place.
    EXPECT_EQ(1, convert("after.png"));
    EXPECT_EQ(768, inspect(dir.file("after.png")).width);
}

}  // namespace

namespace {

// Lists a folder's entries other than . and .. in readdir order, so callers sort; a folder that
// cannot be opened gives an empty list.
std::vector<std::string> namesIn(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d)) {
            const std::string n = e->d_name;
            if (n != "." && n != "..") names.push_back(n);
        }
        closedir(d);
    }
    return names;
}

// Both kinds of metafile are drawn by the helper program; only the picture
// lands in the output folder, nothing the helper was handed.
TEST(MetafileHelperTest, OnlyThePictureIsLeftInTheOutputFolder) {
    testsupport::TempDir dir;
    const Bytes emf = smallEmf();
    const std::string emfPng = dir.file("e.png");
    ::testing::internal::CaptureStdout();
    // Both the EMF and the WMF path run inside one capture, and the joint log is attached to
    // either failure.
    const int emfResult = common::images::CEmfConverter::convertToPngFromMemory(
        reinterpret_cast<const char*>(emf.data()), static_cast<unsigned>(emf.size()), emfPng, std::wstring(emfPng.begin(), emfPng.end()));
    const Bytes wmf = testsupport::tinyWmf(1000, 500);
    const bool wmfResult = CWmfConverter::ConvertWmfToPng_memory(reinterpret_cast<const char*>(wmf.data()),
                                                                 static_cast<int>(wmf.size()), dir.file("w.png").c_str());
    const std::string log = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(1, emfResult) << log;
    EXPECT_TRUE(wmfResult) << log;
    std::vector<std::string> names = namesIn(dir.path());
    std::sort(names.begin(), names.end());
    // Exactly the two PNGs: any file handed to the helper and left behind would show up here as a
    // further name.
    EXPECT_EQ((std::vector<std::string>{"e.png", "w.png"}), names);
    EXPECT_EQ(768, inspect(dir.file("w.png")).width);
}

// The helper's time is one budget for all the pictures of a conversion:
// once it is spent, a further picture is not even handed over.
TEST(MetafileHelperTest, OneTimeBudgetPerConversion) {
    testsupport::TempDir dir;
    const Bytes wmf = testsupport::tinyWmf(1000, 500);
    auto draw = [&](const std::string& name) {
        return CWmfConverter::ConvertWmfToPng_memory(reinterpret_cast<const char*>(wmf.data()), static_cast<int>(wmf.size()),
                                                     dir.file(name).c_str());
    };
    ::testing::internal::CaptureStdout();
    bool first, spent;
    {
        // The budget belongs to this context for the length of the block; draws made while it is
        // current charge their helper time to it.
        common::ConversionContext conversion;
        first = draw("first.png");
        // Spending the whole allowance at once leaves zero or less, so the next draw is refused
        // and logs that the time is spent.
        conversion.spendHelperTime(common::ConversionContext::kHelperTimeMs);
        EXPECT_LE(conversion.helperTimeLeft(), 0);
        spent = draw("spent.png");
        {
            // A part read for the conversion draws on the same budget.
            common::NestedConversion part("part");
            // The nested part reaches the outer conversion's spent budget through current(), not a
            // fresh one.
            EXPECT_LE(common::ConversionContext::current().helperTimeLeft(), 0);
        }
    }
    // A new context, made after the first is destroyed, starts with a full budget, so this draw
    // succeeds.
    common::ConversionContext next;
    const bool again = draw("next.png");
    const std::string log = ::testing::internal::GetCapturedStdout();
    EXPECT_TRUE(first) << log;
    EXPECT_FALSE(spent);
    EXPECT_NE(std::string::npos, log.find("The time for drawing metafiles is spent"));
    EXPECT_TRUE(again) << log;  // the next conversion has a budget of its own
    std::vector<std::string> names = namesIn(dir.path());
    std::sort(names.begin(), names.end());
    // spent.png is absent: the refused draw wrote no file at all.
    EXPECT_EQ((std::vector<std::string>{"first.png", "next.png"}), names);
}

}  // namespace
