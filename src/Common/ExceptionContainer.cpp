/*
 * Keeps a conversion's pending error as a kind plus an owned heap copy of its message, and writes
 * it to the log. raise stores a new container in the current ConversionContext's error slot and
 * then logs it at once through printException, which reads that same slot back through
 * pendingError. clearError resets the slot to eExUnknown, which is the kind pending() treats as
 * "nothing pending". Kind names come from a table indexed by the enum value, and kinds without a
 * name are logged by number.
 */
#include "Common/ExceptionContainer.h"

#include <cstdio>
#include <cstring>

#include "Common/ConversionContext.h"
#include "Common/Logger.h"

CExceptionContainer g_my_ex;

namespace {

// Deep copy that includes the terminator. Null stays null, so a container without a message owns
// no buffer and its delete[] is a no-op.
char* copyText(const char* text) {
    if (text == nullptr) return nullptr;
    const std::size_t len = std::strlen(text);
    char* copy = new char[len + 1];
    std::memcpy(copy, text, len + 1);
    return copy;
}

// Indexed by the eExceptionType value, so the order must follow the enum. Entry 14 is null, so
// kind 14 is logged by its number.
const char* const kKindNames[] = {
    "eExUnknown",
    "eEx_Generic",
    "eEx_IOS",
    "eEx_BadAlloc",
    "eEx_BadException",
    "eEx_WordReaderException",
    "eEx_ArchiveError",
    "eEx_ReaderEncrypted",
    "eEx_WordUnsupportedFormat",
    "eEx_ReaderExceptionCorrupt",
    "eEx_ExcelReaderException",
    "eEx_TextWord2007Exception",
    "eEx_NotSupportedSheetException",
    "eEx_StringstreamFailure",
    nullptr,
    "eEx_Exception",
    "eEx_LogicError",
    "eEx_StepInfoException",
    "eEx_InvalidArgument",
    "eEx_PPT97Exception",
};

}  // namespace

CExceptionContainer::CExceptionContainer() : m_type(eExUnknown), m_message(nullptr) {}

CExceptionContainer::CExceptionContainer(eExceptionType kind, const char* message)
    : m_type(kind), m_message(copyText(message)) {}

CExceptionContainer::CExceptionContainer(const CExceptionContainer& other)
    : m_type(other.m_type), m_message(copyText(other.m_message)) {}

CExceptionContainer& CExceptionContainer::operator=(const CExceptionContainer& other) {
    if (this == &other) return *this;
    // The copy is made before the old buffer is freed. If new[] throws, the object keeps its old
    // message and kind.
    char* copy = copyText(other.m_message);
    delete[] m_message;
    m_message = copy;
    m_type = other.m_type;
    return *this;
}

CExceptionContainer::~CExceptionContainer() { delete[] m_message; }

const char* CExceptionContainer::kindName(int kind) {
    // Checks the index against the table's element count (20). Negative or larger kinds get null,
    // just like entry 14.
    if (kind < 0 || kind >= static_cast<int>(sizeof kKindNames / sizeof kKindNames[0]))
        return nullptr;
    return kKindNames[kind];
}

void CExceptionContainer::printException() {
    const CExceptionContainer& e = common::pendingError();
    // 64 bytes hold any table name or "EXCEPTION " with an int, and snprintf truncates anything
    // longer. For example, kind 14 prints as "EXCEPTION 14".
    char name[64];
    const char* known = kindName(e.m_type);
    if (known != nullptr) {
        std::snprintf(name, sizeof name, "%s", known);
    } else {
        std::snprintf(name, sizeof name, "EXCEPTION %d", static_cast<int>(e.m_type));
    }
    static const char* const kLabel = "void CExceptionContainer::printException()";
    if (e.m_message != nullptr) {
        CViewerLogger::log(LogMessage::error, kLabel, "EXCEPTION: %s %s", name, e.m_message);
    } else {
        CViewerLogger::log(LogMessage::error, kLabel, "EXCEPTION: %s", name);
    }
}

namespace common {

void raise(eExceptionType kind, const char* message) {
    // The temporary copies the message, and the assignment copies it again into the slot. Logging
    // must come afterwards, because printException reads the slot back.
    ConversionContext::current().error() = CExceptionContainer(kind, message);
    CExceptionContainer::printException();
}

void clearError() { ConversionContext::current().error() = CExceptionContainer(eExUnknown, nullptr); }

bool errorPending() { return ConversionContext::current().error().pending(); }

const CExceptionContainer& pendingError() { return ConversionContext::current().error(); }

}  // namespace common
