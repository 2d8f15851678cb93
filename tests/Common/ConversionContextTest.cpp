#include <gtest/gtest.h>

#include <string>

#include "Common/ConversionContext.h"
#include "Common/ExceptionContainer.h"
#include "Common/Logger.h"

namespace {

// A part read for a caller (an embedded workbook, a chart) must neither wipe
// nor replace the caller's pending error; its own failure reaches the caller
// as one warning.
TEST(ConversionContextTest, NestedPartNeverTouchesTheCallersError) {
    common::clearError();
    ::testing::internal::CaptureStdout();
    {
        common::ConversionContext conversion;
        common::raise(eEx_ExcelReaderException, "caller failed");
        {
            common::NestedConversion part("embedded chart");
            EXPECT_FALSE(common::errorPending());  // the part starts clean
            common::raise(eEx_IOS, "short chart");
            common::clearError();                   // what readers did on entry
            common::raise(eEx_IOS, "short chart");
            EXPECT_TRUE(part.failed());
        }
        ASSERT_TRUE(common::errorPending());
        EXPECT_EQ(eEx_ExcelReaderException, common::pendingError().type());
        EXPECT_STREQ("caller failed", common::pendingError().message());
        EXPECT_EQ(1u, conversion.warnings());
        {
            common::NestedConversion part("drawing");
            TSRO_LOG_WARNING("a picture was dropped");
            EXPECT_FALSE(part.failed());
        }
        EXPECT_EQ(2u, conversion.warnings());  // the part's own warning counts
    }
    const std::string log = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos, log.find("[warning] (NestedConversion) embedded chart skipped: short chart")) << log;
    // The conversion's error stayed its own.
    EXPECT_FALSE(g_my_ex.pending());
}

TEST(ConversionContextTest, OutsideAConversionErrorsGoToTheProcessRecord) {
    common::clearError();
    ::testing::internal::CaptureStdout();
    common::raise(eEx_IOS, "alone");
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(eEx_IOS, g_my_ex.type());
    common::clearError();
    EXPECT_FALSE(g_my_ex.pending());
}

TEST(ConversionContextTest, ContextsEndInReverseOrder) {
    common::clearError();
    ::testing::internal::CaptureStdout();
    {
        common::ConversionContext outer;
        {
            common::ConversionContext inner;
            common::raise(eEx_IOS, "inner");
            EXPECT_TRUE(common::errorPending());
        }
        EXPECT_FALSE(common::errorPending());
        EXPECT_EQ(&outer, &common::ConversionContext::current());
    }
    ::testing::internal::GetCapturedStdout();
    EXPECT_FALSE(g_my_ex.pending());
}

}  // namespace
