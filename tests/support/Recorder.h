/*
 * record fills a TSRO_EXPORT whose user data points at this Recorder, so every callback lands in
 * messages and returns answer. The Recorder must outlive any conversion that uses the struct.
 */
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "tessaro/tessaro.h"

namespace testsupport {

// Collects the callback messages of a conversion.
struct Recorder {
    std::vector<std::pair<unsigned long, std::wstring>> messages;
    // Returned for every message; tests set it to control the converter's next step.
    TSRO_BOOL answer = 1;

    static TSRO_BOOL callback(TSRO_ULONG code, const wchar_t* text, void* user) {
        Recorder* self = static_cast<Recorder*>(user);
        // A null text is recorded as "<null>" so messages stay comparable.
        self->messages.emplace_back(code, text != nullptr ? std::wstring(text) : std::wstring(L"<null>"));
        return self->answer;
    }

    TSRO_EXPORT record(long docType = 0) {
        TSRO_EXPORT e = {};
        e.ulSize = sizeof e;
        e.pUserData = this;
        e.pfnCallback = &Recorder::callback;
        e.lDocType = docType;
        return e;
    }
};

}  // namespace testsupport
