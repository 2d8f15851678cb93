#pragma once

#include <string>
#include <utility>
#include <vector>

class CStylingHelper {
public:
    // Writes the entry page: the template from the resources folder with its
    // first marker replaced by content, cut after its last whole line that
    // keeps the page within limit bytes. A template that cannot be read is
    // logged; a page that cannot be written raises an error. Answers the
    // bytes written.
    // Every occurrence of each field's marker in the template is replaced by
    // its text first, so nothing in content can be taken for a field.
    typedef std::vector<std::pair<std::string, std::string>> Fields;
    static unsigned long long SaveMasterSlide(std::wstring templateName, std::wstring outputPath, std::wstring marker,
                                              std::wstring content, unsigned long long limit = ~0ull,
                                              const Fields& fields = Fields());
};
