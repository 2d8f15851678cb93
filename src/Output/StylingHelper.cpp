#include "Output/StylingHelper.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "Common/ExceptionContainer.h"
#include "Common/Logger.h"
#include "Common/WideString.h"
#include "TrDispatcher/OfficeParams.h"

void CStylingHelper::SaveMasterSlide(std::wstring templateName, std::wstring outputPath, std::wstring marker,
                                     std::wstring content) {
    const char* resources = COfficeParamsBase::getInstance().getValue(eResourcesFolder);
    // Any length of path is accepted.
    const std::string path = std::string(resources != nullptr ? resources : "") + "/" + common::narrowBytes(templateName);

    FILE* in = std::fopen(path.c_str(), "rb");
    if (in == nullptr) {
        TSRO_LOG_ERROR("Error while opening master slide file: %s", std::strerror(errno));
        return;
    }
    std::string page;
    char buffer[8192];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0) page.append(buffer, n);
    std::fclose(in);
    if (page.empty()) return;

    const std::string mark = common::narrowBytes(marker);
    const std::string::size_type at = page.find(mark);
    if (at == std::string::npos) {
        // The conversion goes on without an entry page.
        // A warning in the form log readers look for; the conversion goes on.
        TSRO_LOG_WARNING("EXCEPTION: eExUnknown Wrong Master-slide template format");
        return;
    }
    page.replace(at, mark.size(), common::narrowBytes(content));

    FILE* out = std::fopen(common::narrowBytes(outputPath).c_str(), "wb");
    if (out == nullptr) {
        TSRO_LOG_ERROR("Can't open file to save master-slide: %s", std::strerror(errno));
        return;
    }
    const bool written = std::fwrite(page.data(), 1, page.size(), out) == page.size();
    if (std::fclose(out) != 0 || !written) {
        TSRO_LOG_ERROR("Can't write master-slide: %s", std::strerror(errno));
        return;
    }
}
