/*
 * Exposes the C entry points: the first always fails, and the second runs one OfficeConverter and
 * returns its status.
 */
#include "Common/ExceptionContainer.h"
#include "Common/Logger.h"
#include "TrDispatcher/OfficeConverter.h"
#include "tessaro/tessaro.h"

extern "C" {

TSRO_API unsigned long TSROV_ExportFromFile(const char* /*fileName*/, TSRO_EXPORT* /*exp*/) {
    TSRO_LOG_ERROR("Obsolete interface!");
    return 0xFFFFFFFFul;
}

TSRO_API int TSROV_ExportFromFile2(const char* fileName, const char* outputAndOptions,
                                   TSRO_EXPORT* exp) {
    // Last guard: nothing thrown inside may reach a C caller.
    try {
        Tessaro::OfficeConverter converter(exp);
        return converter.convertFile(fileName, outputAndOptions);
    } catch (...) {
        // raise sits in its own try, so even a throwing raise leaves -1 as the only outcome.
        try {
            common::raise(eEx_Generic, "Unexpected failure.");
        } catch (...) {
        }
        return -1;
    }
}

}  // extern "C"
