/*
 * Builds the entry page from a template in the resources folder. The template is read whole, its
 * field markers are replaced, the list marker gets the content cut to whole lines within the
 * limit, and the page is written to the output path. A template that cannot be opened, is empty or
 * lacks its marker is logged or left and answers 0. A failed write raises a write error, removes
 * the file and answers 0.
 */
#include "Output/StylingHelper.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "Common/ExceptionContainer.h"
#include "Common/Logger.h"
#include "Common/WideString.h"
#include "Output/OutputFiles.h"
#include "TrDispatcher/OfficeParams.h"

unsigned long long CStylingHelper::SaveMasterSlide(std::wstring templateName, std::wstring outputPath, std::wstring marker,
                                                   std::wstring content, unsigned long long limit, const Fields& fields) {
    const char* resources = COfficeParamsBase::getInstance().getValue(eResourcesFolder);
    // Any length of path is accepted.
    const std::string templatePath = std::string(resources != nullptr ? resources : "") + "/" + common::narrowBytes(templateName);

    FILE* in = std::fopen(templatePath.c_str(), "rb");
    if (in == nullptr) {
        TSRO_LOG_ERROR("Error while opening master slide file: %s", std::strerror(errno));
        return 0;
    }
    std::string page;
    char buffer[8192];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0) page.append(buffer, n);
    std::fclose(in);
    if (page.empty()) return 0;

    const std::string mark = common::narrowBytes(marker);
    const std::string::size_type at = page.find(mark);
    if (at == std::string::npos) {
        // The conversion goes on without an entry page.
        // A warning in the form log readers look for; the conversion goes on.
        TSRO_LOG_WARNING("EXCEPTION: eExUnknown Wrong Master-slide template format");
        return 0;
    }
    for (const auto& field : fields) {
        if (field.first.empty()) continue;
        // The next search starts past the inserted text, so a field text that contains its own
        // marker is not replaced again and again.
        for (std::string::size_type f = page.find(field.first); f != std::string::npos;
             f = page.find(field.first, f + field.second.size()))
            page.replace(f, field.first.size(), field.second);
    }
    // The list marker is looked for again because the field replacements shift its position.
    const std::string::size_type listAt = page.find(mark);
    if (listAt == std::string::npos) {
        TSRO_LOG_WARNING("EXCEPTION: eExUnknown Wrong Master-slide template format");
        return 0;
    }
    std::string list = common::narrowBytes(content);
    // rest is the page without the marker. With limit 1000 and rest 900, room is 100, and the
    // content is cut after its last newline within its first 100 bytes, or to nothing when there
    // is none.
    const unsigned long long rest = page.size() - mark.size();
    if (rest + list.size() > limit) {
        // Whole lines only: an entry is never cut inside its markup.
        const std::size_t room = limit > rest ? static_cast<std::size_t>(limit - rest) : 0;
        const std::size_t end = room > 0 ? list.rfind('\n', room - 1) : std::string::npos;
        list.resize(end == std::string::npos ? 0 : end + 1);
    }
    page.replace(listAt, mark.size(), list);

    const std::string path = common::narrowBytes(outputPath);
    FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) {
        // errno is restored after logging, so it again holds the failed open's code when
        // RaiseWriteError runs.
        const int error = errno;
        TSRO_LOG_ERROR("Can't open file to save master-slide: %s", std::strerror(error));
        errno = error;
        output::RaiseWriteError(path);
        return 0;
    }
    bool written = std::fwrite(page.data(), 1, page.size(), out) == page.size();
    // A failed close also counts as a failed write; the first error seen is the one reported.
    int error = written ? 0 : errno;
    if (std::fclose(out) != 0) {
        written = false;
        if (error == 0) error = errno;
    }
    if (!written) {
        TSRO_LOG_ERROR("Can't write master-slide: %s", std::strerror(error));
        errno = error;
        output::RaiseWriteError(path);
        std::remove(path.c_str());
        return 0;
    }
    return page.size();
}
