#include <gd.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Common/images/MetafileConverters.h"
#include "Reader/common/Mso/Escher.h"
#include "support/EscherBuilder.h"
#include "support/Png.h"
#include "support/TempDir.h"

namespace {

typedef std::vector<unsigned char> Bytes;

using testsupport::Picture;
Picture inspect(const std::string& path) { return testsupport::inspectPng(path); }

TEST(WmfConverterTest, RendersKeepingTheAspectRatio) {
    testsupport::TempDir dir;
    reader::escher::BlipImage b;
    b.recordType = 0xF01B;
    b.boundsRight = 1000;
    b.boundsBottom = 500;
    b.bytes = testsupport::tinyWmf(1000, 500);
    const std::string out = dir.file("p.png");
    ::testing::internal::CaptureStdout();
    const bool saved = b.Save(std::wstring(out.begin(), out.end()));
    const std::string log = ::testing::internal::GetCapturedStdout();
    ASSERT_TRUE(saved) << log;
    const Picture p = inspect(out);
    EXPECT_EQ(768, p.width);
    EXPECT_EQ(384, p.height);
    EXPECT_GE(p.colours, 2);  // not blank: the red rectangle shows
}

TEST(WmfConverterTest, FitInBox) {
    struct Case {
        double w, h;
        unsigned ow, oh;
    };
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
    Bytes noEnd(good.begin(), good.end() - 6);
    Bytes badType = good;
    badType[0] = 7;
    Bytes hugeRecord = good;
    hugeRecord[18] = 0xFF;
    hugeRecord[19] = 0xFF;
    hugeRecord[20] = 0xFF;
    Bytes zeroRecord = good;
    zeroRecord[18] = zeroRecord[19] = zeroRecord[20] = zeroRecord[21] = 0;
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
    EXPECT_FALSE(CWmfConverter::ConvertWmfToPng_memory(nullptr, 10, "/tmp/x.png"));
    EXPECT_FALSE(CWmfConverter::ConvertWmfToPng_file(nullptr, "/tmp/x.png"));
}

TEST(EmfConverterTest, FileNames) {
    using common::images::CEmfConverter;
    EXPECT_EQ("/o/slide_1_res_0.png", CEmfConverter::PngName("/o/slide_1_res_0.png", L"/o/slide_1_res_0.png"));
    EXPECT_EQ("/o/slide_1_res_0.emf", CEmfConverter::EmfName("/o/slide_1_res_0.png"));
    EXPECT_EQ("/o/pic.png", CEmfConverter::PngName("/o/pic", L"/o/pic"));
    EXPECT_EQ("/o/pic.emf", CEmfConverter::EmfName("/o/pic"));
    EXPECT_EQ("/o/a.emf", CEmfConverter::EmfName("/o/a.jpeg"));  // at most three characters replaced
}

TEST(EmfConverterTest, RefusesMalformedEmf) {
    using common::images::CEmfConverter;
    testsupport::Records r;
    r.u32(1).u32(88).raw(testsupport::repeat(32, 0)).u32(0x464D4520).u32(0).u32(108).raw(testsupport::repeat(36, 0));
    r.u32(14).u32(20).u32(0).u32(0).u32(20);
    const Bytes good = r.bytes;
    ASSERT_EQ(108u, good.size());
    EXPECT_TRUE(CEmfConverter::IsPlausibleEmf(good.data(), good.size()));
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
    const int result = CEmfConverter::convertToPngFromMemory(reinterpret_cast<const char*>(badSignature.data()),
                                                             static_cast<unsigned>(badSignature.size()), "/tmp/y.png",
                                                             L"/tmp/y.png");
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(0, result);
}

}  // namespace
