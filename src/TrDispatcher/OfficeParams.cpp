#include "TrDispatcher/OfficeParams.h"

#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

char* copyString(const char* text) {
    const std::size_t len = std::strlen(text);
    char* copy = new char[len + 1];
    std::memcpy(copy, text, len + 1);
    return copy;
}

}  // namespace

COfficeParamsBase& COfficeParamsBase::getInstance() {
    // Never destroyed: writers may still ask for it from static destructors.
    static COfficeParamsBase* instance = new COfficeParamsBase();
    return *instance;
}

COfficeParamsBase::COfficeParamsBase()
    : m_fonts(getPath("OFFICE_PLUGINS_FONTS", "/opt/vivo/data/fonts/")),
      m_programs(getPath("OFFICE_PLUGINS_BIN", "/opt/vivo/bin/")),
      m_data(getPath("OFFICE_PLUGINS_DATA", "/mnt/share/ons/plugins/")),
      m_resources(getPath("OFFICE_PLUGINS_RESOURCES", "/mnt/share/ons/plugins/resources/")),
      m_scratch(m_data),
      m_pathPrefix(getPath("OFFICE_PLUGINS_PATH_PREFIX", "")),
      m_fileSizeLimit(getULInt("OFFICE_PLUGINS_FILE_SIZE_LIMIT", "2", &m_rejectedFileSizeLimit)),
      m_outputLimit(getULInt("OFFICE_PLUGINS_OUTPUT_LIMIT", "1024")) {}

COfficeParamsBase::~COfficeParamsBase() {
    delete[] m_fonts;
    delete[] m_programs;
    delete[] m_data;
    delete[] m_resources;
    delete[] m_pathPrefix;
}

const char* COfficeParamsBase::getValue(ParamsBaseValue which) const {
    switch (which) {
        case eFontsFolder: return m_fonts;
        case eProgramsFolder: return m_programs;
        case eDataFolder: return m_data;
        case eResourcesFolder: return m_resources;
        case eScratchFolder: return m_scratch;
        case ePathPrefix: return m_pathPrefix;
    }
    return nullptr;
}

long long COfficeParamsBase::getMemoryLimit() const {
    const char* value = std::getenv("OFFICE_PLUGINS_MEMORY_LIMIT");
    if (value == nullptr) return -1;
    const long long mib = std::atoll(value);
    if (mib <= 0) return -1;
    // Beyond this a limit means nothing on any machine; also keeps the shift defined.
    if (mib > (1LL << 40)) return -1;
    return mib << 20;
}

char* COfficeParamsBase::getPath(const char* variable, const char* fallback) {
    if (variable == nullptr || fallback == nullptr) return nullptr;
    const char* value = std::getenv(variable);
    if (value == nullptr) return copyString(fallback);
    std::size_t len = std::strlen(value);
    const bool needsSlash = len == 0 || value[len - 1] != '/';
    char* out = new char[len + (needsSlash ? 2 : 1)];
    std::memcpy(out, value, len);
    if (needsSlash) out[len++] = '/';
    out[len] = '\0';
    return out;
}

std::uint32_t COfficeParamsBase::getULInt(const char* variable, const char* fallback, std::string* rejected) {
    const char* value = variable != nullptr ? std::getenv(variable) : nullptr;
    auto parse = [](const char* text, long& mib) {
        if (text == nullptr) return false;
        char* end = nullptr;
        mib = std::strtol(text, &end, 10);
        // A leading number is enough ("12MB"); none, or one below 1, is not.
        return end != text && mib > 0;
    };
    long mib = 0;
    if (value != nullptr && !parse(value, mib)) {
        // A limit must be a positive number of MiB: "-1" would be about
        // 4 GiB and "abc" none at all, so the default serves instead.
        if (rejected != nullptr) *rejected = value;
        value = nullptr;
    }
    if (value == nullptr && !parse(fallback, mib)) return 0;
    if (mib >= 4096) return 0xFFFFFFFFu;  // saturate instead of wrapping to a small limit
    return static_cast<std::uint32_t>(mib) << 20;
}
