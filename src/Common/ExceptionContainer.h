#pragma once

#include "Common/Export.h"

enum eExceptionType : int {
    eExUnknown = 0,
    eEx_Generic = 1,
    eEx_IOS = 2,
    eEx_BadAlloc = 3,
    eEx_BadException = 4,
    eEx_WordReaderException = 5,
    eEx_ArchiveError = 6,
    eEx_ReaderEncrypted = 7,
    eEx_WordUnsupportedFormat = 8,
    eEx_ReaderExceptionCorrupt = 9,
    eEx_ExcelReaderException = 10,
    eEx_TextWord2007Exception = 11,
    eEx_NotSupportedSheetException = 12,
    eEx_StringstreamFailure = 13,
    eEx_Unnamed14 = 14,
    eEx_Exception = 15,
    eEx_LogicError = 16,
    eEx_StepInfoException = 17,
    eEx_InvalidArgument = 18,
    eEx_PPT97Exception = 19
};

// A pending error: a kind and an owned copy of its message.
class TSRO_EXPORTED CExceptionContainer {
public:
    CExceptionContainer();
    CExceptionContainer(eExceptionType kind, const char* message);
    CExceptionContainer(const CExceptionContainer& other);
    CExceptionContainer& operator=(const CExceptionContainer& other);
    ~CExceptionContainer();

    eExceptionType type() const { return m_type; }
    const char* message() const { return m_message; }
    bool pending() const { return m_type != eExUnknown; }

    // Logs the pending error of the current conversion (g_my_ex when none
    // is under way).
    static void printException();

    // The name the log prints for a kind; null for kinds without one.
    static const char* kindName(int kind);

private:
    eExceptionType m_type;
    char* m_message;
};

// The process-wide record: the entry point reports a conversion's error
// from it; outside a conversion errors land here directly.
extern TSRO_EXPORTED CExceptionContainer g_my_ex;

namespace common {

// Stores the error as the current conversion's pending error and logs it;
// the caller then returns.
void raise(eExceptionType kind, const char* message);
// Clears the current conversion's pending error.
void clearError();
bool errorPending();
// The current conversion's pending error.
const CExceptionContainer& pendingError();

}  // namespace common
