#pragma once

#include <string>

class CStylingHelper {
public:
    // Writes the entry page: the template from the resources folder with its
    // first marker replaced by content, cut after its last whole line that
    // keeps the page within limit bytes. A template that cannot be read is
    // logged; a page that cannot be written raises an error. Answers the
    // bytes written.
    static unsigned long long SaveMasterSlide(std::wstring templateName, std::wstring outputPath, std::wstring marker,
                                              std::wstring content, unsigned long long limit = ~0ull);
};
