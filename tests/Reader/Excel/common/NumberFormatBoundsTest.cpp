#include <gtest/gtest.h>

#include <string>

#include "Reader/Excel/common/NumberFormat.h"

namespace {

using reader::excel_common::DynamicResolver;

// A code far longer than any the application writes costs what its first
// 255 characters cost, on compiling and on every value.
TEST(NumberFormatBounds, LongCodesAreReadOnlyThatFar) {
    const struct {
        const char* label;
        std::wstring code;
    } cases[] = {
        {"zeros", std::wstring(100000, L'0')},
        {"grouped", L"#,##" + std::wstring(100000, L'0')},
        {"commas", L"0" + std::wstring(100000, L',')},
        {"fraction", std::wstring(50000, L'#') + L"/" + std::wstring(50000, L'#')},
        {"minutes", L"h" + std::wstring(100000, L'm')},
        {"seconds", L"s." + std::wstring(100000, L'0')},
        {"literal", L"\"" + std::wstring(100000, L'x') + L"\""},
        {"sections", std::wstring(100000, L';')},
    };
    for (const auto& c : cases) {
        DynamicResolver resolver(c.code);
        EXPECT_LE(resolver.TokenCount(), DynamicResolver::kMaxCodeLength) << c.label;
        for (double v : {0.0, 1.5, -123456.789, 1e300}) {
            // Digits of the value beyond the placeholders, and the code's own
            // characters: a few hundred at most.
            EXPECT_LE(resolver.Resolve(v).size(), 2 * DynamicResolver::kMaxCodeLength + 400) << c.label;
        }
    }
    // Fractions of a second beyond any the clock keeps show as zeros.
    EXPECT_EQ(L"00." + std::wstring(12, L'0'), DynamicResolver(L"ss." + std::wstring(12, L'0')).Resolve(0.5));
    EXPECT_EQ(L"00.5" + std::wstring(11, L'0'), DynamicResolver(L"ss." + std::wstring(12, L'0')).Resolve(0.5 + 0.5 / 86400));
    // A code within the limit keeps its meaning.
    EXPECT_EQ(L"00012", DynamicResolver(L"00000").Resolve(12));
    EXPECT_EQ(std::wstring(255 - 3, L'0') + L"123", DynamicResolver(std::wstring(300, L'0')).Resolve(123));
}

}  // namespace
