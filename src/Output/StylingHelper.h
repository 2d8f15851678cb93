#pragma once

#include <string>

class CStylingHelper {
public:
    // Writes the entry page: the template from the resources folder with its
    // first marker replaced by content. Failures are logged, never raised.
    static void SaveMasterSlide(std::wstring templateName, std::wstring outputPath, std::wstring marker,
                                std::wstring content);
};
