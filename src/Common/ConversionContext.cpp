#include "Common/ConversionContext.h"

#include "Common/Logger.h"
#include "TrDispatcher/OfficeParams.h"

namespace common {

namespace {

ConversionContext* g_current = nullptr;

}  // namespace

ConversionContext::ConversionContext(Process)
    : m_parent(nullptr), m_error(&g_my_ex), m_process(true), m_pageSizeLimit(0), m_memoryLimit(-1) {}

// Outside a conversion the parameters are asked for each time: readers
// driven on their own see the environment as it is now.
std::uint32_t ConversionContext::pageSizeLimit() const {
    return m_process ? COfficeParamsBase::getInstance().getFileSizeLimit() : m_pageSizeLimit;
}

bool ConversionContext::addOutput(std::uint64_t bytes) {
    if (m_process) return true;
    if (m_parent != nullptr) return m_parent->addOutput(bytes);
    if (bytes > m_outputLimit || m_outputWritten > m_outputLimit - bytes) return false;
    m_outputWritten += bytes;
    return true;
}

std::uint64_t ConversionContext::outputWritten() const {
    if (m_parent != nullptr) return m_parent->outputWritten();
    return m_outputWritten;
}

std::uint64_t ConversionContext::outputLimit() const {
    if (m_process) return ~std::uint64_t(0);
    if (m_parent != nullptr) return m_parent->outputLimit();
    return m_outputLimit;
}

long long ConversionContext::helperTimeLeft() const {
    if (m_process) return kHelperTimeMs;
    if (m_parent != nullptr) return m_parent->helperTimeLeft();
    return m_helperTimeLeft;
}

void ConversionContext::spendHelperTime(long long ms) {
    if (m_process) return;
    if (m_parent != nullptr) return m_parent->spendHelperTime(ms);
    m_helperTimeLeft -= ms > 0 ? ms : 0;
}

long long ConversionContext::memoryLimit() const {
    return m_process ? COfficeParamsBase::getInstance().getMemoryLimit() : m_memoryLimit;
}

std::string ConversionContext::scratchFolder() const {
    if (!m_process) return m_scratchFolder;
    const char* scratch = COfficeParamsBase::getInstance().getValue(eScratchFolder);
    return scratch != nullptr ? scratch : "";
}

ConversionContext::ConversionContext() : m_parent(g_current), m_error(&m_own) {
    g_current = this;
    const COfficeParamsBase& params = COfficeParamsBase::getInstance();
    m_pageSizeLimit = params.getFileSizeLimit();
    m_memoryLimit = params.getMemoryLimit();
    m_outputLimit = params.getOutputLimit();
    const char* scratch = params.getValue(eScratchFolder);
    m_scratchFolder = scratch != nullptr ? scratch : "";
    if (m_parent != nullptr) {
        m_options = m_parent->m_options;
    } else if (!params.rejectedFileSizeLimit().empty()) {
        // Said to every conversion it applies to, so each counts it.
        CViewerLogger::log(LogMessage::warning, "ConversionContext", "OFFICE_PLUGINS_FILE_SIZE_LIMIT=\"%s\" is not a positive number of MiB; the default is used",
                           params.rejectedFileSizeLimit().c_str());
    }
}

ConversionContext::~ConversionContext() {
    if (g_current == this) g_current = m_parent;
}

ConversionContext& ConversionContext::current() {
    if (g_current != nullptr) return *g_current;
    // Outside any conversion (a reader driven on its own, a test) errors go
    // to the process-wide record, where such callers look for them.
    static ConversionContext* process = new ConversionContext(Process());
    return *process;
}

NestedConversion::NestedConversion(const char* part) : m_part(part) {}

NestedConversion::~NestedConversion() {
    ConversionContext* caller = m_context.m_parent;
    if (g_current == &m_context) g_current = caller;
    ConversionContext& to = caller != nullptr ? *caller : ConversionContext::current();
    to.m_warnings += m_context.m_warnings;
    if (failed()) {
        const char* message = m_context.error().message();
        // Logged after the part's context is gone, so the caller counts it.
        CViewerLogger::log(LogMessage::warning, "NestedConversion", "%s skipped: %s", m_part,
                           message != nullptr ? message : "failed");
    }
}

}  // namespace common
