#pragma once

#include <cstdint>
#include <string>

enum ParamsBaseValue {
    eFontsFolder = 0,
    eProgramsFolder = 1,
    eDataFolder = 2,
    eResourcesFolder = 3,
    eScratchFolder = 4,
    ePathPrefix = 5
};

// Process parameters, read from the environment on first use and never again.
class COfficeParamsBase {
public:
    static COfficeParamsBase& getInstance();

    const char* getValue(ParamsBaseValue which) const;
    const char* getPathPrefix() const { return m_pathPrefix; }
    std::uint32_t getFileSizeLimit() const { return m_fileSizeLimit; }
    // The most one conversion may write in all, bytes
    // (OFFICE_PLUGINS_OUTPUT_LIMIT, MiB; 1 GiB by default).
    std::uint32_t getOutputLimit() const { return m_outputLimit; }
    // Bytes, or -1 when OFFICE_PLUGINS_MEMORY_LIMIT is unset or not positive.
    // Read on every call.
    long long getMemoryLimit() const;

    // A copy of the variable's value with a trailing "/", or of the
    // fallback; null when either argument is null. The caller frees it.
    static char* getPath(const char* variable, const char* fallback);
    // The variable's (or fallback's) leading decimal number in MiB, as bytes.
    // A value that is no positive number gives the fallback's, and is kept
    // in rejected when given.
    static std::uint32_t getULInt(const char* variable, const char* fallback, std::string* rejected = nullptr);
    // The size limit's value when it was refused for the default; empty when not.
    const std::string& rejectedFileSizeLimit() const { return m_rejectedFileSizeLimit; }

    virtual ~COfficeParamsBase();

protected:
    COfficeParamsBase();

private:
    COfficeParamsBase(const COfficeParamsBase&) = delete;
    COfficeParamsBase& operator=(const COfficeParamsBase&) = delete;

    char* m_fonts;
    char* m_programs;
    char* m_data;
    char* m_resources;
    char* m_scratch;  // shares m_data
    char* m_pathPrefix;
    std::string m_rejectedFileSizeLimit;
    std::uint32_t m_fileSizeLimit;
    std::uint32_t m_outputLimit;
};
