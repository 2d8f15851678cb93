#pragma once

#include <cstdint>
#include <string>

#include "Common/ExceptionContainer.h"

class CEngineOptions;

namespace common {

// What one conversion shares from its entry point down to the last reader
// and writer: its pending error, the warnings it collected, its limits, its
// scratch folder and its options. Readers raise into the current context;
// a part read on behalf of another (an embedded workbook, a chart, a
// drawing) runs under a NestedConversion, so its failure never touches the
// caller's pending error.
class ConversionContext {
public:
    // A conversion with its own error record, made current for its lifetime.
    ConversionContext();
    ~ConversionContext();
    ConversionContext(const ConversionContext&) = delete;
    ConversionContext& operator=(const ConversionContext&) = delete;

    // The innermost live context; the process-wide record when there is none.
    static ConversionContext& current();

    CExceptionContainer& error() { return *m_error; }
    const CExceptionContainer& error() const { return *m_error; }
    unsigned warnings() const { return m_warnings; }
    void countWarning() { ++m_warnings; }

    std::uint32_t pageSizeLimit() const;
    // Counts bytes the conversion wrote; false, counting nothing, once they
    // would take its whole output beyond its ceiling. Nested conversions
    // count towards the outermost one; outside a conversion nothing is
    // counted.
    bool addOutput(std::uint64_t bytes);
    std::uint64_t outputWritten() const;
    std::uint64_t outputLimit() const;
    void setOutputLimit(std::uint64_t bytes) { m_outputLimit = bytes; }
    // Milliseconds the metafile helper may still take for this conversion's
    // pictures, all of them together; outside a conversion, one picture's.
    static constexpr long long kHelperTimeMs = 8000;
    long long helperTimeLeft() const;
    void spendHelperTime(long long ms);
    long long memoryLimit() const;  // bytes, -1 for none
    std::string scratchFolder() const;
    const CEngineOptions* options() const { return m_options; }
    void setOptions(const CEngineOptions* options) { m_options = options; }

private:
    struct Process {};
    explicit ConversionContext(Process);
    friend class NestedConversion;

    ConversionContext* m_parent;
    CExceptionContainer m_own;
    CExceptionContainer* m_error;
    bool m_process = false;
    unsigned m_warnings = 0;
    std::uint32_t m_pageSizeLimit;
    std::uint64_t m_outputLimit = 0;
    std::uint64_t m_outputWritten = 0;
    long long m_helperTimeLeft = kHelperTimeMs;
    long long m_memoryLimit;
    std::string m_scratchFolder;
    const CEngineOptions* m_options = nullptr;
};

// Reads one part for a caller: inside, errors are the part's own; at the
// end a failure becomes one warning of the caller ("<part> skipped: ..."),
// and the part's warnings count as the caller's.
class NestedConversion {
public:
    explicit NestedConversion(const char* part);
    ~NestedConversion();
    NestedConversion(const NestedConversion&) = delete;
    NestedConversion& operator=(const NestedConversion&) = delete;

    bool failed() const { return m_context.error().pending(); }

private:
    const char* m_part;
    ConversionContext m_context;
};

}  // namespace common
