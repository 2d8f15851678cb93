// Parses an option string made of the fuzzer's bytes, widened as the entry
// point widens it.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Common/WideString.h"
#include "TrDispatcher/EngineOptions.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::wstring options = common::widenBytes(bytes.c_str());
    CEngineOptions parsed(options, options.c_str());
    // A folder, once derived, always ends in "/".
    if (!parsed.m_outputFolder.empty() && parsed.m_outputFolder.back() != L'/') std::abort();
    return 0;
}
