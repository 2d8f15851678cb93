#include "Reader/common/XmlValues.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(XmlValuesTest, EscapedCharactersDecodeOnce) {
    const struct {
        const wchar_t* written;
        const wchar_t* shown;
    } cases[] = {
        {L"a_x000D_b", L"a\rb"},
        {L"_x0009_", L"\t"},
        {L"_x005F_x000D_", L"_x000D_"},       // an escaped underscore: the rest is text
        {L"_x005f_", L"_"},                   // lower-case digits
        {L"_X0041_", L"A"},
        {L"bad _x12_ stays", L"bad _x12_ stays"},
        {L"bad _x12G4_ stays", L"bad _x12G4_ stays"},
        {L"end_x000A_", L"end\n"},            // an escape at the end of the text
        {L"cut_x000", L"cut_x000"},           // a cut escape at the end stays
        {L"_x", L"_x"},
        {L"_x0041__x0042_", L"AB"},
        {L"_xD83D__xDE00_", L"\U0001F600"},   // a surrogate pair
        {L"_xD83D_x", L"\uFFFDx"},            // a surrogate without its pair
        {L"_xDE00_", L"\uFFFD"},
        {L"no escapes", L"no escapes"},
        {L"", L""},
    };
    for (const auto& c : cases) {
        std::wstring text = c.written;
        reader::common::DecodeEscapedCharacters(text);
        EXPECT_EQ(std::wstring(c.shown), text) << std::string(c.written, c.written + std::wcslen(c.written));
    }
}

}  // namespace
