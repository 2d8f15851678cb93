#include <gtest/gtest.h>

#include <string>

#include "Report.h"

namespace {

struct JsonCase {
    std::string text;
    std::string json;
};

class JsonStringTest : public ::testing::TestWithParam<JsonCase> {};

TEST_P(JsonStringTest, EscapesForJson) {
    EXPECT_EQ(GetParam().json, tessaro_cli::jsonString(GetParam().text));
}

INSTANTIATE_TEST_SUITE_P(
    Texts, JsonStringTest,
    ::testing::Values(JsonCase{"", "\"\""},
                      JsonCase{"plain/path.xls", "\"plain/path.xls\""},
                      JsonCase{"q\"b\\s/", "\"q\\\"b\\\\s/\""},
                      JsonCase{"\n\r\t", "\"\\n\\r\\t\""},
                      JsonCase{std::string("\x01\x1f\x7f", 3), "\"\\u0001\\u001f\\u007f\""},
                      JsonCase{std::string("nul\0end", 7), "\"nul\\u0000end\""},
                      // Valid UTF-8 stays as it is, of every length.
                      JsonCase{"\xc3\xa9\xe2\x86\x92\xf0\x9f\x98\x80", "\"\xc3\xa9\xe2\x86\x92\xf0\x9f\x98\x80\""},
                      // Bytes that are no UTF-8: lone, cut short, overlong, surrogates, beyond U+10FFFF.
                      JsonCase{"\xff", "\"\\udcff\""},
                      JsonCase{"\xc3", "\"\\udcc3\""},
                      JsonCase{"\xe2\x86", "\"\\udce2\\udc86\""},
                      JsonCase{"\xc0\xaf", "\"\\udcc0\\udcaf\""},
                      JsonCase{"\xe0\x80\xaf", "\"\\udce0\\udc80\\udcaf\""},
                      JsonCase{"\xed\xa0\x80", "\"\\udced\\udca0\\udc80\""},
                      JsonCase{"\xf4\x90\x80\x80", "\"\\udcf4\\udc90\\udc80\\udc80\""},
                      JsonCase{"a\x80z", "\"a\\udc80z\""}));

}  // namespace
